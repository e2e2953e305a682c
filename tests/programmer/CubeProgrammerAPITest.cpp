#include "CubeProgrammerAPI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "Error.h"
#include "FakeInstallation.h"
#include "Platform.h"
#include "ProgrammerTestPlatform.h"

namespace quillmark {
namespace {

using test::FakeInstallation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The double logs a callback merely as "set" or "null", so these three need a matching signature
// and an address but no body.
void NoProgress() {}
void NoMessage(std::int32_t, const wchar_t*) {}
void NoBar(std::int32_t, std::int32_t) {}

class CubeProgrammerAPITest : public ::testing::Test {
protected:
    // Loads the library and forgets the calls of loading.
    std::unique_ptr<TCubeProgrammerAPI> Load() {
        auto api = std::make_unique<TCubeProgrammerAPI>(FInstallation.LibraryPath());
        FInstallation.ClearCalls();
        return api;
    }

    // The one call that `call` made the library log.
    std::string OneCall(const std::function<void(TCubeProgrammerAPI&)>& call) {
        auto api = Load();
        call(*api);
        const auto calls = FInstallation.Calls();
        return calls.size() == 1 ? calls[0] : "calls: " + std::to_string(calls.size());
    }

    FakeInstallation FInstallation;
};

TEST_F(CubeProgrammerAPITest, LoadsFromTheLibraryFolderRestoresTheDirectoryAndUnloads) {
    const std::string before = platform::GetWorkingDirectory();
    {
        TCubeProgrammerAPI api(FInstallation.LibraryPath());
        EXPECT_EQ(platform::GetWorkingDirectory(), before);
    }
    EXPECT_THAT(FInstallation.Calls(), ElementsAre("load cwd=" + FInstallation.LibraryFolder(), "unload"));
}

// The message names the library, then gives the loader's reason.
TEST_F(CubeProgrammerAPITest, LibraryThatCannotBeLoadedRaisesLoadLibraryFailedWithTheReason) {
    const std::string before = platform::GetWorkingDirectory();
    const std::string missing = FInstallation.InLibraryFolder("absent.so");
    EXPECT_THAT(
        [&] { TCubeProgrammerAPI api(missing); },
        ThrowsMessage<Error>("LoadLibrary failed\r\n\r\n" + missing + "\r\n\r\n" + test::ReasonNoSuchLibrary(missing)));

    const std::string garbage = FInstallation.InLibraryFolder("garbage.so");
    test::WriteFile(garbage, 100);
    EXPECT_THAT(
        [&] { TCubeProgrammerAPI api(garbage); },
        ThrowsMessage<Error>("LoadLibrary failed\r\n\r\n" + garbage + "\r\n\r\n" + test::ReasonNotALibrary(garbage)));
    EXPECT_EQ(platform::GetWorkingDirectory(), before);
}

// Like the vendor's library, the double needs a library of its own folder and carries no
// RUNPATH; the process has no LD_LIBRARY_PATH (on Windows no PATH entry) leading there.
TEST_F(CubeProgrammerAPITest, LibraryFindsWhatItNeedsInItsOwnFolder) {
    FakeInstallation withSibling(test::kSiblingDouble);
    { TCubeProgrammerAPI api(withSibling.LibraryPath()); }
    EXPECT_THAT(
        withSibling.Calls(),
        ElementsAre("load cwd=" + withSibling.LibraryFolder() + " sibling=" + test::SiblingFileName(), "unload"));

    std::filesystem::remove(withSibling.SiblingPath());
    EXPECT_THAT([&] { TCubeProgrammerAPI api(withSibling.LibraryPath()); },
                ThrowsMessage<Error>("LoadLibrary failed\r\n\r\n" + withSibling.LibraryPath() + "\r\n\r\n" +
                                     test::ReasonDependencyMissing(test::SiblingFileName())));
}

#ifndef _WIN32
// A library that the loader can load by itself is loaded as it is, though a sibling cannot
// be loaded alone; otherwise the message gives the loader's reason for the library itself,
// and for a sibling without SONAME how to start the program so that the loader finds it.
TEST(CubeProgrammerAPILayoutTest, SiblingsTheLoaderFindsByItselfOrNot) {
    const std::string missing = ": cannot open shared object file: No such file or directory";
    const struct {
        const test::SiblingLayout& layout;
        std::string loadedSibling;  // empty when the library cannot be loaded
        std::string reason;         // after the folder's path, "<folder>" stands for it
    } cases[] = {
        {test::kUnderlinkedLayout, "libcubeprog-double-underlinked.so", ""},
        {test::kCycleLayout, "libcubeprog-double-cycle-a.so", ""},
        {test::kUnderlinkedWithoutRunpathLayout, "", "libcubeprog-double-underlinked.so" + missing},
        {test::kSonamelessLayout, "",
         "libcubeprog-double-sonameless.so" + missing +
             "\r\n\r\nThe loader cannot match <folder>/libcubeprog-double-sonameless.so"
             " to the name the library needs, as it has no SONAME. Start the program with "
             "LD_LIBRARY_PATH='<folder>' so that the loader finds it there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout.library);
        FakeInstallation installation(c.layout);
        if (!c.loadedSibling.empty()) {
            EXPECT_NO_THROW(TCubeProgrammerAPI api(installation.LibraryPath()));
            EXPECT_THAT(
                installation.Calls(),
                ElementsAre("load cwd=" + installation.LibraryFolder() + " sibling=" + c.loadedSibling, "unload"));
            continue;
        }
        std::string reason = c.reason;
        for (std::size_t at; (at = reason.find("<folder>")) != std::string::npos;)
            reason.replace(at, 8, installation.LibraryFolder());
        EXPECT_THAT(
            [&] { TCubeProgrammerAPI api(installation.LibraryPath()); },
            ThrowsMessage<Error>("LoadLibrary failed\r\n\r\n" + installation.LibraryPath() + "\r\n\r\n" + reason));
        EXPECT_THAT(installation.Calls(), ::testing::IsEmpty());
    }
}
#endif

TEST_F(CubeProgrammerAPITest, GetStLinkListRunsInTheLibraryFolderAndReturnsTheResultUntested) {
    FInstallation.Set("probes", "3");
    const std::string before = platform::GetWorkingDirectory();
    auto api = Load();
    PDebugConnectParameters list = nullptr;
    EXPECT_EQ(api->GetStLinkList(&list, 7), 3);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[1].serialNumber, "SN1");
    EXPECT_EQ(platform::GetWorkingDirectory(), before);

    FInstallation.Set("result.getStLinkList", "-4");
    EXPECT_EQ(api->GetStLinkList(&list, 0), -4);
    EXPECT_THAT(FInstallation.Calls(), ElementsAre("getStLinkList shared=7 cwd=" + FInstallation.LibraryFolder(),
                                                   "getStLinkList shared=0 cwd=" + FInstallation.LibraryFolder()));
}

// What each method hands the library, in the library's argument order and widths.
TEST_F(CubeProgrammerAPITest, EachMethodPassesItsArgumentsInOrder) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0xFE};
    std::uint32_t sectors[] = {3, 4};
    const struct {
        std::function<void(TCubeProgrammerAPI&)> call;
        std::string line;
    } cases[] = {
        {[](auto& api) {
             api.SetDisplayCallbacks({NoProgress, NoMessage, NoBar});
         },
         "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set"},
        {[](auto& api) {
             api.SetDisplayCallbacks({nullptr, NoMessage, nullptr});
         },
         "setDisplayCallbacks initProgressBar=null logMessage=set loadBar=null"},
        {[](auto& api) { api.DeleteInterfaceList(); }, "deleteInterfaceList"},
        {[](auto& api) { api.SetLoadersPath("/opt/st/bin"); }, "setLoadersPath path=\"/opt/st/bin\""},
        {[](auto& api) { api.SetLoadersPath(""); }, "setLoadersPath path=\"\""},
        {[](auto& api) { api.Disconnect(); }, "disconnect"},
        {[&](auto& api) { api.WriteMemory(0x24000000, bytes, 3); },
         "writeMemory address=0x24000000 size=3 data=01 02 FE"},
        {[](auto& api) { api.DeleteLoaders(); }, "deleteLoaders"},
        {[](auto& api) { api.RemoveExternalLoader(""); }, "removeExternalLoader path=\"\""},
        {[](auto& api) { api.SaveMemoryToFile(0x90000000, 0x100, "dump \u00E9\u20AC\U0001F600.bin"); },
         "saveMemoryToFile address=0x90000000 size=256 sFileName=\"dump \u00E9\u20AC\U0001F600.bin\""},
        {[](auto& api) { api.SaveMemoryToFile(0xFFFFFFFF, 0xFFFFFFFF, ""); },
         "saveMemoryToFile address=0xFFFFFFFF size=4294967295 sFileName=\"\""},
        {[](auto& api) { api.DownloadFile("image.bin", 0x08000000, 0, 1, ""); },
         "downloadFile filePath=\"image.bin\" address=0x08000000 skipErase=0x00000000 "
         "verify=0x00000001 binPath=\"\" fileSize=none"},
        {[](auto& api) { api.DownloadFile("", 0x08100000, 1, 0, "loader"); },
         "downloadFile filePath=\"\" address=0x08100000 skipErase=0x00000001 "
         "verify=0x00000000 binPath=\"loader\" fileSize=none"},
        {[&](auto& api) { api.SectorErase(sectors, 2); }, "sectorErase sectorNbr=2 Sectors=3,4"},
        {[](auto& api) { api.Reset(SOFTWARE_RESET); }, "reset rstMode=0x00000000"},
        {[](auto& api) { api.Reset(HARDWARE_RESET); }, "reset rstMode=0x00000001"},
        {[](auto& api) { api.Reset(CORE_RESET); }, "reset rstMode=0x00000002"},
    };
    for (const auto& c : cases) EXPECT_EQ(OneCall(c.call), c.line);
}

TEST_F(CubeProgrammerAPITest, ConnectStLinkPassesTheWholeRecordByValue) {
    auto api = Load();
    PDebugConnectParameters list = nullptr;
    api->GetStLinkList(&list, 0);
    TDebugConnectParameters record;
    std::memcpy(&record, list, sizeof record);
    record.connectionMode = UNDER_RESET_MODE;
    record.board[99] = 0;
    record.speed = 0;
    api->ConnectStLink(record);
    EXPECT_EQ(FInstallation.Calls().back(),
              "connectStLink index=0 dbgPort=1 connectionMode=2 resetMode=0 "
              "DBG_Sleep=1 speed=0 changed=76,303");
}

TEST_F(CubeProgrammerAPITest, LibraryBuffersComeBackThroughPointerArguments) {
    auto api = Load();
    std::uint8_t* data = nullptr;
    api->ReadMemory(0x08000010, &data, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0x10);
    EXPECT_EQ(data[3], 0x13);

    std::int32_t* cancel = api->GetCancelPointer();
    ASSERT_NE(cancel, nullptr);
    *cancel = 1;
    api->GetCancelPointer();

    PExternalLoader loader = nullptr;
    api->SetExternalLoaderPath("MX25L8006E.stldr", &loader);
    EXPECT_NE(loader, nullptr);
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAre("readMemory address=0x08000010 size=4", "getCancelPointer flag=0",
                            "getCancelPointer flag=1", "setExternalLoaderPath path=\"MX25L8006E.stldr\""));
}

TEST_F(CubeProgrammerAPITest, NoExternalLoaderRecordRaisesSetExternalLoaderPathFailed) {
    FInstallation.Set("externalLoader", "none");
    auto api = Load();
    PExternalLoader loader = reinterpret_cast<PExternalLoader>(&loader);  // not null before
    EXPECT_THAT([&] { api->SetExternalLoaderPath("", &loader); }, ThrowsMessage<Error>("SetExternalLoaderPath failed"));
    EXPECT_EQ(loader, nullptr);
}

TEST_F(CubeProgrammerAPITest, NonZeroResultsRaiseFailedWithTheSignedCode) {
    std::uint8_t* data = nullptr;
    std::uint32_t sector = 0;
    const struct {
        const char* entry;
        const char* code;
        std::function<void(TCubeProgrammerAPI&)> call;
        const char* message;
    } cases[] = {
        {"connectStLink", "-1", [](auto& api) { api.ConnectStLink(TDebugConnectParameters{}); },
         "ConnectStLink failed (-1)"},
        {"readMemory", "7", [&](auto& api) { api.ReadMemory(0, &data, 1); }, "ReadMemory failed (7)"},
        {"writeMemory", "-2147483648", [&](auto& api) { api.WriteMemory(0, data, 0); },
         "WriteMemory failed (-2147483648)"},
        {"saveMemoryToFile", "2", [](auto& api) { api.SaveMemoryToFile(0, 0, "f"); }, "SaveMemoryToFile failed (2)"},
        {"downloadFile", "-6", [](auto& api) { api.DownloadFile("f", 0, 0, 1, ""); }, "DownloadFile failed (-6)"},
        {"sectorErase", "1", [&](auto& api) { api.SectorErase(&sector, 1); }, "SectorErase failed (1)"},
        {"reset", "-3", [](auto& api) { api.Reset(CORE_RESET); }, "Reset failed (-3)"},
    };
    auto api = Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        FInstallation.Set(std::string("result.") + c.entry, c.code);
        EXPECT_THAT([&] { c.call(*api); }, ThrowsMessage<Error>(c.message));
        // The library stays loaded and the object usable.
        FInstallation.Set(std::string("result.") + c.entry, "0");
        EXPECT_NO_THROW(c.call(*api));
    }
}

TEST_F(CubeProgrammerAPITest, EveryMethodOfAnAbsentEntryPointRaisesMissingAndCallsNothing) {
    FakeInstallation empty(test::kEmptyDouble);
    // Construction succeeds although the library has none of the entry points; the error comes
    // when a method is called. Declared after `empty`, the object is destroyed first, while the
    // folder and the environment variable still exist.
    TCubeProgrammerAPI api(empty.LibraryPath());
    std::uint8_t* data = nullptr;
    std::uint32_t sector = 0;
    PDebugConnectParameters list = nullptr;
    PExternalLoader loader = nullptr;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { api.SetDisplayCallbacks({}); }, "SetDisplayCallbacks missing"},
        {[&] { api.GetStLinkList(&list, 0); }, "GetStLinkList missing"},
        {[&] { api.DeleteInterfaceList(); }, "DeleteInterfaceList missing"},
        {[&] { api.SetLoadersPath(""); }, "SetLoadersPath missing"},
        {[&] { api.ConnectStLink({}); }, "ConnectStLink missing"},
        {[&] { api.Disconnect(); }, "Disconnect missing"},
        {[&] { api.ReadMemory(0, &data, 0); }, "ReadMemory missing"},
        {[&] { api.WriteMemory(0, data, 0); }, "WriteMemory missing"},
        {[&] { api.SetExternalLoaderPath("", &loader); }, "SetExternalLoaderPath missing"},
        {[&] { api.DeleteLoaders(); }, "DeleteLoaders missing"},
        {[&] { api.RemoveExternalLoader(""); }, "RemoveExternalLoader missing"},
        {[&] { api.GetCancelPointer(); }, "GetCancelPointer missing"},
        {[&] { api.SaveMemoryToFile(0, 0, ""); }, "SaveMemoryToFile missing"},
        {[&] { api.DownloadFile("", 0, 0, 0, ""); }, "DownloadFile missing"},
        {[&] { api.SectorErase(&sector, 1); }, "SectorErase missing"},
        {[&] { api.Reset(HARDWARE_RESET); }, "Reset missing"},
    };
    for (const auto& [call, message] : cases) EXPECT_THAT(call, ThrowsMessage<Error>(message));
    // The load line is still there because this test does not go through Load, and "unload" is
    // not, as `api` is alive. Nothing else may stand in the log.
    EXPECT_THAT(empty.Calls(), ElementsAre("load cwd=" + empty.LibraryFolder()));
}

TEST_F(CubeProgrammerAPITest, LibraryLackingSomeEntryPointsLoadsAndTheOthersWork) {
    FakeInstallation partial(test::kPartialDouble);
    TCubeProgrammerAPI api(partial.LibraryPath());
    EXPECT_THAT([&] { api.DownloadFile("image.bin", 0x08000000, 0, 1, ""); },
                ThrowsMessage<Error>("DownloadFile missing"));
    EXPECT_THAT([&] { api.Reset(HARDWARE_RESET); }, ThrowsMessage<Error>("Reset missing"));
    // Called after two failures on the same object, so an absent entry point must not spoil those
    // that are present.
    api.Disconnect();
    EXPECT_THAT(partial.Calls(), ElementsAre("load cwd=" + partial.LibraryFolder(), "disconnect"));
}

}  // namespace
}  // namespace quillmark
