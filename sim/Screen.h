#pragma once
// What the display shows: LTDC layer 1 as its active registers (those of the last reload)
// describe it, read from memory as the controller reads it, behind the data cache. The
// 8-bit screen of the payload comes as colour indices for reading text, and every format
// as RGB for pictures.
#include <cstdint>
#include <vector>

#include "Device.h"

namespace quillmark::sim {

struct IndexedFrame {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width x height colour indices, row by row
    std::uint8_t At(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

struct RgbImage {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, row by row
};

class Screen {
public:
    explicit Screen(Device& device) : FDevice(device) {}

    // Layer 1's frame as colour indices; raises quillmark::Error unless it is in L8 format.
    IndexedFrame Indexed() const;
    // The active display area (320 x 240) with layer 1 drawn in its window; colours
    // through the look-up table for the 8-bit formats. Black where the layer is off.
    RgbImage Rgb() const;
    // The RGB colour of look-up table entry `index` of layer 1.
    std::uint32_t ClutColour(std::uint8_t index) const;

private:
    struct Layout {
        std::uint32_t address, pitch, format;
        unsigned x, y, width, height;  // window within the active area
    };
    Layout LayerLayout() const;
    std::uint32_t PixelRgb(std::uint32_t format, const std::uint8_t* pixel) const;

    Device& FDevice;
};

// PNG file bytes of an image (8-bit RGB).
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

}  // namespace quillmark::sim
