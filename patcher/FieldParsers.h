#pragma once
// Reading and range-testing the window's address and size fields.
#include <cstdint>
#include <string>

namespace quillmark {

// Internal flash windows 1 and 2.
bool IsFirmwareAddr(std::uint32_t address);
// Internal flash windows 1 and 2, and the external flash window from 0x90100000.
bool IsFileSystemAddr(std::uint32_t address);

// A range of `size` bytes (at least one) from `first` that lies in one internal flash window.
bool IsInternalFlashRange(std::uint32_t first, std::uint32_t size);

// Raise "%.8X is not a valid firmware address" / "... file system address".
void CheckFirmwareAddr(std::uint32_t address);
void CheckFileSystemAddr(std::uint32_t address);

// Plain hexadecimal digits, at most 8 after leading zeros, then the range test.
// Raise "\"%s\" is not a valid firmware address" / "... file system address" for a text
// that is no such number, else the message of the range test.
std::uint32_t ParseFirmwareAddr(const std::string& text);
std::uint32_t ParseFileSystemAddr(const std::string& text);

// "15 MB", "256 KB" (blanks anywhere, any letter case) or a hexadecimal byte count with an
// optional "0x", "0X" or "$" prefix. Raises "%s it not a valid size".
std::uint32_t ParseSize(const std::string& text);
// ParseSize with the field's message: "\"%s\" is not a valid file system size".
std::uint32_t ParseFileSystemSize(const std::string& text);

}  // namespace quillmark
