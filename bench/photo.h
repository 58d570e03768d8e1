// The large JPEG the benchmarks decode.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
        if (!WriteWholeFile(photo, bytes) || !WriteWholeFile(tiny, EncodePhoto(8, 8, 90))) Fail(name, "cannot write " + dir);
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
