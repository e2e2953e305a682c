// What files do on POSIX systems: permissions, size limits, folders and devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot stat " << path;
    return status;
}

// The replacement keeps the mode, and when root runs it (as through sudo) the user's owner
// and group as well.
TEST(AtomicFilePosix, ReplacedFileKeepsItsModeOwnerAndGroup) {
    const auto nobody = test::NobodyAccount();
    TempFolder folder;
    const std::string target = folder.File("out.bin");
    WriteBytes(target, kOld);
    ::chmod(target.c_str(), 0640);
    const bool otherOwner = ::geteuid() == 0 && nobody;
    if (otherOwner) {
        ASSERT_EQ(::chown(target.c_str(), nobody->Uid, nobody->Gid), 0);
    }
    const struct stat before = StatusOf(target);

    WriteFileAtomicallyOrInPlace(target, kNew);
    const struct stat after = StatusOf(target);
    EXPECT_EQ(ReadBytes(target), kNew);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
    if (!otherOwner) GTEST_SKIP() << "the owner part needs root and the account nobody";
}

// Where a rename would be refused or would hand the file to another owner, a file that
// may be written is written in place: same file, same owner, new content.
TEST(AtomicFilePosix, FileThatCannotBeRenamedOverIsWrittenInPlace) {
    const auto nobody = test::NobodyAccount();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to act as the account nobody";
    const struct {
        const char* name;
        mode_t folderMode;
        bool fileOfNobody;
        mode_t fileMode;
        bool written;
    } cases[] = {
        {"sticky folder, another user's writable file", 01777, false, 0666, true},
        {"writable folder, another user's writable file", 0777, false, 0666, true},
        {"read-only folder, own file", 0555, true, 0644, true},
        {"read-only folder, own read-only file", 0555, true, 0444, false},
        {"writable folder, another user's read-only file", 0777, false, 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string target = folder.File("out.bin");
        WriteBytes(target, kOld);
        ::chmod(target.c_str(), c.fileMode);
        if (c.fileOfNobody) {
            ASSERT_EQ(::chown(target.c_str(), nobody->Uid, nobody->Gid), 0);
        }
        ::chmod(folder.Path().c_str(), c.folderMode);
        const struct stat before = StatusOf(target);

        const std::string message = test::RunInChildProcess([&] {
            return test::BecomeAccount(*nobody) ? MessageOf([&] { WriteFileAtomicallyOrInPlace(target, kNew); })
                                                : "(cannot become nobody)";
        });
        const struct stat after = StatusOf(target);
        EXPECT_EQ(message, c.written ? "(no error)" : "Cannot create file \"" + target + "\". Permission denied");
        EXPECT_EQ(ReadBytes(target), c.written ? kNew : kOld);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
    }
}

TEST(AtomicFilePosix, HardLinksKeepSharingTheFile) {
    TempFolder folder;
    WriteBytes(folder.File("out.bin"), kOld);
    std::filesystem::create_hard_link(folder.File("out.bin"), folder.File("other.bin"));
    WriteFileAtomicallyOrInPlace(folder.File("out.bin"), kNew);
    EXPECT_EQ(ReadBytes(folder.File("other.bin")), kNew);
    EXPECT_EQ(StatusOf(folder.File("out.bin")).st_ino, StatusOf(folder.File("other.bin")).st_ino);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"other.bin", "out.bin"}));
}

// A device or a pipe (standard output among them) takes the bytes and stays what it is.
TEST(AtomicFilePosix, DevicesAndPipesAreWrittenAsStreams) {
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteFileAtomicallyOrInPlace(fifo, kNew);  // fits into the pipe's buffer
    test::Bytes received(kNew.size() + 1);
    EXPECT_EQ(::read(reader, received.data(), received.size()), static_cast<ssize_t>(kNew.size()));
    received.resize(kNew.size());
    EXPECT_EQ(received, kNew);
    ::close(reader);
    EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));

    // Root could replace the system's /dev/null by mistake: it writes a copy of its own.
    const std::string node = ::geteuid() == 0 ? folder.File("null") : "/dev/null";
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    WriteFileAtomicallyOrInPlace(node, kNew);
    EXPECT_TRUE(S_ISCHR(StatusOf(node).st_mode));
}

TEST(AtomicFilePosix, PipeWithoutReaderIsRefusedAtOnce) {
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(fifo, kNew); }),
              "Cannot create file \"" + fifo + "\". No such device or address");
    EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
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

        WriteFileAtomicallyOrInPlace(link, kNew);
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
    WriteFileAtomicallyOrInPlace(folder.File("first"), kNew);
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
        message = MessageOf([&] { WriteFileAtomicallyOrInPlace(target, kNew); });
    }
    EXPECT_EQ(message, "Cannot create file \"" + target + "\". File too large");
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFilePosix, FolderAndBlockDeviceAreRefused) {
    TempFolder folder;
    const std::string taken = folder.File("taken");
    std::filesystem::create_directory(taken);
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(taken, kNew); }),
              "Cannot create file \"" + taken + "\". Is a directory");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken"});
    if (::geteuid() != 0) GTEST_SKIP() << "a block device node of our own needs root";
    const std::string disk = folder.File("disk");
    ASSERT_EQ(::mknod(disk.c_str(), S_IFBLK | 0600, ::makedev(7, 0)), 0);
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(disk, kNew); }),
              "Cannot create file \"" + disk + "\". Is a block device");
    EXPECT_TRUE(S_ISBLK(StatusOf(disk).st_mode));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"disk", "taken"}));
}

TEST(AtomicFilePosix, FolderIsNoFileToRead) {
    TempFolder folder;
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(folder.File("")); }),
              "Cannot read file \"" + folder.File("") + "\". Is a directory");
}

TEST(AtomicFilePosix, EndlessDeviceIsRefusedInsteadOfFillingMemory) {
    EXPECT_EQ(MessageOf([] { ReadWholeFile("/dev/zero"); }), "Cannot open file \"/dev/zero\". File too large");
}

}  // namespace
}  // namespace quillmark
