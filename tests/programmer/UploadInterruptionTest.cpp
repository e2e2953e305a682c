// Interruptions of quillmark-cli upload, sent to it as a process while the vendor library's
// double holds the write half-way.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "FakeInstallation.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

extern char** environ;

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

// quillmark-cli started with its standard output and error on pipes of their own, in a
// process group of its own, which a signal reaches as a terminal's Ctrl-C would.
class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& arguments) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<std::string> all = {QUILLMARK_CLI};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const int started = ::posix_spawn(&pid_, QUILLMARK_CLI, &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) throw std::runtime_error("cannot start quillmark-cli");
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~CliProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        ::close(out_);
        ::close(err_);
    }

    void Signal(int signal) const { ::kill(-pid_, signal); }

    // Reads standard output or error until the text has come (true) or ten seconds passed.
    bool ReadUntil(bool fromError, const std::string& text) {
        std::string& got = fromError ? err : out;
        const int fd = fromError ? err_ : out_;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0) break;
            got.append(buffer, static_cast<std::size_t>(count));
        }
        return got.find(text) != std::string::npos;
    }

    // The exit status, or 128 plus the signal that ended the process.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out;
    std::string err;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

class UploadInterruptionTest : public ::testing::Test {
protected:
    UploadInterruptionTest() {
        test::WriteFile(image, 131072);
        installation.Set("hold", hold);
        installation.Set("holdConnect", holdConnect);
    }

    // Starts the upload, its write held half-way until Release().
    std::unique_ptr<CliProcess> StartHeldUpload() {
        test::WriteFile(hold, 0);
        installation.ClearCalls();
        auto cli = std::make_unique<CliProcess>(
            std::vector<std::string>{"upload", image, "--cubeprog", installation.Folder(), "--force"});
        // The lines up to the write reach the pipe while the process runs: each is flushed.
        EXPECT_TRUE(cli->ReadUntil(false, "WRITE 08000000 - 0801FFFF ...\n")) << cli->out;
        EXPECT_TRUE(Called("downloadFile"));
        return cli;
    }
    void Release() { std::remove(hold.c_str()); }

    // Whether the double received a call of the entry point, waited for up to ten seconds.
    bool Called(const std::string& entry) {
        for (int tries = 0; tries < 500; ++tries) {
            const auto calls = installation.Calls();
            if (std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
                    return call.rfind(entry, 0) == 0;
                }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The calls the double received, by their names alone.
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const std::string& call : installation.Calls()) names.push_back(call.substr(0, call.find(' ')));
        return names;
    }

    FakeInstallation installation;
    std::string image = installation.FilePath("patched.bin");
    std::string hold = installation.FilePath("hold");
    std::string holdConnect = installation.FilePath("hold-connect");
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
        test::WriteFile(holdConnect, 0);
        installation.ClearCalls();
        CliProcess cli({"upload", image, "--cubeprog", installation.Folder(), "--force"});
        ASSERT_TRUE(Called("connectStLink"));
        cli.Signal(signal);
        EXPECT_TRUE(cli.ReadUntil(true, kCancelNotice + std::string("\n"))) << cli.err;
        std::remove(holdConnect.c_str());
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
