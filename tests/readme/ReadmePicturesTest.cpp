// The README's pictures are what the project's scripts draw now: each script draws into a
// fresh folder. The device model's menu pictures must equal the committed ones byte for
// byte; the window's picture, drawn by the system's fonts and Qt, must show the same layout.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"

namespace quillmark {
namespace {

// Whether the drawn picture (first) stands for the committed one (second); a failure
// message otherwise.
using PictureCheck = std::function<std::string(const std::string&, const std::string&)>;

std::string SameBytes(const std::string& drawn, const std::string& committed) {
    return test::ReadBytes(drawn) == test::ReadBytes(committed) ? "" : "its bytes differ";
}

// What an ImageMagick command prints, or "" when it fails.
std::string ImageMagick(const std::string& command) {
    const auto result = test::RunShellCommand("{ " + command + "; } 2>&1");
    return result.Status == 0 ? result.Output : "";
}

// The same size (the window's layout) and, at a quarter of the size, hardly a pixel that
// differs much: glyphs that a font or Qt update draws a little differently do not count,
// a control that moved, came or went does.
std::string SameLayout(const std::string& drawn, const std::string& committed) {
    const std::string size = ImageMagick("identify -format %wx%h '" + drawn + "'");
    const std::string committed_size = ImageMagick("identify -format %wx%h '" + committed + "'");
    if (size.empty() || size != committed_size) return "it is " + size + " instead of " + committed_size;
    const std::string scaled = drawn + ".quarter.png", committed_scaled = drawn + ".committed-quarter.png";
    const std::string pixels =
        ImageMagick("convert '" + drawn + "' -scale 25% '" + scaled + "' && convert '" + committed + "' -scale 25% '" +
                    committed_scaled + "' && identify -format '%[fx:w*h]' '" + scaled + "'");
    // compare's status is 1 when the pictures differ, 2 when it fails.
    const std::string differing =
        ImageMagick("compare -metric AE -fuzz 30% '" + scaled + "' '" + committed_scaled + "' null: || [ $? -eq 1 ]");
    if (pixels.empty() || differing.empty()) return "ImageMagick could not compare it";
    // At most 2% of the quarter-size pixels.
    if (std::stod(differing) * 50 > std::stod(pixels))
        return differing + " of its " + pixels + " quarter-size pixels differ";
    return "";
}

void ExpectScriptDrawsTheCommittedPictures(const std::string& script, const std::vector<std::string>& pictures,
                                           const PictureCheck& check) {
    test::TempFolder folder;
    const auto result = test::RunShellCommand("'" QUILLMARK_SOURCE_DIR "/" + script + "' '" QUILLMARK_BUILD_DIR "' '" +
                                              folder.Path() + "' 2>&1");
    ASSERT_EQ(result.Status, 0) << result.Output;
    for (const std::string& picture : pictures) {
        const std::string mismatch = check(folder.File(picture), QUILLMARK_SOURCE_DIR "/docs/images/" + picture);
        EXPECT_EQ(mismatch, "") << "docs/images/" << picture << " is not what " << script
                                << " draws now; run it with docs/images as the folder";
    }
}

TEST(ReadmePictures, MenuPicturesAreCurrent) {
    ExpectScriptDrawsTheCommittedPictures(
        "tools/menu-pictures/take-menu-pictures",
        {"menu-main.png", "menu-launcher.png", "menu-system-info.png", "menu-memory-viewer.png", "menu-about.png"},
        SameBytes);
}

TEST(ReadmePictures, WindowPictureShowsTheCurrentLayout) {
    ExpectScriptDrawsTheCommittedPictures("tools/screenshot/take-screenshot", {"window-first-start.png"}, SameLayout);
}

}  // namespace
}  // namespace quillmark
