#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "CliRunner.h"
#include "Common.h"
#include "Crc32.h"
#include "CubeProgrammerHelper.h"
#include "DeviceBackup.h"
#include "FakeInstallation.h"
#include "FileSystemImage.h"
#include "HexText.h"
#include "Platform.h"
#include "PrivateCopy.h"
#include "ProgrammerTestPlatform.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

using test::FakeInstallation;
using test::RunCliWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The path that the library's downloadFile was given; empty when it was not called.
std::string WrittenPath(const std::vector<std::string>& calls) {
    const std::string start = "downloadFile filePath=\"";
    for (const std::string& call : calls)
        if (call.rfind(start, 0) == 0) return call.substr(start.size(), call.find("\" address=") - start.size());
    return {};
}

class UploadCommandTest : public ::testing::Test {
protected:
    UploadCommandTest() {
        test::WritePatchedImage(FImage);
        FInstallation.HoldImage(test::StockImage());
    }

    // The sectors the library erased, as the double logs them.
    std::vector<std::string> Erased() const {
        std::vector<std::string> erased;
        for (const std::string& call : FInstallation.Calls())
            if (call.starts_with("erased sectors ")) erased.push_back(call.substr(15));
        return erased;
    }

    FakeInstallation FInstallation;
    std::string FImage = FInstallation.FilePath("patched.bin");
};

TEST_F(UploadCommandTest, PrintsTheProcedureLinesAndSucceeds) {
    const auto result = RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder()});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out,
              "UPLOAD ...\n\nST-LINK connect ...\n\nSerial Number    = SN0\n"
              "Firmware Version = V3J7M2\nTarget Voltage   = 3.24\nFrequency        = 24000 kHz\n\n"
              "READ 08000000 - 0801FFFF ...\nThe device holds the known stock image\nBACKUP " +
                  FInstallation.BackupFolder() + kPathDelimiter +
                  "flash-08000000-EFAAEFE6.bin\n"
                  "7 of 16 sectors differ\nWRITE 08000000 - 0801FFFF ... (sectors 0, 2-3, 8, 11, 13-14)\n"
                  "Verified OK\n\nST-LINK reset ...\n\nST-LINK disconnect ...\n\nDONE\n");
    EXPECT_EQ(result.Err, "");
    EXPECT_THAT(FInstallation.Calls(), ::testing::Contains("reset rstMode=0x00000001"));
}

TEST_F(UploadCommandTest, ResetModeNamesTakeAnyLetterCase) {
    const struct {
        const char* name;
        const char* connect;
    } cases[] = {
        {"hardware", "connectionMode=2 resetMode=1"},
        {"Software", "connectionMode=0 resetMode=0"},
        {"CORE", "connectionMode=0 resetMode=2"},
    };
    for (const auto& c : cases) {
        FInstallation.ClearCalls();
        const auto result =
            RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder(), "--reset-mode", c.name});
        EXPECT_EQ(result.Status, 0) << c.name;
        EXPECT_THAT(FInstallation.Calls(), ::testing::Contains(HasSubstr(c.connect))) << c.name;
    }
}

TEST_F(UploadCommandTest, WrongCommandLinesGiveUsageAndTouchNothing) {
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } cases[] = {
        {{"upload", "--cubeprog", FInstallation.Folder()}, "expects IMAGE"},
        {{"upload", FImage, FImage, "--cubeprog", FInstallation.Folder()}, "expects IMAGE"},
        {{"upload", FImage, "--cubeprog", FInstallation.Folder(), "--reset-mode", "soft"},
         "unknown reset mode \"soft\""},
        {{"upload", FImage, "--cubeprog"}, "option --cubeprog needs a value"},
        {{"upload", FImage, "--programmer", "stlink"}, "unknown programmer \"stlink\""},
        {{"upload", FImage, "--interface", "jlink"}, "--interface does not go with --programmer cubeprog"},
        {{"upload", FImage, "--programmer", "openocd", "--reset-mode", "core"},
         "--reset-mode does not go with --programmer openocd"},
        {{"upload", FImage, "--force=yes"}, "option --force takes no value"},
    };
    for (const auto& c : cases) {
        const auto result = RunCliWith(c.arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_THAT(result.Err, StartsWith(std::string("quillmark-cli upload: ") + c.problem));
    }
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

TEST_F(UploadCommandTest, MissingImageFailsBeforeTheProbeIsTouched) {
    std::filesystem::remove(FImage);
    const auto result = RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder()});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "Cannot open file \"" + FImage + "\". " + test::ReasonFileNotFound() + "\n");
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

TEST_F(UploadCommandTest, MissingLibraryFailsBeforeTheProbeIsTouchedNamingTheFile) {
    const std::string folder = FInstallation.FilePath("nowhere");
    const auto result = RunCliWith({"upload", FImage, "--cubeprog", folder});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "No STM32CubeProgrammer library at \"" + test::LibraryPathUnder(folder) +
                              "\"; name the installation folder with --cubeprog DIR, or upload without ST's "
                              "library through OpenOCD with --programmer openocd\n");
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

#ifndef _WIN32  // on Windows the default is the fixed folder under Program Files
// Without --cubeprog the per-user install is taken (here the home folder leads to the
// fake installation).
TEST_F(UploadCommandTest, WithoutCubeProgTheDefaultFolderIsUsed) {
    const std::string home = FInstallation.FilePath("home");
    std::filesystem::create_directories(home + "/STMicroelectronics/STM32Cube");
    std::filesystem::create_directory_symlink(FInstallation.Folder(),
                                              home + "/STMicroelectronics/STM32Cube/STM32CubeProgrammer");
    const test::ScopedEnvironment homeHere("HOME", home);
    const auto result = RunCliWith({"upload", FImage});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_THAT(FInstallation.Calls(), ::testing::Contains(HasSubstr("downloadFile filePath=")));
}
#endif

// The whole road of a current vendor installation, as a user runs it: its own process,
// a relative installation folder, a library that needs a sibling of its folder and has
// no RUNPATH, a record with DBG_Sleep and speed, and an image whose name lies outside
// the ANSI code page (the library gets a private copy under a plain ASCII name, which it
// finds whole).
TEST(UploadCommandProcessTest, UploadsThroughAVendorShapedLibraryFromARelativeFolder) {
    FakeInstallation installation(test::kSiblingDouble);
    installation.HoldImage(test::StockImage());
    const std::string image = installation.Name() + kPathDelimiter + "patched-Gr\u00FC\u00DFe-\u65E5\u672C.bin";
    test::WritePatchedImage(installation.FilePath("patched-Gr\u00FC\u00DFe-\u65E5\u672C.bin"));
    const auto result =
        test::RunCliProcess(installation.ParentFolder(), {"upload", image, "--cubeprog", installation.Name(), "--all"});
    EXPECT_EQ(result.Status, 0) << result.Output;
    const std::string end = test::kTextLineEnd;
    EXPECT_THAT(result.Output, ::testing::EndsWith("ST-LINK disconnect ..." + end + end + "DONE" + end));
    const auto calls = installation.Calls();
    EXPECT_THAT(
        calls, ::testing::Contains("load cwd=" + installation.LibraryFolder() + " sibling=" + test::SiblingFileName()));
    EXPECT_THAT(calls, ::testing::Contains("connectStLink index=0 dbgPort=1 connectionMode=2 resetMode=1 "
                                           "DBG_Sleep=0 speed=0 changed=76,80"));
    const std::string written = WrittenPath(calls);
    EXPECT_TRUE(IsPlainAscii(written)) << written;
    EXPECT_THAT(calls, ::testing::Contains("downloadFile filePath=\"" + written +
                                           "\" address=0x08000000 skipErase=0x00000000 verify=0x00000001 "
                                           "binPath=\"\" fileSize=131072"));
}

// A crash of the library during the write ends the helper, not the command: the device is
// reset and disconnected as far as that goes, and the command says what happened.
TEST(UploadCommandProcessTest, LibraryCrashDuringTheWriteIsReportedAndLeavesNoHelper) {
    FakeInstallation installation;
    installation.HoldImage(test::StockImage());
    installation.Set("crash", "downloadFile");
    const std::string image = installation.FilePath("patched.bin");
    test::WritePatchedImage(image);
    const auto result =
        test::RunCliProcess(installation.Folder(), {"upload", image, "--cubeprog", installation.Folder(), "--all"});
    const std::string end = test::kTextLineEnd;
    EXPECT_EQ(result.Status, 1) << result.Output;
    EXPECT_THAT(result.Output, HasSubstr("WRITE 08000000 - 0801FFFF ... (sectors 0-15)" + end + end +
                                         "ST-LINK reset ..." + end + end + "ST-LINK disconnect ..." + end));
    EXPECT_THAT(result.Output,
                HasSubstr("the programmer library crashed during the write; the device may hold a partial image" + end +
                          "Advice: keep the device powered and the probe connected and upload again"));
    EXPECT_THAT(result.Output, HasSubstr(end + "Reset skipped: the programmer library had crashed" + end));
    EXPECT_THAT(result.Output, ::testing::Not(HasSubstr("DONE")));
    const auto calls = installation.Calls();
    EXPECT_THAT(calls, ::testing::Contains("crash in downloadFile"));
    EXPECT_THAT(calls, ::testing::Not(::testing::Contains(::testing::StartsWith("reset "))))
        << "nothing is sent to a library that is gone";
}

#ifdef _WIN32
// A copy of quillmark-cli kept in a downloads folder beside a DLL of the name of one that
// the library needs; its full path.
std::string ProgramBesidePlantedSibling(const FakeInstallation& installation) {
    const std::filesystem::path downloads = test::PathFromUtf8(installation.FilePath("Downloads"));
    std::filesystem::create_directory(downloads);
    std::filesystem::copy_file(test::PathFromUtf8(test::CliProgram()), downloads / "quillmark-cli.exe");
    const std::filesystem::path helper =
        test::PathFromUtf8(DirectoryPart(test::CliProgram()) + CubeProgrammerHelperFileName());
    std::filesystem::copy_file(helper, downloads / helper.filename());
    std::filesystem::copy_file(test::PathFromUtf8(test::kPlantedSibling),
                               downloads / test::PathFromUtf8(test::SiblingFileName()));
    return test::Utf8FromPath(downloads / "quillmark-cli.exe");
}

// The program's folder (also the current directory here) lends the library no DLL: the
// library takes its own from its folder, and without one there it fails.
TEST(UploadCommandProcessTest, NoDllBesideTheProgramReachesTheLibrary) {
    FakeInstallation installation(test::kSiblingDouble);
    installation.HoldImage(test::StockImage());
    const std::string image = installation.FilePath("patched.bin");
    test::WritePatchedImage(image);
    const std::string program = ProgramBesidePlantedSibling(installation);
    const std::string folder = test::Utf8FromPath(test::PathFromUtf8(program).parent_path());
    const std::vector<std::string> arguments = {"upload", image, "--cubeprog", installation.Folder()};

    auto result = test::RunProgramProcess(program, folder, arguments);
    EXPECT_EQ(result.Status, 0) << result.Output;
    EXPECT_THAT(installation.Calls(), ::testing::Contains("load cwd=" + installation.LibraryFolder() +
                                                          " sibling=" + test::SiblingFileName()));

    std::filesystem::remove(test::PathFromUtf8(installation.SiblingPath()));
    installation.ClearCalls();
    result = test::RunProgramProcess(program, folder, arguments);
    EXPECT_THAT(result.Output, HasSubstr("LoadLibrary failed"));
    EXPECT_THAT(installation.Calls(), IsEmpty());
}

// A DLL that the library loads by its name alone, as it lists the probes, comes from the
// library's folder, not from beside the program.
TEST(UploadCommandProcessTest, LibraryLoadsDllsOfItsFolderByName) {
    FakeInstallation installation;
    installation.HoldImage(test::StockImage());
    installation.Set("loadLibrary", test::SiblingFileName());
    const std::string image = installation.FilePath("patched.bin");
    test::WritePatchedImage(image);
    const std::string program = ProgramBesidePlantedSibling(installation);
    const auto result =
        test::RunProgramProcess(program, installation.Folder(), {"upload", image, "--cubeprog", installation.Folder()});
    EXPECT_EQ(result.Status, 0) << result.Output;
    EXPECT_THAT(installation.Calls(), ::testing::Contains("loadLibrary " + test::SiblingFileName() +
                                                          " from=" + installation.LibraryFolder()));
}
#endif

// Both ways refuse what is not a patched image, with the dump check's verdict as the
// reason, before anything is started; --force lets a whole image through (the stock dump
// is the way back), but never a file of another length.
TEST_F(UploadCommandTest, OnlyAPatchedImageIsUploadedWithoutForceAndOnlyAWholeImageWithIt) {
    const test::Bytes patched = test::ReadBytes(FImage);
    const auto file = [&](const char* name, const test::Bytes& bytes) {
        const std::string path = FInstallation.FilePath(name);
        test::WriteBytes(path, bytes);
        return path;
    };
    test::Bytes erased = patched;
    std::fill(erased.begin() + 0xC000, erased.begin() + 0xD000, 0xFF);
    test::Bytes bank = patched;
    bank.resize(262144, 0xFF);
    const std::string stock = file("stock.bin", test::StockImage());
    const std::string failedRead = file("failed-read.bin", test::Bytes(131072, 0x5A));
    const std::string damaged = file("damaged.bin", erased);
    const std::string cut = file("cut.bin", test::Bytes(patched.begin(), patched.begin() + 0x1A084));
    const std::string whole = file("bank.bin", bank);
    const std::string large = file("large.bin", test::Bytes(1 << 20, 0x5A));
    const std::string notPatched = ", not a patched image; ";
    const std::string orForce = ", or give --force to upload it as it is\n";
    const std::string patchAgain = "patch the stock dump again and use the whole output file";
    const auto wrongLength = [](const std::string& path, std::size_t length) {
        return "Not uploaded: \"" + path + "\" is " + std::to_string(length) +
               " bytes, and only an image of exactly 131072 bytes is written (08000000 - 0801FFFF)\n"
               "This file looks like ";
    };
    const struct {
        std::string file;
        bool force;
        std::string message;  // how standard error starts
    } refused[] = {
        {stock, false,
         "Not uploaded: \"" + stock + "\" looks like the known stock image" + notPatched + "patch it first" + orForce},
        {failedRead, false,
         "Not uploaded: \"" + failedRead + "\" looks like a failed read (every byte is 5A)" + notPatched +
             "dump again and check the wiring" + orForce},
        {damaged, false,
         "Not uploaded: \"" + damaged +
             "\" looks like a damaged patched image (4096 bytes of the stock "
             "firmware at 0800C000 are erased or overwritten: every byte is FF)" +
             notPatched + patchAgain + orForce},
        {cut, false,
         wrongLength(cut, 0x1A084) +
             "a cut patched image (106628 bytes, less than the 131072 of a patched "
             "image): " +
             patchAgain + "\n"},
        {cut, true, wrongLength(cut, 0x1A084) + "a cut patched image"},
        {whole, false,
         wrongLength(whole, 262144) + "a dump of more than a patched image (the first 131072 bytes are a "
                                      "patched image, the rest is erased flash): keep only its first 131072 bytes"},
        {whole, true, wrongLength(whole, 262144) + "a dump of more than a patched image"},
        {large, true, wrongLength(large, 1 << 20)},
    };
    for (const auto& r : refused) {
        for (const std::vector<std::string>& way :
             {std::vector<std::string>{"--cubeprog", FInstallation.Folder()},
              std::vector<std::string>{"--programmer", "openocd", "--openocd", test::OpenOcdDouble()}}) {
            std::vector<std::string> arguments = {"upload", r.file};
            arguments.insert(arguments.end(), way.begin(), way.end());
            if (r.force) arguments.push_back("--force");
            const auto result = RunCliWith(arguments);
            SCOPED_TRACE(r.file + (r.force ? " --force" : ""));
            EXPECT_EQ(result.Status, 1);
            EXPECT_EQ(result.Out, "");
            EXPECT_THAT(result.Err, StartsWith(r.message));
        }
    }
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
    for (const std::string& forced : {stock, failedRead, damaged}) {
        FInstallation.ClearCalls();
        const auto result = RunCliWith({"upload", forced, "--cubeprog", FInstallation.Folder(), "--force", "--all"});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_THAT(FInstallation.Calls(), ::testing::Contains(HasSubstr(" fileSize=131072"))) << forced;
    }
}

// The library writes a private copy of the bytes that were checked, under a plain ASCII
// name: what happens to the user's file once it was checked never reaches the device. The
// copy and its folder are gone once the upload ends.
TEST_F(UploadCommandTest, TheLibraryWritesAPrivateCopyOfTheCheckedBytes) {
    const test::Bytes checked = test::ReadBytes(FImage);
    const std::string hold = FInstallation.FilePath("hold");
    test::WriteFile(hold, 0);
    FInstallation.Set("hold", hold);
    test::CliResult result{};
    std::thread upload([&] { result = RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder(), "--all"}); });
    std::string written;
    for (int tries = 0; tries < 500 && written.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        written = WrittenPath(FInstallation.Calls());
    }
    // The user's file changes while the library writes.
    test::WriteBytes(FImage, test::Bytes(131072, 0x5A));
    const std::filesystem::path copy = test::PathFromUtf8(written);
    EXPECT_NE(written, FImage);
    EXPECT_TRUE(IsPlainAscii(written)) << written;
    EXPECT_EQ(test::ReadBytes(written), checked);
#ifndef _WIN32
    struct stat folder {
    }, file{};
    ASSERT_EQ(::stat(copy.parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(copy.c_str(), &file), 0);
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
#endif
    std::filesystem::remove(test::PathFromUtf8(hold));
    upload.join();
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_FALSE(std::filesystem::exists(copy.parent_path()));
}

#ifndef _WIN32
// A run that ended at once (a second interruption, a kill) leaves its copy; the next upload
// removes it, but not the copy of a run that is still under way.
TEST_F(UploadCommandTest, CopiesOfEndedRunsAreRemovedByTheNextUpload) {
    const std::string temporary = FInstallation.FilePath("tmp");
    std::filesystem::create_directory(temporary);
    const test::ScopedEnvironment temporaryHere("TMPDIR", temporary);
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const auto leftCopy = [&](pid_t pid) {
        const std::string folder = temporary + "/quillmark-upload-" + std::to_string(pid) + "-Ab12Cd";
        std::filesystem::create_directory(folder);
        test::WriteFile(folder + "/image.bin", 131072);
        return folder;
    };
    const std::string endedCopy = leftCopy(ended);
    const std::string runningCopy = leftCopy(::getpid());
    const auto result = RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder()});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_FALSE(std::filesystem::exists(endedCopy));
    EXPECT_TRUE(std::filesystem::exists(runningCopy + "/image.bin"));
    EXPECT_EQ(WrittenPath(FInstallation.Calls()).rfind(temporary + "/quillmark-upload-", 0), 0u);
}
#endif

// OpenOCD likewise gets the private copy, which exists while it runs (the double opens it).
TEST_F(UploadCommandTest, OpenOcdWritesAPrivateCopyOfTheCheckedBytes) {
    const std::string log = FInstallation.FilePath("openocd.log");
    test::SetEnvironment("OPENOCD_DOUBLE_LOG", log);
    const auto result = RunCliWith({"upload", FImage, "--programmer", "openocd", "--openocd", test::OpenOcdDouble()});
    test::ClearEnvironment("OPENOCD_DOUBLE_LOG");
    EXPECT_EQ(result.Status, 0) << result.Err;
    std::ifstream file(test::PathFromUtf8(log), std::ios::binary);
    const std::string arguments{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(arguments.find(FImage), std::string::npos) << arguments;
    const std::size_t name = arguments.find("image.bin");
    ASSERT_NE(name, std::string::npos) << arguments;
    const std::size_t start = arguments.rfind('{', name) + 1;
    const std::string copy = arguments.substr(start, name + 9 - start);
    EXPECT_TRUE(IsPlainAscii(copy)) << copy;
    EXPECT_FALSE(std::filesystem::exists(test::PathFromUtf8(copy)));
}

// A read that fails while the upload looks at what the device holds ends it there: no
// backup of a part-read device, nothing written.
TEST_F(UploadCommandTest, OpenOcdReadFailureBeforeTheWriteWritesNothing) {
    test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", "read-failure");
    const auto result = RunCliWith({"upload", FImage, "--programmer", "openocd", "--openocd", test::OpenOcdDouble()});
    test::ClearEnvironment("OPENOCD_DOUBLE_SCENARIO");
    EXPECT_EQ(result.Status, 1);
    EXPECT_THAT(result.Err, StartsWith("Reading the flash failed: the connection broke during the read, or the range "
                                       "is not readable\nOpenOCD's last lines:\n"));
    EXPECT_THAT(result.Err, HasSubstr("  Error: Failed to read memory at 0x08000000\n"));
    EXPECT_THAT(result.Out, HasSubstr("COMPARE 08000000 - 0801FFFF ...\nREAD sectors 0, 2-3, 8, 11, 13-14 ...\n"));
    EXPECT_THAT(result.Out, Not(HasSubstr("BACKUP")));
    EXPECT_THAT(result.Out, Not(HasSubstr("WRITE")));
}

// Through the double of openocd, as a user runs it: each phase on its own line, status 0.
TEST(UploadCommandProcessTest, UploadsThroughOpenOcdReportingEachPhase) {
    const test::TempFolder folder;
    test::WritePatchedImage(folder.File("patched.bin"));
    const auto result = test::RunCliProcess(
        folder.Path(), {"upload", "--programmer", "openocd", "--openocd", test::OpenOcdDouble(), "patched.bin"});
    EXPECT_EQ(result.Status, 0) << result.Output;
    const std::string end = test::kTextLineEnd;
    EXPECT_THAT(result.Output,
                ::testing::EndsWith("WRITE 08000000 - 0801FFFF ..." + end + "Programming Started" + end +
                                    "Programming Finished" + end + "Verify Started" + end + "Verified OK" + end +
                                    "Resetting Target" + end + end + "DONE" + end));
}

// An OpenOCD that floods its output is ended with its whole group once the output passes
// its limit; the message says that the flash may hold a partial image, above the last
// lines, and what the command printed stays small.
TEST(UploadCommandProcessTest, FloodingOpenOcdIsEndedWithItsGroup) {
    const test::TempFolder folder;
    test::WritePatchedImage(folder.File("patched.bin"));
    const std::string helper = folder.File("helper.pid");
    test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", "flood");
    test::SetEnvironment("OPENOCD_DOUBLE_HELPER", helper);
    const auto result = test::RunCliProcess(
        folder.Path(), {"upload", "--programmer", "openocd", "--openocd", test::OpenOcdDouble(), "patched.bin"});
    test::ClearEnvironment("OPENOCD_DOUBLE_SCENARIO");
    test::ClearEnvironment("OPENOCD_DOUBLE_HELPER");
    EXPECT_EQ(result.Status, 1);
    const std::string end = test::kTextLineEnd;
    EXPECT_THAT(result.Output, HasSubstr("Programming Started" + end +
                                         "OpenOCD printed more than 4 MB of output and was ended: the flash may hold "
                                         "a partial image; upload the image again" +
                                         end + "OpenOCD's last lines:" + end + "  Info : flood"));
    EXPECT_LT(result.Output.size(), 4096u);
#ifndef _WIN32
    const std::string pid = test::WrittenProcessId(helper);
    ASSERT_FALSE(pid.empty()) << "the double started no helper";
    EXPECT_TRUE(test::ProcessEnded(pid)) << "the helper in OpenOCD's group still runs";
#endif
}

// An openocd in the current folder is never run for one on PATH, also when PATH is empty
// or names the current folder.
TEST(UploadCommandProcessTest, OpenOcdInTheCurrentFolderIsNotRun) {
    const test::TempFolder folder;
    test::WritePatchedImage(folder.File("patched.bin"));
    const std::filesystem::path openOcd = test::PathFromUtf8(test::OpenOcdDouble());
    std::filesystem::copy_file(openOcd, test::PathFromUtf8(folder.Path()) / ("openocd" + openOcd.extension().string()));
    const std::string ran = folder.File("ran.log");
    test::SetEnvironment("OPENOCD_DOUBLE_LOG", ran);
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    for (const char* entries : {"", ".", "./"}) {
        test::SetEnvironment("PATH", entries);
        const auto result = test::RunCliProcess(folder.Path(), {"upload", "--programmer", "openocd", "patched.bin"});
        EXPECT_EQ(result.Status, 1) << entries;
        EXPECT_THAT(result.Output, HasSubstr("OpenOCD is not installed")) << entries;
    }
    test::SetEnvironment("PATH", path);
    test::ClearEnvironment("OPENOCD_DOUBLE_LOG");
    EXPECT_FALSE(std::filesystem::exists(test::PathFromUtf8(ran))) << "the planted openocd ran";
}

#ifndef _WIN32  // Debian's openocd
// The real OpenOCD takes the arguments (its configuration files load) and, with no probe
// attached, the run ends in the no-probe message, not in a parse error.
TEST(UploadCommandProcessTest, RealOpenOcdWithoutAProbeSaysNoProbeFound) {
    ASSERT_FALSE(platform::FindProgramOnPath("openocd").empty()) << "scripts/setup installs the openocd package";
    const test::TempFolder folder;
    test::WritePatchedImage(folder.File("patched {1}.bin"));
    const auto result = test::RunCliProcess(folder.Path(), {"upload", "--programmer", "openocd", "patched {1}.bin"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_THAT(result.Output, HasSubstr("\nNo probe found: check that the probe is plugged in, that --interface "
                                         "names it, and that you may use it\nOpenOCD's last lines:\n"));
    EXPECT_THAT(result.Output, HasSubstr("\n  ** OpenOCD init failed **\n"));
}
#endif

TEST_F(UploadCommandTest, FailureShowsTheMessageOnceOnStandardErrorWithItsAdvice) {
    FInstallation.Set("probes", "0");
    const auto result = RunCliWith({"upload", FImage, "--cubeprog", FInstallation.Folder()});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Out, "UPLOAD ...\n\nST-LINK connect ...\n");
    EXPECT_THAT(result.Err, StartsWith("ST-LINK adapter not found\nAdvice: check the probe's USB cable; "));
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 2);
}

// Advice fits the platform it runs on, and a missing library points to the way without it.
TEST(UploadCommandProcessTest, AdviceFitsThePlatformAndNamesTheWayWithoutTheLibrary) {
    FakeInstallation installation;
    installation.Set("probes", "0");
    const std::string image = installation.FilePath("patched.bin");
    test::WritePatchedImage(image);
    const auto noProbe = test::RunCliProcess(installation.Folder(), {"upload", image, "--cubeprog", "."});
    EXPECT_EQ(noProbe.Status, 1);
    EXPECT_THAT(noProbe.Output, HasSubstr("ST-LINK adapter not found"));
#ifdef _WIN32
    EXPECT_THAT(noProbe.Output, HasSubstr("Advice: check the probe's USB cable; Windows needs the ST-LINK driver"));
    EXPECT_THAT(noProbe.Output, Not(HasSubstr("udev")));
    EXPECT_THAT(noProbe.Output, Not(HasSubstr("Debian")));
#else
    EXPECT_THAT(noProbe.Output, HasSubstr("Advice: check the probe's USB cable; a probe needs udev rules to be used "
                                          "without root (Debian's openocd package installs them)"));
#endif
    const auto noLibrary = test::RunCliProcess(installation.Folder(), {"upload", image, "--cubeprog", "missing"});
    EXPECT_EQ(noLibrary.Status, 1);
    EXPECT_THAT(noLibrary.Output,
                HasSubstr("or upload without ST's library through OpenOCD with --programmer openocd"));
    test::WriteFile(installation.LibraryPath(), 16);  // there, but no library
    const auto damaged = test::RunCliProcess(installation.Folder(), {"upload", image, "--cubeprog", "."});
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_THAT(damaged.Output, HasSubstr("; without it, \"quillmark-cli upload --programmer openocd\" uploads "
                                          "through OpenOCD"));
}

// Each way the library can fail gets its own line of advice under the message.
TEST(UploadCommandAdviceTest, EachLibraryFailureHasItsAdvice) {
    struct Case {
        const char* doubleLibrary;
        std::vector<std::pair<std::string, std::string>> scenario;
        bool damagedLibrary;
        std::string messageStart;
        std::string adviceStart;
    };
    const Case cases[] = {
        {test::kFullDouble, {}, true, "LoadLibrary failed", "name the folder of a 64-bit STM32CubeProgrammer"},
        {test::kPartialDouble,
         {},
         false,
         "DownloadFile missing\nAdvice: this STM32CubeProgrammer's library lacks",
         "this STM32CubeProgrammer's library lacks"},
        {test::kFullDouble,
         {{"result.connectStLink", "-1"}},
         false,
         "ConnectStLink failed (-1)",
         "check the wires to the device's debug pads"},
        {test::kFullDouble,
         {{"result.downloadFile", "7"}},
         false,
         "DownloadFile failed (7)",
         "the flash may now hold a partly written image"},
        {test::kFullDouble, {{"result.reset", "-3"}}, false, "Reset failed (-3)", "the device did not restart"},
    };
    for (const Case& c : cases) {
        FakeInstallation installation(c.doubleLibrary);
        installation.HoldImage(test::StockImage());
        for (const auto& [key, value] : c.scenario) installation.Set(key, value);
        if (c.damagedLibrary) test::WriteFile(installation.LibraryPath(), 16);
        const std::string image = installation.FilePath("patched.bin");
        test::WritePatchedImage(image);

        const auto result = RunCliWith({"upload", image, "--cubeprog", installation.Folder()});

        EXPECT_EQ(result.Status, 1) << c.messageStart;
        EXPECT_THAT(result.Err, StartsWith(c.messageStart)) << result.Err;
        const std::size_t advice = result.Err.rfind("\nAdvice: ");
        ASSERT_NE(advice, std::string::npos) << result.Err;
        EXPECT_THAT(result.Err.substr(advice + 9), StartsWith(c.adviceStart));
        EXPECT_EQ(result.Err.back(), '\n');
        EXPECT_EQ(result.Err.find('\n', advice + 1), result.Err.size() - 1) << "the advice is the last line";
    }
}

// A write and then the reset failing: both failures, the write's first, each with its advice.
TEST_F(UploadCommandTest, FailedWriteThenFailedResetTellsBothWithTheirAdvice) {
    FInstallation.Set("result.downloadFile", "7");
    FInstallation.Set("result.reset", "-3");
    const auto result = test::RunCliProcess(FInstallation.Folder(), {"upload", FImage, "--cubeprog", "."});
    EXPECT_EQ(result.Status, 1);
    const std::string end = test::kTextLineEnd;
    EXPECT_THAT(result.Output,
                ::testing::EndsWith("ST-LINK disconnect ..." + end + "DownloadFile failed (7)" + end +
                                    "Advice: the flash may now hold a partly written image: keep the device powered "
                                    "and the probe connected and upload again" +
                                    end + "Reset failed (-3)" + end +
                                    "Advice: the device did not restart: power it off and on; the hardware reset "
                                    "mode needs the NRST wire" +
                                    end));
}

#ifndef _WIN32  // a pseudo-terminal
// On a terminal (here the pseudo-terminal of `script`) the progress shows as a line that
// rewrites itself: where the write is in the sectors it writes, the library's own report
// moving it on within a part, then the verify (blanks over the longer text before it); the
// line is closed before the next log line.
TEST_F(UploadCommandTest, ProgressLineOnATerminalFollowsTheSectorsThenTheVerify) {
    if (!test::TerminalAvailable()) GTEST_SKIP() << "no script(1)";
    const std::string upload = QUILLMARK_CLI " upload " + FImage + " --cubeprog " + FInstallation.Folder();
    const auto all = test::RunOnATerminal(upload + " --all");
    EXPECT_EQ(all.Status, 0);
    EXPECT_THAT(all.Output, HasSubstr("WRITE 08000000 - 0801FFFF ... (sectors 0-15)\r\n"
                                      "\r[                              ]   0% writing sector 1 of 16"
                                      "\r[                              ]   0% writing sector 1 of 16"
                                      "\r[###############               ]  50% writing sector 9 of 16"
                                      "\r[##############################] 100% writing sector 16 of 16"
                                      "\rverifying ..." +
                                      std::string(61 - 13, ' ') + "\r\nVerified OK\r\n\r\nST-LINK reset ...\r\n"));

    // Sectors 0, 2-3, 8, 11, 13-14 in five parts: the count goes on from part to part.
    FInstallation.HoldImage(test::StockImage());
    const auto changed = test::RunOnATerminal(upload);
    EXPECT_EQ(changed.Status, 0);
    EXPECT_THAT(changed.Output, HasSubstr("(sectors 0, 2-3, 8, 11, 13-14)\r\n"
                                          "\r[                              ]   0% writing sector 1 of 7"));
    EXPECT_THAT(changed.Output, HasSubstr("\r[############                  ]  42% writing sector 4 of 7"
                                          "\r[############                  ]  42% writing sector 4 of 7"
                                          "\r[###############               ]  50% writing sector 4 of 7"
                                          "\r[#################             ]  57% writing sector 5 of 7"));
    EXPECT_THAT(changed.Output, HasSubstr("\r[##############################] 100% writing sector 7 of 7"
                                          "\rverifying ..." +
                                          std::string(59 - 13, ' ') + "\r\nVerified OK\r\n"));
}
#endif

// --- upload --at: a firmware image or an area at the start of one of the patched image's rows ---

class UploadAtTest : public UploadCommandTest {
protected:
    UploadAtTest() {
        const std::string stock = FInstallation.FilePath("stock.bin");
        test::WriteBytes(stock, test::StockImage());
        // File system 2 at 08100000 and firmware 1 at 08020000 as patch sets them by default.
        const auto patched = RunCliWith({"patch", stock, FRows, "--fw2-addr", "08120100", "--fw3-addr", "0813FC00",
                                         "--fs3-addr", "08130000", "--fs3-size", "1 KB", "--fw4-addr", "08130400"});
        EXPECT_EQ(patched.Status, 0) << patched.Err;
    }
    std::string File(const char* name, const test::Bytes& bytes) {
        const std::string path = FInstallation.FilePath(name);
        test::WriteBytes(path, bytes);
        return path;
    }
    // A vector table: the stack pointer, the reset handler, then zeros.
    static test::Bytes Firmware(std::uint32_t stack, std::uint32_t reset, std::size_t size = 0x400) {
        test::Bytes bytes(size, 0);
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(stack >> (8 * i));
            bytes[4 + i] = static_cast<std::uint8_t>(reset >> (8 * i));
        }
        return bytes;
    }
    // An area of a GWX image the launcher lists, a file it leaves out, then the word that
    // ends the chain.
    static test::Bytes Area() {
        test::Bytes gwx(12 + 16 + 16, 0xA5);
        for (const auto& [at, value] :
             {std::pair{0, 0x00585747u}, {4, 0x24000000u}, {8, 1u}, {12, 0x24000000u}, {16, 16u}, {20, 28u}, {24, 16u}})
            for (int i = 0; i < 4; ++i) gwx[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return fsimage::BuildFileSystemImage(std::vector<fsimage::FileEntry>{{"hi.gwx", gwx}, {"notes.txt", {'h'}}})
            .bytes;
    }
    test::CliResult UploadAt(const std::string& file, const std::string& address,
                             const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"upload", file, "--at", address, "--cubeprog", FInstallation.Folder()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCliWith(arguments);
    }
    // The device's flash from `address` on, as long as `file`.
    test::Bytes FlashAt(std::uint32_t address, std::size_t length) const {
        const test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
        const auto from = flash.begin() + (address - 0x08000000);
        return test::Bytes(from, from + static_cast<std::ptrdiff_t>(length));
    }
    std::string FRows = FInstallation.FilePath("rows.bin");
};

// Through the library, --at writes as the image upload does: the row read first and what
// it held kept, then only the sectors that differ written and the file verified; the same
// file again writes nothing, and --all writes every sector.
TEST_F(UploadAtTest, WritesAnAreaOrAFirmwareImageAtItsRowReadFirst) {
    const struct {
        test::Bytes File;
        std::uint32_t Address;
        std::string Told;
        std::string Write;
        std::string Sectors;  // as the double numbers them, from 08000000
    } cases[] = {
        {Area(), 0x08100000,
         "file system 2 of " + FRows +
             "\nWarning: the launcher leaves out the record at +0000001C (\"notes.txt\"): \"notes.txt\" does not end "
             "in .elf or .gwx (lower case), so the launcher would not list it",
         "WRITE 08100000 - 0810006F ... (sector 0)", "128-128"},
        {Firmware(0x20020000, 0x08020101, 0x2400), 0x08020000, "firmware 1 of " + FRows,
         "WRITE 08020000 - 080223FF ... (sectors 0-1)", "16-17"},
    };
    for (const auto& c : cases) {
        const std::string address = Hex8(c.Address);
        SCOPED_TRACE(address);
        const std::string file = File("file.bin", c.File);
        FInstallation.ClearCalls();
        const auto first = UploadAt(file, address, {"--image", FRows});
        EXPECT_EQ(first.Status, 0) << first.Err;
        EXPECT_THAT(first.Out, StartsWith("--at " + address + ": " + c.Told + "\nUPLOAD ...\n"));
        EXPECT_THAT(first.Out,
                    HasSubstr("\nBACKUP " + FInstallation.BackupFolder() + kPathDelimiter + "flash-" + address + "-"));
        EXPECT_THAT(first.Out, HasSubstr(" sectors differ\n" + c.Write + "\nVerified OK\n\nST-LINK reset ...\n"));
        EXPECT_EQ(Erased(), std::vector<std::string>{c.Sectors});
        EXPECT_EQ(FlashAt(c.Address, c.File.size()), c.File);

        const auto sectors = std::to_string((c.File.size() + 0x1FFF) / 0x2000);
        const struct {
            std::vector<std::string> Options;
            std::string Told;
            std::vector<std::string> Erased;
        } again[] = {
            {{}, "0 of " + sectors + " sectors differ\nNothing written: the device holds the image already\n", {}},
            {{"--all"}, "0 of " + sectors + " sectors differ; writing all of them (--all)\n" + c.Write, {c.Sectors}},
        };
        for (const auto& a : again) {
            FInstallation.ClearCalls();
            std::vector<std::string> options = {"--image", FRows};
            options.insert(options.end(), a.Options.begin(), a.Options.end());
            const auto result = UploadAt(file, address, options);
            EXPECT_EQ(result.Status, 0) << result.Err;
            EXPECT_THAT(result.Out, HasSubstr(a.Told));
            EXPECT_EQ(Erased(), a.Erased);
            EXPECT_EQ(FlashAt(c.Address, c.File.size()), c.File);
        }
    }
    EXPECT_EQ(FlashAt(0x08000000, 0x20000), test::StockImage()) << "the image area untouched";
}

// A file that starts or ends inside a sector keeps what the rest of its sectors hold: a
// firmware image at 08020400 keeps the one at 08020000, a short area keeps the bytes after
// it; only the sectors whose content changes are erased, none when it stays the same.
TEST_F(UploadAtTest, KeepsWhatTheSectorsHoldAroundTheFile) {
    const std::string neighbours = FInstallation.FilePath("neighbours.bin");
    const auto patched =
        RunCliWith({"patch", FInstallation.FilePath("stock.bin"), neighbours, "--fw2-addr", "08020400"});
    ASSERT_EQ(patched.Status, 0) << patched.Err;
    const test::Bytes first = Firmware(0x20020000, 0x08020101);  // 08020000-080203FF
    test::Bytes second = Firmware(0x20020000, 0x08020501, 0x2000);
    for (std::size_t i = 8; i < second.size(); ++i) second[i] = static_cast<std::uint8_t>(i * 13 + i / 253);
    const test::Bytes area = Area();
    // Held: the first firmware image, then in the second's place its first 7 KB (to the end
    // of sector 16) and 0x5A; file system 2 held an older area of 0x3C.
    const auto firmwareHeld = [&](std::size_t sameBytes) {
        test::Bytes held(0x4000, 0x5A);
        std::ranges::copy(first, held.begin());
        std::copy_n(second.begin(), sameBytes, held.begin() + 0x400);
        return std::pair{0x08020000u, held};
    };
    const struct {
        std::string Name;
        std::pair<std::uint32_t, test::Bytes> Held;
        test::Bytes File;
        std::uint32_t Address;
        std::string Differ;
        std::vector<std::string> Erased;
    } cases[] = {
        {"firmware 2 beside firmware 1", firmwareHeld(0), second, 0x08020400, "2 of 2 sectors differ", {"16-17"}},
        {"firmware 2 changing in its second sector only",
         firmwareHeld(0x1C00),
         second,
         0x08020400,
         "1 of 2 sectors differ",
         {"17-17"}},
        {"a short area in file system 2",
         {0x08100000u, test::Bytes(0x2000, 0x3C)},
         area,
         0x08100000,
         "1 of 1 sectors differ",
         {"128-128"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
        const auto& [heldAt, held] = c.Held;
        std::ranges::copy(held, flash.begin() + (heldAt - 0x08000000));
        test::WriteBytes(FInstallation.FlashPath(), flash);
        test::Bytes expected = held;
        std::ranges::copy(c.File, expected.begin() + (c.Address - heldAt));
        const test::Bytes rowHeld(held.begin() + (c.Address - heldAt),
                                  held.begin() + (c.Address - heldAt + c.File.size()));

        const std::string file = File("file.bin", c.File);
        FInstallation.ClearCalls();
        const auto written = UploadAt(file, Hex8(c.Address), {"--image", neighbours});
        EXPECT_EQ(written.Status, 0) << written.Err;
        EXPECT_THAT(written.Out, HasSubstr("\n" + c.Differ + "\n"));
        EXPECT_THAT(written.Out, HasSubstr("\nVerified OK\n"));
        EXPECT_EQ(Erased(), c.Erased);
        EXPECT_EQ(FlashAt(heldAt, held.size()), expected);
        EXPECT_EQ(test::ReadBytes(FInstallation.BackupFolder() + kPathDelimiter + "flash-" + Hex8(c.Address) + "-" +
                                  Hex8(StreamCrc32(rowHeld)) + ".bin"),
                  rowHeld)
            << "the backup holds what the row held, byte for byte";

        FInstallation.ClearCalls();
        const auto again = UploadAt(file, Hex8(c.Address), {"--image", neighbours});
        EXPECT_EQ(again.Status, 0) << again.Err;
        EXPECT_THAT(again.Out, HasSubstr(" sectors differ\nNothing written: the device holds the image already\n"));
        EXPECT_EQ(Erased(), std::vector<std::string>{});
    }
    EXPECT_EQ(FlashAt(0x08000000, 0x20000), test::StockImage()) << "the image area untouched";
}

// A write broken off after its erase loses what the sector held around the file, here
// firmware 1 beside firmware 2: what all the sectors the file touches held is kept too.
TEST_F(UploadAtTest, KeepsWhatTheSectorsHeldAroundTheFileWhenTheWriteBreaksOff) {
    const std::string neighbours = FInstallation.FilePath("neighbours.bin");
    ASSERT_EQ(RunCliWith({"patch", FInstallation.FilePath("stock.bin"), neighbours, "--fw2-addr", "08020400"}).Status,
              0);
    test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
    const test::Bytes first = Firmware(0x20020000, 0x08020101);
    std::ranges::copy(first, flash.begin() + 0x20000);
    test::WriteBytes(FInstallation.FlashPath(), flash);
    const test::Bytes held(flash.begin() + 0x20000, flash.begin() + 0x22000);

    FInstallation.Set("breakWriteAt", "0x08020200");
    const auto broken =
        UploadAt(File("fw2.bin", Firmware(0x20020000, 0x08020501)), "08020400", {"--image", neighbours});
    EXPECT_EQ(broken.Status, 1);
    EXPECT_NE(FlashAt(0x08020000, first.size()), first) << "firmware 1 is lost from the flash";
    const std::string backup =
        FInstallation.BackupFolder() + kPathDelimiter + "flash-08020000-" + Hex8(StreamCrc32(held)) + ".bin";
    EXPECT_THAT(broken.Out, HasSubstr("\nBACKUP " + backup + "\n"));
    EXPECT_EQ(test::ReadBytes(backup), held);
}

// Without --image the rows are those of the patched image the device holds, read first; a
// device that holds none is refused before anything is written.
TEST_F(UploadAtTest, WithoutImageChecksTheRowsOfTheImageTheDeviceHolds) {
    const test::Bytes firmware = Firmware(0x20020000, 0x08020101);
    const std::string file = File("fw.bin", firmware);
    const auto refused = UploadAt(file, "08020000", {});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, StartsWith("Not uploaded: the device does not hold a patched image, whose rows name the "
                                        "address; upload one first, or name it with --image PATCHED\n"));
    EXPECT_THAT(refused.Out, HasSubstr("\nREAD 08000000 - 0801FFFF ...\n\nST-LINK disconnect ...\n"));
    EXPECT_THAT(FInstallation.Calls(), Not(::testing::Contains(HasSubstr("downloadFile"))));
    EXPECT_EQ(FlashAt(0x08020000, firmware.size()), test::Bytes(firmware.size(), 0xFF));

    const test::Bytes rows = test::ReadBytes(FRows);
    FInstallation.HoldImage(rows);
    const auto written = UploadAt(file, "08020000", {"--all"});
    EXPECT_EQ(written.Status, 0) << written.Err;
    EXPECT_THAT(written.Out, HasSubstr("\n--at 08020000: firmware 1 of the device's image\nUPLOAD ...\n"));
    EXPECT_EQ(FlashAt(0x08020000, firmware.size()), firmware);
    EXPECT_EQ(FlashAt(0x08000000, 0x20000), rows) << "the image area untouched";
}

// A read-protected device is told as such whether the rows come from --image or from the
// device; its flash stays as it was.
TEST_F(UploadAtTest, ReadProtectedDeviceIsToldAndLeftAsItIs) {
    FInstallation.Set("readProtected", "");
    const test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
    const std::string file = File("fw.bin", Firmware(0x20020000, 0x08020101));
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--image", FRows}, {}}) {
        SCOPED_TRACE(options.size());
        FInstallation.ClearCalls();
        const auto result = UploadAt(file, "08020000", options);
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, StartsWith("The device is read-protected: its flash can be neither read nor written"));
        EXPECT_THAT(result.Out, HasSubstr("\nST-LINK disconnect ...\n"));
        EXPECT_THAT(FInstallation.Calls(), Not(::testing::Contains(HasSubstr("downloadFile"))));
    }
    EXPECT_EQ(test::ReadBytes(FInstallation.FlashPath()), flash);
}

TEST_F(UploadAtTest, RefusesWhatTheRowCannotHoldBeforeTheProbeIsTouched) {
    const test::Bytes area = Area();
    const std::string goodArea = File("area.bin", area);
    const std::string firmware = File("fw.bin", Firmware(0x20020000, 0x08020101));
    const std::string notPatched = File("stock-copy.bin", test::StockImage());
    const std::string refused = "Not uploaded: ";
    const struct {
        std::string File;
        std::string Address;
        std::string Image;
        std::string Message;
    } cases[] = {
        {goodArea, "08000000", FRows,
         "08000000-0801FFFF is the image area; upload the patched image there without --at"},
        {goodArea, "90100000", FRows,
         "the external flash (from 90000000) cannot be written: Quillmark has no flash loader for it yet"},
        {goodArea, "08040000", FRows,
         "08040000 lies outside the internal flash (bank 1 from 08020000, bank 2 from 08100000)"},
        {goodArea, "08110000", FRows, "no firmware row or file system row of the patched image starts at 08110000"},
        {File("noarea.bin", test::Bytes(0x100, 0)), "08100000", FRows,
         "the file does not start with a FILE record; make the area with \"quillmark-cli fs build\""},
        {File("big.bin",
              [&] {
                  test::Bytes big = area;
                  big.resize(0x401, 0);
                  return big;
              }()),
         "08130000", FRows, "the area of 1025 bytes is larger than its row's 1024 bytes"},
        {File("sp.bin", Firmware(0x20020001, 0x08020101)), "08020000", FRows,
         "the firmware image's stack pointer 20020001 does not lie in RAM (ITCM, DTCM, AXI SRAM, AHB SRAM); the "
         "launcher would not list it"},
        {File("reset.bin", Firmware(0x20020000, 0x24000001)), "08020000", FRows,
         "the firmware image's reset handler 24000001 does not lie in internal flash; the launcher would not list it"},
        {firmware, "08120100", FRows, "08120100 is no multiple of 1024, where a vector table must lie"},
        {File("over.bin", Firmware(0x20020000, 0x08130401, 0xF801)), "08130400", FRows,
         "the file of 63489 bytes runs from 08130400 to 0813FC00 over the start of firmware 3 (at 0813FC00)"},
        {File("long.bin", Firmware(0x20020000, 0x0813FC01, 0x800)), "0813FC00", FRows,
         "the file of 2048 bytes does not fit between 0813FC00 and the end of its bank, 0813FFFF"},
        {firmware, "08020000", notPatched, "\"" + notPatched + "\", named by --image, is not a patched image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address + " " + c.File);
        FInstallation.ClearCalls();
        const auto result = UploadAt(c.File, c.Address, {"--image", c.Image});
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, StartsWith(refused + c.Message + "\n"));
        EXPECT_EQ(result.Out, "");
        EXPECT_THAT(FInstallation.Calls(), IsEmpty());
    }
}

// An area is written only when the launcher's walk of its chain stays within the file: what
// lies behind it in the row is whatever the flash held before.
TEST_F(UploadAtTest, RefusesAnAreaWhoseChainLeavesTheFile) {
    const auto changed = [](const std::function<void(test::Bytes&)>& change) {
        test::Bytes area = Area();  // records at +00 ("hi.gwx") and +1C ("notes.txt"), 70 bytes
        change(area);
        return area;
    };
    const struct {
        test::Bytes Area;
        std::string Message;
    } cases[] = {
        {changed([](test::Bytes& a) { a[4] = a[5] = 0; }),
         "the area's chain of FILE records breaks at +00000000: a record length of 0; the launcher's walk stops here"},
        {changed([](test::Bytes& a) {
             a[0x1C + 4] = 0;
             a[0x1C + 5] = 1;
         }),
         "the area's chain of FILE records breaks at +0000011C: the chain runs past the end of the area; the "
         "launcher's walk goes on into whatever follows it in flash"},
        {changed([](test::Bytes& a) {
             a[0x1C + 4] = 0x50;  // the next record where notes.txt's contents lie, in the last word
             std::copy_n("FILE", 4, a.begin() + 0x6C);
         }),
         "the area's chain of FILE records breaks at +0000006C: the record runs past the end of the area; the "
         "launcher's walk stops here"},
        {changed([](test::Bytes& a) { a.resize(0x60); }),
         "the record at +00000000 (\"hi.gwx\"): its contents (44 bytes at +00000040) run past the end of the area"},
        {changed([](test::Bytes& a) { a[0x1C + 0x10] = a[0x1C + 0x11] = 0xFF; }),
         "the record at +0000001C: its name runs past the end of the area"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        FInstallation.ClearCalls();
        const auto result = UploadAt(File("area.bin", c.Area), "08100000", {"--image", FRows});
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, StartsWith("Not uploaded: " + c.Message + "\n"));
        EXPECT_THAT(FInstallation.Calls(), IsEmpty());
    }
}

TEST_F(UploadAtTest, WrongCommandLinesGiveUsage) {
    const std::string file = File("area.bin", {'F', 'I', 'L', 'E'});
    const struct {
        std::vector<std::string> Arguments;
        std::string Problem;
    } cases[] = {
        {{"--at", "0810000g", "--image", FRows}, "--at \"0810000g\" is not a hexadecimal address"},
        {{"--image", FRows}, "--image belongs to --at"},
        {{"--at", "08100000", "--image", FRows, "--force"}, "--force does not go with --at"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"upload", file};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const auto result = RunCliWith(arguments);
        EXPECT_EQ(result.Status, 2) << c.Problem;
        EXPECT_EQ(result.Err, "quillmark-cli upload: " + c.Problem + " (see quillmark-cli upload --help)\n");
    }
}

// --- upload through ST's library: read first, keep a backup, write only what differs ---

class VendorSessionTest : public UploadCommandTest {
protected:
    // The image patched from the stock image with `rows` options.
    test::Bytes Patched(const std::vector<std::string>& rows) {
        const std::string stock = FInstallation.FilePath("stock.bin");
        test::WriteBytes(stock, test::StockImage());
        std::vector<std::string> arguments = {"patch", stock, FImage};
        arguments.insert(arguments.end(), rows.begin(), rows.end());
        EXPECT_EQ(RunCliWith(arguments).Status, 0);
        return test::ReadBytes(FImage);
    }
    test::CliResult Upload(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments = {"upload", FImage, "--cubeprog", FInstallation.Folder()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCliWith(arguments);
    }
    test::Bytes ImageArea() const {
        const test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
        return test::Bytes(flash.begin(), flash.begin() + 0x20000);
    }
};

// The first upload over the stock image keeps it as a backup; then only the sectors that
// differ are erased and written: one for a renamed row, none for the same image, all
// sixteen with --all. The flash holds the image afterwards each time.
TEST_F(VendorSessionTest, WritesOnlyTheSectorsThatDifferAfterKeepingWhatTheDeviceHeld) {
    const test::Bytes before = Patched({});
    const auto first = Upload();
    ASSERT_EQ(first.Status, 0) << first.Err;
    const std::string backup = FInstallation.BackupFolder() + kPathDelimiter + "flash-08000000-EFAAEFE6.bin";
    EXPECT_THAT(first.Out, HasSubstr("The device holds the known stock image\nBACKUP " + backup + "\n"));
    EXPECT_EQ(test::ReadBytes(backup), test::StockImage());
    EXPECT_EQ(ImageArea(), before);
    EXPECT_EQ(Erased(), (std::vector<std::string>{"0-0", "2-3", "8-8", "11-11", "13-14"}));

    const test::Bytes renamed = Patched({"--fw1-name", "MY FW"});
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string told;
        std::vector<std::string> erased;
    } cases[] = {
        {"one name changed", {}, "1 of 16 sectors differ\n", {"14-14"}},
        {"the same image", {}, "0 of 16 sectors differ\nNothing written: the device holds the image already\n", {}},
        {"every sector", {"--all"}, "0 of 16 sectors differ; writing all of them (--all)\n", {"0-15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FInstallation.ClearCalls();
        const auto result = Upload(c.options);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_THAT(result.Out, HasSubstr(c.told));
        EXPECT_THAT(result.Out, HasSubstr("The device holds an already patched image\nBACKUP"));
        if (c.erased.empty())
            EXPECT_THAT(result.Out, Not(HasSubstr("WRITE")));
        else
            EXPECT_THAT(result.Out, HasSubstr("\nVerified OK\n"));
        EXPECT_EQ(Erased(), c.erased);
        EXPECT_EQ(ImageArea(), renamed);
    }
    EXPECT_EQ(BackupFiles(FInstallation.BackupFolder()).size(), 3u);  // stock, before, renamed
}

// A failing read writes nothing and keeps no backup; a write failing in the middle of the
// differing sectors says which of them were written.
TEST_F(VendorSessionTest, FailuresSayWhatWasWritten) {
    const test::Bytes patched = test::ReadBytes(FImage);
    FInstallation.Set("result.readMemory", "-6");
    const auto unread = Upload();
    EXPECT_EQ(unread.Status, 1);
    EXPECT_THAT(unread.Err, StartsWith("ReadMemory failed (-6)\n"));
    EXPECT_THAT(FInstallation.Calls(), Not(::testing::Contains(HasSubstr("downloadFile"))));
    EXPECT_TRUE(BackupFiles(FInstallation.BackupFolder()).empty());
    EXPECT_EQ(ImageArea(), test::StockImage());

    FInstallation.Set("result.readMemory", "0");
    FInstallation.Set("failWriteAt", "0x08010000");  // in sector 8
    const auto failed = Upload();
    EXPECT_EQ(failed.Status, 1);
    EXPECT_THAT(failed.Err, StartsWith("DownloadFile failed (-6)\nWritten before the failure: sectors 0, 2-3; not "
                                       "written: sectors 8, 11, 13-14\nAdvice: "));
    const test::Bytes area = ImageArea();
    for (unsigned sector = 0; sector < 16; ++sector) {
        const auto at = static_cast<std::ptrdiff_t>(sector * 0x2000);
        const bool written = sector == 0 || sector == 2 || sector == 3;
        EXPECT_TRUE(std::equal(area.begin() + at, area.begin() + at + 0x2000,
                               (written ? patched : test::StockImage()).begin() + at))
            << sector;
    }
}

// An upload erases every sector it writes, also where the device reads as erased: after an
// image whose sector 1 is all FF (programmed, not erased) and after a write broken off in
// sector 14, the next upload puts the image in place.
TEST_F(VendorSessionTest, UploadsNeverProgramOverWordsThatOnlyReadErased) {
    const test::Bytes patched = Patched({});
    test::Bytes blank = patched;
    const auto sector1 = blank.begin() + 0x2000;
    ASSERT_FALSE(std::all_of(sector1, sector1 + 0x2000, [](std::uint8_t b) { return b == 0xFF; }));
    std::fill_n(sector1, 0x2000, 0xFF);
    const std::string blankImage = FInstallation.FilePath("blank-sector.bin");
    test::WriteBytes(blankImage, blank);
    ASSERT_EQ(RunCliWith({"upload", blankImage, "--force", "--cubeprog", FInstallation.Folder()}).Status, 0);
    ASSERT_EQ(ImageArea(), blank);

    FInstallation.ClearCalls();
    const auto refilled = Upload({"--force"});
    EXPECT_EQ(refilled.Status, 0) << refilled.Err;
    EXPECT_EQ(Erased(), (std::vector<std::string>{"1-1"}));
    EXPECT_EQ(ImageArea(), patched);

    const test::Bytes renamed = Patched({"--fw1-name", "MY FW"});
    FInstallation.Set("breakWriteAt", "0x0801D000");
    const auto broken = Upload();
    EXPECT_EQ(broken.Status, 1);
    EXPECT_THAT(broken.Err, StartsWith("DownloadFile failed (-6)\n"));
    FInstallation.Set("breakWriteAt", "0");
    FInstallation.ClearCalls();
    const auto again = Upload({"--force"});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(Erased(), (std::vector<std::string>{"14-14"}));
    EXPECT_EQ(ImageArea(), renamed);
}

// A read-protected device is told as such by upload and dump alike; its flash is neither
// read, erased nor written, its protection is left alone, and no backup or dump comes of it.
TEST_F(VendorSessionTest, ReadProtectedDeviceIsToldAndLeftAsItIs) {
    FInstallation.Set("readProtected", "");
    const test::Bytes flash = test::ReadBytes(FInstallation.FlashPath());
    const std::string dump = FInstallation.FilePath("dump.bin");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } runs[] = {
        {"upload", {"upload", FImage, "--cubeprog", FInstallation.Folder()}},
        {"upload --all", {"upload", FImage, "--all", "--cubeprog", FInstallation.Folder()}},
        {"dump", {"dump", dump, "--cubeprog", FInstallation.Folder()}},
        {"dump of bank 2", {"dump", dump, "--from", "08100000", "--cubeprog", FInstallation.Folder()}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        FInstallation.ClearCalls();
        const auto result = RunCliWith(run.arguments);
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err,
                  "The device is read-protected: its flash can be neither read nor written while it is, and nothing "
                  "was changed. Lowering the protection erases the whole flash, so do it only with a backup made by "
                  "other means; this tool never changes it\n");
        EXPECT_THAT(result.Out, HasSubstr("\nST-LINK disconnect ...\n"));
        const std::vector<std::string> calls = FInstallation.Calls();
        EXPECT_THAT(calls, ::testing::Contains("readMemory address=0x5200201C size=4"));
        EXPECT_THAT(calls, ::testing::Contains("disconnect"));
        for (const char* untouched : {"readMemory address=0x08", "downloadFile", "sectorErase", "writeMemory"})
            EXPECT_THAT(calls, Not(::testing::Contains(StartsWith(untouched))));
    }
    EXPECT_EQ(test::ReadBytes(FInstallation.FlashPath()), flash);
    EXPECT_TRUE(BackupFiles(FInstallation.BackupFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(dump));
}

// --- dump through ST's library: the double's flash read back ---

class VendorDumpTest : public UploadCommandTest {
protected:
    VendorDumpTest() { FInstallation.Set("flash", FImage); }
    test::CliResult Dump(std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {"dump", FDump, "--cubeprog", FInstallation.Folder()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCliWith(arguments);
    }
    std::string FDump = FInstallation.FilePath("dump.bin");
};

TEST_F(VendorDumpTest, ReadsWhatTheFlashHoldsAndTellsWhatItIs) {
    const auto result = Dump();
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_THAT(result.Out, StartsWith("DUMP ...\n\nST-LINK connect ...\n\nSerial Number    = SN0\n"));
    EXPECT_THAT(result.Out,
                HasSubstr("\nREAD 08000000 - 0801FFFF ...\n\nST-LINK disconnect ...\n\nDONE\nwrote " + FDump + "\n"));
    EXPECT_THAT(result.Out, HasSubstr("): an already patched image"));
    EXPECT_EQ(test::ReadBytes(FDump), test::ReadBytes(FImage));
    EXPECT_THAT(FInstallation.Calls(), ::testing::Contains("readMemory address=0x08000000 size=131072"));
    EXPECT_THAT(FInstallation.Calls(), Not(::testing::Contains(HasSubstr("downloadFile"))));

    const auto part = Dump({"--from", "08002000", "--size", "8 KB"});
    EXPECT_EQ(part.Status, 0) << part.Err;
    const test::Bytes whole = test::ReadBytes(FImage);
    EXPECT_EQ(test::ReadBytes(FDump), test::Bytes(whole.begin() + 0x2000, whole.begin() + 0x4000));
}

// A read the library fails, or reports done without handing out the bytes, writes no file
// and still disconnects.
TEST_F(VendorDumpTest, AFailedReadWritesNothingAndDisconnects) {
    const struct {
        std::vector<std::pair<std::string, std::string>> scenario;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{{"result.readMemory", "-6"}}, {}, "ReadMemory failed (-6)"},
        {{{"readBuffer", "null"}}, {}, "ReadMemory handed out no data"},
        {{}, {"--from", "08100000"}, "ReadMemory failed (-6)"},  // beyond the double's flash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FakeInstallation failing;
        failing.Set("flash", FImage);
        for (const auto& [key, value] : c.scenario) failing.Set(key, value);
        std::vector<std::string> arguments = {"dump", FDump, "--cubeprog", failing.Folder()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = RunCliWith(arguments);
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, HasSubstr(c.message));
        EXPECT_THAT(result.Out, HasSubstr("ST-LINK disconnect ..."));
        EXPECT_FALSE(std::filesystem::exists(FDump));
        EXPECT_THAT(failing.Calls(), ::testing::Contains("disconnect"));
    }
}

TEST_F(VendorDumpTest, WrongCommandLinesGiveUsageAndTouchNothing) {
    const struct {
        std::vector<std::string> options;
        const char* problem;
    } cases[] = {
        {{"--interface", "jlink"}, "--interface does not go with --programmer cubeprog"},
        {{"--programmer", "stlink"}, "unknown programmer \"stlink\""},
        {{"--reset-mode", "soft"}, "unknown reset mode \"soft\""},
    };
    for (const auto& c : cases) {
        const auto result = Dump(c.options);
        EXPECT_EQ(result.Status, 2);
        EXPECT_THAT(result.Err, StartsWith(std::string("quillmark-cli dump: ") + c.problem));
    }
    const auto openOcd = RunCliWith({"dump", FDump, "--programmer", "openocd", "--cubeprog", FInstallation.Folder()});
    EXPECT_EQ(openOcd.Status, 2);
    EXPECT_THAT(openOcd.Err, StartsWith("quillmark-cli dump: --cubeprog does not go with --programmer openocd"));
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

}  // namespace
}  // namespace quillmark
