// Interruptions of quillmark-cli upload, sent to it as a process while the vendor library's
// double holds the write half-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "FakeInstallation.h"
#include "ProcessUnderTest.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::FakeInstallation;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNotice =
    "Interrupted: finishing the write, then resetting and disconnecting the device (interrupt again to stop at once)";
constexpr const char* kFinalNotice = "Stopped at once: the device holds a partial image; upload the image again";
constexpr const char* kCancelNotice =
    "Interrupted: cancelling the upload before the write (interrupt again to stop at once)";

// quillmark-cli as a process of its own, in a process group of its own.
class CliProcess : public test::ProcessUnderTest {
public:
    explicit CliProcess(const std::vector<std::string>& arguments) : ProcessUnderTest(QUILLMARK_CLI, arguments) {}
};

class UploadInterruptionTest : public ::testing::Test {
protected:
    UploadInterruptionTest() {
        test::WriteFile(FImage, 131072);
        FInstallation.HoldImage(test::StockImage());
        FInstallation.Set("hold", FHold);
        FInstallation.Set("holdConnect", FHoldConnect);
    }

    // Starts the upload, its write held half-way until Release().
    std::unique_ptr<CliProcess> StartHeldUpload() {
        test::WriteFile(FHold, 0);
        FInstallation.ClearCalls();
        auto cli = std::make_unique<CliProcess>(
            std::vector<std::string>{"upload", FImage, "--cubeprog", FInstallation.Folder(), "--force", "--all"});
        // The lines up to the write reach the pipe while the process runs: each is flushed.
        EXPECT_TRUE(cli->ReadUntil(false, "WRITE 08000000 - 0801FFFF ... (sectors 0-15)\n")) << cli->out;
        EXPECT_TRUE(Called("downloadFile"));
        return cli;
    }
    void Release() { std::remove(FHold.c_str()); }

    // Whether the double received a call of the entry point, waited for up to ten seconds.
    bool Called(const std::string& entry) {
        for (int tries = 0; tries < 500; ++tries) {
            const auto calls = FInstallation.Calls();
            if (std::any_of(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.rfind(entry, 0) == 0; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The calls the double received, by their names alone.
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const std::string& call : FInstallation.Calls()) names.push_back(call.substr(0, call.find(' ')));
        return names;
    }

    FakeInstallation FInstallation;
    std::string FImage = FInstallation.FilePath("patched.bin");
    std::string FHold = FInstallation.FilePath("hold");
    std::string FHoldConnect = FInstallation.FilePath("hold-connect");
};

TEST_F(UploadInterruptionTest, FirstInterruptionLetsTheWriteFinishThenResetsAndDisconnects) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        auto cli = StartHeldUpload();
        cli->Signal(signal);
        EXPECT_TRUE(cli->ReadUntil(true, kNotice + std::string("\n"))) << cli->err;
        Release();
        EXPECT_EQ(cli->Wait(), 130);
        cli->ReadUntil(false, "DONE\n");
        EXPECT_THAT(cli->out, HasSubstr("ST-LINK reset ...\n\nST-LINK disconnect ...\n\nDONE\n"));
        EXPECT_EQ(cli->err, "\n" + std::string(kNotice) + "\n");
        const auto names = CallNames();
        const auto write = std::find(names.begin(), names.end(), "downloadFile");
        const auto reset = std::find(write, names.end(), "reset");
        EXPECT_NE(std::find(reset, names.end(), "disconnect"), names.end()) << "the write, a reset, a disconnect";
    }
}

// An interruption before the write, here while the probe connects, cancels the upload:
// nothing is written, the target is reset and disconnected, the status tells of it.
TEST_F(UploadInterruptionTest, InterruptionBeforeTheWriteCancelsTheUpload) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        test::WriteFile(FHoldConnect, 0);
        FInstallation.ClearCalls();
        CliProcess cli({"upload", FImage, "--cubeprog", FInstallation.Folder(), "--force"});
        ASSERT_TRUE(Called("connectStLink"));
        cli.Signal(signal);
        EXPECT_TRUE(cli.ReadUntil(true, kCancelNotice + std::string("\n"))) << cli.err;
        std::remove(FHoldConnect.c_str());
        EXPECT_EQ(cli.Wait(), 130);
        cli.ReadUntil(true, "not changed\n");
        EXPECT_EQ(cli.err, "\n" + std::string(kCancelNotice) +
                               "\nUpload cancelled before the write: the device's flash was not changed\n");
        EXPECT_THAT(cli.out, Not(HasSubstr("WRITE")));
        const auto names = CallNames();
        EXPECT_THAT(names, Not(::testing::Contains("downloadFile")));
        EXPECT_THAT(std::vector<std::string>(names.end() - 4, names.end()),
                    ::testing::ElementsAre("reset", "disconnect", "deleteInterfaceList", "unload"));
    }
}

// dump interrupted while the probe connects reads nothing it keeps: OUTPUT stays as it was.
TEST_F(UploadInterruptionTest, InterruptedDumpLeavesTheOutputAsItWas) {
    const std::string output = FInstallation.FilePath("dump.bin");
    test::WriteFile(output, 3);
    const test::Bytes before = test::ReadBytes(output);
    test::WriteFile(FHoldConnect, 0);
    CliProcess cli({"dump", output, "--cubeprog", FInstallation.Folder()});
    ASSERT_TRUE(Called("connectStLink"));
    cli.Signal(SIGINT);
    EXPECT_TRUE(cli.ReadUntil(true, "Interrupted: stopping the dump")) << cli.err;
    std::remove(FHoldConnect.c_str());
    EXPECT_EQ(cli.Wait(), 130);
    cli.ReadUntil(true, "was not written\n");
    EXPECT_THAT(cli.err, HasSubstr("\nDump cancelled: " + output + " was not written\n"));
    EXPECT_THAT(cli.out, Not(HasSubstr("wrote ")));
    EXPECT_EQ(test::ReadBytes(output), before);
}

TEST_F(UploadInterruptionTest, SecondInterruptionStopsAtOnceTellingOfThePartialImage) {
    auto cli = StartHeldUpload();
    cli->Signal(SIGINT);
    ASSERT_TRUE(cli->ReadUntil(true, kNotice)) << cli->err;
    cli->Signal(SIGINT);
    // The write is still held: the process ends without waiting for it.
    EXPECT_TRUE(cli->ReadUntil(true, kFinalNotice)) << cli->err;
    EXPECT_EQ(cli->Wait(), 130);
    Release();
    // The helper that ran the library ended with the command: a helper left behind would
    // finish the held write and unload the library.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_THAT(CallNames(), Not(::testing::Contains("reset")));
    EXPECT_THAT(CallNames(), Not(::testing::Contains("unload")));
}

// OpenOCD runs in a process group of its own: the terminal's Ctrl-C reaches the command,
// not OpenOCD, whose write goes on to its end; then the status tells of the interruption.
TEST(UploadInterruptionOpenOcdTest, FirstInterruptionLetsOpenOcdFinish) {
    const test::TempFolder folder;
    const std::string image = folder.File("patched.bin");
    const std::string hold = folder.File("hold");
    test::WritePatchedImage(image);
    test::WriteFile(hold, 0);
    test::SetEnvironment("OPENOCD_DOUBLE_HOLD", hold);
    CliProcess cli({"upload", "--programmer", "openocd", "--openocd", test::OpenOcdDouble(), image});
    test::ClearEnvironment("OPENOCD_DOUBLE_HOLD");
    ASSERT_TRUE(cli.ReadUntil(false, "Programming Started\n")) << cli.out;
    cli.Signal(SIGINT);
    EXPECT_TRUE(cli.ReadUntil(true, kNotice + std::string("\n"))) << cli.err;
    std::remove(hold.c_str());
    EXPECT_EQ(cli.Wait(), 130);
    cli.ReadUntil(false, "DONE\n");
    EXPECT_THAT(cli.out, HasSubstr("Verified OK\nResetting Target\n\nDONE\n"));
    EXPECT_EQ(cli.err, "\n" + std::string(kNotice) + "\n");
}

// OpenOCD held at the point the environment variable names, with a helper in its group.
class HeldOpenOcdUpload {
public:
    explicit HeldOpenOcdUpload(const char* holdVariable) {
        test::WritePatchedImage(image);
        test::WriteFile(hold, 0);
        test::SetEnvironment(holdVariable, hold);
        test::SetEnvironment("OPENOCD_DOUBLE_HELPER", helperRecord);
        cli = std::make_unique<CliProcess>(
            std::vector<std::string>{"upload", "--programmer", "openocd", "--openocd", test::OpenOcdDouble(), image});
        test::ClearEnvironment(holdVariable);
        test::ClearEnvironment("OPENOCD_DOUBLE_HELPER");
        helper = test::WrittenProcessId(helperRecord);
    }
    ~HeldOpenOcdUpload() { std::remove(hold.c_str()); }

    const test::TempFolder folder;
    const std::string image = folder.File("patched.bin");
    const std::string hold = folder.File("hold");
    const std::string helperRecord = folder.File("helper.pid");
    std::unique_ptr<CliProcess> cli;
    std::string helper;  // the process id of the helper in OpenOCD's group
};

// Before OpenOCD starts programming, an interruption ends OpenOCD's whole group without
// waiting for it, and the upload is cancelled.
TEST(UploadInterruptionOpenOcdTest, InterruptionBeforeProgrammingEndsOpenOcdAndCancels) {
    HeldOpenOcdUpload upload("OPENOCD_DOUBLE_HOLD_CONNECTED");
    ASSERT_FALSE(upload.helper.empty());
    CliProcess& cli = *upload.cli;
    cli.Signal(SIGTERM);
    EXPECT_TRUE(cli.ReadUntil(true, kCancelNotice + std::string("\n"))) << cli.err;
    EXPECT_EQ(cli.Wait(), 130);
    cli.ReadUntil(true, "not changed\n");
    EXPECT_EQ(cli.err, "\n" + std::string(kCancelNotice) +
                           "\nUpload cancelled: OpenOCD was ended before programming; the device's flash was not "
                           "changed\n");
    EXPECT_THAT(cli.out, Not(HasSubstr("Programming Started")));
    EXPECT_TRUE(test::ProcessEnded(upload.helper)) << "OpenOCD's group still runs";
}

// A second interruption during the write ends OpenOCD's group before the command stops.
TEST(UploadInterruptionOpenOcdTest, SecondInterruptionEndsOpenOcdsGroupToo) {
    HeldOpenOcdUpload upload("OPENOCD_DOUBLE_HOLD");
    ASSERT_FALSE(upload.helper.empty());
    CliProcess& cli = *upload.cli;
    ASSERT_TRUE(cli.ReadUntil(false, "Programming Started\n")) << cli.out;
    cli.Signal(SIGINT);
    ASSERT_TRUE(cli.ReadUntil(true, kNotice)) << cli.err;
    cli.Signal(SIGINT);
    EXPECT_TRUE(cli.ReadUntil(true, kFinalNotice)) << cli.err;
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_TRUE(test::ProcessEnded(upload.helper)) << "OpenOCD's group still runs";
}

}  // namespace
}  // namespace quillmark
