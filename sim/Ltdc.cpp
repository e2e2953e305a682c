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

bool IsLayerRegister(std::uint32_t offset, LayerAddress& out) {
    if (offset < FirstLayerOffset || offset >= FirstLayerOffset + 2 * LayerStride) return false;
    out = {(offset - FirstLayerOffset) / LayerStride, (offset - FirstLayerOffset) % LayerStride};
    return true;
}

bool IsShadowed(std::uint32_t offset) {
    const unsigned index = offset / 4;
    return index < Ltdc::LayerRegisterCount && index != Ltdc::Reserved20 && index != Ltdc::Reserved24;
}
}  // namespace

template <typename Self>
auto Ltdc::GlobalRegister(Self& self, std::uint32_t offset) -> decltype(&self.gcr_) {
    switch (offset) {
        case 0x08:
            return &self.sscr_;
        case 0x0C:
            return &self.bpcr_;
        case 0x10:
            return &self.awcr_;
        case 0x14:
            return &self.twcr_;
        case 0x18:
            return &self.gcr_;
        case 0x2C:
            return &self.bccr_;
        case 0x34:
            return &self.ier_;
        case 0x40:
            return &self.lipcr_;
        default:
            return nullptr;
    }
}

std::uint64_t Ltdc::NextVSyncEdge(std::uint64_t now_ns) const {
    const std::uint64_t frame_start = now_ns - now_ns % FrameNs;
    return now_ns - frame_start < VSyncNs ? frame_start + VSyncNs : frame_start + FrameNs;
}

void Ltdc::ReloadNow() {
    for (Layer& layer : layers_) layer.active = layer.programmed;
    reload_pending_ = false;
    ++reloads_;
}

void Ltdc::ApplyDueReload() {
    if (reload_pending_ && Running() && clock_.NowNs() >= reload_due_ns_) ReloadNow();
}

std::uint32_t Ltdc::Read(std::uint32_t offset) {
    ApplyDueReload();
    LayerAddress at;
    if (IsLayerRegister(offset, at)) {
        if (at.offset == CLUTWR) return 0;  // write-only
        if (!IsShadowed(at.offset)) ThrowUnmodelledRegister("LTDC", Base + offset, false);
        return layers_[at.layer].programmed[at.offset / 4];
    }
    if (offset == SrcrOffset)
        return Poll(
            srcr_poll_, [this] { return reload_pending_ ? SRCR_VBR : 0u; },
            [this] { return reload_pending_ ? reload_due_ns_ : clock_.NowNs(); });
    if (offset == CdsrOffset && vsync_waits_end_at_once_) return last_cdsr_ ^= CDSR_VSYNCS;
    if (offset == CdsrOffset)
        return Poll(
            cdsr_poll_, [this] { return VSyncActive(clock_.NowNs()) ? CDSR_VSYNCS : 0u; },
            [this] { return NextVSyncEdge(clock_.NowNs()); });
    if (offset == IsrOffset || offset == CpsrOffset) return 0;
    if (const std::uint32_t* reg = GlobalRegister(*this, offset)) return *reg;
    ThrowUnmodelledRegister("LTDC", Base + offset, false);
}

template <typename Status, typename NextChange>
std::uint32_t Ltdc::Poll(PolledStatus& polled, Status status, NextChange next_change) {
    if (Running() && polled.Unchanged(status(), clock_.NowNs())) {
        clock_.AdvanceTo(next_change());
        ApplyDueReload();
    }
    polled = {status(), clock_.NowNs(), true};
    return polled.value;
}

void Ltdc::Write(std::uint32_t offset, std::uint32_t value) {
    ApplyDueReload();
    LayerAddress at;
    if (IsLayerRegister(offset, at)) {
        if (at.offset == CLUTWR) {
            if (ShownWhileScanningOut(layers_[at.layer])) CountTornFrame();
            layers_[at.layer].clut[value >> 24] = value & 0xFFFFFF;
            return;
        }
        if (!IsShadowed(at.offset)) ThrowUnmodelledRegister("LTDC", Base + offset, true);
        layers_[at.layer].programmed[at.offset / 4] = value;
        return;
    }
    if (offset == SrcrOffset) {
        if (value & SRCR_IMR) {
            ReloadNow();
        } else if (value & SRCR_VBR) {
            // Reloads at the start of the next vertical blanking.
            const std::uint64_t now = clock_.NowNs();
            reload_pending_ = true;
            reload_due_ns_ = now - now % FrameNs + FrameNs;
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
    layers_ = {};
    sscr_ = bpcr_ = awcr_ = twcr_ = gcr_ = bccr_ = ier_ = lipcr_ = 0;
    cdsr_poll_ = srcr_poll_ = {};
    reload_pending_ = false;
}

bool Ltdc::ShownWhileScanningOut(const Layer& layer) const {
    const std::uint64_t lines = (twcr_ & 0x7FF) + 1;
    const std::uint64_t line = (clock_.NowNs() % FrameNs) * lines / FrameNs;
    return (layer.active[CR] & 1) && Running() && line > (bpcr_ & 0x7FF) && line <= (awcr_ & 0x7FF);
}

void Ltdc::MemoryWritten(std::uint32_t address, std::uint32_t size) {
    ApplyDueReload();
    const Layer& layer = layers_[0];
    const std::uint64_t start = layer.active[CFBAR];
    const std::uint64_t length = std::uint64_t{(layer.active[CFBLR] >> 16) & 0x1FFF} * (layer.active[CFBLNR] & 0x7FF);
    if (ShownWhileScanningOut(layer) && address + size > start && address < start + length) CountTornFrame();
}

void Ltdc::CountTornFrame() {
    const std::uint64_t frame = clock_.NowNs() / FrameNs;
    if (frame != last_torn_frame_) ++torn_frames_;
    last_torn_frame_ = frame;
}

std::uint32_t Ltdc::Active(unsigned layer, LayerRegister reg) {
    ApplyDueReload();
    return layers_.at(layer).active[reg];
}

std::uint32_t Ltdc::Global(std::uint32_t address) const {
    const std::uint32_t* reg = GlobalRegister(*this, address - Base);
    return reg ? *reg : 0;
}

void Ltdc::SetGlobal(std::uint32_t address, std::uint32_t value) {
    if (std::uint32_t* reg = GlobalRegister(*this, address - Base)) *reg = value;
}

void Ltdc::SetLayer(unsigned layer, LayerRegister reg, std::uint32_t value) {
    layers_.at(layer).programmed[reg] = value;
    layers_.at(layer).active[reg] = value;
}

}  // namespace quillmark::sim
