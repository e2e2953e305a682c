// The launcher's walk over FILE record chains, on memory images held by the test:
// which files are listed, and where the walk must stop rather than run on.
#include "FileRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Device memory for the walk: one window's bytes at a device address. The vector is
// exactly the window, so a sanitizer build catches reads beyond it.
struct FakeMemory {
    std::uint32_t base;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* At(std::uint32_t address) const { return bytes.data() + (address - base); }
};

constexpr std::uint64_t kOneMegabyte = 0x100000;

struct Record {
    std::string name;
    std::uint32_t dataOffset = 0x1000;
    std::uint32_t dataSize = 0x100;
    std::uint8_t skip = 0;
    std::uint16_t length = 0x40;
    std::uint16_t nameOffset = 0x14;
};

// Writes a chain of records from `area` on; the chain ends with erased flash (0xFF).
void WriteChain(FakeMemory& memory, std::uint32_t area, const std::vector<Record>& records) {
    std::uint32_t address = area;
    for (const Record& r : records) {
        std::uint8_t* p = memory.bytes.data() + (address - memory.base);
        std::memcpy(p, "FILE", 4);
        std::memcpy(p + 4, &r.length, 2);
        p[6] = r.skip;
        std::memcpy(p + 8, &r.dataSize, 4);
        std::memcpy(p + 12, &r.dataOffset, 4);
        std::memcpy(p + 16, &r.nameOffset, 2);
        std::memcpy(p + r.nameOffset, r.name.c_str(), r.name.size() + 1);
        address += r.length;
    }
}

std::vector<std::string> Listed(const FakeMemory& memory, std::uint32_t area, std::uint64_t flashSize) {
    std::vector<std::string> names;
    WalkFileChain(memory, area, flashSize, [&](std::uint32_t, const char* name) { names.emplace_back(name); });
    return names;
}

FakeMemory MappedFlash(std::uint64_t size) { return {kMappedFlashBase, std::vector<std::uint8_t>(size, 0xFF)}; }

TEST(FileChain, ListsElfAndGwxFilesByTheirLastDot) {
    FakeMemory flash = MappedFlash(kOneMegabyte);
    WriteChain(flash, 0x90000000,
               {{"game.elf"},
                {"tool.gwx"},
                {"LOUD.ELF"},
                {"notes.txt"},
                {"noextension"},
                {"my.game.gwx"},
                {"hidden.elf", 0x1000, 0x100, 1},
                {"archive.elf.bak"},
                {"after-skip.elf"},
                {".elf"}});
    EXPECT_EQ(Listed(flash, 0x90000000, kOneMegabyte),
              (std::vector<std::string>{"game.elf", "tool.gwx", "my.game.gwx", "after-skip.elf", ".elf"}));
}

TEST(FileChain, ContentsMustLieInsideOneFlashWindow) {
    FakeMemory flash = MappedFlash(kOneMegabyte);
    WriteChain(flash, 0x90000000,
               {{"last-byte.elf", 0x000FFF00, 0x100},
                {"one-beyond.elf", 0x000FFF00, 0x101},
                {"wraps-around.elf", 0x000FFF00, 0xFFFFFFF0},
                {"outside.elf", 0x00100000, 0x10},
                {"empty.gwx", 0x10, 0}});
    EXPECT_EQ(Listed(flash, 0x90000000, kOneMegabyte), (std::vector<std::string>{"last-byte.elf", "empty.gwx"}));
}

TEST(FileChain, AreaInInternalFlashBank2IsWalkedLikeMappedFlash) {
    FakeMemory bank2{0x08100000, std::vector<std::uint8_t>(0x40000, 0xFF)};
    WriteChain(bank2, 0x08100000, {{"a.elf"}, {"b.gwx"}});
    EXPECT_EQ(Listed(bank2, 0x08100000, kOneMegabyte), (std::vector<std::string>{"a.elf", "b.gwx"}));
}

TEST(FileChain, AreasOutsideFlashAreInert) {
    FakeMemory flash = MappedFlash(kOneMegabyte);
    WriteChain(flash, 0x90000000, {{"a.elf"}});
    EXPECT_TRUE(Listed(flash, 0x90100000, kOneMegabyte).empty());  // beyond a 1 MB chip
    EXPECT_TRUE(Listed(flash, 0, kOneMegabyte).empty());
}

// The walk stops instead of looping or reading outside the area's window.
TEST(FileChain, StopsAtRecordsAndNamesThatWouldLeaveTheWindow) {
    {
        SCOPED_TRACE("record length 0");
        FakeMemory flash = MappedFlash(kOneMegabyte);
        Record stuck{"stuck.elf"};
        stuck.length = 0;
        WriteChain(flash, 0x90000000, {{"first.elf"}, stuck});
        EXPECT_EQ(Listed(flash, 0x90000000, kOneMegabyte), (std::vector<std::string>{"first.elf"}));
    }
    {
        SCOPED_TRACE("record header beyond the window's end");
        FakeMemory flash = MappedFlash(kOneMegabyte);
        Record first{"first.elf"};
        first.length = 0xFFF8;
        WriteChain(flash, 0x900F0000, {first});
        std::memcpy(flash.bytes.data() + 0xFFFF8, "FILE", 4);  // magic 8 bytes before the end
        EXPECT_EQ(Listed(flash, 0x900F0000, kOneMegabyte), (std::vector<std::string>{"first.elf"}));
    }
    {
        SCOPED_TRACE("name without NUL before the window's end");
        FakeMemory flash = MappedFlash(kOneMegabyte);
        Record runaway{"x"};
        runaway.nameOffset = 0x20;
        WriteChain(flash, 0x900FFF00, {runaway});
        std::memset(flash.bytes.data() + 0xFFF20, 'n', 0xE0);  // name runs to the last byte
        EXPECT_TRUE(Listed(flash, 0x900FFF00, kOneMegabyte).empty());
    }
    {
        SCOPED_TRACE("name offset beyond the window");
        FakeMemory flash = MappedFlash(kOneMegabyte);
        WriteChain(flash, 0x900FFF00, {{"near.elf"}});
        std::uint16_t offset = 0xFFFF;
        std::memcpy(flash.bytes.data() + 0xFFF00 + 16, &offset, 2);
        EXPECT_TRUE(Listed(flash, 0x900FFF00, kOneMegabyte).empty());
    }
    {
        SCOPED_TRACE("next record would lie past the window");
        FakeMemory flash = MappedFlash(kOneMegabyte);
        Record last{"last.elf", 0x40, 0x10};
        last.length = 0xFFFF;
        WriteChain(flash, 0x900FFF00, {last});
        EXPECT_EQ(Listed(flash, 0x900FFF00, kOneMegabyte), (std::vector<std::string>{"last.elf"}));
    }
}

TEST(FileChain, FileKindComparesTheWholeExtension) {
    struct Case {
        const char* name;
        FileKind kind;
    };
    const Case cases[] = {{"a.elf", FileKind::Elf},     {"a.gwx", FileKind::Gwx}, {"a.ELF", FileKind::None},
                          {"a.elfx", FileKind::None},   {"a.el", FileKind::None}, {"elf", FileKind::None},
                          {"x.gwx.elf", FileKind::Elf}, {"a.", FileKind::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileKindFromName(c.name, static_cast<std::uint32_t>(std::strlen(c.name))), c.kind) << c.name;
    }
}

}  // namespace
