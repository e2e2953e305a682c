// The README's examples: each "$ command" in an indented block runs in one folder, in the
// README's order, and prints what the README shows under it. A line "..." in the README
// stands for any number of printed lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace quillmark {
namespace {

struct Example {
    std::string Command;
    std::vector<std::string> Output;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The indented blocks' "$ " lines, their continuation lines (after a trailing "\") and the
// lines under them up to the next command or the block's end.
std::vector<Example> ReadmeExamples() {
    std::ifstream readme(QUILLMARK_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    std::vector<Example> examples;
    bool continued = false;
    bool inExample = false;
    std::size_t blankLines = 0;  // inside a block they belong to the output before them
    for (const std::string& line : Lines(text.str())) {
        if (line.empty()) {
            ++blankLines;
            continue;
        }
        if (!line.starts_with("    ")) {
            inExample = false;
            continue;
        }
        const std::string content = line.substr(4);
        if (continued) {
            examples.back().Command += " " + content.substr(content.find_first_not_of(' '));
        } else if (content.starts_with("$ ")) {
            examples.push_back({content.substr(2), {}});
            inExample = true;
        } else if (inExample) {
            examples.back().Output.insert(examples.back().Output.end(), blankLines, "");
            examples.back().Output.push_back(content);
        }
        blankLines = 0;
        continued = (continued || content.starts_with("$ ")) && content.ends_with("\\");
        if (continued) examples.back().Command.pop_back();
    }
    return examples;
}

// Whether the printed lines match the README's, "..." matching any number of lines.
bool Matches(const std::vector<std::string>& expected, std::size_t e, const std::vector<std::string>& actual,
             std::size_t a) {
    if (e == expected.size()) return a == actual.size();
    if (expected[e] == "...") {
        for (std::size_t skip = a; skip <= actual.size(); ++skip)
            if (Matches(expected, e + 1, actual, skip)) return true;
        return false;
    }
    return a < actual.size() && actual[a] == expected[e] && Matches(expected, e + 1, actual, a + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(ReadmeExamples, PrintWhatTheReadmeShows) {
    // The files the examples name: the synthetic stock image, a read of half of it, the
    // image with one bit flipped, and the image patched with the first-start rows.
    test::TempFolder folder;
    const test::Bytes stock = test::StockImage();
    test::WriteBytes(folder.File("stock.bin"), stock);
    test::WriteBytes(folder.File("short.bin"), test::Bytes(stock.begin(), stock.begin() + 65536));
    test::Bytes flipped = stock;
    flipped[0x100] ^= 0x01;
    test::WriteBytes(folder.File("flipped-bit.bin"), flipped);
    // The upload example has no probe: the double of OpenOCD answers in its place, found on
    // the PATH under the name openocd, where Debian's package puts it.
    const std::string programs = folder.File("bin");
    std::filesystem::create_directory(programs);
    std::filesystem::create_symlink(QUILLMARK_OPENOCD_DOUBLE, programs + "/openocd");
    // The double's device holds the stock image; the backups go to a data folder of the
    // test's own, printed as a user's home would be.
    const std::string data = folder.File("data");
    const std::string shell = "cd '" + folder.Path() + "' && PATH='" QUILLMARK_CLI_DIR "':'" + programs +
                              "':\"$PATH\" OPENOCD_DOUBLE_FLASH=stock.bin XDG_DATA_HOME='" + data + "' ";
    ASSERT_EQ(test::RunShellCommand(shell + "quillmark-cli patch stock.bin patched.bin >/dev/null").Status, 0);

    const std::vector<Example> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 5u) << "the README's examples were not found";
    for (const Example& example : examples) {
        const auto result = test::RunShellCommand(shell + example.Command + " 2>&1");
        std::vector<std::string> printed = Lines(result.Output);
        for (std::string& line : printed)
            if (const std::size_t at = line.find(programs + "/openocd"); at != std::string::npos)
                line.replace(at, programs.size(), "/usr/bin");
            else if (const std::size_t at = line.find(data); at != std::string::npos)
                line.replace(at, data.size(), "/home/you/.local/share");
        EXPECT_TRUE(Matches(example.Output, 0, printed, 0)) << "$ " << example.Command << "\nREADME:\n"
                                                            << Joined(example.Output) << "printed:\n"
                                                            << result.Output;
    }
}

}  // namespace
}  // namespace quillmark
