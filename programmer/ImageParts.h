#pragma once
// The runs of consecutive 8 KB sectors of an image that an upload writes (the last one as
// far as the file goes), each as a private file of its bytes.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "PrivateCopy.h"

namespace quillmark {

// The internal flash erases in sectors of 8 KB and programs in flash words of 16 bytes.
inline constexpr std::uint32_t kFlashSectorSize = 0x2000;
inline constexpr std::uint32_t kFlashWordSize = 16;

// The whole sectors a file written at an address touches. An erase clears a whole sector,
// so a write of part of one programs the rest of it with what it held.
struct SectorSpan {
    std::uint32_t Address = 0;     // where the first of them starts
    std::uint32_t Size = 0;        // all of them, in bytes
    std::uint32_t FileOffset = 0;  // where the file starts in the first
};

// The sectors a file of `size` bytes (at least one) written at `address` touches.
SectorSpan SectorsTouched(std::uint32_t address, std::uint64_t size);

// What the sectors hold after the write: `held`, all of them, with `file` at `offset`.
std::vector<std::uint8_t> WithFileInPlace(std::span<const std::uint8_t> held, std::span<const std::uint8_t> file,
                                          std::uint32_t offset);

struct ImagePart {
    std::string Path;
    std::uint32_t Address = 0;
    unsigned FirstSector = 0;  // numbered from the image's start
    unsigned SectorCount = 0;
};

struct ImageParts {
    std::deque<PrivateCopy> Files;
    std::vector<ImagePart> Writes;
};

// The parts of the image at `imagePath` (written at `address`) that hold `sectors` (in
// rising order); when they are all of its sectors, the image's own file as one part. A
// part leaves out the erased flash words (all FF) at the end of its last sector, which the
// erase leaves as they are to be, but keeps the sector's first word so the sector is still
// erased.
ImageParts PartsOf(const std::string& imagePath, std::uint32_t address, const std::vector<unsigned>& sectors);

// The file of `size` bytes at `path`, written at `address`, as one part from its first sector.
ImagePart WholeFilePart(const std::string& path, std::uint32_t address, std::uint64_t size);

// "sectors 0-1, 5": the sectors of the parts, for messages.
std::string SectorsText(const std::vector<ImagePart>& parts);
// The same for sectors in rising order.
std::string SectorNumbersText(const std::vector<unsigned>& sectors);

}  // namespace quillmark
