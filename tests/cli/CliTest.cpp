// The dispatcher: command lookup, help and usage errors.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Crc32.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "QuillmarkVersion.h"

namespace quillmark {
namespace {

using test::RunCliWith;

TEST(Cli, OverviewListsTheCommands) {
    const auto help = RunCliWith({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_NE(help.Out.find("Usage: quillmark-cli COMMAND"), std::string::npos);
    // A row is the name, blanks up to the column of the summaries, and the summary.
    const auto hasRow = [&](const std::string& name) {
        const std::size_t at = help.Out.find("\n  " + name + "  ");
        if (at == std::string::npos) return false;
        const std::size_t summary = help.Out.find_first_not_of(' ', at + 3 + name.size());
        return summary != std::string::npos && help.Out[summary] != '\n';
    };
    EXPECT_TRUE(hasRow("patch"));
    EXPECT_TRUE(hasRow("info"));
    EXPECT_TRUE(hasRow("upload"));

    const auto bare = RunCliWith({});
    EXPECT_EQ(bare.Status, 2);
    EXPECT_EQ(bare.Out, "");
    EXPECT_EQ(bare.Err, help.Out);
}

TEST(Cli, UnknownCommandIsAUsageError) {
    const auto result = RunCliWith({"flash", "x"});
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err, "quillmark-cli: unknown command \"flash\" (see quillmark-cli --help)\n");
    EXPECT_EQ(result.Out, "");
}

TEST(Cli, VersionNamesTheToolAndThePayloadItCarries) {
    const auto result = RunCliWith({"--version"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    const auto payload = HomebrewMenuPayload();
    EXPECT_EQ(result.Out, "quillmark-cli " QUILLMARK_VERSION_TEXT "\nhomebrew menu payload " QUILLMARK_VERSION_TEXT
                          " (" +
                              std::to_string(payload.size()) + " bytes, CRC-32 " + Hex8(StreamCrc32(payload)) +
                              ", configuration block version 1)\n");
}

TEST(Cli, EachCommandHasHelp) {
    for (const std::string command : {"patch", "info"}) {
        for (const std::string flag : {"--help", "-h"}) {
            const auto result = RunCliWith({command, flag});
            EXPECT_EQ(result.Status, 0);
            // rfind from position 0 gives 0 only if the output begins with the usage line of this
            // very command.
            EXPECT_EQ(result.Out.rfind("Usage: quillmark-cli " + command + " ", 0), 0u) << result.Out;
            EXPECT_EQ(result.Err, "");
        }
    }
}

TEST(Cli, BadCommandLinesGiveStatusTwoAndOneLine) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Problem;
    };
    const Case cases[] = {
        {{"patch"}, "expects INPUT and OUTPUT"},
        {{"patch", "in.bin"}, "expects INPUT and OUTPUT"},
        {{"patch", "a", "b", "c"}, "expects INPUT and OUTPUT"},
        {{"patch", "a", "b", "--fs5-addr", "90100000"}, "unknown option --fs5-addr"},
        {{"patch", "a", "b", "-x"}, "unknown option -x"},
        {{"patch", "a", "b", "--fw1-name"}, "option --fw1-name needs a value"},
        {{"patch", "a", "b", "--fw1-name", "A", "--fw1-name=B"}, "option --fw1-name is given twice"},
        {{"info"}, "expects one IMAGE"},
        {{"info", "a", "b"}, "expects one IMAGE"},
        {{"info", "--fs1-addr", "1"}, "unknown option --fs1-addr"},
        {{"info", "a", "--format", "xml"}, "unknown format \"xml\""},
        {{"dump"}, "expects OUTPUT"},
        {{"dump", "a", "--from", "90000000"}, "90000000 is not a valid firmware address"},
        {{"dump", "a", "--size", "lots"}, "lots it not a valid size"},
        {{"dump", "a", "--size", "0"},
         "the range from 08000000 of 0 bytes does not lie in one bank of the internal flash"},
        {{"dump", "a", "--from", "0803F000", "--size", "8 KB"},
         "the range from 0803F000 of 8192 bytes does not lie in one bank of the internal flash"},
    };
    for (const auto& c : cases) {
        const auto result = RunCliWith(c.Arguments);
        EXPECT_EQ(result.Status, 2) << c.Problem;
        EXPECT_EQ(result.Err, "quillmark-cli " + c.Arguments[0] + ": " + c.Problem + " (see quillmark-cli " +
                                  c.Arguments[0] + " --help)\n");
        EXPECT_EQ(result.Out, "");
    }
}

}  // namespace
}  // namespace quillmark
