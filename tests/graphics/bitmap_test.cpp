// The BMP reader and writer against real GDI drawing.
#include "base/handles.h"
#include "graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/dib.h"
#include "bmp_fixtures.h"
#include "graphics/dib_view.h"
#include "support/test_support.h"

// The RLE8 fixtures and their uncompressed twins (fixtures/rle, built into the tests).
std::vector<std::uint8_t> Rle_rle8_101x67_plasma();
std::vector<std::uint8_t> Rle_plain_101x67_plasma();
std::vector<std::uint8_t> Rle_rle8_13x7_vertical_gradient();
std::vector<std::uint8_t> Rle_plain_13x7_vertical_gradient();
std::vector<std::uint8_t> Rle_rle8_1x9_vertical_gradient();
std::vector<std::uint8_t> Rle_plain_1x9_vertical_gradient();
// A row 258 pixels wide is longer than the 255 pixels one RLE8 run count can hold, so each row of
// this fixture needs at least two runs.
std::vector<std::uint8_t> Rle_rle8_258x3_runs_over_255();
std::vector<std::uint8_t> Rle_plain_258x3_runs_over_255();
std::vector<std::uint8_t> Rle_rle8_2x6_checkerboard();
std::vector<std::uint8_t> Rle_plain_2x6_checkerboard();
std::vector<std::uint8_t> Rle_rle8_3x5_noise();
std::vector<std::uint8_t> Rle_plain_3x5_noise();
std::vector<std::uint8_t> Rle_rle8_5x4_horizontal_gradient();
std::vector<std::uint8_t> Rle_plain_5x4_horizontal_gradient();
std::vector<std::uint8_t> Rle_rle8_7x7_sawtooth();
std::vector<std::uint8_t> Rle_plain_7x7_sawtooth();

namespace {

using bmp_fixtures::Format;
using bmp_fixtures::Get16;
using bmp_fixtures::Get32;
using bmp_fixtures::Hex;
using bmp_fixtures::Image;
using bmp_fixtures::MakeBmp;
using bmp_fixtures::MakeRleBmp;
using bmp_fixtures::Set16;
using bmp_fixtures::Set32;
using graphics::Bitmap;
using graphics::InvalidPictureError;
using Bytes = std::vector<std::uint8_t>;

// Field offsets in a file with an information header.
constexpr size_t kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBpp = 28, kCompression = 30,
                 kSizeImage = 34, kClrUsed = 46, kMasksAfter40 = 54;

// Worked strides at this width: 1 bpp gives 11 bits, padded to 4 bytes; 4 bpp gives 44 bits,
// padded to 8 bytes; 24 bpp gives 33 bytes, padded to 36.
constexpr int kWidthPx = 11;  // crosses bytes at 1 bpp, ends on an odd nibble at 4 bpp
// Three rows are enough for bottom-up and top-down row order to place the top and bottom rows
// differently, so a reversed order shows up as wrong pixels.
constexpr int kHeightPx = 3;

// Every kind of file the reader takes.
const Format kFormats[] = {
    {"Core1", 12, 1, BI_RGB},
    {"Core4", 12, 4, BI_RGB},
    {"Core8", 12, 8, BI_RGB},
    {"Core24", 12, 24, BI_RGB},
    {"Info1", 40, 1, BI_RGB},
    {"Info1TopDown", 40, 1, BI_RGB, true},
    {"Info4", 40, 4, BI_RGB},
    {"Info4ShortTable", 40, 4, BI_RGB, false, {}, 6},
    {"Info8", 40, 8, BI_RGB},
    {"Info8ShortTable", 40, 8, BI_RGB, false, {}, 5},
    {"Info8TopDown", 40, 8, BI_RGB, true},
    {"Info16Rgb555", 40, 16, BI_RGB},
    {"Info24", 40, 24, BI_RGB},
    {"Info24TopDown", 40, 24, BI_RGB, true},
    {"Info32", 40, 32, BI_RGB},
    {"Info32TopDown", 40, 32, BI_RGB, true},
    {"Info16Fields565", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
    {"Info16Fields555TopDown", 40, 16, BI_BITFIELDS, true, {0x7C00, 0x03E0, 0x001F}},
    {"Info32FieldsRgb", 40, 32, BI_BITFIELDS, false, {0xFF0000, 0x00FF00, 0x0000FF}},
    {"Info32FieldsBgr", 40, 32, BI_BITFIELDS, false, {0x0000FF, 0x00FF00, 0xFF0000}},
    {"Info32Fields101010", 40, 32, BI_BITFIELDS, false, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    {"Info8Rle", 40, 8, BI_RLE8},
    {"Info8RleShortTable", 40, 8, BI_RLE8, false, {}, 5},
    {"Info4Rle", 40, 4, BI_RLE4},
    {"V2Info24", 52, 24, BI_RGB},
    {"V2Info16Fields565", 52, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
    {"V3Info32Fields", 56, 32, BI_BITFIELDS, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"V4Info8", 108, 8, BI_RGB},
    {"V4Info32FieldsBgr", 108, 32, BI_BITFIELDS, false, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"V4Info8Rle", 108, 8, BI_RLE8},
    {"V5Info4", 124, 4, BI_RGB},
    {"V5Info24TopDown", 124, 24, BI_RGB, true},
    {"V5Info16Fields555", 124, 16, BI_BITFIELDS, false, {0x7C00, 0x03E0, 0x001F}},
    {"V5Info4Rle", 124, 4, BI_RLE4},
};

// Each instance is one entry of kFormats. Tests rebuild the same pattern picture in that format's
// colours and write it with MakeBmp, so what the reader decodes can be compared with the picture
// the file was made from.
class BitmapFormat : public testing::TestWithParam<Format> {
protected:
    // Rebuilt on every call from the width, the height and the format's colours, so the expected
    // picture never depends on the reader under test.
    Image Picture() const {
        return bmp_fixtures::PatternImage(kWidthPx, kHeightPx, bmp_fixtures::ColoursFor(GetParam()));
    }
    Bytes File() const { return MakeBmp(GetParam(), Picture()); }
};

// The size checks are ASSERTs so that a picture of the wrong size stops the test before At() is
// asked for a pixel it does not have.
void ExpectSamePixels(const Image& expected, const Image& actual) {
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            EXPECT_EQ(Hex(expected.At(x, y)), Hex(actual.At(x, y))) << "pixel " << x << "," << y;
}

TEST_P(BitmapFormat, ReadsSizeDepthAndDrawsEveryPixel) {
    const Format& format = GetParam();
    const auto bitmap = Bitmap::FromBytes(File());
    EXPECT_EQ(kWidthPx, bitmap->Width());
    EXPECT_EQ(kHeightPx, bitmap->Height());
    EXPECT_EQ(format.bpp, bitmap->BitsPerPixel());
    // RLE4 and RLE8 files come back as BI_RGB because the reader decompresses them. Only
    // BI_BITFIELDS survives, with its masks.
    EXPECT_EQ(format.compression == BI_BITFIELDS ? DWORD{BI_BITFIELDS} : DWORD{BI_RGB}, bitmap->Compression());
    if (format.compression == BI_BITFIELDS) {
        const auto masks = bitmap->BitMasks();
        EXPECT_EQ(format.masks[0], masks[0]);
        EXPECT_EQ(format.masks[1], masks[1]);
        EXPECT_EQ(format.masks[2], masks[2]);
    }
    // Worked entries: Info8ShortTable declares 5 colours, so 5 entries; Info4 declares none, so 1
    // << 4 = 16; Info16Rgb555 is above 8 bits, so 0 entries.
    const size_t entries = format.bpp > 8 ? 0 : format.colorsUsed ? format.colorsUsed : size_t{1} << format.bpp;
    EXPECT_EQ(entries, bitmap->ColorTable().size());

    ExpectSamePixels(Picture(), bmp_fixtures::Render(*bitmap));
}

// Whatever header size, row order or compression the file had, the DIB the reader keeps has a
// 40-byte header, a positive height and plain rows.
TEST_P(BitmapFormat, NormalisesToBottomUpUncompressedDib) {
    const auto bitmap = Bitmap::FromBytes(File());
    const graphics::Dib& dib = bitmap->GetDib();
    const BITMAPINFOHEADER& h = dib.Info()->bmiHeader;
    EXPECT_EQ(40u, h.biSize);
    EXPECT_GT(h.biHeight, 0);
    // Rows are padded to whole 32-bit words. For example, 11 pixels at 4 bpp gives (44 + 31) / 32
    // * 4 = 8 bytes, and at 24 bpp gives (264 + 31) / 32 * 4 = 36 bytes.
    const size_t stride = (static_cast<size_t>(kWidthPx) * GetParam().bpp + 31) / 32 * 4;
    EXPECT_EQ(stride * kHeightPx, dib.bits.size());
    EXPECT_EQ(dib.bits.size(), h.biSizeImage);
    const size_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    // Worked size: Info8ShortTable gives 40 + 0 + 4 * 5 = 60 bytes of header, masks and table;
    // Info16Fields565 gives 40 + 12 + 0 = 52.
    EXPECT_EQ(40 + masks + 4 * bitmap->ColorTable().size(), dib.info.size());
}

// The writer's output is checked field by field and then read again. Header and bits must match
// the first reading byte for byte, so encoding loses nothing the reader keeps.
TEST_P(BitmapFormat, EncodedFileReadsBackToTheSameDib) {
    const auto bitmap = Bitmap::FromBytes(File());
    const Bytes encoded = graphics::EncodeBmp(bitmap->GetDib());

    ASSERT_GE(encoded.size(), 54u);
    EXPECT_EQ('B', encoded[0]);
    EXPECT_EQ('M', encoded[1]);
    // The size field at offset 2 must equal the file's whole length.
    EXPECT_EQ(encoded.size(), Get32(encoded, 2));
    EXPECT_EQ(40u, Get32(encoded, kHeaderSize));
    EXPECT_EQ(static_cast<std::uint32_t>(kHeightPx), Get32(encoded, kHeight));  // positive: bottom-up
    EXPECT_EQ(1u, Get16(encoded, kPlanes));
    const size_t table = bitmap->ColorTable().size();
    EXPECT_EQ(table, Get32(encoded, kClrUsed));
    const size_t masks = GetParam().compression == BI_BITFIELDS ? 12 : 0;
    // 54 is the 14-byte file header plus the 40-byte header. Masks and table come before the
    // pixels, so Info16Fields565 gives 66, and Info8ShortTable gives 54 + 20 = 74.
    EXPECT_EQ(54 + masks + 4 * table, Get32(encoded, kOffBits));

    const auto again = Bitmap::FromBytes(encoded);
    EXPECT_EQ(bitmap->GetDib().info, again->GetDib().info);
    EXPECT_EQ(bitmap->GetDib().bits, again->GetDib().bits);
}

// The fixture files carry no slack after their pixels, so every shorter prefix, from zero bytes up
// to one byte short, loses data the headers promise.
TEST_P(BitmapFormat, EveryTruncationIsInvalid) {
    const Bytes file = File();
    for (size_t size = 0; size < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + size);
        EXPECT_THROW(Bitmap::FromBytes(cut), InvalidPictureError) << "cut to " << size << " of " << file.size();
    }
}

// Whatever a header byte is changed to, the reader gives a consistent DIB or says
// the file is invalid; nothing else escapes and nothing is read out of bounds.
TEST_P(BitmapFormat, DamagedHeaderBytesGiveInvalidOrConsistentDib) {
    // The 12 bytes past the header reach the three masks that follow a 40-byte header, or the
    // first colour-table entries, so those are damaged too.
    const Bytes file = File();
    const size_t headerEnd = 14 + Get32(file, kHeaderSize) + 12;
    for (size_t offset = 0; offset < headerEnd && offset < file.size(); ++offset) {
        // Zero, one, the values either side of the sign bit, and all ones.
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes damaged = file;
            damaged[offset] = value;
            try {
                const auto bitmap = Bitmap::FromBytes(damaged);
                const graphics::Dib& dib = bitmap->GetDib();
                const BITMAPINFOHEADER& h = dib.Info()->bmiHeader;
                // The stride is worked out from the header the reader returns, not from the format
                // that made the file, because a damaged width or depth may still be accepted. The
                // DIB must then agree with itself.
                const size_t stride = (static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
                EXPECT_EQ(stride * h.biHeight, dib.bits.size()) << "byte " << offset << " = " << int(value);
                EXPECT_EQ(40 + (h.biCompression == BI_BITFIELDS ? 12 : 0) + 4 * bitmap->ColorTable().size(),
                          dib.info.size());
            } catch (const InvalidPictureError& e) {
                EXPECT_STREQ("Bitmap image is not valid", e.what());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "byte " << offset << " = " << int(value) << ": " << e.what();
            }
        }
    }
}

// Read where it lies, the file gives the DIB its bytes give in memory: top-down rows
// turned over in place, RLE data, tables and masks alike; bytes after what the
// headers promise change nothing.
TEST_P(BitmapFormat, LoadedFromAFileIsTheDibOfItsBytes) {
    // Each test instance gets its own temporary folder. AddFile writes the bytes there and returns
    // the path that LoadFromFile opens.
    testing_support::TempDir dir;
    const Bytes file = File();
    Bytes longerBytes = file;
    // The padding byte 0xA5 is unlike any value in the fixtures, so the file path would show it if
    // it read these bytes as pixels.
    longerBytes.insert(longerBytes.end(), 5000, 0xA5);
    const Bytes& longer = longerBytes;
    const auto expected = Bitmap::FromBytes(file);
    // The file is loaded twice: once exactly as written and once with its 5000 extra bytes. Both
    // must equal the in-memory reading of the exact bytes.
    for (const Bytes* bytes : {&file, &longer}) {
        SCOPED_TRACE(bytes->size());
        const auto loaded = Bitmap::LoadFromFile(dir.AddFile("picture.bmp", *bytes));
        EXPECT_EQ(expected->GetDib().info, loaded->GetDib().info);
        EXPECT_EQ(expected->GetDib().bits, loaded->GetDib().bits);
    }
}

// Test names come from Format::name, so each name in kFormats has to be unique and usable as a
// test name.
INSTANTIATE_TEST_SUITE_P(AllKinds, BitmapFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// RLE codes written by hand, with the palette indices they must give (rows from the
// top). Pixels the codes skip keep index 0.
struct RleCase {
    const char* name;
    int bpp;
    int width;
    int height;
    // The raw RLE stream placed after the header and table: counts, escapes and literal bytes,
    // written out byte for byte.
    Bytes codes;
    // One string per row, top row first. Each character is a digit indexing kRlePalette.
    std::vector<std::string> rows;
};

// Five distinct entries, so the digits 0 to 4 in the expected rows each render as a colour of
// their own.
const std::vector<std::uint32_t> kRlePalette = {0x101010, 0xC00000, 0x00C000, 0x0000C0, 0xC0C000};

// Worked trace of the first case, at 8 bpp and 4 × 2: "3, 1" writes index 1 three times on the
// bottom row; "0, 0" ends the line; "4, 2" fills the upper row with index 2; "0, 1" ends the
// picture. Read from the top, that gives "2222" and "1110".
TEST(BitmapRle, CodesDecodeAsDocumented) {
    // Trace of the delta case, at 4 × 3: "1, 1" puts index 1 at the bottom left; "0, 2, 2, 1"
    // moves right 2 and up 1, to x = 3 of the middle row; "1, 3" writes index 3 there; "0, 0" ends
    // the line; "2, 4" starts the top row.
    const RleCase cases[] = {
        {"runs and end of line", 8, 4, 2, {3, 1, 0, 0, 4, 2, 0, 1}, {"2222", "1110"}},
        {"delta skips pixels and rows", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 2, 4, 0, 1}, {"4400", "0003", "1000"}},
        {"delta over whole rows", 8, 2, 3, {0, 2, 1, 2, 1, 3, 0, 1}, {"03", "00", "00"}},
        {"absolute run with its padding", 8, 5, 1, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}, {"12344"}},
        {"end of picture leaves the rest", 8, 3, 2, {2, 1, 0, 1}, {"000", "110"}},
        {"data ending between codes ends the picture", 8, 2, 2, {2, 3}, {"00", "33"}},
        {"RLE4 run alternates two indices", 4, 5, 1, {5, 0x12, 0, 1}, {"12121"}},
        {"RLE4 absolute odd count", 4, 6, 1, {0, 5, 0x12, 0x34, 0x10, 0, 1, 0x20, 0, 1}, {"123412"}},
        {"RLE4 run starting on an odd pixel", 4, 4, 1, {1, 0x40, 3, 0x31, 0, 1}, {"4313"}},
        // Runs past the end of their row (over a padded row's last bytes) are cut there.
        {"run past the row", 8, 4, 2, {5, 1, 0, 1}, {"0000", "1111"}},
        {"run past the row after others", 8, 4, 2, {3, 1, 2, 2, 0, 1}, {"0000", "1112"}},
        {"absolute run past the row", 8, 4, 1, {0, 5, 1, 2, 3, 4, 1, 0, 0, 1}, {"1234"}},
        {"run that starts at the row's end", 8, 3, 1, {3, 2, 1, 4, 0, 1}, {"222"}},
        {"what is cut does not go on into the next row", 8, 3, 2, {5, 1, 2, 2, 0, 0, 1, 3, 0, 1}, {"300", "111"}},
        {"delta from the row's end after a cut run", 8, 3, 2, {4, 1, 0, 2, 0, 1, 1, 4, 0, 1}, {"000", "111"}},
        {"RLE4 run past the row", 4, 3, 1, {4, 0x11, 0, 1}, {"111"}},
        {"RLE4 absolute run past the row", 4, 3, 1, {0, 4, 0x12, 0x34, 0, 1}, {"123"}},
        {"RLE4 run from an odd pixel past the row", 4, 3, 1, {1, 0x40, 5, 0x31, 0, 1}, {"431"}},
        {"RLE4 absolute odd count past the row", 4, 2, 2, {0, 3, 0x23, 0x40, 0, 0, 3, 0x12, 0, 1}, {"12", "23"}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeRleBmp wraps the hand codes in a file with kRlePalette as its table, so the only
        // unknown left is how the codes are decoded.
        const auto bitmap = Bitmap::FromBytes(MakeRleBmp(c.bpp, c.width, c.height, kRlePalette, c.codes));
        const Image drawn = bmp_fixtures::Render(*bitmap);
        // Checked before the loop, which indexes c.rows by the drawn picture's rows.
        ASSERT_EQ(c.height, drawn.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(Hex(kRlePalette[c.rows[y][x] - '0']), Hex(drawn.At(x, y))) << "pixel " << x << "," << y;
    }
}

// RLE8 files as a common image tool writes them: it compresses each row padded to 4
// bytes, so at a width that is not a multiple of 4 runs go on over the padding (one
// that starts at the row's end, one that crosses it, a row of one run longer than the
// row). Each shows the pixels of the same picture stored uncompressed, in memory and
// read where it lies.
TEST(BitmapRle, FilesWithRunsOverTheRowPaddingShowTheRowsPixels) {
    // Each entry pairs an RLE8 fixture with the uncompressed file of the same picture.
    const struct {
        const char* name;
        Bytes (*rle)();
        Bytes (*plain)();
    } files[] = {
        {"1x9_vertical_gradient", Rle_rle8_1x9_vertical_gradient, Rle_plain_1x9_vertical_gradient},
        {"2x6_checkerboard", Rle_rle8_2x6_checkerboard, Rle_plain_2x6_checkerboard},
        {"3x5_noise", Rle_rle8_3x5_noise, Rle_plain_3x5_noise},
        {"5x4_horizontal_gradient", Rle_rle8_5x4_horizontal_gradient, Rle_plain_5x4_horizontal_gradient},
        {"7x7_sawtooth", Rle_rle8_7x7_sawtooth, Rle_plain_7x7_sawtooth},
        {"13x7_vertical_gradient", Rle_rle8_13x7_vertical_gradient, Rle_plain_13x7_vertical_gradient},
        {"101x67_plasma", Rle_rle8_101x67_plasma, Rle_plain_101x67_plasma},
        {"258x3_runs_over_255", Rle_rle8_258x3_runs_over_255, Rle_plain_258x3_runs_over_255},
    };
    testing_support::TempDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const Bytes rle = f.rle();
        // These preconditions make sure each fixture really is RLE8 and has a width whose rows
        // carry padding that runs can spill over.
        ASSERT_EQ(BI_RLE8, Get32(rle, kCompression));
        ASSERT_NE(0u, Get32(rle, kWidth) % 4);
        // The uncompressed twin, rendered, is the expected picture. The RLE file is never compared
        // with itself.
        const auto plain = Bitmap::FromBytes(f.plain());
        const Image expected = bmp_fixtures::Render(*plain);
        const auto inMemory = Bitmap::FromBytes(rle);
        const auto loaded = Bitmap::LoadFromFile(dir.AddFile(std::string(f.name) + ".bmp", rle));
        // The same checks run on the in-memory reading and on the reading from disk.
        for (Bitmap* bitmap : {inMemory.get(), loaded.get()}) {
            ASSERT_EQ(8, bitmap->BitsPerPixel());
            ASSERT_EQ(plain->Width(), bitmap->Width());
            ASSERT_EQ(plain->Height(), bitmap->Height());
            const Image drawn = bmp_fixtures::Render(*bitmap);
            // Every differing pixel is counted, but only the first five are reported, so a picture
            // that is wrong throughout still gives a short log.
            int wrong = 0;
            for (int y = 0; y < drawn.height; ++y)
                for (int x = 0; x < drawn.width; ++x)
                    if (drawn.At(x, y) != expected.At(x, y) && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << Hex(drawn.At(x, y)) << " instead of "
                                      << Hex(expected.At(x, y));
            EXPECT_EQ(0, wrong);
        }
    }
}

// A valid 4 × 2 picture at 8 bits per pixel with a 4-entry table (offset 70, 78
// bytes), and others to break.
Bytes Base8() {
    // 70 is the 14-byte file header, plus the 40-byte header, plus four 4-byte table entries. Two
    // rows of 4 index bytes then bring the file to 78.
    return MakeBmp({"", 40, 8, BI_RGB, false, {}, 4},
                   bmp_fixtures::PatternImage(4, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}));
}
// No colour table: the pixels begin at 54, in two rows of 16 bytes.
Bytes Base32() { return MakeBmp({"", 40, 32, BI_RGB}, bmp_fixtures::PatternImage(4, 2, {0x112233, 0x445566})); }
// A 12-byte core header, whose width, height, planes and depth are 16-bit fields at 18, 20, 22 and
// 24. That is why the core cases below write raw offsets, not the constants.
Bytes BaseCore8() { return MakeBmp({"", 12, 8, BI_RGB}, bmp_fixtures::PatternImage(4, 2, {0x112233, 0x445566})); }
// The three masks follow the 40-byte header at offset 54, where the mask cases change them.
Bytes BaseFields16() {
    return MakeBmp({"", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
                   bmp_fixtures::PatternImage(4, 2, {0xFF0000, 0x00FF00}));
}
Bytes Rle8(int width, int height, const Bytes& codes) { return MakeRleBmp(8, width, height, kRlePalette, codes); }

// size must not be larger than the file.
Bytes Prefix(const Bytes& file, size_t size) { return Bytes(file.begin(), file.begin() + size); }

// The file is taken by value, so each case changes its own copy, and the base a helper returns is
// never changed.
template <class F>
Bytes Changed(Bytes file, F change) {
    change(file);
    return file;
}

// make is called inside ExpectNotValid, after SCOPED_TRACE, so a failure while building the bytes
// is reported under the case's name.
struct Malformed {
    const char* name;
    std::function<Bytes()> make;
};

// Passes only on InvalidPictureError carrying exactly this message. Any other exception leaves the
// function and fails the test that called it.
void ExpectNotValid(const Malformed& c) {
    SCOPED_TRACE(c.name);
    try {
        Bitmap::FromBytes(c.make());
        ADD_FAILURE() << "read without complaint";
    } catch (const InvalidPictureError& e) {
        EXPECT_STREQ("Bitmap image is not valid", e.what());
    }
}

TEST(BitmapMalformed, EveryCaseIsBitmapImageNotValid) {
    const Malformed cases[] = {
        {"empty file", [] { return Bytes{}; }},
        {"file header only", [] { return Prefix(Base8(), 14); }},
        {"file header cut short", [] { return Bytes{'B', 'M', 0, 0, 0, 0}; }},
        {"not BM", [] { return Changed(Base8(), [](Bytes& f) { f[1] = 'A'; }); }},
        {"information header cut short", [] { return Prefix(Base8(), 34); }},
        {"header size 64", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeaderSize, 64); }); }},
        {"header size 16", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeaderSize, 16); }); }},
        {"header size past the end", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeaderSize, 124); }); }},
        {"header size huge", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeaderSize, 0xFFFFFFF0); }); }},
        {"pixel offset past the end",
         [] {
             // One byte past the end, so not even a single row could begin inside the file.
             return Changed(Base8(), [](Bytes& f) { Set32(f, kOffBits, static_cast<std::uint32_t>(f.size() + 1)); });
         }},
        {"pixel offset 0xFFFFFFFF", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kOffBits, 0xFFFFFFFF); }); }},
        {"pixel offset inside the colour table",
         [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kOffBits, 14 + 40 + 8); }); }},
        {"pixel offset inside the header", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kOffBits, 20); }); }},
        {"pixel data one byte short", [] { return Changed(Base8(), [](Bytes& f) { f.pop_back(); }); }},
        {"pixel offset leaves too few rows", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kOffBits, 74); }); }},
        {"zero width", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kWidth, 0); }); }},
        {"negative width",
         [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kWidth, static_cast<std::uint32_t>(-4)); }); }},
        {"zero height", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeight, 0); }); }},
        {"most negative height", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kHeight, 0x80000000); }); }},
        {"width times height overflowing",
         [] {
             // 0x7FFFFFFF squared does not fit in 32 bits, and neither does the row size times the
             // height.
             return Changed(Base32(), [](Bytes& f) {
                 Set32(f, kWidth, 0x7FFFFFFF);
                 Set32(f, kHeight, 0x7FFFFFFF);
             });
         }},
        {"row size times height past 32 bits",
         [] {
             // Rows are 0x10000 * 4 = 0x40000 bytes. Times 0x10001 rows that is 0x400040000, which
             // needs more than 32 bits.
             return Changed(Base32(), [](Bytes& f) {
                 Set32(f, kWidth, 0x10000);
                 Set32(f, kHeight, 0x10001);
             });
         }},
        {"wide picture with little data", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kWidth, 1000); }); }},
        {"two planes", [] { return Changed(Base8(), [](Bytes& f) { Set16(f, kPlanes, 2); }); }},
        {"zero planes", [] { return Changed(Base8(), [](Bytes& f) { Set16(f, kPlanes, 0); }); }},
        {"0 bits per pixel (JPEG inside)",
         [] {
             // The depth is 0, which fits an embedded JPEG, but the reader takes no JPEG data, so
             // the file is refused before any depth check could matter.
             return Changed(Base32(), [](Bytes& f) {
                 Set16(f, kBpp, 0);
                 Set32(f, kCompression, BI_JPEG);
             });
         }},
        {"JPEG compression", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kCompression, BI_JPEG); }); }},
        {"PNG compression", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kCompression, BI_PNG); }); }},
        {"unknown compression", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kCompression, 7); }); }},
        {"2 bits per pixel", [] { return Changed(Base8(), [](Bytes& f) { Set16(f, kBpp, 2); }); }},
        {"64 bits per pixel", [] { return Changed(Base32(), [](Bytes& f) { Set16(f, kBpp, 64); }); }},
        {"RLE4 at 8 bits per pixel",
         [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kCompression, BI_RLE4); }); }},
        {"RLE8 at 32 bits per pixel",
         [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kCompression, BI_RLE8); }); }},
        {"RLE top-down",
         [] {
             // A height of -1 makes the file top-down. Compressed data is refused in that order.
             return Changed(Rle8(2, 1, {2, 1, 0, 1}),
                            [](Bytes& f) { Set32(f, kHeight, static_cast<std::uint32_t>(-1)); });
         }},
        {"bit fields at 24 bits per pixel",
         [] {
             // Written as plain 24-bit data and then relabelled BI_BITFIELDS, so no masks follow
             // the header.
             Bytes f = MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(4, 2, {0x112233}));
             Set32(f, kCompression, BI_BITFIELDS);
             return f;
         }},
        {"bit fields at 8 bits per pixel",
         [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kCompression, BI_BITFIELDS); }); }},
        {"bit-field masks overlapping",
         [] { return Changed(BaseFields16(), [](Bytes& f) { Set32(f, kMasksAfter40, 0xFC00); }); }},
        {"bit-field mask with a gap",
         [] { return Changed(BaseFields16(), [](Bytes& f) { Set32(f, kMasksAfter40, 0xD800); }); }},
        {"bit-field mask outside 16 bits",
         [] { return Changed(BaseFields16(), [](Bytes& f) { Set32(f, kMasksAfter40, 0x1F0000); }); }},
        {"bit-field masks all zero",
         [] {
             // All three masks are set to zero, leaving no colour bits at all.
             return Changed(BaseFields16(), [](Bytes& f) {
                 for (size_t i = 0; i < 3; ++i) Set32(f, kMasksAfter40 + 4 * i, 0);
             });
         }},
        {"bit-field masks cut off", [] { return Prefix(BaseFields16(), 60); }},
        {"colour count above 8 bits", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kClrUsed, 257); }); }},
        {"colour count 2^31", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kClrUsed, 0x80000000); }); }},
        {"colour count 0xFFFFFFFF", [] { return Changed(Base32(), [](Bytes& f) { Set32(f, kClrUsed, 0xFFFFFFFF); }); }},
        {"colour table past the pixel offset",
         [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kClrUsed, 5); }); }},
        {"full colour table missing", [] { return Changed(Base8(), [](Bytes& f) { Set32(f, kClrUsed, 0); }); }},
        {"core header at 16 bits per pixel", [] { return Changed(BaseCore8(), [](Bytes& f) { Set16(f, 24, 16); }); }},
        {"core header at 32 bits per pixel", [] { return Changed(BaseCore8(), [](Bytes& f) { Set16(f, 24, 32); }); }},
        {"core header zero width", [] { return Changed(BaseCore8(), [](Bytes& f) { Set16(f, 18, 0); }); }},
        {"core header two planes", [] { return Changed(BaseCore8(), [](Bytes& f) { Set16(f, 22, 2); }); }},
        {"core colour table past the pixel offset",
         [] { return Changed(BaseCore8(), [](Bytes& f) { Set32(f, kOffBits, 14 + 12 + 3 * 255); }); }},
        {"core header cut short", [] { return Prefix(BaseCore8(), 22); }},
        {"RLE past the last row",
         [] {
             // "2, 1" fills the only row; "0, 0" moves up to a row the picture does not have; "1,
             // 1" then writes there.
             return Rle8(2, 1, {2, 1, 0, 0, 1, 1, 0, 1});
         }},
        {"RLE end of line below the picture",
         [] {
             // The first end of line leaves the only row. The second moves past the top without
             // drawing anything.
             return Rle8(2, 1, {0, 0, 0, 0, 0, 1});
         }},
        {"RLE delta past the right edge",
         [] {
             // After "1, 1" the position is x = 1. The delta "0, 2, 4, 0" moves right 4, to x = 5,
             // past the width of 4.
             return Rle8(4, 2, {1, 1, 0, 2, 4, 0, 0, 1});
         }},
        {"RLE delta past the top",
         [] {
             // The delta moves up 3 rows from the bottom row of a 2-row picture.
             return Rle8(4, 2, {0, 2, 0, 3, 0, 1});
         }},
        {"RLE cut inside a run", [] { return Rle8(4, 2, {2}); }},
        {"RLE absolute run past the row, its data cut short",
         [] {
             // The absolute run asks for 5 bytes but only 3 follow. Cutting the run at the row's
             // end does not make the missing data acceptable.
             return Rle8(3, 1, {0, 5, 1, 2, 3});
         }},
        {"RLE run past the row, then past the last row",
         [] {
             // The run of 5 is cut at the 2-pixel row's end. The end of line then leaves the
             // picture, and "1, 1" writes past its last row.
             return Rle8(2, 1, {5, 1, 0, 0, 1, 1, 0, 1});
         }},
        {"RLE absolute data cut short",
         [] {
             // An absolute run of 4 with only 2 bytes of data.
             return Rle8(4, 2, {0, 4, 1, 2});
         }},
        {"RLE delta cut short",
         [] {
             // A delta needs two bytes after its escape, and only one is given.
             return Rle8(4, 2, {0, 2, 1});
         }},
        {"RLE data size past the end",
         [] {
             // The compressed size field claims 5 bytes where the file holds the 4 code bytes.
             return Changed(Rle8(2, 1, {2, 1, 0, 1}), [](Bytes& f) { Set32(f, kSizeImage, 5); });
         }},
        {"RLE data size 0xFFFFFFFF",
         [] {
             return Changed(Rle8(2, 1, {2, 1, 0, 1}), [](Bytes& f) { Set32(f, kSizeImage, 0xFFFFFFFF); });
         }},
        {"RLE data size ends inside a code",
         [] {
             // The size field ends the data after the run's count byte, before its index.
             return Changed(Rle8(2, 1, {2, 1, 0, 1}), [](Bytes& f) { Set32(f, kSizeImage, 1); });
         }},
        {"RLE picture too large to decode",
         [] {
             // 60000 squared is 3.6 billion pixels, beyond the reader's pixel budget, even though
             // the codes only end the picture.
             return Rle8(60000, 60000, {0, 1});
         }},
    };
    // Each case runs under its own trace, so the log names every case that fails.
    for (const Malformed& c : cases) ExpectNotValid(c);
}

// The bases the malformed cases start from are themselves sound, so each case fails
// for its own change.
TEST(BitmapMalformed, BasesAreValid) {
    // The RLE base writes two pixels of index 1 and then ends the picture.
    for (const Bytes& file : {Base8(), Base32(), BaseCore8(), BaseFields16(), Rle8(2, 1, {2, 1, 0, 1})})
        EXPECT_NO_THROW(Bitmap::FromBytes(file));
    // The length is checked because several cases depend on it. Offset 74 leaves 4 bytes, which is
    // one row of the two, and the cut that removes the last byte leaves 77.
    EXPECT_EQ(78u, Base8().size());
}

// A 3 × 2 24-bit DIB, as the JPEG decoder leaves it: top-down rows.
graphics::Dib TopDown24() {
    // The negative height in DibHeader makes the rows top-down.
    graphics::Dib dib;
    dib.info = graphics::DibInfoBytes(base::DibHeader(3, -2, 24), {}, {});
    // Top row: 01 02 03 | 04 05 06 | 07 08 09, bottom row: 11 .. 19, 3 padding bytes each.
    dib.bits = {1,    2,    3,    4,    5,    6,    7,    8,    9,    0xEE, 0xEE, 0xEE,
                0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xEE, 0xEE, 0xEE};
    // Each 9-byte row is padded to 12 with 0xEE, so the layout test can see that the writer writes
    // its own zero padding.
    return dib;
}

TEST(EncodeBmp, ThreeByTwoTrueColourLayout) {
    const Bytes file = graphics::EncodeBmp(TopDown24());
    // 14 + 40 bytes of headers and 2 rows of 12 bytes make 78.
    ASSERT_EQ(78u, file.size());
    EXPECT_EQ(78u, Get32(file, 2));
    EXPECT_EQ(0u, Get32(file, 6));  // reserved
    EXPECT_EQ(54u, Get32(file, kOffBits));
    EXPECT_EQ(40u, Get32(file, kHeaderSize));
    EXPECT_EQ(3u, Get32(file, kWidth));
    EXPECT_EQ(2u, Get32(file, kHeight));
    EXPECT_EQ(1u, Get16(file, kPlanes));
    EXPECT_EQ(24u, Get16(file, kBpp));
    EXPECT_EQ(static_cast<std::uint32_t>(BI_RGB), Get32(file, kCompression));
    EXPECT_EQ(24u, Get32(file, kSizeImage));
    EXPECT_EQ(0u, Get32(file, kClrUsed));
    const Bytes rows(file.begin() + 54, file.end());
    const Bytes expected = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0, 0, 0,
                            1,    2,    3,    4,    5,    6,    7,    8,    9,    0, 0, 0};
    EXPECT_EQ(expected, rows);  // bottom row first, zero padding
}

TEST(EncodeBmp, PaletteDibWritesItsTable) {
    graphics::Dib dib;
    std::vector<RGBQUAD> greys;
    // The reserved byte is set to 0x55, so the test can check that the writer writes zero in its
    // place.
    for (int i = 0; i < 236; ++i) greys.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0x55});
    dib.info = graphics::DibInfoBytes(base::DibHeader(2, 1, 8, BI_RGB, 236), {}, greys);
    // One row of two pixels, indices 7 and 235, padded to 4 bytes.
    dib.bits = {7, 235, 0, 0};

    const Bytes file = graphics::EncodeBmp(dib);
    // 54 + 236 * 4 = 998: the table sits between the header and the pixels.
    EXPECT_EQ(54u + 236 * 4, Get32(file, kOffBits));
    EXPECT_EQ(54u + 236 * 4 + 4, file.size());
    EXPECT_EQ(236u, Get32(file, kClrUsed));
    EXPECT_EQ(0u, file[54 + 4 * 100 + 3]);  // the reserved byte of an entry is written as zero
    // Entries store blue first, so entry 100's first byte is its grey level, 100.
    EXPECT_EQ(100u, file[54 + 4 * 100]);
    EXPECT_EQ(7u, file[54 + 236 * 4]);

    // The encoded file is read back and drawn, so the indices resolve through the written table to
    // greys 7 and 235.
    const auto bitmap = Bitmap::FromBytes(file);
    const Image drawn = bmp_fixtures::Render(*bitmap);
    EXPECT_EQ("070707", Hex(drawn.At(0, 0)));
    EXPECT_EQ("EBEBEB", Hex(drawn.At(1, 0)));
}

// Each case breaks one thing in a valid top-down 24-bit DIB.
TEST(EncodeBmp, RefusesDibsItCannotWrite) {
    struct Case {
        const char* name;
        std::function<void(graphics::Dib&)> change;
    };
    const Case cases[] = {
        {"no header", [](graphics::Dib& d) { d.info.clear(); }},
        {"RLE compression",
         [](graphics::Dib& d) { reinterpret_cast<BITMAPINFOHEADER*>(d.info.data())->biCompression = BI_RLE8; }},
        {"rows missing", [](graphics::Dib& d) { d.bits.resize(12); }},
        {"zero width", [](graphics::Dib& d) { reinterpret_cast<BITMAPINFOHEADER*>(d.info.data())->biWidth = 0; }},
        {"8 bits without a table",
         [](graphics::Dib& d) { reinterpret_cast<BITMAPINFOHEADER*>(d.info.data())->biBitCount = 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh DIB for each case, so one change does not carry over into the next case.
        graphics::Dib dib = TopDown24();
        c.change(dib);
        EXPECT_THROW(graphics::EncodeBmp(dib), InvalidPictureError);
    }
}

// A mask of all 32 bits is one run of bits, the one mask where the single-run check
// reaches 2^32 (its 32-bit arithmetic wrapped there, which the fuzz run's integer
// checks reported; it now counts in 64 bits).
TEST(BitmapMasks, MaskOfAllThirtyTwoBitsIsOneRun) {
    // The red mask takes all 32 bits; the green and blue masks are empty.
    const Bytes file = MakeBmp({"", 40, 32, BI_BITFIELDS, false, {0xFFFFFFFF, 0, 0}},
                               bmp_fixtures::PatternImage(4, 2, {0xFF0000, 0x000000}));
    const auto bitmap = Bitmap::FromBytes(file);
    const auto masks = bitmap->BitMasks();
    EXPECT_EQ(0xFFFFFFFFu, masks[0]);
    EXPECT_EQ(0u, masks[1]);
    EXPECT_EQ(0u, masks[2]);
    // Next to a mask of every bit no other mask has room.
    const Bytes overlapping = Changed(file, [](Bytes& f) { Set32(f, kMasksAfter40 + 4, 1); });
    // A second mask of 1 shares its bit with the all-ones mask, so the masks overlap.
    ExpectNotValid({"all 32 bits and one more", [&] { return overlapping; }});
}

// The pixel budget: a file that claims more than 512 MiB of pixel data or more than
// 2^28 pixels is invalid before anything of that size is allocated, however little
// data it holds; the largest pictures inside the budget are read.
TEST(BitmapBudget, PicturesBeyondTheBudgetAreInvalid) {
    // Only the end-of-picture code follows the table, so each file is tiny while its header claims
    // a huge picture.
    const Bytes endOfPicture = {0, 1};
    // Worked limits: every RLE case stays at or under 512 MiB of rows but goes over 2^28 pixels.
    // For example, 5 × 67,108,867 is about 335 million pixels in rows of 4 bytes, and 14,483,240 ×
    // 30 is about 434 million pixels.
    const Malformed cases[] = {
        {"RLE4 32,768 squared: exactly 512 MiB, but 2^30 pixels",
         [&] { return MakeRleBmp(4, 32768, 32768, kRlePalette, endOfPicture); }},
        {"RLE8 23,168 squared: under 512 MiB, 2^29 pixels",
         [&] { return MakeRleBmp(8, 23168, 23168, kRlePalette, endOfPicture); }},
        {"RLE8 14,483,240 x 30", [&] { return MakeRleBmp(8, 14483240, 30, kRlePalette, endOfPicture); }},
        {"RLE4 5 x 67,108,867", [&] { return MakeRleBmp(4, 5, 67108867, kRlePalette, endOfPicture); }},
        {"RLE4 one row more than 2^28 pixels (128 MiB)",
         [&] { return MakeRleBmp(4, 16384, 16385, kRlePalette, endOfPicture); }},
        {"32 bits, one column more than 512 MiB",
         [] {
             // 11,586 × 11,585 × 4 = 536,895,240 bytes, just over 2^29 = 536,870,912, while
             // 134,223,810 pixels stay under 2^28. Only the byte limit is broken.
             return Changed(Base32(), [](Bytes& f) {
                 Set32(f, kWidth, 11586);
                 Set32(f, kHeight, 11585);
             });
         }},
    };
    for (const Malformed& c : cases) ExpectNotValid(c);
}

// 16384 squared is exactly 2^28 pixels, so the pixel limit is reached but not passed.
TEST(BitmapBudget, LargestRlePictureInsideTheBudgetIsRead) {
    // 2^28 pixels at 4 bits: 128 MiB. One run of four pixels in the bottom row.
    const auto bitmap = Bitmap::FromBytes(MakeRleBmp(4, 16384, 16384, kRlePalette, {4, 0x12, 0, 1}));
    EXPECT_EQ(16384, bitmap->Width());
    EXPECT_EQ(16384, bitmap->Height());
    const graphics::Dib& dib = bitmap->GetDib();
    // At 4 bpp a row is 8192 bytes, so the DIB holds 128 MiB.
    ASSERT_EQ(size_t{8192} * 16384, dib.bits.size());
    // The bottom row comes first in the bottom-up DIB. The run's four pixels, alternating indices
    // 1 and 2, fill its first two bytes with 0x12.
    EXPECT_EQ(0x12, dib.bits[0]);
    EXPECT_EQ(0x12, dib.bits[1]);
    EXPECT_EQ(0x00, dib.bits[2]);
    EXPECT_EQ(0x00, dib.bits.back());
}

// The reader holds a file to the budget it is given: the 4 x 2 picture at 8 bits
// (8 pixels, rows of 4 bytes) fits 8 pixels and 8 bytes, and nothing less.
TEST(BitmapBudget, ReaderTakesTheBudgetItIsGiven) {
    // Base8's 4 × 2 picture needs 8 pixels and 8 bytes of rows, so a budget of exactly 8 and 8 is
    // the smallest that reads it.
    const Bytes file = Base8();
    const graphics::BmpImage image = graphics::ReadBmp(file, graphics::PixelBudget{8, 8});
    EXPECT_EQ(4u, image.width);
    EXPECT_EQ(2u, image.height);
    // The pixels are the index bytes of both 4-byte rows.
    EXPECT_EQ(8u, image.pixels.size());
    EXPECT_EQ(4u, image.colours.size());
    // Each budget is one short on a single limit, so each limit is shown to be enforced on its
    // own.
    for (const graphics::PixelBudget budget : {graphics::PixelBudget{7, 8}, graphics::PixelBudget{8, 7}}) {
        try {
            graphics::ReadBmp(file, budget);
            ADD_FAILURE() << "read within " << budget.bytes << " bytes and " << budget.pixels << " pixels";
        } catch (const InvalidPictureError& e) {
            EXPECT_STREQ("Bitmap image is not valid", e.what());
        }
    }
}

// ---- the headers first ----

// A file of any length whose first bytes are `start` and the rest 0x5A, that notes
// every read asked of it.
class NotingSource : public graphics::BmpSource {
public:
    // The claimed size may be far larger than start. Bytes past start read as 0x5A, so no large
    // buffer is ever held.
    NotingSource(Bytes start, std::uint64_t size) : start_(std::move(start)), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    // Every read is recorded before any check, so a test can compare the exact sequence of offsets
    // and counts the reader asked for.
    bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) override {
        reads.push_back({offset, count});
        EXPECT_LE(offset + count, size_) << "read past the end";
        for (std::uint64_t i = 0; i < count; ++i)
            out[i] = offset + i < start_.size() ? start_[static_cast<size_t>(offset + i)] : 0x5A;
        return true;
    }

    // The defaulted equality lets whole lists of reads be compared with EXPECT_EQ.
    struct ReadAt {
        std::uint64_t offset;
        std::uint64_t count;
        bool operator==(const ReadAt&) const = default;
    };
    std::vector<ReadAt> reads;

private:
    Bytes start_;
    std::uint64_t size_;
};

// The reader takes the head of the file (its headers and colour table), checks it,
// and then reads exactly the pixel bytes the headers promise, rows straight into the
// picture: a gigabyte after them, or headers that fail their checks, cost nothing
// more; the picture is what the same bytes give in memory.
TEST(BitmapHeaderFirst, ReadsTheHeadThenExactlyThePixelBytes) {
    const std::uint64_t head = graphics::kBmpHeadBytes;
    const std::uint64_t gigabyte = std::uint64_t{1} << 30;
    using ReadAt = NotingSource::ReadAt;
    // 11 × 3 at 24 bits: rows of 36 bytes at offset 54, so the pixel read is {54, 108}.
    const Bytes info24 = MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(11, 3, {0x123456, 0xABCDEF}));
    // A 124-byte header puts the pixels at 14 + 124 = 138. At 5 pixels wide, rows are 15 bytes
    // padded to 16, and 4 rows make 64.
    const Bytes topDown = MakeBmp({"", 124, 24, BI_RGB, true}, bmp_fixtures::PatternImage(5, 4, {0x010203, 0xFFFEFD}));
    // The size field is set to 8, the length of the code bytes, so the reader's second read is
    // exactly those 8 bytes.
    const Bytes rle = Changed(Rle8(4, 2, {3, 1, 0, 0, 4, 2, 0, 1}), [](Bytes& f) { Set32(f, kSizeImage, 8); });
    struct Case {
        const char* name;
        Bytes start;
        std::uint64_t size;
        std::vector<ReadAt> reads;
        bool valid;
    };
    // Where a file is shorter than the head, the first read is clamped to its size. Where the rows
    // fall one byte short, or the header is refused, no second read happens.
    const Case cases[] = {
        {"24 bits, a gigabyte after the rows", info24, gigabyte, {{0, head}, {54, 36 * 3}}, true},
        {"top-down rows", topDown, gigabyte, {{0, head}, {138, 16 * 4}}, true},
        {"8 bits after a colour table", Base8(), gigabyte, {{0, head}, {70, 8}}, true},
        {"RLE8: its compressed size", rle, gigabyte, {{0, head}, {Get32(rle, kOffBits), 8}}, true},
        {"a file shorter than the head", info24, info24.size(), {{0, info24.size()}, {54, 36 * 3}}, true},
        {"rows one byte short", info24, info24.size() - 1, {{0, info24.size() - 1}}, false},
        {"a compression the reader does not take",
         Changed(info24, [](Bytes& f) { Set32(f, kCompression, 4); }),
         gigabyte,
         {{0, head}},
         false},
        {"a picture beyond the budget",
         Changed(info24,
                 [](Bytes& f) {
                     Set32(f, kWidth, 20000);
                     Set32(f, kHeight, 20000);
                 }),
         gigabyte,
         {{0, head}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingSource source(c.start, c.size);
        try {
            const graphics::BmpImage image = graphics::ReadBmp(source);
            EXPECT_TRUE(c.valid) << "read";
            Bytes inMemory = c.start;
            // The in-memory copy has the same bytes as the source but stops 4096 bytes past start,
            // so the gigabyte cases do not allocate a gigabyte.
            inMemory.resize(static_cast<size_t>(std::min<std::uint64_t>(c.size, c.start.size() + 4096)), 0x5A);
            EXPECT_EQ(graphics::ReadBmp(inMemory).pixels, image.pixels);
        } catch (const InvalidPictureError& e) {
            EXPECT_FALSE(c.valid) << e.what();
            EXPECT_STREQ("Bitmap image is not valid", e.what());
        }
        // The reads are compared for invalid cases too, which shows that a refused header costs
        // only the head read.
        EXPECT_EQ(c.reads, source.reads);
    }
}

// What the file source cannot hand over (a read error, a file that shrank) ends the
// read as an invalid picture; nothing is read after that.
TEST(BitmapHeaderFirst, ASourceThatFailsIsNotValid) {
    class FailingSource : public NotingSource {
    public:
        // 1 MiB is longer than Base32, so only the chosen failing read ends the reading, never the
        // size.
        FailingSource(Bytes start, int failAt) : NotingSource(std::move(start), 1 << 20), failAt_(failAt) {}
        bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) override {
            // The base call still fills the buffer and records the read. Only the returned result
            // is changed.
            NotingSource::Read(offset, out, count);
            return static_cast<int>(reads.size()) != failAt_;
        }

    private:
        int failAt_;
    };
    // Case 1 fails the head read and case 2 fails the pixel read. In both, the count of reads
    // shows nothing was asked for afterwards.
    for (int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        FailingSource source(Base32(), failAt);
        EXPECT_THROW(graphics::ReadBmp(source), InvalidPictureError);
        EXPECT_EQ(static_cast<size_t>(failAt), source.reads.size());
    }
}

// A file far longer than its picture, as a file named .bmp may be: read from disk it
// gives the picture its first bytes hold.
TEST(BitmapHeaderFirst, ALongFileGivesThePictureOfItsHead) {
    testing_support::TempDir dir;
    const Bytes picture = Base8();
    const std::string path = dir.AddFile("long.bmp", picture);
    {
        // The handle is scoped so that it closes before LoadFromFile opens the same file.
        const base::FileHandle file(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        // 600 << 20 bytes is 600 MiB.
        end.QuadPart = std::int64_t{600} << 20;  // past the budget and the 64 KiB the reader ever looks at
        // Moving the file pointer and setting the end there extends the file, so the 78 picture
        // bytes are followed by about 600 MiB the reader must ignore.
        EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
    }
    const auto loaded = Bitmap::LoadFromFile(path);
    // Both the bits and the header are compared with the reading of the 78 bytes alone.
    EXPECT_EQ(Bitmap::FromBytes(picture)->GetDib().bits, loaded->GetDib().bits);
    EXPECT_EQ(Bitmap::FromBytes(picture)->GetDib().info, loaded->GetDib().info);
}

}  // namespace
