// quillmark-cli info: what an image most likely is, and the rows and flash map of a patched one.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "CliRunner.h"
#include "Crc32.h"
#include "HexText.h"
#include "HomebrewMenu.h"
#include "ImageBytes.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::RunCliWith;

// Feeds images to quillmark-cli info and compares its text or JSON with what the bytes should
// give. Most tests start from the stock image or from a patched image with empty rows, change some
// bytes, write the result to the fixture's one image file and run the command on it. The offsets
// below reach straight into the configuration block, which lets a test build rows that the patch
// command would refuse. The expected first line is computed from the same bytes that were written,
// so a verdict is always tied to the right length and CRC-32.
constexpr std::size_t kFileSystemRow1 = 0x1A044;
// Both are offsets in the file; the device sees them from 08000000 on. A row is two words of 4
// bytes: the address, then the size of a file system or the address of a firmware's name. Four
// file system rows of 8 bytes lead from 0x1A044 to 0x1A064.
constexpr std::size_t kFirmwareRow1 = 0x1A064;

// The advice line that keeps a dump's first 131072 bytes in the file `to`.
std::string KeepFirstBytesAdvice(const std::string& to) {
#ifdef _WIN32
    const std::string command =
        "$b = [IO.File]::ReadAllBytes((Resolve-Path DUMP).ProviderPath); [IO.File]::WriteAllBytes((Join-Path "
        "(Get-Location).ProviderPath " +
        to + "), $b[0..131071])";
#else
    const std::string command = "head -c 131072 DUMP > " + to;
#endif
    return "Advice: keep only its first 131072 bytes, for example with " + command + " (DUMP: this file)\n";
}

class InfoCommandTest : public testing::Test {
protected:
    // A patched image with all rows empty.
    Bytes EmptyPatchedImage() {
        test::WriteBytes(FImage, test::StockImage());
        const auto result = RunCliWith(
            {"patch", FImage, FImage, "--fs1-addr=", "--fs1-size=", "--fs2-addr=", "--fs2-size=", "--fw1-addr="});
        EXPECT_EQ(result.Status, 0) << result.Err;
        return test::ReadBytes(FImage);
    }

    // The text info prints for the image, after its first line.
    std::string RowsOf(const Bytes& image) {
        test::WriteBytes(FImage, image);
        const auto result = RunCliWith({"info", FImage});
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(FirstLine(result.Out), FactsOf(FImage, image) + "an already patched image");
        return AfterFirstLine(result.Out);
    }

    // How info's first line starts: the path with the file's length and CRC-32.
    static std::string FactsOf(const std::string& path, const Bytes& image) {
        return path + " (" + std::to_string(image.size()) + " bytes, CRC-32 " + Hex8(StreamCrc32(image)) + "): ";
    }
    static std::string FirstLine(const std::string& out) { return out.substr(0, out.find('\n')); }
    // Without a line break find gives npos, and npos + 1 wraps to 0, so the whole text comes back.
    static std::string AfterFirstLine(const std::string& out) { return out.substr(out.find('\n') + 1); }

    // What info prints for the image, with the options.
    test::CliResult InfoOf(const Bytes& image, std::vector<std::string> options = {}) {
        test::WriteBytes(FImage, image);
        options.insert(options.begin(), {"info", FImage});
        return RunCliWith(options);
    }

    std::string FirstLineOf(const Bytes& image) {
        const auto result = InfoOf(image);
        EXPECT_EQ(result.Status, 0);
        return FirstLine(result.Out);
    }

    test::TempFolder FFolder;
    std::string FImage = FFolder.File("image.bin");
};

// What info says of inputs that are not the stock image: the verdict and its advice.
TEST_F(InfoCommandTest, TellsWhatANonStockInputMostLikelyIs) {
    const Bytes stock = test::StockImage();
    const auto with = [&stock](const std::function<void(Bytes&)>& change) {
        Bytes image = stock;
        change(image);
        return image;
    };
    const auto stockThen = [&stock](const Bytes& rest) {
        Bytes image = stock;
        image.insert(image.end(), rest.begin(), rest.end());
        return image;
    };
    const auto repeated = [](std::uint32_t word) {
        Bytes image(131072);
        for (std::size_t i = 0; i < image.size(); i += 4) WriteLongLE(image, i, word);
        return image;
    };
    const std::string failedRead = "Advice: dump again and check the wiring\n";
    const std::string different =
        "Advice: this tool supports only the image with CRC-32 EFAAEFE6; if the dump comes from a stock device, "
        "dump it again\n";
    const std::string keepFirstBytes = KeepFirstBytesAdvice("stock-128k.bin");
    const std::string unknown =
        "Advice: this tool supports only the image with CRC-32 EFAAEFE6, a dump of the internal flash from 08000000\n";
    const struct {
        const char* Name;
        Bytes Image;
        std::string Finding;
        std::string Advice;
    } cases[] = {
        {"stock", stock, "the known stock image", ""},
        {"one flipped bit", with([](Bytes& b) { b[0x12345] ^= 0x10; }),
         "a different or damaged image (a plausible vector table, another CRC-32)", different},
        {"all 00", Bytes(131072, 0x00), "a failed read (every byte is 00)", failedRead},
        {"all FF", Bytes(131072, 0xFF), "a failed read (every byte is FF)", failedRead},
        {"a repeated word", repeated(0x12345678), "a failed read (every word is 12345678)", failedRead},
        {"truncated", Bytes(stock.begin(), stock.begin() + 65536),
         "a failed read (65536 bytes, less than the 131072 of a whole dump)", failedRead},
        {"not whole KB", with([](Bytes& b) { b.push_back(0); }),
         "a failed read (131073 bytes, not a whole number of KB)", failedRead},
        {"a stretch of zeros", with([](Bytes& b) { std::fill(b.begin() + 0x8000, b.begin() + 0x10000, 0); }),
         "a failed read (32 KB in stretches of one repeated word, the first at 08008000)", failedRead},
        {"a stuck start", with([](Bytes& b) { std::fill(b.begin(), b.begin() + 0x1000, 0xFF); }),
         "a failed read (4 KB in stretches of one repeated word, the first at 08000000)", failedRead},
        // Behind the last patched call site the stock image may hold erased flash itself.
        {"an erased end", with([](Bytes& b) { std::fill(b.begin() + 0x18000, b.end(), 0xFF); }),
         "a different or damaged image (a plausible vector table, another CRC-32)", different},
        {"an erased end over the last call site", with([](Bytes& b) { std::fill(b.begin() + 0x17D82, b.end(), 0xFF); }),
         "a failed read (stopped early at 08017D82: every byte from there to the end is FF)", failedRead},
        {"the last 64 KB zero", with([](Bytes& b) { std::fill(b.begin() + 0x10000, b.end(), 0); }),
         "a failed read (stopped early at 08010000: every byte from there to the end is 00)", failedRead},
        {"a whole-bank dump", stockThen(Bytes(131072, 0xFF)),
         "a dump of more than the stock image (the first 131072 bytes are the stock image, the rest is erased flash)",
         keepFirstBytes},
        {"a whole bank with a firmware behind the stock image", stockThen(stock),
         "a dump of more than the stock image (the first 131072 bytes are the stock image, the rest is other data)",
         keepFirstBytes},
        {"a foreign vector table", with([](Bytes& b) {
             WriteLongLE(b, 0, 0x24080000);
             WriteLongLE(b, 4, 0x08000401);
         }),
         "a different or damaged image (a plausible vector table, another CRC-32)", different},
        {"no vector table", with([](Bytes& b) { WriteLongLE(b, 4, 0x08000400); }),
         "an unknown image, neither the stock image nor a patched one", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto result = InfoOf(c.Image);
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(FirstLine(result.Out), FactsOf(FImage, c.Image) + c.Finding);
        EXPECT_EQ(AfterFirstLine(result.Out), c.Advice);
    }
}

TEST_F(InfoCommandTest, ListsTheRowsOfAPatchedImage) {
    test::WriteBytes(FImage, test::StockImage());
    const std::string patched = FFolder.File("patched.bin");
    ASSERT_EQ(RunCliWith({"patch", FImage, patched, "--fw2-addr", "08100000", "--fw2-name", "MY FW", "--fw4-addr",
                          "08030000", "--fs4-addr", "08000004", "--fs4-size", "0x10"})
                  .Status,
              0);
    const auto result = RunCliWith({"info", patched});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(FirstLine(result.Out), FactsOf(patched, test::ReadBytes(patched)) + "an already patched image");
    EXPECT_EQ(result.Out.substr(result.Out.find('\n') + 1, result.Out.find("\n\n") - result.Out.find('\n')),
              "FILE SYSTEM 1      90100000 # 15 MB\n"
              "FILE SYSTEM 2      08100000 # 256 KB\n"
              "FILE SYSTEM 3      -\n"
              "FILE SYSTEM 4      08000004 # 1 KB\n"
              "FIRMWARE 1         08020000 # RETRO-GO\n"
              "FIRMWARE 2         08100000 # MY FW\n"
              "FIRMWARE 3         -\n"
              "FIRMWARE 4         08030000 # ?\n");
}

TEST_F(InfoCommandTest, SizesInMegabytesOnlyWhenExact) {
    const struct {
        std::uint32_t Size;
        std::string Shown;
    } cases[] = {
        {0x00F00000, "15 MB"}, {0x00100000, "1 MB"}, {0x000FFFFF, "1024 KB"}, {0x00F00001, "15361 KB"},
        {0x00000000, "0 KB"},  {0x00000001, "1 KB"}, {0xFFF00000, "4095 MB"}, {0xFFFFFFFF, "4194304 KB"},
    };
    Bytes image = EmptyPatchedImage();
    WriteLongLE(image, kFileSystemRow1, 0x90100000);
    for (const auto& c : cases) {
        WriteLongLE(image, kFileSystemRow1 + 4, c.Size);
        const std::string rows = RowsOf(image);
        EXPECT_EQ(rows.substr(0, rows.find('\n')), "FILE SYSTEM 1      90100000 # " + c.Shown);
    }
}

TEST_F(InfoCommandTest, NamesThatCannotBeShownNeverCrash) {
    Bytes image = EmptyPatchedImage();
    // The first address behind the file, which is still internal flash: a name may run up to it
    // but not begin there.
    const std::uint32_t end = 0x08000000 + static_cast<std::uint32_t>(image.size());
    // The first address behind the payload, where the test can place names without touching the
    // menu's code.
    const std::uint32_t free = static_cast<std::uint32_t>(0x0801A000 + HomebrewMenuPayload().size());
    WriteAnsiZ(image, free - 0x08000000, "A NAME LONGER THAN TWENTY-ONE CHARACTERS");
    // The first name takes 41 bytes with its terminator, so 0x40 further on there is no overlap.
    // The tab and the two last characters each come out as one blank.
    WriteAnsiZ(image, free - 0x08000000 + 0x40, "TAB\tAND \x80\x7F");
    const std::uint8_t unterminated[] = {'E', 'N', 'D'};
    // Puts a name without a terminator on the last three bytes, so that reading has to stop at the
    // end of the file.
    std::copy(std::begin(unterminated), std::end(unterminated), image.end() - 3);
    const struct {
        std::uint32_t NameAddr;
        std::string Shown;
    } cases[] = {
        {free, "A NAME LONGER THAN TW"},  // the first 21 characters
        {free + 0x40, "TAB AND   "},      // no glyph, a blank
        {end - 3, "END"},                 // runs to the end of the file
        {end, "?"},                       // internal flash, but beyond the file
        {0x0813FFF0, "?"},
        {0x90000000, "?"},  // not internal flash
        {0, "?"},
        {0xFFFFFFFF, "?"},
        {0x08000000 + 0x1A000 + 0x88, "?"},  // an empty name
    };
    // A firmware row without an address is shown as \"-\", which would hide the name under test.
    WriteLongLE(image, kFirmwareRow1, 0x08020000);
    for (const auto& c : cases) {
        WriteLongLE(image, kFirmwareRow1 + 4, c.NameAddr);
        // This byte lies behind the configuration block, in the payload's own code. It is cleared
        // only for the last case, because the change stays in `image`.
        if (c.NameAddr == 0x08000000 + 0x1A000 + 0x88) image[0x1A088] = 0;
        const std::string rows = RowsOf(image);
        EXPECT_NE(rows.find("FIRMWARE 1         08020000 # " + c.Shown + "\n"), std::string::npos) << rows;
    }
}

// A patched image is exactly what a patch of this build writes: the whole stock firmware
// with every patch word and this build's payload. Anything else with the patch's marks
// gets a verdict of its own, in text and in JSON.
TEST_F(InfoCommandTest, OnlyAWholePatchedImageOfThisBuildIsPatched) {
    const Bytes image = EmptyPatchedImage();
    const auto with = [&image](const std::function<void(Bytes&)>& change) {
        Bytes changed = image;
        change(changed);
        return changed;
    };
    const auto cut = [&image](std::size_t length) { return Bytes(image.begin(), image.begin() + length); };
    const auto then = [&image](std::uint8_t fill) {
        Bytes bank = image;
        bank.resize(262144, fill);
        return bank;
    };
    const std::string patchAgain = "Advice: patch the stock dump again and use the whole output file\n";
    const std::string keepFirst = KeepFirstBytesAdvice("patched-128k.bin");
    const std::string different = "a different or damaged image (a plausible vector table, another CRC-32)";
    const struct {
        const char* Name;
        Bytes Image;
        std::string Verdict;
        std::string Finding;
        std::string Advice;  // empty: the rows and the map follow
    } cases[] = {
        {"whole", image, "patched", "an already patched image", ""},
        {"cut after the block", cut(0x1A084), "patched-cut",
         "a cut patched image (106628 bytes, less than the 131072 of a patched image)", patchAgain},
        {"cut after the reset vector", cut(8), "patched-cut",
         "a cut patched image (8 bytes, less than the 131072 of a patched image)", patchAgain},
        {"one byte short", cut(131071), "patched-cut",
         "a cut patched image (131071 bytes, less than the 131072 of a patched image)", patchAgain},
        {"4 KB of the stock part erased",
         with([](Bytes& b) { std::fill(b.begin() + 0xC000, b.begin() + 0xD000, 0xFF); }), "patched-damaged",
         "a damaged patched image (4096 bytes of the stock firmware at 0800C000 are erased or overwritten: every "
         "byte is FF)",
         patchAgain},
        {"a call site back to stock", with([](Bytes& b) { WriteLongLE(b, 0x10602, 0xFC9BF7F4); }), "patched-damaged",
         "a damaged patched image (the patch word at 08010602 is FC9BF7F4, not FD0DF009)", patchAgain},
        {"a changed menu byte", with([](Bytes& b) { b[0x1A100] ^= 0x01; }), "patched-damaged",
         "a damaged patched image or one of another version (its homebrew menu differs from this version's at "
         "0801A100)",
         patchAgain},
        {"a read of the whole bank", then(0xFF), "patched-then-more",
         "a dump of more than a patched image (the first 131072 bytes are a patched image, the rest is erased flash)",
         keepFirst},
        {"a bank with a firmware behind", then(0x5A), "patched-then-more",
         "a dump of more than a patched image (the first 131072 bytes are a patched image, the rest is other data)",
         keepFirst},
        {"no block magic", with([](Bytes& b) { b[0x1A040] = 'X'; }), "different-image", different,
         "Advice: this tool supports only the image with CRC-32 EFAAEFE6; if the dump comes from a stock device, "
         "dump it again\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto text = InfoOf(c.Image);
        EXPECT_EQ(text.Status, 0);
        EXPECT_EQ(FirstLine(text.Out), FactsOf(FImage, c.Image) + c.Finding);
        if (c.Advice.empty())
            EXPECT_EQ(AfterFirstLine(text.Out).rfind("FILE SYSTEM 1 ", 0), 0u) << text.Out;
        else
            EXPECT_EQ(AfterFirstLine(text.Out), c.Advice);
        const auto json = InfoOf(c.Image, {"--format", "json"});
        EXPECT_NE(json.Out.find("\n  \"verdict\": \"" + c.Verdict + "\",\n"), std::string::npos) << json.Out;
        EXPECT_NE(json.Out.find("\n  \"finding\": \"" + c.Finding + "\",\n"), std::string::npos) << json.Out;
    }
}

// Rows that no patch of this tool writes, but a file can hold: the map still tells the truth.
TEST_F(InfoCommandTest, MapOfRowsBeyondWhatAPatchWrites) {
    Bytes image = EmptyPatchedImage();
    WriteLongLE(image, kFileSystemRow1, 0x90100000);
    // The last byte is 90100000 + FFFFFFFF - 1 = 1900FFFFE, which no longer fits 32 bits; sums cut
    // to 32 bits would place the end below the start.
    WriteLongLE(image, kFileSystemRow1 + 4, 0xFFFFFFFF);  // ends beyond 4 GB
    // Bank 1 ends at 0803FFFF and bank 2 begins at 08100000. Each row is 8 bytes further on, so +
    // 8 is the address of row 2 and + 16 that of row 3.
    WriteLongLE(image, kFileSystemRow1 + 8, 0x08040000);  // between the banks
    WriteLongLE(image, kFileSystemRow1 + 12, 0x1000);
    WriteLongLE(image, kFileSystemRow1 + 16, 0x90000000);  // on the stock firmware's data
    WriteLongLE(image, kFileSystemRow1 + 20, 0x1000);
    const std::string rows = RowsOf(image);
    EXPECT_NE(rows.find("\n  90100000-1900FFFFE 4294967295 bytes file system 1\n"), std::string::npos) << rows;
    // The size column widens for it: every label of the map starts in the same column.
    EXPECT_NE(rows.find("\n  90000000-900FFFFF  1 MB             kept for the stock firmware\n"), std::string::npos)
        << rows;
    // Compares everything from the first warning to the end of the output, so a further warning or
    // another order fails too.
    EXPECT_EQ(rows.substr(rows.find("Warning: ")),
              "Warning: File system 1 (90100000-1900FFFFE) runs past 93FFFFFF, the end of the largest external flash "
              "the menu supports (64 MB)\n"
              "Warning: File system 2 (08040000-08040FFF) lies outside the internal and external flash\n"
              "Warning: File system 3 (90000000-90000FFF) overlaps the area kept for the stock firmware "
              "(90000000-900FFFFF)\n");
}

// A path inside a JSON string: the backslashes of a Windows path doubled.
std::string JsonPath(const std::string& path) {
    std::string escaped;
    // Both branches have to be strings for the conditional to have one type. Only backslashes are
    // treated, which is enough for the paths the tests build.
    for (const char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

TEST_F(InfoCommandTest, JsonCarriesTheVerdictAndTheFlashMap) {
    test::WriteBytes(FImage, Bytes(131072, 0xFF));
    EXPECT_EQ(RunCliWith({"info", FImage, "--format", "json"}).Out,
              "{\n  \"file\": \"" + JsonPath(FImage) +
                  "\",\n  \"bytes\": 131072,\n  \"crc32\": \"154803CC\",\n  \"verdict\": \"failed-read\",\n"
                  "  \"finding\": \"a failed read (every byte is FF)\",\n"
                  "  \"advice\": \"dump again and check the wiring\"\n}\n");

    test::WriteBytes(FImage, test::StockImage());
    ASSERT_EQ(RunCliWith({"patch", FImage, FImage, "--fs3-addr", "90800000", "--fs3-size", "1 MB"}).Status, 0);
    const std::string json = RunCliWith({"info", FImage, "--format=json"}).Out;
    EXPECT_NE(json.find("\n  \"verdict\": \"patched\",\n"), std::string::npos) << json;
    EXPECT_NE(
        json.find("\n    {\"name\": \"external flash\", \"first\": \"90000000\", \"size\": 67108864, \"areas\": [\n"
                  "      {\"first\": \"90000000\", \"size\": 1048576, \"label\": \"kept for the stock firmware\"},\n"
                  "      {\"first\": \"90100000\", \"size\": 15728640, \"label\": \"file system 1\"},\n"
                  "      {\"first\": \"90800000\", \"size\": 1048576, \"label\": \"file system 3\"},\n"),
        std::string::npos)
        << json;
    EXPECT_NE(
        json.find(
            "\n  \"file_systems\": [\n"
            "    {\"row\": 1, \"addr\": \"90100000\", \"size\": 15728640, \"shown\": \"90100000 # 15 MB\"},\n"
            "    {\"row\": 2, \"addr\": \"08100000\", \"size\": 262144, \"shown\": \"08100000 # 256 KB\"},\n"
            "    {\"row\": 3, \"addr\": \"90800000\", \"size\": 1048576, \"shown\": \"90800000 # 1 MB\"},\n"
            "    {\"row\": 4, \"shown\": \"-\"}\n  ],\n"
            "  \"firmwares\": [\n"
            "    {\"row\": 1, \"addr\": \"08020000\", \"name\": \"RETRO-GO\", \"shown\": \"08020000 # RETRO-GO\"},\n"
            "    {\"row\": 2, \"shown\": \"-\"},\n"),
        std::string::npos)
        << json;
    const std::string tail =
        "\n  ],\n  \"warnings\": [\n"
        "    \"File system 1 (90100000-90FFFFFF) and file system 3 (90800000-908FFFFF) overlap\",\n"
        "    \"File system 1 (90100000-90FFFFFF) lies past the first 1 MB of the external flash, all that the stock "
        "device's chip (JEDEC ID C2 25 34) holds: it needs a larger chip\",\n"
        "    \"File system 3 (90800000-908FFFFF) lies past the first 1 MB of the external flash, all that the stock "
        "device's chip (JEDEC ID C2 25 34) holds: it needs a larger chip\"\n  ]\n}\n";
    EXPECT_EQ(json.substr(json.size() - std::min(json.size(), tail.size())), tail);
}

#ifndef _WIN32  // file names are bytes on POSIX systems
// A strict JSON reader takes what info prints, whatever bytes the file name holds; bytes
// the locale cannot decode stay recoverable in path_bytes.
TEST_F(InfoCommandTest, JsonIsValidUtf8ForAnyFileName) {
    const char* const kReader =
        "python3 -c 'import json, sys; d = json.loads(sys.stdin.buffer.read().decode(\"utf-8\")); "
        "print(d[\"file\"].encode(\"utf-8\").hex(), d.get(\"path_bytes\", \"-\"))'";
    const auto hex = [](const std::string& text) {
        std::string digits;
        for (const char c : text) digits += Hex8(static_cast<std::uint8_t>(c)).substr(6);
        for (char& digit : digits) digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
        return digits;
    };
    const struct {
        const char* name;
        std::string fileName;
        std::string shownName;  // as "file" holds it
        bool keepsBytes;
    } cases[] = {
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e.bin",
         "Gr\xC3\xBC\xC3\x9F"
         "e.bin",
         false},
        {"a Latin-1 byte", "caf\xE9.bin", "caf\xEF\xBF\xBD.bin", true},
        {"a cut sequence and a control character", "x\xE6\x97\x01.bin", "x\xEF\xBF\xBD\xEF\xBF\xBD\x01.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FFolder.File(c.fileName);
        test::WriteBytes(path, test::StockImage());
        const auto result =
            test::RunShellCommand("LC_ALL=C.UTF-8 " QUILLMARK_CLI " info '" + path + "' --format json | " + kReader);
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Output, hex(FFolder.File(c.shownName)) + " " + (c.keepsBytes ? hex(path) : "-") + "\n");
    }
}
#endif

#ifndef _WIN32  // a POSIX shell runs the program
// Files that plainly are no flash dump are named as such, long or short, and not taken for
// a failed read; the JSON verdict says the same.
TEST_F(InfoCommandTest, FilesThatPlainlyAreNoDumpAreNamedSo) {
    const auto padded = [](std::string start, std::size_t length) {
        Bytes bytes(start.begin(), start.end());
        for (std::size_t i = bytes.size(); i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
        return bytes;
    };
    std::string lines;
    while (lines.size() < 131072)
        lines +=
            "Gr\xC3\xBC\xC3\x9F"
            "e, a line of text\tand a tab\r\n";
    const struct {
        const char* Name;
        Bytes File;
        std::string Kind;
    } cases[] = {
        {"an ELF file",
         padded("\x7F"
                "ELF\x01\x01\x01",
                131072),
         "an ELF file"},
        {"a PNG picture", padded("\x89PNG\r\n\x1A\n", 5000), "a PNG picture"},
        {"a JPEG picture", padded("\xFF\xD8\xFF\xE0", 131072), "a JPEG picture"},
        {"UTF-8 text", Bytes(lines.begin(), lines.end()), "text"},
        {"a short text", {'h', 'i', '\n'}, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteBytes(FImage, c.File);
        const auto text = test::RunShellCommand(QUILLMARK_CLI " info " + FImage);
        EXPECT_EQ(text.Status, 0);
        EXPECT_EQ(text.Output, FactsOf(FImage, c.File) + "not a flash dump (" + c.Kind +
                                   ")\nAdvice: give a dump of the device's internal flash from 08000000: the stock "
                                   "image is 131072 bytes with CRC-32 EFAAEFE6\n");
        const auto json = test::RunShellCommand(QUILLMARK_CLI " info " + FImage + " --format json");
        EXPECT_NE(json.Output.find("\n  \"verdict\": \"not-a-dump\",\n"), std::string::npos) << json.Output;
    }
    // One byte throughout, printable or not, is still a failed read.
    test::WriteBytes(FImage, Bytes(131072, ' '));
    EXPECT_NE(test::RunShellCommand(QUILLMARK_CLI " info " + FImage).Output.find("a failed read (every byte is 20)"),
              std::string::npos);
}
#endif

TEST_F(InfoCommandTest, UnreadableFileFailsWithItsMessage) {
    const auto result = RunCliWith({"info", FFolder.File("missing.bin")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err,
              "Cannot open file \"" + FFolder.File("missing.bin") + "\". " + test::ReasonFileNotFound() + "\n");
    EXPECT_EQ(result.Out, "");
}

}  // namespace
}  // namespace quillmark
