#pragma once
// The external SPI NOR flash chip as the stock OCTOSPI routines reach it in indirect
// mode: a command record, then the data phase received or transmitted. Every step is
// logged; chosen steps can be made to fail.
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace quillmark::sim {

// The fields of the 0x50-byte OCTOSPI regular-command record the chip looks at.
struct OspiCommand {
    static constexpr std::uint32_t RecordSize = 0x50;
    std::uint32_t Instruction = 0;
    std::uint32_t InstructionMode = 0;
    std::uint32_t Address = 0;
    std::uint32_t AddressMode = 0;
    std::uint32_t AddressSize = 0;
    std::uint32_t DataMode = 0;
    std::uint32_t NbData = 0;
    std::uint32_t DummyCycles = 0;
    // The record's other words, all of which a freshly built record leaves zero.
    bool OtherFieldsZero = true;

    static OspiCommand FromRecord(std::span<const std::uint8_t, RecordSize> record);
    bool operator==(const OspiCommand&) const = default;
};

class SpiNorFlash {
public:
    static constexpr int Ok = 0;
    static constexpr int Failed = 1;  // the stock driver's error status

    enum class Step { Command, Receive, Transmit };
    struct Operation {
        Step step;
        OspiCommand command;             // the command this step belongs to
        std::vector<std::uint8_t> data;  // bytes received or transmitted
        std::uint32_t handle;
        std::uint32_t timeout;
        int result;
    };

    void SetJedecId(std::array<std::uint8_t, 3> id) { FJedecId = id; }
    void SetStatusRegisters(std::uint8_t sr1, std::uint8_t sr2) { FSr1 = sr1, FSr2 = sr2; }
    std::uint8_t StatusRegister1() const { return FSr1; }
    std::uint8_t StatusRegister2() const { return FSr2; }
    bool FourByteAddressing() const { return FFourByteAddressing; }

    // Sends of this instruction fail; so does the data phase of this instruction.
    void FailCommand(std::uint8_t instruction) { FFailingCommands.insert(instruction); }
    void FailDataPhase(std::uint8_t instruction) { FFailingData.insert(instruction); }

    int Send(const OspiCommand& command, std::uint32_t handle, std::uint32_t timeout);
    // Fills `data` with the NbData bytes of the last command's data phase.
    int Receive(std::vector<std::uint8_t>& data, std::uint32_t handle, std::uint32_t timeout);
    int Transmit(std::span<const std::uint8_t> data, std::uint32_t handle, std::uint32_t timeout);
    // NbData of the command whose data phase comes next (0 when none).
    std::uint32_t PendingDataLength() const { return FDataPending ? FLast.NbData : 0; }

    const std::vector<Operation>& Operations() const { return FOperations; }
    void ClearOperations() { FOperations.clear(); }

private:
    std::uint8_t ReadByte(std::uint32_t index) const;
    void Program(std::span<const std::uint8_t> data);

    std::array<std::uint8_t, 3> FJedecId{0xFF, 0xFF, 0xFF};  // no chip: the bus floats high
    std::uint8_t FSr1 = 0, FSr2 = 0;
    bool FFourByteAddressing = false;
    std::set<std::uint8_t> FFailingCommands, FFailingData;
    OspiCommand FLast{};
    bool FDataPending = false;
    std::vector<Operation> FOperations;
};

}  // namespace quillmark::sim
