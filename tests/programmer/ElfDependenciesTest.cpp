#include "ElfDependencies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FakeInstallation.h"

namespace quillmark {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Not zero, so that an address differs from a file offset. DT_STRTAB holds an address, and a
// reader that took it for an offset would look far past the end of the image.
constexpr std::uint64_t kLoadAddress = 0x10000;

// A minimal ELF shared object: header, one loaded segment over the whole file, a dynamic
// segment with DT_NEEDED, DT_STRTAB, DT_STRSZ and DT_NULL, and the string table.
class ElfImage {
public:
    ElfImage(bool is64, bool bigEndian, const std::vector<std::string>& needed) : FIs64(is64), FBigEndian(bigEndian) {
        const std::uint64_t word = is64 ? 8 : 4;
        const std::uint64_t headerSize = is64 ? 64 : 52;
        const std::uint64_t segmentSize = is64 ? 56 : 32;
        const std::uint64_t strings = headerSize + 2 * segmentSize;
        std::string table(1, '\0');
        std::vector<std::uint64_t> nameOffsets;
        for (const std::string& name : needed) {
            nameOffsets.push_back(table.size());
            table += name + '\0';
        }
        const std::uint64_t dynamic = (strings + table.size() + 7) / 8 * 8;
        const std::uint64_t dynamicSize = (needed.size() + 3) * 2 * word;
        FBytes.assign(dynamic + dynamicSize, '\0');

        FBytes.replace(0, 4,
                       "\x7F"
                       "ELF");
        FBytes[4] = is64 ? 2 : 1;
        FBytes[5] = bigEndian ? 2 : 1;
        Put(is64 ? 32 : 28, headerSize, word);                          // e_phoff
        Put(is64 ? 54 : 42, segmentSize, 2);                            // e_phentsize
        Put(is64 ? 56 : 44, 2, 2);                                      // e_phnum
        PutSegment(headerSize, 1, 0, FBytes.size());                    // PT_LOAD
        PutSegment(headerSize + segmentSize, 2, dynamic, dynamicSize);  // PT_DYNAMIC
        FBytes.replace(strings, table.size(), table);

        std::uint64_t at = dynamic;
        const auto putEntry = [&](std::uint64_t tag, std::uint64_t value) {
            Put(at, tag, word);
            Put(at + word, value, word);
            at += 2 * word;
        };
        for (const std::uint64_t offset : nameOffsets) putEntry(1, offset);  // DT_NEEDED
        putEntry(5, kLoadAddress + strings);                                 // DT_STRTAB
        putEntry(10, table.size());                                          // DT_STRSZ
    }

    std::string Bytes() const { return FBytes; }

private:
    void Put(std::uint64_t offset, std::uint64_t value, std::uint64_t width) {
        for (std::uint64_t i = 0; i < width; ++i) {
            const std::uint64_t shift = 8 * (FBigEndian ? width - 1 - i : i);
            FBytes[offset + i] = static_cast<char>(value >> shift);
        }
    }
    void PutSegment(std::uint64_t at, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
        const std::uint64_t word = FIs64 ? 8 : 4;
        Put(at, type, 4);
        Put(at + (FIs64 ? 8 : 4), offset, word);                  // p_offset
        Put(at + (FIs64 ? 16 : 8), kLoadAddress + offset, word);  // p_vaddr
        Put(at + (FIs64 ? 32 : 16), size, word);                  // p_filesz
    }

    bool FIs64;
    bool FBigEndian;
    std::string FBytes;
};

std::vector<std::string> Needed(const std::string& bytes) {
    std::istringstream file(bytes);
    return ReadElfLibraryNames(file).Needed;
}

TEST(ElfDependencies, ReadsTheNeededNamesInEveryWidthAndByteOrder) {
    for (const bool is64 : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(is64 ? "64" : "32") + (bigEndian ? " big" : " little"));
            EXPECT_THAT(Needed(ElfImage(is64, bigEndian, {"libQt6Core.so.6", "libusb-1.0.so.0"}).Bytes()),
                        ElementsAre("libQt6Core.so.6", "libusb-1.0.so.0"));
        }
    }
}

TEST(ElfDependencies, ReadsWhatTheLinkerWroteIntoTheDoubles) {
    std::ifstream withSibling(test::kSiblingDouble, std::ios::binary);
    const ElfLibraryNames names = ReadElfLibraryNames(withSibling);
    // Contains and not ElementsAre, because a linker may add further libraries, such as the C++
    // runtime.
    EXPECT_THAT(names.Needed, Contains("libcubeprog-double-sibling.so"));
    EXPECT_EQ(names.Soname, "libcubeprog-double-with-sibling.so");

    std::ifstream withoutSoname(test::kSonamelessSibling, std::ios::binary);
    EXPECT_EQ(ReadElfLibraryNames(withoutSoname).Soname, std::nullopt);
}

// A damaged file gives no more than the names before the damage and never fails.
TEST(ElfDependencies, DamagedDataGivesAtMostTheNamesBeforeTheDamage) {
    EXPECT_THAT(Needed(""), IsEmpty());
    EXPECT_THAT(Needed("#!/bin/sh\necho not a library\n"), IsEmpty());

    const std::vector<std::string> names = {"libA.so", "libB.so"};
    const std::string whole = ElfImage(true, false, names).Bytes();
    // Cuts the image at each length short of the whole, so the end falls inside each header, the
    // string table and each dynamic entry in turn.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto found = Needed(whole.substr(0, length));
        // Has to stop the test on failure: std::equal below walks `names` for as many items as
        // were found and would run past its end.
        ASSERT_LE(found.size(), names.size());
        EXPECT_TRUE(std::equal(found.begin(), found.end(), names.begin())) << "cut at " << length;
    }

    // A string table size that ends inside the second name leaves only the first.
    std::string shortTable = whole;
    // The last two entries are DT_STRSZ and DT_NULL, 16 bytes each, and 8 skips the tag. For this
    // 280-byte image that is 280 - 32 + 8 = 256.
    const std::size_t sizeEntry = whole.size() - 2 * 16 + 8;  // DT_STRSZ's value
    // The size drops from 17 to 12: the leading NUL, "libA.so" with its NUL, and "lib" of the
    // second name. Both sizes fit in the lowest byte, which comes first in little-endian, so one
    // byte is enough.
    shortTable[sizeEntry] = static_cast<char>(1 + 8 + 3);
    EXPECT_THAT(Needed(shortTable), ElementsAre("libA.so"));
}

}  // namespace
}  // namespace quillmark
