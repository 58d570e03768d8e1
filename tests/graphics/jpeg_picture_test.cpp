// The JPEG picture against the real libjpeg and real GDI: fixtures are compressed
// here with libjpeg's own compressor, decoded pictures are drawn into a 32-bit DIB
// section and read back pixel by pixel.
#include "graphics/jpeg_picture.h"
#include "jpeg_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "graphics/screen_depth.h"
#include "graphics_seams.h"
#include "jpeg_fixtures.h"
#include "support/canvas.h"
#include "support/test_support.h"

namespace {

using graphics::JpegError;
using graphics::JpegPicture;
using Bytes = std::vector<std::uint8_t>;
using jpeg_fixtures::EncodeJpeg;
using testing_support::Canvas;
using testing_support::Near;
using testing_support::Rgb;

// ---- fixtures made with libjpeg's compressor ----

// The 3 x 2 colour picture and its greyscale sibling.
const Rgb k3x2[2][3] = {{{220, 30, 30}, {30, 200, 40}, {40, 50, 210}},
                        {{230, 220, 40}, {30, 200, 210}, {250, 250, 250}}};
const int kGrey3x2[2][3] = {{10, 70, 130}, {160, 200, 245}};

Bytes Colour3x2() {
    return EncodeJpeg(3, 2, false, [](int x, int y) { return k3x2[y][x]; }, {100});
}
Bytes Grey3x2() {
    return EncodeJpeg(3, 2, true, [](int x, int y) { return Rgb{kGrey3x2[y][x], 0, 0}; }, {100});
}

// Horizontal bands of 32 rows, blue and red by turns: flat blocks that survive
// compression and show which rows hold what.
const Rgb kBlue{30, 30, 200};
const Rgb kRed{200, 30, 30};
const Rgb kGrey128{128, 128, 128};  // what libjpeg fills in where the data ran out
Rgb Band(int y) { return (y / 32) % 2 ? kRed : kBlue; }
constexpr int kBandsWidth = 64;
constexpr int kBandsHeight = 256;
Bytes Bands(bool progressive = false) {
    return EncodeJpeg(kBandsWidth, kBandsHeight, false, [](int, int y) { return Band(y); }, {95, progressive});
}

// Offset of the marker FF code at or after from; npos when there is none.
std::size_t FindMarker(const Bytes& bytes, int code, std::size_t from = 0) {
    for (std::size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
    return std::string::npos;
}

// Offset of the entropy-coded data that follows the scan header at sos.
std::size_t ScanData(const Bytes& bytes, std::size_t sos) { return sos + 2 + (bytes[sos + 2] << 8 | bytes[sos + 3]); }

// Offset halfway through the first scan's data.
std::size_t MiddleOfFirstScan(const Bytes& bytes) {
    const std::size_t data = ScanData(bytes, FindMarker(bytes, 0xDA));
    return data + (FindMarker(bytes, 0xD9, data) - data) / 2;
}

const BITMAPINFOHEADER& Header(const graphics::DibView& dib) { return dib.Info()->bmiHeader; }

// ---- the seams: a true-colour screen and the real clock unless a test says otherwise ----

class JpegPictureTest : public graphics_testing::TrueColourTest {
protected:
    // A clock for a picture (SetTickSource) that moves step ms at every reading and
    // counts the readings.
    graphics::TickSource SlowClock(DWORD step, std::function<void(DWORD)> onRead = {}) {
        return [this, step, onRead] {
            now_ += step;
            ++reads_;
            if (onRead) onRead(now_);
            return now_;
        };
    }
    DWORD now_ = 100000;
    int reads_ = 0;
};

// ---- load ----

TEST_F(JpegPictureTest, LoadReadsOnlyTheHeader) {
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        bool greyscale;
    };
    const Case cases[] = {
        {"colour 3x2", Colour3x2(), 3, 2, false},
        {"greyscale 3x2", Grey3x2(), 3, 2, true},
        {"progressive bands", Bands(true), kBandsWidth, kBandsHeight, false},
        {"2x2 chroma",
         EncodeJpeg(37, 11, false,
                    [](int x, int y) {
                        return Rgb{x * 6, y * 20, 99};
                    },
                    {75, false, false}),
         37, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(c.file);
        EXPECT_EQ(picture->Width(), c.width);
        EXPECT_EQ(picture->Height(), c.height);
        EXPECT_EQ(picture->Greyscale(), c.greyscale);
        EXPECT_FALSE(picture->Decoded());
        EXPECT_TRUE(picture->GetDib().Empty());
        EXPECT_EQ(picture->RowsDecoded(), 0);
    }
}

TEST_F(JpegPictureTest, LoadFromFileReadsTheFileAndPassesOpenErrorsOn) {
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("Картинка.jpg", Colour3x2());
    auto picture = JpegPicture::LoadFromFile(path);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Height(), 2);

    const std::string missing = dir.Path() + "\\нет.jpg";
    try {
        JpegPicture::LoadFromFile(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const base::FileOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
}

TEST_F(JpegPictureTest, HeaderThatLibjpegRejectsRaisesJpegErrorWithItsCode) {
    const Bytes good = Bands();
    const std::size_t sof = FindMarker(good, 0xC0);
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        int code;
    };
    const Case cases[] = {
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}, JERR_NO_SOI},
        {"a BMP", Bytes{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0}, JERR_NO_SOI},
        {"empty", Bytes{}, JERR_INPUT_EMPTY},
        {"start of image only", Bytes{0xFF, 0xD8}, JERR_NO_IMAGE},
        {"cut before the scan", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(FindMarker(good, 0xDA))),
         JERR_SOF_NO_SOS},
        {"frame of height 0", with(sof + 5, {0, 0}), JERR_EMPTY_IMAGE},
        {"12-bit samples", with(sof + 4, {12}), JERR_BAD_PRECISION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            JpegPicture::FromBytes(c.file);
            ADD_FAILURE() << "loaded";
        } catch (const JpegError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(c.code));
        }
    }

    // The same through a file on disk.
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("text.jpg", std::string("hello"));
    try {
        JpegPicture::LoadFromFile(path);
        ADD_FAILURE() << "a text file loaded";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(JERR_NO_SOI));
    }
}

// ---- decoding ----

TEST_F(JpegPictureTest, FirstDrawDecodesTo24BitsWithTheRightColours) {
    struct Case {
        const char* name;
        Bytes file;
        Rgb expected[2][3];
    };
    const Case cases[] = {
        {"colour", Colour3x2(), {{k3x2[0][0], k3x2[0][1], k3x2[0][2]}, {k3x2[1][0], k3x2[1][1], k3x2[1][2]}}},
        {"greyscale",
         Grey3x2(),
         {{{10, 10, 10}, {70, 70, 70}, {130, 130, 130}}, {{160, 160, 160}, {200, 200, 200}, {245, 245, 245}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(c.file);
        Canvas canvas(3, 2);
        picture->Draw(canvas.Dc(), canvas.Rect());

        EXPECT_TRUE(picture->Decoded());
        EXPECT_FALSE(picture->DecodeFailed());
        EXPECT_EQ(picture->RowsDecoded(), 2);
        const graphics::DibView dib = picture->GetDib();
        ASSERT_FALSE(dib.Empty());
        EXPECT_EQ(Header(dib).biBitCount, 24);
        EXPECT_EQ(Header(dib).biWidth, 3);
        EXPECT_EQ(Header(dib).biHeight, 2);  // bottom-up
        EXPECT_EQ(Header(dib).biClrUsed, 0u);
        EXPECT_EQ(dib.bits.size(), 2u * 12u);  // 9 bytes of pixels padded to 12
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
                EXPECT_TRUE(Near(canvas.Pixel(x, y), c.expected[y][x], 6));
                // The DIB itself: BGR, bottom row first.
                const std::uint8_t* p = dib.bits.data() + (1 - y) * 12 + 3 * x;
                EXPECT_TRUE(Near({p[2], p[1], p[0]}, c.expected[y][x], 6));
            }
    }
}

TEST_F(JpegPictureTest, PaletteOutputHasAtMost236ColoursFromTheQuantiser) {
    struct Case {
        const char* name;
        Bytes file;
        int screenBits;
        bool greys;  // every colour table entry is a grey
    };
    // (Greyscale pictures on a true-colour screen become 8 bits only in a BMP file:
    // bmp_file_test.cpp.)
    const Case cases[] = {
        {"colour on an 8-bit screen", Colour3x2(), 8, false},
        {"greyscale on an 8-bit screen", Grey3x2(), 8, true},
        {"greyscale on a 4-bit screen", Grey3x2(), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(c.file, {.screenBits = c.screenBits});
        picture->Decode();

        const graphics::DibView dib = picture->GetDib();
        ASSERT_FALSE(dib.Empty());
        const BITMAPINFOHEADER& header = Header(dib);
        EXPECT_EQ(header.biBitCount, 8);
        EXPECT_EQ(header.biHeight, 2);
        EXPECT_GT(header.biClrUsed, 0u);
        EXPECT_LE(header.biClrUsed, 236u);
        ASSERT_EQ(dib.info.size(), sizeof(BITMAPINFOHEADER) + header.biClrUsed * sizeof(RGBQUAD));
        ASSERT_EQ(dib.bits.size(), 2u * 4u);
        const RGBQUAD* table = dib.Info()->bmiColors;
        if (c.greys)
            for (DWORD i = 0; i < header.biClrUsed; ++i) {
                EXPECT_EQ(table[i].rgbRed, table[i].rgbGreen) << "entry " << i;
                EXPECT_EQ(table[i].rgbRed, table[i].rgbBlue) << "entry " << i;
            }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
                const std::uint8_t index = dib.bits[static_cast<std::size_t>(1 - y) * 4 + x];
                ASSERT_LT(index, header.biClrUsed);
                const Rgb expected =
                    picture->Greyscale() ? Rgb{kGrey3x2[y][x], kGrey3x2[y][x], kGrey3x2[y][x]} : k3x2[y][x];
                EXPECT_TRUE(Near({table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue}, expected, 12));
            }

        // Drawn on the pretended screen, the palette colours come out.
        Canvas canvas(3, 2);
        picture->Draw(canvas.Dc(), canvas.Rect());
        const std::uint8_t index = dib.bits[4];  // top-left pixel
        EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue}));
    }
}

TEST_F(JpegPictureTest, LaterDrawsUseTheRetainedPictureWithoutDecodingAgain) {
    // The progress callback reads the clock: a decode shows as clock readings.
    struct Case {
        const char* name;
        bool decodeFirst;  // Decode() before the first draw, as the wallpaper does
    };
    for (const Case& c : {Case{"first draw decodes", false}, Case{"Decode() then draw", true}}) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(Bands());
        picture->SetTickSource(SlowClock(1));
        Canvas canvas(kBandsWidth, kBandsHeight);
        if (c.decodeFirst) {
            picture->Decode();
            EXPECT_TRUE(picture->Decoded());
            EXPECT_EQ(canvas.Pixel(0, 0), Canvas::kUntouched);  // Decode draws nothing
        }
        picture->Draw(canvas.Dc(), canvas.Rect());
        const int decodeReads = reads_;
        EXPECT_GT(decodeReads, 0);
        const std::uint8_t* bits = picture->GetDib().bits.data();
        const auto first = canvas.Pixels();
        EXPECT_TRUE(Near(canvas.Pixel(10, 16), kBlue, 6));
        EXPECT_TRUE(Near(canvas.Pixel(10, 48), kRed, 6));

        canvas.Fill(Canvas::kUntouched);
        picture->Draw(canvas.Dc(), canvas.Rect());
        picture->Decode();
        EXPECT_EQ(reads_, decodeReads);
        EXPECT_EQ(picture->GetDib().bits.data(), bits);
        EXPECT_EQ(canvas.Pixels(), first);
        reads_ = 0;
    }
}

TEST_F(JpegPictureTest, DamagedImageDataDrawsWhatDecodedAndFailsOnlyAtTheFirstDraw) {
    const Bytes bands = Bands();
    const std::size_t middle = MiddleOfFirstScan(bands);
    auto insert = [&](std::initializer_list<std::uint8_t> bytes) {
        Bytes b = bands;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(middle), bytes);
        return b;
    };
    // Three codes of length 1 in the first Huffman table: the counts still add up,
    // but no prefix code has them.
    Bytes badTable = bands;
    {
        std::uint8_t* counts = &badTable[FindMarker(badTable, 0xC4) + 5];
        int total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i], counts[i] = 0;
        counts[0] = 3;
        counts[15] = static_cast<std::uint8_t>(total - 3);
    }
    const Bytes progressive = Bands(true);
    const std::size_t secondScan = FindMarker(progressive, 0xDA, FindMarker(progressive, 0xDA) + 2);
    Bytes unknownComponent = progressive;
    unknownComponent[secondScan + 5] = 0x77;  // component selector of the second scan
    const std::size_t laterTable = FindMarker(progressive, 0xC4, secondScan);
    std::size_t lastScan = secondScan;
    for (std::size_t s; (s = FindMarker(progressive, 0xDA, lastScan + 2)) != std::string::npos;) lastScan = s;
    const std::size_t lastData = ScanData(progressive, lastScan);
    const std::size_t lastMiddle = lastData + (FindMarker(progressive, 0xD9, lastData) - lastData) / 2;

    enum Shows { kAllBands, kTopBandsThenGrey, kNothingDecoded };
    struct Case {
        const char* name;
        Bytes file;
        int code;  // 0: libjpeg only warns
        Shows shows;
    };
    const Case cases[] = {
        // Cut short: libjpeg warns, supplies an end and fills the rest in grey.
        {"cut in the middle of the scan", Bytes(bands.begin(), bands.begin() + static_cast<std::ptrdiff_t>(middle)), 0,
         kTopBandsThenGrey},
        // A restart marker where none is due ends the data of the scan; skipped at the end.
        {"stray restart marker in the scan", insert({0xFF, 0xD3}), 0, kTopBandsThenGrey},
        // An undefined marker also ends the data; reading the markers after the
        // image then fails.
        {"undefined marker in the scan", insert({0xFF, 0x02}), JERR_UNKNOWN_MARKER, kTopBandsThenGrey},
        // Tables are checked when the decode starts, before any row.
        {"damaged Huffman table", badTable, JERR_BAD_HUFF_TABLE, kNothingDecoded},
        // A progressive file is read whole before its first row.
        {"progressive scan of an unknown component", unknownComponent, JERR_BAD_COMPONENT_ID, kNothingDecoded},
        {"progressive cut inside a later table",
         Bytes(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(laterTable + 10)),
         JERR_BAD_HUFF_TABLE, kNothingDecoded},
        {"progressive cut inside the last scan",
         Bytes(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(lastMiddle)), 0, kAllBands},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<JpegPicture> picture;
        ASSERT_NO_THROW(picture = JpegPicture::FromBytes(c.file));
        Canvas canvas(kBandsWidth, kBandsHeight);

        int code = 0;
        try {
            picture->Draw(canvas.Dc(), canvas.Rect());
        } catch (const JpegError& e) {
            code = e.Code();
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(code));
        }
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(picture->Decoded());
        EXPECT_EQ(picture->DecodeFailed(), c.code != 0);
        EXPECT_EQ(picture->RowsDecoded(), c.shows == kNothingDecoded ? 0 : kBandsHeight);

        // What decoded is on the canvas, also when the draw failed.
        for (int y = 16; y < kBandsHeight; y += 32) {
            SCOPED_TRACE("row " + std::to_string(y));
            const Rgb pixel = canvas.Pixel(kBandsWidth / 2, y);
            switch (c.shows) {
            case kAllBands: EXPECT_TRUE(Near(pixel, Band(y), 8)); break;
            case kTopBandsThenGrey:
                if (y < kBandsHeight / 4) {
                    EXPECT_TRUE(Near(pixel, Band(y), 8));
                } else if (y >= kBandsHeight * 3 / 4) {
                    EXPECT_TRUE(Near(pixel, kGrey128, 2));
                }
                break;
            case kNothingDecoded:
                EXPECT_EQ(pixel, (Rgb{0, 0, 0}));  // rows never decoded are black
                break;
            }
        }

        // Later draws show the same without an error.
        const auto first = canvas.Pixels();
        canvas.Fill(Canvas::kUntouched);
        EXPECT_NO_THROW(picture->Draw(canvas.Dc(), canvas.Rect()));
        EXPECT_EQ(canvas.Pixels(), first);
        EXPECT_NO_THROW(picture->Decode());
    }
}

// ---- incremental display ----

// Pictures for the progress reports: bands of three bright colours. The tall one
// has the 2x2 chroma cameras write (libjpeg hands out 2 rows per call, now and then
// 4), the short one full chroma (1 row per call).
constexpr int kTallWidth = 480;
constexpr int kTallHeight = 1600;
const Rgb kTallBands[] = {{230, 80, 80}, {80, 200, 80}, {80, 80, 230}};
Rgb TallBand(int y) { return kTallBands[(y / 64) % 3]; }
Bytes Tall(int height = kTallHeight, bool fullChroma = false) {
    return EncodeJpeg(kTallWidth, height, false, [](int, int y) { return TallBand(y); }, {90, false, fullChroma});
}

TEST_F(JpegPictureTest, RedrawRequestsFollowTheProgressRuleAndShowTheRowsSoFar) {
    const Bytes tall = Tall();
    const Bytes shortOne = Tall(100, true);
    struct Case {
        const char* name;
        const Bytes& file;
        int height;
        DWORD step;  // ms the clock moves per reading
        bool redraws;
    };
    const Case cases[] = {
        {"tall, 100 ms", tall, kTallHeight, 100, true},
        {"tall, 200 ms", tall, kTallHeight, 200, true},
        {"tall, 500 ms", tall, kTallHeight, 500, true},
        {"tall, 1000 ms", tall, kTallHeight, 1000, true},
        // Each report 600 ms after the last, i.e. 3 rows later: never enough rows.
        {"short, 200 ms", shortOne, 100, 200, false},
        // Each report 600 ms after the last, now 4 rows later: a redraw every time.
        {"short, 150 ms", shortOne, 100, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = JpegPicture::FromBytes(c.file);
        Canvas canvas(kTallWidth, c.height);

        struct Reading {
            DWORD time;
            int rows;
            bool operator==(const Reading&) const = default;
        };
        std::vector<Reading> readings, redraws;
        JpegPicture* p = picture.get();
        picture->SetTickSource(SlowClock(c.step, [&](DWORD now) { readings.push_back({now, p->RowsDecoded()}); }));
        picture->SetIncrementalRedraw([&] {
            const int rows = p->RowsDecoded();
            redraws.push_back({now_, rows});
            EXPECT_FALSE(p->Decoded());
            // Back into the picture, as the view does: it draws, it does not decode.
            canvas.Fill(Canvas::kUntouched);
            p->Draw(canvas.Dc(), canvas.Rect());
            p->Decode();
            EXPECT_EQ(p->RowsDecoded(), rows);
            ASSERT_GT(rows, 0);
            ASSERT_LT(rows, c.height);
            const Rgb last = canvas.Pixel(kTallWidth / 2, rows - 1);
            EXPECT_GE(std::max({last.r, last.g, last.b}), 150) << "row " << rows - 1 << " " << ToString(last);
            EXPECT_EQ(canvas.Pixel(kTallWidth / 2, rows), (Rgb{0, 0, 0})) << "row " << rows;
        });
        picture->Draw(canvas.Dc(), canvas.Rect());

        // The rule, applied to the clock readings (one per progress call of libjpeg):
        // the first reading starts the clock; a report needs 500 ms since the last
        // one and a new whole percentage (rows done of all rows, one output pass);
        // it redraws when 4 or more rows came since the previous report.
        std::vector<Reading> expected;
        int reports = 0;
        ASSERT_FALSE(readings.empty());
        DWORD last = readings.front().time;
        int lastPercent = -1;
        int rowsAtReport = 0;
        for (std::size_t i = 1; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            const int percent = r.rows * 100 / c.height;
            if (r.time - last < 500 || percent == lastPercent) continue;
            ++reports;
            last = r.time;
            lastPercent = percent;
            if (r.rows - rowsAtReport >= 4) expected.push_back(r);
            rowsAtReport = r.rows;
        }
        EXPECT_GT(reports, 3);
        EXPECT_EQ(redraws, expected);
        EXPECT_EQ(!redraws.empty(), c.redraws) << redraws.size() << " redraws";
        for (std::size_t i = 1; i < redraws.size(); ++i) {
            EXPECT_GE(redraws[i].time - redraws[i - 1].time, 500u);
            EXPECT_GE(redraws[i].rows - redraws[i - 1].rows, 4);
        }

        EXPECT_TRUE(picture->Decoded());
        EXPECT_EQ(picture->RowsDecoded(), c.height);
        for (int y = 32; y < c.height; y += 64)
            EXPECT_TRUE(Near(canvas.Pixel(kTallWidth / 2, y), TallBand(y), 8)) << "row " << y;
    }
}

TEST_F(JpegPictureTest, WithoutARedrawRequestNothingIsDrawnBeforeTheDecodeEnds) {
    auto picture = JpegPicture::FromBytes(Tall());
    int redraws = 0;
    picture->SetIncrementalRedraw([&] { ++redraws; });
    picture->SetIncrementalRedraw(nullptr);
    picture->SetTickSource(SlowClock(200));
    Canvas canvas(kTallWidth, kTallHeight);
    picture->Draw(canvas.Dc(), canvas.Rect());
    EXPECT_GT(reads_, 10);  // the progress calls ran
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(Near(canvas.Pixel(kTallWidth / 2, kTallHeight - 32), TallBand(kTallHeight - 32), 8));
}

TEST_F(JpegPictureTest, RedrawRequestThatThrowsLeavesThePictureUndecoded) {
    auto picture = JpegPicture::FromBytes(Tall());
    picture->SetIncrementalRedraw([] { throw std::runtime_error("view gone"); });
    picture->SetTickSource(SlowClock(200));
    Canvas canvas(kTallWidth, kTallHeight);
    try {
        picture->Draw(canvas.Dc(), canvas.Rect());
        ADD_FAILURE() << "the redraw's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "view gone");
    }
    EXPECT_FALSE(picture->Decoded());
    EXPECT_TRUE(picture->GetDib().Empty());
    EXPECT_EQ(picture->RowsDecoded(), 0);
    EXPECT_EQ(canvas.Pixel(0, 0), Canvas::kUntouched);

    // The next draw starts over.
    picture->SetIncrementalRedraw(nullptr);
    picture->Draw(canvas.Dc(), canvas.Rect());
    EXPECT_TRUE(picture->Decoded());
    EXPECT_FALSE(picture->DecodeFailed());
    EXPECT_EQ(picture->RowsDecoded(), kTallHeight);
    EXPECT_TRUE(Near(canvas.Pixel(kTallWidth / 2, 32), TallBand(32), 8));
}

}  // namespace
