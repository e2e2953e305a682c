#pragma once
// The embedded flash controller of the STM32H7A3/B0 family at 0x52002000: two banks of
// 8 KB sectors, bank 1 at 0x08000000 and bank 2 at 0x08100000, each with its own key lock,
// control and status registers (bank 2's at 0x100 above bank 1's), programmed by 128-bit
// flash words collected in the bank's write buffer, with sector and bank erase, the error
// flags, and the option bytes that set the read protection level and bank 1's
// write-protected sector groups. The 128 KB part reports 128 KB in its flash size register
// yet has both banks of the family's layout, 256 KB each, as the menu's windows assume.
//
// A store into user flash (from the debugger, or from the core once AcceptCoreStores()
// made the bank writable) first goes to the write buffer; what memory ends up holding is
// decided at the next Settle(): a refused store leaves the old bytes, a completed flash
// word is programmed. Every register access settles first, so the core sees the result of
// its stores when it polls the status register.
#include <array>
#include <cstdint>
#include <optional>

#include "Engine.h"
#include "MemoryMap.h"
#include "MmioDevice.h"

namespace quillmark::sim {

class FlashInterface : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x52002000;
    static constexpr std::uint32_t Size = 0x1000;
    static constexpr MemoryWindow Bank1 = FlashBank1;
    static constexpr MemoryWindow Bank2 = FlashBank2;
    // Bank 2's KEYR, CR, SR and CCR sit this far above bank 1's.
    static constexpr std::uint32_t Bank2Registers = 0x100;
    static constexpr std::uint32_t SectorSize = 0x2000;
    static constexpr std::uint32_t SectorCount = Bank1.size / SectorSize;  // in each bank
    static constexpr std::uint32_t SectorsPerProtectionGroup = 4;
    static constexpr std::uint32_t FlashWordSize = 16;
    // The flash size register in system memory: the size in KB.
    static constexpr std::uint32_t FlashSizeAddress = 0x08FFF80C;
    static constexpr std::uint16_t FlashSizeKb = 128;

    // Register offsets.
    static constexpr std::uint32_t KEYR = 0x04;
    static constexpr std::uint32_t OPTKEYR = 0x08;
    static constexpr std::uint32_t CR = 0x0C;
    static constexpr std::uint32_t SR = 0x10;
    static constexpr std::uint32_t CCR = 0x14;
    static constexpr std::uint32_t OPTCR = 0x18;
    static constexpr std::uint32_t OPTSR_CUR = 0x1C;
    static constexpr std::uint32_t OPTSR_PRG = 0x20;
    static constexpr std::uint32_t OPTCCR = 0x24;
    static constexpr std::uint32_t WPSN_CUR = 0x38;
    static constexpr std::uint32_t WPSN_PRG = 0x3C;

    static constexpr std::uint32_t CR_LOCK = 1u << 0, CR_PG = 1u << 1, CR_SER = 1u << 2, CR_BER = 1u << 3,
                                   CR_FW = 1u << 4, CR_START = 1u << 5;
    static constexpr std::uint32_t SR_BSY = 1u << 0, SR_QW = 1u << 2, SR_EOP = 1u << 16, SR_WRPERR = 1u << 17,
                                   SR_PGSERR = 1u << 18, SR_STRBERR = 1u << 19, SR_INCERR = 1u << 21;
    static constexpr std::uint32_t OPTCR_OPTLOCK = 1u << 0, OPTCR_OPTSTART = 1u << 1;
    static constexpr std::uint32_t OPTSR_OPT_BUSY = 1u << 0, OPTSR_OPTCHANGEERR = 1u << 30;
    // Read protection levels, the RDP byte of the option bytes; any other byte is level 1.
    static constexpr std::uint8_t RdpLevel0 = 0xAA, RdpLevel1 = 0x00, RdpLevel2 = 0xCC;

    explicit FlashInterface(Engine& engine) : FEngine(engine) {}

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    // A system reset locks the controller again; the option bytes stay.
    void Reset() override;

    static bool IsUserFlash(std::uint32_t address) {
        return address - Bank1.base < Bank1.size || address - Bank2.base < Bank2.size;
    }

    // A store of `size` bytes into user flash; the bank's write buffer takes it or an
    // error flag refuses it.
    void Store(std::uint32_t address, unsigned size, std::uint32_t value);
    // Makes both banks writable for the core, their stores passing through Store().
    void AcceptCoreStores();
    // Brings memory up to date with the stores and operations since the last call.
    void Settle();

    std::uint8_t ReadProtection() const { return FRdp; }
    bool ReadProtected() const { return FRdp != RdpLevel0; }
    // The option bytes as a device leaves the factory or a user left them.
    void SetReadProtection(std::uint8_t rdp) { FRdp = FRdpProgrammed = rdp; }
    void ProtectSectorGroup(unsigned group) { FWpsn = FWpsnProgrammed = FWpsn & ~(1u << group); }
    // A faulty cell: programming the flash word holding `address` leaves its lowest bit
    // inverted.
    void FlipBitAfterProgramming(std::uint32_t address) { FFlippedBit = address; }

    // What the flash has been through since power-on: sectors erased (a bank erase counts
    // each of its sectors) and flash words programmed.
    unsigned SectorsErased() const { return FSectorsErased; }
    unsigned FlashWordsProgrammed() const { return FWordsProgrammed; }

private:
    struct Landing {
        std::uint32_t address;
        unsigned size;
        std::array<std::uint8_t, 4> before;
    };
    // One bank's controller: its registers, write buffer and pending work.
    struct Bank {
        explicit Bank(MemoryWindow window) : flash(window) {}
        MemoryWindow flash;
        std::uint32_t cr = CR_LOCK;
        std::uint32_t sr = 0;
        unsigned keyStep = 0;      // KEYR values accepted in order so far
        bool keysRefused = false;  // a wrong key locks the controller until reset
        unsigned busyReads = 0;    // status reads that still show the operation under way
        // The write buffer: the flash word being collected and which of its bytes were stored.
        std::optional<std::uint32_t> bufferWord;
        std::array<std::uint8_t, FlashWordSize> buffer{};
        std::uint16_t bufferFilled = 0;
        // Work for the next Settle(): a flash word to program, a range to erase.
        std::optional<std::uint32_t> queuedWord;
        std::array<std::uint8_t, FlashWordSize> queued{};
        std::optional<MemoryWindow> erase;
    };
    Bank& BankOf(std::uint32_t address) { return address < Bank2.base ? FBank1 : FBank2; }
    std::uint32_t ReadBank(Bank& bank, std::uint32_t offset);
    void WriteBank(Bank& bank, std::uint32_t offset, std::uint32_t value);
    void ResetBank(Bank& bank);
    void WriteControl(Bank& bank, std::uint32_t value);
    void StartErase(Bank& bank, std::uint32_t value);
    void StartOptionChange();
    // Queues the buffered flash word for programming, erased bytes where none was stored.
    static void QueueFlashWord(Bank& bank);
    void SettleBank(Bank& bank);
    void Program(std::uint32_t word, const std::array<std::uint8_t, FlashWordSize>& bytes);
    void Erase(std::uint32_t address, std::uint32_t size);
    bool SectorWriteProtected(const Bank& bank, std::uint32_t sector) const;
    // Marks an operation under way for the next status read. Programming a flash word is
    // over before a debugger's next read could arrive; an erase shows QW once.
    static void Busy(Bank& bank) { bank.busyReads = 1; }

    Engine& FEngine;
    Bank FBank1{Bank1};
    Bank FBank2{Bank2};
    unsigned FOptionKeyStep = 0;
    bool FOptionLocked = true;
    std::uint8_t FRdp = RdpLevel0, FRdpProgrammed = RdpLevel0;
    std::uint32_t FWpsn = 0xFFFFFFFF, FWpsnProgrammed = 0xFFFFFFFF;
    bool FOptionChangeError = false;
    bool FOptionBusy = false;
    std::optional<std::uint32_t> FFlippedBit;
    // A core store to undo at the next Settle(); the mass erase of a regression.
    std::optional<Landing> FLanding;
    bool FMassErase = false;
    unsigned FSectorsErased = 0;
    unsigned FWordsProgrammed = 0;
};

}  // namespace quillmark::sim
