// One picture file through the program's picture code, as a user meets it, for
// tools/bench.sh crafted, which runs it once per file and way and measures the
// process's peak memory from outside (a file that aborts the process is measured
// all the same).
//
//   bench_crafted FILE window|window8|window-smooth|window8-smooth|wallpaper|wallpaper8
//   bench_crafted make-bmp FILE WIDTH HEIGHT
//
// window:    LoadPictureFromFile, then a first paint into a 640 x 480 window placed
//            as the view places it, a repaint, and a paint into a 1 x 1 rectangle;
// wallpaper: the picture converted to a BMP file, as desktop mode does it;
// ...8:      the same for a screen of 8 bits per pixel;
// ...-smooth: the window with smooth scaling on (a JPEG is pulled from its file).
// The system's formats (PNG, GIF, TIFF, ...) are read with their option on, through the
// decoding process: this executable started again in that role, as the program does.
// Prints one line: the outcome (the error message, or the picture's size), the
// milliseconds of each step and the process's peak working set, for a bitmap against
// the bytes of its pixels.
//
// make-bmp writes a valid 24-bit BMP of that size (a gradient), a strip at a time so
// that making it costs little memory: the large bitmap of the table, made at run time.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "graphics/picture.h"
#include "graphics/screen_depth.h"
#include "graphics/stretch_dib.h"

#include "base/dib_row.h"
#include "graphics/bitmap.h"

#if __has_include("graphics/jpeg_picture.h")
#include "graphics/jpeg_picture.h"
#endif
#if __has_include("graphics/wic_codecs.h")
#include <objbase.h>

#include "graphics/wic_codecs.h"
#endif
#if __has_include("graphics/decoder_process.h")
#include "graphics/decoder_process.h"
#define ZORVANE_HAS_DECODER_PROCESS 1
#endif
#if __has_include("graphics/bmp_file.h")
#include "graphics/bmp_file.h"
#define ZORVANE_HAS_BMP_FILE 1
#endif

namespace {

using bench::Now;

std::string Describe(const std::exception& e) { return std::string("error \"") + e.what() + "\""; }

std::string Window(const std::string& path, const graphics::PictureOptions& options) {
    std::string out;
    const double t0 = Now();
    std::unique_ptr<graphics::Picture> picture;
    try {
        picture = graphics::LoadPictureFromFile(path, options);
    } catch (const std::exception& e) {
        char line[160];
        std::snprintf(line, sizeof line, "; load %.0f ms", Now() - t0);
        return "load " + Describe(e) + line;
    }
    const double tLoad = Now() - t0;
    char size[96];
    std::snprintf(size, sizeof size, "%d x %d", picture->Width(), picture->Height());
    out = size;

    const bench::BenchWindow window(L"bench_crafted", 640, 480);
    const HDC dc = window.Dc();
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
    const bench::WorkingSet memory = bench::ProcessWorkingSet();
    char peak[160];
    std::snprintf(peak, sizeof peak, ", peak working set %.0f MB", memory.peak / 1e6);
    out += peak;
    if (auto* bitmap = dynamic_cast<graphics::Bitmap*>(picture.get())) {
        const double pixels = static_cast<double>(bitmap->GetDib().bits.size());
        std::snprintf(peak, sizeof peak, " for %.0f MB of pixels (%.2f x)", pixels / 1e6,
                      static_cast<double>(memory.peak) / pixels);
        out += peak;
    }
    char line[256];
    std::snprintf(line, sizeof line, "; load %.0f ms, first paint %.0f ms%s%s, repaint %.0f ms%s%s, 1x1 %.0f ms%s%s",
                  tLoad, times[0], errors[0].empty() ? "" : " ", errors[0].c_str(), times[1],
                  errors[1].empty() ? "" : " ", errors[1].c_str(), times[2], errors[2].empty() ? "" : " ",
                  errors[2].c_str());
    return out + line;
}

std::string Wallpaper(const std::string& path, const graphics::PictureOptions& options) {
#ifdef ZORVANE_HAS_BMP_FILE
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string target = std::string(temp) + "zorvane-crafted-" + std::to_string(GetCurrentProcessId()) + ".bmp";
    const double t0 = Now();
    std::string out;
    try {
        graphics::ConvertToBmpFile(path, target, options);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data);
        const unsigned long long bytes =
            (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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
    (void)options;
    return "no conversion in this build";
#endif
}

// A width x height 24-bit bottom-up BMP: a gradient, written a strip of rows at a time.
int MakeBmp(const std::string& path, long width, long height) {
    const std::uint64_t stride = base::DibRowStride(static_cast<std::uint64_t>(width), 24);
    const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(height);
    std::vector<std::uint8_t> strip;
    auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) strip.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    strip.push_back('B');
    strip.push_back('M');
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint64_t>(width), 4);
    put(static_cast<std::uint64_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(0, 16);
    base::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) bench::Fail("bench_crafted", "cannot create " + path);
    const std::uint64_t rowsPerStrip = std::max<std::uint64_t>(1, (std::uint64_t{4} << 20) / stride);
    for (long y = 0; y < height;) {
        for (std::uint64_t r = 0; r < rowsPerStrip && y < height; ++r, ++y) {
            const std::size_t at = strip.size();
            strip.resize(at + static_cast<std::size_t>(stride), 0);
            for (long x = 0; x < width; ++x) {
                std::uint8_t* pixel = strip.data() + at + 3 * static_cast<std::size_t>(x);
                pixel[0] = static_cast<std::uint8_t>(x * 255 / width);
                pixel[1] = static_cast<std::uint8_t>(y * 255 / height);
                pixel[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
            }
        }
        DWORD written = 0;
        if (!WriteFile(file.Get(), strip.data(), static_cast<DWORD>(strip.size()), &written, nullptr) ||
            written != strip.size())
            bench::Fail("bench_crafted", "cannot write " + path);
        strip.clear();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef ZORVANE_HAS_DECODER_PROCESS
    if (const std::optional<int> decoded = graphics::ServeDecoderProcessRole()) return *decoded;
#endif
    if (argc == 5 && std::string(argv[1]) == "make-bmp")
        return MakeBmp(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: bench_crafted FILE window|window8|window-smooth|window8-smooth|wallpaper|wallpaper8\n"
                     "       bench_crafted make-bmp FILE WIDTH HEIGHT\n");
        return 2;
    }
    const std::string path = argv[1];
    std::string way = argv[2];
    graphics::PictureOptions options;
    const std::string smooth = "-smooth";
    if (way.size() > smooth.size() && way.compare(way.size() - smooth.size(), smooth.size(), smooth) == 0) {
        way.resize(way.size() - smooth.size());
        options.drawing.smoothing = true;
    }
    options.drawing.screenBits = way.size() > 1 && way.back() == '8' ? 8 : graphics::ReadScreenDepth();
#if __has_include("graphics/wic_codecs.h")
    // The system's formats read as the program reads them with their option on.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    options.formats = options.formats.WithSystemFormats(true);
#endif
    std::string result;
    if (way.rfind("window", 0) == 0) {
        result = Window(path, options);
    } else if (way.rfind("wallpaper", 0) == 0) {
        result = Wallpaper(path, options);
    } else {
        std::fprintf(stderr, "bench_crafted: unknown way %s\n", way.c_str());
        return 2;
    }
    std::printf("%s\n", result.c_str());
    return 0;
}
