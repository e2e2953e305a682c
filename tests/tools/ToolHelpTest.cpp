// Every tool answers --help with its full help and status 0, and a wrong command line
// with one line that points to --help and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "TestSupport.h"

namespace quillmark {
namespace {

// One row is one wrong command line for one tool. A tool with two ways to fail, such as fs-image,
// has two rows, and its help is then checked once for each.
struct Tool {
    std::string Name;
    // Goes into the shell command between single quotes, so the path may hold spaces but no single
    // quote.
    std::string Program;
    // Goes into the shell command unquoted, so the shell splits it into words at the spaces.
    std::string WrongArguments;
    std::string Problem;  // empty: the tool takes any arguments
};

const Tool kTools[] = {
    {"fs-image", QUILLMARK_FS_IMAGE, "out.bin", "expects OUTPUT and at least one FILE"},
    {"fs-image", QUILLMARK_FS_IMAGE, "out.bin --at 10x0 a.elf", "--at needs a hexadecimal OFFSET"},
    {"gwx-image", QUILLMARK_GWX_IMAGE, "out.gwx 24000000", "expects OUTPUT, BOOT_ADDR and at least one SECTION"},
    {"gwx-image", QUILLMARK_GWX_IMAGE, "out.gwx 24000000 zip:0:a.bin", "\"zip\" is neither stored nor lz4"},
    {"stock_image_generator", QUILLMARK_STOCK_IMAGE_GENERATOR, "", "expects OUTPUT"},
    {"take-menu-pictures", QUILLMARK_SOURCE_DIR "/tools/menu-pictures/take-menu-pictures", "build",
     "expects BUILD_DIR and OUT_DIR"},
    {"take-screenshot", QUILLMARK_SOURCE_DIR "/tools/screenshot/take-screenshot", "build",
     "expects BUILD_DIR and OUT_DIR"},
    {"openocd", QUILLMARK_OPENOCD_DOUBLE, "", ""},
    {"take-windows-screenshot", QUILLMARK_SOURCE_DIR "/tools/screenshot/take-windows-screenshot", "build-windows",
     "expects WINDOWS_BUILD_DIR and OUT_DIR"},
};

// A tool that did not exit by itself, for example one killed by a signal, gives -1, which equals
// neither 0 nor 2 and so fails both tests.
int ExitStatus(const test::ShellResult& result) { return WIFEXITED(result.Status) ? WEXITSTATUS(result.Status) : -1; }

TEST(ToolHelp, EveryToolAnswersHelp) {
    for (const Tool& tool : kTools) {
        for (const std::string flag : {"--help", "-h"}) {
            const auto result = test::RunShellCommand("'" + tool.Program + "' " + flag + " 2>&1");
            EXPECT_EQ(ExitStatus(result), 0) << tool.Name;
            EXPECT_EQ(result.Output.rfind("Usage: ", 0), 0u) << result.Output;
            EXPECT_NE(result.Output.find(tool.Name + " "), std::string::npos) << result.Output;
        }
    }
}

TEST(ToolHelp, AWrongCommandLineGivesOneLineAndStatusTwo) {
    for (const Tool& tool : kTools) {
        if (tool.Problem.empty()) continue;
        const auto result = test::RunShellCommand("'" + tool.Program + "' " + tool.WrongArguments + " 2>&1 >/dev/null");
        EXPECT_EQ(ExitStatus(result), 2) << tool.Name << " " << tool.WrongArguments;
        EXPECT_EQ(result.Output, tool.Name + ": " + tool.Problem + " (see " + tool.Name + " --help)\n");
    }
}

}  // namespace
}  // namespace quillmark
