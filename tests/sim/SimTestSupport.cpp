#include "SimTestSupport.h"

#include "AtomicFile.h"
#include "HomebrewMenu.h"
#include "StockImagePatch.h"

namespace quillmark::sim::test {

std::vector<std::uint8_t> StockImage() {
    static const std::vector<std::uint8_t> image = ReadWholeFile(QUILLMARK_STOCK_IMAGE_PATH);
    return image;
}

std::vector<std::uint8_t> PatchedImage(const MenuConfigRows& rows) {
    std::vector<std::uint8_t> image = StockImage();
    PatchImage(image, HomebrewMenuPayload(), rows);
    return image;
}

std::unique_ptr<Device> MakeDevice(const DeviceSetup& setup) {
    auto device = std::make_unique<Device>();
    device->LoadInternalFlash(setup.internalFlash.empty() ? PatchedImage(setup.rows) : setup.internalFlash);
    device->AttachExternalFlash(setup.externalFlashSize, setup.externalFlash);
    if (setup.stockRunning) device->SetUpRunningStockFirmware();
    return device;
}

TinyProgram PlaceTinyProgram(Device& device, std::uint32_t table, std::uint32_t stack) {
    const std::uint32_t entry = table + 0x40;
    std::vector<std::uint8_t> vectors;
    AppendWord(vectors, stack);
    AppendWord(vectors, entry | 1);
    device.WriteBytes(table, vectors);
    // movs r0, #Marker; ldr r1, [pc, #4]; str r0, [r1]; done: b done; .word MarkerAddress
    std::vector<std::uint8_t> code = {TinyProgram::Marker, 0x20, 0x01, 0x49, 0x08, 0x60, 0xFE, 0xE7};
    // The load at entry + 2 reads from entry + 8, right behind these eight bytes, as long as the
    // table is word-aligned; done is the branch at entry + 6.
    AppendWord(code, TinyProgram::MarkerAddress);
    device.WriteBytes(entry, code);
    return {table, stack, entry, entry + 6};
}

const ElfSymbols& PayloadSymbols() {
    static const ElfSymbols symbols = ElfSymbols::FromFile(QUILLMARK_PAYLOAD_ELF_PATH);
    return symbols;
}

std::uint32_t PayloadSymbol(const std::string& name) { return PayloadSymbols()[name].value; }

void AppendWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // at throws if fewer than four bytes remain, and the top byte is widened first so that its
    // shift doesn't reach the sign bit of an int.
    return bytes.at(offset) | bytes.at(offset + 1) << 8 | bytes.at(offset + 2) << 16 |
           std::uint32_t{bytes.at(offset + 3)} << 24;
}

}  // namespace quillmark::sim::test
