// Picture files in the system's own formats (PNG, GIF, TIFF), made in the test with the
// system's own encoders (the Windows Imaging Component), as the readers meet them.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <vector>

namespace testing_support {

// One frame: 0xAARRGGBB pixels with straight alpha, rows from the top. With a palette
// (at most 256 0xAARRGGBB entries) the pixels are indexes into it instead, and the
// frame is written as 8-bit indexes (what GIF holds).
struct EncodedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> palette;
};

// The file bytes of the frames in the container (GUID_ContainerFormatPng, ...Gif,
// ...Tiff); a container that holds one frame gets the first. Fails the test (and
// returns nothing) when the system cannot encode them.
std::vector<std::uint8_t> EncodeWithSystem(const GUID& container, const std::vector<EncodedFrame>& frames);

// A frame of one colour.
EncodedFrame SolidFrame(int width, int height, std::uint32_t argb);

}  // namespace testing_support
