// The backups an upload keeps: one file per content, named by its CRC-32, never written
// over another file.
#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_EQ(first.Path, folder + platform::PathDelimiter() + name + ".bin");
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
    EXPECT_EQ(beside.Path, folder + platform::PathDelimiter() + name + "-2.bin");
    EXPECT_FALSE(beside.KeptBefore);
    EXPECT_EQ(test::ReadBytes(first.Path), other);
    EXPECT_EQ(test::ReadBytes(beside.Path), held);
    std::vector<std::string> files = BackupFiles(folder);
    std::sort(files.begin(), files.end());  // kept within one tick of the clock: any order
    EXPECT_EQ(files, (std::vector<std::string>{beside.Path, first.Path}));
}

}  // namespace
}  // namespace quillmark::cli
