#include "UploadProcedure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Error.h"
#include "FakeInstallation.h"
#include "ProgrammerTestPlatform.h"
#include "UploadRecordingHost.h"

namespace quillmark {
namespace {

using test::FakeInstallation;
using test::UploadRecordingHost;
using ::testing::ElementsAreArray;
using ::testing::ThrowsMessage;
using Lines = std::vector<std::string>;

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Entries in angle brackets are not log lines but other events of the host, kept in the same list
// so that their order among the lines is checked too.
const Lines kConnect = {"<busy>", "UPLOAD ...", "", "ST-LINK connect ..."};
const Lines kDetails = {"",
                        "Serial Number    = SN0",
                        "Firmware Version = V3J7M2",
                        "Target Voltage   = 3.24",
                        "Frequency        = 24000 kHz",
                        ""};
// The line is logged even when no reset call follows, as the test with reset mode -1 shows.
const Lines kReset = {"", "ST-LINK reset ..."};
const Lines kDisconnect = {"", "ST-LINK disconnect ..."};
const Lines kDone = {"", "DONE", "<idle>", "<box DONE>"};

// The message stays one entry even if it holds line breaks. Unlike in kDone, the host turns idle
// before the closing lines are logged.
Lines ErrorReport(const std::string& message) { return {"<idle>", "", "ERROR", "", message}; }

class UploadProcedureTest : public ::testing::Test {
protected:
    UploadProcedureTest() { test::WriteFile(FImage, 131072); }

    // Runs the procedure; a failure must carry `message`.
    void Upload(int resetMode, const std::string& message = "") {
        const UploadFields fields{FImage, FInstallation.Folder(), resetMode};
        if (message.empty())
            RunUploadProcedure(fields, FHost);
        else
            EXPECT_THAT([&] { RunUploadProcedure(fields, FHost); }, ThrowsMessage<Error>(message));
    }

    Lines OpenCalls(const std::string& modes = "connectionMode=2 resetMode=1 DBG_Sleep=0 speed=0 changed=76,80") const {
        return {"load cwd=" + FInstallation.LibraryFolder(),
                "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set",
                "getStLinkList shared=0 cwd=" + FInstallation.LibraryFolder(),
                "setLoadersPath path=\"" + FInstallation.FilePath("bin") + "\"",
                "connectStLink index=0 dbgPort=1 " + modes};
    }

    std::string DownloadCall(std::size_t size) const {
        return "downloadFile filePath=\"" + FImage +
               "\" address=0x08000000 skipErase=0x00000000 verify=0x00000001 binPath=\"\" fileSize=" +
               std::to_string(size);
    }

    // The order after a connection was made: the probe is let go before the list it came from, and
    // the library is unloaded last, since the first two are calls into it.
    const Lines kCloseCalls = {"disconnect", "deleteInterfaceList", "unload"};

    FakeInstallation FInstallation;
    std::string FImage = FInstallation.FilePath("patched.bin");
    UploadRecordingHost FHost;
};

TEST_F(UploadProcedureTest, WritesTheImageResetsDisconnectsAndEndsWithDone) {
    Upload(0);
    EXPECT_THAT(
        FHost.events,
        ElementsAreArray(Join({kConnect, kDetails, {"WRITE 08000000 - 0801FFFF ..."}, kReset, kDisconnect, kDone})));
    EXPECT_THAT(
        FInstallation.Calls(),
        ElementsAreArray(Join({OpenCalls(), {DownloadCall(131072)}, {"reset rstMode=0x00000001"}, kCloseCalls})));
}

TEST_F(UploadProcedureTest, EmptyFileEndsTheWriteLineBeforeTheStartAndIsStillWritten) {
    test::WriteFile(FImage, 0);
    Upload(2);
    EXPECT_THAT(
        FHost.events,
        ElementsAreArray(Join({kConnect, kDetails, {"WRITE 08000000 - 07FFFFFF ..."}, kReset, kDisconnect, kDone})));
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAreArray(Join({OpenCalls("connectionMode=0 resetMode=2 DBG_Sleep=0 speed=0 changed=76,80"),
                                       {DownloadCall(0)},
                                       {"reset rstMode=0x00000002"},
                                       kCloseCalls})));
}

TEST_F(UploadProcedureTest, NoSelectionKeepsTheProbeModesAndSendsNoReset) {
    Upload(-1);
    EXPECT_THAT(
        FHost.events,
        ElementsAreArray(Join({kConnect, kDetails, {"WRITE 08000000 - 0801FFFF ..."}, kReset, kDisconnect, kDone})));
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAreArray(Join({OpenCalls("connectionMode=1 resetMode=0 DBG_Sleep=0 speed=0 changed=none"),
                                       {DownloadCall(131072)},
                                       kCloseCalls})));
}

TEST_F(UploadProcedureTest, NoProbeReportsAdapterNotFoundWithoutResetOrDisconnect) {
    FInstallation.Set("probes", "0");
    Upload(0, "ST-LINK adapter not found");
    EXPECT_THAT(FHost.events, ElementsAreArray(Join({kConnect, ErrorReport("ST-LINK adapter not found")})));
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAreArray(Lines{"load cwd=" + FInstallation.LibraryFolder(),
                                       "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set",
                                       "getStLinkList shared=0 cwd=" + FInstallation.LibraryFolder(),
                                       "deleteInterfaceList", "unload"}));
}

TEST_F(UploadProcedureTest, MissingInstallationReportsLoadLibraryFailed) {
    const std::string library = test::LibraryPathUnder(FInstallation.FilePath("nowhere"));
    const std::string message =
        "LoadLibrary failed\r\n\r\n" + library + "\r\n\r\n" + test::ReasonNoSuchLibrary(library);
    const UploadFields fields{FImage, FInstallation.FilePath("nowhere"), 0};
    EXPECT_THAT([&] { RunUploadProcedure(fields, FHost); }, ThrowsMessage<Error>(message));
    EXPECT_THAT(FHost.events, ElementsAreArray(Join({kConnect, ErrorReport(message)})));
}

// The probe is connected by then: the target is reset unwritten and disconnected.
TEST_F(UploadProcedureTest, VanishedOutputFileResetsAndDisconnectsBeforeTheReport) {
    std::filesystem::remove(FImage);
    const std::string message = "Cannot open file \"" + FImage + "\". " + test::ReasonFileNotFound();
    Upload(0, message);
    EXPECT_THAT(FHost.events, ElementsAreArray(Join({kConnect, kDetails, kReset, kDisconnect, ErrorReport(message)})));
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAreArray(Join({OpenCalls(), {"reset rstMode=0x00000001"}, kCloseCalls})));
}

TEST_F(UploadProcedureTest, FailedWriteStillResetsAndDisconnects) {
    FInstallation.Set("result.downloadFile", "-5");
    Upload(0, "DownloadFile failed (-5)");
    EXPECT_THAT(FHost.events, ElementsAreArray(Join({kConnect,
                                                     kDetails,
                                                     {"WRITE 08000000 - 0801FFFF ..."},
                                                     kReset,
                                                     kDisconnect,
                                                     ErrorReport("DownloadFile failed (-5)")})));
    EXPECT_THAT(
        FInstallation.Calls(),
        ElementsAreArray(Join({OpenCalls(), {DownloadCall(131072)}, {"reset rstMode=0x00000001"}, kCloseCalls})));
}

TEST_F(UploadProcedureTest, FailedResetStillDisconnectsAndShowsNoDone) {
    FInstallation.Set("result.reset", "2");
    Upload(1, "Reset failed (2)");
    EXPECT_THAT(FHost.events, ElementsAreArray(Join({kConnect,
                                                     kDetails,
                                                     {"WRITE 08000000 - 0801FFFF ..."},
                                                     kReset,
                                                     kDisconnect,
                                                     ErrorReport("Reset failed (2)")})));
    EXPECT_THAT(FInstallation.Calls(),
                ElementsAreArray(Join({OpenCalls("connectionMode=0 resetMode=0 DBG_Sleep=0 speed=0 changed=76"),
                                       {DownloadCall(131072)},
                                       {"reset rstMode=0x00000000"},
                                       kCloseCalls})));
}

// A reset that fails after a failed write is told after the write's failure, which keeps
// its advice: the flash may hold a partial image. The disconnect still runs.
TEST_F(UploadProcedureTest, FailedResetAfterAFailedWriteIsToldAfterTheWrite) {
    FInstallation.Set("result.downloadFile", "-5");
    FInstallation.Set("result.reset", "9");
    const std::string message =
        "DownloadFile failed (-5)\nAdvice: the flash may now hold a partly written image: keep the device powered "
        "and the probe connected and upload again\nReset failed (9)";
    Upload(0, message);
    EXPECT_THAT(
        FHost.events,
        ElementsAreArray(
            Join({kConnect, kDetails, {"WRITE 08000000 - 0801FFFF ..."}, kReset, kDisconnect, ErrorReport(message)})));
    const Lines calls = FInstallation.Calls();
    EXPECT_THAT(Lines(calls.end() - 4, calls.end()),
                ElementsAreArray(Join({{"reset rstMode=0x00000001"}, kCloseCalls})));
}

}  // namespace
}  // namespace quillmark
