#include "OpenOcdUpload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Error.h"
#include "FakeInstallation.h"
#include "OpenOcdCommand.h"
#include "OpenOcdOutput.h"
#include "Platform.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

// A file name with the characters Tcl reads as syntax that the platform allows in one, and
// characters outside ASCII (on Windows also outside the ANSI code page).
#ifdef _WIN32
const std::string kAwkwardName = "pat ched {x} [1] $HOME ;Gr\u00FC\u00DFe-\u65E5\u672C.bin";
#else
const std::string kAwkwardName = "pat ched {x} [1] $HOME \\ \"q\";Gr\u00FC\u00DFe-\u65E5\u672C.bin";
#endif

using test::MessageOf;

class OpenOcdUploadTest : public ::testing::Test {
protected:
    OpenOcdUploadTest() {
        test::WritePatchedImage(FImage);
        test::SetEnvironment("OPENOCD_DOUBLE_LOG", FLog);
    }
    ~OpenOcdUploadTest() override {
        test::ClearEnvironment("OPENOCD_DOUBLE_SCENARIO");
        test::ClearEnvironment("OPENOCD_DOUBLE_LOG");
    }

    void Upload(const std::string& scenario, std::chrono::milliseconds limit = kOpenOcdTimeLimit) {
        test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", scenario);
        RunOpenOcdUploadProcedure({FImage, test::OpenOcdDouble(), "stlink", limit}, FHost);
    }

    // The arguments the double received.
    Lines DoubleArguments() const {
        std::ifstream file(test::PathFromUtf8(FLog), std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(file), {}};
        Lines arguments;
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(all.substr(start, end - start));
        return arguments;
    }

    test::TempFolder FFolder;
    std::string FImage = FFolder.File(kAwkwardName);
    std::string FLog = FFolder.File("arguments.log");
    test::RecordingHost FHost;
};

const Lines kPhases = {"Programming Started", "Programming Finished", "Verify Started", "Verified OK",
                       "Resetting Target"};

// Each phase is logged and moves the progress on, in order, whether the output comes in
// whole lines or cut inside a phase line and between "\r" and "\n"; the image reached the
// double by its awkward name (it opened the file to "write" it).
TEST_F(OpenOcdUploadTest, SuccessReportsEachPhaseInOrder) {
    for (const std::string scenario : {"success", "split"}) {
        FHost.Calls.clear();
        FHost.Progress.clear();
        Upload(scenario);
        Lines expected = {"UPLOAD ...", "", "OpenOCD connect ... (" + test::OpenOcdDouble() + ", interface stlink)", "",
                          "WRITE 08000000 - 0801FFFF ..."};
        expected.insert(expected.end(), kPhases.begin(), kPhases.end());
        expected.insert(expected.end(), {"", "DONE"});
        for (std::string& line : expected) line = "log:" + line;
        expected.insert(expected.begin(), "busy:1");
        expected.insert(expected.end(), {"busy:0", "info:DONE"});
        EXPECT_THAT(FHost.Calls, ElementsAreArray(expected)) << scenario;
        // The image goes as one part of 16 sectors; "split" prints no end of a part.
        if (scenario == "split")
            EXPECT_THAT(FHost.Progress, ElementsAre("writing sector 1 of 16 0/1600", "verifying 0/0"));
        else
            EXPECT_THAT(FHost.Progress, ElementsAre("writing sector 1 of 16 0/1600",
                                                    "writing sector 16 of 16 1600/1600", "verifying 0/0"));
    }
    EXPECT_EQ(DoubleArguments(), OpenOcdArguments("stlink", FImage));
}

// Writing only some sectors, in runs of their own, the progress moves on as OpenOCD tells
// the end of each run, then shows the verify.
TEST_F(OpenOcdUploadTest, ProgressFollowsTheRunsOfSectorsWritten) {
    test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", "success");
    OpenOcdUploadFields fields{FImage, test::OpenOcdDouble(), "stlink", kOpenOcdTimeLimit};
    fields.BeforeWrite = [](std::span<const std::uint8_t>, ProcedureHost&) { return std::vector<unsigned>{0, 2, 3}; };
    RunOpenOcdUploadProcedure(fields, FHost);
    EXPECT_THAT(FHost.Progress, ElementsAre("writing sector 1 of 3 0/300", "writing sector 2 of 3 100/300",
                                            "writing sector 3 of 3 300/300", "verifying 0/0"));
}

// Each failure a user meets becomes one message naming its cause, with OpenOCD's own last
// lines beneath; the run ends in the error report, without the "DONE" box.
TEST_F(OpenOcdUploadTest, FailuresTellTheCauseAboveOpenOcdsLastLines) {
    // The write line comes only once the write has started; a quoted line's control
    // characters are shown escaped, not sent to the terminal.
    const struct {
        const char* scenario;
        const char* message;
        const char* lastLine;
        bool writeStarted;
    } cases[] = {
        {"no-probe",
         "No probe found: check that the probe is plugged in, that --interface names it, and that you "
         "may use it",
         "  Error: open failed", false},
        {"no-target",
         "The probe answers but the device does not: check the wiring (SWDIO, SWCLK, GND), the device's "
         "power and the reset line",
         "  Error: init mode failed (unable to connect to the target)", false},
        {"control-characters",
         "The probe answers but the device does not: check the wiring (SWDIO, SWCLK, GND), "
         "the device's power and the reset line",
         "  Error: \\x1B[31mprobe \"ST\\x07LINK\"\\x1B[0m\\x09not found", false},
        {"write-failure",
         "Writing the flash failed: the flash may be protected, or the connection broke during the "
         "write",
         "  Error: stm32x device protected", true},
        {"verify-failure", "Verify failed: the device's flash does not hold the image",
         "  diff 0 address 0x08000004. Was 0xff instead of 0x01", true},
    };
    for (const auto& c : cases) {
        FHost.Calls.clear();
        const std::string message = MessageOf([&] { Upload(c.scenario); });
        EXPECT_THAT(message, StartsWith(std::string(c.message) + "\nOpenOCD's last lines:\n")) << c.scenario;
        EXPECT_THAT(message, HasSubstr(std::string(c.lastLine) + "\n")) << c.scenario;
        EXPECT_EQ(std::count(FHost.Calls.begin(), FHost.Calls.end(), "log:WRITE 08000000 - 0801FFFF ..."),
                  c.writeStarted ? 1 : 0)
            << c.scenario;
        EXPECT_THAT(message, ::testing::EndsWith("\n  shutdown command invoked")) << c.scenario;
        ASSERT_GE(FHost.Calls.size(), 5u);
        EXPECT_THAT(Lines(FHost.Calls.end() - 5, FHost.Calls.end()),
                    ElementsAre("busy:0", "log:", "log:ERROR", "log:", "log:" + message))
            << c.scenario;
    }
}

// A hanging OpenOCD is ended once the limit has passed, and the message says so above the
// lines it printed before it hung. A loaded machine may start the double too late for it to
// print them within the limit (it then makes no "hung" file): the run is repeated once with
// a limit that leaves it ample time.
TEST_F(OpenOcdUploadTest, HangIsEndedAfterTheLimit) {
    const std::string hung = FFolder.File("hung");
    test::SetEnvironment("OPENOCD_DOUBLE_HUNG", hung);
    for (const std::chrono::seconds limit : {std::chrono::seconds(3), std::chrono::seconds(30)}) {
        const auto start = std::chrono::steady_clock::now();
        const std::string message = MessageOf([&] { Upload("hang", limit); });
        const auto took = std::chrono::steady_clock::now() - start;
        if (!std::filesystem::exists(test::PathFromUtf8(hung)) && limit.count() < 30) continue;
        EXPECT_THAT(message, StartsWith("OpenOCD took longer than " + std::to_string(limit.count()) +
                                        " s and was ended\nOpenOCD's last lines:\n"));
        EXPECT_THAT(message, ::testing::EndsWith("\n  Info : flash size probed value 128k"));
        EXPECT_GE(took, limit);
        EXPECT_LT(took, limit + std::chrono::seconds(20));
        break;
    }
    test::ClearEnvironment("OPENOCD_DOUBLE_HUNG");
}

#ifndef _WIN32  // no signals on Windows
TEST_F(OpenOcdUploadTest, KilledBySignalIsNamed) {
    EXPECT_THAT(MessageOf([&] { Upload("signal"); }),
                StartsWith("OpenOCD was stopped by signal 9\nOpenOCD's last lines:\n"));
}
#endif

TEST_F(OpenOcdUploadTest, MissingProgramIsNamedWithThePackageToInstall) {
    const std::string nowhere = FFolder.File("nowhere");
    EXPECT_EQ(MessageOf([&] {
                  RunOpenOcdUploadProcedure({FImage, nowhere, "stlink"}, FHost);
              }),
              "No OpenOCD program at \"" + nowhere + "\"");
    const std::string path = std::getenv("PATH");
    test::SetEnvironment("PATH", FFolder.Path());
#ifdef _WIN32  // advice for the platform: no Debian package on Windows
    EXPECT_EQ(MessageOf([&] { OpenOcdProgram(""); }),
              "OpenOCD is not installed: install OpenOCD for Windows and put the folder of openocd.exe on PATH, or "
              "name the program with --openocd PATH");
#else
    EXPECT_EQ(MessageOf([&] { OpenOcdProgram(""); }),
              "OpenOCD is not installed: install the package \"openocd\" (on Debian: apt install openocd), or name "
              "the program with --openocd PATH");
#endif
    test::SetEnvironment("PATH", path);
}

// What the child printed before the limit passed reaches the caller even when the caller
// was still busy with earlier output then: the double prints its next lines while the first
// piece is being handled, which lasts past the limit. When a loaded machine starts the
// double too late for a first piece within the limit, the run is repeated with a longer one.
TEST(ChildProcessTest, OutputPrintedBeforeTheLimitReachesTheCaller) {
    const test::TempFolder folder;
    const std::filesystem::path hold = test::PathFromUtf8(folder.File("hold"));
    const std::filesystem::path hung = test::PathFromUtf8(folder.File("hung"));
    test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", "hang");
    test::SetEnvironment("OPENOCD_DOUBLE_HOLD_CONNECTED", folder.File("hold"));
    test::SetEnvironment("OPENOCD_DOUBLE_HUNG", folder.File("hung"));
    for (const std::chrono::seconds limit : {std::chrono::seconds(3), std::chrono::seconds(30)}) {
        std::ofstream(hold).close();
        std::filesystem::remove(hung);
        const auto pastTheLimit = std::chrono::steady_clock::now() + limit + std::chrono::milliseconds(200);
        bool firstPieceInTime = false;
        std::string output;
        const ChildEnding ending = RunChildProcess(
            test::OpenOcdDouble(), OpenOcdArguments("stlink", "patched.bin"), limit, [&](std::string_view piece) {
                if (output.empty()) {
                    firstPieceInTime = std::chrono::steady_clock::now() < pastTheLimit - limit;
                    std::filesystem::remove(hold);
                    for (int waited = 0; waited < 3000 && !std::filesystem::exists(hung); ++waited)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    std::this_thread::sleep_until(pastTheLimit);
                }
                output += piece;
            });
        if (!firstPieceInTime && limit.count() < 30) continue;
        EXPECT_EQ(ending.How, ChildEnding::Kind::TimedOut);
        // The line the double prints last, after the first piece was read.
        EXPECT_THAT(output, HasSubstr("Info : flash size probed value 128k"));
        break;
    }
    test::ClearEnvironment("OPENOCD_DOUBLE_HUNG");
    test::ClearEnvironment("OPENOCD_DOUBLE_HOLD_CONNECTED");
    test::ClearEnvironment("OPENOCD_DOUBLE_SCENARIO");
}

// A stop hands on what waits in the pipe, not what a child that goes on printing adds
// meanwhile: a flooding double outruns a slow caller, and the stop must still end it. Far
// more than a pipe holds, handed on after the stop, counts as never ending; the child is
// then ended by force so that the test ends.
TEST(ChildProcessTest, StopEndsAChildThatGoesOnPrinting) {
    test::SetEnvironment("OPENOCD_DOUBLE_SCENARIO", "flood");
    constexpr std::size_t kFlooding = 256 * 1024, kFarMoreThanAPipeHolds = 4 * 1024 * 1024;
    std::size_t beforeTheStop = 0, afterTheStop = 0;
    const ChildEnding ending = RunChildProcess(
        test::OpenOcdDouble(), OpenOcdArguments("stlink", "patched.bin"), std::chrono::seconds(60),
        [&](std::string_view piece) {
            if (beforeTheStop <= kFlooding) {
                beforeTheStop += piece.size();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if ((afterTheStop += piece.size()) > kFarMoreThanAPipeHolds) KillRunningChildGroup();
        },
        [&] { return beforeTheStop > kFlooding; });
    test::ClearEnvironment("OPENOCD_DOUBLE_SCENARIO");
    EXPECT_EQ(ending.How, ChildEnding::Kind::Stopped);
    EXPECT_LE(afterTheStop, kFarMoreThanAPipeHolds);
}

// Wherever the reads cut the output, the same lines come out, as soon as each one ends.
TEST(OpenOcdOutputTest, LinesCutAnywhereComeOutWhole) {
    const std::string text = "Info : a\r\n** Programming Started **\nlast";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        Lines seen;
        OpenOcdOutput output([&](const std::string& line) { seen.push_back(line); });
        output.Add(std::string_view(text).substr(0, cut));
        output.Add(std::string_view(text).substr(cut));
        EXPECT_THAT(seen, ElementsAre("Info : a", "** Programming Started **")) << cut;
        output.Finish();
        EXPECT_THAT(seen, ElementsAre("Info : a", "** Programming Started **", "last")) << cut;
        EXPECT_THAT(output.LastLines(), ElementsAre("Info : a", "** Programming Started **", "last")) << cut;
    }
}

OpenOcdOutput OutputOf(const std::string& text) {
    OpenOcdOutput output([](const std::string&) {});
    output.Add(text);
    output.Finish();
    return output;
}

// Only the compare script's own lines tell of a sector, whole: a sector counts as holding
// the expected bytes or erased bytes only by its own line.
TEST(OpenOcdOutputTest, SectorLinesAreTakenWholeOnly) {
    const struct {
        const char* line;
        std::optional<OpenOcdSectorLine> told;
    } cases[] = {
        {"** Sector 0 matches **", OpenOcdSectorLine{0, OpenOcdSectorHolds::Expected}},
        {"** Sector 7 is erased **", OpenOcdSectorLine{7, OpenOcdSectorHolds::Erased}},
        {"** Sector 15 differs **", OpenOcdSectorLine{15, OpenOcdSectorHolds::Other}},
        {"** Sector  matches **", std::nullopt},
        {"** Sector matches **", std::nullopt},
        {"** Sector 3a matches **", std::nullopt},
        {"** Sector -1 matches **", std::nullopt},
        {"** Sector 99999999999 matches **", std::nullopt},
        {"Info : ** Sector 3 matches **", std::nullopt},
        {"** Sector 3 matches ** ", std::nullopt},
        {"** Reading Started **", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto told = SectorOfLine(c.line);
        ASSERT_EQ(told.has_value(), c.told.has_value()) << c.line;
        if (told) {
            EXPECT_EQ(told->sector, c.told->sector) << c.line;
            EXPECT_EQ(told->holds, c.told->holds) << c.line;
        }
    }
}

// Success needs a clean exit after the image was verified; a clean exit without that is no
// success.
TEST(OpenOcdOutputTest, SuccessNeedsTheVerifiedLine) {
    const ChildEnding clean{ChildEnding::Kind::Exited, 0};
    EXPECT_EQ(OpenOcdFailure(OutputOf("** Programming Started **\n** Verified OK **\n"), clean, kOpenOcdTimeLimit),
              std::nullopt);
    EXPECT_THAT(OpenOcdFailure(OutputOf("** Programming Started **\n"), clean, kOpenOcdTimeLimit).value_or(""),
                StartsWith("OpenOCD ended without confirming that the image was written and verified\n"));
}

// However much comes, and in whatever lines, the output keeps at most its last lines, each
// cut to the line limit, and one line being read; what came early still counts, and the
// flood is noticed once the output passes its limit.
TEST(OpenOcdOutputTest, KeptTextStaysBoundedHoweverMuchComes) {
    OpenOcdOutput output([](const std::string&) {});
    const std::size_t bound = (kOpenOcdLastLineCount + 1) * (kOpenOcdLineLimit + 6);
    std::size_t most = 0;
    const auto feed = [&](const std::string& piece, std::size_t times) {
        for (std::size_t i = 0; i < times; ++i) {
            output.Add(piece);
            most = std::max(most, output.KeptBytes());
        }
    };
    output.Add("** Programming Started **\n** Verify Failed **\n");
    feed(std::string(64 * 1024, 'x'), 63);  // a line of nearly 4 MB without an end yet
    EXPECT_FALSE(output.Flooded());
    output.Add("\n");
    EXPECT_EQ(output.LastLines().back(), std::string(kOpenOcdLineLimit, 'x') + " [...]");
    std::string lines;
    while (lines.size() < 64 * 1024) lines += "Info : flood\n\n";
    feed(lines, 64);
    EXPECT_TRUE(output.Flooded());
    EXPECT_LE(most, bound);
    EXPECT_THAT(output.LastLines(), ElementsAreArray(Lines(kOpenOcdLastLineCount, "Info : flood")));
    EXPECT_TRUE(output.Printed("** Verify Failed **"));
    EXPECT_FALSE(output.Printed("** Verified OK **"));
}

#ifndef _WIN32  // the real OpenOCD and exact POSIX paths
// Each interface choice gives the configuration OpenOCD loads first; the rest of the
// vector is the same for all: SWD, the chip family, and the upload script with the image's
// path quoted for Tcl.
TEST(OpenOcdArgumentsTest, VectorForEachInterfaceChoice) {
    const test::ScopedCurrentFolder here("/tmp");
    const struct {
        const char* choice;
        const char* source;
    } cases[] = {
        {"stlink", "source [find interface/stlink.cfg]"},
        {"jlink", "source [find interface/jlink.cfg]"},
        {"cmsis-dap", "source [find interface/cmsis-dap.cfg]"},
        {"raspberrypi-native", "source [find interface/raspberrypi-native.cfg]"},
        {"/home/me/my probe {2}.cfg", "source [find /home/me/my\\ probe\\ \\{2\\}.cfg]"},
        {"probe.cfg", "source [find /tmp/probe.cfg]"},
        {"probes/swd", "source [find /tmp/probes/swd]"},
    };
    for (const auto& c : cases) {
        const Lines arguments = OpenOcdArguments(c.choice, "Gr\u00FC\u00DFe [1]/patched $x.bin");
        ASSERT_EQ(arguments.size(), 8u);
        EXPECT_THAT(
            Lines(arguments.begin(), arguments.begin() + 6),
            ElementsAre("-c", c.source, "-c", HasSubstr("transport select"), "-c", "source [find target/stm32h7x.cfg]"))
            << c.choice;
        EXPECT_EQ(arguments[6], "-c");
        EXPECT_THAT(
            arguments[7],
            HasSubstr("flash write_image erase /tmp/Gr\u00FC\u00DFe\\ \\[1\\]/patched\\ \\$x.bin 0x08000000 bin"));
        EXPECT_THAT(arguments[7],
                    HasSubstr("verify_image /tmp/Gr\u00FC\u00DFe\\ \\[1\\]/patched\\ \\$x.bin 0x08000000 bin"));
    }
}

// A path is put into the script as it is: words that the script's own placeholders use
// (FROM, SIZE, ADDRESS, IMAGE) stay in it.
TEST(OpenOcdArgumentsTest, PathsKeepWordsThatTheScriptUsesAsPlaceholders) {
    const std::string folder = "/tmp/FROM SIZE ADDRESS IMAGE";
    const Lines dump = OpenOcdDumpArguments("stlink", folder + "/OUTPUT.bin", 0x08000000, 131072);
    EXPECT_THAT(dump.back(), HasSubstr("dump_image /tmp/FROM\\ SIZE\\ ADDRESS\\ IMAGE/OUTPUT.bin 0x08000000 131072"));
    const Lines upload = OpenOcdArguments("stlink", folder + "/patched.bin");
    EXPECT_THAT(upload.back(), HasSubstr("verify_image /tmp/FROM\\ SIZE\\ ADDRESS\\ IMAGE/patched.bin 0x08000000 bin"));
}

// The transport the real OpenOCD settles on after the interface file and the selection:
// SWD where the adapter offers it and nothing was chosen, else the adapter's or the file's
// own choice; the refused selection leaves no error line.
TEST(OpenOcdArgumentsTest, RealOpenOcdSelectsSwdOnlyWhereOffered) {
    const std::string program = platform::FindProgramOnPath("openocd");
    ASSERT_FALSE(program.empty()) << "scripts/setup installs the openocd package";
    const test::TempFolder folder;
    const struct {
        const char* configuration;
        const char* transport;
    } cases[] = {
        {"adapter driver remote_bitbang", "jtag"},
        {"adapter driver ftdi", "swd"},
        {"adapter driver ftdi\ntransport select jtag", "jtag"},
        {"adapter driver cmsis-dap", "swd"},
        {"adapter driver hla", "hla_swd"},
        {"adapter driver st-link", "dapdirect_swd"},
        {"adapter driver st-link\ntransport select dapdirect_jtag", "dapdirect_jtag"},
    };
    for (const auto& c : cases) {
        const std::string cfg = folder.File("probe.cfg");
        std::ofstream(cfg) << c.configuration << "\n";
        Lines arguments = OpenOcdArguments(cfg, "patched.bin");
        arguments.resize(4);  // the interface file and the selection
        arguments.insert(arguments.end(), {"-c", "echo \"transport <[transport select]>\"; shutdown"});
        std::string output;
        const ChildEnding ending = RunChildProcess(program, arguments, std::chrono::seconds(30),
                                                   [&](std::string_view piece) { output += piece; });
        EXPECT_EQ(ending.How, ChildEnding::Kind::Exited) << c.configuration;
        EXPECT_THAT(output, HasSubstr(std::string("transport <") + c.transport + ">\n")) << c.configuration;
        EXPECT_THAT(output, Not(HasSubstr("Error"))) << c.configuration << "\n" << output;
    }
}

// OpenOCD's own Tcl reads each quoted text back as exactly the text.
TEST(OpenOcdArgumentsTest, RealOpenOcdReadsQuotedTextsBack) {
    const std::string program = platform::FindProgramOnPath("openocd");
    ASSERT_FALSE(program.empty()) << "scripts/setup installs the openocd package";
    const Lines texts = {kAwkwardName, "a\\}b{", "tab\tnew\nline\0017", "#;$[x]\\\\", "C:\\Users\\x\\{y}.bin"};
    std::vector<std::string> arguments;
    for (const std::string& text : texts) arguments.insert(arguments.end(), {"-c", "echo <" + TclQuoted(text) + ">"});
    arguments.insert(arguments.end(), {"-c", "shutdown"});
    std::string output;
    const ChildEnding ending =
        RunChildProcess(program, arguments, std::chrono::seconds(30), [&](std::string_view piece) { output += piece; });
    EXPECT_EQ(ending.How, ChildEnding::Kind::Exited);
    for (const std::string& text : texts) EXPECT_THAT(output, HasSubstr("<" + text + ">\n"));
}
#endif

}  // namespace
}  // namespace quillmark
