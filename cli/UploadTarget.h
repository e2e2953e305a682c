#pragma once
// Where "upload --at" may write a file into the internal flash, outside the image area: the
// start of a firmware row or a file system row of the patched image, with a file that fits
// the row and its bank and is what the row holds.
#include <cstdint>
#include <span>
#include <string>

namespace quillmark::cli {

// The row the address starts ("firmware 1", "file system 2"). Raises quillmark::Error
// with "Not uploaded: ..." for the image area, the external flash, an address outside the
// internal flash or of no row, a file too large for the row or its bank, a firmware image
// whose vector table the launcher would refuse, and an area that does not start with a
// FILE record.
std::string CheckUploadTarget(std::uint32_t address, std::span<const std::uint8_t> file,
                              std::span<const std::uint8_t> patchedImage);

}  // namespace quillmark::cli
