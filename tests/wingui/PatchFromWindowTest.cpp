// "Patch" pressed in the window after the paths and a firmware row were typed with the
// keyboard: the output holds the same bytes as the Linux quillmark-cli writes for the
// same fields (QUILLMARK_NATIVE_PATCHED, made before this test runs).
#include "Paths.h"
#include "WindowTest.h"

namespace quillmark::test {
namespace {

class PatchFromWindowTest : public WindowTest {
protected:
    void SetUp() override {
        ShownWindow();
        WriteBytes(FInput, StockImage());
    }
    std::string FInput = FFolder.File("stock.bin");
    std::string FOutput = FFolder.File("gepatcht-Ж.bin");
};

#ifdef QUILLMARK_NATIVE_PATCHED
TEST_F(PatchFromWindowTest, TypedFieldsPatchToTheSameBytesAsTheLinuxCli) {
    Type("EditFileInput", FInput);
    Type("EditFileOutput", FOutput);
    Type("EditFirmwareAddr2", "08100000");
    Type("EditFirmwareName2", "MY FW");
    ASSERT_TRUE(IsEnabled("ButtonPatch"));
    Click("ButtonPatch");

    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Information");
    EXPECT_EQ(FModals.boxes[0].text.rfind("DONE", 0), 0u);
    EXPECT_FALSE(FModals.boxes[0].busy) << "the box comes after the busy state";
    EXPECT_EQ(ReadBytes(FOutput), ReadBytes(QUILLMARK_NATIVE_PATCHED));
}
#endif

TEST_F(PatchFromWindowTest, FailureEndsInTheErrorReportAndWritesNothing) {
    WriteBytes(FInput, Bytes(0x20000, 0xFF));
    Type("EditFileInput", FInput);
    Type("EditFileOutput", FOutput);
    Click("ButtonPatch");

    ASSERT_EQ(FModals.boxes.size(), 1u);
    EXPECT_EQ(FModals.boxes[0].caption, "Game & Watch - Quillmark");
    EXPECT_EQ(FModals.boxes[0].text.rfind("wrong firmware.\nThis file looks like a failed read", 0), 0u)
        << FModals.boxes[0].text;
    EXPECT_EQ(FModals.boxes[0].type, UINT{MB_OK | MB_ICONERROR});
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(FOutput)));
    EXPECT_TRUE(IsEnabled("ButtonPatch")) << "the window goes on";
}

}  // namespace
}  // namespace quillmark::test
