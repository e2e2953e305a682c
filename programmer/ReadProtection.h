#pragma once
// The device's read protection as the programmers meet it: the flash controller's option
// status register tells the level, and what a protected device means for the user.
#include <cstdint>

namespace quillmark {

// FLASH_OPTSR_CUR, the option bytes in force; a probe reads it at every protection level
// that lets it connect. Bits 15:8 hold the read protection level.
inline constexpr std::uint32_t kFlashOptionStatusAddress = 0x5200201C;
// Level 0: no protection. 0xCC is level 2, any other byte level 1; at either a probe can
// neither read nor write the flash.
inline constexpr std::uint8_t kReadProtectionLevel0 = 0xAA;

constexpr bool ReadProtected(std::uint32_t optionStatus) {
    return ((optionStatus >> 8) & 0xFF) != kReadProtectionLevel0;
}

// Why nothing was read or written.
inline constexpr char kReadProtectedMessage[] =
    "The device is read-protected: its flash can be neither read nor written while it is, and nothing was changed. "
    "Lowering the protection erases the whole flash, so do it only with a backup made by other means; this tool "
    "never changes it";

}  // namespace quillmark
