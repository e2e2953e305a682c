// What files do on POSIX systems: permissions, size limits, folders and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "AtomicFile.h"
#include "AtomicFileTestBytes.h"
#include "TestSupport.h"
#include "TestSupportPosix.h"

namespace quillmark {
namespace {

using test::kNew;
using test::kOld;
using test::MessageOf;
using test::ReadBytes;
using test::ScopedFileSizeLimit;
using test::TempFolder;
using test::WriteBytes;

TEST(AtomicFilePosix, ReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    const std::string target = folder.File("out.bin");
    WriteBytes(target, kOld);
    ::chmod(target.c_str(), 0640);
    WriteFileAtomically(target, kNew);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The link stays a link, the file it leads to in another folder gets the bytes, and
// neither folder keeps a temporary file.
TEST(AtomicFilePosix, LinkToAFileInAnotherFolderStaysALink) {
    const struct {
        const char* name;
        bool relative;
        bool targetExists;
    } cases[] = {{"absolute", false, true}, {"relative", true, true}, {"to a file not there yet", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder links;
        TempFolder files;
        const std::string link = links.File("out.bin");
        const std::string target = files.File("target.bin");
        if (c.targetExists) {
            WriteBytes(target, kOld);
            ::chmod(target.c_str(), 0640);
        }
        std::filesystem::create_symlink(
            c.relative ? std::filesystem::relative(target, links.File("")) : std::filesystem::path(target), link);

        WriteFileAtomically(link, kNew);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(ReadBytes(target), kNew);
        EXPECT_EQ(links.Entries(), std::vector<std::string>{"out.bin"});
        EXPECT_EQ(files.Entries(), std::vector<std::string>{"target.bin"});
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        if (c.targetExists) {
            EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
        }
    }
}

TEST(AtomicFilePosix, LinkChainLeadsToTheLastFile) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("far"));
    WriteBytes(folder.File("far/target.bin"), kOld);
    std::filesystem::create_symlink("far/target.bin", folder.File("middle"));
    std::filesystem::create_symlink(folder.File("middle"), folder.File("first"));
    WriteFileAtomically(folder.File("first"), kNew);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("first")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("middle")));
    EXPECT_EQ(ReadBytes(folder.File("far/target.bin")), kNew);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"far", "first", "middle"}));
}

TEST(AtomicFilePosix, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TempFolder folder;
    const std::string target = folder.File("out.bin");
    WriteBytes(target, kOld);
    std::string message;
    {
        ScopedFileSizeLimit limit(1000);
        message = MessageOf([&] { WriteFileAtomically(target, kNew); });
    }
    EXPECT_EQ(message, "Cannot create file \"" + target + "\". File too large");
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFilePosix, FailedRenameLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string target = folder.File("taken");
    std::filesystem::create_directory(target);
    EXPECT_EQ(MessageOf([&] { WriteFileAtomically(target, kNew); }),
              "Cannot create file \"" + target + "\". Is a directory");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken"});
}

TEST(AtomicFilePosix, ReadOnlyFolderRefusesTheWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder folder;
    const std::string target = folder.File("out.bin");
    WriteBytes(target, kOld);
    std::filesystem::permissions(folder.File(""), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(MessageOf([&] { WriteFileAtomically(target, kNew); }),
              "Cannot create file \"" + target + "\". Permission denied");
    EXPECT_EQ(ReadBytes(target), kOld);
}

TEST(AtomicFilePosix, FolderIsNoFileToRead) {
    TempFolder folder;
    // An empty name yields the folder's own path. On Linux a folder can be opened for reading and
    // only the read fails, with EISDIR, which fits the wording "Cannot read" here.
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(folder.File("")); }),
              "Cannot read file \"" + folder.File("") + "\". Is a directory");
}

TEST(AtomicFilePosix, EndlessDeviceIsRefusedInsteadOfFillingMemory) {
    // /dev/zero never reports an end and its status gives no useful size, so the reader has to
    // stop at a bound of its own; reading to the end would never finish.
    EXPECT_EQ(MessageOf([] { ReadWholeFile("/dev/zero"); }), "Cannot open file \"/dev/zero\". File too large");
}

}  // namespace
}  // namespace quillmark
