// The guide's path from a stock device to a launched program: each of its commands, as the
// guide writes it, run in one folder against the device model (the uploads of the image and
// of the area through the real OpenOCD into quillmark-cli virtual-device); then the model's
// menu, booted from the flash the uploads left, launches the example. Every process is
// stopped by its own id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ProcessUnderTest.h"
#include "SimTestSupport.h"
#include "TestSupport.h"
#include "TestSupportPosix.h"

namespace quillmark::sim::test {
namespace {

using ::testing::HasSubstr;

// The indented command lines of the guide's section `title`.
std::vector<std::string> GuideCommands(const std::string& title) {
    std::ifstream guide(QUILLMARK_SOURCE_DIR "/docs/guide.md");
    std::vector<std::string> commands;
    bool inSection = false;
    for (std::string line; std::getline(guide, line);) {
        if (line.starts_with("#"))
            inSection = line == title;
        else if (inSection && line.starts_with("    build/cli/quillmark-cli "))
            commands.push_back(line.substr(4));
    }
    return commands;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(GuidePath, EveryCommandFromTheStockDumpToTheLaunchedProgramRuns) {
    const std::vector<std::string> commands = GuideCommands("### From a stock device to a launched program");
    ASSERT_EQ(commands.size(), 8u);
    const quillmark::test::TempFolder folder;
    // The uploads keep their backups in a data folder of the test's own, not the user's.
    const quillmark::test::ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.File("data")};
    quillmark::test::WriteBytes(folder.File("stock.bin"), StockImage());
    std::filesystem::create_symlink(QUILLMARK_BUILD_DIR, folder.File("build"));

    // The device: the model with the stock image, served to OpenOCD on a free port.
    const std::string flash = folder.File("flash.bin");
    const std::string bank2 = folder.File("bank2.bin");
    quillmark::test::WriteBytes(flash, StockImage());
    quillmark::test::ProcessUnderTest model(QUILLMARK_BUILD_DIR "/cli/quillmark-cli",
                                            {"virtual-device", "--port", "0", "--flash", flash, "--bank2", bank2});
    ASSERT_TRUE(model.ReadUntil(false, "; end with Ctrl-C\n")) << model.out << model.err;
    const std::string interface = folder.File("virtual-device.cfg");
    std::ofstream(interface) << "adapter driver remote_bitbang\nremote_bitbang host 127.0.0.1\nremote_bitbang port "
                             << std::stoi(model.out.substr(model.out.find("port ") + 5))
                             << "\ngdb_port disabled\ntelnet_port disabled\ntcl_port disabled\n";

    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // The probe of the guide is the model's port here.
        const std::string run = Replaced(command, "--interface stlink", "--interface '" + interface + "'");
        const auto result = quillmark::test::RunShellCommand("cd '" + folder.Path() + "' && " + run + " 2>&1");
        EXPECT_EQ(result.Status, 0) << result.Output;
        if (command.find(" --run ") != std::string::npos) {
            EXPECT_THAT(result.Output, HasSubstr("ran the started program for 10 polls\n"));
        }
    }

    model.Signal(SIGTERM);
    EXPECT_EQ(model.Finish(), 0) << model.out << model.err;
    EXPECT_EQ(quillmark::test::ReadBytes(flash), quillmark::test::ReadBytes(folder.File("patched.bin")))
        << "the model's flash holds the patched image";
    const std::vector<std::uint8_t> area = quillmark::test::ReadBytes(folder.File("area.bin"));
    const std::vector<std::uint8_t> held = quillmark::test::ReadBytes(bank2);
    ASSERT_GE(held.size(), area.size());
    EXPECT_TRUE(std::equal(area.begin(), area.end(), held.begin())) << "bank 2 holds the area at 08100000";

    // The menu of the model's own flash lists and launches the example, whose screen is the
    // one the guide's preview of the area showed.
    const auto launched = quillmark::test::RunShellCommand(
        "cd '" + folder.Path() +
        "' && build/cli/quillmark-cli preview flash.bin --area 08100000=bank2.bin --keys combo,select,select "
        "--run 10 --screenshot launched.png 2>&1");
    EXPECT_EQ(launched.Status, 0) << launched.Output;
    EXPECT_THAT(launched.Output, HasSubstr("the menu started a program"));
    EXPECT_EQ(quillmark::test::ReadBytes(folder.File("launched.png")),
              quillmark::test::ReadBytes(folder.File("hello.png")));
}

}  // namespace
}  // namespace quillmark::sim::test
