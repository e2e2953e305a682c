#include "VendorLibraryLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    EXPECT_EQ(VendorLoadersPath("/"), "/bin");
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
