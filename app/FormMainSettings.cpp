// LoadSettings and SaveSettings of the main window: the settings file keeps the field
// texts, the reset mode and the window size.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "FormMain.h"
#include "IniFile.h"
#include "VendorLibraryLocation.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kResetMode = QStringLiteral("ResetMode");
const QString kFormWidth = QStringLiteral("FormWidth");
const QString kFormHeight = QStringLiteral("FormHeight");

}  // namespace

// LoadSettings and SaveSettings both walk this table, so a text field is added to both with one
// row: the key in the file, the edit, and the text for a file without that key. Renaming a key
// makes values saved under the old name fall back to the default.
std::vector<TFormMain::TextSetting> TFormMain::TextSettings() {
    return {
        {"FileInput", &TFormMain::EditFileInput, QString()},
        {"FileOutput", &TFormMain::EditFileOutput, QString()},
        {"CubeProgPath", &TFormMain::EditCubeProgPath, QString::fromStdString(quillmark::DefaultCubeProgPath())},
        {"FileSystemAddr1", &TFormMain::EditFileSystemAddr1, QStringLiteral("90100000")},
        {"FileSystemSize1", &TFormMain::EditFileSystemSize1, QStringLiteral("15 MB")},
        {"FileSystemAddr2", &TFormMain::EditFileSystemAddr2, QStringLiteral("08100000")},
        {"FileSystemSize2", &TFormMain::EditFileSystemSize2, QStringLiteral("256 KB")},
        {"FileSystemAddr3", &TFormMain::EditFileSystemAddr3, QString()},
        {"FileSystemSize3", &TFormMain::EditFileSystemSize3, QString()},
        {"FileSystemAddr4", &TFormMain::EditFileSystemAddr4, QString()},
        {"FileSystemSize4", &TFormMain::EditFileSystemSize4, QString()},
        {"FirmwareAddr1", &TFormMain::EditFirmwareAddr1, QStringLiteral("08020000")},
        {"FirmwareName1", &TFormMain::EditFirmwareName1, QStringLiteral("RETRO-GO")},
        {"FirmwareAddr2", &TFormMain::EditFirmwareAddr2, QString()},
        {"FirmwareName2", &TFormMain::EditFirmwareName2, QString()},
        {"FirmwareAddr3", &TFormMain::EditFirmwareAddr3, QString()},
        {"FirmwareName3", &TFormMain::EditFirmwareName3, QString()},
        {"FirmwareAddr4", &TFormMain::EditFirmwareAddr4, QString()},
        {"FirmwareName4", &TFormMain::EditFirmwareName4, QString()},
    };
}

// The default stands in only for a missing key: a field saved empty, as "FileSystemAddr1=", loads
// empty and not as 90100000. A missing file loads as an empty IniFile and so gives every default.
void TFormMain::LoadSettings(const QString& fileName) {
    const IniFile file = IniFile::Load(fileName);
    for (const TextSetting& setting : TextSettings())
        (this->*setting.field)
            ->setText(file.ReadString(kSection, QString::fromUtf8(setting.key), setting.defaultValue));

    // An index outside the list leaves no entry selected.
    const int resetMode = file.ReadInteger(kSection, kResetMode, 0);
    ComboBoxResetMode->setCurrentIndex(resetMode >= 0 && resetMode < ComboBoxResetMode->count() ? resetMode : -1);

    // The minimum size still holds: a smaller value is raised to it.
    resize(file.ReadInteger(kSection, kFormWidth, width()), height());
    // width() is already the width set by the call before, so each call changes one side. A
    // missing or malformed number keeps the present side.
    resize(width(), file.ReadInteger(kSection, kFormHeight, height()));
}

void TFormMain::SaveSettings() {
    const QString path = SettingsPath();
    // Starting from the file on disk keeps sections and keys that the window does not know; only
    // its own keys are replaced or added.
    IniFile file = IniFile::Load(path);
    // The user's configuration folder may not exist yet; a failure shows in the save.
    QDir().mkpath(QFileInfo(path).path());
    for (const TextSetting& setting : TextSettings())
        file.WriteString(kSection, QString::fromUtf8(setting.key), (this->*setting.field)->text());
    // With no entry selected this writes -1, which LoadSettings turns back into no selection.
    file.WriteInteger(kSection, kResetMode, ComboBoxResetMode->currentIndex());
    file.WriteInteger(kSection, kFormWidth, width());
    file.WriteInteger(kSection, kFormHeight, height());
    file.Save(path);
}
