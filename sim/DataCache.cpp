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
    : engine_(engine), window_(window), memory_(window.size), dirty_(window.size / LineSize) {}

void DataCache::Store(std::uint32_t address, unsigned size, std::uint32_t value, bool enabled) {
    const std::uint32_t offset = address - window_.base;
    if (!enabled) {
        for (unsigned i = 0; i < size && offset + i < memory_.size(); ++i)
            memory_[offset + i] = static_cast<std::uint8_t>(value >> 8 * (i % 4));
        if (memory_write_) memory_write_(address, size);
        return;
    }
    const std::uint32_t last = std::min<std::uint32_t>(offset + size - 1, window_.size - 1);
    for (std::uint32_t line = offset / LineSize; line <= last / LineSize; ++line) dirty_[line] = true;
}

void DataCache::Maintain(std::uint32_t reg, std::uint32_t value) {
    using Scb = SystemControl;
    switch (reg) {
        case Scb::SCB_DCCMVAU:
        case Scb::SCB_DCCMVAC:
            if (Covers(value)) ApplyToLine(Operation::Clean, (value - window_.base) / LineSize);
            return;
        case Scb::SCB_DCIMVAC:
            if (Covers(value)) ApplyToLine(Operation::Invalidate, (value - window_.base) / LineSize);
            return;
        case Scb::SCB_DCCIMVAC:
            if (Covers(value)) ApplyToLine(Operation::CleanInvalidate, (value - window_.base) / LineSize);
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
    for (std::uint32_t at = set * LineSize + way * WayStride; at < window_.size; at += SlotStride)
        ApplyToLine(operation, at / LineSize);
}

void DataCache::ApplyToLine(Operation operation, std::uint32_t line) {
    if (!dirty_[line]) return;
    const std::span<std::uint8_t> bytes(&memory_[line * LineSize], LineSize);
    const std::uint32_t address = window_.base + line * LineSize;
    dirty_[line] = false;
    if (operation == Operation::Invalidate) {
        engine_.WriteMemory(address, bytes);  // the core sees memory again
        return;
    }
    engine_.ReadMemory(address, bytes);
    if (memory_write_) memory_write_(address, LineSize);
}

void DataCache::DropAll() {
    for (std::uint32_t line = 0; line < dirty_.size(); ++line) ApplyToLine(Operation::Invalidate, line);
}

void DataCache::WriteThrough(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (Covers(address + i)) memory_[address + i - window_.base] = bytes[i];
}

void DataCache::ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) const {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (Covers(address + i)) bytes[i] = memory_[address + i - window_.base];
}

std::size_t DataCache::DirtyLines() const { return std::count(dirty_.begin(), dirty_.end(), true); }

}  // namespace quillmark::sim
