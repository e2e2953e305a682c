// Uploads through the real OpenOCD into the device model that quillmark-cli virtual-device
// serves on a free loopback port: what the model's flash holds afterwards, whether it boots
// into the menu, and the message of each failure. Every process is stopped by its own id.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ChildProcess.h"
#include "Crc32.h"
#include "HexText.h"
#include "MenuSession.h"
#include "OpenOcdCommand.h"
#include "Platform.h"
#include "ProcessUnderTest.h"
#include "TestSupport.h"
#include "TestSupportPosix.h"

namespace quillmark::sim::test {
namespace {

using quillmark::test::ProcessUnderTest;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<std::uint8_t>;
using Flash = FlashInterface;

constexpr auto kUploadLimit = std::chrono::seconds(120);

struct Ended {
    int status;
    std::string out;
    std::string err;
};

class VirtualDeviceTest : public ::testing::Test {
protected:
    VirtualDeviceTest() { quillmark::test::WriteBytes(FImage, PatchedImage()); }

    // The model with the stock image in its flash (or `flash`), serving on a free port;
    // its interface file for OpenOCD names that port, with `settings` after it.
    void StartModel(const std::vector<std::string>& options = {}, const Bytes& flash = StockImage(),
                    const std::string& settings = "") {
        quillmark::test::WriteBytes(FFlash, flash);
        std::vector<std::string> arguments = {"virtual-device", "--port", "0", "--flash", FFlash};
        arguments.insert(arguments.end(), options.begin(), options.end());
        FModel = std::make_unique<ProcessUnderTest>(QUILLMARK_CLI, arguments);
        ASSERT_TRUE(FModel->ReadUntil(false, "; end with Ctrl-C\n")) << FModel->out << FModel->err;
        const std::size_t at = FModel->out.find("port ") + 5;
        WriteInterface(std::stoi(FModel->out.substr(at)), settings);
    }

    void WriteInterface(int port, const std::string& settings) {
        std::ofstream(FInterface) << "adapter driver remote_bitbang\nremote_bitbang host 127.0.0.1\n"
                                  << "remote_bitbang port " << port << "\n"
                                  << "gdb_port disabled\ntelnet_port disabled\ntcl_port disabled\n"
                                  << settings;
    }

    // Ends the model as Ctrl-C would; returns its flash as it wrote it back.
    Bytes EndModel() {
        FModel->Signal(SIGTERM);
        const int status = FModel->Finish();
        EXPECT_EQ(status, 0) << FModel->out << FModel->err;
        EXPECT_THAT(FModel->out, HasSubstr("wrote " + FFlash + "\n"));
        return quillmark::test::ReadBytes(FFlash);
    }

    ProcessUnderTest StartUpload(const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"upload", "--programmer", "openocd", "--interface", FInterface, FImage};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return ProcessUnderTest(QUILLMARK_CLI, arguments);
    }

    Ended Upload(const std::vector<std::string>& more = {}) {
        ProcessUnderTest cli = StartUpload(more);
        const int status = cli.Finish(kUploadLimit);
        return {status, cli.out, cli.err};
    }

    // The backup files the uploads kept, by name.
    std::vector<std::string> Backups() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(FBackups, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    quillmark::test::TempFolder FFolder;
    const std::string FImage = FFolder.File("patched.bin");
    const std::string FFlash = FFolder.File("flash.bin");
    const std::string FInterface = FFolder.File("virtual-device.cfg");
    // The uploads keep their backups in a data folder of the test's own.
    const std::string FData = FFolder.File("data");
    const std::string FBackups = FData + "/quillmark/backups";
    const quillmark::test::ScopedEnvironment FDataHome{"XDG_DATA_HOME", FData};
    std::unique_ptr<ProcessUnderTest> FModel;
};

TEST_F(VirtualDeviceTest, UploadWritesTheFlashWhichThenBootsIntoTheMenu) {
    const std::string external = FFolder.File("external.bin");
    const Bytes externalFlash = {'e', 'x', 't', 0xFF, 0};
    quillmark::test::WriteBytes(external, externalFlash);
    StartModel({"--extflash", external});
    const Ended upload = Upload();
    EXPECT_EQ(upload.status, 0) << upload.out << upload.err;
    EXPECT_THAT(upload.out, HasSubstr("Programming Finished\nVerify Started\nVerified OK\nResetting Target\n\nDONE\n"));
    const Bytes flash = EndModel();
    ASSERT_EQ(flash, PatchedImage()) << "the model's flash holds the image byte for byte";
    EXPECT_THAT(FModel->out, HasSubstr("flash read protection off"));

    EXPECT_EQ(quillmark::test::ReadBytes(external), externalFlash) << "written back as it was";

    MenuSession session(DeviceSetup{.internalFlash = flash});
    session.Open();
    EXPECT_FALSE(session.Lines().empty()) << "the menu draws its list";
}

// The tool's own OpenOCD command line, with and without the work area that OpenOCD's flash
// loader and checksum routine run in on the core: the same flash either way, and with the
// work area the checksum routine really ran (OpenOCD would quietly read the flash back when
// it fails).
TEST_F(VirtualDeviceTest, OpenOcdWritesAndVerifiesWithAndWithoutTheWorkArea) {
    const std::string program = platform::FindProgramOnPath("openocd");
    ASSERT_FALSE(program.empty()) << "scripts/setup installs the openocd package";
    for (const bool workArea : {true, false}) {
        SCOPED_TRACE(workArea ? "work area" : "no work area");
        StartModel({}, StockImage(), workArea ? "" : "set WORKAREASIZE 0\n");
        std::string output;
        const ChildEnding ending = RunChildProcess(program, OpenOcdArguments(FInterface, FImage), kUploadLimit,
                                                   [&](std::string_view piece) { output += piece; });
        EXPECT_EQ(ending.How, ChildEnding::Kind::Exited);
        EXPECT_EQ(ending.Code, 0) << output;
        EXPECT_THAT(output, HasSubstr("** Verified OK **"));
        EXPECT_THAT(output, Not(HasSubstr("crc algorithm")));
        EXPECT_THAT(output, Not(HasSubstr("checksum mismatch")));
        if (workArea)
            EXPECT_THAT(output, Not(HasSubstr("no working area available")));
        else
            EXPECT_THAT(output, HasSubstr("no working area available, can't do block memory writes"));
        EXPECT_EQ(EndModel(), PatchedImage());
    }
}

// A read-protected device: the upload stops before the write, the flash and its
// protection as they were.
TEST_F(VirtualDeviceTest, ReadProtectedDeviceIsLeftAsItWas) {
    StartModel({"--read-protected"});
    const Ended upload = Upload();
    EXPECT_EQ(upload.status, 1);
    EXPECT_THAT(upload.err, HasSubstr("The device is read-protected: its flash can be neither read nor written "
                                      "while it is, and nothing was changed."));
    EXPECT_EQ(EndModel(), StockImage());
    EXPECT_THAT(FModel->out, HasSubstr("flash read protection on"));
    EXPECT_TRUE(Backups().empty());
}

// Each upload first keeps what the device held, once per content: the stock image before
// the first, the patched image before the next, each byte for byte although only the
// sectors that differ from the image are read; "backups" lists them with what they are.
TEST_F(VirtualDeviceTest, UploadKeepsABackupOfWhatTheDeviceHeld) {
    StartModel();
    const std::string stockBackup = FBackups + "/flash-08000000-" + Hex8(StreamCrc32(StockImage())) + ".bin";
    const std::string patchedBackup = FBackups + "/flash-08000000-" + Hex8(StreamCrc32(PatchedImage())) + ".bin";
    const Ended first = Upload();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_THAT(first.out, HasSubstr("COMPARE 08000000 - 0801FFFF ...\nREAD sectors 0, 2-3, 8, 11, 13-14 ...\nThe "
                                     "device holds the known stock image\nBACKUP " +
                                     stockBackup + "\n"));
    EXPECT_EQ(quillmark::test::ReadBytes(stockBackup), StockImage());

    const Ended second = Upload();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_THAT(second.out, HasSubstr("COMPARE 08000000 - 0801FFFF ...\nThe device holds an already patched "
                                      "image\nBACKUP " +
                                      patchedBackup + "\n"));
    EXPECT_EQ(quillmark::test::ReadBytes(patchedBackup), PatchedImage());
    EXPECT_EQ(Backups().size(), 2u);
    EXPECT_EQ(EndModel(), PatchedImage());

    ProcessUnderTest list(QUILLMARK_CLI, {"backups"});
    EXPECT_EQ(list.Finish(), 0) << list.err;
    EXPECT_EQ(list.out, stockBackup + " (131072 bytes, CRC-32 " + Hex8(StreamCrc32(StockImage())) +
                            "): the known stock image\n" + patchedBackup + " (131072 bytes, CRC-32 " +
                            Hex8(StreamCrc32(PatchedImage())) + "): an already patched image\n");
}

// Only the sectors that differ from what the device holds are erased and written, and the
// whole image verified: a renamed firmware row changes one sector, the same image again
// none, and --all writes all sixteen.
TEST_F(VirtualDeviceTest, UploadWritesOnlyTheSectorsThatDiffer) {
    const std::string stock = FFolder.File("stock.bin");
    quillmark::test::WriteBytes(stock, StockImage());
    const auto patched = [&](const std::vector<std::string>& rows) {
        std::vector<std::string> arguments = {"patch", stock, FImage};
        arguments.insert(arguments.end(), rows.begin(), rows.end());
        ProcessUnderTest patch(QUILLMARK_CLI, arguments);
        EXPECT_EQ(patch.Finish(), 0) << patch.out << patch.err;
        return quillmark::test::ReadBytes(FImage);
    };
    const Bytes before = patched({});
    const Bytes renamed = patched({"--fw1-name", "MY FW"});
    const struct {
        const char* name;
        Bytes flash;
        std::vector<std::string> options;
        std::string read;  // only the sector that differs is read
        std::string told;
        int erased;
    } cases[] = {
        {"one name changed", before, {}, "READ sector 14 ...\n", "1 of 16 sectors differ\n", 1},
        {"the same image",
         renamed,
         {},
         "",
         "0 of 16 sectors differ\nNothing written: the device holds the image already\n",
         0},
        {"every sector", renamed, {"--all"}, "", "0 of 16 sectors differ; writing all of them (--all)\n", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartModel({}, c.flash);
        const Ended upload = Upload(c.options);
        EXPECT_EQ(upload.status, 0) << upload.out << upload.err;
        EXPECT_THAT(upload.out, HasSubstr("COMPARE 08000000 - 0801FFFF ...\n" + c.read + "The device holds "));
        EXPECT_THAT(upload.out, HasSubstr(c.told));
        if (c.erased > 0) {
            EXPECT_THAT(upload.out, HasSubstr("Verified OK\n"));
        }
        EXPECT_EQ(EndModel(), renamed);
        EXPECT_THAT(FModel->out, HasSubstr("; " + std::to_string(c.erased) + " sectors erased, "));
    }
}

// A device that holds neither the stock image nor a patched image is left as it is, unless
// forced: then what it held is kept before it is written, also where it differs in a sector
// that the stock image and the patched image share.
TEST_F(VirtualDeviceTest, UnknownDeviceContentIsWrittenOnlyWhenForcedAndKept) {
    Bytes other = StockImage();
    other[0x4000] ^= 0x01;
    other[0xA123] ^= 0x80;
    ASSERT_EQ(PatchedImage()[0xA123], StockImage()[0xA123]);
    StartModel({}, other);
    const Ended refused = Upload();
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("Not uploaded: the device holds a different or damaged image ("));
    EXPECT_THAT(refused.err, HasSubstr("); give --force to write over it (what it holds is kept as a backup first)"));
    EXPECT_THAT(refused.out, Not(HasSubstr("WRITE")));
    EXPECT_TRUE(Backups().empty());

    const Ended forced = Upload({"--force"});
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    const std::string kept = FBackups + "/flash-08000000-" + Hex8(StreamCrc32(other)) + ".bin";
    EXPECT_THAT(forced.out, HasSubstr("\nREAD sectors 0, 2-3, 5, 8, 11, 13-14 ...\n"));
    EXPECT_THAT(forced.out, HasSubstr("BACKUP " + kept + "\n"));
    EXPECT_EQ(quillmark::test::ReadBytes(kept), other);
    EXPECT_EQ(EndModel(), PatchedImage());
}

// A firmware image of `length` bytes for the launcher at `address`: stack in RAM, reset
// handler in internal flash, the rest a pattern no sector holds yet.
Bytes FirmwareImage(std::uint32_t address, std::size_t length) {
    Bytes firmware(length);
    for (std::size_t i = 0; i < length; ++i) firmware[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const std::uint32_t vectors[] = {0x24010000, address + 0x101};
    for (std::size_t i = 0; i < 8; ++i) firmware[i] = static_cast<std::uint8_t>(vectors[i / 4] >> 8 * (i % 4));
    return firmware;
}

// --at through OpenOCD beyond the 128 KB the part reports: bank 1 through OpenOCD's own
// driver, bank 2 through its controller's registers. Only the sectors the file touches are
// erased, keeping what they held around the file (in bank 2 before and after a firmware
// image at 08104400), what the row held is kept as a backup (read only where it was not
// erased), a write of the same file writes nothing (with --all: both sectors again), and the
// verify catches a faulty cell in the bytes kept in bank 2.
TEST_F(VirtualDeviceTest, AtWritesBank1BeyondTheReportedSizeAndBank2) {
    MenuConfigRows rows;
    rows.Firmwares[0] = FirmwareRow{0x08020000, "ONE"};
    rows.Firmwares[1] = FirmwareRow{0x08104400, "TWO"};
    quillmark::test::WriteBytes(FImage, PatchedImage(rows));
    const std::string bank2 = FFolder.File("bank2.bin");
    const Bytes bank2Before(Flash::Bank2.size, 0x5A);
    // Bank 1 beyond the image area is erased, so none of it is read; bank 2 holds data.
    const struct {
        std::uint32_t address;
        std::size_t length;
        std::string read;                // what the first write reads
        std::vector<std::string> again;  // the options of the second write
        std::string toldAgain;
        int erased;  // by both writes
    } cases[] = {
        {0x08020000, Flash::SectorSize + 100, "", {}, "0 of 2 sectors differ\nNothing written", 2},
        {0x08104400,
         Flash::SectorSize + 36,
         "READ sectors 0-1 ...\n",
         {"--all"},
         "0 of 2 sectors differ; writing all of them (--all)\n",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex8(c.address));
        quillmark::test::WriteBytes(bank2, bank2Before);
        StartModel({"--bank2", bank2});
        const std::string file = FFolder.File("firmware.bin");
        const Bytes firmware = FirmwareImage(c.address, c.length);
        quillmark::test::WriteBytes(file, firmware);
        const std::vector<std::string> at = {"--at", Hex8(c.address), "--image", FImage};
        std::vector<std::string> arguments = {"upload", "--programmer", "openocd", "--interface", FInterface, file};
        arguments.insert(arguments.end(), at.begin(), at.end());
        ProcessUnderTest upload(QUILLMARK_CLI, arguments);
        EXPECT_EQ(upload.Finish(kUploadLimit), 0) << upload.out << upload.err;
        const std::uint32_t sectors = c.address / Flash::SectorSize * Flash::SectorSize;
        EXPECT_THAT(upload.out, HasSubstr("COMPARE " + Hex8(sectors) + " - " +
                                          Hex8(sectors + 2 * Flash::SectorSize - 1) + " ...\n" + c.read + "BACKUP "));
        EXPECT_THAT(upload.out, HasSubstr("2 of 2 sectors differ"));
        EXPECT_THAT(upload.out, HasSubstr("Verified OK\n"));
        arguments.insert(arguments.end(), c.again.begin(), c.again.end());
        ProcessUnderTest again(QUILLMARK_CLI, arguments);
        EXPECT_EQ(again.Finish(kUploadLimit), 0) << again.out << again.err;
        EXPECT_THAT(again.out, HasSubstr(c.toldAgain));

        const Bytes flash = EndModel();
        EXPECT_THAT(FModel->out, HasSubstr("; " + std::to_string(c.erased) + " sectors erased, "));
        const Bytes bank2After = quillmark::test::ReadBytes(bank2);
        const bool inBank2 = c.address >= Flash::Bank2.base;
        const Bytes& bank = inBank2 ? bank2After : flash;
        const std::size_t from = c.address - (inBank2 ? Flash::Bank2.base : Flash::Bank1.base);
        const std::uint8_t before = inBank2 ? 0x5A : 0xFF;
        ASSERT_GE(bank.size(), from + c.length);
        EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 0x20000), StockImage()) << "the image area untouched";
        Bytes expected = inBank2 ? bank2Before : Bytes(bank.size(), 0xFF);
        if (!inBank2) std::ranges::copy(StockImage(), expected.begin());
        std::ranges::copy(firmware, expected.begin() + from);
        EXPECT_TRUE(bank == expected) << "the file as written, all else in the bank as it was";
        const Bytes held(c.length, before);
        EXPECT_EQ(
            quillmark::test::ReadBytes(FBackups + "/flash-" + Hex8(c.address) + "-" + Hex8(StreamCrc32(held)) + ".bin"),
            held)
            << "what the row held is kept";
    }

    quillmark::test::WriteBytes(bank2, bank2Before);
    StartModel({"--bank2", bank2, "--flip-bit", "08104010"});
    const std::string file = FFolder.File("firmware.bin");
    quillmark::test::WriteBytes(file, FirmwareImage(0x08104400, 64));
    ProcessUnderTest faulty(QUILLMARK_CLI, {"upload", "--programmer", "openocd", "--interface", FInterface, file,
                                            "--at", "08104400", "--image", FImage});
    EXPECT_EQ(faulty.Finish(kUploadLimit), 1);
    EXPECT_THAT(faulty.err, HasSubstr("Verify failed: the device's flash does not hold the image"));
    EndModel();
}

// Without --image the rows are those of the image the device holds, read first.
TEST_F(VirtualDeviceTest, AtWithoutImageChecksTheRowsTheDeviceHolds) {
    const std::string file = FFolder.File("firmware.bin");
    const Bytes firmware = FirmwareImage(0x08020000, 100);
    quillmark::test::WriteBytes(file, firmware);
    MenuConfigRows rows;
    rows.Firmwares[0] = FirmwareRow{0x08020000, "ONE"};
    const struct {
        Bytes held;
        int status;
        std::string message;
    } cases[] = {
        {PatchedImage(rows), 0, "--at 08020000: firmware 1 of the device's image\n"},
        {StockImage(), 1, "Not uploaded: the device does not hold a patched image"},
    };
    for (const auto& c : cases) {
        StartModel({}, c.held);
        ProcessUnderTest upload(
            QUILLMARK_CLI, {"upload", "--programmer", "openocd", "--interface", FInterface, file, "--at", "08020000"});
        EXPECT_EQ(upload.Finish(kUploadLimit), c.status) << upload.out << upload.err;
        EXPECT_THAT(upload.out + upload.err, HasSubstr(c.message));
        const Bytes flash = EndModel();
        EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 0x20000), c.held) << "the image area untouched";
        EXPECT_EQ(flash.size() > 0x20000 && std::equal(firmware.begin(), firmware.end(), flash.begin() + 0x20000),
                  c.status == 0)
            << "the file written only to a row of a patched image";
    }
}

// Failures in the flash and of the device not being there, each with its own message.
TEST_F(VirtualDeviceTest, FailuresGiveTheirMessages) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {"write-protected sector the image changes",
         {"--write-protect", "0"},
         "Writing the flash failed: a sector of the flash is write-protected by the device's option bytes"},
        {"bit flipped after programming",
         {"--flip-bit", "08001234"},
         "Verify failed: the device's flash does not hold the image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartModel(c.options);
        const Ended upload = Upload();
        EXPECT_EQ(upload.status, 1);
        EXPECT_THAT(upload.err, HasSubstr(c.message));
        EndModel();
    }
    // A port nobody listens on, held by a socket that does not listen so that no other
    // program can take it meanwhile.
    const int held = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    WriteInterface(ntohs(address.sin_port), "");
    const Ended upload = Upload();
    close(held);
    EXPECT_EQ(upload.status, 1);
    EXPECT_THAT(upload.err, HasSubstr("No probe found"));
}

// The dump reads what the model's flash holds and tells what it is; a read-protected
// model is told as such, nothing written and the protection kept.
TEST_F(VirtualDeviceTest, DumpReadsTheFlashAndTellsWhatItHolds) {
    const std::string dump = FFolder.File("dump.bin");
    StartModel();
    ProcessUnderTest read(QUILLMARK_CLI, {"dump", dump, "--programmer", "openocd", "--interface", FInterface});
    EXPECT_EQ(read.Finish(kUploadLimit), 0) << read.out << read.err;
    EXPECT_THAT(read.out, HasSubstr("READ 08000000 - 0801FFFF ...\n"));
    EXPECT_THAT(read.out, HasSubstr("): the known stock image\n"));
    EXPECT_EQ(quillmark::test::ReadBytes(dump), StockImage());
    EXPECT_EQ(EndModel(), StockImage());

    StartModel({"--read-protected"});
    ProcessUnderTest refused(
        QUILLMARK_CLI, {"dump", FFolder.File("refused.bin"), "--programmer", "openocd", "--interface", FInterface});
    EXPECT_EQ(refused.Finish(kUploadLimit), 1);
    EXPECT_THAT(refused.err, HasSubstr("The device is read-protected: its flash can be neither read nor written"));
    EXPECT_EQ(FFolder.Entries(),
              (std::vector<std::string>{"dump.bin", "flash.bin", "patched.bin", "virtual-device.cfg"}));
    EXPECT_EQ(EndModel(), StockImage());
    EXPECT_THAT(FModel->out, HasSubstr("flash read protection on"));
}

// Wrong command lines and files the model cannot take end before it serves, the files intact.
TEST_F(VirtualDeviceTest, BadOptionsAndFilesAreRefused) {
    const Bytes tooLarge(Flash::Bank1.size + 1, 0xFF);
    quillmark::test::WriteBytes(FFlash, tooLarge);
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "expects --port N"},
        {{"--port", "65536"}, 2, "\"65536\" is not a port from 0 to 65535"},
        {{"--port", "0", "--write-protect", "32"}, 2, "\"32\" is not a sector from 0 to 31"},
        {{"--port", "0", "--flip-bit", "08040000"}, 2, "\"08040000\" is not an address of the internal flash"},
        {{"--port", "0", "--flash", FFlash}, 1, "more than the 256 KB of flash bank 1"},
        {{"--port", "0", "--bank2", FFlash}, 1, "more than the 256 KB of flash bank 2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"virtual-device"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessUnderTest model(QUILLMARK_CLI, arguments);
        EXPECT_EQ(model.Finish(), c.status) << c.message;
        EXPECT_THAT(model.err, HasSubstr(c.message));
    }
    EXPECT_EQ(quillmark::test::ReadBytes(FFlash), tooLarge);
}

// Ctrl-C while OpenOCD writes: the write goes on to its end and the device is reset, then
// the status tells of the interruption.
TEST_F(VirtualDeviceTest, InterruptionDuringTheWriteLetsItFinish) {
    StartModel();
    ProcessUnderTest cli = StartUpload();
    ASSERT_TRUE(cli.ReadUntil(false, "Programming Started\n", std::chrono::seconds(30))) << cli.out << cli.err;
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Finish(kUploadLimit), 130) << cli.out << cli.err;
    EXPECT_THAT(cli.out, HasSubstr("Verified OK\nResetting Target\n\nDONE\n"));
    EXPECT_THAT(cli.err, HasSubstr("Interrupted: finishing the write"));
    EXPECT_EQ(EndModel(), PatchedImage());
}

}  // namespace
}  // namespace quillmark::sim::test
