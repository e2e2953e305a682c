// The launcher: which firmware rows and files it lists, the list's scrolling and layout,
// and starting what the user chose.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "AtomicFile.h"
#include "FileSystemImage.h"
#include "MenuSession.h"
#include "StackWalk.h"

namespace quillmark::sim::test {
namespace {

using fsimage::BuildFileSystemImage;
using fsimage::FileEntry;
using fsimage::FileSystemImage;

constexpr std::uint32_t Area = 0x90100000;  // file system row 1
constexpr std::uint32_t ChipSize = 0x1000000;
constexpr std::array<std::uint8_t, 3> Winbond16MB = {0xEF, 0x40, 0x18};
constexpr unsigned Rows = 17;

unsigned RowY(unsigned row) { return 26 + 12 * row; }

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

DeviceSetup SetupWith(const FileSystemImage& area, MenuConfigRows rows = {}) {
    DeviceSetup setup;
    setup.externalFlashSize = ChipSize;
    setup.externalFlash.assign(Area - ExternalFlashBase, 0xFF);
    setup.externalFlash.insert(setup.externalFlash.end(), area.bytes.begin(), area.bytes.end());
    if (!rows.FileSystems[0]) rows.FileSystems[0] = FileSystemRow{Area, 0x00F00000};
    setup.rows = rows;
    return setup;
}

std::vector<FileEntry> NumberedFiles(unsigned count, const char* extension = ".elf") {
    std::vector<FileEntry> files;
    for (unsigned i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03u%s", i, extension);
        files.push_back({name, {0x7F, 'E', 'L', 'F'}});
    }
    return files;
}

// A Cortex-M vector table starts with the initial stack pointer, followed by the reset address.
// Bit 0 of the reset word is the Thumb bit, hence odd values such as 0x08020101.
void WriteVectorTable(Device& device, std::uint32_t at, std::uint32_t sp, std::uint32_t reset) {
    std::vector<std::uint8_t> table;
    AppendWord(table, sp);
    AppendWord(table, reset);
    device.WriteBytes(at, table);
}

class Launcher : public testing::Test {
protected:
    void OpenLauncher(const DeviceSetup& setup) {
        FSession = std::make_unique<MenuSession>(setup, Winbond16MB);
        Prepare(FSession->Model());
        FSession->Open();
        ASSERT_TRUE(FSession->Click(KeySelect));
        ASSERT_EQ(FSession->Read(20, 8, 8), "LAUNCHER");
    }
    virtual void Prepare(Device&) {}
    // The entry names in the rows on screen, without the cursor.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& line : FSession->Lines())
            if (line.y >= RowY(0)) names.push_back(line.x == 8 ? line.text.substr(2) : line.text);
        return names;
    }
    std::unique_ptr<MenuSession> FSession;
};

// --- What is listed ---

class LauncherListing : public Launcher {
protected:
    // Three of these tables are listed and the last is not. A stack pointer equal to the end of
    // its RAM is accepted, since a push lowers it before storing; one byte more is refused.
    void Prepare(Device& device) override {
        WriteVectorTable(device, 0x08020000, 0x20020000, 0x08020101);  // stack at the top of DTCM
        WriteVectorTable(device, 0x08100000, 0x24100000, 0x08100201);  // AXI SRAM top, bank 2
        // Word 7 of the table points to a name, which the list shows when the row's own name is
        // empty. The table at 0x08120000 gets no such pointer here and is listed by its address.
        device.Write32(0x08100000 + 0x1C, 0x08100100);
        const std::string name = "BANK TWO FW";
        device.WriteBytes(0x08100100, std::vector<std::uint8_t>(name.begin(), name.end() + 1));
        WriteVectorTable(device, 0x08120000, 0x30000400, 0x08000401);
        WriteVectorTable(device, 0x08030000, 0x20020001, 0x08030101);  // stack one past DTCM
    }
};

TEST_F(LauncherListing, FirmwareRowsThenTheFilesThatPassEveryTest) {
    std::vector<FileEntry> files = {{"game.elf", {1}},          {"GAME.ELF", {2}}, {"two.dots.gwx", {3}},
                                    {"skipped.elf", {4}, true}, {"readme", {5}},   {"game.elfx", {6}},
                                    {"edge.gwx", {7}},          {"past.gwx", {8}}};
    FileSystemImage area = BuildFileSystemImage(files);
    // Contents ending on the last byte of the 16 MB window, and one byte further.
    const std::uint32_t window_end = ExternalFlashBase + ChipSize - 1;
    for (const auto& [index, end] : {std::pair{6, window_end}, std::pair{7, window_end + 1}}) {
        PutWord(area.bytes, area.records[index] + 0x08, 16);
        PutWord(area.bytes, area.records[index] + 0x0C, end - 15 - Area);
    }
    MenuConfigRows rows;
    rows.Firmwares[0] = FirmwareRow{0x08020000, "RETRO-GO"};
    rows.Firmwares[1] = FirmwareRow{0x08100000, ""};
    rows.Firmwares[2] = FirmwareRow{0x08120000, ""};
    rows.Firmwares[3] = FirmwareRow{0x08030000, "NOT LISTED"};
    OpenLauncher(SetupWith(area, rows));

    EXPECT_EQ(Entries(), (std::vector<std::string>{"RETRO-GO", "BANK TWO FW", "FW @ 08120000", "game.elf",
                                                   "two.dots.gwx", "edge.gwx"}));
    EXPECT_EQ(FSession->Read(8, RowY(0), 1), ">");
}

TEST_F(Launcher, ListsAtMost100Entries) {
    OpenLauncher(SetupWith(BuildFileSystemImage(NumberedFiles(101))));
    ASSERT_TRUE(FSession->Click(KeyUp)) << "from the first entry to the last";
    EXPECT_EQ(FSession->Read(8, RowY(Rows - 1), 10), "> f099.elf");
}

TEST_F(Launcher, FirmwareRowsTakeTheirPlacesAmongThe100) {
    MenuConfigRows rows;
    for (unsigned i = 0; i < 4; ++i) rows.Firmwares[i] = FirmwareRow{0x08020000, "FW " + std::to_string(i + 1)};
    FSession = std::make_unique<MenuSession>(SetupWith(BuildFileSystemImage(NumberedFiles(100)), rows), Winbond16MB);
    WriteVectorTable(FSession->Model(), 0x08020000, 0x20020000, 0x08020101);
    FSession->Open();
    ASSERT_TRUE(FSession->Click(KeySelect));
    EXPECT_EQ(Entries().front(), "FW 1");
    ASSERT_TRUE(FSession->Click(KeyUp));
    EXPECT_EQ(FSession->Read(8, RowY(Rows - 1), 10), "> f095.elf");
}

TEST_F(Launcher, WithNothingToListShowsEmptyWithoutACursor) {
    MenuConfigRows rows;
    rows.FileSystems[0] = FileSystemRow{0x08100000, 0x40000};  // erased flash: no chain
    OpenLauncher(SetupWith(BuildFileSystemImage({}), rows));
    const std::vector<ScreenReader::Text> empty = {{20, 8, "LAUNCHER"}, {20, RowY(0), "(EMPTY)"}};
    EXPECT_EQ(FSession->Lines(), empty);
    ASSERT_TRUE(FSession->Click(KeySelect));
    EXPECT_EQ(FSession->Lines(), empty);
    ASSERT_TRUE(FSession->Click(KeyBack));
    EXPECT_EQ(FSession->Read(8, RowY(0), 10), "> LAUNCHER");
}

// The start routine reads a vector table by words, so one at an address that is not a
// multiple of 4 is not offered, however good its words look.
class LauncherUnalignedTable : public Launcher {
protected:
    void Prepare(Device& device) override { WriteVectorTable(device, 0x08020002, 0x20020000, 0x08020101); }
};

TEST_F(LauncherUnalignedTable, IsNotListed) {
    MenuConfigRows rows;
    rows.Firmwares[0] = FirmwareRow{0x08020002, "UNALIGNED"};
    OpenLauncher(SetupWith(BuildFileSystemImage({}), rows));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(EMPTY)"}));
}

TEST_F(Launcher, SkipsAnAreaBeyondTheConfiguredFlashWindowThoughTheChipHoldsIt) {
    // The probe takes the chip for 1 MB: a read of the area would be a bus error.
    constexpr std::array<std::uint8_t, 3> Macronix1MB = {0xC2, 0x25, 0x34};
    FSession = std::make_unique<MenuSession>(SetupWith(BuildFileSystemImage(NumberedFiles(3))), Macronix1MB);
    FSession->Open();
    ASSERT_TRUE(FSession->Click(KeySelect));
    EXPECT_EQ(Entries(), std::vector<std::string>{"(EMPTY)"});
}

// --- The list: scrolling, wrap, cuts ---

TEST_F(Launcher, ScrollsToKeepTheSelectionOnScreenAndWrapsAtBothEnds) {
    OpenLauncher(SetupWith(BuildFileSystemImage(NumberedFiles(20))));
    std::vector<std::string> first_page;
    for (unsigned i = 0; i < Rows; ++i)
        first_page.push_back("f0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".elf");
    EXPECT_EQ(Entries(), first_page);

    for (int i = 0; i < 16; ++i) ASSERT_TRUE(FSession->Click(KeyDown));
    EXPECT_EQ(FSession->Read(8, RowY(16), 10), "> f016.elf");
    EXPECT_EQ(Entries().front(), "f000.elf");
    ASSERT_TRUE(FSession->Click(KeyDown));
    EXPECT_EQ(FSession->Read(8, RowY(16), 10), "> f017.elf") << "one row down";
    EXPECT_EQ(Entries().front(), "f001.elf");

    ASSERT_TRUE(FSession->Click(KeyDown));
    ASSERT_TRUE(FSession->Click(KeyDown));
    ASSERT_TRUE(FSession->Click(KeyDown)) << "from the last entry to the first";
    EXPECT_EQ(FSession->Read(8, RowY(0), 10), "> f000.elf");
    EXPECT_EQ(Entries().back(), "f016.elf");

    ASSERT_TRUE(FSession->Click(KeyUp)) << "from the first entry to the last";
    EXPECT_EQ(FSession->Read(8, RowY(16), 10), "> f019.elf");
    EXPECT_EQ(Entries().front(), "f003.elf");
}

TEST_F(Launcher, ShowsAtMost48CharactersAndRightAlignsThePartAfterATilde) {
    const std::string long_name = std::string(56, 'n') + ".elf";  // 60 characters
    OpenLauncher(SetupWith(BuildFileSystemImage(std::vector<FileEntry>{{long_name, {1}}, {"LEFT~right.gwx", {2}}})));
    EXPECT_EQ(FSession->Lines().at(1).text, "> " + long_name.substr(0, 48));
    EXPECT_EQ(FSession->Read(20, RowY(1), 4), "LEFT");
    const unsigned right_x = 8 + 304 - (6 * 9 - 1);  // last pixel column 311
    EXPECT_EQ(FSession->Read(right_x, RowY(1), 9), "right.gwx");
}

// --- Starting what was chosen ---

std::vector<std::uint8_t> LaunchTargetFile(const std::string& name) {
    return ReadWholeFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/" + name);
}

TEST_F(Launcher, ARefusedFileLeavesTheListAsItWasAndCanBeChosenAgain) {
    OpenLauncher(SetupWith(BuildFileSystemImage(std::vector<FileEntry>{
        {"broken.elf", {'n', 'o', 't', ' ', 'E', 'L', 'F'}}, {"broken.gwx", {'G', 'W', 'Y', 0}}})));
    const unsigned resets = FSession->Model().SystemResets();
    for (const std::uint16_t key : {KeySelect, KeyDown, KeySelect, KeySelect}) ASSERT_TRUE(FSession->Click(key));
    EXPECT_EQ(FSession->Model().SystemResets(), resets);
    EXPECT_EQ(FSession->Read(8, RowY(1), 12), "> broken.gwx");
    EXPECT_EQ(FSession->Model().Display().Active(0, Ltdc::PFCR) & 7, 5u) << "the menu's screen stays";
}

TEST_F(Launcher, AChosenElfFileStartsThroughTheSystemReset) {
    OpenLauncher(
        SetupWith(BuildFileSystemImage(std::vector<FileEntry>{{"target.elf", LaunchTargetFile("LaunchTarget.elf")}})));
    Device& device = FSession->Model();
    device.AddStopAddress(
        ElfSymbols::FromFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/LaunchTarget.elf")["Done"].value);
    device.Keys().Click(KeySelect);

    EXPECT_EQ(device.Continue(StockRun::MenuBudget).stop, RunResult::Stop::StopAddress);
    EXPECT_EQ(device.SystemResets(), 2u) << "the stock start, then the launch";
    EXPECT_EQ(device.Read32(0x24070000), 0x5EC0DA7Au);
}

TEST_F(Launcher, AChosenFirmwareRowStartsThroughTheSystemReset) {
    MenuConfigRows rows;
    rows.Firmwares[0] = FirmwareRow{0x08020000, "TINY"};
    FSession = std::make_unique<MenuSession>(SetupWith(BuildFileSystemImage({}), rows), Winbond16MB);
    Device& device = FSession->Model();
    const TinyProgram program = PlaceTinyProgram(device, 0x08020000, 0x20020000);
    device.AddStopAddress(program.done);
    FSession->Open();
    ASSERT_TRUE(FSession->Click(KeySelect));
    device.Keys().Click(KeySelect);

    EXPECT_EQ(device.Continue(StockRun::MenuBudget).stop, RunResult::Stop::StopAddress);
    EXPECT_EQ(device.SystemControlSpace().Vtor(), 0x08020000u);
    EXPECT_EQ(device.Read32(TinyProgram::MarkerAddress), TinyProgram::Marker);
}

// --- The borrowed stack ---

// The payload runs on the stack of the stock code that calls it, whose headroom nobody
// knows: over every screen and every kind of launch it stays within 400 bytes of it.
TEST(StackUse, EveryScreenAndEveryLaunchStaysWithin400BytesOfTheCallersStack) {
    const std::vector<StackUseStep> steps = StackUseOverEveryScreenAndLaunch();
    std::string report;
    for (const StackUseStep& step : steps) report += step.step + ": " + std::to_string(step.deepest) + " bytes\n";
    EXPECT_LT(DeepestStackUse(steps), 400u) << report;
}

// --- Damaged chains: the walk stops instead of looping or reading past mapped flash ---

using test::PrintTo;

struct DamagedChain {
    const char* name;
    // Builds the area's bytes, which are placed to end on the last byte of the 16 MB chip.
    std::function<std::vector<std::uint8_t>()> area;
    std::vector<std::string> listed;
};

class LauncherDamagedChain : public Launcher, public testing::WithParamInterface<DamagedChain> {};

TEST_P(LauncherDamagedChain, ListsWhatCameBeforeTheDamageAndStops) {
    const std::vector<std::uint8_t> area = GetParam().area();
    const std::uint32_t at = ChipSize - static_cast<std::uint32_t>(area.size());
    DeviceSetup setup;
    setup.externalFlashSize = ChipSize;
    setup.externalFlash.assign(at, 0xFF);
    setup.externalFlash.insert(setup.externalFlash.end(), area.begin(), area.end());
    setup.rows.FileSystems[0] = FileSystemRow{ExternalFlashBase + at, 0x1000};
    OpenLauncher(setup);
    EXPECT_EQ(Entries(), GetParam().listed);
}

std::vector<std::uint8_t> TwoFiles(const std::function<void(FileSystemImage&)>& damage) {
    FileSystemImage image = BuildFileSystemImage(std::vector<FileEntry>{{"a.elf", {1}}, {"b.elf", {2}}});
    damage(image);
    return image.bytes;
}

void PutHalf(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherDamagedChain,
    testing::Values(DamagedChain{"RecordLengthZero",
                                 [] {
                                     FileSystemImage image = BuildFileSystemImage(
                                         std::vector<FileEntry>{{"a.elf", {1}}, {"b.elf", {2}}, {"c.elf", {3}}});
                                     PutHalf(image.bytes, image.records[1] + 0x04, 0);
                                     return image.bytes;
                                 },
                                 {"a.elf"}},
                    DamagedChain{"NextRecordBeyondTheWindow",
                                 [] {
                                     return TwoFiles([](FileSystemImage& image) {
                                         PutHalf(image.bytes, image.records[1] + 0x04, 0xFFF0);
                                     });
                                 },
                                 {"a.elf", "b.elf"}},
                    DamagedChain{"HeaderAcrossTheWindowEnd",
                                 [] { return std::vector<std::uint8_t>{'F', 'I', 'L', 'E', 0x14, 0, 0, 0}; },
                                 {"(EMPTY)"}},
                    DamagedChain{"NameAcrossTheWindowEnd",
                                 [] {
                                     return TwoFiles([](FileSystemImage& image) {
                                         // b.elf's name moves to the last four bytes, which hold no NUL.
                                         image.bytes.insert(image.bytes.end(), {'x', 'x', 'x', 'x'});
                                         PutHalf(image.bytes, image.records[1] + 0x10,
                                                 static_cast<std::uint16_t>(image.bytes.size() - 4 - image.records[1]));
                                     });
                                 },
                                 {"a.elf"}}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace quillmark::sim::test
