#pragma once
// Where an upload stands in the sectors it writes, then in its verify, told to its host
// whichever programmer writes: "writing sector 3 of 5" with a measure over all the
// sectors it writes, then "verifying".
#include <cstdint>
#include <vector>

#include "ImageParts.h"
#include "ProcedureHost.h"

namespace quillmark {

class SectorProgress {
public:
    // Follows the writes of `parts`, one after the other.
    SectorProgress(ProcedureHost& host, const std::vector<ImagePart>& parts);

    // The part at `index` is `current` of `total` done, as the programmer reports it (0 of
    // 0: it has just started); the parts before it are written. An index past the last part
    // tells that all are written.
    void Writing(std::size_t index, std::int32_t current = 0, std::int32_t total = 0);
    // The verify runs, `current` of `total` done (0 of 0: how far is not known).
    void Verifying(std::int32_t current = 0, std::int32_t total = 0);

private:
    ProcedureHost& FHost;
    std::vector<unsigned> FSectorCounts;
    unsigned FSectorCount = 0;
};

}  // namespace quillmark
