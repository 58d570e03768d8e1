// JPEG files made in memory with libjpeg's compressor, for tests, benchmarks and the
// fuzz corpus. Plain C++: the host build that writes the fuzz corpus uses it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testing_support {

// One scan of a progressive file: its components (indexes), its band of coefficients
// (Ss to Se) and its successive approximation bits (Ah, Al), as libjpeg's jpeg_scan_info.
struct JpegScan {
    std::vector<int> components;
    int Ss = 0, Se = 0, Ah = 0, Al = 0;
};

struct JpegOptions {
    int quality = 95;
    bool progressive = false;
    bool fullChroma = false;      // 1x1 sampling for every component; off: libjpeg's 2x2 chroma
    std::vector<JpegScan> scans;  // a progressive file with exactly these scans; empty: libjpeg's own
    int restartRows = 0;          // a restart marker after every this many MCU rows; 0: none
    bool arithmetic = false;      // arithmetic coding instead of Huffman
};

// fillRow(y, row) writes row y: width × components samples (R, G, B; grey; or C, M,
// Y, K for 4 components, written with an Adobe marker).
std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components,
                                     const std::function<void(int y, unsigned char* row)>& fillRow,
                                     JpegOptions options = {});

// A colour JPEG of one colour, given as 0x00BBGGRR (a COLORREF).
std::vector<std::uint8_t> SolidJpeg(int width, int height, std::uint32_t colour);

}  // namespace testing_support
