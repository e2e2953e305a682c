#include "SectorProgress.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace quillmark {
namespace {

// A sector's share of the measure: a part's own report moves it on within the sector.
constexpr std::int32_t kStepsPerSector = 100;

}  // namespace

SectorProgress::SectorProgress(ProcedureHost& host, const std::vector<ImagePart>& parts) : FHost(host) {
    for (const ImagePart& part : parts) FSectorCounts.push_back(part.SectorCount);
    FSectorCount = std::accumulate(FSectorCounts.begin(), FSectorCounts.end(), 0u);
}

void SectorProgress::Writing(std::size_t index, std::int32_t current, std::int32_t total) {
    if (FSectorCount == 0) return;
    index = std::min(index, FSectorCounts.size());
    const auto before = std::accumulate(FSectorCounts.begin(), FSectorCounts.begin() + index, 0u);
    std::int64_t done = std::int64_t{before} * kStepsPerSector;
    if (index < FSectorCounts.size() && total > 0)
        done += std::int64_t{FSectorCounts[index]} * kStepsPerSector * std::clamp(current, 0, total) / total;
    const auto sector = std::min<std::int64_t>(done / kStepsPerSector + 1, FSectorCount);
    FHost.ShowProgress({"writing sector " + std::to_string(sector) + " of " + std::to_string(FSectorCount),
                        static_cast<std::int32_t>(done), static_cast<std::int32_t>(FSectorCount * kStepsPerSector)});
}

void SectorProgress::Verifying(std::int32_t current, std::int32_t total) {
    FHost.ShowProgress({"verifying", total > 0 ? std::clamp(current, 0, total) : 0, std::max(total, 0)});
}

}  // namespace quillmark
