// What files do on Windows: share modes, the read-only attribute, folders and devices.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "AtomicFile.h"
#include "AtomicFileTestBytes.h"
#include "TestSupport.h"
#include "TestSupportWindows.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

using test::HeldFile;
using test::kNew;
using test::kOld;
using test::MessageOf;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using windows::SystemMessage;

std::string CreateMessage(const std::string& path, DWORD error) {
    return "Cannot create file \"" + path + "\". " + SystemMessage(error);
}

// A file another program holds open, letting it be written but not replaced, and a file
// with a second name are written in place through a temporary copy that is gone after.
TEST(AtomicFileWindows, FileThatCannotBeReplacedIsWrittenInPlace) {
    TempFolder folder;
    const std::string held = folder.File("held.bin");
    WriteBytes(held, kOld);
    {
        HeldFile other(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        WriteFileAtomicallyOrInPlace(held, kNew);
    }
    EXPECT_EQ(ReadBytes(held), kNew);

    const std::string linked = folder.File("linked.bin");
    WriteBytes(linked, kOld);
    ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(folder.File("other.bin")).c_str(), WideFromUtf8(linked).c_str(), nullptr));
    WriteFileAtomicallyOrInPlace(linked, kNew);
    EXPECT_EQ(ReadBytes(folder.File("other.bin")), kNew);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"held.bin", "linked.bin", "other.bin"}));
}

// A pipe (standard output into another program, say) takes the bytes as they come.
TEST(AtomicFileWindows, PipeIsWrittenAsAStream) {
    const std::string name = "\\\\.\\pipe\\quillmark-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE reader = CreateNamedPipeW(WideFromUtf8(name).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                           1, 0, 1 << 16, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    WriteFileAtomicallyOrInPlace(name, kNew);  // fits into the pipe's buffer
    test::Bytes received(kNew.size());
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(reader, received.data(), static_cast<DWORD>(received.size()), &count, nullptr));
    EXPECT_EQ(count, kNew.size());
    EXPECT_EQ(received, kNew);
    CloseHandle(reader);
}

TEST(AtomicFileWindows, ReadOnlyTargetIsRefused) {
    TempFolder folder;
    const std::string target = folder.File("read-only.bin");
    WriteBytes(target, kOld);
    const std::wstring wide = WideFromUtf8(target);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE probe = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "the file system lets this user write read-only files (Wine as root)";
    }
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(target, kNew); }),
              CreateMessage(target, ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadBytes(target), kOld);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(AtomicFileWindows, FolderOrFileInUseIsRefused) {
    TempFolder folder;
    const std::string taken = folder.File("taken");
    std::filesystem::create_directory(test::PathFromUtf8(taken));
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(taken, kNew); }), CreateMessage(taken, ERROR_ACCESS_DENIED));

    const std::string written = folder.File("written.bin");
    WriteBytes(written, kOld);
    {
        HeldFile writer(written, GENERIC_WRITE, FILE_SHARE_READ);
        EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(written, kNew); }),
                  CreateMessage(written, ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadBytes(written), kOld);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"taken", "written.bin"}));
}

TEST(AtomicFileWindows, ReadingShutsOutWriters) {
    TempFolder folder;
    const std::string path = folder.File("in.bin");
    WriteBytes(path, kOld);
    {
        HeldFile reader(path, GENERIC_READ, FILE_SHARE_READ);
        EXPECT_EQ(ReadWholeFile(path), kOld);
    }
    HeldFile writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(path); }),
              "Cannot open file \"" + path + "\". " + SystemMessage(ERROR_SHARING_VIOLATION));
}

TEST(AtomicFileWindows, OnlyDiskFilesAreRead) {
    // A device such as the console would keep the read waiting; NUL stands for them.
    EXPECT_EQ(MessageOf([] { ReadWholeFile("NUL"); }),
              "Cannot open file \"NUL\". " + SystemMessage(ERROR_NOT_SUPPORTED));
    TempFolder folder;
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(folder.File("")); }),
              "Cannot open file \"" + folder.File("") + "\". " + SystemMessage(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace quillmark
