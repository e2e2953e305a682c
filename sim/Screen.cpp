#include "Screen.h"

#include <png.h>

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr std::uint32_t FormatL8 = 5, FormatAL44 = 6, FormatAL88 = 7;
// Indexed by the PFCR format number, 0 to 7.
constexpr unsigned BytesPerPixel[8] = {4, 3, 2, 2, 2, 1, 1, 2};

unsigned Field(std::uint32_t value, unsigned low, unsigned bits) { return (value >> low) & ((1u << bits) - 1); }
// Scales so that the largest value becomes exactly 255: with 5 bits, 31 gives 255 and 16 gives
// 131, rounded down.
std::uint32_t Expand(unsigned value, unsigned bits) { return value * 255 / ((1u << bits) - 1); }
}  // namespace

Screen::Layout Screen::LayerLayout() const {
    Ltdc& ltdc = FDevice.Display();
    const std::uint32_t bpcr = ltdc.Global(Ltdc::LTDC_BPCR);
    const unsigned ahbp = Field(bpcr, 16, 12), avbp = Field(bpcr, 0, 11);
    const std::uint32_t whpcr = ltdc.Active(0, Ltdc::WHPCR), wvpcr = ltdc.Active(0, Ltdc::WVPCR);
    const unsigned left = Field(whpcr, 0, 12), right = Field(whpcr, 16, 12);
    const unsigned top = Field(wvpcr, 0, 11), bottom = Field(wvpcr, 16, 11);
    if (right < left || bottom < top || left <= ahbp || top <= avbp) throw Error("display layer 1 has no window");
    return {ltdc.Active(0, Ltdc::CFBAR),
            Field(ltdc.Active(0, Ltdc::CFBLR), 16, 13),
            Field(ltdc.Active(0, Ltdc::PFCR), 0, 3),
            left - ahbp - 1,
            top - avbp - 1,
            right - left + 1,
            bottom - top + 1};
}

IndexedFrame Screen::Indexed() const {
    const Layout layout = LayerLayout();
    if (layout.format != FormatL8) throw Error("display layer 1 is not in the 8-bit format");
    IndexedFrame frame{layout.width, layout.height, {}};
    for (unsigned y = 0; y < layout.height; ++y) {
        const std::vector<std::uint8_t> line =
            FDevice.ReadMemoryBehindCache(layout.address + y * layout.pitch, layout.width);
        frame.pixels.insert(frame.pixels.end(), line.begin(), line.end());
    }
    return frame;
}

std::uint32_t Screen::ClutColour(std::uint8_t index) const { return FDevice.Display().ClutEntry(0, index); }

std::uint32_t Screen::PixelRgb(std::uint32_t format, const std::uint8_t* p) const {
    switch (format) {
        case 0:  // ARGB8888
        case 1:  // RGB888
            return std::uint32_t{p[2]} << 16 | p[1] << 8 | p[0];
        case 2: {  // RGB565
            const unsigned v = p[0] | p[1] << 8;
            return Expand(Field(v, 11, 5), 5) << 16 | Expand(Field(v, 5, 6), 6) << 8 | Expand(Field(v, 0, 5), 5);
        }
        case 3: {  // ARGB1555
            const unsigned v = p[0] | p[1] << 8;
            return Expand(Field(v, 10, 5), 5) << 16 | Expand(Field(v, 5, 5), 5) << 8 | Expand(Field(v, 0, 5), 5);
        }
        case 4: {  // ARGB4444
            const unsigned v = p[0] | p[1] << 8;
            return Expand(Field(v, 8, 4), 4) << 16 | Expand(Field(v, 4, 4), 4) << 8 | Expand(Field(v, 0, 4), 4);
        }
        case FormatL8:
            return ClutColour(p[0]);
        case FormatAL44:
            return ClutColour(p[0] & 0x0F);
        case FormatAL88:
            return ClutColour(p[0]);
        default:
            return 0;
    }
}

RgbImage Screen::Rgb() const {
    Ltdc& ltdc = FDevice.Display();
    const std::uint32_t bpcr = ltdc.Global(Ltdc::LTDC_BPCR), awcr = ltdc.Global(Ltdc::LTDC_AWCR);
    RgbImage image;
    image.width = Field(awcr, 16, 12) - Field(bpcr, 16, 12);
    image.height = Field(awcr, 0, 11) - Field(bpcr, 0, 11);
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096)
        throw Error("the display timing is not set up");
    image.rgb.assign(std::size_t{image.width} * image.height * 3, 0);
    if (!(ltdc.Active(0, Ltdc::CR) & 1)) return image;  // layer 1 off

    const Layout layout = LayerLayout();
    const unsigned bytes = layout.format < 8 ? BytesPerPixel[layout.format] : 0;
    for (unsigned y = 0; y < layout.height && layout.y + y < image.height; ++y) {
        const unsigned visible = std::min(layout.width, image.width - std::min(layout.x, image.width));
        const std::vector<std::uint8_t> line =
            FDevice.ReadMemoryBehindCache(layout.address + y * layout.pitch, visible * bytes);
        for (unsigned x = 0; x < visible; ++x) {
            const std::uint32_t rgb = PixelRgb(layout.format, &line[x * bytes]);
            std::uint8_t* out = &image.rgb[(std::size_t{layout.y + y} * image.width + layout.x + x) * 3];
            out[0] = static_cast<std::uint8_t>(rgb >> 16);
            out[1] = static_cast<std::uint8_t>(rgb >> 8);
            out[2] = static_cast<std::uint8_t>(rgb);
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // `info` is null when either structure could not be created, so one check covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw Error("cannot set up the PNG encoder");
    }
    std::vector<std::uint8_t> bytes;
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero.
    // The structures are freed before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw Error("cannot encode the PNG image");
    }
    // Output goes to `bytes` instead of a file; libpng hands its address back through
    // png_get_io_ptr. It arrives in pieces, so each one is appended.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto& out = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            out.insert(out.end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are width * 3 bytes with no padding, matching the 8-bit RGB layout declared in the
    // header, so they are passed on without conversion.
    for (unsigned y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rgb[std::size_t{y} * image.width * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace quillmark::sim
