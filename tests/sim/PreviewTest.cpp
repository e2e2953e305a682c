// The preview: key scripts as the tool reads them, and quillmark-cli preview run
// in-process on a patched image, read back from the PNG pictures it writes.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "CliRunner.h"
#include "Error.h"
#include "FileSystemImage.h"
#include "KeyScript.h"
#include "ScreenReader.h"
#include "SimTestSupport.h"
#include "TestSupport.h"

namespace quillmark::sim::test {
namespace {

using quillmark::test::RunCliWith;
using quillmark::test::TempFolder;

// --- Key scripts ---

TEST(KeyScript, ReadsStepsButtonsCountsAndWaits) {
    using Kind = KeyStep::Kind;
    // The fields are kind, button mask, polls and the step's own text. Spaces round a step are
    // dropped and button names match in either case, while the text keeps its spelling, as SELECT
    // shows. Without a count a button step lasts 1 poll and a wait 100; select+right:20 sets both
    // button bits for 20 polls.
    EXPECT_EQ(ParseKeyScript("combo, down ,SELECT,select+right:20,wait,wait:3"),
              (std::vector<KeyStep>{
                  {Kind::Combo, 0, 1, "combo"},
                  {Kind::Buttons, KeyDown, 1, "down"},
                  {Kind::Buttons, KeySelect, 1, "SELECT"},
                  {Kind::Buttons, KeySelect | KeyRight, 20, "select+right:20"},
                  {Kind::Wait, 0, 100, "wait"},
                  {Kind::Wait, 0, 3, "wait:3"},
              }));
}

TEST(KeyScript, RefusesWhatItCannotPlayNamingTheStep) {
    // Steps count from 1 and an empty one keeps its number, so combo,,down fails at step 2. The
    // counts 0 and 60001 sit just outside the two ends of the range, and 2x shows that a number
    // with a tail isn't read as 2.
    const std::pair<const char*, const char*> cases[] = {
        {"", "key script: step 1 \"\": the step is empty"},
        {"combo,,down", "key script: step 2 \"\": the step is empty"},
        {"combo,dwn", "key script: step 2 \"dwn\": unknown button \"dwn\""},
        {"up+", "key script: step 1 \"up+\": unknown button \"\""},
        {"combo:2", "key script: step 1 \"combo:2\": \"combo\" takes no count"},
        {"down:0", "key script: step 1 \"down:0\": \"0\" is not a number of polls from 1 to 60000"},
        {"wait:60001", "key script: step 1 \"wait:60001\": \"60001\" is not a number of polls from 1 to 60000"},
        {"wait:2x", "key script: step 1 \"wait:2x\": \"2x\" is not a number of polls from 1 to 60000"},
    };
    for (const auto& [script, message] : cases) {
        try {
            ParseKeyScript(script);
            ADD_FAILURE() << "accepted \"" << script << "\"";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// --- The preview command ---

// A PNG file's pixels with each distinct colour numbered, so that the screen reader can
// read the picture like the 8-bit screen it shows.
IndexedFrame ReadPicture(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // EXPECT serves here because gtest's ASSERT macros return without a value, which a function
    // that returns a frame can't do.
    EXPECT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << path;
    // Reading the header sets the format to the file's own, so the wanted one is set after it and
    // before the size is computed: three bytes a pixel, whatever the file stores.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) << path;
    IndexedFrame frame{png.width, png.height, {}};
    std::map<std::uint32_t, std::uint8_t> colours;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const std::uint32_t colour = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
        // A new colour takes the map's size as its number and a known one keeps its entry, since
        // emplace doesn't overwrite: pixels of colours A, B, A become 0, 1, 0. The numbers follow
        // first appearance, not the device's palette, and stay distinct up to 256 colours.
        frame.pixels.push_back(colours.emplace(colour, static_cast<std::uint8_t>(colours.size())).first->second);
    }
    return frame;
}

std::vector<std::uint8_t> PayloadFont() {
    const std::vector<std::uint8_t> image = PatchedImage();
    // The symbol is an address in internal flash, which starts at 0x08000000, so the difference is
    // the font's offset in the image.
    const auto at = image.begin() + (PayloadSymbol("Font5x8") - 0x08000000);
    return {at, at + 480};
}

std::vector<std::string> TextOf(const IndexedFrame& frame) {
    // Built at the first call and shared after that, so the image is patched for the font only
    // once.
    static const ScreenReader reader(PayloadFont());
    std::vector<std::string> lines;
    for (const auto& line : reader.Lines(frame)) lines.push_back(line.text);
    return lines;
}

class PreviewCommand : public testing::Test {
protected:
    PreviewCommand() { quillmark::test::WriteBytes(FImage, PatchedImage(DefaultRows())); }

    // The window's first-start rows: file system 1 at 90100000, firmware 1 "RETRO-GO" at 08020000.
    static MenuConfigRows DefaultRows() {
        MenuConfigRows rows{};
        rows.FileSystems[0] = FileSystemRow{0x90100000, 0xF00000};
        rows.Firmwares[0] = FirmwareRow{0x08020000, "RETRO-GO"};
        return rows;
    }

    TempFolder FFolder;
    std::string FImage = FFolder.File("patched.bin");
    std::string FPicture = FFolder.File("menu.png");
};

TEST_F(PreviewCommand, ShowsTheFilesOfTheExternalFlashInTheLauncher) {
    const std::vector<fsimage::FileEntry> files = {{"doom.elf", {1, 2, 3}}, {"zelda3.gwx", {4}}, {"notes.txt", {5}}};
    const auto area = fsimage::BuildFileSystemImage(files).bytes;
    std::vector<std::uint8_t> flash(0x100000 + area.size(), 0xFF);
    std::copy(area.begin(), area.end(), flash.begin() + 0x100000);
    quillmark::test::WriteBytes(FFolder.File("ext.bin"), flash);

    const auto result = RunCliWith(
        {"preview", FImage, "--extflash", FFolder.File("ext.bin"), "--keys", "combo,select", "--screenshot", FPicture});

    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out,
              "step 1 \"combo\": the menu is open\n"
              "step 2 \"select\": the menu is open\n"
              "wrote " +
                  FPicture + "\n");
    EXPECT_EQ(TextOf(ReadPicture(FPicture)), (std::vector<std::string>{"LAUNCHER", "> doom.elf", "zelda3.gwx"}));
}

TEST_F(PreviewCommand, WritesOnePictureAfterEachStep) {
    const std::string steps = FFolder.File("steps");
    const auto result = RunCliWith({"preview", FImage, "--keys", "combo,down:3,back", "--steps", steps});

    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("step 3 \"back\": the stock firmware runs without the menu\n"), std::string::npos);
    EXPECT_EQ(TextOf(ReadPicture(steps + "/01-combo.png")),
              (std::vector<std::string>{"HOMEBREW MENU", "> LAUNCHER", "SYSTEM INFO", "MEMORY VIEWER", "ABOUT"}));
    EXPECT_EQ(TextOf(ReadPicture(steps + "/02-down-3.png")),
              (std::vector<std::string>{"HOMEBREW MENU", "LAUNCHER", "> SYSTEM INFO", "MEMORY VIEWER", "ABOUT"}));
    EXPECT_EQ(TextOf(ReadPicture(steps + "/03-back.png")), std::vector<std::string>{}) << "the stock frame again";
}

TEST_F(PreviewCommand, HoldsTheButtonsOfAStepForItsPolls) {
    // In the ITCM viewer, SELECT held with RIGHT steps 4 KB at every poll of the ten poll
    // periods, at least once in each; releasing RIGHT steps once more.
    const auto result = RunCliWith(
        {"preview", FImage, "--keys", "combo,down,down,select,select,select+right:10", "--screenshot", FPicture});

    ASSERT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> lines = TextOf(ReadPicture(FPicture));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "MEMORY VIEWER");
    EXPECT_GE(std::stoul(lines[1].substr(0, 8), nullptr, 16), 0xB000u) << lines[1];
}

TEST_F(PreviewCommand, EndsWhereTheMenuStartsAProgram) {
    // Firmware row 1 (0x08020000, "RETRO-GO") holds a program behind the patched image.
    std::vector<std::uint8_t> image = PatchedImage(DefaultRows());
    image.resize(0x20000, 0xFF);
    AppendWord(image, 0x20020000);  // stack pointer
    AppendWord(image, 0x08020041);  // reset handler
    image.resize(0x20040, 0);
    image.insert(image.end(), {0xFE, 0xE7});  // b .
    quillmark::test::WriteBytes(FImage, image);

    const auto result = RunCliWith({"preview", FImage, "--keys", "combo,select,select,down", "--screenshot", FPicture});

    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("step 3 \"select\": the menu started a program; the preview ends here\n"),
              std::string::npos)
        << result.Out;
    EXPECT_EQ(result.Out.find("step 4"), std::string::npos);
    EXPECT_EQ(TextOf(ReadPicture(FPicture))[0], "LAUNCHER") << "the last screen the menu showed";
}

TEST_F(PreviewCommand, PlacesTheAreasItIsGivenAndRunsTheProgramTheMenuStarts) {
    MenuConfigRows rows = DefaultRows();
    rows.FileSystems[1] = FileSystemRow{0x08100000, 0x40000};
    quillmark::test::WriteBytes(FImage, PatchedImage(rows));
    const std::string external = FFolder.File("external.bin");
    quillmark::test::WriteBytes(external, fsimage::BuildFileSystemImage({{{"doom.elf", {1, 2, 3}}}}).bytes);
    const std::string internal = FFolder.File("internal.bin");
    ASSERT_EQ(RunCliWith({"fs", "build", internal, "hello.elf=" QUILLMARK_HELLO_ELF}).Status, 0);
    const std::vector<std::string> areas = {"--area", "90100000=" + external, "--area", "08100000=" + internal};

    std::vector<std::string> listing = {"preview", FImage, "--keys", "combo,select", "--screenshot", FPicture};
    listing.insert(listing.end(), areas.begin(), areas.end());
    const auto listed = RunCliWith(listing);
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(TextOf(ReadPicture(FPicture)), (std::vector<std::string>{"LAUNCHER", "> doom.elf", "hello.elf"}))
        << "file system 1 in the external flash, then file system 2 in bank 2";

    std::vector<std::string> running = {"preview", FImage, "--keys",       "combo,select,down,select",
                                        "--run",   "10",   "--screenshot", FPicture};
    running.insert(running.end(), areas.begin(), areas.end());
    const auto ran = RunCliWith(running);
    ASSERT_EQ(ran.Status, 0) << ran.Err;
    EXPECT_NE(ran.Out.find("step 4 \"select\": the menu started a program; the preview ends here\n"
                           "ran the started program for 10 polls\n"),
              std::string::npos)
        << ran.Out;
    const IndexedFrame screen = ReadPicture(FPicture);
    EXPECT_EQ(*std::max_element(screen.pixels.begin(), screen.pixels.end()), 1) << "the program's two colours";
    EXPECT_NE(screen.At(73, 99), screen.At(0, 0)) << "the H's top left corner on the background";
}

TEST_F(PreviewCommand, SaysWhenItSavesNoPicture) {
    const auto result = RunCliWith({"preview", FImage});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out,
              "step 1 \"combo\": the menu is open\n"
              "saved no picture: give --screenshot OUT.png or --steps DIR\n");
}

// A wrong command line: one line, status 2.
std::string Usage(const std::string& problem) {
    return "quillmark-cli preview: " + problem + " (see quillmark-cli preview --help)\n";
}
// A key script the menu cannot play is a wrong command line.
std::string Refusal(const std::string& problem) { return Usage("key script: " + problem); }

TEST_F(PreviewCommand, RefusesStepsTheMenuCannotTakeAndImagesItCannotRun) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const std::string stock = FFolder.File("stock.bin");
    quillmark::test::WriteBytes(stock, StockImage());
    const Case cases[] = {
        {{"--keys", "down"}, 2, Refusal("step 1 \"down\": the menu is not open; open it with \"combo\" first")},
        {{"--keys", "combo,back,up"}, 2, Refusal("step 3 \"up\": the menu is not open; open it with \"combo\" first")},
        {{"--keys", "combo,combo"}, 2, Refusal("step 2 \"combo\": the menu is open already")},
        {{"--keys", "combo,,up"}, 2, Refusal("step 2 \"\": the step is empty")},
        {{"--extflash", FFolder.File("missing.bin")}, 1, "Cannot open file \"" + FFolder.File("missing.bin")},
        {{"--area", "08100000"}, 2, Usage("--area \"08100000\" is not ADDRESS=FILE")},
        {{"--area", "08010000=" + FImage},
         2,
         Usage("--area at 08010000 lies in the image area (08000000-0801FFFF), which IMAGE fills")},
        {{"--area", "9000000=" + FImage}, 2, Usage("09000000 is not a valid file system address")},
        {{"--area", "0803F000=" + FImage},
         1,
         "--area 0803F000=" + FImage + " of 131072 bytes runs past the end of its flash (0803FFFF)\n"},
        {{"--area", "08100000=" + FImage, "--area", "08110000=" + FImage},
         1,
         "--area 08110000=" + FImage + " overlaps --area 08100000=" + FImage + "\n"},
        {{"--run", "0"}, 2, Usage("--run \"0\" is not a number of polls from 1 to 6000")},
        {{"--run", "6001"}, 2, Usage("--run \"6001\" is not a number of polls from 1 to 6000")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"preview", FImage};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = RunCliWith(arguments);
        EXPECT_EQ(result.Status, c.status) << c.arguments.back();
        EXPECT_EQ(result.Err.rfind(c.error, 0), 0u) << result.Err;
    }
    const auto unpatched = RunCliWith({"preview", stock, "--screenshot", FPicture});
    EXPECT_EQ(unpatched.Status, 1);
    EXPECT_EQ(unpatched.Err, "\"" + stock + "\" is not a patched image; the preview needs the output of \"patch\".\n");
    EXPECT_FALSE(std::filesystem::exists(FPicture));
}

// A picture named like IMAGE or the external flash file, directly or as a step picture,
// is a wrong command line, refused before anything is written.
TEST_F(PreviewCommand, NeverWritesAPictureOverWhatItPreviews) {
    const std::string ext = FFolder.File("ext.bin");
    const std::string steps = FFolder.File("steps");
    std::filesystem::create_directory(steps);
    const std::string stepImage = steps + "/01-combo.png";
    quillmark::test::WriteBytes(ext, std::vector<std::uint8_t>(0x1000, 0xFF));
    quillmark::test::WriteBytes(stepImage, quillmark::test::ReadBytes(FImage));
    const auto usage = [](const std::string& problem) {
        return "quillmark-cli preview: " + problem + " (see quillmark-cli preview --help)\n";
    };
    const struct {
        std::string Image;
        std::string Options;
        std::string Err;
    } cases[] = {
        {FImage, "--screenshot " + FImage,
         usage("--screenshot would write the picture " + FImage + " over IMAGE " + FImage)},
        {FImage, "--extflash " + ext + " --screenshot " + FFolder.File("./ext.bin"),
         usage("--screenshot would write the picture " + FFolder.File("./ext.bin") + " over --extflash " + ext)},
        {stepImage, "--steps " + steps,
         usage("--steps would write the picture " + stepImage + " over IMAGE " + stepImage)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const auto before = quillmark::test::ReadBytes(c.Image);
        const auto result =
            quillmark::test::RunShellCommand(QUILLMARK_CLI " preview " + c.Image + " " + c.Options + " 2>&1");
        EXPECT_TRUE(WIFEXITED(result.Status) && WEXITSTATUS(result.Status) == 2) << result.Status;
        EXPECT_EQ(result.Output, c.Err);
        EXPECT_EQ(quillmark::test::ReadBytes(c.Image), before);
        EXPECT_EQ(quillmark::test::ReadBytes(ext), std::vector<std::uint8_t>(0x1000, 0xFF));
    }
}

}  // namespace
}  // namespace quillmark::sim::test
