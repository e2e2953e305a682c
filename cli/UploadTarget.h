#pragma once
// Where "upload --at" may write a file into the internal flash, outside the image area: the
// start of a firmware row or a file system row of the patched image, with a file that fits
// the row and its bank and is what the row holds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark::cli {

struct UploadTarget {
    std::string row;                    // "firmware 1", "file system 2"
    std::vector<std::string> warnings;  // the records of an area the launcher would leave out, and why
};

// The row the address starts. Raises quillmark::Error with "Not uploaded: ..." for the
// image area, the external flash, an address outside the internal flash or of no row, a
// file too large for the row or its bank, a firmware image whose vector table the launcher
// would refuse, and an area that is no chain of FILE records within the file: one that
// does not start with a record, whose chain breaks, or a record whose name or contents run
// past the file's end; and a file that runs over the start of another row.
UploadTarget CheckUploadTarget(std::uint32_t address, std::span<const std::uint8_t> file,
                               std::span<const std::uint8_t> patchedImage);

}  // namespace quillmark::cli
