// Where the settings file lies: beside the program when it may, else in the user's
// configuration folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "FormPaths.h"
#include "FormSettings.h"
#include "TestSupport.h"
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

TEST(SettingsLocation, ReplacesTheExtensionOfTheFileNameOnly) {
    EXPECT_EQ(SettingsPathFor("/opt/tool.exe"), "/opt/tool.ini");
    EXPECT_EQ(SettingsPathFor("/opt/quillmark"), "/opt/quillmark.ini");
    // The dot in the folder name must not count as the start of an extension, or the result would
    // be "/opt/v1.ini".
    EXPECT_EQ(SettingsPathFor("/opt/v1.3/quillmark"), "/opt/v1.3/quillmark.ini");
    // Only the last extension is replaced; ".mark" stays.
    EXPECT_EQ(SettingsPathFor("/opt/quill.mark.bin"), "/opt/quill.mark.ini");
#ifdef _WIN32
    EXPECT_EQ(SettingsPathFor("C:\\v1.3\\quillmark"), "C:\\v1.3\\quillmark.ini");
#endif
}

TEST(SettingsLocation, BesideAProgramInAWritableFolder) {
    const test::TempFolder folder;
    // No settings file exists yet: a writable folder is enough for the place beside the program to
    // be chosen.
    EXPECT_EQ(SettingsFileLocation(folder.File("quillmark.exe")), folder.File("quillmark.ini"));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>()) << "the probe leaves nothing behind";
}

#ifndef _WIN32
// Root may write in any folder: as root the body runs in a child process that has become
// nobody, and its failures fail the test.
void RunAsOrdinaryUser(const std::function<void()>& body) {
    // An ordinary user needs no child, and failures are then recorded directly in this process.
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Group first, then user, so that no root group remains.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        body();
        // Failures recorded in the child do not reach the parent's test result, so the exit status
        // has to carry them over.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed as nobody, 3: no unprivileged user";
}

// An installed program: a folder that the user may read but not write.
class InstalledProgramTest : public ::testing::Test {
protected:
    InstalledProgramTest() {
        using std::filesystem::perms;
        std::filesystem::permissions(FFolder.Path(), perms::all);
        std::filesystem::create_directory(ProgramFolder());
    }
    void CloseProgramFolder() {
        using std::filesystem::perms;
        std::filesystem::permissions(ProgramFolder(),
                                     perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
    }
    std::string ProgramFolder() const { return FFolder.File("program"); }
    std::string Program() const { return ProgramFolder() + "/quillmark"; }
    std::string BesideProgram() const { return ProgramFolder() + "/quillmark.ini"; }
    std::string UserSettingsFile() const { return FFolder.File("config-home") + "/quillmark/quillmark.ini"; }

    test::TempFolder FFolder;
    const test::ScopedEnvironment FConfigHome{"XDG_CONFIG_HOME", FFolder.File("config-home")};
};

TEST_F(InstalledProgramTest, SettingsGoToTheUserConfigurationFolderWhenNoneLieBesideTheProgram) {
    CloseProgramFolder();
    RunAsOrdinaryUser([&] {
        // The test never creates config-home, so the code under test must make the missing folders
        // for the save to succeed.
        EXPECT_EQ(SettingsFileLocation(Program()), UserSettingsFile());
        FormValues values = LoadSettings(UserSettingsFile(), {558, 371});
        values.Text(TextField::FirmwareName1) = "MY FW";
        SaveSettings(UserSettingsFile(), values);
        EXPECT_EQ(LoadSettings(SettingsFileLocation(Program()), {}).Text(TextField::FirmwareName1), "MY FW");
    });
    // The parent checks this after the body has ended, so it also covers anything a probe or the
    // save might have left beside the program.
    EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
}

TEST_F(InstalledProgramTest, SettingsFileBesideTheProgramIsUsedAndWrittenInPlace) {
    test::WriteBytes(BesideProgram(), test::Bytes{'[', 'S', 'e', 't', 't', 'i', 'n', 'g', 's', ']'});
    std::filesystem::permissions(BesideProgram(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_write);
    CloseProgramFolder();
    RunAsOrdinaryUser([&] {
        ASSERT_EQ(SettingsFileLocation(Program()), BesideProgram());
        FormValues values = LoadSettings(BesideProgram(), {558, 371});
        values.Text(TextField::FirmwareName1) = "NEW";
        SaveSettings(BesideProgram(), values);
    });
    EXPECT_EQ(LoadSettings(BesideProgram(), {}).Text(TextField::FirmwareName1), "NEW");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ProgramFolder()), {}), 1) << "no other file";
    EXPECT_FALSE(std::filesystem::exists(UserSettingsFile()));
}

// scripts/run starts build/app/quillmark: settings kept beside it would go with the build
// folder, even one written there before.
TEST_F(InstalledProgramTest, ProgramInItsBuildTreeKeepsItsSettingsInTheUserConfigurationFolder) {
    test::WriteBytes(BesideProgram(), test::Bytes{'[', 'S', ']'});
    test::WriteBytes(FFolder.File("CMakeCache.txt"), test::Bytes{});
    EXPECT_EQ(SettingsFileLocation(Program()), UserSettingsFile());
    std::filesystem::remove(FFolder.File("CMakeCache.txt"));
    EXPECT_EQ(SettingsFileLocation(Program()), BesideProgram()) << "a copy outside a build tree is portable";
}

// The Debian package puts the window into /usr/bin, which root may write: "sudo quillmark"
// must not leave a file there that no package owns.
TEST_F(InstalledProgramTest, ProgramInstalledBySystemKeepsItsSettingsInTheUserConfigurationFolder) {
    EXPECT_EQ(SettingsFileLocation("/usr/bin/quillmark"), UserSettingsFile());
    EXPECT_EQ(SettingsFileLocation("/usr/local/bin/quillmark"), UserSettingsFile());
}

TEST(SettingsLocation, UserConfigurationFolderFollowsXdgConfigHomeElseHome) {
    const test::ScopedEnvironment home("HOME", "/home/user");
    {
        const test::ScopedEnvironment configHome("XDG_CONFIG_HOME", "/elsewhere");
        EXPECT_EQ(UserConfigurationFolder(), "/elsewhere/quillmark");
    }
    // The XDG rules accept absolute paths only, so the folder under HOME is used as if the
    // variable were unset.
    const test::ScopedEnvironment relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(UserConfigurationFolder(), "/home/user/.config/quillmark") << "a relative folder is ignored";
}
#endif

}  // namespace
}  // namespace quillmark
