// First paint of a large JPEG against libjpeg's own djpeg.exe decoding the same file.
//
//   bench_jpeg [djpeg.exe] [rounds]
//
// Makes a 6000 x 4000 photo-like JPEG (quality 90, 2x2 chroma) with libjpeg, opens a
// 1920 x 1080 window and, round by round, alternates:
//   djpeg      djpeg.exe -dct float -outfile NUL on the file, a child process
//   start-up   djpeg.exe on an 8 x 8 file: what starting the process costs
//   decode     a plain libjpeg decode in this process with the picture's settings,
//              row by row into one buffer (what djpeg does, minus its process)
//   load       JpegPicture::LoadFromFile: the file read and its header
//   first      the first Draw of that picture into the window (decode + stretch)
//   repaint    a second Draw of the same picture
// and prints the medians and their ratios. Absolute times on a shared machine are
// noise; the ratios are the figures. djpeg runs from a helper process
// (bench::ChildLauncher), so that starting it leaves this process's memory alone.
#include <windows.h>

#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "graphics/jpeg_picture.h"
#include "graphics/screen_depth.h"
#include "photo.h"

#ifndef ZORVANE_DJPEG
#define ZORVANE_DJPEG "djpeg.exe"
#endif

namespace {

constexpr int kWidth = bench::PhotoBench::kWidth;
constexpr int kHeight = bench::PhotoBench::kHeight;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

using bench::Median;
using bench::Now;

[[noreturn]] void Fail(const std::string& what) { bench::Fail("bench_jpeg", what); }

// djpeg.exe -dct float on the file with -outfile NUL, from its start to its end.
// (Its standard output redirected to NUL instead makes it over ten times slower under
// Wine: 2.2 s against 0.18 s.)
double RunDjpeg(bench::ChildLauncher& launcher, const std::string& djpeg, const std::string& file) {
    return launcher.Run("\"" + djpeg + "\" -dct float -outfile NUL \"" + file + "\"");
}

// libjpeg alone with the picture's settings, one row buffer, nothing kept.
double DecodeAlone(const std::vector<std::uint8_t>& file) {
    const double start = Now();
    bench::DecodeLikeTheProgram(file);
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ChildLauncher::ServeIfLauncher(argc, argv);
    bench::ChildLauncher launcher;
    const bench::PhotoBench files(argc, argv, "bench_jpeg", ZORVANE_DJPEG);
    const std::string& djpeg = files.djpeg;
    const std::string& photo = files.photo;
    const std::string& tiny = files.tiny;
    const std::vector<std::uint8_t>& bytes = files.bytes;
    const int rounds = files.rounds;
    const graphics::DrawOptions drawing{.screenBits = graphics::ReadScreenDepth()};

    const bench::BenchWindow window(L"bench_jpeg", kWindowWidth, kWindowHeight);
    if (!window) Fail("cannot create the window");
    const RECT client = window.Client();
    const RECT dest = bench::PlaceCentred(kWidth, kHeight, client.right, client.bottom);
    std::printf("  window client %ld x %ld, picture placed at %ld,%ld-%ld,%ld; screen %d bits per pixel\n",
                client.right, client.bottom, dest.left, dest.top, dest.right, dest.bottom, drawing.screenBits);
    const HDC dc = window.Dc();

    std::vector<double> djpegTimes, startupTimes, decodeTimes, loadTimes, firstTimes, repaintTimes;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms caches and is not counted
        const bool counted = round > 0;
        const double tDjpeg = RunDjpeg(launcher, djpeg, photo);
        const double tStartup = RunDjpeg(launcher, djpeg, tiny);
        const double tDecode = DecodeAlone(bytes);

        double start = Now();
        auto picture = graphics::JpegPicture::LoadFromFile(photo, drawing);
        const double tLoad = Now() - start;
        start = Now();
        picture->Draw(dc, dest);
        GdiFlush();
        const double tFirst = Now() - start;
        start = Now();
        picture->Draw(dc, dest);
        GdiFlush();
        const double tRepaint = Now() - start;
        picture.reset();

        std::printf(
            "  round %d%s: djpeg %.0f ms, start-up %.0f ms, decode %.0f ms, load %.0f ms, first paint %.0f ms, "
            "repaint %.1f ms\n",
            round, counted ? "" : " (warm-up)", tDjpeg, tStartup, tDecode, tLoad, tFirst, tRepaint);
        std::fflush(stdout);
        if (!counted) continue;
        djpegTimes.push_back(tDjpeg);
        startupTimes.push_back(tStartup);
        decodeTimes.push_back(tDecode);
        loadTimes.push_back(tLoad);
        firstTimes.push_back(tFirst);
        repaintTimes.push_back(tRepaint);
    }

    const double mDjpeg = Median(djpegTimes), mStartup = Median(startupTimes), mDecode = Median(decodeTimes);
    const double mLoad = Median(loadTimes), mFirst = Median(firstTimes), mRepaint = Median(repaintTimes);
    std::printf("\nJPEG %d x %d into a %d x %d window, medians of %d rounds:\n", kWidth, kHeight, kWindowWidth,
                kWindowHeight, rounds);
    std::printf("  djpeg.exe -dct float (child process)   %8.1f ms\n", mDjpeg);
    std::printf("  djpeg.exe start-up (8 x 8 file)        %8.1f ms\n", mStartup);
    std::printf("  libjpeg decode alone, in process       %8.1f ms\n", mDecode);
    std::printf("  load (file read + header)              %8.1f ms\n", mLoad);
    std::printf("  first paint (decode + stretch)         %8.1f ms\n", mFirst);
    std::printf("  repaint of the retained picture        %8.1f ms\n", mRepaint);
    std::printf("ratios:\n");
    std::printf("  first paint / decode alone in process  %8.3f   (goal <= 1.1)\n", mFirst / mDecode);
    std::printf("  repaint / first paint                  %8.4f   (goal < 0.05)\n", mRepaint / mFirst);
    std::printf("  first paint / djpeg                    %8.3f\n", mFirst / mDjpeg);
    std::printf("  (load + first paint) / djpeg           %8.3f\n", (mLoad + mFirst) / mDjpeg);
    if (mDjpeg > mStartup)
        std::printf("  first paint / (djpeg - its start-up)   %8.3f\n", mFirst / (mDjpeg - mStartup));
    // The stretch of a retained picture is what a repaint costs; the rest of the
    // first paint is the decode into the picture's own rows.
    std::printf("  (first paint - repaint) / djpeg        %8.3f   (the decode into the picture)\n",
                (mFirst - mRepaint) / mDjpeg);
    return 0;
}
