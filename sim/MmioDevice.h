#pragma once
// A peripheral seen by the emulated core as a page of 32-bit registers.
#include <cstdint>

namespace quillmark::sim {

class MmioDevice {
public:
    virtual ~MmioDevice() = default;
    // Offsets are word-aligned and relative to the page the device is mapped at.
    // A register the model does not know raises quillmark::Error.
    virtual std::uint32_t Read(std::uint32_t offset) = 0;
    virtual void Write(std::uint32_t offset, std::uint32_t value) = 0;
    // Back to the state after a system reset.
    virtual void Reset() = 0;
};

// The message for an access to a register the model does not provide.
[[noreturn]] void ThrowUnmodelledRegister(const char* device, std::uint32_t address, bool write);

}  // namespace quillmark::sim
