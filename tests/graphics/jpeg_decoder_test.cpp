// The decoding driver and the JPEG picture against the real libjpeg: the budget and
// the scale it chooses, the limit on scans, pictures that cannot be quantised, input
// pulled from a file, the sink's calls, and running out of memory.
#include "base/handles.h"
#include "graphics/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/text.h"
#include "graphics/jpeg_picture.h"
#include "graphics/pixel_budget.h"
#include "graphics/screen_depth.h"
#include "graphics_seams.h"
#include "jpeg_encoder.h"
#include "support/canvas.h"
#include "support/test_support.h"

namespace {

using graphics::JpegError;
using graphics::JpegPicture;
using Bytes = std::vector<std::uint8_t>;

Bytes Encode(int width, int height, int components, testing_support::JpegOptions options = {}) {
    return testing_support::EncodeJpeg(
        width, height, components,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width * components; ++x) row[x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xFF);
        },
        options);
}

// Offset of the marker FF code; npos when there is none.
std::size_t FindMarker(const Bytes& bytes, int code, std::size_t from = 0) {
    for (std::size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
    return std::string::npos;
}

// A small picture whose frame header claims another size: the data runs out early,
// libjpeg warns and fills in the rest.
Bytes Claiming(Bytes file, int width, int height) {
    std::size_t sof = std::string::npos;
    for (int code : {0xC0, 0xC2, 0xC9, 0xCA})  // baseline, progressive; arithmetic sequential, progressive
        if (sof == std::string::npos) sof = FindMarker(file, code);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    file[sof + 6] = static_cast<std::uint8_t>(height);
    file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    file[sof + 8] = static_cast<std::uint8_t>(width);
    return file;
}

// A progressive greyscale file of exactly `count` scans (count from 1 to 704): the
// DC coefficient first, then single AC coefficients, each sent bit by bit
// (successive approximation from Al = 10 down, the most libjpeg's compressor allows
// for 8-bit samples).
Bytes WithScans(int count) {
    std::vector<testing_support::JpegScan> scans;
    auto band = [&](int k, int scansOfBand) {
        const int al = scansOfBand - 1;
        scans.push_back({{0}, k, k, 0, al});
        for (int a = al; a > 0; --a) scans.push_back({{0}, k, k, a, a - 1});
    };
    const int dc = std::min(count, 11);
    band(0, dc);
    int left = count - dc;
    for (int k = 1; left > 0; ++k) {
        const int n = std::min(left, 11);
        band(k, n);
        left -= n;
    }
    testing_support::JpegOptions options;
    options.scans = scans;
    return Encode(16, 16, 1, options);
}

class Seams : public graphics_testing::TrueColourTest {};

// Rows as the decoder hands them out, one at a time into one buffer, with the calls
// in order.
class RecordingSink : public graphics::JpegRowSink {
public:
    void Prepare(const graphics::JpegLayout& layout) override {
        calls += "P";
        this->layout = layout;
        row.assign(layout.width * layout.bitsPerPixel / 8, 0);
    }
    void Start(std::span<const graphics::JpegColour> palette) override {
        calls += "S";
        colours = palette.size();
    }
    graphics::JpegRowSpace Space(std::uint32_t at) override {
        EXPECT_EQ(at, delivered) << "rows are asked for in order";
        return {row.data(), 0, 1};
    }
    void Decoded(std::uint32_t rows) override {
        EXPECT_EQ(rows, delivered + 1) << "one row per call";
        delivered = rows;
        if (keep) pixels.insert(pixels.end(), row.begin(), row.end());
    }

    std::string calls;
    graphics::JpegLayout layout;
    std::size_t colours = 0;
    std::uint32_t delivered = 0;
    bool keep = true;  // keep the rows in `pixels`
    Bytes row;
    Bytes pixels;
};

// A file pulled through JpegInput's reader in pieces of at most `piece` bytes, and
// rewound through it; with what the decoder asked of it.
struct Pull {
    const Bytes* bytes = nullptr;
    std::size_t piece = SIZE_MAX;
    std::size_t at = 0;
    int rewinds = 0;
    std::size_t bytesRead = 0;

    graphics::JpegInput Input() {
        graphics::JpegInput input;
        input.read = [this](std::uint8_t* buffer, std::size_t size) {
            const std::size_t n = std::min({size, piece, bytes->size() - at});
            std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(at), n, buffer);
            at += n;
            bytesRead += n;
            return n;
        };
        input.rewind = [this] {
            at = 0;
            ++rewinds;
            return true;
        };
        return input;
    }
};

// ---- the budget and the scale ----

// A picture is decoded at full size when its pixels fit the budget, else at the
// largest of libjpeg's reduced scales that fits; the budget counts the output rows
// (3 bytes a pixel, 1 on a palette screen) and, for a progressive file, libjpeg's
// coefficients of the whole picture at full size (2 bytes a sample).

// The bytes a picture's decode adds to the process's working set.
std::size_t DecodeGrowth(JpegPicture& picture) {
    auto workingSet = [] {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    };
    const std::size_t before = workingSet();
    picture.Decode();
    const std::size_t after = workingSet();
    return after - std::min(before, after);
}

// A 16384-row picture whose data ends early: decoded at full size to its last row,
// without failing, while the process grows by far less than the 256 MiB its rows
// would take.
void ExpectEveryRowWithoutTheirMemory(JpegPicture& picture) {
    const std::size_t grown = DecodeGrowth(picture);
    EXPECT_EQ(1, picture.ScaleDenominator());
    EXPECT_EQ(16384, picture.RowsDecoded());
    EXPECT_FALSE(picture.DecodeFailed());
    EXPECT_LT(grown, std::size_t{32} << 20) << "the rows would take 256 MiB";
}

TEST_F(Seams, TheScaleIsTheLargestThatFitsTheBudget) {
    const Bytes grey = Encode(16, 16, 1);
    const Bytes colour = Encode(16, 16, 3);
    const Bytes progressiveColour = Encode(16, 16, 3, {90, true, false, {}});
    const Bytes progressiveGrey = Encode(16, 16, 1, {90, true, false, {}});
    struct Case {
        const char* name;
        Bytes file;
        int screenBits;
        int scale;  // 0: JERR_IMAGE_TOO_BIG at load
    };
    const Case cases[] = {
        {"24 MP colour", Claiming(colour, 6000, 4000), 32, 1},
        {"12000 x 12000 colour: 412 MiB", Claiming(colour, 12000, 12000), 32, 1},
        {"14000 x 14000 colour: 561 MiB", Claiming(colour, 14000, 14000), 32, 2},
        {"16384 x 16384 grey: 2^28 pixels, 768 MiB at 24 bits", Claiming(grey, 16384, 16384), 32, 2},
        {"16384 x 16384 grey on a palette screen: 2^28 pixels, 256 MiB", Claiming(grey, 16384, 16384), 8, 1},
        {"16385 x 16384 grey on a palette screen: past 2^28 pixels", Claiming(grey, 16385, 16384), 8, 2},
        {"32768 x 32768 grey", Claiming(grey, 32768, 32768), 32, 4},
        {"32768 x 32768 grey on a palette screen", Claiming(grey, 32768, 32768), 8, 2},
        {"65500 x 65500 grey", Claiming(grey, 65500, 65500), 32, 8},
        {"65500 x 65500 grey on a palette screen", Claiming(grey, 65500, 65500), 8, 4},
        {"10000 x 10000 colour on a palette screen, two passes", Claiming(colour, 10000, 10000), 8, 1},
        {"12000 x 12000 colour on a palette screen, one pass", Claiming(colour, 12000, 12000), 8, 1},
        {"65500 x 65500 colour on a palette screen, one pass", Claiming(colour, 65500, 65500), 8, 4},
        {"progressive 9000 x 9000 colour: 232 MiB of coefficients", Claiming(progressiveColour, 9000, 9000), 32, 1},
        {"progressive 10000 x 10000 colour: 286 MiB of coefficients", Claiming(progressiveColour, 10000, 10000), 32, 2},
        {"progressive 16384 x 16384 grey: 512 MiB of coefficients", Claiming(progressiveGrey, 16384, 16384), 32, 0},
        {"progressive 30000 x 30000 colour", Claiming(progressiveColour, 30000, 30000), 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto picture = JpegPicture::FromBytes(c.file, {.screenBits = c.screenBits});
            EXPECT_EQ(c.scale, picture->ScaleDenominator());
            EXPECT_FALSE(picture->Decoded());
        } catch (const JpegError& e) {
            EXPECT_EQ(0, c.scale) << "refused";
            EXPECT_EQ(JERR_IMAGE_TOO_BIG, e.Code());
            EXPECT_EQ("JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG), e.Message());
        }
    }
}

// Decoded at a reduced scale, the rows are that scale's: the picture keeps its full
// size for placing it.
TEST_F(Seams, AReducedScaleDecodesFewerRows) {
    const Bytes file = Claiming(Encode(16, 16, 1), 20000, 100);  // 2 M pixels claimed
    graphics::JpegHeader header;
    graphics::JpegInput input;
    input.bytes = file;
    ASSERT_EQ(0, graphics::ReadJpegHeader(input, {}, header));
    EXPECT_EQ(20000u, header.width);
    EXPECT_EQ(1, header.scaleDenominator);

    // The same picture claimed much larger: 1/8 on a true-colour screen.
    const Bytes large = Claiming(Encode(16, 16, 1), 64000, 44800);
    input.bytes = large;
    RecordingSink sink;
    sink.keep = false;
    EXPECT_EQ(0, graphics::DecodeJpeg(input, {}, sink));
    EXPECT_EQ("PS", sink.calls);
    EXPECT_EQ(8, sink.layout.scaleDenominator);
    EXPECT_EQ(8000u, sink.layout.width);
    EXPECT_EQ(5600u, sink.layout.height);
    EXPECT_EQ(24u, sink.layout.bitsPerPixel);
    EXPECT_EQ(5600u, sink.delivered);
    EXPECT_FALSE(graphics::FitsPixelBudget(16000, 11200, 24));  // 1/4 would not have fitted
}

// A file whose data ends long before its last row: the rows after it are all the
// row the decode ended with, kept once and never written, so the picture costs the
// memory of its real rows only; drawn, the rest shows that row.
TEST_F(Seams, RowsAfterTheDataEndsAreNeitherWrittenNorHeld) {
    graphics::PixelMemory::FreeKept();
    // 16 x 16 grey pixels claiming 16384 x 16384: 256 MiB of rows at 8 bits.
    auto picture = JpegPicture::FromBytes(Claiming(Encode(16, 16, 1), 16384, 16384), {.screenBits = 8});
    ExpectEveryRowWithoutTheirMemory(*picture);

    testing_support::Canvas canvas(64, 64);
    picture->Draw(canvas.Dc(), RECT{0, 0, 64, 64});
    for (int y = 1; y < 64; ++y)  // row 0 shows the picture's real top rows
        for (int x = 0; x < 64; ++x) {
            const testing_support::Rgb p = canvas.Pixel(x, y);
            ASSERT_NEAR(128, p.b, 3) << x << "," << y;
            ASSERT_EQ(p.b, p.g);
            ASSERT_EQ(p.b, p.r);
        }
}

// ---- scans ----

TEST_F(Seams, ProgressiveFilesStopAfterTheScanLimit) {
    struct Case {
        int scans;
        int code;
    };
    const int limit = graphics::kJpegScanLimit;
    const int tooMany = graphics::kJpegTooManyScans;
    for (const Case& c : {Case{10, 0}, Case{limit, 0}, Case{limit + 1, tooMany}, Case{704, tooMany}}) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans");
        const Bytes file = WithScans(c.scans);
        std::size_t markers = 0;
        for (std::size_t at = 0; (at = FindMarker(file, 0xDA, at)) != std::string::npos; at += 2) ++markers;
        ASSERT_EQ(static_cast<std::size_t>(c.scans), markers);

        auto picture = JpegPicture::FromBytes(file);  // the header alone is fine
        int code = 0;
        try {
            picture->Decode();
        } catch (const JpegError& e) {
            code = e.Code();
            EXPECT_EQ("JPEG error #" + std::to_string(code), e.Message());
        }
        EXPECT_EQ(c.code, code);
        EXPECT_TRUE(picture->Decoded());
        EXPECT_EQ(c.code == 0 ? 16 : 0, picture->RowsDecoded());
    }
    EXPECT_EQ(1000, graphics::kJpegTooManyScans);
    EXPECT_GE(graphics::kJpegTooManyScans, JMSG_LASTMSGCODE);  // none of libjpeg's own
}

// The scans of a multi-scan file are counted by the blocks they decode, each scan
// whole before libjpeg decodes any of it: files over more blocks than the limit are
// refused as those with too many scans are, whatever the number of their scans. By
// default the limit is kJpegBlockPasses passes over the blocks the budget holds. A
// single-scan file decodes each block once, as its rows need it, and is not counted.
TEST_F(Seams, MultiScanFilesStopAtTheBlockLimit) {
    struct Case {
        const char* name;
        Bytes file;
        std::uint64_t limit;            // 0: the default
        std::uint64_t budgetBytes = 0;  // 0: the program's
        int code;
        bool singleScan = false;
    };
    const int tooMany = graphics::kJpegTooManyScans;
    // 16 x 16 grey: 4 blocks a scan. The budget of 10 blocks' bytes holds its rows (768
    // bytes) and its coefficients (4 blocks of 128 bytes) and no more.
    const std::uint64_t tenBlocks = 10 * 128;
    const std::uint64_t passes = graphics::kJpegBlockPasses;
    const Case cases[] = {
        {"10 scans, 40 blocks, limit 40", WithScans(10), 40, 0, 0},
        {"10 scans, 40 blocks, limit 39", WithScans(10), 39, 0, tooMany},
        {"the first scan is counted too", WithScans(1), 3, 0, tooMany},
        {"default limit: just within", WithScans(static_cast<int>(passes * 10 / 4)), 0, tenBlocks, 0},
        {"default limit: one scan more", WithScans(static_cast<int>(passes * 10 / 4 + 1)), 0, tenBlocks, tooMany},
        {"a single scan is not counted", Encode(64, 64, 1), 1, 0, 0, true},
    };
    static_assert(graphics::kJpegBlockPasses * 10 % 4 == 0, "the default cases need whole scans");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted from the scans' headers before libjpeg decodes any, in memory and
        // pulled alike: a refused file never starts libjpeg's decode (which takes the
        // coefficients' memory and reports its progress).
        for (bool pulled : {false, true}) {
            SCOPED_TRACE(pulled ? "pulled" : "in memory");
            Pull pull{&c.file, 64};
            graphics::JpegInput input;
            if (pulled)
                input = pull.Input();
            else
                input.bytes = c.file;
            graphics::JpegDecodeOptions options;
            options.scanBlockLimit = c.limit;
            if (c.budgetBytes) options.budget.bytes = c.budgetBytes;
            int progress = 0;
            options.clock = [&progress] {
                ++progress;
                return std::uint32_t{0};
            };
            RecordingSink sink;
            EXPECT_EQ(c.code, graphics::DecodeJpeg(input, options, sink));
            EXPECT_EQ(1, sink.layout.scaleDenominator);
            EXPECT_EQ(c.code == 0 ? sink.layout.height : 0u, sink.delivered);
            if (c.code == tooMany) {
                EXPECT_EQ("P", sink.calls) << "prepared, then refused";
                EXPECT_EQ(0, progress) << "libjpeg started decoding";
            }
            // A pulled multi-scan file is read through for the count, then again from its
            // start; a refused one needs no second read.
            if (pulled) EXPECT_EQ(c.singleScan ? 0 : c.code == tooMany ? 1 : 2, pull.rewinds);
        }
    }
}

// A pulled multi-scan file needs a way back to its start for the count: without one,
// or when it fails, the file is not decoded. A single-scan file is decoded as it comes.
TEST_F(Seams, APulledMultiScanFileIsNotDecodedWithoutItsRewind) {
    const Bytes progressive = WithScans(3);
    const Bytes baseline = Encode(16, 16, 1);
    for (const Bytes* file : {&progressive, &baseline}) {
        const bool multi = file == &progressive;
        SCOPED_TRACE(multi ? "progressive" : "baseline");
        for (int way = 0; way < 2; ++way) {
            Pull pull{file};
            graphics::JpegInput input = pull.Input();
            if (way == 0)
                input.rewind = nullptr;
            else
                input.rewind = [] { return false; };
            RecordingSink sink;
            EXPECT_EQ(multi ? JERR_FILE_READ : 0, graphics::DecodeJpeg(input, {}, sink));
            EXPECT_EQ(multi ? 0u : 16u, sink.delivered);
        }
    }
}

// The count from a file's scan headers is the count of libjpeg's own scans (each
// scan's MCUs times the blocks of an MCU, as libjpeg reaches it): interleaved scans of
// whole MCUs, sizes that do not fill their last MCU, chroma at half or full
// resolution. The least limit that lets a file through is that count, in memory and
// pulled in pieces of any size.
TEST_F(Seams, ScansCountedFromTheirHeadersAsLibjpegReachesThem) {
    testing_support::JpegOptions progressive;
    progressive.progressive = true;
    testing_support::JpegOptions progressiveFull = progressive;
    progressiveFull.fullChroma = true;
    const Bytes files[] = {Encode(37, 29, 3, progressive), Encode(40, 24, 3, progressiveFull),
                           Encode(19, 13, 1, progressive), Encode(100, 7, 3, progressive)};
    for (const Bytes& file : files) {
        // libjpeg's own scans, through its buffered-image mode.
        std::uint64_t libjpegBlocks = 0;
        {
            jpeg_decompress_struct c{};
            jpeg_error_mgr err{};
            c.err = jpeg_std_error(&err);
            jpeg_create_decompress(&c);
            jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
            ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&c, TRUE));
            c.buffered_image = TRUE;
            jpeg_start_decompress(&c);
            int scan = 0;
            for (;;) {
                if (c.input_scan_number != scan) {
                    scan = c.input_scan_number;
                    libjpegBlocks += std::uint64_t{c.MCUs_per_row} * c.MCU_rows_in_scan * c.blocks_in_MCU;
                }
                const int got = jpeg_consume_input(&c);
                if (got == JPEG_REACHED_EOI || got == JPEG_SUSPENDED) break;
            }
            jpeg_destroy_decompress(&c);
        }
        SCOPED_TRACE(libjpegBlocks);
        ASSERT_GT(libjpegBlocks, 1u);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
            for (bool pulled : {false, true}) {
                if (!pulled && piece != SIZE_MAX) continue;
                SCOPED_TRACE(pulled ? "pulled in pieces of " + std::to_string(piece) : "in memory");
                auto decode = [&](std::uint64_t limit) {
                    Pull pull{&file, piece};
                    graphics::JpegInput input;
                    if (pulled)
                        input = pull.Input();
                    else
                        input.bytes = file;
                    graphics::JpegDecodeOptions options;
                    options.scanBlockLimit = limit;
                    RecordingSink sink;
                    sink.keep = false;
                    return graphics::DecodeJpeg(input, options, sink);
                };
                EXPECT_EQ(0, decode(libjpegBlocks));
                EXPECT_EQ(graphics::kJpegTooManyScans, decode(libjpegBlocks - 1));
            }
        }
    }
}

// ---- data that ends early, in arithmetic coding ----

// The arithmetic decoder says nothing when the data ends (it decodes zeros from
// there): a file claiming far more rows than its data holds, with its end-of-image
// marker or cut before it, ends its decode as a Huffman-coded one does: the rows after
// the data's end are the row the decode ended with, never written nor held.
TEST_F(Seams, ArithmeticDataThatEndsEarlyEndsTheDecodeToo) {
    testing_support::JpegOptions arithmetic;
    arithmetic.arithmetic = true;
    // 16 x 16 grey pixels claiming 16384 x 16384: 256 MiB of rows at 8 bits.
    const Bytes claiming = Claiming(Encode(16, 16, 1, arithmetic), 16384, 16384);
    ASSERT_EQ(0xD9, claiming.back());
    const Bytes cut(claiming.begin(), claiming.end() - 2);
    for (const Bytes* file : {&claiming, &cut}) {
        SCOPED_TRACE(file == &cut ? "cut before its end-of-image marker" : "with its end-of-image marker");
        graphics::PixelMemory::FreeKept();
        auto picture = JpegPicture::FromBytes(*file, {.screenBits = 8});
        ExpectEveryRowWithoutTheirMemory(*picture);

        testing_support::Canvas canvas(64, 64);
        picture->Draw(canvas.Dc(), RECT{0, 0, 64, 64});
        for (int y = 2; y < 64; ++y)  // row 0 shows the picture's real top rows
            for (int x = 0; x < 64; ++x) ASSERT_EQ(canvas.Pixel(x, 1), canvas.Pixel(x, y)) << x << "," << y;
    }
}

// Where a complete arithmetic-coded file's data ends before its last rows (a flat end
// costs next to nothing in arithmetic coding, and the encoder leaves off the zeros at
// the end of its data), the rows are still exactly those the same picture gives
// Huffman-coded: the coefficients are the same, only their coding differs.
TEST_F(Seams, AFlatEndOfAnArithmeticFileDecodesAsItsHuffmanTwin) {
    const int width = 64, height = 512;
    auto encode = [&](bool arithmeticCoding, int components) {
        testing_support::JpegOptions options;
        options.arithmetic = arithmeticCoding;
        return testing_support::EncodeJpeg(
            width, height, components,
            [&](int y, unsigned char* row) {
                for (int x = 0; x < width * components; ++x)
                    row[x] =
                        static_cast<unsigned char>(y < 24 ? (x * 37 + y * 11) & 0xFF : 200 - 40 * (x % components));
            },
            options);
    };
    for (int components : {1, 3}) {
        for (bool palette : {false, true}) {
            SCOPED_TRACE(std::to_string(components) + (palette ? " components, palette" : " components"));
            graphics::JpegDecodeOptions options;
            options.palette = palette;
            RecordingSink huffman, arithmetic;
            const Bytes huffmanFile = encode(false, components), arithmeticFile = encode(true, components);
            graphics::JpegInput input;
            input.bytes = huffmanFile;
            ASSERT_EQ(0, graphics::DecodeJpeg(input, options, huffman));
            input.bytes = arithmeticFile;
            ASSERT_EQ(0, graphics::DecodeJpeg(input, options, arithmetic));
            EXPECT_EQ(static_cast<std::uint32_t>(height), arithmetic.delivered);
            EXPECT_TRUE(huffman.pixels == arithmetic.pixels);
        }
    }
}

// ---- what can be quantised ----

// Quantised output only for greyscale and colour pictures; anything else (two
// components here, CMYK) fails with libjpeg's code for a conversion it does not do,
// on a palette screen as on a true-colour one.
TEST_F(Seams, OnlyGreyAndColourPicturesAreQuantised) {
    // Two components: a greyscale file with a second component added to its frame
    // and its scan (the scan data itself then runs short, which libjpeg only warns of).
    Bytes twoComponents = Encode(8, 8, 1);
    {
        const std::size_t sof = FindMarker(twoComponents, 0xC0);
        twoComponents[sof + 3] += 3;  // length
        twoComponents[sof + 9] = 2;   // components
        twoComponents.insert(twoComponents.begin() + static_cast<std::ptrdiff_t>(sof + 13), {2, 0x11, 0});
        const std::size_t sos = FindMarker(twoComponents, 0xDA);
        twoComponents[sos + 3] += 2;
        twoComponents[sos + 4] = 2;
        twoComponents.insert(twoComponents.begin() + static_cast<std::ptrdiff_t>(sos + 7), {2, 0x00});
    }
    struct Case {
        const char* name;
        Bytes file;
        int screenBits;
        int code;
        int colours;  // table entries at 8 bits; 0 for 24 bits
    };
    const Case cases[] = {
        {"two components, palette screen", twoComponents, 8, JERR_CONVERSION_NOTIMPL, 0},
        {"two components, true-colour screen", twoComponents, 32, JERR_CONVERSION_NOTIMPL, 0},
        {"greyscale, palette screen", Encode(8, 8, 1), 8, 0, -1},
        {"colour, palette screen", Encode(8, 8, 3), 8, 0, -1},
        {"colour, true-colour screen", Encode(8, 8, 3), 32, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(c.file, {.screenBits = c.screenBits});
        int code = 0;
        try {
            picture->Decode();
        } catch (const JpegError& e) {
            code = e.Code();
        }
        EXPECT_EQ(c.code, code);
        if (c.code != 0) continue;
        const BITMAPINFOHEADER& header = picture->GetDib().Info()->bmiHeader;
        if (c.colours == 0) {
            EXPECT_EQ(24, header.biBitCount);
        } else {
            EXPECT_EQ(8, header.biBitCount);
            EXPECT_GT(header.biClrUsed, 0u);
            EXPECT_LE(header.biClrUsed, 236u);
        }
    }
}

// ---- the input ----

// Pulled through `read` in small pieces, a file decodes to the same rows as from
// memory; an empty one and a cut one fail and warn as libjpeg's own sources do.
TEST_F(Seams, PulledInputDecodesLikeBytesInMemory) {
    const Bytes file = Encode(37, 29, 3, {90, true, false, {}});
    graphics::JpegInput memory;
    memory.bytes = file;
    RecordingSink expected;
    ASSERT_EQ(0, graphics::DecodeJpeg(memory, {}, expected));
    ASSERT_EQ(29u, expected.delivered);

    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100000}}) {
        SCOPED_TRACE(piece);
        Pull pull{&file, piece};
        RecordingSink sink;
        EXPECT_EQ(0, graphics::DecodeJpeg(pull.Input(), {}, sink));
        EXPECT_EQ(expected.pixels, sink.pixels);
    }

    const Bytes empty;
    Pull pullEmpty{&empty, 10};
    RecordingSink none;
    EXPECT_EQ(JERR_INPUT_EMPTY, graphics::DecodeJpeg(pullEmpty.Input(), {}, none));
    EXPECT_EQ("", none.calls);

    const Bytes cut(file.begin(), file.end() - 300);
    Pull pullCut{&cut, 64};
    RecordingSink rest;
    EXPECT_EQ(0, graphics::DecodeJpeg(pullCut.Input(), {}, rest));  // a warning only
    EXPECT_EQ(29u, rest.delivered);
}

// A file larger than what is read into memory stays open, shut to writers, until
// its picture is decoded; then it is let go.
TEST_F(Seams, ALargeFileIsReadAsDecodedAndHeldUntilThen) {
    const Bytes jpeg = Encode(40, 24, 3);
    Bytes file = jpeg;
    file.resize(graphics::PictureFile::kWholeFileLimit + 4096, 0x5A);  // data after the end of the image
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("большая.jpg", file);

    auto writable = [&] {
        return base::FileHandle(CreateFileW(base::Widen(path).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr))
            .Valid();
    };
    auto large = JpegPicture::LoadFromFile(path);
    EXPECT_EQ(40, large->Width());
    EXPECT_FALSE(writable());
    large->Decode();
    EXPECT_TRUE(writable());

    auto small = JpegPicture::FromBytes(jpeg);
    small->Decode();
    const graphics::DibView a = large->GetDib(), b = small->GetDib();
    ASSERT_EQ(a.bits.size(), b.bits.size());
    EXPECT_TRUE(std::equal(a.bits.begin(), a.bits.end(), b.bits.begin()));
    EXPECT_TRUE(std::equal(a.info.begin(), a.info.end(), b.info.begin(), b.info.end()));
}

// ---- the sink ----

TEST_F(Seams, TheSinkHearsOfTheLayoutAndThePaletteBeforeTheRows) {
    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette" : "24 bits");
        const Bytes file = Encode(21, 13, 3);
        graphics::JpegInput input;
        input.bytes = file;
        graphics::JpegDecodeOptions options;
        options.palette = palette;
        RecordingSink sink;
        ASSERT_EQ(0, graphics::DecodeJpeg(input, options, sink));
        EXPECT_EQ("PS", sink.calls);
        EXPECT_EQ(21u, sink.layout.width);
        EXPECT_EQ(13u, sink.layout.height);
        EXPECT_EQ(1, sink.layout.scaleDenominator);
        EXPECT_EQ(palette ? 8u : 24u, sink.layout.bitsPerPixel);
        EXPECT_EQ(13u, sink.delivered);
        EXPECT_EQ(palette, sink.colours > 0);
        EXPECT_LE(sink.colours, 236u);
    }

    // A sink that throws ends the decode; the exception goes on.
    struct Refusing : RecordingSink {
        void Prepare(const graphics::JpegLayout&) override { throw std::runtime_error("no room"); }
    } refusing;
    const Bytes file = Encode(8, 8, 3);
    graphics::JpegInput input;
    input.bytes = file;
    EXPECT_THROW(graphics::DecodeJpeg(input, {}, refusing), std::runtime_error);
}

// ---- out of memory ----

// Running out of memory while decoding (here: in the redraw a progress report asks
// for) ends the decode for good: one JPEG error with libjpeg's code for it, the rows
// decoded so far stay and are drawn, and later draws neither decode nor fail again.
TEST_F(Seams, RunningOutOfMemoryIsFinal) {
    auto picture = JpegPicture::FromBytes(Encode(480, 1600, 3));
    DWORD now = 1000;
    int reads = 0;
    picture->SetTickSource([&] {
        ++reads;
        return now += 200;
    });
    picture->SetIncrementalRedraw([] { throw std::bad_alloc(); });

    testing_support::Canvas canvas(48, 160);

    int errors = 0;
    for (int paint = 0; paint < 3; ++paint) {
        try {
            picture->Draw(canvas.Dc(), RECT{0, 0, 48, 160});
        } catch (const JpegError& e) {
            ++errors;
            EXPECT_EQ(JERR_OUT_OF_MEMORY, e.Code());
        }
        if (paint == 0) reads = 0;
    }
    EXPECT_EQ(1, errors);
    EXPECT_EQ(0, reads);  // no decode after the first
    EXPECT_TRUE(picture->Decoded());
    EXPECT_TRUE(picture->DecodeFailed());
    const int rows = picture->RowsDecoded();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 1600);
    EXPECT_NE(testing_support::Canvas::kUntouched, canvas.Pixel(0, 0));  // the decoded top is drawn
    EXPECT_EQ((testing_support::Rgb{0, 0, 0}), canvas.Pixel(0, 159));    // the rest black
}

// ---- cancelling ----

// A decode read ahead that is no longer wanted ends at the first check after its
// cancel: between two strips of rows, and inside the scans a multi-scan file reads in
// before its first row; for a file in memory and a pulled one alike. What the sink
// got stays got; the next decode of the same file (without a cancel) is whole.
TEST_F(Seams, ACancelEndsTheDecodeAtItsNextCheck) {
    struct Case {
        const char* name;
        bool progressive;
        bool pulled;
        int askedBeforeCancel;  // the checks answered "go on" first
    };
    const Bytes single = Encode(64, 512, 3);
    testing_support::JpegOptions progressive;
    progressive.progressive = true;
    const Bytes multi = Encode(64, 512, 3, progressive);
    for (const Case& c : {Case{"single scan, early", false, false, 1}, Case{"single scan, late", false, false, 200},
                          Case{"single scan, pulled", false, true, 50}, Case{"progressive", true, false, 10},
                          Case{"progressive, pulled", true, true, 10}}) {
        SCOPED_TRACE(c.name);
        const Bytes& file = c.progressive ? multi : single;
        Pull pull;
        pull.bytes = &file;
        const graphics::JpegInput input = c.pulled ? pull.Input() : graphics::JpegInput{file, {}, {}};
        RecordingSink sink;
        sink.keep = false;
        graphics::JpegDecodeOptions options;
        int asked = 0;
        int askedAfterCancel = 0;
        std::uint32_t rowsAtCancel = 0;
        options.cancelled = [&] {
            if (asked >= c.askedBeforeCancel) {
                if (asked == c.askedBeforeCancel)
                    rowsAtCancel = sink.delivered;
                else
                    ++askedAfterCancel;
            }
            return ++asked > c.askedBeforeCancel;
        };
        EXPECT_THROW(graphics::DecodeJpeg(input, options, sink), graphics::DecodeCancelled);
        EXPECT_EQ(asked, c.askedBeforeCancel + 1);
        EXPECT_EQ(askedAfterCancel, 0);
        EXPECT_EQ(sink.delivered, rowsAtCancel) << "no row after the cancel";
        EXPECT_LT(sink.delivered, 512u);
        if (c.progressive) {
            EXPECT_EQ(sink.delivered, 0u) << "ended while the scans were read in";
        }

        RecordingSink whole;
        whole.keep = false;
        pull.at = 0;
        EXPECT_EQ(graphics::DecodeJpeg(c.pulled ? pull.Input() : graphics::JpegInput{file, {}, {}}, {}, whole), 0);
        EXPECT_EQ(whole.delivered, 512u);
    }
}

// A picture read ahead decodes for its target without drawing; cancelled, it is as
// undecoded as before and the next preparation (or draw) decodes it whole.
TEST_F(Seams, APictureCancelledWhilePreparedStaysUndecoded) {
    auto picture = JpegPicture::FromBytes(Encode(64, 512, 3));
    const RECT dest{0, 0, 64, 512};
    int asked = 0;
    EXPECT_THROW(picture->Prepare(dest, [&] { return ++asked > 5; }), graphics::DecodeCancelled);
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(picture->Decoded());
    EXPECT_TRUE(picture->GetDib().Empty());
    EXPECT_EQ(picture->PixelBytes(dest), std::uint64_t{64 * 3} * 512);

    picture->Prepare(dest, [] { return false; });
    EXPECT_TRUE(picture->Decoded());
    EXPECT_FALSE(picture->DecodeFailed());
    EXPECT_EQ(picture->RowsDecoded(), 512);
    EXPECT_EQ(picture->PixelBytes(dest), std::uint64_t{64 * 3} * 512);
}

// With smoothing a picture prepared for a small target decodes reduced, as its first
// draw there would, and says so in the bytes it holds before and after.
TEST_F(Seams, APicturePreparedWithSmoothingDecodesForItsTarget) {
    graphics::DrawOptions drawing;
    drawing.smoothing = true;
    auto picture = JpegPicture::FromBytes(Encode(640, 480, 3), drawing);
    const RECT dest{0, 0, 80, 60};
    EXPECT_EQ(picture->PixelBytes(dest), std::uint64_t{80 * 3} * 60);
    picture->Prepare(dest, {});
    EXPECT_TRUE(picture->Decoded());
    EXPECT_EQ(picture->ScaleDenominator(), 8);
    EXPECT_EQ(picture->RowsDecoded(), 60);
}

}  // namespace
