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
        case OPTKEYR: return 0;
        case CR: return cr_;
        case SR: {
            const std::uint32_t busy = busy_reads_ > 0 ? SR_QW | SR_BSY : 0;
            if (busy_reads_ > 0) --busy_reads_;
            return sr_ | busy;
        }
        case CCR: return 0;
        case OPTCR: return option_locked_ ? OPTCR_OPTLOCK : 0;
        case OPTSR_CUR: {
            const std::uint32_t busy = std::exchange(option_busy_, false) ? OPTSR_OPT_BUSY : 0;
            return std::uint32_t{rdp_} << 8 | (option_change_error_ ? OPTSR_OPTCHANGEERR : 0) | busy;
        }
        case OPTSR_PRG: return std::uint32_t{rdp_programmed_} << 8;
        case OPTCCR: return 0;
        case WPSN_CUR: return wpsn_;
        case WPSN_PRG: return wpsn_programmed_;
        default: ThrowUnmodelledRegister("flash interface", Base + offset, false);
    }
}

void FlashInterface::Write(std::uint32_t offset, std::uint32_t value) {
    Settle();
    switch (offset) {
        case KEYR:
            // The two keys in order unlock CR; anything else locks it until the next reset.
            if (!(cr_ & CR_LOCK) || keys_refused_) return;
            if (value == (key_step_ == 0 ? Key1 : Key2)) {
                if (++key_step_ == 2) cr_ &= ~CR_LOCK, key_step_ = 0;
            } else {
                keys_refused_ = true;
            }
            return;
        case OPTKEYR:
            if (!option_locked_) return;
            if (value == (option_key_step_ == 0 ? OptionKey1 : OptionKey2)) {
                if (++option_key_step_ == 2) option_locked_ = false, option_key_step_ = 0;
            } else {
                option_key_step_ = 0;
            }
            return;
        case CR: WriteControl(value); return;
        case CCR: sr_ &= ~(value & ClearableFlags); return;
        case OPTCR:
            if (option_locked_) return;
            if (value & OPTCR_OPTSTART) StartOptionChange();
            if (value & OPTCR_OPTLOCK) option_locked_ = true;
            return;
        case OPTSR_PRG:
            if (!option_locked_) rdp_programmed_ = static_cast<std::uint8_t>(value >> 8);
            return;
        case OPTCCR:
            if (value & OPTSR_OPTCHANGEERR) option_change_error_ = false;
            return;
        case WPSN_PRG:
            if (!option_locked_) wpsn_programmed_ = value;
            return;
        case SR:
        case OPTSR_CUR:
        case WPSN_CUR: return;  // read-only
        default: ThrowUnmodelledRegister("flash interface", Base + offset, true);
    }
}

void FlashInterface::Reset() {
    Settle();
    cr_ = CR_LOCK;
    sr_ = 0;
    key_step_ = option_key_step_ = 0;
    keys_refused_ = false;
    option_locked_ = true;
    busy_reads_ = 0;
    buffer_word_.reset();
    buffer_filled_ = 0;
}

void FlashInterface::WriteControl(std::uint32_t value) {
    if (cr_ & CR_LOCK) return;  // CR is read-only while locked
    if (value & CR_LOCK) {
        cr_ |= CR_LOCK;
        return;
    }
    cr_ = value & ControlBits & ~(CR_START | CR_FW);
    if ((value & CR_FW) && buffer_word_) QueueFlashWord();
    if (value & CR_START) StartErase(value);
}

void FlashInterface::StartErase(std::uint32_t value) {
    if (ReadProtected()) {
        sr_ |= SR_WRPERR;  // no erase of user flash from a debugger under level 1
        return;
    }
    if (value & CR_BER) {
        if (wpsn_ != 0xFFFFFFFF) {
            sr_ |= SR_WRPERR;
            return;
        }
        erase_ = UserFlash;
    } else if (value & CR_SER) {
        const std::uint32_t sector = value >> SectorNumberShift & SectorNumberMask;
        if (sector >= SectorCount) {
            sr_ |= SR_PGSERR;
            return;
        }
        if (SectorWriteProtected(sector)) {
            sr_ |= SR_WRPERR;
            return;
        }
        erase_ = MemoryWindow{UserFlash.base + sector * SectorSize, SectorSize};
    } else {
        sr_ |= SR_PGSERR;  // START without an erase to start
        return;
    }
    Busy();
}

void FlashInterface::StartOptionChange() {
    // Level 2 is final; leaving level 1 for level 0 erases the whole user flash first.
    if (rdp_ == RdpLevel2 && rdp_programmed_ != RdpLevel2) {
        option_change_error_ = true;
        return;
    }
    if (ReadProtected() && rdp_programmed_ == RdpLevel0) erase_ = UserFlash;
    rdp_ = rdp_programmed_;
    wpsn_ = wpsn_programmed_;
    option_busy_ = true;
}

bool FlashInterface::SectorWriteProtected(std::uint32_t sector) const {
    return !(wpsn_ >> (sector / SectorsPerProtectionGroup) & 1);
}

void FlashInterface::Store(std::uint32_t address, unsigned size, std::uint32_t value) {
    if ((cr_ & CR_LOCK) || !(cr_ & CR_PG)) {
        sr_ |= SR_PGSERR;
        return;
    }
    const std::uint32_t offset = address - UserFlash.base;
    if (ReadProtected() || SectorWriteProtected(offset / SectorSize)) {
        sr_ |= SR_WRPERR;
        return;
    }
    const std::uint32_t word = address & ~(FlashWordSize - 1);
    if (buffer_word_ && *buffer_word_ != word) {
        // A store to another flash word before this one was complete.
        sr_ |= SR_INCERR;
        buffer_word_.reset();
        buffer_filled_ = 0;
        return;
    }
    if (!buffer_word_) {
        buffer_word_ = word;
        buffer_.fill(Erased);
        buffer_filled_ = 0;
    }
    for (unsigned i = 0; i < size; ++i) {
        const std::uint32_t at = (address - word) + i;
        buffer_[at] = static_cast<std::uint8_t>(value >> 8 * i);
        buffer_filled_ |= 1u << at;
    }
    if (buffer_filled_ == 0xFFFF) QueueFlashWord();
}

void FlashInterface::QueueFlashWord() {
    queued_word_ = *buffer_word_;
    queued_ = buffer_;
    buffer_word_.reset();
    buffer_filled_ = 0;
}

void FlashInterface::AcceptCoreStores() {
    engine_.Protect(UserFlash.base, UserFlash.size, Engine::Access::All);
    engine_.HookStores(UserFlash.base, UserFlash.End() - 1, [this](std::uint32_t address, unsigned size,
                                                                   std::uint32_t value) {
        Settle();  // the previous store has landed by now
        Landing landing{address, size, {}};
        engine_.ReadMemory(address, std::span(landing.before.data(), size));
        landing_ = landing;
        Store(address, size, value);
    });
}

void FlashInterface::Settle() {
    if (landing_) {
        const Landing landing = *landing_;
        landing_.reset();
        engine_.WriteMemory(landing.address, std::span(landing.before.data(), landing.size));
    }
    if (queued_word_) {
        Program(*queued_word_, queued_);
        queued_word_.reset();
        sr_ |= SR_EOP;
    }
    if (erase_) {
        Erase(erase_->base, erase_->size);
        erase_.reset();
        sr_ |= SR_EOP;
    }
}

void FlashInterface::Program(std::uint32_t word, const std::array<std::uint8_t, FlashWordSize>& bytes) {
    // Programming only clears bits; a word written twice holds both writes' zeros.
    std::array<std::uint8_t, FlashWordSize> cells;
    engine_.ReadMemory(word, cells);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] &= bytes[i];
    if (flipped_bit_ && (*flipped_bit_ & ~(FlashWordSize - 1)) == word) cells[*flipped_bit_ - word] ^= 1;
    engine_.WriteMemory(word, cells);
    ++words_programmed_;
}

void FlashInterface::Erase(std::uint32_t address, std::uint32_t size) {
    engine_.WriteMemory(address, std::vector<std::uint8_t>(size, Erased));
    sectors_erased_ += size / SectorSize;
}

}  // namespace quillmark::sim
