// The pixel budget every decoded picture is held to: 512 MiB of pixel data (rows
// padded to 4 bytes) and 2^28 pixels, both at once.
#include "graphics/pixel_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using graphics::FitsPixelBudget;
using graphics::PixelBudget;

// All ones, the largest 64-bit side; the cases that use it check that width times height, and the
// padded row times height, are not let wrap round to a small product that would fit.
constexpr std::uint64_t kMax = ~std::uint64_t{0};

// One call's arguments and its expected answer; name is streamed into a failure message so a
// failing row can be identified.
struct BudgetCase {
    const char* name;
    std::uint64_t width;
    std::uint64_t height;
    unsigned bpp;
    bool fits;
};

// Each pair of cases sits at an edge: the last size that fits, then one pixel, column or row more.
// At 24 bits, 13377 wide pads to 40132-byte rows, which is 536,845,764 bytes over 13377 rows and
// fits; 13378 wide pads to 40136 bytes, which is 536,899,272 bytes and does not, with far fewer
// than 2^28 pixels.
TEST(PixelBudget, ProgramBudgetLimitsBytesAndPixels) {
    const BudgetCase cases[] = {
        {"2^28 pixels at 8 bits (256 MiB)", 16384, 16384, 8, true},
        {"2^28 pixels at 4 bits", 16384, 16384, 4, true},
        {"2^28 + 16384 pixels at 4 bits (128 MiB)", 16384, 16385, 4, false},
        {"2^28 pixels at 16 bits: exactly 512 MiB", 16384, 16384, 16, true},
        {"one more row at 16 bits", 16384, 16385, 16, false},
        {"largest square at 24 bits", 13377, 13377, 24, true},
        {"one column more at 24 bits (padding counts)", 13378, 13377, 24, false},
        {"largest square at 32 bits", 11585, 11585, 32, true},
        {"one column more at 32 bits", 11586, 11585, 32, false},
        {"one row of 2^28 pixels", std::uint64_t{1} << 28, 1, 1, true},
        {"one row of 2^28 + 1 pixels", (std::uint64_t{1} << 28) + 1, 1, 1, false},
        {"one column of 2^28 + 1 pixels", 1, (std::uint64_t{1} << 28) + 1, 1, false},
        {"32,768 squared at 4 bits: exactly 512 MiB but 2^30 pixels", 32768, 32768, 4, false},
        {"23,168 squared at 8 bits: under 512 MiB", 23168, 23168, 8, false},
        {"65,500 squared at 24 bits", 65500, 65500, 24, false},
        {"5 x 67,108,867 at 4 bits", 5, 67108867, 4, false},
        {"14,483,240 x 30 at 8 bits", 14483240, 30, 8, false},
        {"2^31 - 1 squared at 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, 32, false},
        {"largest 64-bit sides", kMax, kMax, 32, false},
        {"largest 64-bit width, one row", kMax, 1, 1, false},
        {"zero width", 0, kMax, 32, true},
        {"zero height", kMax, 0, 32, true},
        {"one pixel", 1, 1, 32, true},
    };
    for (const BudgetCase& c : cases) {
        EXPECT_EQ(c.fits, FitsPixelBudget(c.width, c.height, c.bpp)) << c.name;
        // The call without a budget must answer as the call given kPixelBudget does.
        EXPECT_EQ(c.fits, FitsPixelBudget(c.width, c.height, c.bpp, graphics::kPixelBudget)) << c.name;
    }
}

TEST(PixelBudget, AnotherBudgetLimitsTheSameWay) {
    // Pixels bind here: 100 bytes leave room for any of these sizes, so only the count of 10
    // pixels decides.
    const PixelBudget fewPixels{100, 10};  // bytes, pixels
    const BudgetCase pixelCases[] = {
        {"10 pixels in a row of 12 bytes", 10, 1, 8, true}, {"11 pixels in a row", 11, 1, 8, false},
        {"10 pixels in 5 rows of 4 bytes", 2, 5, 8, true},  {"12 pixels in 4 rows", 3, 4, 8, false},
        {"10 pixels at 32 bits: 40 bytes", 5, 2, 32, true}, {"no pixels at all", 0, 0, 8, true},
    };
    for (const BudgetCase& c : pixelCases)
        EXPECT_EQ(c.fits, FitsPixelBudget(c.width, c.height, c.bpp, fewPixels)) << c.name;

    // Bytes bind here, on padded rows: 2 pixels at 24 bits take 6 bytes and pad to 8. Three such
    // rows make 24 bytes and fit, so the byte limit is inclusive.
    const PixelBudget fewBytes{24, 1000};
    const BudgetCase byteCases[] = {
        {"2 rows of 8 bytes", 2, 2, 24, true},
        {"3 rows of 8 bytes: exactly 24", 2, 3, 24, true},
        {"4 rows of 8 bytes", 2, 4, 24, false},
        {"2 rows of 3 pixels, 12 bytes each with padding", 3, 2, 24, true},
        {"3 rows of 3 pixels: 27 bytes, 36 with padding", 3, 3, 24, false},
        {"2 rows of 5 pixels: 30 bytes, 32 with padding", 5, 2, 24, false},
        {"1 row of 192 pixels at 1 bit", 192, 1, 1, true},
        {"1 row of 193 pixels at 1 bit (28 bytes)", 193, 1, 1, false},
    };
    for (const BudgetCase& c : byteCases)
        EXPECT_EQ(c.fits, FitsPixelBudget(c.width, c.height, c.bpp, fewBytes)) << c.name;

    // An empty picture fits even a zero budget, and any picture with a pixel does not.
    const PixelBudget nothing{0, 0};
    EXPECT_FALSE(FitsPixelBudget(1, 1, 1, nothing));
    EXPECT_TRUE(FitsPixelBudget(0, 1, 1, nothing));
}

TEST(PixelBudget, RowBytesArePaddedToFourBytes) {
    struct RowCase {
        std::uint64_t width;
        unsigned bpp;
        std::uint64_t bytes;
    };
    // Each triple is width, bits per pixel, and padded row bytes, so 33 pixels at 1 bit need 33
    // bits and round up to two 4-byte words. A zero width needs no bytes at all.
    const RowCase cases[] = {{1, 1, 4},  {32, 1, 4},         {33, 1, 8},         {7, 4, 4},  {9, 4, 8},   {3, 8, 4},
                             {5, 8, 8},  {1, 16, 4},         {3, 16, 8},         {1, 24, 4}, {3, 24, 12}, {5, 24, 16},
                             {1, 32, 4}, {11585, 32, 46340}, {13378, 24, 40136}, {0, 24, 0}};
    for (const RowCase& c : cases)
        EXPECT_EQ(c.bytes, base::DibRowStride(c.width, c.bpp)) << c.width << " pixels at " << c.bpp << " bits";
}

}  // namespace
