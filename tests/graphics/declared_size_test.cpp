// The size a file's own header declares, read before any system codec sees it: each
// container's header, judged against the pixel budget at the depth it declares.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/declared_size.h"
#include "support/crafted_system_files.h"
#include "support/system_encoder.h"

namespace {

using graphics::DeclaredContainer;
using graphics::DeclaredVerdict;
using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of value, least significant first; any higher bytes are dropped,
// so Le(b, 65536, 2) writes 00 00.
void Le(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Writes the same bytes as Le but most significant first, the order PNG and big-endian TIFF use.
void Be(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// The count is passed explicitly so that embedded NUL bytes, such as those in the PNG signature
// and in DDS's empty FourCC, are copied rather than ending the string.
void Text(Bytes& out, const char* text, std::size_t count) { out.insert(out.end(), text, text + count); }

// A PNG's signature and IHDR (its CRC not checked by the reader: zeros), and no more.
Bytes PngHeader(std::uint32_t width, std::uint32_t height, int depth, int colourType, std::uint32_t length = 13) {
    Bytes b;
    Text(b, "\x89PNG\r\n\x1a\n", 8);
    // This is the chunk's length field. 13 is the real IHDR size, and the case with 14 shows that
    // a length mismatch alone leaves the header unjudged.
    Be(b, length, 4);
    Text(b, "IHDR", 4);
    Be(b, width, 4);
    Be(b, height, 4);
    b.push_back(static_cast<std::uint8_t>(depth));
    b.push_back(static_cast<std::uint8_t>(colourType));
    // These are the compression, filter and interlace bytes, then four CRC bytes, all zero. That
    // makes 33 bytes in all, so cutting to 22 stops inside the height field (bytes 20 to 23).
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0});
    return b;
}

// A GIF: a screen with a 4-entry table, `extensions` comment extensions of 300 bytes
// (two sub-blocks each), then an image descriptor (or the trailer when width is 0).
Bytes Gif(std::uint32_t width, std::uint32_t height, int extensions) {
    Bytes b;
    // A 20x20 logical screen comes next; the expected verdicts never depend on it.
    Text(b, "GIF89a", 6);
    Le(b, 20, 2);
    Le(b, 20, 2);
    // Packed byte 0x81 sets the global table flag with size field 1, giving 2^(1+1) = 4 entries of
    // 3 bytes, which are the 12 bytes that follow. Background and aspect are zero.
    b.insert(b.end(), {0x81, 0, 0});
    b.insert(b.end(), 12, 0x40);
    for (int i = 0; i < extensions; ++i) {
        // Each comment extension is 3 + 200 + 1 + 100 + 1 = 305 bytes: introducer, label, two
        // sub-blocks and the terminator. With 25 bytes of header and table ahead, n comments end
        // at byte 25 + 305n.
        b.insert(b.end(), {0x21, 0xFE, 200});
        b.insert(b.end(), 200, 'c');
        b.push_back(100);
        b.insert(b.end(), 100, 'c');
        b.push_back(0);
    }
    if (width == 0) {
        // The trailer comes straight after the comments, so the reader finds no image descriptor
        // at all.
        b.push_back(0x3B);
        return b;
    }
    b.push_back(0x2C);
    // The frame's left and top are both zero; only the frame's own width and height that follow
    // are the size judged.
    Le(b, 0, 4);
    Le(b, width, 2);
    Le(b, height, 2);
    // Packed byte 0 (no local table), LZW minimum code size 2, an empty sub-block chain and the
    // trailer. No pixel data is written, since only the descriptor is read.
    b.insert(b.end(), {0, 2, 0, 0x3B});
    return b;
}

// An icon whose one image is `image` (a PNG, or a bitmap header with its pixels).
Bytes Icon(const Bytes& image) {
    Bytes b;
    // Reserved 0, type 1 and one image, followed by a single 16-byte directory entry, so the image
    // starts at 6 + 16 = 22.
    Le(b, 0, 2);
    Le(b, 1, 2);
    Le(b, 1, 2);
    b.insert(b.end(), {32, 32, 0, 0, 1, 0, 32, 0});
    // The entry's size and offset fields occupy bytes 14-17 and 18-21.
    Le(b, image.size(), 4);
    Le(b, 22, 4);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}
// Builds a 40-byte info header with no pixels after it: size, width, height, one plane, the bit
// count and 24 zero bytes. A negative height is stored as its two's complement. The expectations
// halve the height because it covers the image and the mask: 64 gives 32, and -0x7FFFFFFF gives
// 0x3FFFFFFF.
Bytes BitmapHeader(std::int32_t width, std::int32_t height, int bits) {
    Bytes b;
    Le(b, 40, 4);
    Le(b, static_cast<std::uint32_t>(width), 4);
    Le(b, static_cast<std::uint32_t>(height), 4);
    Le(b, 1, 2);
    Le(b, static_cast<std::uint64_t>(bits), 2);
    b.insert(b.end(), 24, 0);
    return b;
}

// A TIFF whose first directory holds width, length, bits per sample (three values:
// out of line in a classic TIFF, in place in a BigTIFF) and samples per pixel;
// little- or big-endian.
Bytes Tiff(std::uint64_t width, std::uint64_t height, int bits, bool bigEndian, bool big) {
    Bytes b;
    // Every multi-byte field goes through this lambda, so one flag flips the byte order of the
    // whole file, directory offsets included.
    auto put = [&](std::uint64_t value, int bytes) { bigEndian ? Be(b, value, bytes) : Le(b, value, bytes); };
    Text(b, bigEndian ? "MM" : "II", 2);
    put(big ? 43 : 42, 2);
    // The BigTIFF header gives offset size 8, then a zero, then the first directory at 16, just
    // past this 16-byte header.
    if (big) {
        put(8, 2);
        put(0, 2);
        put(16, 8);
    } else {
        put(8, 4);
    }
    const int fieldSize = big ? 8 : 4;
    const std::uint64_t entries = 4, directory = big ? 16 : 8;
    // This is where the three out-of-line SHORTs go in a classic TIFF: 8 + 2 + 4 × 12 + 4 = 62,
    // just after the next-directory offset. In a BigTIFF the value (112) goes unused.
    const std::uint64_t bitsAt = directory + (big ? 8 : 2) + entries * (big ? 20 : 12) + fieldSize;
    put(entries, big ? 8 : 2);
    // Writes one directory entry: tag, type, count, then a value field of fieldSize bytes whose
    // layout depends on the type.
    auto entry = [&](int tag, int type, std::uint64_t count, std::uint64_t value) {
        put(static_cast<std::uint64_t>(tag), 2);
        put(static_cast<std::uint64_t>(type), 2);
        put(count, big ? 8 : 4);
        // A single SHORT sits at the field's start; in a BigTIFF so do three.
        if (type == 3 && count == 1) {
            put(value, 2);
            put(0, fieldSize - 2);
        } else if (type == 3 && big) {
            for (int i = 0; i < 3; ++i) put(value, 2);
            put(0, 2);
        } else {
            // Writes a LONG or LONG8 across the whole field, or, in a classic TIFF, the offset of
            // the bits-per-sample array.
            put(value, fieldSize);
        }
    };
    // Tags 256 and 257 are width and length. A BigTIFF uses type 16 (eight bytes), so a width of
    // 2^33 fits; a classic TIFF uses type 4 (four bytes).
    entry(256, big ? 16 : 4, 1, width);
    entry(257, big ? 16 : 4, 1, height);
    // Three equal bits-per-sample values with three samples per pixel (tag 277), so the expected
    // depth is 3 × bits: 24 for 8 and 48 for 16.
    entry(258, 3, 3, big ? static_cast<std::uint64_t>(bits) : bitsAt);
    entry(277, 3, 1, 3);
    // A zero next-directory offset ends the chain. The classic file then holds 62 + 6 = 68 bytes.
    put(0, fieldSize);
    if (!big)
        for (int i = 0; i < 3; ++i) put(static_cast<std::uint64_t>(bits), 2);
    return b;
}

// A DDS header (and a DX10 header after it when dxgiFormat is not 0).
Bytes Dds(std::uint32_t width, std::uint32_t height, std::uint32_t depth, bool volume, std::uint32_t dxgiFormat = 0) {
    Bytes b;
    Text(b, "DDS ", 4);
    Le(b, 124, 4);
    // Flags 0x1007, plus 0x800000 for a volume, which also sets the caps2 word below. The flat
    // case has depth 64 but neither flag, and is judged as 4096x4096 with the depth ignored.
    Le(b, 0x1007 | (volume ? 0x800000 : 0), 4);
    // In this header, height comes before width.
    Le(b, height, 4);
    Le(b, width, 4);
    Le(b, 0, 4);
    Le(b, depth, 4);
    Le(b, 1, 4);
    // Eleven reserved words, so the 32-byte pixel format structure starts at byte 76.
    b.insert(b.end(), 44, 0);
    Le(b, 32, 4);                       // the pixel format's size
    Le(b, dxgiFormat ? 0x4 : 0x41, 4);  // FOURCC, or RGB with alpha
    Text(b, dxgiFormat ? "DX10" : "\0\0\0\0", 4);
    Le(b, 32, 4);
    b.insert(b.end(), 16, 0);
    // Caps words, then 12 zero bytes, closing the 124-byte header at byte 128.
    Le(b, 0x1000, 4);
    Le(b, volume ? 0x200000 : 0, 4);
    b.insert(b.end(), 12, 0);
    if (dxgiFormat) {
        // Writes the 20-byte DX10 header: format, dimension 3, no misc flags, array size 1, then
        // zero. The format decides the bits judged; format 2 is expected at 128 bits per pixel.
        Le(b, dxgiFormat, 4);
        Le(b, 3, 4);
        Le(b, 0, 4);
        Le(b, 1, 4);
        Le(b, 0, 4);
    }
    return b;
}

Bytes Tga(std::uint32_t width, std::uint32_t height, int type, int depth) {
    // An 18-byte header with no signature: ID length, colour map type, the image type at byte 2,
    // then five colour map bytes and the x and y origins, all zero.
    Bytes b = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Le(b, width, 2);
    Le(b, height, 2);
    // Pixel depth, then descriptor zero. The 64 bytes of 0x7F that follow stand in for image data.
    b.push_back(static_cast<std::uint8_t>(depth));
    b.push_back(0);
    b.insert(b.end(), 64, 0x7F);
    return b;
}

// The PNG rows pin the pixel budget at 2^28: 16384² fits at 8 bits, but one more row is refused
// even at 1 bit. 13000² = 169,000,000 pixels is under that, yet it is refused at 8 bytes a pixel
// (1.352 GB) and admitted at 3 (507 MB), so a byte bound also applies.
TEST(DeclaredSize, EachContainerIsJudgedByItsOwnHeader) {
    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
        DeclaredContainer container;
        DeclaredVerdict verdict;
        // Stays zero when the case isn't judged; width and height are only compared for Fits and
        // PastBudget.
        std::uint64_t width = 0, height = 0;
        // Expected bits per pixel; zero skips the check, as for the platform encoder's files. A
        // 24-bit TGA and an 8-bit icon bitmap are both expected at 32.
        unsigned bits = 0;
    } cases[] = {
        // PNG: channels x depth; the pixel count and the bytes both bind.
        {"png 640x480 rgb8", [] { return PngHeader(640, 480, 8, 2); }, DeclaredContainer::Png, DeclaredVerdict::Fits,
         640, 480, 24},
        {"png 2^28 grey8", [] { return PngHeader(16384, 16384, 8, 0); }, DeclaredContainer::Png, DeclaredVerdict::Fits,
         16384, 16384, 8},
        {"png 2^28 + a row grey1", [] { return PngHeader(16384, 16385, 1, 0); }, DeclaredContainer::Png,
         DeclaredVerdict::PastBudget, 16384, 16385, 1},
        {"png 13000^2 rgba16", [] { return PngHeader(13000, 13000, 16, 6); }, DeclaredContainer::Png,
         DeclaredVerdict::PastBudget, 13000, 13000, 64},
        {"png 13000^2 rgb8", [] { return PngHeader(13000, 13000, 8, 2); }, DeclaredContainer::Png,
         DeclaredVerdict::Fits, 13000, 13000, 24},
        {"png 50000^2 grey8", [] { return PngHeader(50000, 50000, 8, 0); }, DeclaredContainer::Png,
         DeclaredVerdict::PastBudget, 50000, 50000, 8},
        {"png palette", [] { return PngHeader(100, 100, 4, 3); }, DeclaredContainer::Png, DeclaredVerdict::Fits, 100,
         100, 4},
        {"png zero width", [] { return PngHeader(0, 100, 8, 2); }, DeclaredContainer::Png, DeclaredVerdict::NotJudged},
        {"png bad colour type", [] { return PngHeader(1u << 31, 1u << 31, 8, 5); }, DeclaredContainer::Png,
         DeclaredVerdict::NotJudged},
        {"png bad depth", [] { return PngHeader(1u << 31, 1u << 31, 3, 0); }, DeclaredContainer::Png,
         DeclaredVerdict::NotJudged},
        {"png IHDR of 14 bytes", [] { return PngHeader(1u << 31, 1u << 31, 8, 0, 14); }, DeclaredContainer::Png,
         DeclaredVerdict::NotJudged},
        {"png cut in IHDR",
         [] {
             // The declared 2^31 square would be far past the budget if it were read, so NotJudged
             // shows that the cut header stopped the reader, as in the bad colour type, depth and
             // length cases.
             Bytes b = PngHeader(1u << 31, 1u << 31, 8, 0);
             // Keeps the signature, the length, the type, the width and two of the four height
             // bytes.
             b.resize(22);
             return b;
         },
         DeclaredContainer::Png, DeclaredVerdict::NotJudged},
        {"png bomb (crafted)", Crafted_bomb_png_100000x100000_compressed_zeros, DeclaredContainer::Png,
         DeclaredVerdict::PastBudget, 100000, 100000, 32},
        {"png of the system's encoder",
         [] {
             // A real 3x2 PNG from the platform encoder, which must be read as declared.
             return testing_support::EncodeWithSystem(GUID_ContainerFormatPng,
                                                      {testing_support::SolidFrame(3, 2, 0xFF102030)});
         },
         DeclaredContainer::Png, DeclaredVerdict::Fits, 3, 2, 0},
        // GIF: the first image descriptor, past any extensions; not the screen.
        {"gif huge screen (crafted)", Crafted_huge_screen_gif_65535x65535_16x16_frame, DeclaredContainer::Gif,
         DeclaredVerdict::Fits, 16, 16, 8},
        {"gif 65535^2 frame after comments", [] { return Gif(65535, 65535, 30); }, DeclaredContainer::Gif,
         DeclaredVerdict::PastBudget, 65535, 65535, 8},
        {"gif 16384^2 frame", [] { return Gif(16384, 16384, 0); }, DeclaredContainer::Gif, DeclaredVerdict::Fits, 16384,
         16384, 8},
        {"gif without an image", [] { return Gif(0, 0, 2); }, DeclaredContainer::Gif, DeclaredVerdict::NotJudged},
        {"gif cut in a comment",
         [] {
             // Three comments put 25 + 3 × 305 = 940 bytes before the frame, so a cut at 500 lands
             // inside the second comment and the descriptor is never reached.
             Bytes b = Gif(65535, 65535, 3);
             b.resize(500);
             return b;
         },
         DeclaredContainer::Gif, DeclaredVerdict::NotJudged},
        // Icons: the first image's bitmap header (its height counts the mask too) or PNG.
        {"ico height 0x30000040 (crafted)", Crafted_sys2_ico_height_30000040_4286b, DeclaredContainer::Icon,
         DeclaredVerdict::PastBudget, 32, 0x18000020, 32},
        {"ico 32x32 bitmap", [] { return Icon(BitmapHeader(32, 64, 32)); }, DeclaredContainer::Icon,
         DeclaredVerdict::Fits, 32, 32, 32},
        {"ico negative height", [] { return Icon(BitmapHeader(32, -0x7FFFFFFF, 8)); }, DeclaredContainer::Icon,
         DeclaredVerdict::PastBudget, 32, 0x3FFFFFFF, 32},
        {"ico 256x256 bitmap", [] { return Icon(BitmapHeader(256, 512, 32)); }, DeclaredContainer::Icon,
         DeclaredVerdict::Fits, 256, 256, 32},
        {"ico of a huge png", [] { return Icon(PngHeader(60000, 60000, 8, 6)); }, DeclaredContainer::Icon,
         DeclaredVerdict::PastBudget, 60000, 60000, 32},
        {"ico of a small png", [] { return Icon(PngHeader(48, 48, 8, 6)); }, DeclaredContainer::Icon,
         DeclaredVerdict::Fits, 48, 48, 32},
        {"ico image outside the file",
         [] {
             Bytes b = Icon(BitmapHeader(32, 64, 32));
             // Sets the low byte of the little-endian image offset, turning 22 into 255 in a
             // 62-byte file.
             b[18] = 0xFF;
             return b;
         },
         DeclaredContainer::Icon, DeclaredVerdict::NotJudged},
        // TIFF: the first directory, both byte orders, classic and BigTIFF.
        {"tiff 20000^2 rgb (crafted)", Crafted_cut_tiff_20000x20000_rgb_strips, DeclaredContainer::Tiff,
         DeclaredVerdict::PastBudget, 20000, 20000, 24},
        {"tiff II 4000x3000 rgb8", [] { return Tiff(4000, 3000, 8, false, false); }, DeclaredContainer::Tiff,
         DeclaredVerdict::Fits, 4000, 3000, 24},
        {"tiff MM 4000x3000 rgb16", [] { return Tiff(4000, 3000, 16, true, false); }, DeclaredContainer::Tiff,
         DeclaredVerdict::Fits, 4000, 3000, 48},
        {"tiff MM 100000^2", [] { return Tiff(100000, 100000, 8, true, false); }, DeclaredContainer::Tiff,
         DeclaredVerdict::PastBudget, 100000, 100000, 24},
        {"bigtiff II 2^33 wide", [] { return Tiff(std::uint64_t{1} << 33, 1, 8, false, true); },
         DeclaredContainer::Tiff, DeclaredVerdict::PastBudget, std::uint64_t{1} << 33, 1, 24},
        {"bigtiff MM 640x480", [] { return Tiff(640, 480, 8, true, true); }, DeclaredContainer::Tiff,
         DeclaredVerdict::Fits, 640, 480, 24},
        {"tiff directory past the end",
         [] {
             Bytes b = Tiff(640, 480, 8, false, false);
             // Sets the low byte of the little-endian first-directory offset, turning 8 into 0xF0
             // = 240 in a 68-byte file.
             b[4] = 0xF0;
             return b;
         },
         DeclaredContainer::Tiff, DeclaredVerdict::NotJudged},
        {"tiff of the system's encoder",
         [] {
             // A 5x4 TIFF from the platform encoder; its depth is left unchecked.
             return testing_support::EncodeWithSystem(GUID_ContainerFormatTiff,
                                                      {testing_support::SolidFrame(5, 4, 0xFF102030)});
         },
         DeclaredContainer::Tiff, DeclaredVerdict::Fits, 5, 4, 0},
        // DDS: width, height and a volume's depth; the wide formats of a DX10 header.
        {"dds width 0xFF000008 (crafted)", Crafted_sys1_dds_width_ff000008_383b, DeclaredContainer::Dds,
         DeclaredVerdict::PastBudget, 0xFF000008, 8, 32},
        {"dds 4096^2", [] { return Dds(4096, 4096, 0, false); }, DeclaredContainer::Dds, DeclaredVerdict::Fits, 4096,
         4096, 32},
        {"dds volume 4096^2 x 64", [] { return Dds(4096, 4096, 64, true); }, DeclaredContainer::Dds,
         DeclaredVerdict::PastBudget, 4096, 4096 * 64, 32},
        {"dds depth of a flat texture", [] { return Dds(4096, 4096, 64, false); }, DeclaredContainer::Dds,
         DeclaredVerdict::Fits, 4096, 4096, 32},
        {"dds 8192^2 of 4 floats", [] { return Dds(8192, 8192, 0, false, 2); }, DeclaredContainer::Dds,
         DeclaredVerdict::PastBudget, 8192, 8192, 128},
        {"dds header of 100 bytes",
         [] {
             // The 2^30 square dimensions make a refused header the only way to reach NotJudged.
             Bytes b = Dds(1u << 30, 1u << 30, 0, false);
             // Overwrites the header size field, changing 124 to 100.
             b[4] = 100;
             return b;
         },
         DeclaredContainer::Dds, DeclaredVerdict::NotJudged},
        // TGA: no signature; a header of a known type and depth.
        {"tga 65535^2", [] { return Tga(65535, 65535, 2, 24); }, DeclaredContainer::Tga, DeclaredVerdict::PastBudget,
         65535, 65535, 32},
        {"tga 640x480 rle", [] { return Tga(640, 480, 10, 32); }, DeclaredContainer::Tga, DeclaredVerdict::Fits, 640,
         480, 32},
        {"tga of an unknown type", [] { return Tga(65535, 65535, 4, 24); }, DeclaredContainer::Unknown,
         DeclaredVerdict::NotJudged},
        {"tga of an unknown depth", [] { return Tga(65535, 65535, 2, 12); }, DeclaredContainer::Unknown,
         DeclaredVerdict::NotJudged},
        // Anything else is the codec's to judge.
        {"text",
         [] {
             // Twenty bytes that match no signature. Since TGA has no signature, byte 2 is read as
             // its type, here 'o'.
             return Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't',
                          'u', 'r', 'e', '.', '.', '.', '.', '.', '.', '.'};
         },
         DeclaredContainer::Unknown, DeclaredVerdict::NotJudged},
        {"empty", [] { return Bytes{}; }, DeclaredContainer::Unknown, DeclaredVerdict::NotJudged},
        {"jpeg xr",
         [] {
             // 'II' followed by 0xBC 0x01 reads as 0x01BC in little-endian order, not TIFF's 42 or
             // BigTIFF's 43; the bytes are padded to 64.
             Bytes b = {'I', 'I', 0xBC, 1};
             b.resize(64, 0xFF);
             return b;
         },
         DeclaredContainer::Unknown, DeclaredVerdict::NotJudged},
    };
    for (const Case& c : cases) {
        // Tags each failure with the case's name, since one test runs every case.
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.bytes();
        const graphics::DeclaredSize size = graphics::CheckDeclaredSize(bytes);
        EXPECT_EQ(size.container, c.container);
        EXPECT_EQ(size.verdict, c.verdict);
        if (c.verdict != DeclaredVerdict::NotJudged) {
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
            if (c.bits != 0) {
                EXPECT_EQ(size.bitsPerPixel, c.bits);
            }
        }
    }
}

// The header is read through the reader given, a block at a time, never past the
// file's size, and at most a megabyte in all: a GIF of endless comments is not judged.
TEST(DeclaredSize, ReadsStayWithinTheFileAndAMegabyte) {
    // 5000 comments take 5000 × 305 = 1,525,000 bytes, more than the 1,048,576 the reader may
    // read.
    const Bytes gif = Gif(65535, 65535, 5000);  // 1.5 MB of comments before the frame
    std::uint64_t readBytes = 0;
    int reads = 0;
    // Counts calls and bytes, checks that no request runs past the file's end, and returns a short
    // count at the end, as a file read would.
    const graphics::ReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        ++reads;
        EXPECT_LE(offset + into.size(), gif.size());
        if (offset >= gif.size()) return 0;
        const std::size_t count = std::min<std::size_t>(into.size(), gif.size() - offset);
        std::copy_n(gif.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
        readBytes += count;
        return count;
    };
    // The size passed is the bound every read is checked against.
    const graphics::DeclaredSize size = graphics::CheckDeclaredSize(read, gif.size());
    EXPECT_EQ(size.verdict, DeclaredVerdict::NotJudged);
    EXPECT_LE(readBytes, 1u << 20);
    // At most sixteen reads for over a megabyte means the data is read in large blocks, not one
    // read per comment.
    EXPECT_LE(reads, 16);
    // With fewer comments the frame is reached and refused.
    EXPECT_EQ(graphics::CheckDeclaredSize(Gif(65535, 65535, 2000)).verdict, DeclaredVerdict::PastBudget);

    // A reader that fails (a file that shrank) judges nothing.
    const Bytes png = PngHeader(100000, 100000, 8, 6);
    // Every read returns 0 bytes, as if the file had shrunk after its size was taken.
    const graphics::ReadAt failing = [](std::uint64_t, std::span<std::uint8_t>) -> std::size_t { return 0; };
    // A 100000² header that would be past the budget comes out NotJudged, because none of its
    // bytes could be read.
    EXPECT_EQ(graphics::CheckDeclaredSize(failing, png.size()).verdict, DeclaredVerdict::NotJudged);
}

// The budget given is the one judged against.
TEST(DeclaredSize, TheBudgetGivenDecides) {
    // 100 × 50 at RGB8 is 5000 pixels and 15000 bytes.
    const Bytes png = PngHeader(100, 50, 8, 2);
    // The budget lists bytes first, then pixels. Each limit is inclusive, so exactly 5000 pixels
    // fits while a limit of 4999 refuses it.
    EXPECT_EQ(graphics::CheckDeclaredSize(png, {1 << 20, 5000}).verdict, DeclaredVerdict::Fits);
    EXPECT_EQ(graphics::CheckDeclaredSize(png, {1 << 20, 4999}).verdict, DeclaredVerdict::PastBudget);
    EXPECT_EQ(graphics::CheckDeclaredSize(png, {14999, 5000}).verdict, DeclaredVerdict::PastBudget);  // 100 x 3 x 50
}

}  // namespace
