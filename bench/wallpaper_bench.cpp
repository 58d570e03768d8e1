// What desktop mode writes and how long it takes, against the full-size conversion
// every change made before, measured side by side in one run.
//
//   bench_wallpaper [rounds] [large BMP side]
//
// On the screen it runs on (wallpaper::LargestMonitor), with a 6000 x 4000
// photo-like JPEG, round by round:
//   full size   graphics::ConvertToBmpFile without a largest size: what every change
//               wrote before (the file at full size)
//   change      wallpaper::ApplyWallpaper stretched, alternating between two copies
//               of the photo, so that each is a real change
//   same again  wallpaper::ApplyWallpaper of the picture just set, once more
//   reduced     graphics::ConvertToBmpFile with the screen as the largest size: the
//               conversion of a change without the system call
// Bytes written are the size of the file a step made anew, or 0 when the file is the
// same file as before with the same size and last-write time. (Linux's count of
// written bytes cannot be read from inside: Wine's server opens /proc/self for the
// process, so it would be the server's count.)
//
// Then a 24-bit BMP of side x side pixels (default 11,000: 363 MB) written to disk a
// strip at a time, and two child processes: one only loads it (the picture reader),
// one converts it to a BMP file at full size; each reports its peak working set, set
// against the bytes of the picture's pixels.
//
// Then the composed wallpaper: three monitors (a primary 1280 x 1024, a 1920 x 1080
// at negative x, a portrait 1080 x 1920), given as a list (no display of that shape
// is needed), each with a 24-megapixel JPEG of its own, against one 1920 x 1080
// monitor with one such JPEG in the same look (filled, fitted, stretched), alternating
// between two sets of files so that each change is a real one: the time of each, the
// bytes written against the virtual screen's 24-bit file, the same change again, and
// the peak working set of each change in a child process of its own.
//
// The desktop's wallpaper is captured first and put back at the end.
#include <windows.h>

#include "bench_support.h"
#include "peak_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/dib.h"
#include "base/dib_row.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_file.h"
#include "graphics/dib_view.h"
#include "graphics/screen_depth.h"
#include "photo.h"
#include "wallpaper/monitor_layout.h"
#include "wallpaper/wallpaper.h"

namespace {

constexpr int kPhotoWidth = bench::PhotoBench::kWidth;
constexpr int kPhotoHeight = bench::PhotoBench::kHeight;
constexpr const char* kPeakOnce = "--peak-once";

using bench::Median;
using bench::Now;

[[noreturn]] void Fail(const std::string& what) { bench::Fail("bench_wallpaper", what); }

// One state of a file: the file itself, its size and its last write; all zero when
// there is none.
struct FileState {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    std::uint64_t size = 0, lastWrite = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    const base::FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file.Get(), &info);
    return {
        info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime};
}

struct Measured {
    double ms = 0;
    double bytes = 0;  // of the file the step made anew; 0 when it left the file as it was
};

// Times the step and tells what it wrote to the file: nothing when the file is the
// same file as before, untouched; its whole size when the step made it anew (the
// conversion writes each byte of its file once, under a temporary name, then
// renames it).
template <typename Step>
Measured Measure(const std::string& file, Step step) {
    const FileState before = StateOf(file);
    Sleep(20);  // a file written now has another last-write time
    const double start = Now();
    try {
        step();
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    const double ms = Now() - start;
    const FileState after = StateOf(file);
    return {ms, after == before ? 0.0 : static_cast<double>(after.size)};
}

// A 24-bit BMP of side x side pixels in smooth colours, written a strip at a time.
void WriteLargeBmp(const std::string& path, std::uint32_t side) {
    const std::uint64_t stride = base::DibRowStride(side, 24);
    const std::vector<std::uint8_t> headers =
        graphics::EncodeBmpHeaders(graphics::DibInfoBytes(base::DibHeader(side, side, 24), {}, {}));
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) Fail("cannot write " + path);
    std::fwrite(headers.data(), 1, headers.size(), out);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x / 43);
            row[3 * x + 1] = static_cast<std::uint8_t>(y / 43);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 86);
        }
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) Fail("cannot write " + path);
    }
    std::fclose(out);
}

// The options the window hands the wallpaper: JPEG and BMP, this screen's depth.
graphics::PictureOptions ScreenOptions() {
    graphics::PictureOptions options;
    options.drawing.screenBits = graphics::ReadScreenDepth();
    return options;
}

// The composed wallpaper's monitors: three of them, and one.
const std::vector<wallpaper::MonitorArea> kThreeMonitors{
    {0, 0, 1280, 1024, true}, {-1920, 0, 0, 1080, false}, {1280, 0, 2360, 1920, false}};
const std::vector<wallpaper::MonitorArea> kOneMonitor{{0, 0, 1920, 1080, true}};

// The paths of a list joined by '|' (which no Windows path holds), and split again.
std::vector<std::string> SplitPaths(const std::string& joined) {
    std::vector<std::string> paths;
    for (std::size_t start = 0;;) {
        const std::size_t bar = joined.find('|', start);
        paths.push_back(joined.substr(start, bar - start));
        if (bar == std::string::npos) return paths;
        start = bar + 1;
    }
}

// In the child: loads the picture ("load"), converts it ("convert"), or composes the
// pictures ('|'-separated) filled on three monitors ("compose3") or the first on one
// ("compose1"), reporting its peak working set.
int PeakOnce(const std::string& kind, const std::string& picture, const std::string& bmp, const std::string& report) {
    const graphics::PictureOptions options = ScreenOptions();
    return bench::RunAndReportPeak("bench_wallpaper", report, [&] {
        const wallpaper::WallpaperLook fill{wallpaper::WallpaperFit::Fill, false, true};
        if (kind == "load")
            graphics::Bitmap::LoadFromFile(picture, options.drawing);
        else if (kind == "compose3")
            wallpaper::ApplyWallpaper(SplitPaths(picture), kThreeMonitors, fill, options);
        else if (kind == "compose1")
            wallpaper::ApplyWallpaper({SplitPaths(picture).front()}, kOneMonitor, fill, options);
        else
            graphics::ConvertToBmpFile(picture, bmp, options);
    });
}

// The composed wallpaper of three monitors against one, as the header says.
void ComposedBench(const std::string& dir, const std::vector<std::uint8_t>& photo, int rounds,
                   const graphics::PictureOptions& options, bench::ChildLauncher& launcher) {
    using wallpaper::WallpaperFit;
    std::vector<std::string> sets[2];
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir + "\\composed-" + std::to_string(set) + std::to_string(i) + ".jpg";
            if (!bench::WriteWholeFile(path, photo)) Fail("cannot write " + path);
            sets[set].push_back(path);
        }
    const wallpaper::PixelRect box = wallpaper::BoundingBox(kThreeMonitors);
    const double virtualBytes =
        54.0 + static_cast<double>(base::DibRowStride(static_cast<std::uint64_t>(box.Width()), 24)) * box.Height();
    const double oneBytes = 54.0 + static_cast<double>(base::DibRowStride(1920, 24)) * 1080;
    const std::string conv = wallpaper::SystemWallpaperFile();
    struct Look {
        const char* name;
        WallpaperFit fit;
    } looks[] = {{"filled", WallpaperFit::Fill}, {"fitted", WallpaperFit::Fit}, {"stretched", WallpaperFit::Stretch}};
    std::printf(
        "\nComposed: three monitors (%lld x %lld virtual screen) against one 1920 x 1080, each with a %d x %d "
        "JPEG of its own\n",
        box.Width(), box.Height(), kPhotoWidth, kPhotoHeight);
    for (const Look& look : looks) {
        const wallpaper::WallpaperLook perMonitor{look.fit, false, true};
        std::vector<double> threeTimes, threeBytes, oneTimes, oneBytesWritten, againTimes, againBytes;
        for (int round = 0; round <= rounds; ++round) {
            const std::vector<std::string>& set = sets[round % 2];
            std::string target;
            const Measured three =
                Measure(conv, [&] { target = wallpaper::ApplyWallpaper(set, kThreeMonitors, perMonitor, options); });
            if (target != conv) Fail("the change went to " + target);
            const Measured again =
                Measure(conv, [&] { wallpaper::ApplyWallpaper(set, kThreeMonitors, perMonitor, options); });
            const Measured one =
                Measure(conv, [&] { wallpaper::ApplyWallpaper({set.front()}, kOneMonitor, perMonitor, options); });
            std::printf(
                "  %s round %d%s: three monitors %.0f ms, %.0f bytes; same again %.1f ms, %.0f bytes; "
                "one monitor %.0f ms, %.0f bytes\n",
                look.name, round, round ? "" : " (warm-up)", three.ms, three.bytes, again.ms, again.bytes, one.ms,
                one.bytes);
            std::fflush(stdout);
            if (round == 0) continue;
            threeTimes.push_back(three.ms);
            threeBytes.push_back(three.bytes);
            againTimes.push_back(again.ms);
            againBytes.push_back(again.bytes);
            oneTimes.push_back(one.ms);
            oneBytesWritten.push_back(one.bytes);
        }
        const double mThree = Median(threeTimes), mOne = Median(oneTimes);
        std::printf("%s, medians of %d rounds:\n", look.name, rounds);
        std::printf("  three monitors                              %8.1f ms %12.0f bytes written\n", mThree,
                    Median(threeBytes));
        std::printf("  one monitor, the same look                  %8.1f ms %12.0f bytes written%s\n", mOne,
                    Median(oneBytesWritten), look.fit == WallpaperFit::Stretch ? " (not composed)" : "");
        std::printf("  three monitors, the same again              %8.1f ms %12.0f bytes written\n", Median(againTimes),
                    Median(againBytes));
        std::printf("  the virtual screen's 24-bit pixels and headers          %12.0f bytes\n", virtualBytes);
        std::printf("ratios:\n");
        std::printf("  three-monitor bytes / virtual screen's file %8.3f   (goal <= 1.05)\n",
                    Median(threeBytes) / virtualBytes);
        if (look.fit == WallpaperFit::Stretch)
            std::printf(
                "  three monitors / one monitor, time          %8.3f   (no goal: one monitor stretched is the "
                "former change, reduced to this screen)\n",
                mThree / mOne);
        else
            std::printf("  three monitors / one monitor, time          %8.3f   (goal <= 3.3)\n", mThree / mOne);
        std::printf("  same again bytes                            %8.0f   (goal 0)\n", Median(againBytes));
    }

    // Peak working sets, each change in a child of its own.
    const std::string report = dir + "\\report.txt";
    std::string joined;
    for (const std::string& path : sets[0]) joined += (joined.empty() ? "" : "|") + path;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    double peaks[2] = {};
    const char* kinds[2] = {"compose3", "compose1"};
    for (int k = 0; k < 2; ++k) {
        const std::string command = std::string("\"") + self + "\" " + kPeakOnce + " " + kinds[k] + " \"" + joined +
                                    "\" \"" + conv + "\" \"" + report + "\"";
        launcher.Run(command);
        const bench::PeakReport read = bench::ReadPeakReport(report);
        peaks[k] = static_cast<double>(read.peak) - static_cast<double>(read.before);
        DeleteFileA(report.c_str());
    }
    // One picture decoded at a time: a 24-megapixel JPEG filled on these monitors
    // decodes at half its size, 3000 x 2000 x 3 bytes.
    const double decoded = 3000.0 * 2000 * 3;
    std::printf("filled, peak working set above the start, in a child process each:\n");
    std::printf("  three monitors                              %8.1f MB\n", peaks[0] / 1048576.0);
    std::printf("  one monitor                                 %8.1f MB\n", peaks[1] / 1048576.0);
    std::printf("  the virtual screen's canvas; one decode     %8.1f MB; %.1f MB\n", virtualBytes / 1048576.0,
                decoded / 1048576.0);
    std::printf("ratios:\n");
    std::printf("  (three - one) / (larger canvas + 2 decodes) %8.3f   (1: all three held; one at a time: below)\n",
                (peaks[0] - peaks[1]) / (virtualBytes - oneBytes + 2 * decoded));
    for (const auto& set : sets)
        for (const std::string& path : set) DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bench::ChildLauncher::ServeIfLauncher(argc, argv);
    if (argc == 6 && std::string(argv[1]) == kPeakOnce) return PeakOnce(argv[2], argv[3], argv[4], argv[5]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::uint32_t side = argc > 2 ? static_cast<std::uint32_t>(std::max(1, std::atoi(argv[2]))) : 11000;
    bench::ChildLauncher launcher;
    const graphics::PictureOptions options = ScreenOptions();

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "zorvane-bench-wallpaper-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string photoA = dir + "\\photo-a.jpg", photoB = dir + "\\photo-b.jpg";
    const std::string fullOut = dir + "\\full.bmp";
    std::printf("bench_wallpaper: making a %d x %d photo-like JPEG (quality 90) ...\n", kPhotoWidth, kPhotoHeight);
    std::fflush(stdout);
    const std::vector<std::uint8_t> photo = bench::EncodePhoto(kPhotoWidth, kPhotoHeight, 90);
    if (!bench::WriteWholeFile(photoA, photo) || !bench::WriteWholeFile(photoB, photo)) Fail("cannot write " + dir);

    const graphics::PixelSize screen = wallpaper::LargestMonitor();
    const double screenBytes = 54.0 + static_cast<double>(base::DibRowStride(screen.width, 24)) * screen.height;
    std::printf("  screen %u x %u, %d bits per pixel; its 24-bit file: %.0f bytes\n", screen.width, screen.height,
                options.drawing.screenBits, screenBytes);

    const wallpaper::CapturedWallpaper former = wallpaper::CaptureWallpaper();
    const std::string conv = wallpaper::SystemWallpaperFile();
    const std::string reducedOut = dir + "\\reduced.bmp";
    std::vector<double> fullTimes, fullBytes, reducedTimes, changeTimes, changeBytes, againTimes, againBytes;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms caches and is not counted
        const bool counted = round > 0;
        const Measured full = Measure(fullOut, [&] { graphics::ConvertToBmpFile(photoA, fullOut, options); });
        const Measured reduced =
            Measure(reducedOut, [&] { graphics::ConvertToBmpFile(photoA, reducedOut, options, screen); });
        const std::string& picture = round % 2 ? photoB : photoA;
        std::string target;
        const Measured change = Measure(conv, [&] { target = wallpaper::ApplyWallpaper(picture, false, options); });
        if (target != conv) Fail("the change went to " + target);
        const Measured again = Measure(conv, [&] { wallpaper::ApplyWallpaper(picture, false, options); });
        std::printf(
            "  round %d%s: full size %.0f ms, %.0f bytes; reduced %.0f ms, %.0f bytes; change %.0f ms, "
            "%.0f bytes; same again %.1f ms, %.0f bytes\n",
            round, counted ? "" : " (warm-up)", full.ms, full.bytes, reduced.ms, reduced.bytes, change.ms, change.bytes,
            again.ms, again.bytes);
        std::fflush(stdout);
        if (!counted) continue;
        fullTimes.push_back(full.ms);
        fullBytes.push_back(full.bytes);
        reducedTimes.push_back(reduced.ms);
        changeTimes.push_back(change.ms);
        changeBytes.push_back(change.bytes);
        againTimes.push_back(again.ms);
        againBytes.push_back(again.bytes);
    }
    ComposedBench(dir, photo, rounds, options, launcher);
    wallpaper::RestoreWallpaper(former);

    const double mFull = Median(fullTimes), mReduced = Median(reducedTimes), mChange = Median(changeTimes);
    const double mAgain = Median(againTimes);
    const double bFull = Median(fullBytes), bChange = Median(changeBytes), bAgain = Median(againBytes);
    std::printf("\nJPEG %d x %d as the stretched wallpaper of a %u x %u screen, medians of %d rounds:\n", kPhotoWidth,
                kPhotoHeight, screen.width, screen.height, rounds);
    std::printf("  full-size conversion (every change before)  %8.1f ms %12.0f bytes written\n", mFull, bFull);
    std::printf("  conversion reduced to the screen            %8.1f ms\n", mReduced);
    std::printf("  a change now (conversion and system call)   %8.1f ms %12.0f bytes written\n", mChange, bChange);
    std::printf("  the same picture again                      %8.1f ms %12.0f bytes written\n", mAgain, bAgain);
    std::printf("  the screen's 24-bit pixels and headers                  %12.0f bytes\n", screenBytes);
    std::printf("ratios:\n");
    std::printf("  change bytes / screen's 24-bit file         %8.3f   (goal <= 1.05)\n", bChange / screenBytes);
    std::printf("  same again bytes                            %8.0f   (goal 0)\n", bAgain);
    std::printf("  reduced conversion / full-size conversion   %8.3f\n", mReduced / mFull);
    std::printf("  change / full-size conversion               %8.3f\n", mChange / mFull);
    std::printf("  change bytes / full-size bytes              %8.4f\n", bChange / bFull);
    DeleteFileA(reducedOut.c_str());
    DeleteFileA(photoA.c_str());
    DeleteFileA(photoB.c_str());
    DeleteFileA(fullOut.c_str());

    // The large BMP at full size, in children of their own.
    const std::string large = dir + "\\large.bmp", largeOut = dir + "\\large-out.bmp", report = dir + "\\report.txt";
    std::printf("\nbench_wallpaper: writing a %u x %u 24-bit BMP ...\n", side, side);
    std::fflush(stdout);
    WriteLargeBmp(large, side);
    const double pixelBytes = static_cast<double>(base::DibRowStride(side, 24)) * side;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    double peaks[2] = {}, times[2] = {};
    const char* kinds[2] = {"load", "convert"};
    for (int k = 0; k < 2; ++k) {
        const std::string command = std::string("\"") + self + "\" " + kPeakOnce + " " + kinds[k] + " \"" + large +
                                    "\" \"" + largeOut + "\" \"" + report + "\"";
        times[k] = launcher.Run(command);
        peaks[k] = static_cast<double>(bench::ReadPeakReport(report).peak);
        DeleteFileA(report.c_str());
    }
    const std::uint64_t outSize = StateOf(largeOut).size;
    for (const std::string& f : {large, largeOut}) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
    std::printf("BMP %u x %u, 24 bits (%.1f MB of pixels), in a child process each:\n", side, side,
                pixelBytes / 1048576.0);
    std::printf("  load only: peak working set                 %8.1f MB   %8.0f ms\n", peaks[0] / 1048576.0, times[0]);
    std::printf("  load and convert: peak working set          %8.1f MB   %8.0f ms (file %llu bytes)\n",
                peaks[1] / 1048576.0, times[1], static_cast<unsigned long long>(outSize));
    std::printf("ratios:\n");
    std::printf("  conversion's peak / pixel bytes             %8.3f\n", peaks[1] / pixelBytes);
    std::printf("  conversion's peak / the load's peak         %8.3f\n", peaks[1] / peaks[0]);
    return 0;
}
