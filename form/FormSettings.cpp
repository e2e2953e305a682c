#include "FormSettings.h"

#include "FormPaths.h"
#include "IniFile.h"
#include "Paths.h"

namespace quillmark {
namespace {

const std::string kSection = "Settings";
const std::string kResetMode = "ResetMode";
const std::string kFormWidth = "FormWidth";
const std::string kFormHeight = "FormHeight";

}  // namespace

FormValues LoadSettings(const std::string& path, WindowSize currentSize) {
    const IniFile file = IniFile::Load(path);
    FormValues values;
    for (const TextField field : AllTextFields())
        values.Text(field) = file.ReadString(kSection, SettingsKey(field)).value_or(FirstStartValue(field));
    values.resetMode = file.ReadInteger(kSection, kResetMode, 0);
    // Width and height fall back separately: a file with FormWidth=800 and no FormHeight gives 800
    // and the current height.
    values.size = {file.ReadInteger(kSection, kFormWidth, currentSize.width),
                   file.ReadInteger(kSection, kFormHeight, currentSize.height)};
    return values;
}

void SaveSettings(const std::string& path, const FormValues& values) {
    // Read anew, not kept from LoadSettings, so other keys changed on disk since then survive, and
    // Save uses the encoding found here.
    IniFile file = IniFile::Load(path);
    // The user's configuration folder may not exist yet; a failure shows in the save.
    std::error_code ignored;
    std::filesystem::create_directories(PathFromUtf8(path).parent_path(), ignored);
    for (const TextField field : AllTextFields()) file.WriteString(kSection, SettingsKey(field), values.Text(field));
    file.WriteInteger(kSection, kResetMode, values.resetMode);
    file.WriteInteger(kSection, kFormWidth, values.size.width);
    file.WriteInteger(kSection, kFormHeight, values.size.height);
    file.Save(path);
}

}  // namespace quillmark
