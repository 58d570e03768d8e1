// How long a row of a device-independent bitmap is. Plain C++ (no Windows headers):
// the picture readers that also build on the host for fuzzing use it too.
#pragma once

#include <cstdint>

namespace base {

// Bytes in one row of a DIB: width × bits per pixel, rounded up to whole 32-bit words.
// In 64 bits, so sizes read from a file cannot overflow it.
constexpr std::uint64_t DibRowStride(std::uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace base
