// What the fuzz targets share: the budget they decode within and how they report a
// broken promise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graphics/pixel_budget.h"

namespace fuzz {

// Budgets far below the program's, so that a small file claiming a large picture is
// refused, or decoded at a reduced scale, in microseconds rather than after hundreds
// of megabytes of zero-filling or decoding. Between them and the program's budget
// lies the same code with larger numbers; the program's own budget is tested in
// tests/graphics. A JPEG pixel costs far more than a BMP one.
inline constexpr graphics::PixelBudget kBmpBudget{std::uint64_t{4} << 20, std::uint64_t{1} << 20};
inline constexpr graphics::PixelBudget kJpegBudget{std::uint64_t{1} << 20, std::uint64_t{1} << 18};

// A finding: the reader did not keep a promise it makes to its callers.
inline void Require(bool condition, const char* promise) {
    if (condition) return;
    std::fprintf(stderr, "fuzz target: broken promise: %s\n", promise);
    std::abort();
}

}  // namespace fuzz
