// The device model's memory map and stock firmware places against the facts the payload
// and the patcher share: the two are written apart, so each checks the other.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>

#include "BootMailboxWords.h"
#include "DeviceMemoryMap.h"
#include "MemoryMap.h"
#include "PayloadImage.h"
#include "StockFirmwareSites.h"

namespace quillmark {
namespace {

void ExpectSameWindow(const sim::MemoryWindow& model, const contract::AddressWindow& shared, const char* name) {
    EXPECT_EQ(model.base, shared.First) << name;
    EXPECT_EQ(model.size, shared.Size()) << name;
}

TEST(MemoryMapAgreement, MemoriesAndPayloadPlaceAreTheSame) {
    ExpectSameWindow(sim::FlashBank1, contract::kFlashBank1, "flash bank 1");
    ExpectSameWindow(sim::FlashBank2, contract::kFlashBank2, "flash bank 2");
    ExpectSameWindow(sim::Itcm, contract::kItcm, "ITCM");
    ExpectSameWindow(sim::Dtcm, contract::kDtcm, "DTCM");
    ExpectSameWindow(sim::AxiSram, contract::kAxiSram, "AXI SRAM");
    ExpectSameWindow(sim::AhbSram, contract::kAhbSram, "AHB SRAM");
    EXPECT_EQ(sim::ExternalFlashBase, contract::kMappedFlashBase);
    EXPECT_EQ(sim::PayloadCode.base, contract::kPayloadAddress);
    ExpectSameWindow(sim::PayloadZeroRam, contract::kPayloadZeroRam, "payload's zero-filled RAM");
    ExpectSameWindow(sim::PayloadKeptRam, contract::kPayloadKeptRam, "payload's kept RAM");
}

TEST(MemoryMapAgreement, BootMailboxIsTheSame) {
    EXPECT_EQ(sim::MailboxMagicAddress, std::uint32_t{BOOT_MAILBOX_MAGIC_ADDR});
    EXPECT_EQ(sim::MailboxTargetAddress, std::uint32_t{BOOT_MAILBOX_TARGET_ADDR});
    EXPECT_EQ(sim::MailboxMagic, std::uint32_t{BOOT_MAILBOX_MAGIC});
}

TEST(MemoryMapAgreement, StockRoutinesAndRamAreTheSame) {
    const struct {
        std::uint32_t model, shared;
        const char* name;
    } places[] = {
        {sim::stock::ResetHandler, STOCK_RESET_HANDLER, "reset handler"},
        {sim::stock::DataInit, STOCK_DATA_INIT, "data init"},
        {sim::stock::PassThrough, STOCK_PASS_THROUGH, "pass-through"},
        {sim::stock::Service, STOCK_SERVICE, "service"},
        {sim::stock::Delay, STOCK_DELAY, "delay"},
        {sim::stock::Print, STOCK_PRINT, "print"},
        {sim::stock::FlashInit, STOCK_FLASH_INIT, "flash init"},
        {sim::stock::OspiCommand, STOCK_OSPI_COMMAND, "OCTOSPI command"},
        {sim::stock::OspiReceive, STOCK_OSPI_RECEIVE, "OCTOSPI receive"},
        {sim::stock::OspiTransmit, STOCK_OSPI_TRANSMIT, "OCTOSPI transmit"},
        {sim::stock::FlashStatusRead, STOCK_FLASH_STATUS_READ, "flash status read"},
        {sim::stock::FlashStatusWrite, STOCK_FLASH_STATUS_WRITE, "flash status write"},
        {sim::stock::OspiHandle, contract::kStockOspiHandle, "OCTOSPI driver handle"},
        {sim::stock::ButtonWord, contract::kStockButtonWord, "button word"},
        {sim::stock::CoreClockWord, contract::kStockCoreClockWord, "core clock word"},
        {sim::stock::FrameBuffer1, contract::kStockFrameBufferA, "frame buffer A"},
        {sim::stock::FrameBuffer2, contract::kStockFrameBufferB, "frame buffer B"},
        {sim::stock::FrameBufferSize, contract::kStockFrameBufferSize, "frame buffer size"},
    };
    for (const auto& place : places) EXPECT_EQ(place.model, place.shared) << place.name;
}

TEST(MemoryMapAgreement, CallSitesEnterTheSameHooks) {
    using Sites = std::set<std::uint32_t>;
    const auto sites = [](const auto& list) { return Sites(std::begin(list), std::end(list)); };
    const std::map<std::uint32_t, Sites> model = {
        {contract::kDataInitSlot, {sim::stock::DataInitSite}},
        {contract::kMenuTriggerSlot, {sim::stock::MenuTriggerSite}},
        {contract::kPassThroughSlot, sites(sim::stock::PassThroughSites)},
        {contract::kFlashCommandSlot, sites(sim::stock::FlashCommandSites)},
        {contract::kFlashStatusReadSlot, sites(sim::stock::FlashStatusReadSites)},
        {contract::kFlashStatusWriteSlot, {sim::stock::FlashStatusWriteSite}},
        {contract::kFlashInitSlot, sites(sim::stock::FlashInitSites)},
    };
    std::map<std::uint32_t, Sites> shared;
    for (const contract::CallSite& site : contract::kCallSites) shared[site.Slot].insert(site.Address);
    EXPECT_EQ(shared, model);
}

}  // namespace
}  // namespace quillmark
