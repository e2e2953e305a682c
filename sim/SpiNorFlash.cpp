#include "SpiNorFlash.h"

namespace quillmark::sim {

namespace {
constexpr std::uint8_t ReadJedecId = 0x9F;
constexpr std::uint8_t ReadStatus1 = 0x05;
constexpr std::uint8_t ReadStatus2 = 0x35;
constexpr std::uint8_t WriteStatus = 0x01;
constexpr std::uint8_t WriteStatus2 = 0x31;
constexpr std::uint8_t Enter4ByteAddressing = 0xB7;
constexpr std::uint8_t Exit4ByteAddressing = 0xE9;
constexpr std::uint32_t NoData = 0;

std::uint32_t Word(std::span<const std::uint8_t, OspiCommand::RecordSize> record, std::uint32_t at) {
    // Little-endian; the top byte is widened first because shifting it as an int could reach the
    // sign bit.
    return record[at] | record[at + 1] << 8 | record[at + 2] << 16 | std::uint32_t{record[at + 3]} << 24;
}
}  // namespace

OspiCommand OspiCommand::FromRecord(std::span<const std::uint8_t, RecordSize> record) {
    OspiCommand command;
    command.Instruction = Word(record, 0x08);
    command.InstructionMode = Word(record, 0x0C);
    command.Address = Word(record, 0x18);
    command.AddressMode = Word(record, 0x1C);
    command.AddressSize = Word(record, 0x20);
    command.DataMode = Word(record, 0x38);
    command.NbData = Word(record, 0x3C);
    command.DummyCycles = Word(record, 0x44);
    // Of the record's 20 words, 8 are read above; the other 12 must be zero for OtherFieldsZero to
    // stay true.
    for (std::uint32_t at = 0; at < RecordSize; at += 4) {
        const bool read_above = at == 0x08 || at == 0x0C || at == 0x18 || at == 0x1C || at == 0x20 || at == 0x38 ||
                                at == 0x3C || at == 0x44;
        if (!read_above && Word(record, at) != 0) command.OtherFieldsZero = false;
    }
    return command;
}

int SpiNorFlash::Send(const OspiCommand& command, std::uint32_t handle, std::uint32_t timeout) {
    const auto instruction = static_cast<std::uint8_t>(command.Instruction);
    const int result = FFailingCommands.contains(instruction) ? Failed : Ok;
    if (result == Ok) {
        FLast = command;
        FDataPending = command.DataMode != NoData && command.NbData > 0;
        if (instruction == Enter4ByteAddressing) FFourByteAddressing = true;
        if (instruction == Exit4ByteAddressing) FFourByteAddressing = false;
    } else {
        FDataPending = false;
    }
    FOperations.push_back({Step::Command, command, {}, handle, timeout, result});
    return result;
}

std::uint8_t SpiNorFlash::ReadByte(std::uint32_t index) const {
    switch (FLast.Instruction) {
        case ReadJedecId:
            return index < 3 ? FJedecId[index] : 0xFF;
        case ReadStatus1:
            return FSr1;
        case ReadStatus2:
            return FSr2;
        default:
            return 0xFF;
    }
}

int SpiNorFlash::Receive(std::vector<std::uint8_t>& data, std::uint32_t handle, std::uint32_t timeout) {
    data.clear();
    int result = Failed;
    if (FDataPending && !FFailingData.contains(static_cast<std::uint8_t>(FLast.Instruction))) {
        for (std::uint32_t i = 0; i < FLast.NbData; ++i) data.push_back(ReadByte(i));
        result = Ok;
    }
    FDataPending = false;
    FOperations.push_back({Step::Receive, FLast, data, handle, timeout, result});
    return result;
}

void SpiNorFlash::Program(std::span<const std::uint8_t> data) {
    if (FLast.Instruction == WriteStatus && !data.empty()) {
        FSr1 = data[0];
        if (data.size() > 1) FSr2 = data[1];
    } else if (FLast.Instruction == WriteStatus2 && !data.empty()) {
        FSr2 = data[0];
    }
}

int SpiNorFlash::Transmit(std::span<const std::uint8_t> data, std::uint32_t handle, std::uint32_t timeout) {
    int result = Failed;
    if (FDataPending && !FFailingData.contains(static_cast<std::uint8_t>(FLast.Instruction))) {
        Program(data);
        result = Ok;
    }
    FDataPending = false;
    FOperations.push_back({Step::Transmit, FLast, {data.begin(), data.end()}, handle, timeout, result});
    return result;
}

}  // namespace quillmark::sim
