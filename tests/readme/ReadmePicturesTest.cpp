// The README's pictures are what the project's scripts draw now: each script draws into a
// fresh folder, and every picture must equal the committed one byte for byte.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace quillmark {
namespace {

void ExpectScriptDrawsTheCommittedPictures(const std::string& script, const std::vector<std::string>& pictures) {
    test::TempFolder folder;
    const auto result = test::RunShellCommand("'" QUILLMARK_SOURCE_DIR "/" + script + "' '" QUILLMARK_BUILD_DIR
                                              "' '" + folder.Path() + "' 2>&1");
    ASSERT_EQ(result.Status, 0) << result.Output;
    for (const std::string& picture : pictures) {
        EXPECT_TRUE(test::ReadBytes(folder.File(picture)) ==
                    test::ReadBytes(QUILLMARK_SOURCE_DIR "/docs/images/" + picture))
            << "docs/images/" << picture << " is not what " << script
            << " draws now; run it with docs/images as the folder";
    }
}

TEST(ReadmePictures, MenuPicturesAreCurrent) {
    ExpectScriptDrawsTheCommittedPictures("tools/menu-pictures/take-menu-pictures",
                                          {"menu-main.png", "menu-launcher.png", "menu-system-info.png",
                                           "menu-memory-viewer.png", "menu-about.png"});
}

TEST(ReadmePictures, WindowPictureIsCurrent) {
    ExpectScriptDrawsTheCommittedPictures("tools/screenshot/take-screenshot", {"window-first-start.png"});
}

}  // namespace
}  // namespace quillmark
