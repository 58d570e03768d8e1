// A large JPEG converted to a BMP file as desktop mode converts it, against libjpeg's
// own djpeg.exe writing a BMP file of the same picture.
//
//   bench_bmp_file [djpeg.exe] [rounds]
//
// Makes the 6000 x 4000 photo-like JPEG bench_jpeg decodes and, round by round,
// alternates:
//   djpeg      djpeg.exe -dct float -bmp -outfile <file> on it, a child process
//   start-up   the same on an 8 x 8 file: what starting the process costs
//   convert    graphics::ConvertToBmpFile in this process: ApplyWallpaper without the
//              system call
//   child      the same conversion in a process of its own, started as djpeg is
// then prints the medians and their ratios, and the conversion's peak working set
// (measured in the child) against the bytes of the output pixels. Child processes
// are started from a helper (bench::ChildLauncher). Absolute times on a shared
// machine are noise; the ratios are the figures.
#include <windows.h>

#include "bench_support.h"
#include "peak_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/bmp_file.h"
#include "graphics/screen_depth.h"
#include "photo.h"

#ifndef ZORVANE_DJPEG
#define ZORVANE_DJPEG "djpeg.exe"
#endif

namespace {

constexpr int kWidth = bench::PhotoBench::kWidth;
constexpr int kHeight = bench::PhotoBench::kHeight;
constexpr const char* kConvertOnce = "--convert-once";

using bench::Median;
using bench::Now;

[[noreturn]] void Fail(const std::string& what) { bench::Fail("bench_bmp_file", what); }

std::uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The options the window hands the conversion: JPEG and BMP, this screen's depth.
graphics::PictureOptions ScreenOptions() {
    graphics::PictureOptions options;
    options.drawing.screenBits = graphics::ReadScreenDepth();
    return options;
}

// In the child: one conversion, reporting its peak working set.
int ConvertOnce(const std::string& picture, const std::string& bmp, const std::string& report) {
    const graphics::PictureOptions options = ScreenOptions();
    return bench::RunAndReportPeak("bench_bmp_file", report,
                                   [&] { graphics::ConvertToBmpFile(picture, bmp, options); });
}

}  // namespace

int main(int argc, char** argv) {
    bench::ChildLauncher::ServeIfLauncher(argc, argv);
    if (argc == 5 && std::string(argv[1]) == kConvertOnce) return ConvertOnce(argv[2], argv[3], argv[4]);
    bench::ChildLauncher launcher;
    const bench::PhotoBench files(argc, argv, "bench_bmp_file", ZORVANE_DJPEG);
    const std::string& djpeg = files.djpeg;
    const std::string& photo = files.photo;
    const std::string& tiny = files.tiny;
    const std::string& dir = files.dir;
    const int rounds = files.rounds;
    const graphics::PictureOptions options = ScreenOptions();
    const std::string djpegOut = dir + "\\djpeg.bmp";
    const std::string convOut = dir + "\\conv.bmp";
    const std::string childOut = dir + "\\child.bmp";
    const std::string report = dir + "\\report.txt";
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);

    std::printf("  screen %d bits per pixel\n", options.drawing.screenBits);

    const std::string djpegBig = "\"" + djpeg + "\" -dct float -bmp -outfile \"" + djpegOut + "\" \"" + photo + "\"";
    const std::string djpegTiny = "\"" + djpeg + "\" -dct float -bmp -outfile \"" + djpegOut + "\" \"" + tiny + "\"";
    const std::string child =
        std::string("\"") + self + "\" " + kConvertOnce + " \"" + photo + "\" \"" + childOut + "\" \"" + report + "\"";

    std::vector<double> djpegTimes, startupTimes, convertTimes, childTimes, peaks, increases;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms caches and is not counted
        const bool counted = round > 0;
        const double tDjpeg = launcher.Run(djpegBig);
        const std::uint64_t djpegBytes = FileSize(djpegOut);
        const double tStartup = launcher.Run(djpegTiny);

        double start = Now();
        try {
            graphics::ConvertToBmpFile(photo, convOut, options);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        const double tConvert = Now() - start;
        const std::uint64_t convBytes = FileSize(convOut);

        const double tChild = launcher.Run(child);
        const auto [before, peak] = bench::ReadPeakReport(report);
        std::printf(
            "  round %d%s: djpeg %.0f ms (%llu bytes), start-up %.0f ms, convert %.0f ms (%llu bytes), "
            "in a child %.0f ms, peak working set %.1f MB (%.1f MB before)\n",
            round, counted ? "" : " (warm-up)", tDjpeg, static_cast<unsigned long long>(djpegBytes), tStartup, tConvert,
            static_cast<unsigned long long>(convBytes), tChild, peak / 1048576.0, before / 1048576.0);
        std::fflush(stdout);
        if (!counted) continue;
        djpegTimes.push_back(tDjpeg);
        startupTimes.push_back(tStartup);
        convertTimes.push_back(tConvert);
        childTimes.push_back(tChild);
        peaks.push_back(static_cast<double>(peak));
        increases.push_back(static_cast<double>(peak - std::min(peak, before)));
    }
    for (const std::string& f : {djpegOut, convOut, childOut, report}) DeleteFileA(f.c_str());

    const double pixelBytes = 3.0 * kWidth * kHeight;  // rows of 18,000 bytes need no padding
    const double mDjpeg = Median(djpegTimes), mStartup = Median(startupTimes), mConvert = Median(convertTimes);
    const double mChild = Median(childTimes), mPeak = Median(peaks), mIncrease = Median(increases);
    std::printf("\nJPEG %d x %d to a 24-bit BMP file, medians of %d rounds:\n", kWidth, kHeight, rounds);
    std::printf("  djpeg.exe -dct float -bmp (child process)   %8.1f ms\n", mDjpeg);
    std::printf("  djpeg.exe start-up (8 x 8 file)             %8.1f ms\n", mStartup);
    std::printf("  ConvertToBmpFile in process                 %8.1f ms\n", mConvert);
    std::printf("  ConvertToBmpFile in a child process         %8.1f ms\n", mChild);
    std::printf("  peak working set of that child              %8.1f MB\n", mPeak / 1048576.0);
    std::printf("  ... less its working set before converting  %8.1f MB\n", mIncrease / 1048576.0);
    std::printf("  bytes of the output pixels                  %8.1f MB\n", pixelBytes / 1048576.0);
    std::printf("ratios:\n");
    std::printf("  convert in process / djpeg                  %8.3f   (goal <= 1.05)\n", mConvert / mDjpeg);
    std::printf("  convert in a child / djpeg                  %8.3f\n", mChild / mDjpeg);
    if (mDjpeg > mStartup)
        std::printf("  convert in process / (djpeg - start-up)     %8.3f\n", mConvert / (mDjpeg - mStartup));
    std::printf("  peak working set / output pixel bytes       %8.3f   (goal <= 1.3)\n", mPeak / pixelBytes);
    std::printf("  conversion's own growth / output pixels     %8.3f\n", mIncrease / pixelBytes);
    return 0;
}
