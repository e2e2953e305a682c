// Every failure at every step of Upload, from the vendor library's test double: a library
// that will not load, each entry point missing, each result that means failure, the image
// gone, and failures of the clean-ups while another failure is in flight. Each run must
// report the exact text, run every clean-up that its progress entered, in order, and end
// with the library unloaded, the window no longer busy and the current folder restored.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Common.h"
#include "Error.h"
#include "FakeInstallation.h"
#include "UploadProcedure.h"
#include "UploadRecordingHost.h"

namespace quillmark {
namespace {

using test::FakeInstallation;
using test::UploadRecordingHost;
using Lines = std::vector<std::string>;

// The double built without one entry point (see CMakeLists.txt).
std::string DoubleWithout(const std::string& entry) {
    // The entry name goes into the file name unchanged, so it must be spelled as the build spells
    // it: "reset" gives libcubeprog-double-without-reset.so.
    return std::string(QUILLMARK_SWEEP_DOUBLES) + "/libcubeprog-double-without-" + entry + ".so";
}

// How far a failing run got before it failed; it decides the host's lines.
enum class Reached { Open, Details, WriteLine };

// Builds the whole list of host lines for a failing run, since the test compares the list exactly.
// The start and the end are the same for each case; what stands between them depends on how far
// the run got, and the message closes the list.
Lines HostEvents(Reached reached, const std::string& message) {
    Lines events = {"<busy>", "UPLOAD ...", "", "ST-LINK connect ..."};
    const Lines details = {"",
                           "Serial Number    = SN0",
                           "Firmware Version = V3J7M2",
                           "Target Voltage   = 3.24",
                           "Frequency        = 24000 kHz",
                           ""};
    // Once the probe is connected, its details and the clean-up lines belong together: a run that
    // shows the first must show the second. The reset and disconnect lines are expected even when
    // that entry point is missing, because they announce the step before it is tried. Case "no
    // reset" has the line here but no reset among its calls.
    if (reached != Reached::Open) {
        events.insert(events.end(), details.begin(), details.end());
        // The end address is start plus size minus one: 0x08000000 + 131072 - 1 = 0x0801FFFF,
        // which fits the image size written by the test. The line needs that size, so a vanished
        // image fails before it, while a missing downloadFile fails after it.
        if (reached == Reached::WriteLine) events.push_back("WRITE 08000000 - 0801FFFF ...");
        events.insert(events.end(), {"", "ST-LINK reset ...", "", "ST-LINK disconnect ..."});
    }
    // The window must be idle again before the error is reported, so a clean-up that came after
    // the report would break this order.
    events.insert(events.end(), {"<idle>", "", "ERROR", "", message});
    return events;
}

struct Case {
    std::string name;
    std::string missingEntry;  // empty: the double with every entry point
    Lines scenario;            // "key value" lines for the double
    // May be left empty; otherwise it runs after the image is written and before the upload
    // starts.
    std::function<void(const FakeInstallation&, const std::string& image)> spoil;
    std::string message;  // "<image>" and "<library>" stand for those paths
    Reached reached;
    Lines calls;  // by short names, expanded below
};

std::string Expand(std::string text, const FakeInstallation& installation, const std::string& image) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"<image>", image}, {"<library>", installation.LibraryPath()}}) {
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    }
    return text;
}

// Turns short names into the lines that the double records, arguments included, so a case checks
// what was passed as well as the order. The load and list lines also pin the current folder to the
// library's folder during those calls.
Lines LibraryCalls(const Lines& names, const FakeInstallation& installation, const std::string& image) {
    const std::map<std::string, std::string> calls = {
        {"load", "load cwd=" + installation.LibraryFolder()},
        {"callbacks", "setDisplayCallbacks initProgressBar=set logMessage=set loadBar=set"},
        {"list", "getStLinkList shared=0 cwd=" + installation.LibraryFolder()},
        {"loaders", "setLoadersPath path=\"" + installation.Folder() + "/bin\""},
        {"connect", "connectStLink index=0 dbgPort=1 connectionMode=2 resetMode=1 DBG_Sleep=0 speed=0 changed=76,80"},
        {"download", "downloadFile filePath=\"" + image +
                         "\" address=0x08000000 skipErase=0x00000000 verify=0x00000001 binPath=\"\" fileSize=131072"},
        {"reset", "reset rstMode=0x00000001"},
    };
    Lines lines;
    // Names without an entry in the table, such as disconnect, deleteInterfaceList and unload, are
    // already the recorded line and pass through unchanged.
    for (const auto& name : names) lines.push_back(calls.contains(name) ? calls.at(name) : name);
    return lines;
}

// The calls up to and including connect. A connect that returns a failure code is still recorded,
// so those cases start with this list too.
const Lines kOpened = {"load", "callbacks", "list", "loaders", "connect"};

// Takes the first list by value, so the shared kOpened stays unchanged when a case extends it.
Lines Then(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(UploadSweep, EveryFailureAtEveryStep) {
    const auto vanish = [](const FakeInstallation&, const std::string& image) { std::filesystem::remove(image); };
    const auto junkLibrary = [](const FakeInstallation& installation, const std::string&) {
        test::WriteFile(installation.LibraryPath(), 4096);
    };
    const auto emptyLibrary = [](const FakeInstallation& installation, const std::string&) {
        test::WriteFile(installation.LibraryPath(), 0);
    };
    const auto noLibrary = [](const FakeInstallation& installation, const std::string&) {
        std::filesystem::remove(installation.LibraryPath());
    };
    const std::string kWriteFailedWithAdvice =
        "DownloadFile failed (-5)\nAdvice: the flash may now hold a partly written image: keep the device powered "
        "and the probe connected and upload again";
    const Case cases[] = {
        // Loading and opening: Close has nothing to disconnect.
        {"no library",
         "",
         {},
         noLibrary,
         "LoadLibrary failed\r\n\r\n<library>\r\n\r\n<library>: cannot open shared object file: No such file or "
         "directory",
         Reached::Open,
         {}},
        {"junk library",
         "",
         {},
         junkLibrary,
         "LoadLibrary failed\r\n\r\n<library>\r\n\r\n<library>: invalid ELF header",
         Reached::Open,
         {}},
        {"empty library",
         "",
         {},
         emptyLibrary,
         "LoadLibrary failed\r\n\r\n<library>\r\n\r\n<library>: file too short",
         Reached::Open,
         {}},
        {"no setDisplayCallbacks",
         "setDisplayCallbacks",
         {},
         {},
         "SetDisplayCallbacks missing",
         Reached::Open,
         {"load", "deleteInterfaceList", "unload"}},
        {"no getStLinkList",
         "getStLinkList",
         {},
         {},
         "GetStLinkList missing",
         Reached::Open,
         {"load", "callbacks", "deleteInterfaceList", "unload"}},
        {"no probe",
         "",
         {"probes 0"},
         {},
         "ST-LINK adapter not found",
         Reached::Open,
         {"load", "callbacks", "list", "deleteInterfaceList", "unload"}},
        {"probe list left null",
         "",
         {"probeList null"},
         {},
         "ST-LINK adapter not found",
         Reached::Open,
         {"load", "callbacks", "list", "deleteInterfaceList", "unload"}},
        {"no setLoadersPath",
         "setLoadersPath",
         {},
         {},
         "SetLoadersPath missing",
         Reached::Open,
         {"load", "callbacks", "list", "deleteInterfaceList", "unload"}},
        {"no connectStLink",
         "connectStLink",
         {},
         {},
         "ConnectStLink missing",
         Reached::Open,
         {"load", "callbacks", "list", "loaders", "deleteInterfaceList", "unload"}},
        {"connect fails",
         "",
         {"result.connectStLink -1"},
         {},
         "ConnectStLink failed (-1)",
         Reached::Open,
         Then(kOpened, {"deleteInterfaceList", "unload"})},
        {"connect fails with the largest code",
         "",
         {"result.connectStLink 2147483647"},
         {},
         "ConnectStLink failed (2147483647)",
         Reached::Open,
         Then(kOpened, {"deleteInterfaceList", "unload"})},
        // Connected: the target is reset and the probe disconnected before the report.
        {"image gone",
         "",
         {},
         vanish,
         "Cannot open file \"<image>\". No such file or directory",
         Reached::Details,
         Then(kOpened, {"reset", "disconnect", "deleteInterfaceList", "unload"})},
        {"no downloadFile",
         "downloadFile",
         {},
         {},
         "DownloadFile missing",
         Reached::WriteLine,
         Then(kOpened, {"reset", "disconnect", "deleteInterfaceList", "unload"})},
        {"write fails",
         "",
         {"result.downloadFile -5"},
         {},
         "DownloadFile failed (-5)",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "disconnect", "deleteInterfaceList", "unload"})},
        {"write fails with the smallest code",
         "",
         {"result.downloadFile -2147483648"},
         {},
         "DownloadFile failed (-2147483648)",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "disconnect", "deleteInterfaceList", "unload"})},
        {"no reset",
         "reset",
         {},
         {},
         "Reset missing",
         Reached::WriteLine,
         Then(kOpened, {"download", "disconnect", "deleteInterfaceList", "unload"})},
        {"reset fails",
         "",
         {"result.reset 2"},
         {},
         "Reset failed (2)",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "disconnect", "deleteInterfaceList", "unload"})},
        // A failing step of Close ends Close; the library is still unloaded with the connection.
        {"no disconnect",
         "disconnect",
         {},
         {},
         "Disconnect missing",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "unload"})},
        {"no deleteInterfaceList",
         "deleteInterfaceList",
         {},
         {},
         "DeleteInterfaceList missing",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "disconnect", "unload"})},
        // A clean-up that fails while a failure is in flight is told after it, the earlier
        // failure keeping its advice.
        {"write and reset fail",
         "",
         {"result.downloadFile -5", "result.reset 9"},
         {},
         kWriteFailedWithAdvice + "\nReset failed (9)",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "disconnect", "deleteInterfaceList", "unload"})},
        {"write fails, no disconnect",
         "disconnect",
         {"result.downloadFile -5"},
         {},
         kWriteFailedWithAdvice + "\nDisconnect missing",
         Reached::WriteLine,
         Then(kOpened, {"download", "reset", "unload"})},
        {"image gone, no reset",
         "reset",
         {},
         vanish,
         "Cannot open file \"<image>\". No such file or directory\nReset missing",
         Reached::Details,
         Then(kOpened, {"disconnect", "deleteInterfaceList", "unload"})},
        {"no probe, no deleteInterfaceList",
         "deleteInterfaceList",
         {"probes 0"},
         {},
         "DeleteInterfaceList missing",
         Reached::Open,
         {"load", "callbacks", "list", "unload"}},
        {"connect fails, no deleteInterfaceList",
         "deleteInterfaceList",
         {"result.connectStLink 3"},
         {},
         "DeleteInterfaceList missing",
         Reached::Open,
         Then(kOpened, {"unload"})},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstallation installation(c.missingEntry.empty() ? test::kFullDouble : DoubleWithout(c.missingEntry));
        for (const auto& line : c.scenario) {
            const auto space = line.find(' ');
            installation.Set(line.substr(0, space), line.substr(space + 1));
        }
        const std::string image = installation.FilePath("patched.bin");
        test::WriteFile(image, 131072);
        if (c.spoil) c.spoil(installation, image);

        const auto folderBefore = std::filesystem::current_path();
        UploadRecordingHost host;
        std::string message = "(no failure)";
        try {
            RunUploadProcedure({image, installation.Folder(), 0}, host);
        } catch (const Error& error) {
            message = error.what();
        }
        const std::string expected = Expand(c.message, installation, image);
        EXPECT_EQ(message, expected);
        EXPECT_EQ(host.events, HostEvents(c.reached, expected));
        EXPECT_EQ(installation.Calls(), LibraryCalls(c.calls, installation, image));
        EXPECT_EQ(std::filesystem::current_path(), folderBefore);
    }
}

// The size for the WRITE line is taken from files that are no ordinary files as well,
// without waiting on them.
TEST(UploadSweep, FileSizeOfOddFiles) {
    FakeInstallation installation;
    const std::string pipe = installation.FilePath("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A plain blocking open of a pipe for reading would wait for a writer and hang here. A pipe
    // has no stored length, hence 0.
    EXPECT_EQ(GetFileSize(pipe), 0u) << "a named pipe without a writer";
    // The test does not create this folder; it relies on the installation having one of that name.
    const std::string folder = installation.FilePath("bin");
    try {
        GetFileSize(folder);
        // Reached only when nothing is thrown; without it a size returned for a folder would pass
        // unnoticed.
        ADD_FAILURE() << "a folder has no file size";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + folder + "\". Is a directory");
    }
}

}  // namespace
}  // namespace quillmark
