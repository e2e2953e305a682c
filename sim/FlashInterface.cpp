/*
 * Emulates the registers and programming rules of a two-bank flash controller. Register writes and
 * stores change controller state or queue work, and Settle() makes the lasting change to memory:
 * it undoes the core's raw store, then programs, erases and finally carries out a mass erase.
 * Read(), Write() and Reset() settle before anything else, so a status read both completes the
 * pending work and reports it. The banks share the option state but have their own lock, buffer
 * and flags. A bank takes a store only after its key sequence has cleared LOCK and PG has been
 * set.
 */
#include "FlashInterface.h"

#include <span>
#include <utility>
#include <vector>

namespace quillmark::sim {

namespace {
constexpr std::uint32_t Key1 = 0x45670123, Key2 = 0xCDEF89AB;
constexpr std::uint32_t OptionKey1 = 0x08192A3B, OptionKey2 = 0x4C5D6E7F;
constexpr std::uint32_t SectorNumberShift = 6, SectorNumberMask = 0x7F;
constexpr std::uint32_t ControlBits = 0x1FFF;  // LOCK to SSN; the interrupt enables are not modelled
constexpr std::uint32_t ErrorFlags = 0x07EE0000;
constexpr std::uint32_t ClearableFlags = ErrorFlags | FlashInterface::SR_EOP;
constexpr std::uint8_t Erased = 0xFF;
}  // namespace

std::uint32_t FlashInterface::Read(std::uint32_t offset) {
    Settle();
    switch (offset) {
        case KEYR:
        case CR:
        case SR:
        case CCR:
            return ReadBank(FBank1, offset);
        case Bank2Registers + KEYR:
        case Bank2Registers + CR:
        case Bank2Registers + SR:
        case Bank2Registers + CCR:
            return ReadBank(FBank2, offset - Bank2Registers);
        case OPTKEYR:
            return 0;
        case OPTCR:
            return FOptionLocked ? OPTCR_OPTLOCK : 0;
        case OPTSR_CUR: {
            // The busy flag shows in one read only, so a polling loop sees the change under way
            // once and then finished. The RDP byte sits in bits 8 to 15: level 0 (0xAA) reads as
            // 0xAA00.
            const std::uint32_t busy = std::exchange(FOptionBusy, false) ? OPTSR_OPT_BUSY : 0;
            return std::uint32_t{FRdp} << 8 | (FOptionChangeError ? OPTSR_OPTCHANGEERR : 0) | busy;
        }
        case OPTSR_PRG:
            return std::uint32_t{FRdpProgrammed} << 8;
        case OPTCCR:
            return 0;
        case WPSN_CUR:
            return FWpsn;
        case WPSN_PRG:
            return FWpsnProgrammed;
        default:
            ThrowUnmodelledRegister("flash interface", Base + offset, false);
    }
}

std::uint32_t FlashInterface::ReadBank(Bank& bank, std::uint32_t offset) {
    switch (offset) {
        case CR:
            return bank.cr;
        case SR: {
            // Settle() has already carried out the erase by now, so SR_EOP appears together with
            // the busy bits: with no error flags, the first read after an erase gives 0x00010005
            // and the second 0x00010000.
            const std::uint32_t busy = bank.busyReads > 0 ? SR_QW | SR_BSY : 0;
            if (bank.busyReads > 0) --bank.busyReads;
            return bank.sr | busy;
        }
        default:
            return 0;  // KEYR and CCR read as zero
    }
}

void FlashInterface::Write(std::uint32_t offset, std::uint32_t value) {
    Settle();
    switch (offset) {
        case KEYR:
        case CR:
        case SR:
        case CCR:
            WriteBank(FBank1, offset, value);
            return;
        case Bank2Registers + KEYR:
        case Bank2Registers + CR:
        case Bank2Registers + SR:
        case Bank2Registers + CCR:
            WriteBank(FBank2, offset - Bank2Registers, value);
            return;
        case OPTKEYR:
            if (!FOptionLocked) return;
            // A wrong option key only restarts the sequence, unlike a wrong KEYR value, which
            // refuses further keys until Reset().
            if (value == (FOptionKeyStep == 0 ? OptionKey1 : OptionKey2)) {
                if (++FOptionKeyStep == 2) FOptionLocked = false, FOptionKeyStep = 0;
            } else {
                FOptionKeyStep = 0;
            }
            return;
        case OPTCR:
            if (FOptionLocked) return;
            // START is handled before LOCK, so one write with both bits applies the programmed
            // values and then locks.
            if (value & OPTCR_OPTSTART) StartOptionChange();
            if (value & OPTCR_OPTLOCK) FOptionLocked = true;
            return;
        case OPTSR_PRG:
            if (!FOptionLocked) FRdpProgrammed = static_cast<std::uint8_t>(value >> 8);
            return;
        case OPTCCR:
            if (value & OPTSR_OPTCHANGEERR) FOptionChangeError = false;
            return;
        case WPSN_PRG:
            if (!FOptionLocked) FWpsnProgrammed = value;
            return;
        case OPTSR_CUR:
        case WPSN_CUR:
            return;  // read-only
        default:
            ThrowUnmodelledRegister("flash interface", Base + offset, true);
    }
}

void FlashInterface::WriteBank(Bank& bank, std::uint32_t offset, std::uint32_t value) {
    switch (offset) {
        case KEYR:
            // The two keys in order unlock CR; anything else locks it until the next reset.
            if (!(bank.cr & CR_LOCK) || bank.keysRefused) return;
            // keyStep returns to 0 on unlocking, so the same two keys work again after software
            // sets LOCK.
            if (value == (bank.keyStep == 0 ? Key1 : Key2)) {
                if (++bank.keyStep == 2) bank.cr &= ~CR_LOCK, bank.keyStep = 0;
            } else {
                bank.keysRefused = true;
            }
            return;
        case CR:
            WriteControl(bank, value);
            return;
        case CCR:
            // Writing a 1 clears that flag and a 0 leaves it: 0x00020000 drops only SR_WRPERR.
            bank.sr &= ~(value & ClearableFlags);
            return;
        default:
            return;  // SR is read-only
    }
}

// Settling first finishes queued programming and erases, which ResetBank() does not clear. A
// partly filled write buffer is dropped.
void FlashInterface::Reset() {
    Settle();
    ResetBank(FBank1);
    ResetBank(FBank2);
    FOptionKeyStep = 0;
    FOptionLocked = true;
}

void FlashInterface::ResetBank(Bank& bank) {
    bank.cr = CR_LOCK;
    bank.sr = 0;
    bank.keyStep = 0;
    bank.keysRefused = false;
    bank.busyReads = 0;
    bank.bufferWord.reset();
    bank.bufferFilled = 0;
}

void FlashInterface::WriteControl(Bank& bank, std::uint32_t value) {
    if (bank.cr & CR_LOCK) return;  // CR is read-only while locked
    // A write with LOCK set only locks; its other bits, START and FW included, are ignored.
    if (value & CR_LOCK) {
        bank.cr |= CR_LOCK;
        return;
    }
    // START and FW act once and are not kept, so CR reads back without them.
    bank.cr = value & ControlBits & ~(CR_START | CR_FW);
    // Forces out a partly filled flash word. Bytes that were not stored are still 0xFF from the
    // fill in Store(), and ANDing with 0xFF leaves their cells unchanged.
    if ((value & CR_FW) && bank.bufferWord) QueueFlashWord(bank);
    if (value & CR_START) StartErase(bank, value);
}

// Checks an erase request and records its range; SettleBank() does the erasing. A refused request
// sets an error flag and returns before Busy(), so the status never shows it as running. With both
// BER and SER set, BER wins.
void FlashInterface::StartErase(Bank& bank, std::uint32_t value) {
    if (ReadProtected()) {
        bank.sr |= SR_WRPERR;  // no erase of user flash from a debugger under level 1
        return;
    }
    if (value & CR_BER) {
        // One protected group is enough to refuse the erase of all of bank 1.
        if (&bank == &FBank1 && FWpsn != 0xFFFFFFFF) {
            bank.sr |= SR_WRPERR;
            return;
        }
        bank.erase = bank.flash;
    } else if (value & CR_SER) {
        // For example, 0x164 is SER, START and sector 5: 0x164 >> 6 is 5, and the range starts 5 *
        // 0x2000 = 0xA000 above the bank's base.
        const std::uint32_t sector = value >> SectorNumberShift & SectorNumberMask;
        if (sector >= SectorCount) {
            bank.sr |= SR_PGSERR;
            return;
        }
        if (SectorWriteProtected(bank, sector)) {
            bank.sr |= SR_WRPERR;
            return;
        }
        bank.erase = MemoryWindow{bank.flash.base + sector * SectorSize, SectorSize};
    } else {
        bank.sr |= SR_PGSERR;  // START without an erase to start
        return;
    }
    Busy(bank);
}

void FlashInterface::StartOptionChange() {
    // Level 2 is final; leaving level 1 for level 0 erases the whole user flash first.
    if (FRdp == RdpLevel2 && FRdpProgrammed != RdpLevel2) {
        FOptionChangeError = true;
        return;
    }
    // Tested before FRdp changes, because ReadProtected() must look at the old level. The erase
    // itself waits for the next Settle().
    if (ReadProtected() && FRdpProgrammed == RdpLevel0) FMassErase = true;
    FRdp = FRdpProgrammed;
    FWpsn = FWpsnProgrammed;
    FOptionBusy = true;
}

// A cleared bit means protected, one bit for four sectors: sector 13 is in group 3, so bit 3
// decides.
bool FlashInterface::SectorWriteProtected(const Bank& bank, std::uint32_t sector) const {
    // Bank 2's own protection option bytes are not modelled: its sectors are all writable.
    return &bank == &FBank1 && !(FWpsn >> (sector / SectorsPerProtectionGroup) & 1);
}

// Puts the store into the bank's buffer or sets an error flag; it does not write memory itself.
// Lock and PG are checked first, then protection, then whether the store belongs to the word being
// collected.
void FlashInterface::Store(std::uint32_t address, unsigned size, std::uint32_t value) {
    Bank& bank = BankOf(address);
    if ((bank.cr & CR_LOCK) || !(bank.cr & CR_PG)) {
        bank.sr |= SR_PGSERR;
        return;
    }
    const std::uint32_t offset = address - bank.flash.base;
    if (ReadProtected() || SectorWriteProtected(bank, offset / SectorSize)) {
        bank.sr |= SR_WRPERR;
        return;
    }
    const std::uint32_t word = address & ~(FlashWordSize - 1);
    if (bank.bufferWord && *bank.bufferWord != word) {
        // A store to another flash word before this one was complete.
        bank.sr |= SR_INCERR;
        // The collected bytes are discarded along with the new store, so the next accepted store
        // starts a fresh word.
        bank.bufferWord.reset();
        bank.bufferFilled = 0;
        return;
    }
    if (!bank.bufferWord) {
        bank.bufferWord = word;
        bank.buffer.fill(Erased);
        bank.bufferFilled = 0;
    }
    // Splits the value little-endian. A 4-byte store of 0x11223344 at 0x08000014 belongs to word
    // 0x08000010, puts 0x44, 0x33, 0x22, 0x11 at indexes 4 to 7 and sets bits 0xF0 of
    // bufferFilled. Storing a byte again replaces it without counting it twice.
    for (unsigned i = 0; i < size; ++i) {
        const std::uint32_t at = (address - word) + i;
        bank.buffer[at] = static_cast<std::uint8_t>(value >> 8 * i);
        bank.bufferFilled |= 1u << at;
    }
    if (bank.bufferFilled == 0xFFFF) QueueFlashWord(bank);
}

// bufferWord must hold a value here; both callers make sure of it.
void FlashInterface::QueueFlashWord(Bank& bank) {
    bank.queuedWord = *bank.bufferWord;
    bank.queued = bank.buffer;
    bank.bufferWord.reset();
    bank.bufferFilled = 0;
}

void FlashInterface::AcceptCoreStores() {
    for (const MemoryWindow& flash : {Bank1, Bank2}) {
        FEngine.Protect(flash.base, flash.size, Engine::Access::All);
        // The hook runs before the core writes, so the old bytes can still be read. The core's raw
        // write then lands even if Store() refused it, which is why the old bytes are kept for the
        // next Settle().
        FEngine.HookStores(flash.base, flash.End() - 1,
                           [this](std::uint32_t address, unsigned size, std::uint32_t value) {
                               // FLanding holds a single store, so the earlier one must be undone
                               // before it is replaced; otherwise its raw bytes would stay in
                               // flash.
                               Settle();  // the previous store has landed by now
                               Landing landing{address, size, {}};
                               FEngine.ReadMemory(address, std::span(landing.before.data(), size));
                               FLanding = landing;
                               Store(address, size, value);
                           });
    }
}

// The undo must come before programming: Program() ANDs with what memory holds, and a later undo
// would overwrite the programmed bytes. The mass erase comes last so that it also wipes words
// programmed in this same call.
void FlashInterface::Settle() {
    if (FLanding) {
        const Landing landing = *FLanding;
        FLanding.reset();
        FEngine.WriteMemory(landing.address, std::span(landing.before.data(), landing.size));
    }
    SettleBank(FBank1);
    SettleBank(FBank2);
    if (std::exchange(FMassErase, false)) {
        Erase(Bank1.base, Bank1.size);
        Erase(Bank2.base, Bank2.size);
    }
}

void FlashInterface::SettleBank(Bank& bank) {
    if (bank.queuedWord) {
        Program(*bank.queuedWord, bank.queued);
        bank.queuedWord.reset();
        bank.sr |= SR_EOP;
    }
    // Erasing after programming means that a word queued inside the erased range ends up erased.
    if (bank.erase) {
        Erase(bank.erase->base, bank.erase->size);
        bank.erase.reset();
        bank.sr |= SR_EOP;
    }
}

void FlashInterface::Program(std::uint32_t word, const std::array<std::uint8_t, FlashWordSize>& bytes) {
    // Programming only clears bits; a word written twice holds both writes' zeros.
    std::array<std::uint8_t, FlashWordSize> cells;
    FEngine.ReadMemory(word, cells);
    // A cell holding 0xF0 that is programmed with 0x3C becomes 0x30.
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] &= bytes[i];
    // The flip follows the AND, so it can turn a 0 back into a 1, which ordinary programming
    // cannot do.
    if (FFlippedBit && (*FFlippedBit & ~(FlashWordSize - 1)) == word) cells[*FFlippedBit - word] ^= 1;
    FEngine.WriteMemory(word, cells);
    ++FWordsProgrammed;
}

// The size must be a whole number of sectors for the count to be right: 0x40000 bytes add 32.
void FlashInterface::Erase(std::uint32_t address, std::uint32_t size) {
    FEngine.WriteMemory(address, std::vector<std::uint8_t>(size, Erased));
    FSectorsErased += size / SectorSize;
}

}  // namespace quillmark::sim
