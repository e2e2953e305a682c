#include "Platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "FakeInstallation.h"
#include "ProgrammerPlatform.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"
#include "Unicode.h"

namespace quillmark {
namespace {

TEST(ProgrammerPlatform, DebugOutputGoesOutOnlyWithTheSwitch) {
    const struct {
        const char* value;
        const char* output;
    } cases[] = {{nullptr, ""}, {"", ""}, {"0", ""}, {"1", "LoadBar 1 2\n"}, {"yes", "LoadBar 1 2\n"}};
    for (const auto& c : cases) {
        if (c.value != nullptr)
            test::SetEnvironment("QUILLMARK_DEBUG_OUTPUT", c.value);
        else
            test::ClearEnvironment("QUILLMARK_DEBUG_OUTPUT");
        EXPECT_EQ(test::CapturedDebugOutput([] { platform::DebugOutput(L"LoadBar 1 2"); }), c.output);
    }
    test::ClearEnvironment("QUILLMARK_DEBUG_OUTPUT");
}

#ifdef _WIN32
const std::string kProgramFile = "quillmark-planted.exe";
const char kListSeparator = ';';
#else
const std::string kProgramFile = "quillmark-planted";
const char kListSeparator = ':';
#endif

// A program of the name in each folder: a copy of the OpenOCD double, which runs.
void PlantPrograms(std::initializer_list<std::string> folders) {
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(test::PathFromUtf8(folder));
        std::filesystem::copy_file(test::PathFromUtf8(test::OpenOcdDouble()),
                                   test::PathFromUtf8(folder) / test::PathFromUtf8(kProgramFile));
    }
}

// A program is looked for in the absolute PATH entries alone, in their order: never in the
// current folder, whether PATH is empty, names it or holds relative or quoted entries.
TEST(ProgrammerPlatform, ProgramsAreFoundOnlyInAbsolutePathEntries) {
    const test::TempFolder folder;
    const std::string here = folder.File("here");
    const std::string first = folder.File("first");
    const std::string second = folder.File("second");
    PlantPrograms({here, folder.File("here/sub"), first, second});
    const test::ScopedCurrentFolder inHere(here);
    const std::string s(1, kListSeparator);
    const std::string inFirst = first + kPathDelimiter + kProgramFile;
    const struct {
        std::string path;
        std::string found;
    } cases[] = {
        {"", ""},
        {".", ""},
        {"sub", ""},
        {"." + s + "sub" + s, ""},
        {first, inFirst},
        {"." + s + first + s + second, inFirst},
        {second + s + first, second + kPathDelimiter + kProgramFile},
        {first + kPathDelimiter, inFirst},
#ifdef _WIN32
        {"\"" + first + "\"", inFirst},
        {"\\no-such-drive-relative" + s + first, inFirst},
#endif
    };
    const char* saved = std::getenv("PATH");
    const std::string path = saved != nullptr ? saved : "";
    for (const auto& c : cases) {
        test::SetEnvironment("PATH", c.path);
        EXPECT_EQ(platform::FindProgramOnPath("quillmark-planted"), c.found) << c.path;
    }
#ifndef _WIN32
    // Without PATH the system's own folders are searched, as the shell does.
    test::ClearEnvironment("PATH");
    EXPECT_EQ(platform::FindProgramOnPath("quillmark-planted"), "");
    EXPECT_EQ(platform::FindProgramOnPath("sh"), "/usr/bin/sh");
#endif
    test::SetEnvironment("PATH", path);
}

#ifdef _WIN32
// What the library needs comes from the library's own folder, whatever the current directory.
TEST(ProgrammerPlatform, LoaderFindsALibrarysSiblingInItsOwnFolderFromAnyCurrentDirectory) {
    test::FakeInstallation installation(test::kSiblingDouble);
    std::string reason;
    const platform::LibraryHandle library = platform::OpenSharedLibrary(installation.LibraryPath(), reason);
    ASSERT_NE(library, nullptr) << reason;
    platform::CloseSharedLibrary(library);
    EXPECT_EQ(installation.Calls().front(),
              "load cwd=" + platform::GetWorkingDirectory() + " sibling=" + test::SiblingFileName());
}

// Once the search is restricted, a library named without its folder is no longer taken
// from the current directory.
TEST(ProgrammerPlatform, RestrictedLibrarySearchLeavesOutTheCurrentDirectory) {
    test::FakeInstallation installation;
    const test::ScopedCurrentFolder inLibraryFolder(installation.LibraryFolder());
    const std::wstring name = WideFromUtf8(test::kLibraryFileName);
    const HMODULE unrestricted = LoadLibraryW(name.c_str());
    ASSERT_NE(unrestricted, nullptr);
    FreeLibrary(unrestricted);

    platform::RestrictLibrarySearch();
    const HMODULE restricted = LoadLibraryW(name.c_str());
    EXPECT_EQ(restricted, nullptr);
    if (restricted != nullptr) FreeLibrary(restricted);
}
#endif

}  // namespace
}  // namespace quillmark
