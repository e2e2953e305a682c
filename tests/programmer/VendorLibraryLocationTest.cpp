#include "VendorLibraryLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FakeInstallation.h"

namespace quillmark {
namespace {

TEST(VendorLibraryLocation, FolderWithOrWithoutDelimiterGivesTheSamePaths) {
    for (const std::string folder : {"/opt/st/CubeProg", "/opt/st/CubeProg/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(VendorLibraryPath(folder), "/opt/st/CubeProg/lib/libCubeProgrammer_API.so");
        EXPECT_EQ(VendorLoadersPath(folder), "/opt/st/CubeProg/bin");
    }
}

TEST(VendorLibraryLocation, EmptyFolderStillGetsOneDelimiter) {
    EXPECT_EQ(VendorLibraryPath(""), "/lib/libCubeProgrammer_API.so");
    EXPECT_EQ(WithTrailingDelimiter("/"), "/");
}

TEST(VendorLibraryLocation, LibraryIsPresentOnlyAsAFileInsideANamedFolder) {
    test::FakeInstallation installation;
    EXPECT_TRUE(VendorLibraryPresent(installation.Folder()));
    EXPECT_TRUE(VendorLibraryPresent(installation.FolderWithDelimiter()));
    EXPECT_FALSE(VendorLibraryPresent(""));
    EXPECT_FALSE(VendorLibraryPresent(installation.FilePath("lib")));

    // A link counts as its target; a folder in the library's place does not count.
    const std::string linked = installation.FilePath("linked");
    std::filesystem::create_directories(linked + "/lib");
    std::filesystem::create_symlink(installation.LibraryPath(), linked + "/lib/libCubeProgrammer_API.so");
    EXPECT_TRUE(VendorLibraryPresent(linked));
    const std::string folderInstead = installation.FilePath("folder");
    std::filesystem::create_directories(folderInstead + "/lib/libCubeProgrammer_API.so");
    EXPECT_FALSE(VendorLibraryPresent(folderInstead));
}

TEST(VendorLibraryLocation, DefaultFolderLiesInTheHomeFolder) {
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved != nullptr ? saved : "";
    setenv("HOME", "/home/user", 1);
    EXPECT_EQ(DefaultCubeProgPath(), "/home/user/STMicroelectronics/STM32Cube/STM32CubeProgrammer/");
    setenv("HOME", "/home/user/", 1);
    EXPECT_EQ(DefaultCubeProgPath(), "/home/user/STMicroelectronics/STM32Cube/STM32CubeProgrammer/");
    if (saved != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace quillmark
