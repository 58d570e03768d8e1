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
// noise; the ratios are the figures.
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
#include "jpeg_encoder.h"
#include "graphics/picture.h"

#ifndef ZORVANE_DJPEG
#define ZORVANE_DJPEG "djpeg.exe"
#endif

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

using bench::Median;
using bench::Now;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_jpeg: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

// A photograph stand-in: smooth colour fields (bilinear over a coarse random grid),
// a few hard-edged shapes and fine grain, so that the file has the entropy of a
// camera picture rather than of a flat test card.
std::vector<std::uint8_t> EncodePhoto(int width, int height, int quality) {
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

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("cannot create " + path);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || written != bytes.size()) Fail("cannot write " + path);
}

// Runs djpeg.exe -dct float on the file with -outfile NUL; the time from the
// process's creation to its end. (Its standard output redirected to NUL instead
// makes it over ten times slower under Wine: 2.2 s against 0.18 s here.)
double RunDjpeg(const std::string& djpeg, const std::string& file) {
    std::string command = "\"" + djpeg + "\" -dct float -outfile NUL \"" + file + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = Now();
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        Fail("cannot start " + command);
    WaitForSingleObject(process.hProcess, INFINITE);
    const double elapsed = Now() - start;
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0) Fail(command + " exited with " + std::to_string(code));
    return elapsed;
}

// libjpeg alone with the picture's settings, one row buffer, nothing kept.
double DecodeAlone(const std::vector<std::uint8_t>& file) {
    const double start = Now();
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_FLOAT;
    d.do_block_smoothing = TRUE;
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return Now() - start;
}

// The picture view's placement: proportional, centred.
RECT Place(int w, int h, int cw, int ch) {
    const double a = static_cast<double>(w) / h;
    int W, H;
    if (w > h) {
        W = cw;
        H = static_cast<int>(cw / a);
        if (H > ch) H = ch, W = static_cast<int>(ch * a);
    } else {
        H = ch;
        W = static_cast<int>(ch * a);
        if (W > cw) W = cw, H = static_cast<int>(cw / a);
    }
    const int left = (cw - W) / 2, top = (ch - H) / 2;
    return {left, top, left + W, top + H};
}

HWND CreateBenchWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"ZorvaneJpegBench";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"bench_jpeg", WS_POPUP | WS_VISIBLE, 0, 0, kWindowWidth,
                                kWindowHeight, nullptr, nullptr, wc.hInstance, nullptr);
    if (!hwnd) Fail("cannot create the window");
    UpdateWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return hwnd;
}

}  // namespace

int main(int argc, char** argv) {
    std::string djpeg = argc > 1 ? argv[1] : ZORVANE_DJPEG;
    std::replace(djpeg.begin(), djpeg.end(), '/', '\\');
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    graphics::ReadScreenDepth();

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "zorvane-bench-jpeg-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string photo = dir + "\\photo.jpg";
    const std::string tiny = dir + "\\tiny.jpg";

    std::printf("bench_jpeg: making a %d x %d photo-like JPEG (quality 90) ...\n", kWidth, kHeight);
    std::fflush(stdout);
    const std::vector<std::uint8_t> bytes = EncodePhoto(kWidth, kHeight, 90);
    WriteBytes(photo, bytes);
    WriteBytes(tiny, EncodePhoto(8, 8, 90));
    std::printf("  %s, %.1f MB; djpeg: %s\n", photo.c_str(), bytes.size() / 1048576.0, djpeg.c_str());

    HWND hwnd = CreateBenchWindow();
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT dest = Place(kWidth, kHeight, client.right, client.bottom);
    std::printf("  window client %ld x %ld, picture placed at %ld,%ld-%ld,%ld; screen %d bits per pixel\n",
                client.right, client.bottom, dest.left, dest.top, dest.right, dest.bottom,
                graphics::ScreenBitsPerPixel());
    HDC dc = GetDC(hwnd);

    std::vector<double> djpegTimes, startupTimes, decodeTimes, loadTimes, firstTimes, repaintTimes;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms caches and is not counted
        const bool counted = round > 0;
        const double tDjpeg = RunDjpeg(djpeg, photo);
        const double tStartup = RunDjpeg(djpeg, tiny);
        const double tDecode = DecodeAlone(bytes);

        double start = Now();
        auto picture = graphics::JpegPicture::LoadFromFile(photo);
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

        std::printf("  round %d%s: djpeg %.0f ms, start-up %.0f ms, decode %.0f ms, load %.0f ms, first paint %.0f ms, "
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
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    DeleteFileA(photo.c_str());
    DeleteFileA(tiny.c_str());
    RemoveDirectoryA(dir.c_str());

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
    std::printf("  first paint / djpeg                    %8.3f   (goal <= 1.1)\n", mFirst / mDjpeg);
    std::printf("  (load + first paint) / djpeg           %8.3f\n", (mLoad + mFirst) / mDjpeg);
    if (mDjpeg > mStartup)
        std::printf("  first paint / (djpeg - its start-up)   %8.3f\n", mFirst / (mDjpeg - mStartup));
    std::printf("  first paint / decode alone in process  %8.3f\n", mFirst / mDecode);
    // The stretch of a retained picture is what a repaint costs; the rest of the
    // first paint is the decode into the picture's own rows.
    std::printf("  (first paint - repaint) / djpeg        %8.3f   (the decode into the picture)\n",
                (mFirst - mRepaint) / mDjpeg);
    std::printf("  repaint / first paint                  %8.4f\n", mRepaint / mFirst);
    return 0;
}
