// The example program, as the project builds it: put into an area by quillmark-cli fs
// build, written to file system 2 in the second flash bank, listed and launched by the
// menu, and its screen shown.
#include <gtest/gtest.h>

#include "MenuSession.h"
#include "Screen.h"
#include "TestSupport.h"

namespace quillmark::sim::test {
namespace {

constexpr std::uint32_t FileSystem2 = 0x08100000;
constexpr std::array<std::uint8_t, 3> Winbond16MB = {0xEF, 0x40, 0x18};

// The colours the program draws in, as RGB.
constexpr std::uint32_t Background = 0x000083;  // RGB565 0x0010
constexpr std::uint32_t Ink = 0xFFFF00;         // RGB565 0xFFE0

std::uint32_t PixelAt(const RgbImage& image, unsigned x, unsigned y) {
    const std::uint8_t* p = &image.rgb[3 * (y * image.width + x)];
    return std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
}

std::vector<std::uint8_t> AreaOfTheExample(const quillmark::test::TempFolder& folder) {
    const std::string area = folder.File("area.bin");
    const auto built =
        quillmark::test::RunShellCommand(std::string("'") + QUILLMARK_CLI + "' fs build '" + area +
                                         "' 'Hello~hello.elf=" QUILLMARK_HELLO_ELF "' '" QUILLMARK_HELLO_GWX "' 2>&1");
    EXPECT_EQ(built.Status, 0) << built.Output;
    return quillmark::test::ReadBytes(area);
}

TEST(ExampleProgram, TheMenuListsBothBuildsAndEachStartsAndDrawsItsScreen) {
    const quillmark::test::TempFolder folder;
    const std::vector<std::uint8_t> area = AreaOfTheExample(folder);
    DeviceSetup setup;
    setup.rows.FileSystems[1] = FileSystemRow{FileSystem2, 0x40000};
    for (const unsigned entry : {0u, 1u}) {
        SCOPED_TRACE(entry == 0 ? "hello.elf" : "hello.gwx");
        MenuSession session(setup, Winbond16MB);
        Device& device = session.Model();
        device.WriteBytes(FileSystem2, area);
        device.AddStopAddress(ElfSymbols::FromFile(QUILLMARK_HELLO_ELF)["Shown"].value);
        session.Open();
        ASSERT_TRUE(session.Click(KeySelect));
        ASSERT_EQ(session.Read(20, 8, 8), "LAUNCHER");
        EXPECT_EQ(session.Read(8, 26, 7), "> Hello");
        EXPECT_EQ(session.Read(8, 38, 11), "  hello.gwx");
        if (entry == 1) {
            ASSERT_TRUE(session.Click(KeyDown));
        }
        device.Keys().Click(KeySelect);

        ASSERT_EQ(device.Continue(StockRun::MenuBudget).stop, RunResult::Stop::StopAddress);
        EXPECT_EQ(device.SystemResets(), 2u) << "the stock start, then the launch";
        const RgbImage screen = Screen(device).Rgb();
        ASSERT_EQ(screen.width, 320u);
        EXPECT_EQ(PixelAt(screen, 0, 0), Background);
        EXPECT_EQ(PixelAt(screen, 73, 99), Ink) << "the top left corner of the H";
        EXPECT_EQ(PixelAt(screen, 79, 99), Background) << "between the H's bars";
        EXPECT_EQ(PixelAt(screen, 240, 140), Ink) << "the bottom right corner of the O's ring";
    }
}

}  // namespace
}  // namespace quillmark::sim::test
