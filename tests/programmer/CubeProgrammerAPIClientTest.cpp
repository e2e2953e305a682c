#include "CubeProgrammerAPIClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "CubeProgrammerHelper.h"
#include "Error.h"
#include "FakeInstallation.h"

namespace quillmark {
namespace {

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// A helper that sends what the test wrote down, whatever it is asked, and notes the calls
// it was sent.
class ScriptedHelper : public HelperConnection {
public:
    struct Seen {
        std::vector<int> calls;
        bool stopped = false;
    };
    ScriptedHelper(std::string replies, Seen& seen) : FReplies(std::move(replies)), FSeen(seen) {}

    std::size_t ReadSome(char* buffer, std::size_t size) override {
        if (FSeen.stopped) return 0;
        const std::size_t taken = std::min(size, FReplies.size() - FAt);
        FReplies.copy(buffer, taken, FAt);
        FAt += taken;
        return taken;
    }
    bool WriteAll(std::string_view bytes) override {
        if (FSeen.stopped) return false;
        FSeen.calls.push_back(static_cast<unsigned char>(bytes[4]));
        return true;
    }
    void Stop() override { FSeen.stopped = true; }

private:
    std::string FReplies;
    std::size_t FAt = 0;
    Seen& FSeen;
};

RecordBuilder Builder(HelperReply kind) { return RecordBuilder(static_cast<std::uint8_t>(kind)); }
std::string Reply(HelperReply kind) { return Builder(kind).Encoded(); }

std::string LengthOnly(std::uint32_t length) {
    return std::string{static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 24)};
}

// A reply that cannot be read, or none, during the write: the helper is stopped and the
// write fails saying so; later calls that would reach the device are skipped, and the
// close has nothing to do. Nothing more is sent to the helper.
TEST(CubeProgrammerAPIClient, HelperThatBreaksTheFormatOrEndsIsStoppedAndLaterCallsAreSkipped) {
    const std::string malformed =
        "the programmer helper sent a malformed reply during the write; the device may hold a partial image";
    const std::string crashed = "the programmer library crashed during the write; the device may hold a partial image";
    const struct {
        const char* what;
        std::string replies;
        std::string message;
        std::string later;
    } cases[] = {
        {"a Done with a field too many", Builder(HelperReply::Done).U8(1).Encoded(), malformed,
         "the programmer helper had failed"},
        {"a kind no reply has", Reply(static_cast<HelperReply>(0x42)), malformed, "the programmer helper had failed"},
        {"a log message without its text", Builder(HelperReply::LogMessage).I32(1).Encoded(), malformed,
         "the programmer helper had failed"},
        {"a record of 2 MB announced", LengthOnly(2 * 1024 * 1024), malformed, "the programmer helper had failed"},
        {"a record of length 0", LengthOnly(0), malformed, "the programmer helper had failed"},
        {"a Failed without its text", Builder(HelperReply::Failed).U8(0).Encoded(), malformed,
         "the programmer helper had failed"},
        {"a Failed of a kind no error has", Builder(HelperReply::Failed).U8(0xEE).Text("x").Encoded(), malformed,
         "the programmer helper had failed"},
        {"the stream ends inside a record", Reply(HelperReply::LoadBar).substr(0, 3), crashed,
         "the programmer library had crashed"},
        {"the stream ends", "", crashed, "the programmer library had crashed"},
    };
    for (const auto& c : cases) {
        ScriptedHelper::Seen seen;
        CubeProgrammerAPIClient client(std::make_unique<ScriptedHelper>(Reply(HelperReply::Done) + c.replies, seen),
                                       "lib");
        EXPECT_THAT([&] { client.DownloadFile("image.bin", 0x08000000, 0, 1, ""); }, ThrowsMessage<Error>(c.message))
            << c.what;
        EXPECT_TRUE(seen.stopped) << c.what;
        EXPECT_THAT([&] { client.Reset(HARDWARE_RESET); }, ThrowsMessage<Error>("Reset skipped: " + c.later)) << c.what;
        EXPECT_NO_THROW(client.Disconnect());
        EXPECT_NO_THROW(client.DeleteInterfaceList());
        EXPECT_THAT(seen.calls, ElementsAre(int(HelperCall::Load), int(HelperCall::DownloadFile))) << c.what;
    }
}

// The library's own failure comes back as its kind and text, and the helper goes on serving.
TEST(CubeProgrammerAPIClient, FailedReplyRaisesTheBindingsErrorAndKeepsTheHelper) {
    ScriptedHelper::Seen seen;
    CubeProgrammerAPIClient client(
        std::make_unique<ScriptedHelper>(Reply(HelperReply::Done) +
                                             Builder(HelperReply::Failed)
                                                 .U8(static_cast<std::uint8_t>(ErrorKind::UploadAgain))
                                                 .Text("DownloadFile failed (-4)")
                                                 .Encoded() +
                                             Reply(HelperReply::Done),
                                         seen),
        "lib");
    try {
        client.DownloadFile("image.bin", 0x08000000, 0, 1, "");
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "DownloadFile failed (-4)");
        EXPECT_EQ(error.Kind(), ErrorKind::UploadAgain);
    }
    EXPECT_NO_THROW(client.Reset(HARDWARE_RESET));
    EXPECT_FALSE(seen.stopped);
}

std::wstring* loggedText = nullptr;

extern "C" void QUILLMARK_CDECL KeepLogMessage(std::int32_t, const wchar_t* text) { *loggedText = text; }

// A message of the library longer than a record takes reaches the callback cut to 64 KB,
// and the write goes on.
TEST(CubeProgrammerAPIClient, OverlongLibraryMessageIsCutAndTheWriteGoesOn) {
    test::FakeInstallation installation;
    installation.Set("logMessageSize", "2000000");
    std::wstring logged;
    loggedText = &logged;
    CubeProgrammerAPIClient client(installation.LibraryPath());
    client.SetDisplayCallbacks(TDisplayCallBacks{nullptr, KeepLogMessage, nullptr});
    EXPECT_NO_THROW(client.DownloadFile("image.bin", 0x08000000, 0, 1, ""));
    loggedText = nullptr;
    EXPECT_EQ(logged, std::wstring(kMaxLibraryText, L'x'));
}

}  // namespace
}  // namespace quillmark
