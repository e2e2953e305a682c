#include "FormFields.h"

#include "VendorLibraryLocation.h"

namespace quillmark {
namespace {

enum class FieldKind { Path, FileSystemAddress, FileSystemSize, FirmwareAddress, FirmwareName };

struct FieldFacts {
    const char* key;
    FieldKind kind;
};

using enum FieldKind;
constexpr std::array<FieldFacts, kTextFieldCount> kFields = {{
    {"FileInput", Path},
    {"FileOutput", Path},
    {"CubeProgPath", Path},
    {"FileSystemAddr1", FileSystemAddress},
    {"FileSystemSize1", FileSystemSize},
    {"FileSystemAddr2", FileSystemAddress},
    {"FileSystemSize2", FileSystemSize},
    {"FileSystemAddr3", FileSystemAddress},
    {"FileSystemSize3", FileSystemSize},
    {"FileSystemAddr4", FileSystemAddress},
    {"FileSystemSize4", FileSystemSize},
    {"FirmwareAddr1", FirmwareAddress},
    {"FirmwareName1", FirmwareName},
    {"FirmwareAddr2", FirmwareAddress},
    {"FirmwareName2", FirmwareName},
    {"FirmwareAddr3", FirmwareAddress},
    {"FirmwareName3", FirmwareName},
    {"FirmwareAddr4", FirmwareAddress},
    {"FirmwareName4", FirmwareName},
}};

const FieldFacts& Facts(TextField field) { return kFields[static_cast<std::size_t>(field)]; }

// The file system rows take fields 3 to 10, the firmware rows 11 to 18, two per row.
TextField RowField(std::size_t first, std::size_t row) { return static_cast<TextField>(first + 2 * row); }

}  // namespace

std::array<TextField, kTextFieldCount> AllTextFields() {
    std::array<TextField, kTextFieldCount> fields{};
    for (std::size_t index = 0; index < kTextFieldCount; ++index) fields[index] = static_cast<TextField>(index);
    return fields;
}

// Rows run from 0 to 3 and are not checked. Row 2 gives 3 + 2 * 2 = 7, FileSystemAddr3; row 4
// would give 11, already the first firmware address.
TextField FileSystemAddrField(std::size_t row) { return RowField(3, row); }
TextField FileSystemSizeField(std::size_t row) { return RowField(4, row); }
TextField FirmwareAddrField(std::size_t row) { return RowField(11, row); }
TextField FirmwareNameField(std::size_t row) { return RowField(12, row); }

const char* SettingsKey(TextField field) { return Facts(field).key; }

std::string FirstStartValue(TextField field) {
    if (field == TextField::CubeProgPath) return DefaultCubeProgPath();
    for (std::size_t row = 0; row < kRowCount; ++row) {
        if (field == FileSystemAddrField(row)) return kFileSystemRowsAtFirstStart[row].First;
        if (field == FileSystemSizeField(row)) return kFileSystemRowsAtFirstStart[row].Second;
        if (field == FirmwareAddrField(row)) return kFirmwareRowsAtFirstStart[row].First;
        if (field == FirmwareNameField(row)) return kFirmwareRowsAtFirstStart[row].Second;
    }
    return "";  // the input and output files
}

const char* FieldHint(TextField field) {
    switch (Facts(field).kind) {
        case FileSystemAddress:
            return "address (e.g. \"90100000\")";
        case FileSystemSize:
            return "size (e.g. \"0F000000\" or \"15 MB\")";
        case FirmwareAddress:
            return "address (e.g. \"08020000\")";
        case FirmwareName:
            return "name (e.g. \"RETRO-GO\")";
        case Path:
            break;
    }
    return "";
}

std::size_t TypingLimit(TextField field) {
    switch (Facts(field).kind) {
        case Path:
            return 0;
        case FirmwareName:
            return 32;
        default:
            return 8;
    }
}

// Size fields stay out: the filter would turn a typed "15 MB" into "15B".
bool IsAddressField(TextField field) {
    return Facts(field).kind == FileSystemAddress || Facts(field).kind == FirmwareAddress;
}

bool IsPathField(TextField field) { return Facts(field).kind == Path; }

}  // namespace quillmark
