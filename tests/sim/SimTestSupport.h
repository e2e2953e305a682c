#pragma once
// One way for every device-model test to get a fresh device: the synthetic stock image,
// patched with the real built payload, loaded into a new model.
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "Device.h"
#include "ElfSymbols.h"
#include "MenuConfigWriter.h"

namespace quillmark::sim::test {

struct DeviceSetup {
    MenuConfigRows rows{};                       // configuration rows the patch writes
    std::vector<std::uint8_t> internalFlash{};   // when not empty, the flash instead of the patched image
    std::uint32_t externalFlashSize = 0x100000;  // 1 MB chip
    std::vector<std::uint8_t> externalFlash{};   // contents from 0x90000000
    bool stockRunning = true;                    // peripherals as the running stock firmware keeps them
};

std::vector<std::uint8_t> StockImage();
std::vector<std::uint8_t> PatchedImage(const MenuConfigRows& rows = {});
std::unique_ptr<Device> MakeDevice(const DeviceSetup& setup = {});

// A program whose vector table sits at `table`: its stack pointer, then a reset handler
// that stores TinyProgram::Marker at TinyProgram::MarkerAddress and ends at `done`.
struct TinyProgram {
    static constexpr std::uint32_t MarkerAddress = 0x38000000;  // SRD SRAM, used by nothing else
    static constexpr std::uint32_t Marker = 0x5A;
    std::uint32_t table, stack, entry, done;
};
TinyProgram PlaceTinyProgram(Device& device, std::uint32_t table, std::uint32_t stack);

// Symbols of the built payload.elf.
const ElfSymbols& PayloadSymbols();
std::uint32_t PayloadSymbol(const std::string& name);

// Parameterised test cases print as their name in test listings (bring this into the
// test file's namespace with `using test::PrintTo;`).
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Little-endian words as bytes, for building images in tests.
void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value);
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace quillmark::sim::test
