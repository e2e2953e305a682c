/*
 * Accepts the text only when std::stoul consumes all of it and the number fits; on failure value
 * keeps what it held.
 */
#pragma once
// Reads a command-line argument as a 32-bit hexadecimal number.
#include <cstdint>
#include <exception>
#include <string>

inline bool ParseHex(const std::string& text, std::uint32_t& value) {
    std::size_t used = 0;
    try {
        const unsigned long parsed = std::stoul(text, &used, 16);
        // The range check matters where unsigned long has 64 bits.
        if (used != text.size() || parsed > 0xFFFFFFFFul) return false;
        value = static_cast<std::uint32_t>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
