// Smooth scaling against plain stretching, for a 24-megapixel photo in a 480 x 360
// window (tools/bench.sh smoothing).
//
//   bench_smoothing [rounds]
//
// Makes the 6000 x 4000 photo-like JPEG of the other benchmarks and, round by round,
// times the first paint of a freshly loaded picture (load and first Draw, placed
// proportionally and centred as the view places it, 480 x 320):
//   plain      smoothing off: decoded at full size, each target pixel the one under it;
//              twice: after a smoothing paint its rows take fresh memory (as when the
//              pictures' sizes change), the second time the rows of the first
//   smoothing  smoothing on: decoded at the largest scale that covers the target (1/8
//              here), then averaged; twice, the second counted
// and libjpeg alone decoding the file at full size and at 1/8, and prints the medians
// and the ratios (goal: smoothing <= 0.25 x plain).
//
// Then the quality: the mean absolute error, over every channel of every shown pixel,
// against the exact box-filter reduction of the full picture (each target pixel the
// area-weighted average of the 12.5 x 12.5 source pixels it covers, computed in
// doubles), for plain stretching, for smoothing, and for GDI's own HALFTONE stretch
// of the full decoded picture (what the program would get from the system instead of
// its own filter), with the time that stretch takes.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dib.h"
#include "bench_support.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/screen_depth.h"
#include "graphics/stretch_dib.h"
#include "photo.h"
#include "support/canvas.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 360;

using bench::Median;
using bench::Now;
using testing_support::Canvas;

[[noreturn]] void Fail(const std::string& what) { bench::Fail("bench_smoothing", what); }

// libjpeg alone decoding the file at 1/scale.
double DecodeAlone(const std::vector<std::uint8_t>& file, unsigned scale) {
    const double start = Now();
    bench::DecodeLikeTheProgram(file, scale);
    return Now() - start;
}

// Weights of the source pixels each of `target` pixels covers, along one direction.
std::vector<std::vector<std::pair<int, double>>> BoxWeights(int source, int target) {
    std::vector<std::vector<std::pair<int, double>>> weights(static_cast<std::size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int d = 0; d < target; ++d) {
        const double begin = d * scale, end = (d + 1) * scale;
        for (int s = static_cast<int>(begin); s < source && s < end; ++s)
            weights[d].push_back({s, (std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s))) / scale});
    }
    return weights;
}

// The exact box-filter reduction of the full picture to width x height, as doubles.
std::vector<double> BoxReduce(const std::vector<std::uint8_t>& full, int width, int height) {
    const auto across = BoxWeights(kWidth, width), down = BoxWeights(kHeight, height);
    std::vector<double> rows(std::size_t{3} * width * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x)
            for (const auto& [s, w] : across[x])
                for (int c = 0; c < 3; ++c)
                    rows[std::size_t{3} * width * y + 3 * x + c] +=
                        w * full[std::size_t{3} * kWidth * y + 3 * std::size_t(s) + c];
    std::vector<double> out(std::size_t{3} * width * height);
    for (int y = 0; y < height; ++y)
        for (const auto& [s, w] : down[y])
            for (int i = 0; i < 3 * width; ++i)
                out[std::size_t{3} * width * y + i] += w * rows[std::size_t{3} * width * s + i];
    return out;
}

double MeanAbsoluteError(const Canvas& canvas, const RECT& dest, const std::vector<double>& reference) {
    const int width = dest.right - dest.left;
    double sum = 0;
    for (int y = dest.top; y < dest.bottom; ++y) {
        const std::uint8_t* row = canvas.Row(y);  // blue, green, red, unused
        for (int x = dest.left; x < dest.right; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::fabs(row[4 * x + c] -
                                 reference[std::size_t{3} * width * (y - dest.top) + 3 * (x - dest.left) + c]);
    }
    return sum / (3.0 * width * (dest.bottom - dest.top));
}

// Load and first draw of the file, smoothing on or off (drawing.smoothing).
double FirstPaint(const std::string& path, HDC dc, const RECT& dest, const graphics::DrawOptions& drawing, int& scale) {
    const double start = Now();
    std::unique_ptr<graphics::JpegPicture> picture = graphics::JpegPicture::LoadFromFile(path, drawing);
    picture->Draw(dc, dest);
    GdiFlush();
    const double time = Now() - start;
    scale = picture->ScaleDenominator();
    return time;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int screenBits = graphics::ReadScreenDepth();
    const graphics::DrawOptions plainWay{.smoothing = false, .screenBits = screenBits};
    const graphics::DrawOptions smoothWay{.smoothing = true, .screenBits = screenBits};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "zorvane-smoothing-" + std::to_string(GetCurrentProcessId()) + ".jpg";
    std::printf("bench_smoothing: making a %d x %d photo-like JPEG (quality 90) ...\n", kWidth, kHeight);
    std::fflush(stdout);
    const std::vector<std::uint8_t> file = bench::EncodePhoto(kWidth, kHeight, 90);
    if (!bench::WriteWholeFile(path, file)) Fail("cannot write " + path);

    const bench::BenchWindow window(L"bench_smoothing", kWindowWidth, kWindowHeight);
    if (!window) Fail("cannot create the window");
    const RECT dest = bench::PlaceCentred(kWidth, kHeight, kWindowWidth, kWindowHeight);
    std::printf("  window %d x %d, picture placed at %ld,%ld-%ld,%ld; screen %d bits per pixel\n", kWindowWidth,
                kWindowHeight, dest.left, dest.top, dest.right, dest.bottom, screenBits);
    const HDC dc = window.Dc();
    std::vector<double> plainTimes, reusedTimes, smoothTimes, fullAlone, eighthAlone;
    int plainScale = 0, smoothScale = 0;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms caches and is not counted
        const double plain = FirstPaint(path, dc, dest, plainWay, plainScale);
        const double reused = FirstPaint(path, dc, dest, plainWay, plainScale);
        FirstPaint(path, dc, dest, smoothWay, smoothScale);
        const double smooth = FirstPaint(path, dc, dest, smoothWay, smoothScale);
        const double full = DecodeAlone(file, 1), eighth = DecodeAlone(file, 8);
        if (round > 0) {
            plainTimes.push_back(plain), reusedTimes.push_back(reused), smoothTimes.push_back(smooth);
            fullAlone.push_back(full), eighthAlone.push_back(eighth);
        }
    }
    const double plain = Median(plainTimes), reused = Median(reusedTimes), smooth = Median(smoothTimes);
    std::printf(
        "  first paint, medians of %d rounds: plain (decoded at 1/%d) %.1f ms in fresh memory, %.1f ms in "
        "reused memory; smoothing (decoded at 1/%d) %.1f ms\n",
        rounds, plainScale, plain, reused, smoothScale, smooth);
    std::printf("  ratio smoothing / plain: %.3f against fresh memory, %.3f against reused (goal <= 0.25)\n",
                smooth / plain, smooth / reused);
    std::printf("  libjpeg alone: full size %.1f ms, 1/8 %.1f ms (%.3f: every coefficient is still Huffman-decoded)\n",
                Median(fullAlone), Median(eighthAlone), Median(eighthAlone) / Median(fullAlone));

    // Quality against the exact box filter.
    const int width = dest.right - dest.left, height = dest.bottom - dest.top;
    std::vector<std::uint8_t> full;
    bench::DecodeLikeTheProgram(file, 1, &full);
    const std::vector<double> reference = BoxReduce(full, width, height);
    std::optional<Canvas> made;
    try {
        made.emplace(kWindowWidth, kWindowHeight);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    Canvas& canvas = *made;
    int scale = 0;
    FirstPaint(path, canvas.Dc(), dest, plainWay, scale);
    const double plainError = MeanAbsoluteError(canvas, dest, reference);
    FirstPaint(path, canvas.Dc(), dest, smoothWay, scale);
    const double smoothError = MeanAbsoluteError(canvas, dest, reference);

    // GDI's HALFTONE from the full picture (rows from the top).
    BITMAPINFO info{};
    info.bmiHeader = base::DibHeader(kWidth, -kHeight, 24);
    SetStretchBltMode(canvas.Dc(), HALFTONE);
    SetBrushOrgEx(canvas.Dc(), 0, 0, nullptr);
    const double start = Now();
    StretchDIBits(canvas.Dc(), dest.left, dest.top, width, height, 0, 0, kWidth, kHeight, full.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
    GdiFlush();
    const double halftoneTime = Now() - start;
    const double halftoneError = MeanAbsoluteError(canvas, dest, reference);
    std::printf(
        "  mean absolute error against the exact box filter (0-255 a channel): plain %.2f, smoothing %.2f "
        "(goal: below plain); GDI HALFTONE of the full picture %.2f in %.0f ms\n",
        plainError, smoothError, halftoneError, halftoneTime);
    DeleteFileA(path.c_str());
    return 0;
}
