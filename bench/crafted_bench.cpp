// One picture file through the program's picture code, as a user meets it, for
// tools/bench.sh crafted, which runs it once per file and way and measures the
// process's peak memory from outside (a file that aborts the process is measured
// all the same).
//
//   bench_crafted FILE window|window8|wallpaper|wallpaper8
//
// window:    LoadPictureFromFile, then a first paint into a 640 x 480 window placed
//            as the view places it, a repaint, and a paint into a 1 x 1 rectangle;
// wallpaper: the picture converted to a BMP file, as desktop mode does it;
// ...8:      the same with the screen depth seam at 8 bits per pixel.
// Prints one line: the outcome (the error message, or the picture's size) and the
// milliseconds of each step.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "bench_support.h"
#include "graphics/picture.h"

#if __has_include("graphics/jpeg_picture.h")
#include "graphics/jpeg_picture.h"
#endif
#if __has_include("graphics/bmp_file.h")
#include "graphics/bmp_file.h"
#define ZORVANE_HAS_BMP_FILE 1
#endif

namespace {

using bench::Now;

std::string Describe(const std::exception& e) { return std::string("error \"") + e.what() + "\""; }

std::string Window(const std::string& path) {
    std::string out;
    const double t0 = Now();
    std::unique_ptr<graphics::Picture> picture;
    try {
        picture = graphics::LoadPictureFromFile(path);
    } catch (const std::exception& e) {
        char line[160];
        std::snprintf(line, sizeof line, "; load %.0f ms", Now() - t0);
        return "load " + Describe(e) + line;
    }
    const double tLoad = Now() - t0;
    char size[96];
    std::snprintf(size, sizeof size, "%d x %d", picture->Width(), picture->Height());
    out = size;

    HWND hwnd = bench::CreateBenchWindow(L"bench_crafted", 640, 480);
    HDC dc = GetDC(hwnd);
    const RECT dest = bench::PlaceCentred(picture->Width(), picture->Height(), 640, 480);
    double times[3] = {};
    std::string errors[3];
    const RECT dests[3] = {dest, dest, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        const double t = Now();
        try {
            picture->Draw(dc, dests[i]);
            GdiFlush();
        } catch (const std::exception& e) {
            errors[i] = Describe(e);
        }
        times[i] = Now() - t;
    }
#if __has_include("graphics/jpeg_decoder.h")
    if (auto* jpeg = dynamic_cast<graphics::JpegPicture*>(picture.get()))
        out += ", decoded at 1/" + std::to_string(jpeg->ScaleDenominator());
#endif
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    char line[256];
    std::snprintf(line, sizeof line, "; load %.0f ms, first paint %.0f ms%s%s, repaint %.0f ms%s%s, 1x1 %.0f ms%s%s",
                  tLoad, times[0], errors[0].empty() ? "" : " ", errors[0].c_str(), times[1],
                  errors[1].empty() ? "" : " ", errors[1].c_str(), times[2], errors[2].empty() ? "" : " ",
                  errors[2].c_str());
    return out + line;
}

std::string Wallpaper(const std::string& path) {
#ifdef ZORVANE_HAS_BMP_FILE
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string target = std::string(temp) + "zorvane-crafted-" + std::to_string(GetCurrentProcessId()) + ".bmp";
    const double t0 = Now();
    std::string out;
    try {
        graphics::ConvertToBmpFile(path, target);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data);
        const unsigned long long bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        out = "BMP file of " + std::to_string(bytes) + " bytes";
    } catch (const std::exception& e) {
        out = Describe(e);
    }
    const double t = Now() - t0;
    DeleteFileA(target.c_str());
    char line[64];
    std::snprintf(line, sizeof line, "; %.0f ms", t);
    return out + line;
#else
    (void)path;
    return "no conversion in this build";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_crafted FILE window|window8|wallpaper|wallpaper8\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string way = argv[2];
    graphics::ReadScreenDepth();
    if (way.size() > 1 && way.back() == '8') graphics::SetScreenBitsPerPixel(8);
    std::string result;
    if (way.rfind("window", 0) == 0) {
        result = Window(path);
    } else if (way.rfind("wallpaper", 0) == 0) {
        result = Wallpaper(path);
    } else {
        std::fprintf(stderr, "bench_crafted: unknown way %s\n", way.c_str());
        return 2;
    }
    std::printf("%s\n", result.c_str());
    return 0;
}
