/*
 * Builds BMP file bytes for tests. MakeBmp turns an Image and a Format into a whole file: the
 * 14-byte file header, an info header of the requested size, a palette for depths of 8 or less,
 * then the rows, either packed for the bit depth or RLE-encoded through EncodeRleRow. PatternImage
 * and ColoursFor supply an image and a colour set suited to a format. MakeRleBmp wraps
 * caller-written RLE codes in a 40-byte-header file. Set16/Set32/Get16/Get32 patch and read
 * little-endian fields of a finished file.
 */
#include "bmp_maker.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace testing_support {
namespace {

// Fills the palette entries that no image colour takes.
constexpr std::uint32_t kUnusedGrey = 0x808080;

// Little-endian: the low byte goes first, and only the low 16 bits of v are written.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Places a channel value (0..255) into a mask, taking its top bits.
std::uint32_t IntoMask(std::uint32_t channel, std::uint32_t mask) {
    // A zero mask takes no part of the channel.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Example: mask 0x03E0 has 5 bits at shift 5, so channel 0xFF becomes 0xFF >> 3 = 31, and 31
    // << 5 = 0x03E0. A 10-bit mask would instead shift the channel left by 2.
    const std::uint32_t value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (value << shift) & mask;
}

// RLE codes of one row of palette indices: runs of two or more as encoded runs,
// other pixels in absolute runs of at most five (so the 16-bit padding shows up);
// an absolute run needs three or more pixels, shorter ones go as runs of one.
void EncodeRleRow(const std::vector<std::uint8_t>& row, int bpp, std::vector<std::uint8_t>& out) {
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 255) ++run;
        // Encoded run: a count byte, then the index. At 4 bpp the index fills both nibbles, so
        // every pixel of the run gets the same value.
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(static_cast<std::uint8_t>(bpp == 8 ? row[i] : row[i] << 4 | row[i]));
            i += run;
            continue;
        }
        // The literal grows until it holds five pixels or until the next two pixels match and
        // could start a run. Example: row 1,2,3,3 stops at literal 2, because row[2] equals
        // row[3].
        size_t literal = 1;
        while (i + literal < row.size() && literal < 5 &&
               !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1]))
            ++literal;
        if (literal < 3) {
            for (size_t k = 0; k < literal; ++k) {
                // A run of one: count 1 with the pixel. At 4 bpp only the high nibble is used for
                // the first pixel.
                out.push_back(1);
                out.push_back(static_cast<std::uint8_t>(bpp == 8 ? row[i + k] : row[i + k] << 4));
            }
        } else {
            // Absolute mode: escape 0, then the pixel count, then the packed indices.
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(literal));
            std::vector<std::uint8_t> data;
            for (size_t k = 0; k < literal; ++k) {
                // At 4 bpp two pixels share a byte, with the even one in the high nibble.
                if (bpp == 8) {
                    data.push_back(row[i + k]);
                } else if (k % 2 == 0) {
                    data.push_back(static_cast<std::uint8_t>(row[i + k] << 4));
                } else {
                    data.back() |= row[i + k];
                }
            }
            // Absolute data is padded to an even byte count. Example: three 8-bit pixels take 3
            // bytes plus 1 pad, while three 4-bit pixels take 2 bytes and need none.
            if (data.size() % 2) data.push_back(0);
            out.insert(out.end(), data.begin(), data.end());
        }
        i += literal;
    }
}

}  // namespace

// Row-major pixels. Pixel (x, y) takes colour (x / (y + 1) + y) mod the count; for example x=4,
// y=1 gives index 3.
Image PatternImage(int width, int height, const std::vector<std::uint32_t>& colours) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.pixels.push_back(colours[(x / (y + 1) + y) % colours.size()]);
    return image;
}

std::vector<std::uint32_t> ColoursFor(const Format& format) {
    static const std::vector<std::uint32_t> exact = {0x102030, 0xA0B0C0, 0x7F0180, 0xFEDCBA, 0x010203};
    static const std::vector<std::uint32_t> saturated = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00};
    // 16 bpp, or any bit-field mask not 8 bits wide, counts as narrow. Narrow formats get the
    // saturated set, whose channels are only 0 or 255 and so fill a field with all zeros or all
    // ones.
    bool narrow = format.bpp == 16;
    if (format.compression == kBmpBitFields)
        for (std::uint32_t mask : format.masks) narrow = narrow || std::popcount(mask) != 8;
    // Two colours, to fit the two-entry table of 1 bpp.
    if (format.bpp == 1) return {exact[1], exact[2]};
    return narrow ? saturated : exact;
}

std::vector<std::uint8_t> MakeBmp(const Format& format, const Image& image) {
    // A 12-byte header is the core form: 16-bit width and height fields, and 3-byte palette
    // entries.
    const bool core = format.headerSize == 12;
    const bool rle = format.compression == kBmpRle8 || format.compression == kBmpRle4;
    const int bpp = format.bpp;

    // Palette: the image's colours spread over the table.
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t c : image.pixels)
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // colorsUsed of zero means the full table of 2^bpp entries.
        const size_t entries = format.colorsUsed ? format.colorsUsed : size_t{1} << bpp;
        if (distinct.size() > entries) throw std::logic_error("fixture: too many colours for the table");
        palette.assign(entries, kUnusedGrey);
        for (size_t i = 0; i < distinct.size(); ++i) {
            // Distinct colours are spread evenly and keep strictly increasing indices. Example:
            // three colours in 16 entries land at 0, 7 and 15; a single colour lands at 0.
            const size_t index = distinct.size() == 1 ? 0 : i * (entries - 1) / (distinct.size() - 1);
            palette[index] = distinct[i];
        }
    }
    auto indexOf = [&](std::uint32_t c) {
        return static_cast<std::uint8_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
    };

    // Rows in file order.
    std::vector<std::uint8_t> pixels;
    // Each row is rounded up to whole 4-byte words. Example: width 5 at 24 bpp gives (120 + 31) /
    // 32 * 4 = 16 bytes.
    const size_t stride = (static_cast<size_t>(image.width) * bpp + 31) / 32 * 4;
    for (int r = 0; r < image.height; ++r) {
        // Bottom-up files write the image's last row first.
        const int y = format.topDown ? r : image.height - 1 - r;
        if (rle) {
            std::vector<std::uint8_t> row;
            for (int x = 0; x < image.width; ++x) row.push_back(indexOf(image.At(x, y)));
            EncodeRleRow(row, bpp, pixels);
            pixels.push_back(0);
            pixels.push_back(r + 1 == image.height ? 1 : 0);  // end of line, or of the picture
            continue;
        }
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.At(x, y);
            const std::uint32_t red = c >> 16 & 0xFF, green = c >> 8 & 0xFF, blue = c & 0xFF;
            switch (bpp) {
            // The leftmost pixel takes the top bit of its byte.
            case 1: row[x / 8] |= static_cast<std::uint8_t>(indexOf(c) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<std::uint8_t>(indexOf(c) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = indexOf(c); break;
            case 16:
            case 32: {
                std::array<std::uint32_t, 3> masks = format.masks;
                // Without bit fields, 16 bpp uses 5-5-5 masks and 32 bpp uses 8-8-8.
                if (format.compression != kBmpBitFields)
                    masks = bpp == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                      : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
                const std::uint32_t v = IntoMask(red, masks[0]) | IntoMask(green, masks[1]) | IntoMask(blue, masks[2]);
                // The packed value is written little-endian in bpp/8 bytes.
                for (int b = 0; b < bpp / 8; ++b) row[x * (bpp / 8) + b] = static_cast<std::uint8_t>(v >> 8 * b);
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red.
                row[x * 3] = static_cast<std::uint8_t>(blue);
                row[x * 3 + 1] = static_cast<std::uint8_t>(green);
                row[x * 3 + 2] = static_cast<std::uint8_t>(red);
                break;
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }

    // Headers.
    std::vector<std::uint8_t> header;
    Put32(header, format.headerSize);
    if (core) {
        Put16(header, image.width);
        Put16(header, image.height);
        Put16(header, 1);
        Put16(header, bpp);
    } else {
        Put32(header, image.width);
        // A negative height marks a top-down file.
        Put32(header, format.topDown ? -image.height : image.height);
        Put16(header, 1);
        Put16(header, bpp);
        Put32(header, format.compression);
        // The image size field is filled only for RLE; uncompressed files write 0.
        Put32(header, rle ? static_cast<std::uint32_t>(pixels.size()) : 0);
        Put32(header, 2835);  // 72 dpi
        Put32(header, 2835);
        Put32(header, format.colorsUsed);
        Put32(header, 0);
        // The 52-byte and larger headers carry the masks; a 40-byte one is followed
        // by them.
        if (format.headerSize >= 52 || format.compression == kBmpBitFields)
            for (std::uint32_t mask : format.masks) Put32(header, mask);
        if (format.headerSize >= 56) Put32(header, 0);  // alpha mask
        if (format.headerSize >= 108) {
            Put32(header, 0x73524742);                  // 'sRGB'
            header.resize(header.size() + 36 + 12, 0);  // endpoints, gamma
        }
        if (format.headerSize >= 124) {
            Put32(header, 4);  // LCS_GM_IMAGES
            Put32(header, 0);
            Put32(header, 0);
            Put32(header, 0);
        }
        // Checks the written header against its declared size. A 40-byte header with bit fields is
        // followed by 12 mask bytes.
        const size_t expected =
            format.headerSize + (format.headerSize == 40 && format.compression == kBmpBitFields ? 12 : 0);
        if (header.size() != expected) throw std::logic_error("fixture: header size");
    }
    for (std::uint32_t c : palette) {
        header.push_back(static_cast<std::uint8_t>(c));
        header.push_back(static_cast<std::uint8_t>(c >> 8));
        header.push_back(static_cast<std::uint8_t>(c >> 16));
        // Core palettes use 3 bytes per entry; the others use 4 (blue, green, red, zero).
        if (!core) header.push_back(0);
    }

    std::vector<std::uint8_t> file = {'B', 'M'};
    // Pixels start after the 14-byte file header, the info header and the palette.
    const std::uint32_t offBits = static_cast<std::uint32_t>(14 + header.size());
    Put32(file, static_cast<std::uint32_t>(offBits + pixels.size()));
    Put32(file, 0);
    Put32(file, offBits);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::vector<std::uint8_t> MakeRleBmp(int bpp, int width, int height, const std::vector<std::uint32_t>& palette,
                                     const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    // The palette takes 4 bytes per entry after the 14-byte file header and the 40-byte info
    // header.
    const std::uint32_t offBits = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
    Put32(file, static_cast<std::uint32_t>(offBits + codes.size()));
    Put32(file, 0);
    Put32(file, offBits);
    Put32(file, 40);
    Put32(file, width);
    Put32(file, height);
    Put16(file, 1);
    Put16(file, bpp);
    Put32(file, bpp == 8 ? kBmpRle8 : kBmpRle4);
    Put32(file, static_cast<std::uint32_t>(codes.size()));
    Put32(file, 0);
    Put32(file, 0);
    // colorsUsed is set to the palette's size, so a short table is declared as such.
    Put32(file, static_cast<std::uint32_t>(palette.size()));
    Put32(file, 0);
    // Written little-endian, each entry lands as blue, green, red with its top byte cleared.
    for (std::uint32_t c : palette) Put32(file, c & 0xFFFFFF);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

// at() throws std::out_of_range for an offset past the end rather than growing the file.
void Set16(std::vector<std::uint8_t>& file, size_t offset, std::uint16_t value) {
    file.at(offset) = static_cast<std::uint8_t>(value);
    file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Set32(std::vector<std::uint8_t>& file, size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file.at(offset + i) = static_cast<std::uint8_t>(value >> 8 * i);
}

std::uint32_t Get32(const std::vector<std::uint8_t>& file, size_t offset) {
    std::uint32_t v = 0;
    // Built from the highest byte down, so the byte at offset ends up as the low byte.
    for (int i = 3; i >= 0; --i) v = v << 8 | file.at(offset + i);
    return v;
}

std::uint16_t Get16(const std::vector<std::uint8_t>& file, size_t offset) {
    return static_cast<std::uint16_t>(file.at(offset) | file.at(offset + 1) << 8);
}

}  // namespace testing_support
