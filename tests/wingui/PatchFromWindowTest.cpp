// "Patch" pressed in the window after the paths and a firmware row were typed with the
// keyboard: the output holds the same bytes as the Linux quillmark-cli writes for the
// same fields (QUILLMARK_NATIVE_PATCHED, made before this test runs).
#include "WindowTest.h"

namespace quillmark::test {
namespace {

class PatchFromWindowTest : public WindowTest {
protected:
    void SetUp() override {
        ShownWindow();
        WriteBytes(input, StockImage());
    }
    std::string input = folder.File("stock.bin");
    std::string output = folder.File("gepatcht-Ж.bin");
};

#ifdef QUILLMARK_NATIVE_PATCHED
TEST_F(PatchFromWindowTest, TypedFieldsPatchToTheSameBytesAsTheLinuxCli) {
    Type("EditFileInput", input);
    Type("EditFileOutput", output);
    Type("EditFirmwareAddr2", "08100000");
    Type("EditFirmwareName2", "MY FW");
    ASSERT_TRUE(IsEnabled("ButtonPatch"));
    Click("ButtonPatch");

    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Information");
    EXPECT_EQ(modals.boxes[0].text.rfind("DONE", 0), 0u);
    EXPECT_FALSE(modals.boxes[0].busy) << "the box comes after the busy state";
    EXPECT_EQ(ReadBytes(output), ReadBytes(QUILLMARK_NATIVE_PATCHED));
}
#endif

TEST_F(PatchFromWindowTest, FailureEndsInTheErrorReportAndWritesNothing) {
    WriteBytes(input, Bytes(0x20000, 0xFF));
    Type("EditFileInput", input);
    Type("EditFileOutput", output);
    Click("ButtonPatch");

    ASSERT_EQ(modals.boxes.size(), 1u);
    EXPECT_EQ(modals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_EQ(modals.boxes[0].text.rfind("wrong firmware.\nThis file looks like a failed read", 0), 0u)
        << modals.boxes[0].text;
    EXPECT_EQ(modals.boxes[0].type, UINT{MB_OK | MB_ICONERROR});
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(output)));
    EXPECT_TRUE(IsEnabled("ButtonPatch")) << "the window goes on";
}

}  // namespace
}  // namespace quillmark::test
