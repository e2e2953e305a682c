#include "FieldParsers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Error.h"

namespace quillmark {
namespace {

// Runs the parser and gives its value, or the message it raised.
template <typename Parser>
std::string Outcome(Parser parse, const std::string& text) {
    try {
        char value[16];
        // The "=" keeps a value apart from a message. A 32-bit value takes one sign, eight digits
        // and the closing zero, 10 of the 16 bytes.
        std::snprintf(value, sizeof value, "=%08X", static_cast<unsigned>(parse(text)));
        return value;
    } catch (const Error& error) {
        return error.what();
    }
}

struct Case {
    std::string Text;
    std::string Expected;  // "=XXXXXXXX" for a value, else the message
};

// Two windows are accepted: 08000000-0803FFFF and 08100000-0813FFFF, with both ends tested. The
// message tells the two kinds of failure apart: text that is not a hex number of at most 32 bits
// is quoted as given, while a number outside the windows appears as eight digits without quotes.
TEST(FieldParsers, FirmwareAddresses) {
    const Case cases[] = {
        {"08000000", "=08000000"},
        {"0803FFFF", "=0803FFFF"},
        {"08040000", "08040000 is not a valid firmware address"},
        {"080FFFFF", "080FFFFF is not a valid firmware address"},
        {"08100000", "=08100000"},
        {"0813ffff", "=0813FFFF"},
        {"08140000", "08140000 is not a valid firmware address"},
        {"90100000", "90100000 is not a valid firmware address"},
        {"00008100000", "=08100000"},  // leading zeros do not count
        {"", "\"\" is not a valid firmware address"},
        {" 08000000", "\" 08000000\" is not a valid firmware address"},
        {"08000000 ", "\"08000000 \" is not a valid firmware address"},
        {"0x08000000", "\"0x08000000\" is not a valid firmware address"},
        {"$08000000", "\"$08000000\" is not a valid firmware address"},
        {"+8000000", "\"+8000000\" is not a valid firmware address"},
        {"108000000", "\"108000000\" is not a valid firmware address"},  // syntax before range
        {"0800000G", "\"0800000G\" is not a valid firmware address"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(ParseFirmwareAddr, c.Text), c.Expected) << c.Text;
}

// File systems may also lie in 90100000-9FFFFFFF, besides the two firmware windows. The short text
// "0" is good syntax, so it fails on range and is shown padded as 00000000.
TEST(FieldParsers, FileSystemAddresses) {
    const Case cases[] = {
        {"08000000", "=08000000"},
        {"0813FFFF", "=0813FFFF"},
        {"08040000", "08040000 is not a valid file system address"},
        {"90100000", "=90100000"},
        {"9FFFFFFF", "=9FFFFFFF"},
        {"900FFFFF", "900FFFFF is not a valid file system address"},
        {"A0000000", "A0000000 is not a valid file system address"},
        {"0", "00000000 is not a valid file system address"},
        {"", "\"\" is not a valid file system address"},
        {"9010 0000", "\"9010 0000\" is not a valid file system address"},
        {"FFFFFFFFF", "\"FFFFFFFFF\" is not a valid file system address"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(ParseFileSystemAddr, c.Text), c.Expected) << c.Text;
}

// With a KB or MB unit the number is decimal unless prefixed by 0x, x or $; without a unit it is
// hexadecimal. Spaces are dropped wherever they stand, but a tab inside the text is an error.
TEST(FieldParsers, FileSystemSizes) {
    // The number is read as 64 bits, shifted by 10 or 20, and cut to 32. So 4097 MB is 0x1001 <<
    // 20, which leaves 00100000, and -1 KB leaves FFFFFC00. Decimal input must fit a signed 64-bit
    // value, while hex may fill all 64 bits: $FFFFFFFFFFFFFFFF acts as -1. A plain byte count must
    // fit 32 bits and takes no minus sign.
    const Case cases[] = {
        {"15 MB", "=00F00000"},
        {"15MB", "=00F00000"},
        {"15mb", "=00F00000"},
        {"15Mb", "=00F00000"},
        {"15mB", "=00F00000"},
        {"1 5 M B", "=00F00000"},
        {"256 KB", "=00040000"},
        {"256kb", "=00040000"},
        {"0x10 MB", "=01000000"},
        {"$10 MB", "=01000000"},
        {"x10 KB", "=00004000"},
        {"+2 MB", "=00200000"},
        {"\t15 MB\r\n", "=00F00000"},  // control characters at the ends are trimmed
        {"4096 MB", "=00000000"},      // the 32-bit shift drops the high bits
        {"4097 MB", "=00100000"},
        {"-1 MB", "=FFF00000"},
        {"-1 KB", "=FFFFFC00"},
        {"0 KB", "=00000000"},
        {"9223372036854775807 KB", "=FFFFFC00"},
        {"-9223372036854775808 KB", "=00000000"},
        {"$FFFFFFFFFFFFFFFF KB", "=FFFFFC00"},
        {"0000000000000000001 MB", "=00100000"},
        // Plain byte counts read as hexadecimal, like the address fields.
        {"0F000000", "=0F000000"},
        {"F00000", "=00F00000"},
        {"0x100000", "=00100000"},
        {"0X100000", "=00100000"},
        {"$100000", "=00100000"},
        {"00100000", "=00100000"},
        {"0000000FFFFFFFF", "=FFFFFFFF"},
        {" 1 0 0 0 ", "=00001000"},
        // Failures carry the text exactly as handed in.
        {"MB", "\"MB\" is not a valid file system size"},
        {"", "\"\" is not a valid file system size"},
        {"  ", "\"  \" is not a valid file system size"},
        {"1.5 MB", "\"1.5 MB\" is not a valid file system size"},
        {"15\tMB", "\"15\tMB\" is not a valid file system size"},
        {"15 GB", "\"15 GB\" is not a valid file system size"},
        {"9223372036854775808 KB", "\"9223372036854775808 KB\" is not a valid file system size"},
        {"$10000000000000000 KB", "\"$10000000000000000 KB\" is not a valid file system size"},
        {"--1 MB", "\"--1 MB\" is not a valid file system size"},
        {"0x", "\"0x\" is not a valid file system size"},
        {"100000000", "\"100000000\" is not a valid file system size"},
        {"-100000", "\"-100000\" is not a valid file system size"},
        {"0x0x10", "\"0x0x10\" is not a valid file system size"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(ParseFileSystemSize, c.Text), c.Expected) << c.Text;
}

TEST(FieldParsers, ParseSizeHasItsOwnMessage) {
    // Unlike the file system parser, ParseSize puts the text into its message without quotes.
    EXPECT_EQ(Outcome(ParseSize, "1.5 MB"), "1.5 MB it not a valid size");
    EXPECT_EQ(Outcome(ParseSize, "256 KB"), "=00040000");
}

TEST(FieldParsers, RangeChecksOfValues) {
    EXPECT_TRUE(IsFileSystemAddr(0x9FFFFFFF));
    EXPECT_FALSE(IsFirmwareAddr(0x9FFFFFFF));
    EXPECT_NO_THROW(CheckFirmwareAddr(0x0813FFFF));
    EXPECT_EQ(Outcome(
                  [](const std::string&) {
                      CheckFileSystemAddr(0x081403FF);
                      return 0u;
                  },
                  ""),
              "081403FF is not a valid file system address");
    EXPECT_EQ(Outcome(
                  [](const std::string&) {
                      CheckFirmwareAddr(0x08040000);
                      return 0u;
                  },
                  ""),
              "08040000 is not a valid firmware address");
}

}  // namespace
}  // namespace quillmark
