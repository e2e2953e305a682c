#pragma once
// The LCD-TFT display controller at 0x50001000. Layer registers are shadowed: software
// writes the programmed set, and a reload (immediate, or at the next vertical blanking)
// copies it into the active set that the screen shows. Timing runs only while LTDCEN is
// set: a frame of 1/60 s starting with a short vertical sync. A status that software
// polls (CDSR, SRCR: read again within a microsecond) and finds unchanged moves model
// time on to its next change, as a waiting core would see it, so a polling loop costs a
// few iterations instead of a frame's worth.
#include <array>
#include <cstdint>

#include "MmioDevice.h"
#include "ModelClock.h"

namespace quillmark::sim {

class Ltdc : public MmioDevice {
public:
    static constexpr std::uint32_t Base = 0x50001000;
    static constexpr std::uint32_t Size = 0x1000;
    static constexpr std::uint64_t FrameNs = 16'666'667;
    static constexpr std::uint64_t VSyncNs = 133'333;
    static constexpr std::uint64_t PollWindowNs = 1'000;

    // Global register addresses.
    static constexpr std::uint32_t LTDC_SSCR = 0x50001008;
    static constexpr std::uint32_t LTDC_BPCR = 0x5000100C;
    static constexpr std::uint32_t LTDC_AWCR = 0x50001010;
    static constexpr std::uint32_t LTDC_TWCR = 0x50001014;
    static constexpr std::uint32_t LTDC_GCR = 0x50001018;
    static constexpr std::uint32_t LTDC_SRCR = 0x50001024;
    static constexpr std::uint32_t LTDC_CDSR = 0x50001048;
    static constexpr std::uint32_t GCR_LTDCEN = 1;
    static constexpr std::uint32_t SRCR_IMR = 1;
    static constexpr std::uint32_t SRCR_VBR = 2;
    static constexpr std::uint32_t CDSR_VSYNCS = 4;

    // Layer register offsets from the layer's base (layer 1 at 0x50001084, 2 at 0x50001104).
    enum LayerRegister : unsigned {
        CR = 0,
        WHPCR,
        WVPCR,
        CKCR,
        PFCR,
        CACR,
        DCCR,
        BFCR,
        Reserved20,
        Reserved24,
        CFBAR,
        CFBLR,
        CFBLNR,
        LayerRegisterCount
    };
    static constexpr std::uint32_t LayerBase(unsigned layer) { return 0x50001084 + 0x80 * layer; }
    static constexpr std::uint32_t CLUTWR = 0x40;

    explicit Ltdc(ModelClock& clock) : FClock(clock) {}

    std::uint32_t Read(std::uint32_t offset) override;
    void Write(std::uint32_t offset, std::uint32_t value) override;
    void Reset() override;

    // Layer 0 is LTDC layer 1. Programmed = what software wrote; active = on screen.
    std::uint32_t Programmed(unsigned layer, LayerRegister reg) const { return FLayers.at(layer).programmed[reg]; }
    std::uint32_t Active(unsigned layer, LayerRegister reg);
    std::uint32_t ClutEntry(unsigned layer, std::uint8_t index) const { return FLayers.at(layer).clut[index]; }
    std::uint32_t Global(std::uint32_t address) const;
    unsigned Reloads() const { return FReloads; }
    // Memory changed under the core. When that is inside the frame layer 1 shows while the
    // controller scans its lines out, the frame on the panel shows part old, part new.
    void MemoryWritten(std::uint32_t address, std::uint32_t size);
    // Frames shown torn so far: pixels of the shown frame, or the look-up table of an
    // enabled layer, changed while the controller scanned lines out. The hardware wants
    // look-up table writes in the blanking or on a disabled layer.
    unsigned TornFrames() const { return FTornFrames; }
    // When set, the vertical sync status reads the opposite of its previous read, so a wait
    // for the start of a vertical sync ends at once wherever the frame is: what software
    // that does not wait would do.
    void SetVSyncWaitsEndAtOnce(bool on) { FVsyncWaitsEndAtOnce = on; }

    // Sets registers as running software left them, taking effect at once.
    void SetGlobal(std::uint32_t address, std::uint32_t value);
    void SetLayer(unsigned layer, LayerRegister reg, std::uint32_t value);

private:
    struct Layer {
        std::array<std::uint32_t, LayerRegisterCount> programmed{};
        std::array<std::uint32_t, LayerRegisterCount> active{};
        std::array<std::uint32_t, 256> clut{};
    };
    bool Running() const { return FGcr & GCR_LTDCEN; }
    bool VSyncActive(std::uint64_t now_ns) const { return Running() && now_ns % FrameNs < VSyncNs; }
    // The layer is enabled and the controller is between the first and the last active
    // line, as the timing registers place them.
    bool ShownWhileScanningOut(const Layer& layer) const;
    std::uint64_t NextVSyncEdge(std::uint64_t now_ns) const;
    void ApplyDueReload();
    void ReloadNow();
    // Counts the current frame as torn, once.
    void CountTornFrame();
    // The stored global register at an offset, or null; const-correct for both uses.
    template <typename Self>
    static auto GlobalRegister(Self& self, std::uint32_t offset) -> decltype(&self.FGcr);

    ModelClock& FClock;
    std::array<Layer, 2> FLayers{};
    std::uint32_t FSscr = 0, FBpcr = 0, FAwcr = 0, FTwcr = 0, FGcr = 0, FBccr = 0, FIer = 0, FLipcr = 0;
    struct PolledStatus {
        std::uint32_t value = 0;
        std::uint64_t readAtNs = 0;
        bool valid = false;
        bool Unchanged(std::uint32_t now_value, std::uint64_t now_ns) const {
            return valid && now_value == value && now_ns - readAtNs < PollWindowNs;
        }
    };
    // Reads a polled status, skipping time to `next_change` when software is waiting on it.
    template <typename Status, typename NextChange>
    std::uint32_t Poll(PolledStatus& polled, Status status, NextChange next_change);
    PolledStatus FCdsrPoll, FSrcrPoll;
    bool FReloadPending = false;
    std::uint64_t FReloadDueNs = 0;
    unsigned FReloads = 0;
    unsigned FTornFrames = 0;
    std::uint64_t FLastTornFrame = UINT64_MAX;
    bool FVsyncWaitsEndAtOnce = false;
    std::uint32_t FLastCdsr = 0;
};

}  // namespace quillmark::sim
