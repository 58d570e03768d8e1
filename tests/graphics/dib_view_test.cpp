// The one reading of a BITMAPINFO's layout: where the masks and the colour table lie
// for every header size, how many table entries are named and held, and what is refused.
#include "graphics/dib_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/dib.h"

namespace {

// One row of the table: the info to build and what ReadDibLayout should report for it. The fields
// from masksAt on keep their defaults in refused rows and are never compared there.
struct LayoutCase {
    const char* name;
    LONG width, height;
    unsigned bits;
    DWORD compression;
    DWORD headerSize;   // biSize; the info is at least that long
    DWORD coloursUsed;  // biClrUsed
    int after;          // bytes after the header (masks, table); negative: the header is cut
    // Expected; a refused info expects nothing else.
    bool accepted;
    // Offsets are in bytes from the start of the info. tableNamed comes from biClrUsed, or from 1
    // << bits when that is 0. tableHeld is how many of those entries fit in the bytes present: "1
    // bit, table cut short" names 2 but has 4 bytes, so it holds 1. The stride is a row rounded up
    // to 4 bytes: 5 pixels × 3 bytes = 15 → 16; 9 pixels at 4 bits = 5 bytes → 8.
    std::uint64_t masksAt = 0, tableAt = 0, tableNamed = 0, tableHeld = 0, stride = 0;
    bool bottomUp = true;
};

// Builds an info whose biSize may disagree with the bytes present, so each refusal can be reached
// on its own.
std::vector<std::uint8_t> InfoOf(const LayoutCase& c) {
    BITMAPINFOHEADER h = base::DibHeader(c.width, c.height, c.bits, c.compression, c.coloursUsed);
    h.biSize = c.headerSize;
    // At least sizeof h, so the memcpy of the full 40-byte struct fits even when biSize claims 12;
    // bytes past 40 stay zero.
    std::vector<std::uint8_t> info(std::max<std::size_t>(c.headerSize, sizeof h) + 8, 0);
    std::memcpy(info.data(), &h, sizeof h);
    // Going through int lets a negative `after` shorten the info: 108 + (-1) gives 107 bytes, one
    // short of what biSize claims.
    info.resize(static_cast<std::size_t>(static_cast<int>(std::max<std::size_t>(c.headerSize, sizeof h)) + c.after));
    return info;
}

TEST(DibLayout, PartsAndRefusals) {
    // With a 108-byte header the masks still sit at 40, inside the header, and the table moves to
    // 108. With a 40-byte header the 12 mask bytes push the table to 52.
    const std::vector<LayoutCase> cases = {
        {"24 bits, bottom-up", 5, 3, 24, BI_RGB, 40, 0, 0, true, 40, 40, 0, 0, 16},
        {"24 bits, top-down", 5, -3, 24, BI_RGB, 40, 0, 0, true, 40, 40, 0, 0, 16, false},
        {"bit fields after a 40-byte header", 3, 2, 16, BI_BITFIELDS, 40, 0, 12, true, 40, 52, 0, 0, 8},
        {"bit fields inside a 108-byte header", 3, 2, 32, BI_BITFIELDS, 108, 0, 0, true, 40, 108, 0, 0, 12},
        {"8 bits, full table", 2, 2, 8, BI_RGB, 40, 0, 1024, true, 40, 40, 256, 256, 4},
        {"8 bits, 3 entries used", 2, 2, 8, BI_RGB, 40, 3, 12, true, 40, 40, 3, 3, 4},
        {"4 bits after a 124-byte header", 9, 1, 4, BI_RGB, 124, 0, 64, true, 40, 124, 16, 16, 8},
        {"1 bit, table cut short", 9, 1, 1, BI_RGB, 40, 0, 4, true, 40, 40, 2, 1, 4},
        {"1 bit, more entries named than indexes", 9, 1, 1, BI_RGB, 40, 200, 800, true, 40, 40, 200, 200, 4},
        {"bit fields without their masks", 3, 2, 16, BI_BITFIELDS, 40, 0, 8, false},
        {"bit fields at 24 bits", 3, 2, 24, BI_BITFIELDS, 40, 0, 12, false},
        {"RLE8", 3, 2, 8, BI_RLE8, 40, 0, 1024, false},
        {"2 bits", 3, 2, 2, BI_RGB, 40, 0, 16, false},
        {"zero width", 0, 2, 24, BI_RGB, 40, 0, 0, false},
        {"zero height", 3, 0, 24, BI_RGB, 40, 0, 0, false},
        {"the least height", 3, LONG_MIN, 24, BI_RGB, 40, 0, 0, false},
        {"a header shorter than 40 bytes", 3, 2, 24, BI_RGB, 12, 0, 0, false},
        {"a header longer than the info", 3, 2, 24, BI_RGB, 108, 0, -1, false},
    };
    for (const LayoutCase& c : cases) {
        const std::vector<std::uint8_t> info = InfoOf(c);
        const std::optional<graphics::DibLayout> layout = graphics::ReadDibLayout(info);
        // ASSERT ends the whole test at the first row whose acceptance differs, since its
        // remaining fields would mean nothing.
        ASSERT_EQ(layout.has_value(), c.accepted) << c.name;
        if (!layout) continue;
        EXPECT_EQ(layout->masksAt, c.masksAt) << c.name;
        EXPECT_EQ(layout->tableAt, c.tableAt) << c.name;
        EXPECT_EQ(layout->tableNamed, c.tableNamed) << c.name;
        EXPECT_EQ(layout->tableHeld, c.tableHeld) << c.name;
        EXPECT_EQ(layout->stride, c.stride) << c.name;
        EXPECT_EQ(layout->bottomUp, c.bottomUp) << c.name;
        EXPECT_EQ(layout->width, static_cast<std::uint64_t>(c.width)) << c.name;
        // Only accepted rows get here, so the LONG_MIN row is never negated.
        EXPECT_EQ(layout->height, static_cast<std::uint64_t>(c.height < 0 ? -c.height : c.height)) << c.name;
    }
    // Too short for a header at all.
    EXPECT_FALSE(graphics::ReadDibLayout(std::vector<std::uint8_t>(39, 0)));
}

TEST(DibLayout, InfoBytesAreReadBackAsPut) {
    struct Colour {
        std::uint8_t red, green, blue;
    };
    const std::vector<Colour> colours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const std::vector<RGBQUAD> table = graphics::ColourTable(std::span<const Colour>(colours));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].rgbRed, 4);
    EXPECT_EQ(table[1].rgbGreen, 5);
    EXPECT_EQ(table[1].rgbBlue, 6);

    // Three colours used and no masks: the table must follow the 40-byte header byte for byte.
    const std::vector<std::uint8_t> paletted = graphics::DibInfoBytes(base::DibHeader(4, 4, 8, BI_RGB, 3), {}, table);
    const auto layout = graphics::ReadDibLayout(paletted);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->tableHeld, 3u);
    EXPECT_EQ(std::memcmp(paletted.data() + layout->tableAt, table.data(), 3 * sizeof(RGBQUAD)), 0);

    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    const std::vector<std::uint8_t> fields =
        graphics::DibInfoBytes(base::DibHeader(4, -4, 16, BI_BITFIELDS), masks, {});
    const auto fieldsLayout = graphics::ReadDibLayout(fields);
    ASSERT_TRUE(fieldsLayout);
    EXPECT_FALSE(fieldsLayout->bottomUp);
    // 52 bytes is the 40-byte header plus three 4-byte masks, with no table.
    EXPECT_EQ(fields.size(), 52u);
    EXPECT_EQ(std::memcmp(fields.data() + fieldsLayout->masksAt, masks, sizeof masks), 0);
}

// A channel of any width widened to 8 bits: its bits repeated until they fill 8, the
// top 8 taken. Every channel's top value is 255 and 0 is 0, whatever the width; 8 bits
// or more give their top 8.
TEST(WidenChannel, RepeatsTheBitsToFillEightAndTakesTheTopEight) {
    using graphics::WidenChannel;
    static_assert(WidenChannel(1, 1) == 0xFF);
    static_assert(WidenChannel(0, 0) == 0);
    for (unsigned bits = 1; bits <= 32; ++bits) {
        SCOPED_TRACE(bits);
        // At 32 bits, 1u << 32 would shift past the type's width, so the all-ones value is written
        // out.
        const std::uint32_t top = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        EXPECT_EQ(255, WidenChannel(top, bits));
        EXPECT_EQ(0, WidenChannel(0, bits));
    }
    const struct {
        std::uint32_t value;
        unsigned bits;
        int widened;
    } cases[] = {
        {1, 2, 0x55}, {2, 2, 0xAA},    {5, 3, 0xB6},     {1, 3, 0x24},    {3, 5, 0x18}, {16, 5, 0x84},
        {3, 6, 0x0C}, {0x80, 8, 0x80}, {1020, 10, 0xFF}, {512, 10, 0x80}, {3, 10, 0},   {0xABCD, 16, 0xAB},
    };
    // Worked examples: 5 of 3 bits is 101, repeated as 101101101, top 8 = 10110110 = 0xB6. 3 of 5
    // bits is 00011, repeated as 0001100011, top 8 = 0x18. 3 of 10 bits keeps only its top 8 bits,
    // 00000000, so it widens to 0.
    for (const auto& c : cases) EXPECT_EQ(c.widened, WidenChannel(c.value, c.bits)) << c.value << " of " << c.bits;
}

}  // namespace
