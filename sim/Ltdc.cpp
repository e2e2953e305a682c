#include "Ltdc.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t FirstLayerOffset = 0x84;
constexpr std::uint32_t LayerStride = 0x80;
constexpr std::uint32_t SrcrOffset = Ltdc::LTDC_SRCR - Ltdc::Base;
constexpr std::uint32_t CdsrOffset = Ltdc::LTDC_CDSR - Ltdc::Base;
constexpr std::uint32_t IsrOffset = 0x38;
constexpr std::uint32_t IcrOffset = 0x3C;
constexpr std::uint32_t CpsrOffset = 0x44;

struct LayerAddress {
    unsigned layer;
    std::uint32_t offset;  // within the layer's registers
};

// Layer numbers count from 0: offset 0x10C lies 0x88 past the first layer register, so it gives
// layer 1 and offset 8. When the result is false, `out` is left as it was.
bool IsLayerRegister(std::uint32_t offset, LayerAddress& out) {
    if (offset < FirstLayerOffset || offset >= FirstLayerOffset + 2 * LayerStride) return false;
    out = {(offset - FirstLayerOffset) / LayerStride, (offset - FirstLayerOffset) % LayerStride};
    return true;
}

// Holds for offsets 0x00 to 0x30 except the reserved words 0x20 and 0x24. CLUTWR lies beyond them,
// so callers handle it before asking here.
bool IsShadowed(std::uint32_t offset) {
    const unsigned index = offset / 4;
    return index < Ltdc::LayerRegisterCount && index != Ltdc::Reserved20 && index != Ltdc::Reserved24;
}
}  // namespace

template <typename Self>
auto Ltdc::GlobalRegister(Self& self, std::uint32_t offset) -> decltype(&self.FGcr) {
    switch (offset) {
        case 0x08:
            return &self.FSscr;
        case 0x0C:
            return &self.FBpcr;
        case 0x10:
            return &self.FAwcr;
        case 0x14:
            return &self.FTwcr;
        case 0x18:
            return &self.FGcr;
        case 0x2C:
            return &self.FBccr;
        case 0x34:
            return &self.FIer;
        case 0x40:
            return &self.FLipcr;
        default:
            return nullptr;
    }
}

// The sync pulse opens the frame, so inside it the next edge is its end, and after it the next
// frame's start: 16,700,000 ns gives 16,800,000, and 20,000,000 ns gives 33,333,334.
std::uint64_t Ltdc::NextVSyncEdge(std::uint64_t now_ns) const {
    const std::uint64_t frame_start = now_ns - now_ns % FrameNs;
    return now_ns - frame_start < VSyncNs ? frame_start + VSyncNs : frame_start + FrameNs;
}

void Ltdc::ReloadNow() {
    for (Layer& layer : FLayers) layer.active = layer.programmed;
    FReloadPending = false;
    ++FReloads;
}

void Ltdc::ApplyDueReload() {
    if (FReloadPending && Running() && FClock.NowNs() >= FReloadDueNs) ReloadNow();
}

std::uint32_t Ltdc::Read(std::uint32_t offset) {
    ApplyDueReload();
    LayerAddress at;
    if (IsLayerRegister(offset, at)) {
        if (at.offset == CLUTWR) return 0;  // write-only
        if (!IsShadowed(at.offset)) ThrowUnmodelledRegister("LTDC", Base + offset, false);
        return FLayers[at.layer].programmed[at.offset / 4];
    }
    if (offset == SrcrOffset)
        return Poll(
            FSrcrPoll, [this] { return FReloadPending ? SRCR_VBR : 0u; },
            [this] { return FReloadPending ? FReloadDueNs : FClock.NowNs(); });
    if (offset == CdsrOffset && FVsyncWaitsEndAtOnce) return FLastCdsr ^= CDSR_VSYNCS;
    if (offset == CdsrOffset)
        return Poll(
            FCdsrPoll, [this] { return VSyncActive(FClock.NowNs()) ? CDSR_VSYNCS : 0u; },
            [this] { return NextVSyncEdge(FClock.NowNs()); });
    if (offset == IsrOffset || offset == CpsrOffset) return 0;
    if (const std::uint32_t* reg = GlobalRegister(*this, offset)) return *reg;
    ThrowUnmodelledRegister("LTDC", Base + offset, false);
}

template <typename Status, typename NextChange>
std::uint32_t Ltdc::Poll(PolledStatus& polled, Status status, NextChange next_change) {
    if (Running() && polled.Unchanged(status(), FClock.NowNs())) {
        FClock.AdvanceTo(next_change());
        ApplyDueReload();
    }
    polled = {status(), FClock.NowNs(), true};
    return polled.value;
}

void Ltdc::Write(std::uint32_t offset, std::uint32_t value) {
    ApplyDueReload();
    LayerAddress at;
    if (IsLayerRegister(offset, at)) {
        if (at.offset == CLUTWR) {
            if (ShownWhileScanningOut(FLayers[at.layer])) CountTornFrame();
            FLayers[at.layer].clut[value >> 24] = value & 0xFFFFFF;
            return;
        }
        if (!IsShadowed(at.offset)) ThrowUnmodelledRegister("LTDC", Base + offset, true);
        FLayers[at.layer].programmed[at.offset / 4] = value;
        return;
    }
    if (offset == SrcrOffset) {
        if (value & SRCR_IMR) {
            ReloadNow();
        } else if (value & SRCR_VBR) {
            // Reloads at the start of the next vertical blanking.
            const std::uint64_t now = FClock.NowNs();
            FReloadPending = true;
            FReloadDueNs = now - now % FrameNs + FrameNs;
        }
        return;
    }
    if (offset == IcrOffset) return;  // clears interrupt flags the model never raises
    if (std::uint32_t* reg = GlobalRegister(*this, offset)) {
        *reg = value;
        return;
    }
    ThrowUnmodelledRegister("LTDC", Base + offset, true);
}

void Ltdc::Reset() {
    FLayers = {};
    FSscr = FBpcr = FAwcr = FTwcr = FGcr = FBccr = FIer = FLipcr = 0;
    FCdsrPoll = FSrcrPoll = {};
    FReloadPending = false;
}

bool Ltdc::ShownWhileScanningOut(const Layer& layer) const {
    const std::uint64_t lines = (FTwcr & 0x7FF) + 1;
    const std::uint64_t line = (FClock.NowNs() % FrameNs) * lines / FrameNs;
    return (layer.active[CR] & 1) && Running() && line > (FBpcr & 0x7FF) && line <= (FAwcr & 0x7FF);
}

void Ltdc::MemoryWritten(std::uint32_t address, std::uint32_t size) {
    ApplyDueReload();
    const Layer& layer = FLayers[0];
    const std::uint64_t start = layer.active[CFBAR];
    const std::uint64_t length = std::uint64_t{(layer.active[CFBLR] >> 16) & 0x1FFF} * (layer.active[CFBLNR] & 0x7FF);
    if (ShownWhileScanningOut(layer) && address + size > start && address < start + length) CountTornFrame();
}

void Ltdc::CountTornFrame() {
    const std::uint64_t frame = FClock.NowNs() / FrameNs;
    if (frame != FLastTornFrame) ++FTornFrames;
    FLastTornFrame = frame;
}

std::uint32_t Ltdc::Active(unsigned layer, LayerRegister reg) {
    ApplyDueReload();
    return FLayers.at(layer).active[reg];
}

// Gives 0 for an address without a stored register, which includes SRCR and CDSR: their values
// depend on time and come from Read.
std::uint32_t Ltdc::Global(std::uint32_t address) const {
    const std::uint32_t* reg = GlobalRegister(*this, address - Base);
    return reg ? *reg : 0;
}

void Ltdc::SetGlobal(std::uint32_t address, std::uint32_t value) {
    if (std::uint32_t* reg = GlobalRegister(*this, address - Base)) *reg = value;
}

void Ltdc::SetLayer(unsigned layer, LayerRegister reg, std::uint32_t value) {
    FLayers.at(layer).programmed[reg] = value;
    FLayers.at(layer).active[reg] = value;
}

}  // namespace quillmark::sim
