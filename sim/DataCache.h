#pragma once
// The core's level-1 data cache over AXI SRAM, where the frame buffers lie, as a
// write-back cache: a store of the core lands in the cache, so the core reads it back at
// once, but memory (what the display controller reads) gets the line only when software
// cleans it, by address (DCCMVAC, DCCIMVAC) or by set and way (DCCSW, DCCISW). An
// invalidate without clean (DCIMVAC, DCISW) and a system reset drop a dirty line: the
// core then sees memory again. With the cache off (CCR.DC clear) stores go to memory.
//
// Geometry as the device's: 32-byte lines in 128 sets (address bits 5-11) of 4 ways. The
// model keeps the way of a line fixed by address bits 12-13 and never evicts, so a line
// that misses its clean stays stale for good: stricter than the device, where only the
// last 16 KB written would.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "Engine.h"
#include "MemoryMap.h"

namespace quillmark::sim {

class DataCache {
public:
    static constexpr std::uint32_t LineSize = 32;
    static constexpr std::uint32_t Sets = 128;
    static constexpr std::uint32_t Ways = 4;

    // Covers `window` of the engine's memory, which must hold zeros so far.
    DataCache(Engine& engine, MemoryWindow window);

    // Called when memory changes under the core: a line cleaned, a store with the cache off.
    void OnMemoryWrite(std::function<void(std::uint32_t address, std::uint32_t size)> handler) {
        FMemoryWrite = std::move(handler);
    }
    // A store of the core, before it lands in the engine's memory.
    void Store(std::uint32_t address, unsigned size, std::uint32_t value, bool enabled);
    // A write to one of the system control block's data cache maintenance registers.
    void Maintain(std::uint32_t reg, std::uint32_t value);
    // A system reset: the cache loses what it holds.
    void DropAll();

    // Host access: writes reach both the core's view and memory; reads see memory.
    void WriteThrough(std::uint32_t address, std::span<const std::uint8_t> bytes);
    // Overwrites the bytes of `bytes` that the window covers with what memory holds.
    void ReadMemory(std::uint32_t address, std::span<std::uint8_t> bytes) const;
    bool Covers(std::uint32_t address) const { return address - FWindow.base < FWindow.size; }
    std::size_t DirtyLines() const;

private:
    enum class Operation { Clean, Invalidate, CleanInvalidate };
    void ApplyToLine(Operation operation, std::uint32_t line);  // index within the window
    void ApplyToSetWay(Operation operation, std::uint32_t value);

    Engine& FEngine;
    MemoryWindow FWindow;
    std::vector<std::uint8_t> FMemory;  // what the bus holds behind the cache
    std::vector<bool> FDirty;           // per line of the window
    std::function<void(std::uint32_t, std::uint32_t)> FMemoryWrite;
};

}  // namespace quillmark::sim
