// The backups an upload keeps: one file per content, named by its CRC-32, never written
// over another file.
#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Crc32.h"
#include "DeviceSession.h"
#include "HexText.h"
#include "Platform.h"
#include "TestSupport.h"

namespace quillmark::cli {
namespace {

TEST(DeviceSessionTest, KeepBackupKeepsEachContentOnceAndLeavesOtherFilesAlone) {
    const test::TempFolder data;
    const std::string folder = data.File("backups");
    const test::Bytes held(4096, 0x5A);
    const std::string name = "flash-08000000-" + Hex8(StreamCrc32(held));

    const DeviceBackup first = KeepBackup(folder, 0x08000000, held);
    EXPECT_EQ(first.Path, folder + kPathDelimiter + name + ".bin");
    EXPECT_FALSE(first.KeptBefore);
    EXPECT_EQ(test::ReadBytes(first.Path), held);

    const DeviceBackup again = KeepBackup(folder, 0x08000000, held);
    EXPECT_EQ(again.Path, first.Path);
    EXPECT_TRUE(again.KeptBefore);

    // A file under the name with other bytes (damaged, or another content of the same
    // CRC-32) stays as it is; the bytes take the next free name.
    const test::Bytes other(100, 0x11);
    test::WriteBytes(first.Path, other);
    const DeviceBackup beside = KeepBackup(folder, 0x08000000, held);
    EXPECT_EQ(beside.Path, folder + kPathDelimiter + name + "-2.bin");
    EXPECT_FALSE(beside.KeptBefore);
    EXPECT_EQ(test::ReadBytes(first.Path), other);
    EXPECT_EQ(test::ReadBytes(beside.Path), held);
    std::vector<std::string> files = BackupFiles(folder);
    std::sort(files.begin(), files.end());  // kept within one tick of the clock: any order
    EXPECT_EQ(files, (std::vector<std::string>{beside.Path, first.Path}));
}

#ifndef _WIN32
// Without a user data folder the backup cannot be kept: the upload stops, and offers
// --force only to a command that takes it; with --force it warns and goes on.
TEST(DeviceSessionTest, WithoutADataFolderOnlyACommandWithForceOffersIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a passwd entry";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user id without a passwd entry, and no home in the environment.
        if (setgroups(0, nullptr) != 0 || setgid(54321) != 0 || setuid(54321) != 0) _exit(3);
        setenv("HOME", "", 1);
        unsetenv("XDG_DATA_HOME");
        const test::Bytes held(64, 0x5A);
        test::RecordingHost host;
        const std::string noForce =
            test::MessageOf([&] { KeepBackupOfWhatIsHeld(held, 0x08000000, std::nullopt, host); });
        const std::string notGiven = test::MessageOf([&] { KeepBackupOfWhatIsHeld(held, 0x08000000, false, host); });
        const std::string given = test::MessageOf([&] { KeepBackupOfWhatIsHeld(held, 0x08000000, true, host); });
        const std::string reason = "Not uploaded: no backup of what the device holds can be kept";
        if (!noForce.starts_with(reason) || noForce.find("--force") != std::string::npos) _exit(4);
        if (!notGiven.starts_with(reason) || !notGiven.ends_with("; or give --force to upload without a backup"))
            _exit(5);
        if (given != "(no error)" || host.Calls.size() != 1 || !host.Calls[0].starts_with("log:Warning: ")) _exit(6);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become the user, 4: the message offered --force, 5: the "
                                         "message did not offer it, 6: --force did not warn and go on";
}
#endif

}  // namespace
}  // namespace quillmark::cli
