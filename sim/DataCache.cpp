#include "DataCache.h"

#include <algorithm>

#include "SystemControl.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t WayShift = 12;               // the model's way: address bits 12-13
constexpr std::uint32_t WayStride = 1u << WayShift;  // next line of the same set
constexpr std::uint32_t SlotStride = DataCache::Sets * DataCache::LineSize * DataCache::Ways;
}  // namespace

DataCache::DataCache(Engine& engine, MemoryWindow window)
    : FEngine(engine), FWindow(window), FMemory(window.size), FDirty(window.size / LineSize) {}

void DataCache::Store(std::uint32_t address, unsigned size, std::uint32_t value, bool enabled) {
    const std::uint32_t offset = address - FWindow.base;
    if (!enabled) {
        for (unsigned i = 0; i < size && offset + i < FMemory.size(); ++i)
            FMemory[offset + i] = static_cast<std::uint8_t>(value >> 8 * (i % 4));
        if (FMemoryWrite) FMemoryWrite(address, size);
        return;
    }
    const std::uint32_t last = std::min<std::uint32_t>(offset + size - 1, FWindow.size - 1);
    for (std::uint32_t line = offset / LineSize; line <= last / LineSize; ++line) FDirty[line] = true;
}

void DataCache::Maintain(std::uint32_t reg, std::uint32_t value) {
    using Scb = SystemControl;
    switch (reg) {
        case Scb::SCB_DCCMVAU:
        case Scb::SCB_DCCMVAC:
            if (Covers(value)) ApplyToLine(Operation::Clean, (value - FWindow.base) / LineSize);
            return;
        case Scb::SCB_DCIMVAC:
            if (Covers(value)) ApplyToLine(Operation::Invalidate, (value - FWindow.base) / LineSize);
            return;
        case Scb::SCB_DCCIMVAC:
            if (Covers(value)) ApplyToLine(Operation::CleanInvalidate, (value - FWindow.base) / LineSize);
            return;
        case Scb::SCB_DCCSW:
            ApplyToSetWay(Operation::Clean, value);
            return;
        case Scb::SCB_DCISW:
            ApplyToSetWay(Operation::Invalidate, value);
            return;
        case Scb::SCB_DCCISW:
            ApplyToSetWay(Operation::CleanInvalidate, value);
            return;
        default:
            return;
    }
}

void DataCache::ApplyToSetWay(Operation operation, std::uint32_t value) {
    if ((value >> 1) & 7) return;  // a level other than 1: no such cache
    const std::uint32_t set = (value >> 5) & (Sets - 1);
    const std::uint32_t way = value >> 30;
    for (std::uint32_t at = set * LineSize + way * WayStride; at < FWindow.size; at += SlotStride)
        ApplyToLine(operation, at / LineSize);
}

void DataCache::ApplyToLine(Operation operation, std::uint32_t line) {
    if (!FDirty[line]) return;
    const std::span<std::uint8_t> bytes(&FMemory[line * LineSize], LineSize);
    const std::uint32_t address = FWindow.base + line * LineSize;
    FDirty[line] = false;
    if (operation == Operation::Invalidate) {
        FEngine.WriteMemory(address, bytes);  // the core sees memory again
        return;
    }
    FEngine.ReadMemory(address, bytes);
    if (FMemoryWrite) FMemoryWrite(address, LineSize);
}

void DataCache::DropAll() {
    for (std::uint32_t line = 0; line < FDirty.size(); ++line) ApplyToLine(Operation::Invalidate, line);
}

void DataCache::WriteThrough(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (Covers(address + i)) FMemory[address + i - FWindow.base] = bytes[i];
}

void DataCache::ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (Covers(address + i)) bytes[i] = FMemory[address + i - FWindow.base];
}

std::size_t DataCache::DirtyLines() const { return std::count(FDirty.begin(), FDirty.end(), true); }

}  // namespace quillmark::sim
