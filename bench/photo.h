// The large JPEG the benchmarks decode.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_support.h"
#include "jpeg_encoder.h"

namespace bench {

// A photograph stand-in: smooth colour fields (bilinear over a coarse random grid),
// a few hard-edged shapes and fine grain, so that the file has the entropy of a
// camera picture rather than of a flat test card.
inline std::vector<std::uint8_t> EncodePhoto(int width, int height, int quality) {
    std::uint32_t seed = 12345;
    auto random = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    constexpr int kCell = 250;
    const int gw = width / kCell + 2, gh = height / kCell + 2;
    std::vector<float> grid(static_cast<std::size_t>(gw) * gh * 3);
    for (float& g : grid) g = static_cast<float>(random() % 256);

    return testing_support::EncodeJpeg(
        width, height, 3,
        [&](int y, unsigned char* row) {
            const int gy = y / kCell;
            const float fy = static_cast<float>(y % kCell) / kCell;
            for (int x = 0; x < width; ++x) {
                const int gx = x / kCell;
                const float fx = static_cast<float>(x % kCell) / kCell;
                const bool shape = ((x / 370 + y / 290) % 5 == 0) && ((x + 2 * y) % 900 < 450);
                const int grain = static_cast<int>(random() % 17) - 8;
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](int cx, int cy) { return grid[(static_cast<std::size_t>(cy) * gw + cx) * 3 + k]; };
                    float v = (at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx) * (1 - fy) +
                              (at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx) * fy;
                    if (shape) v = 255 - v;
                    row[3 * static_cast<std::size_t>(x) + k] =
                        static_cast<unsigned char>(std::clamp(static_cast<int>(v) + grain, 0, 255));
                }
            }
        },
        {quality, false, false, {}});
}

// libjpeg alone decoding a file with the program's settings (floating-point IDCT,
// block smoothing, blue-green-red rows) at 1/scale, row by row: into `pixels` (rows from
// the top) when given, else each row into one buffer, as djpeg does.
inline void DecodeLikeTheProgram(const std::vector<std::uint8_t>& file, unsigned scale = 1,
                                 std::vector<std::uint8_t>* pixels = nullptr) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_FLOAT;
    d.do_block_smoothing = TRUE;
    d.out_color_space = JCS_EXT_BGR;
    d.scale_num = 1;
    d.scale_denom = scale;
    jpeg_start_decompress(&d);
    const std::size_t stride = std::size_t{3} * d.output_width;
    std::vector<JSAMPLE> row(stride);
    if (pixels) pixels->assign(stride * d.output_height, 0);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[] = {pixels ? pixels->data() + stride * d.output_scanline : row.data()};
        jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

// What the JPEG benchmarks start from: the djpeg.exe to compare with (argument 1,
// else the one given), the rounds to count (argument 2, else 5), and a temporary
// folder of their own holding the photo-like picture and an 8 x 8 one, removed with
// them at the end.
struct PhotoBench {
    static constexpr int kWidth = 6000;
    static constexpr int kHeight = 4000;

    PhotoBench(int argc, char** argv, const char* name, const char* defaultDjpeg)
        : djpeg(argc > 1 ? argv[1] : defaultDjpeg), rounds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5) {
        std::replace(djpeg.begin(), djpeg.end(), '/', '\\');
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "zorvane-" + name + "-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        photo = dir + "\\photo.jpg";
        tiny = dir + "\\tiny.jpg";
        std::printf("%s: making a %d x %d photo-like JPEG (quality 90) ...\n", name, kWidth, kHeight);
        std::fflush(stdout);
        bytes = EncodePhoto(kWidth, kHeight, 90);
        if (!WriteWholeFile(photo, bytes) || !WriteWholeFile(tiny, EncodePhoto(8, 8, 90)))
            Fail(name, "cannot write " + dir);
        std::printf("  %s, %.1f MB; djpeg: %s\n", photo.c_str(), bytes.size() / 1048576.0, djpeg.c_str());
    }
    ~PhotoBench() {
        DeleteFileA(photo.c_str());
        DeleteFileA(tiny.c_str());
        RemoveDirectoryA(dir.c_str());
    }
    PhotoBench(const PhotoBench&) = delete;
    PhotoBench& operator=(const PhotoBench&) = delete;

    std::string djpeg;
    int rounds;
    std::string dir;
    std::string photo;
    std::string tiny;
    std::vector<std::uint8_t> bytes;
};

}  // namespace bench
