// The embedded flash controller's rules that an upload through OpenOCD does not reach: the
// key sequence, the write buffer's sequence errors, forced partial words, and the option
// bytes' read protection with the mass erase of a regression.
#include <gtest/gtest.h>

#include "Device.h"

namespace quillmark::sim {
namespace {

using Flash = FlashInterface;
constexpr std::uint32_t Base = Flash::Bank1.base;

class FlashInterfaceTest : public ::testing::Test {
protected:
    FlashInterfaceTest() {
        FDevice.LoadInternalFlash(std::vector<std::uint8_t>(Flash::Bank1.size, 0x5A));
        FDevice.LoadFlashBank2(std::vector<std::uint8_t>(Flash::Bank2.size, 0x5A));
    }

    void Unlock() {
        FFlash.Write(Flash::KEYR, 0x45670123);
        FFlash.Write(Flash::KEYR, 0xCDEF89AB);
    }
    void UnlockOptions() {
        FFlash.Write(Flash::OPTKEYR, 0x08192A3B);
        FFlash.Write(Flash::OPTKEYR, 0x4C5D6E7F);
    }
    void EraseSector(std::uint32_t sector) {
        FFlash.Write(Flash::CR, Flash::CR_SER | sector << 6);
        FFlash.Write(Flash::CR, Flash::CR_SER | Flash::CR_START | sector << 6);
    }
    void StoreWords(std::uint32_t address, std::initializer_list<std::uint32_t> words) {
        for (const std::uint32_t word : words) FFlash.Store(address, 4, word), address += 4;
        FFlash.Settle();
    }
    std::uint32_t Status() { return FFlash.Read(Flash::SR); }

    Device FDevice;
    Flash& FFlash = FDevice.EmbeddedFlash();
};

TEST_F(FlashInterfaceTest, KeysUnlockInOrderAndAWrongKeyLocksUntilReset) {
    EXPECT_EQ(FFlash.Read(Flash::CR) & Flash::CR_LOCK, Flash::CR_LOCK);
    FFlash.Write(Flash::KEYR, 0xCDEF89AB);  // the second key first
    Unlock();
    EXPECT_EQ(FFlash.Read(Flash::CR) & Flash::CR_LOCK, Flash::CR_LOCK) << "refused until a reset";
    FDevice.SystemReset();
    Unlock();
    EXPECT_EQ(FFlash.Read(Flash::CR) & Flash::CR_LOCK, 0u);
    FDevice.SystemReset();
    EXPECT_EQ(FFlash.Read(Flash::CR) & Flash::CR_LOCK, Flash::CR_LOCK) << "a reset locks again";
}

TEST_F(FlashInterfaceTest, EraseThenFlashWordsProgramAndSequenceErrorsChangeNothing) {
    // Stores without PG, and while locked, are refused.
    StoreWords(Base, {0});
    EXPECT_TRUE(Status() & Flash::SR_PGSERR);
    Unlock();
    FFlash.Write(Flash::CCR, Status());
    EraseSector(0);
    EXPECT_TRUE(Status() & Flash::SR_QW) << "the erase shows under way once";
    EXPECT_EQ(Status() & (Flash::SR_QW | Flash::SR_EOP), Flash::SR_EOP);
    EXPECT_EQ(FDevice.Read32(Base), 0xFFFFFFFF);
    EXPECT_EQ(FDevice.Read32(Base + Flash::SectorSize), 0x5A5A5A5Au) << "sector 1 kept";

    FFlash.Write(Flash::CR, Flash::CR_PG);
    StoreWords(Base, {1, 2, 3});
    EXPECT_EQ(FDevice.Read32(Base), 0xFFFFFFFF) << "a flash word waits for its 16 bytes";
    StoreWords(Base + 12, {4});
    EXPECT_EQ(FDevice.ReadBytes(Base, 8), (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));

    // A store into another flash word before this one is complete drops the buffer.
    StoreWords(Base + 16, {5});
    StoreWords(Base + 32, {6});
    EXPECT_TRUE(Status() & Flash::SR_INCERR);
    EXPECT_EQ(FDevice.Read32(Base + 16), 0xFFFFFFFF);
    EXPECT_EQ(FDevice.Read32(Base + 32), 0xFFFFFFFF);

    // FW programs a partial word with the rest erased.
    FFlash.Write(Flash::CCR, Status());
    StoreWords(Base + 48, {7});
    FFlash.Write(Flash::CR, Flash::CR_PG | Flash::CR_FW);
    FFlash.Settle();
    EXPECT_EQ(FDevice.Read32(Base + 48), 7u);
    EXPECT_EQ(FDevice.Read32(Base + 52), 0xFFFFFFFF);
    EXPECT_EQ(Status() & 0x07EE0000, 0u);
}

TEST_F(FlashInterfaceTest, WriteProtectedGroupRefusesEraseAndProgramming) {
    FFlash.ProtectSectorGroup(1);  // sectors 4-7
    Unlock();
    EraseSector(5);
    EXPECT_TRUE(Status() & Flash::SR_WRPERR);
    FFlash.Write(Flash::CR, Flash::CR_PG);
    StoreWords(Base + 6 * Flash::SectorSize, {0, 0, 0, 0});
    EXPECT_EQ(FDevice.Read32(Base + 5 * Flash::SectorSize), 0x5A5A5A5Au);
    EXPECT_EQ(FDevice.Read32(Base + 6 * Flash::SectorSize), 0x5A5A5A5Au);
    EXPECT_EQ(FFlash.Read(Flash::WPSN_CUR), 0xFFFFFFFDu);
}

// Once the core may store into flash, its stores pass through the write buffer: a refused
// one leaves the flash as it was after the store has landed.
TEST_F(FlashInterfaceTest, CoreStoresGoThroughTheWriteBuffer) {
    FFlash.AcceptCoreStores();
    const std::vector<std::uint8_t> store = {0x08, 0x60, 0x70, 0x47};  // str r0, [r1]; bx lr
    FDevice.WriteBytes(0x20000000, store);
    FDevice.Call(0x20000000, {0x12345678, Base + 0x1000});
    FFlash.Settle();
    EXPECT_EQ(FDevice.Read32(Base + 0x1000), 0x5A5A5A5Au);
    EXPECT_TRUE(Status() & Flash::SR_PGSERR);

    Unlock();
    EraseSector(0);
    FFlash.Write(Flash::CR, Flash::CR_PG);
    for (std::uint32_t i = 0; i < 4; ++i) FDevice.Call(0x20000000, {0x11111111 * (i + 1), Base + 0x1000 + 4 * i});
    FFlash.Settle();
    EXPECT_EQ(FDevice.ReadBytes(Base + 0x1000, 16),
              (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33, 0x44,
                                         0x44, 0x44, 0x44}));
}

// Each bank has its own keys, control and status: unlocking, erasing and programming one
// leaves the other locked and its flash as it was; bank 1 goes on past the 128 KB the part
// reports.
TEST_F(FlashInterfaceTest, EachBankHasItsOwnControllerAndSectorsBeyondTheReportedSize) {
    const struct {
        std::uint32_t registers;
        std::uint32_t flash;
        std::uint32_t otherRegisters;
        std::uint32_t otherFlash;
        std::uint32_t sector;  // beyond the reported 128 KB
    } banks[] = {
        {0, Flash::Bank1.base, Flash::Bank2Registers, Flash::Bank2.base, Flash::SectorCount - 1},
        {Flash::Bank2Registers, Flash::Bank2.base, 0, Flash::Bank1.base, 20},
    };
    for (const auto& bank : banks) {
        SCOPED_TRACE(bank.registers);
        const std::uint32_t sector = bank.sector;
        const std::uint32_t address = sector * Flash::SectorSize;
        FDevice.SystemReset();
        FFlash.Write(bank.registers + Flash::KEYR, 0x45670123);
        FFlash.Write(bank.registers + Flash::KEYR, 0xCDEF89AB);
        EXPECT_EQ(FFlash.Read(bank.otherRegisters + Flash::CR) & Flash::CR_LOCK, Flash::CR_LOCK);
        FFlash.Write(bank.registers + Flash::CR, Flash::CR_SER | Flash::CR_START | sector << 6);
        EXPECT_TRUE(FFlash.Read(bank.registers + Flash::SR) & Flash::SR_QW);
        EXPECT_EQ(FFlash.Read(bank.otherRegisters + Flash::SR), 0u);
        FFlash.Write(bank.registers + Flash::CR, Flash::CR_PG);
        StoreWords(bank.flash + address + 16, {1, 2, 3, 4});
        EXPECT_EQ(FFlash.Read(bank.registers + Flash::SR) & Flash::SR_EOP, Flash::SR_EOP);
        EXPECT_EQ(FDevice.Read32(bank.flash + address), 0xFFFFFFFFu) << "erased";
        EXPECT_EQ(FDevice.Read32(bank.flash + address + 28), 4u) << "programmed";
        EXPECT_EQ(FDevice.Read32(bank.otherFlash + address), 0x5A5A5A5Au) << "the other bank kept";
        // A store into the locked bank is refused by that bank.
        StoreWords(bank.otherFlash, {0});
        EXPECT_TRUE(FFlash.Read(bank.otherRegisters + Flash::SR) & Flash::SR_PGSERR);
        EXPECT_EQ(FDevice.Read32(bank.otherFlash), 0x5A5A5A5Au);
        FFlash.Write(bank.otherRegisters + Flash::CCR, Flash::SR_PGSERR);
        // Sector numbers past the bank's end are refused.
        FFlash.Write(bank.registers + Flash::CR, Flash::CR_SER | Flash::CR_START | Flash::SectorCount << 6);
        EXPECT_TRUE(FFlash.Read(bank.registers + Flash::SR) & Flash::SR_PGSERR);
    }
}

// Level 1 refuses erasing; leaving it for level 0 erases the whole flash; level 2 is final.
TEST_F(FlashInterfaceTest, ReadProtectionLevelsAndTheRegressionMassErase) {
    FFlash.SetReadProtection(Flash::RdpLevel1);
    Unlock();
    EraseSector(0);
    EXPECT_TRUE(Status() & Flash::SR_WRPERR);
    EXPECT_EQ(FDevice.Read32(Base), 0x5A5A5A5Au);

    FFlash.Write(Flash::OPTSR_PRG, Flash::RdpLevel0 << 8);
    EXPECT_EQ(FFlash.Read(Flash::OPTSR_PRG) >> 8 & 0xFF, Flash::RdpLevel1) << "ignored while the options are locked";
    UnlockOptions();
    FFlash.Write(Flash::OPTSR_PRG, Flash::RdpLevel0 << 8);
    FFlash.Write(Flash::OPTCR, Flash::OPTCR_OPTSTART);
    EXPECT_EQ(FFlash.Read(Flash::OPTSR_CUR) >> 8 & 0xFF, Flash::RdpLevel0);
    EXPECT_FALSE(FFlash.ReadProtected());
    EXPECT_EQ(FDevice.ReadBytes(Base, Flash::Bank1.size), std::vector<std::uint8_t>(Flash::Bank1.size, 0xFF));
    EXPECT_EQ(FDevice.ReadBytes(Flash::Bank2.base, Flash::Bank2.size),
              std::vector<std::uint8_t>(Flash::Bank2.size, 0xFF))
        << "both banks";

    FFlash.SetReadProtection(Flash::RdpLevel2);
    FFlash.Write(Flash::OPTSR_PRG, Flash::RdpLevel0 << 8);
    FFlash.Write(Flash::OPTCR, Flash::OPTCR_OPTSTART);
    EXPECT_TRUE(FFlash.Read(Flash::OPTSR_CUR) & Flash::OPTSR_OPTCHANGEERR);
    EXPECT_EQ(FFlash.ReadProtection(), Flash::RdpLevel2);
}

}  // namespace
}  // namespace quillmark::sim
