// The cost of showing a photo upright: the same 6000 x 4000 photo-like JPEG with the
// Exif orientation 1 (as stored) and 6 (a phone held upright: shown turned a quarter,
// 4000 x 6000), side by side in one run.
//
//   bench_orientation [unused] [rounds]
//
// Round by round, in alternating order, for each of the two files:
//   first      load and first Draw into a 1920 x 1080 window, placed proportionally
//              and centred by the picture's (turned) size: the decode and the stretch
//   repaint    a second Draw of the retained picture: the stretch alone
//   committed  the process's committed memory after the first paint, less before
//              the load: the turn must not hold a second copy of the picture
//   conv       ConvertToBmpFile at full size, and reduced to the 1920 x 1080 screen
// and prints the medians and the ratios of orientation 6 to orientation 1.
#include <windows.h>

#include "bench_support.h"

#include <cstdio>
#include <string>
#include <vector>

#include "exif_maker.h"
#include "graphics/bmp_file.h"
#include "graphics/jpeg_picture.h"
#include "graphics/pixel_memory.h"
#include "graphics/screen_depth.h"
#include "photo.h"

namespace {

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

using bench::Median;
using bench::Now;

std::size_t Committed() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

struct Times {
    std::vector<double> first, repaint, committed, convFull, convReduced;
};

void Measure(HDC dc, const RECT& client, const std::string& file, const std::string& bmp, bool counted, Times& t,
             int orientation, const graphics::PictureOptions& options) {
    const std::size_t before = Committed();
    double start = Now();
    auto picture = graphics::JpegPicture::LoadFromFile(file, options.drawing);
    const RECT dest = bench::PlaceCentred(picture->Width(), picture->Height(), client.right, client.bottom);
    picture->Draw(dc, dest);
    GdiFlush();
    const double first = Now() - start;
    const double committed = static_cast<double>(Committed() - before) / 1048576.0;
    start = Now();
    picture->Draw(dc, dest);
    GdiFlush();
    const double repaint = Now() - start;
    picture.reset();
    graphics::PixelMemory::FreeKept();  // the next picture starts from the same memory

    start = Now();
    graphics::ConvertToBmpFile(file, bmp, options);
    const double convFull = Now() - start;
    start = Now();
    graphics::ConvertToBmpFile(file, bmp, options, graphics::PixelSize{kWindowWidth, kWindowHeight});
    const double convReduced = Now() - start;
    graphics::PixelMemory::FreeKept();

    std::printf(
        "  orientation %d%s: first paint %.0f ms (placed %ld x %ld), repaint %.1f ms, committed %+.1f MB, "
        "conv.bmp full %.0f ms, reduced %.0f ms\n",
        orientation, counted ? "" : " (warm-up)", first, dest.right - dest.left, dest.bottom - dest.top, repaint,
        committed, convFull, convReduced);
    std::fflush(stdout);
    if (!counted) return;
    t.first.push_back(first);
    t.repaint.push_back(repaint);
    t.committed.push_back(committed);
    t.convFull.push_back(convFull);
    t.convReduced.push_back(convReduced);
}

}  // namespace

int main(int argc, char** argv) {
    const bench::PhotoBench files(argc, argv, "bench_orientation", "djpeg.exe");
    const std::string upright = files.dir + "\\orientation1.jpg";
    const std::string turned = files.dir + "\\orientation6.jpg";
    const std::string bmp = files.dir + "\\conv.bmp";
    using testing_support::MakeExifSegment;
    using testing_support::WithApp1;
    if (!bench::WriteWholeFile(upright, WithApp1(files.bytes, MakeExifSegment({.orientation = 1}).payload)) ||
        !bench::WriteWholeFile(turned, WithApp1(files.bytes, MakeExifSegment({.orientation = 6}).payload)))
        bench::Fail("bench_orientation", "cannot write " + files.dir);
    graphics::PictureOptions options;
    options.drawing.screenBits = graphics::ReadScreenDepth();

    const bench::BenchWindow window(L"bench_orientation", kWindowWidth, kWindowHeight);
    if (!window) bench::Fail("bench_orientation", "cannot create the window");
    const RECT client = window.Client();
    std::printf("  window client %ld x %ld; screen %d bits per pixel\n", client.right, client.bottom,
                options.drawing.screenBits);
    const HDC dc = window.Dc();

    Times asStored, quarter;
    for (int round = 0; round <= files.rounds; ++round) {  // round 0 warms caches and is not counted
        const bool counted = round > 0;
        if (round % 2 == 0) {
            Measure(dc, client, upright, bmp, counted, asStored, 1, options);
            Measure(dc, client, turned, bmp, counted, quarter, 6, options);
        } else {
            Measure(dc, client, turned, bmp, counted, quarter, 6, options);
            Measure(dc, client, upright, bmp, counted, asStored, 1, options);
        }
    }
    DeleteFileA(upright.c_str());
    DeleteFileA(turned.c_str());
    DeleteFileA(bmp.c_str());

    std::printf("\nJPEG %d x %d, orientation 1 against 6, medians of %d rounds:\n", bench::PhotoBench::kWidth,
                bench::PhotoBench::kHeight, files.rounds);
    std::printf("                                   orientation 1   orientation 6    6 / 1\n");
    const auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b,
                         const char* goal) {
        std::printf("  %-32s %12.1f %15.1f %8.3f %s\n", what, Median(a), Median(b), Median(b) / Median(a), goal);
    };
    line("first paint, ms", asStored.first, quarter.first, "  (goal <= 1.15)");
    line("repaint, ms", asStored.repaint, quarter.repaint, "");
    line("committed after first paint, MB", asStored.committed, quarter.committed, "");
    line("conv.bmp at full size, ms", asStored.convFull, quarter.convFull, "");
    line("conv.bmp reduced to the screen, ms", asStored.convReduced, quarter.convReduced, "");
    return 0;
}
