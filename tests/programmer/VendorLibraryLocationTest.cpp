#include "VendorLibraryLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FakeInstallation.h"
#include "Paths.h"
#include "Platform.h"
#include "ProgrammerTestPlatform.h"
#ifndef _WIN32
#include "TestSupportPosix.h"
#endif

namespace quillmark {
namespace {

TEST(VendorLibraryLocation, FolderWithOrWithoutDelimiterGivesTheSamePaths) {
#ifdef _WIN32
    // Forward slashes become the system's own delimiters.
    const auto folders = {"C:\\ST\\CubeProg", "C:\\ST\\CubeProg\\", "C:/ST/CubeProg/"};
    const std::string library = "C:\\ST\\CubeProg\\bin\\CubeProgrammer_API.dll";
    const std::string loaders = "C:\\ST\\CubeProg\\bin";
#else
    const auto folders = {"/opt/st/CubeProg", "/opt/st/CubeProg/"};
    const std::string library = "/opt/st/CubeProg/lib/libCubeProgrammer_API.so";
    const std::string loaders = "/opt/st/CubeProg/bin";
#endif
    for (const std::string folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(VendorLibraryPath(folder), library);
        EXPECT_EQ(VendorLoadersPath(folder), loaders);
    }
}

TEST(VendorLibraryLocation, RelativeFolderIsResolvedAgainstTheCurrentDirectory) {
    test::FakeInstallation installation;
    const test::ScopedCurrentFolder inParent(installation.ParentFolder());
    EXPECT_EQ(VendorLibraryPath(installation.Name()), installation.LibraryPath());
    EXPECT_EQ(VendorLoadersPath(installation.Name() + kPathDelimiter), installation.FilePath("bin"));
    EXPECT_EQ(VendorLibraryPath(""), test::LibraryPathUnder(installation.ParentFolder()));
}

TEST(VendorLibraryLocation, FirstFolderThatHoldsTheLibraryElseTheFirst) {
    test::FakeInstallation first;
    test::FakeInstallation second;
    const std::string empty = first.FilePath("empty");
    EXPECT_EQ(FirstInstallationWithLibrary({first.Folder(), second.Folder()}), first.Folder());
    EXPECT_EQ(FirstInstallationWithLibrary({empty, second.Folder()}), second.Folder());
    EXPECT_EQ(FirstInstallationWithLibrary({empty, first.FilePath("also-empty")}), empty);
}

#ifndef _WIN32  // on Windows the default is the fixed folder under Program Files
// The per-user install, then the system-wide one, whichever holds the library; the
// per-user folder when none does.
class DefaultFolderTest : public ::testing::Test {
protected:
    // Its temporary folder serves as the home folder.
    test::FakeInstallation FHome;
    const test::ScopedEnvironment FHomeHere{"HOME", FHome.Folder()};
    const std::string FPerUser = FHome.Folder() + "/STMicroelectronics/STM32Cube/STM32CubeProgrammer/";
    const std::string FSystemWide = "/usr/local/STMicroelectronics/STM32Cube/STM32CubeProgrammer/";
};

TEST_F(DefaultFolderTest, PerUserInstallWhenItHoldsTheLibrary) {
    std::filesystem::create_directories(FPerUser + "lib");
    std::filesystem::copy_file(FHome.LibraryPath(), FPerUser + "lib/libCubeProgrammer_API.so");
    EXPECT_EQ(DefaultCubeProgPath(), FPerUser);
}

TEST_F(DefaultFolderTest, WithoutPerUserInstallTheSystemWideOneWhenItHoldsTheLibrary) {
    const bool systemWideInstalled = platform::IsExistingFile(VendorLibraryPath(FSystemWide));
    for (const std::string& home : {FHome.Folder(), FHome.FolderWithDelimiter()}) {
        setenv("HOME", home.c_str(), 1);
        EXPECT_EQ(DefaultCubeProgPath(), systemWideInstalled ? FSystemWide : FPerUser) << home;
    }
}

// A relative HOME, or no home folder at all, never makes the default a relative folder: a
// library planted under the current directory is not loaded from there.
TEST_F(DefaultFolderTest, WithoutAnAbsoluteHomeThereIsNoPerUserCandidate) {
    const std::string planted = FHome.Folder() + "/home/STMicroelectronics/STM32Cube/STM32CubeProgrammer/";
    std::filesystem::create_directories(planted + "lib");
    std::filesystem::copy_file(FHome.LibraryPath(), planted + "lib/libCubeProgrammer_API.so");
    const test::ScopedCurrentFolder inHome(FHome.Folder());
    setenv("HOME", "home", 1);
    EXPECT_EQ(DefaultCubeProgPath().front(), '/') << DefaultCubeProgPath();

    const test::Account unknownUser{54321, 54321};  // an id with no password entry
    if (::geteuid() != 0) GTEST_SKIP() << "a user without a password entry needs root";
    const std::string withoutHome = test::RunInChildProcess([&] {
        unsetenv("HOME");
        return test::BecomeAccount(unknownUser) ? DefaultCubeProgPath() : "(cannot change user)";
    });
    EXPECT_EQ(withoutHome, FSystemWide);
}
#endif

}  // namespace
}  // namespace quillmark
