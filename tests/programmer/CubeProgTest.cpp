#include "CubeProg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "Error.h"
#include "FakeInstallation.h"
#include "Platform.h"
#include "ProgrammerTestPlatform.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::FakeInstallation;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// The connect with reset mode 0: the probe's record with the modes for a hardware reset.
constexpr const char* kHardwareResetConnect =
    "connectStLink index=0 dbgPort=1 connectionMode=2 resetMode=1 DBG_Sleep=0 speed=0 changed=76,80";

class CubeProgTest : public ::testing::Test {
protected:
    // The calls of a successful Open up to the connect.
    std::vector<std::string> OpenCalls(const std::string& connect) const {
        return {"load cwd=" + FInstallation.LibraryFolder(),
                "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set",
                "getStLinkList shared=0 cwd=" + FInstallation.LibraryFolder(),
                "setLoadersPath path=\"" + FInstallation.FilePath("bin") + "\"", connect};
    }

    // The calls of an Open with reset mode 0 and the Close after it.
    std::vector<std::string> OpenAndCloseCalls() const {
        auto calls = OpenCalls(kHardwareResetConnect);
        calls.insert(calls.end(), {"disconnect", "deleteInterfaceList", "unload"});
        return calls;
    }

    FakeInstallation FInstallation;
};

TEST_F(CubeProgTest, OpenAndCloseMakeTheLibraryCallsInOrder) {
    // The folder is taken with or without its trailing delimiter.
    for (const std::string& folder : {FInstallation.Folder(), FInstallation.FolderWithDelimiter()}) {
        FInstallation.ClearCalls();
        TCubeProg cubeProg(folder, 0);
        cubeProg.Open();
        cubeProg.Close();
        EXPECT_THAT(FInstallation.Calls(), ElementsAreArray(OpenAndCloseCalls()));
    }
}

// The folder is resolved against the current directory before the library loads with its
// own folder as the current directory.
TEST_F(CubeProgTest, RelativeFolderLoadsTheLibraryOfTheCurrentDirectory) {
    const test::ScopedCurrentFolder inParent(FInstallation.ParentFolder());
    TCubeProg cubeProg(FInstallation.Name(), 0);
    cubeProg.Open();
    cubeProg.Close();
    EXPECT_THAT(FInstallation.Calls(), ElementsAreArray(OpenAndCloseCalls()));
}

// An older library lists records that end at board: the connect reads nothing past the
// first one and passes DBG_Sleep and speed as 0, which such a library ignores.
TEST_F(CubeProgTest, OlderLibrarysShorterRecordIsNotReadPast) {
    FInstallation.Set("probeList", "old");
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    EXPECT_EQ(FInstallation.Calls().back(), kHardwareResetConnect);
    EXPECT_EQ(cubeProg.SerialNumber(), "SN0");
    cubeProg.Close();
}

// Only the two mode bytes change; the probe list gives connectionMode 1 and resetMode 0.
TEST_F(CubeProgTest, ResetModeSetsTheConnectModesAndWhatResetSends) {
    const struct {
        std::uint8_t resetMode;
        const char* connect;
        std::vector<std::string> reset;
    } cases[] = {
        {0,
         "connectStLink index=0 dbgPort=1 connectionMode=2 resetMode=1 DBG_Sleep=0 speed=0 changed=76,80",
         {"reset rstMode=0x00000001"}},
        {1,
         "connectStLink index=0 dbgPort=1 connectionMode=0 resetMode=0 DBG_Sleep=0 speed=0 changed=76",
         {"reset rstMode=0x00000000"}},
        {2,
         "connectStLink index=0 dbgPort=1 connectionMode=0 resetMode=2 DBG_Sleep=0 speed=0 changed=76,80",
         {"reset rstMode=0x00000002"}},
        {3, "connectStLink index=0 dbgPort=1 connectionMode=1 resetMode=0 DBG_Sleep=0 speed=0 changed=none", {}},
        {255, "connectStLink index=0 dbgPort=1 connectionMode=1 resetMode=0 DBG_Sleep=0 speed=0 changed=none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.resetMode});
        TCubeProg cubeProg(FInstallation.Folder(), c.resetMode);
        cubeProg.Open();
        EXPECT_EQ(FInstallation.Calls().back(), c.connect);
        FInstallation.ClearCalls();
        cubeProg.Reset();
        EXPECT_THAT(FInstallation.Calls(), ElementsAreArray(c.reset));
        cubeProg.Close();
        FInstallation.ClearCalls();
    }
}

TEST_F(CubeProgTest, NoProbeRaisesAdapterNotFoundAndClosesWithoutDisconnect) {
    for (const auto& [key, value] : {std::pair{"probes", "0"}, std::pair{"probeList", "null"}}) {
        SCOPED_TRACE(key);
        FInstallation.Set(key, value);
        FInstallation.ClearCalls();
        TCubeProg cubeProg(FInstallation.Folder(), 0);
        EXPECT_THAT([&] { cubeProg.Open(); }, ThrowsMessage<Error>("ST-LINK adapter not found"));
        EXPECT_THAT(FInstallation.Calls(),
                    ElementsAre("load cwd=" + FInstallation.LibraryFolder(),
                                "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set",
                                "getStLinkList shared=0 cwd=" + FInstallation.LibraryFolder(), "deleteInterfaceList",
                                "unload"));
        FInstallation.Set("probes", "1");
        FInstallation.Set("probeList", "given");
    }
}

TEST_F(CubeProgTest, FailedConnectClosesWithoutDisconnect) {
    FInstallation.Set("result.connectStLink", "-1");
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    EXPECT_THAT([&] { cubeProg.Open(); }, ThrowsMessage<Error>("ConnectStLink failed (-1)"));
    auto expected = OpenCalls(kHardwareResetConnect);
    expected.insert(expected.end(), {"deleteInterfaceList", "unload"});
    EXPECT_THAT(FInstallation.Calls(), ElementsAreArray(expected));
    // Back in Created: nothing reaches the library any more.
    FInstallation.ClearCalls();
    EXPECT_THAT([&] { cubeProg.Reset(); }, ThrowsMessage<Error>("ST-LINK no connection"));
    cubeProg.Close();
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

TEST_F(CubeProgTest, LibraryThatCannotBeLoadedLeavesNothingToClose) {
    TCubeProg cubeProg(FInstallation.FilePath("elsewhere"), 0);
    const std::string library = test::LibraryPathUnder(FInstallation.FilePath("elsewhere"));
    EXPECT_THAT([&] { cubeProg.Open(); }, ThrowsMessage<Error>("LoadLibrary failed\r\n\r\n" + library + "\r\n\r\n" +
                                                               test::ReasonNoSuchLibrary(library)));
    EXPECT_NO_THROW(cubeProg.Close());
}

TEST_F(CubeProgTest, ProbeDetailsComeFromTheFirstProbe) {
    FInstallation.Set("probes", "2");
    FInstallation.Set("probe.0.serialNumber", "004A00343137510F33333639");
    FInstallation.Set("probe.0.frequency", "-24000");
    FInstallation.Set("probe.1.serialNumber", "SECOND");
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    EXPECT_EQ(cubeProg.SerialNumber(), "004A00343137510F33333639");
    EXPECT_EQ(cubeProg.FirmwareVersion(), "V3J7M2");
    EXPECT_EQ(cubeProg.TargetVoltage(), "3.24");
    EXPECT_EQ(cubeProg.Frequency(), -24000);
    cubeProg.Close();
}

TEST_F(CubeProgTest, TextFieldsWithoutNulGiveTheWholeField) {
    const std::string serial33 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
    const std::string firmware20 = "V3J7M2-0123456789ABC";
    FInstallation.Set("probe.0.serialNumber", serial33 + "overflow");
    FInstallation.Set("probe.0.firmwareVersion", firmware20 + "overflow");
    FInstallation.Set("probe.0.targetVoltage", "3.245overflow");
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    EXPECT_EQ(cubeProg.SerialNumber(), serial33);
    EXPECT_EQ(cubeProg.FirmwareVersion(), firmware20);
    EXPECT_EQ(cubeProg.TargetVoltage(), "3.245");
    cubeProg.Close();
}

TEST_F(CubeProgTest, OperationsOutsideConnectedRaiseNoConnectionAndCallNothing) {
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    std::uint8_t byte = 0;
    const std::function<void()> guarded[] = {
        [&] { cubeProg.SerialNumber(); },
        [&] { cubeProg.FirmwareVersion(); },
        [&] { cubeProg.TargetVoltage(); },
        [&] { cubeProg.Frequency(); },
        [&] { cubeProg.ReadMemory(0x08000000, 1, &byte); },
        [&] { cubeProg.WriteMemory(0x08000000, 1, &byte); },
        [&] { cubeProg.ReadMemory("dump.bin", 0x08000000, 1); },
        [&] { cubeProg.WriteMemory("image.bin", 0x08000000, false, true); },
        [&] { cubeProg.EraseSectors(0, 1); },
        [&] { cubeProg.SetExternalLoader("loader.stldr"); },
        [&] { cubeProg.Cancel(); },
        [&] { cubeProg.Reset(); },
    };
    const auto expectAllRefused = [&] {
        for (const auto& call : guarded) EXPECT_THAT(call, ThrowsMessage<Error>("ST-LINK no connection"));
    };
    expectAllRefused();  // before Open
    cubeProg.Open();
    cubeProg.Close();
    FInstallation.ClearCalls();
    expectAllRefused();  // after Close
    cubeProg.Close();    // a second Close does nothing
    EXPECT_THAT(FInstallation.Calls(), IsEmpty());
}

TEST_F(CubeProgTest, ConnectedOperationsReachTheLibrary) {
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    FInstallation.ClearCalls();

    std::uint8_t read[3] = {};
    cubeProg.ReadMemory(0x08000020, 3, read);
    EXPECT_EQ(read[0], 0x20);
    EXPECT_EQ(read[2], 0x22);
    const std::uint8_t written[] = {0xAA, 0x55};
    cubeProg.WriteMemory(0x24000000, 2, written);
    cubeProg.ReadMemory("dump.bin", 0x90000000, 4096);
    cubeProg.WriteMemory("image.bin", 0x08000000, true, false);
    cubeProg.EraseSectors(5, 3);
    cubeProg.EraseSectors(9, 0);
    cubeProg.SetExternalLoader("MX25L8006E.stldr");
    cubeProg.Cancel();
    cubeProg.Cancel();
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAre("readMemory address=0x08000020 size=3", "writeMemory address=0x24000000 size=2 data=AA 55",
                            "saveMemoryToFile address=0x90000000 size=4096 sFileName=\"dump.bin\"",
                            "downloadFile filePath=\"image.bin\" address=0x08000000 skipErase=0x00000001 "
                            "verify=0x00000000 binPath=\"\" fileSize=none",
                            "sectorErase sectorNbr=3 Sectors=5,6,7", "setExternalLoaderPath path=\"MX25L8006E.stldr\"",
                            "getCancelPointer flag=0", "getCancelPointer flag=1"));
    cubeProg.Close();
}

// The double's flash, as the chip's, programs a 16-byte flash word once after its erase,
// whatever was written: a word programmed with all FF or only partly written takes no second
// program, in a later session too, until its sector is erased; the library's own erase (no
// skipErase) makes its words writable again. A flash file written anew is erased wherever
// it holds FF.
TEST_F(CubeProgTest, DoublesFlashProgramsEachFlashWordOnceAfterItsErase) {
    FInstallation.HoldImage({});
    // Word `word` of the flash's start: `count` bytes of `value`, the rest erased.
    const auto word = [](std::uint8_t value, std::size_t count = 16) {
        test::Bytes bytes(16, 0xFF);
        std::fill_n(bytes.begin(), count, value);
        return bytes;
    };
    const auto words = [](const std::vector<test::Bytes>& parts) {
        test::Bytes bytes;
        for (const test::Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    const test::Bytes erased = word(0xFF);
    // Writes `size` bytes of `value` at the flash's start + `offset`.
    const auto write = [&](std::uint32_t offset, std::size_t size, std::uint8_t value, bool skipErase) {
        return [=, this](TCubeProg& cubeProg) {
            const std::string file = FInstallation.FilePath("words.bin");
            test::WriteBytes(file, test::Bytes(size, value));
            cubeProg.WriteMemory(file, 0x08000000 + offset, skipErase, true);
        };
    };
    const struct {
        const char* step;
        std::function<void(TCubeProg&)> run;
        bool refused;
        test::Bytes firstWords;  // the first three flash words afterwards
    } steps[] = {
        {"FF into erased word 0", write(0x00, 16, 0xFF, true), false, words({erased, erased, erased})},
        {"word 0, programmed with FF", write(0x00, 16, 0x12, true), true, words({erased, erased, erased})},
        {"half of word 1", write(0x10, 8, 0x34, true), false, words({erased, word(0x34, 8), erased})},
        {"word 1, partly programmed", write(0x10, 16, 0x56, true), true, words({erased, word(0x34, 8), erased})},
        {"words 1 and 2, word 1 programmed", write(0x10, 32, 0x56, true), true, words({erased, word(0x34, 8), erased})},
        {"erased word 2", write(0x20, 16, 0x78, true), false, words({erased, word(0x34, 8), word(0x78)})},
        {"sector 0 erased", [](TCubeProg& cubeProg) { cubeProg.EraseSectors(0, 1); }, false,
         words({erased, erased, erased})},
        {"word 0 after the erase", write(0x00, 16, 0x12, true), false, words({word(0x12), erased, erased})},
        {"word 0 through the library's erase", write(0x00, 16, 0x9A, false), false,
         words({word(0x9A), erased, erased})},
        {"FF into word 1 again", write(0x10, 16, 0xFF, true), false, words({word(0x9A), erased, erased})},
        {"a flash file written anew", [&](TCubeProg&) { FInstallation.HoldImage({}); }, false,
         words({erased, erased, erased})},
        {"word 1, erased in the new file", write(0x10, 16, 0x34, true), false, words({erased, word(0x34), erased})},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        TCubeProg cubeProg(FInstallation.Folder(), 0);
        cubeProg.Open();
        if (step.refused)
            EXPECT_THAT([&] { step.run(cubeProg); }, ThrowsMessage<Error>("DownloadFile failed (-6)"));
        else
            EXPECT_NO_THROW(step.run(cubeProg));
        test::Bytes read(48);
        cubeProg.ReadMemory(0x08000000, 48, read.data());
        EXPECT_EQ(read, step.firstWords);
        cubeProg.Close();
    }
}

// A crash inside the library ends the helper that runs it, not this process. The call
// raises what happened; later calls that would reach the device raise that they were
// skipped, and the close has nothing left to do. The helper is waited for at once.
TEST_F(CubeProgTest, LibraryCrashIsToldOnceLaterCallsAreSkippedAndNoHelperIsLeft) {
    const std::string crashInWrite =
        "the programmer library crashed during the write; the device may hold a partial image";
    const struct {
        const char* entry;
        std::string message;
    } cases[] = {
        {"getStLinkList", "the programmer library crashed during GetStLinkList"},
        {"connectStLink", "the programmer library crashed during ConnectStLink"},
        {"downloadFile", crashInWrite},
        {"reset", "the programmer library crashed during Reset"},
    };
    const int childrenBefore = test::ChildProcessCount();
    for (const auto& c : cases) {
        FInstallation.Set("crash", c.entry);
        FInstallation.ClearCalls();
        {
            TCubeProg cubeProg(FInstallation.Folder(), 0);
            const auto upload = [&] {
                cubeProg.Open();
                cubeProg.WriteMemory("image.bin", 0x08000000, false, true);
                cubeProg.Reset();
            };
            EXPECT_THAT(upload, ThrowsMessage<Error>(c.message)) << c.entry;
            if (std::string(c.entry) == "downloadFile") {
                EXPECT_THAT([&] { cubeProg.Reset(); },
                            ThrowsMessage<Error>("Reset skipped: the programmer library had crashed"));
            }
            EXPECT_NO_THROW(cubeProg.Close()) << c.entry;
            EXPECT_EQ(test::ChildProcessCount(), childrenBefore) << c.entry;
        }
        const auto calls = FInstallation.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), std::string("crash in ") + c.entry) << "nothing reached the library after it";
    }
}

// The library may change the current folder and leave it so; that happens in the helper,
// and this process keeps its own.
TEST_F(CubeProgTest, LibraryChangingTheCurrentFolderLeavesOursAsItWas) {
    FInstallation.Set("chdir", FInstallation.LibraryFolder());
    const std::string before = platform::GetWorkingDirectory();
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    cubeProg.WriteMemory("image.bin", 0x08000000, false, true);
    EXPECT_EQ(platform::GetWorkingDirectory(), before);
    cubeProg.WriteMemory("image.bin", 0x08000000, false, true);
    cubeProg.Close();
    EXPECT_EQ(platform::GetWorkingDirectory(), before);
    EXPECT_THAT(FInstallation.Calls(),
                ::testing::Contains(::testing::StartsWith("downloadFile filePath=\"image.bin\"")));
}

// What a connection's library reported, as "current/total".
class RecordedProgress {
public:
    TCubeProg::LibraryProgress Receiver() {
        return [this](std::int32_t current, std::int32_t total) {
            const std::lock_guard lock(FMutex);
            FEvents.push_back(std::to_string(current) + "/" + std::to_string(total));
        };
    }
    std::vector<std::string> Events() const {
        const std::lock_guard lock(FMutex);
        return FEvents;
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::string> FEvents;
};

// The double calls the three callbacks while downloadFile runs.
TEST_F(CubeProgTest, DisplayCallbacksWriteDebugLinesOnlyWithTheSwitchAndTellTheConnectionsProgress) {
    TCubeProg cubeProg(FInstallation.Folder(), 0);
    cubeProg.Open();
    RecordedProgress progress;
    cubeProg.FollowProgress(progress.Receiver());
    const auto write = [&] { cubeProg.WriteMemory("image.bin", 0x08000000, false, true); };
    EXPECT_EQ(test::CapturedDebugOutput(write), "");

    test::SetEnvironment("QUILLMARK_DEBUG_OUTPUT", "1");
    EXPECT_EQ(test::CapturedDebugOutput(write),
              "InitProgressBar\nLogMessage 1 Download in Progress:\nLoadBar 50 100\nLoadBar 100 100\n");
    test::ClearEnvironment("QUILLMARK_DEBUG_OUTPUT");
    cubeProg.FollowProgress({});
    write();  // followed no more
    EXPECT_THAT(progress.Events(), ElementsAre("0/0", "50/100", "100/100", "0/0", "50/100", "100/100"));
    cubeProg.Close();
}

// Two connections writing at the same time, each in a thread of its own: the callbacks
// carry no context, yet each connection is told only its own library's progress. Both
// writes are held in the middle until each has reported its first half.
TEST_F(CubeProgTest, ConnectionsInTwoThreadsEachFollowTheirOwnProgress) {
    const std::string hold = FInstallation.FilePath("hold");
    test::WriteFile(hold, 0);
    FInstallation.Set("hold", hold);
    std::array<RecordedProgress, 2> progress;
    const auto upload = [&](RecordedProgress& mine) {
        TCubeProg cubeProg(FInstallation.Folder(), 0);
        cubeProg.Open();
        cubeProg.FollowProgress(mine.Receiver());
        cubeProg.WriteMemory("image.bin", 0x08000000, false, true);
        cubeProg.Close();
    };
    {
        std::jthread first(upload, std::ref(progress[0]));
        std::jthread second(upload, std::ref(progress[1]));
        const auto halfway = [&](const RecordedProgress& one) { return one.Events().size() >= 2; };
        for (int waited = 0; waited < 500 && !(halfway(progress[0]) && halfway(progress[1])); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Windows refuses the removal while a helper has the file open to look for it.
        const std::filesystem::path held = test::PathFromUtf8(hold);
        std::error_code refused;
        for (int tried = 0; tried < 500 && std::filesystem::exists(held); ++tried)
            if (!std::filesystem::remove(held, refused)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const RecordedProgress& one : progress) EXPECT_THAT(one.Events(), ElementsAre("0/0", "50/100", "100/100"));
}

}  // namespace
}  // namespace quillmark
