// Writes the seed files of the fuzz corpus: small valid files of every kind the
// readers take, and a few large flat JPEGs that decode at a reduced scale; the texts
// of the settings file's keys. The files are committed; this program makes them again.
//   make_corpus BMP_FOLDER JPEG_FOLDER EXIF_FOLDER SETTINGS_FOLDER
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_maker.h"
#include "exif_maker.h"
#include "jpeg_encoder.h"

namespace {

using testing_support::Format;
using Bytes = std::vector<std::uint8_t>;

// Opens in binary mode so the bytes land unchanged, with no newline translation. A failed open
// gives false, and so do a short write and a failed close.
bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is the left operand, so the file is closed even after a short write, and a close that
    // fails still counts as a failure.
    return std::fclose(f) == 0 && ok;
}

// Every header, depth and compression the BMP reader takes.
const Format kBmpFormats[] = {
    {"core1", 12, 1, testing_support::kBmpRgb},
    {"core4", 12, 4, testing_support::kBmpRgb},
    {"core8", 12, 8, testing_support::kBmpRgb},
    {"core24", 12, 24, testing_support::kBmpRgb},
    {"info1", 40, 1, testing_support::kBmpRgb},
    {"info1_topdown", 40, 1, testing_support::kBmpRgb, true},
    {"info4", 40, 4, testing_support::kBmpRgb},
    {"info4_short_table", 40, 4, testing_support::kBmpRgb, false, {}, 6},
    {"info8", 40, 8, testing_support::kBmpRgb},
    {"info8_short_table", 40, 8, testing_support::kBmpRgb, false, {}, 5},
    {"info8_topdown", 40, 8, testing_support::kBmpRgb, true},
    {"info16_555", 40, 16, testing_support::kBmpRgb},
    {"info24", 40, 24, testing_support::kBmpRgb},
    {"info24_topdown", 40, 24, testing_support::kBmpRgb, true},
    {"info32", 40, 32, testing_support::kBmpRgb},
    {"info32_topdown", 40, 32, testing_support::kBmpRgb, true},
    {"info16_fields565", 40, 16, testing_support::kBmpBitFields, false, {0xF800, 0x07E0, 0x001F}},
    {"info16_fields555_topdown", 40, 16, testing_support::kBmpBitFields, true, {0x7C00, 0x03E0, 0x001F}},
    {"info32_fields_bgr", 40, 32, testing_support::kBmpBitFields, false, {0x0000FF, 0x00FF00, 0xFF0000}},
    {"info32_fields101010", 40, 32, testing_support::kBmpBitFields, false, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    {"info8_rle8", 40, 8, testing_support::kBmpRle8},
    {"info8_rle8_short_table", 40, 8, testing_support::kBmpRle8, false, {}, 5},
    {"info4_rle4", 40, 4, testing_support::kBmpRle4},
    {"v2_52_info24", 52, 24, testing_support::kBmpRgb},
    {"v2_52_fields565", 52, 16, testing_support::kBmpBitFields, false, {0xF800, 0x07E0, 0x001F}},
    {"v3_56_fields32", 56, 32, testing_support::kBmpBitFields, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"v4_108_info8", 108, 8, testing_support::kBmpRgb},
    {"v4_108_fields32_bgr", 108, 32, testing_support::kBmpBitFields, false, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"v4_108_rle8", 108, 8, testing_support::kBmpRle8},
    {"v5_124_info4", 124, 4, testing_support::kBmpRgb},
    {"v5_124_info24_topdown", 124, 24, testing_support::kBmpRgb, true},
    {"v5_124_fields555", 124, 16, testing_support::kBmpBitFields, false, {0x7C00, 0x03E0, 0x001F}},
    {"v5_124_rle4", 124, 4, testing_support::kBmpRle4},
};

// RLE codes the made files do not use: deltas, an early end of line, data that
// ends between codes.
struct RleSeed {
    const char* name;
    int bpp;
    int width;
    int height;
    // The raw bytes of the compressed pixel data, handed to MakeRleBmp with the width, height and
    // kRlePalette.
    Bytes codes;
};

// Read by the BMP RLE rules: (count, index) is a run, 0 0 ends a line, 0 1 ends the picture, 0 2
// dx dy is a delta, and 0 n starts n literal pixels padded to an even byte count. For example,
// rle4_absolute_odd is 5 literal nibbles 1 2 3 4 1 in 0x12 0x34 0x10, a pad byte 0, then one pixel
// of index 2 and the end. That fills its 6 columns.
const RleSeed kRleSeeds[] = {
    {"rle8_delta_and_end_of_line", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 2, 4, 0, 1}},
    {"rle8_absolute_padded", 8, 5, 1, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}},
    {"rle8_data_ends_between_codes", 8, 2, 2, {2, 3}},
    {"rle4_absolute_odd", 4, 6, 1, {0, 5, 0x12, 0x34, 0x10, 0, 1, 0x20, 0, 1}},
    {"rle4_delta_over_rows", 4, 4, 3, {0, 2, 1, 2, 2, 0x31, 0, 1}},
};

// Five colours, and every index in kRleSeeds' codes is 4 or less, so each seed's pixels stay
// inside this table.
const std::vector<std::uint32_t> kRlePalette = {0x101010, 0xC00000, 0x00C000, 0x0000C0, 0xC0C000};

// Texts of the settings file's keys: hotkey combinations and integers, valid and
// nearly so, at the limits and long.
struct TextSeed {
    const char* name;
    std::string text;
};

// A times value of zero or less gives the empty string. Repeated("Ctrl+", 1000) + "A" is 5001
// characters.
std::string Repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// Key case varies on purpose: "monitors=65" is lower case, and the settings fuzzer reads keys
// without regard to case. "long_leading_zeros" ends at 2147483647, the largest 32-bit signed
// value, behind 4000 zeros.
const TextSeed kTextSeeds[] = {
    {"combination_ctrl_alt_39", "Ctrl+Alt+39"},
    {"combination_blanks_and_case", " ctrl + ALT + a "},
    {"combination_every_modifier", "Shift+Alt+Ctrl+120"},
    {"combination_none", "None"},
    {"combination_repeated_modifier", "Shift+Shift+A"},
    {"combination_key_255", "Ctrl+255"},
    {"combination_modifier_key", "Alt+164"},
    {"combination_no_key", "Ctrl+Alt+"},
    {"integer_hex_all_ones", "$FFFFFFFF"},
    {"integer_minimum", "-2147483648"},
    {"integer_maximum_plus_one", "2147483648"},
    {"integer_negated_hex", " -0x80000000"},
    {"integer_prefix_without_digits", "0x"},
    {"integer_two_signs", "+-1"},
    {"long_modifiers", Repeated("Ctrl+", 1000) + "A"},
    {"long_blanks", Repeated(" ", 2000) + "Alt + 7" + Repeated(" ", 2000)},
    {"long_leading_zeros", Repeated("0", 4000) + "2147483647"},
    {"long_hex_leading_zeros", "$" + Repeated("0", 4000) + "FFFFFFFF"},
    {"long_plus_signs", Repeated("+", 3000)},
    {"kept_wallpaper_two_monitors",
     "Path=<C:\\Обои\\море.jpg>\nStyle=<10>\nTile=-\nPosition=4\nMonitors=2\n"
     "Monitor1=<\\\\?\\DISPLAY#ABC0001#5&1a2b&0&UID256#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}>\n"
     "MonitorPath1=< C:\\a b.jpg >\nMonitor2=<\\\\?\\DISPLAY#ABC0002#5&1a2b&0&UID257>\nMonitorPath2=<>"},
    {"kept_wallpaper_before_monitors", "Path=<C:\\a.bmp>\nStyle=<2>\nTile=<0>"},
    {"kept_wallpaper_count_past_the_monitors", "Path=<>\nStyle=-\nTile=-\nMonitors=3\nMonitor1=<A>\nMonitorPath1=<B>"},
    {"kept_wallpaper_count_too_large", "Path=<a>\nStyle=-\nTile=-\nmonitors=65"},
    {"kept_wallpaper_empty_monitor", "Path=<a>\nStyle=-\nTile=-\nMonitors=1\nMonitor1=<>\nMonitorPath1=<p>"},
    {"kept_wallpaper_position_alone", "Path=<a>\nStyle=-\nTile=-\nPosition=999999999"},
    {"kept_wallpaper_long_count", "Path=<a>\nStyle=-\nTile=-\nMonitors=" + Repeated("0", 3000) + "1"},
};

// A 16 × 16 gradient with a diagonal edge: colour (R, G, B), grey or C, M, Y, K.
Bytes Jpeg(int components, testing_support::JpegOptions options, int width = 16, int height = 16) {
    // Each sample is x × components + c in the row. Above the diagonal (x > y) it is 16x + 40c,
    // and below it 255 − 12y − 30c. The cast keeps the value modulo 256, so x = 15, c = 1 gives
    // 280, stored as 24.
    return testing_support::EncodeJpeg(
        width, height, components,
        [&](int y, unsigned char* row) {
            // Writes exactly width × components bytes into each row the encoder asks for.
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < components; ++c)
                    row[x * components + c] =
                        static_cast<unsigned char>(x > y ? 16 * x + 40 * c : 255 - 12 * y - 30 * c);
        },
        options);
}

// A large picture of two flat halves: a few kilobytes that the JPEG fuzz budget
// (1 MiB, 2^18 pixels) only admits at a reduced scale.
Bytes LargeJpeg(int components, testing_support::JpegOptions options, int width, int height) {
    return testing_support::EncodeJpeg(
        width, height, components,
        [&](int y, unsigned char* row) {
            // Rows above height / 2 are 60 and the rest are 200, so the two halves compress to a
            // few kilobytes whatever the size.
            for (int i = 0; i < width * components; ++i) row[i] = static_cast<unsigned char>(y < height / 2 ? 60 : 200);
        },
        options);
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when any file could not be written, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_corpus BMP_FOLDER JPEG_FOLDER EXIF_FOLDER SETTINGS_FOLDER\n");
        return 2;
    }
    // Each folder gets a trailing "/" so that a file name is folder + "/seed_" + name + extension.
    const std::string bmp = std::string(argv[1]) + "/";
    const std::string jpeg = std::string(argv[2]) + "/";
    const std::string exif = std::string(argv[3]) + "/";
    const std::string settings = std::string(argv[4]) + "/";
    // Every Write below comes before "&& ok", so every file is still attempted after a failure.
    // Putting ok first would short-circuit and skip the rest.
    bool ok = true;

    for (const Format& format : kBmpFormats) {
        // An 11 × 3 picture. At 1, 4, 8, 16 and 24 bits a row of 11 pixels takes 2, 6, 11, 22 and
        // 33 bytes, none a multiple of 4, so most formats need row padding.
        const auto image = testing_support::PatternImage(11, 3, testing_support::ColoursFor(format));
        ok = Write(bmp + "seed_" + format.name + ".bmp", testing_support::MakeBmp(format, image)) && ok;
    }
    // Each RLE seed is built from its own codes rather than from a pattern image, so that deltas
    // and truncated data reach the reader.
    for (const RleSeed& seed : kRleSeeds) {
        ok = Write(bmp + "seed_" + seed.name + ".bmp",
                   testing_support::MakeRleBmp(seed.bpp, seed.width, seed.height, kRlePalette, seed.codes)) &&
             ok;
    }

    struct JpegSeed {
        const char* name;
        Bytes bytes;
    };
    // Each option set below copies another and changes one field, so progressiveFull is
    // progressive with full chroma, and progressiveArithmetic keeps progressive as well as
    // arithmetic.
    testing_support::JpegOptions baseline;  // 4:2:0, Huffman, sequential
    baseline.quality = 75;
    testing_support::JpegOptions full = baseline;
    full.fullChroma = true;
    testing_support::JpegOptions progressive = baseline;
    progressive.progressive = true;
    testing_support::JpegOptions progressiveFull = progressive;
    progressiveFull.fullChroma = true;
    testing_support::JpegOptions restarts = baseline;
    // restartRows is 1 here, and the two restart seeds are 40 and 24 rows high.
    restarts.restartRows = 1;
    testing_support::JpegOptions arithmetic = baseline;
    arithmetic.arithmetic = true;
    testing_support::JpegOptions progressiveArithmetic = progressive;
    progressiveArithmetic.arithmetic = true;
    // The last four entries trace the budget's pixel count. 1024 × 1024 is 2^20 pixels, four times
    // 2^18, so it needs at least a 1/2 scale. 768 × 768 is 589824 pixels, more than twice 2^18,
    // and at 1/2 it is 384 × 384 = 147456.
    const JpegSeed seeds[] = {
        {"baseline_420", Jpeg(3, baseline)},
        {"baseline_444", Jpeg(3, full)},
        {"baseline_420_odd_size", Jpeg(3, baseline, 19, 13)},
        {"grey", Jpeg(1, baseline)},
        {"progressive_420", Jpeg(3, progressive)},
        {"progressive_444", Jpeg(3, progressiveFull)},
        {"progressive_grey", Jpeg(1, progressive)},
        {"restart_every_row_420", Jpeg(3, restarts, 16, 40)},
        {"restart_every_row_grey", Jpeg(1, restarts, 16, 24)},
        {"arithmetic_420", Jpeg(3, arithmetic)},
        {"arithmetic_progressive", Jpeg(3, progressiveArithmetic)},
        {"cmyk_adobe", Jpeg(4, full)},
        {"arithmetic_grey_1024x1024_scaled", LargeJpeg(1, arithmetic, 1024, 1024)},
        {"arithmetic_420_768x768_scaled", LargeJpeg(3, arithmetic, 768, 768)},
        {"progressive_grey_512x512_scaled", LargeJpeg(1, progressive, 512, 512)},
        {"progressive_444_384x384_scaled", LargeJpeg(3, progressiveFull, 384, 384)},
    };
    // A JPEG seed is named seed_<name>.jpg in the second folder, and a BMP seed seed_<name>.bmp in
    // the first.
    for (const JpegSeed& seed : seeds) ok = Write(jpeg + "seed_" + seed.name + ".jpg", seed.bytes) && ok;
    // A photo with its orientation, for the decoder's marker reading.
    ok = Write(jpeg + "seed_exif_orientation_6.jpg",
               testing_support::WithApp1(Jpeg(3, baseline, 16, 8),
                                         testing_support::MakeExifSegment({.orientation = 6}).payload)) &&
         ok;

    // Exif segments (APP1 payloads) in both byte orders, with and without a thumbnail
    // directory, the tag as a SHORT and as a LONG, and without it.
    struct ExifSeed {
        const char* name;
        testing_support::ExifFields fields;
    };
    // orientationType 4 is the TIFF LONG type, where SHORT, type 3, is the usual one. ii and mm
    // name the "II" little-endian and "MM" big-endian byte orders.
    const ExifSeed exifSeeds[] = {
        {"ii_orientation_6", {.orientation = 6}},
        {"mm_orientation_8", {.orientation = 8, .bigEndian = true}},
        {"ii_orientation_3_long", {.orientation = 3, .orientationType = 4}},
        {"mm_orientation_5_alone", {.orientation = 5, .bigEndian = true, .thumbnailDirectory = false}},
        {"ii_no_orientation", {.orientationTag = false}},
    };
    // Only the payload is written, without a marker or length, which matches the Exif fuzzer
    // taking an APP1 payload as its whole input.
    for (const ExifSeed& seed : exifSeeds)
        ok = Write(exif + "seed_" + seed.name + ".exif", testing_support::MakeExifSegment(seed.fields).payload) && ok;

    // The text's bytes are written as they stand, with no terminating zero or added line break.
    for (const TextSeed& seed : kTextSeeds)
        ok = Write(settings + "seed_" + seed.name + ".txt", Bytes(seed.text.begin(), seed.text.end())) && ok;

    // A single message covers all failures. The exit status tells a script that at least one file
    // is missing.
    if (!ok) std::fprintf(stderr, "make_corpus: cannot write the corpus files\n");
    return ok ? 0 : 1;
}
