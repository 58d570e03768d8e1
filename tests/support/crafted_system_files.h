// The crafted files of the system's picture formats (tests/graphics/fixtures/crafted),
// built into the tests that link zorvane_crafted_fixtures: each function returns one
// file's bytes.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> Crafted_bomb_png_100000x100000_compressed_zeros();
std::vector<std::uint8_t> Crafted_huge_screen_gif_65535x65535_16x16_frame();
std::vector<std::uint8_t> Crafted_cut_tiff_20000x20000_rgb_strips();
std::vector<std::uint8_t> Crafted_sys1_dds_width_ff000008_383b();
std::vector<std::uint8_t> Crafted_sys2_ico_height_30000040_4286b();

namespace testing_support {

struct CraftedSystemFile {
    const char* name;  // the name it is given on disk
    std::vector<std::uint8_t> (*bytes)();
};

// The four whose headers declare sizes far past the pixel budget.
inline constexpr CraftedSystemFile kCraftedPastTheBudget[] = {
    {"sys1.dds", Crafted_sys1_dds_width_ff000008_383b},
    {"sys2.ico", Crafted_sys2_ico_height_30000040_4286b},
    {"bomb.png", Crafted_bomb_png_100000x100000_compressed_zeros},
    {"cut.tif", Crafted_cut_tiff_20000x20000_rgb_strips},
};

}  // namespace testing_support
