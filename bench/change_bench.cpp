// The slideshow's changes in the real main window (app::MainWindow, built in this
// process as the program builds it): a folder of 24-megapixel photo-like JPEGs, and
// one of 12-megapixel photos with Exif turns (orientations 6 and 8), one change a
// second, in window mode with and without smoothing and in desktop mode, each with
// the next picture read ahead and without it (MainWindow::SetReadAhead).
//
// Each case runs in a process of its own (for its peak working set) and reports:
//   - the time from the tick (the slide timer's handler, MainWindow::OnSlideTick) to
//     the picture on screen: the change's paint done (UpdateWindow returned) in window
//     mode, the change's system call returned in desktop mode; against a repaint of
//     the same picture (the client invalidated and painted again; in desktop mode the
//     same wallpaper file given to the system again);
//   - the window thread's longest stall while the slideshow runs: another thread
//     sends the window a message every 5 ms (SendMessageTimeout) and times each
//     round trip;
//   - the process's peak working set against the pixels of two pictures as the view
//     holds them (two screens' 24-bit pixels in desktop mode).
//
// The slide timer itself is paused (TogglePause) and its handler is called from here:
// by default the next tick comes once the read-ahead has ended (ready or failed) and
// 50 ms more, at most one interval (1 s) after the tick before it, so that the
// read-ahead has the interval to work; without a read-ahead to wait for, 100 ms after
// the change. "real" as the second argument waits the whole second every time.
//
//   bench_change [changes] [real]
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "bench_support.h"
#include "exif_maker.h"
#include "graphics/jpeg_picture.h"
#include "graphics/screen_depth.h"
#include "photo.h"
#include "settings/ini_file.h"
#include "slideshow/exclusions.h"
#include "ui/application.h"

namespace {

constexpr const char* kProgram = "bench_change";
constexpr const char* kRunFlag = "--run";
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 900;
constexpr int kFiles = 6;
constexpr double kIntervalMs = 1000;

// The window thread's answers, timed from a thread of its own: a message sent every
// 5 ms, the longest round trip kept while measuring.
class StallProbe {
public:
    explicit StallProbe(HWND window)
        : thread_([this, window] {
              double next = bench::Now();
              while (!quit_) {
                  const double sent = bench::Now();
                  DWORD_PTR answer = 0;
                  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
                  const double took = bench::Now() - sent;
                  if (measuring_) {
                      ++probes_;
                      long long us = static_cast<long long>(took * 1000);
                      long long seen = longestUs_.load();
                      while (us > seen && !longestUs_.compare_exchange_weak(seen, us)) {}
                  }
                  next += 5;
                  const double now = bench::Now();
                  if (next < now)
                      next = now;
                  else
                      Sleep(static_cast<DWORD>(next - now));
              }
          }) {}
    ~StallProbe() {
        quit_ = true;
        thread_.join();
    }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    void Measure(bool on) { measuring_ = on; }
    double LongestMs() const { return static_cast<double>(longestUs_.load()) / 1000.0; }
    int Probes() const { return probes_.load(); }

private:
    std::atomic<bool> quit_{false};
    std::atomic<bool> measuring_{false};
    std::atomic<long long> longestUs_{0};
    std::atomic<int> probes_{0};
    std::thread thread_;  // last: starts once the rest is there
};

// Dispatches the thread's messages until the deadline or until done() says so.
template <typename Done>
void PumpUntil(double deadline, Done done) {
    MSG msg;
    while (bench::Now() < deadline && !done()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
}

enum class Mode { Window, WindowSmooth, Desktop };
const char* ModeName(Mode mode) {
    switch (mode) {
    case Mode::Window: return "window";
    case Mode::WindowSmooth: return "window-smooth";
    case Mode::Desktop: return "desktop";
    }
    return "";
}

// What one case reports.
struct Figures {
    int changes = 0;
    int fromAhead = 0;  // changes whose picture was read ahead and ready at the tick
    double medianMs = 0, longestMs = 0;
    double repaintMs = 0;  // median
    double stallMs = 0;
    int probes = 0;
    double baseMb = 0, peakMb = 0, pixelsMb = 0;
    int boxes = 0;
};

int g_boxes = 0;

std::string WallpaperNow() {
    wchar_t path[MAX_PATH] = L"";
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0);
    char narrow[MAX_PATH * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

void SetWallpaper(const std::string& path) {
    wchar_t wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH);
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, wide, SPIF_UPDATEINIFILE);
}

void WriteSettings(const std::string& folder, Mode mode) {
    settings::IniFile ini = settings::SettingsFile();
    ini.WriteString(settings::kFolderSection, settings::kFolderKey, folder + "\\");
    ini.WriteInteger("WindowPosition", "Left", 0);
    ini.WriteInteger("WindowPosition", "Top", 0);
    ini.WriteInteger("WindowSize", "Width", kWindowWidth);
    ini.WriteInteger("WindowSize", "Height", kWindowHeight);
    ini.WriteInteger("Image", "Proportional", 1);
    ini.WriteInteger("Image", "Center", 1);
    ini.WriteInteger("Image", "IncrementalDisplay", 0);
    ini.WriteInteger("Image", "StayOnTop", 0);
    ini.WriteInteger("Image", "Interval", 1);
    ini.WriteInteger("Image", "desktop", mode == Mode::Desktop ? 1 : 0);
    ini.WriteInteger("Image", "restore", 0);
    ini.WriteInteger("Image", "strech", 1);
    ini.WriteInteger("Extras", "Smoothing", mode == Mode::WindowSmooth ? 1 : 0);
}

void RemoveSettings() {
    const std::string path = settings::SettingsFilePath();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    DeleteFileA(path.c_str());
    DeleteFileA(slideshow::ExclusionFilePath().c_str());
}

// One case, in this process: the main window over the folder, `changes` changes.
Figures RunCase(const std::string& folder, Mode mode, bool readAhead, int changes, bool realSeconds) {
    Figures f;
    const bench::WorkingSet base = bench::ProcessWorkingSet();
    f.baseMb = static_cast<double>(base.now) / 1048576.0;
    RemoveSettings();
    WriteSettings(folder, mode);
    const std::string wallpaperBefore = WallpaperNow();
    {
        app::MainWindow window;
        window.Show();
        window.TogglePause();   // the ticks come from here
        window.SetInterval(1);  // the start-up's long wait before the first change re-armed: each tick changes
        window.SetReadAhead(readAhead);
        const HWND hwnd = window.Handle();
        const bool desktop = mode == Mode::Desktop;
        if (window.Slides().List().Count() < 2) bench::Fail(kProgram, "the folder lists fewer than two pictures");

        // The pixels the view holds for one picture (its header alone is read).
        RECT client{};
        GetClientRect(hwnd, &client);
        if (desktop) {
            f.pixelsMb = 2.0 * GetSystemMetrics(SM_CXSCREEN) * GetSystemMetrics(SM_CYSCREEN) * 3 / 1048576.0;
        } else {
            graphics::DrawOptions drawing;
            drawing.smoothing = mode == Mode::WindowSmooth;
            drawing.screenBits = graphics::ReadScreenDepth();
            const auto one = graphics::JpegPicture::LoadFromFile(window.Slides().List()[0], drawing);
            const RECT dest = bench::PlaceCentred(one->Width(), one->Height(), client.right, client.bottom);
            f.pixelsMb = 2.0 * static_cast<double>(one->PixelBytes(dest)) / 1048576.0;
        }

        auto aheadRunning = [&window] {
            return window.PictureAhead().Current() == slideshow::ReadAhead::State::Running;
        };
        // After a change: the next tick's time.
        auto waitForNextTick = [&](double tick) {
            const double due = tick + kIntervalMs;
            if (realSeconds || (desktop && readAhead)) {
                PumpUntil(due, [] { return false; });
                return;
            }
            if (!readAhead) {
                PumpUntil(std::min(due, bench::Now() + 100), [] { return false; });
                return;
            }
            PumpUntil(due, [&] { return !aheadRunning(); });
            PumpUntil(std::min(due, bench::Now() + 50), [] { return false; });
        };
        auto repaint = [&] {
            const double start = bench::Now();
            if (desktop) {
                SetWallpaper(WallpaperNow());
            } else {
                InvalidateRect(hwnd, nullptr, FALSE);
                UpdateWindow(hwnd);
            }
            return bench::Now() - start;
        };

        StallProbe probe(hwnd);
        // A first change, not counted: the slideshow under way as it is after a change.
        double tick = bench::Now();
        window.ShowNewPick();
        UpdateWindow(hwnd);
        waitForNextTick(tick);

        std::vector<double> times, repaints;
        probe.Measure(true);
        for (int i = 0; i < changes; ++i) {
            if (readAhead && window.PictureAhead().Current() == slideshow::ReadAhead::State::Ready) ++f.fromAhead;
            tick = bench::Now();
            window.OnSlideTick();
            UpdateWindow(hwnd);
            times.push_back(bench::Now() - tick);
            // Once the change's messages have gone, the same picture painted again.
            PumpUntil(bench::Now() + 20, [] { return false; });
            repaints.push_back(repaint());
            waitForNextTick(tick);
        }
        probe.Measure(false);
        f.stallMs = probe.LongestMs();
        f.probes = probe.Probes();
        f.changes = changes;
        f.medianMs = bench::Median(times);
        f.longestMs = *std::max_element(times.begin(), times.end());
        f.repaintMs = bench::Median(repaints);
    }
    f.peakMb = static_cast<double>(bench::ProcessWorkingSet().peak) / 1048576.0;
    f.boxes = g_boxes;
    if (!wallpaperBefore.empty() || mode == Mode::Desktop) SetWallpaper(wallpaperBefore);
    RemoveSettings();
    return f;
}

int RunChild(int argc, char** argv) {
    // --run <folder> <mode> <0|1> <changes> <0|1 real seconds> <report>
    if (argc < 8) return 2;
    const std::string folder = argv[2], modeName = argv[3], report = argv[7];
    Mode mode = Mode::Window;
    for (Mode m : {Mode::Window, Mode::WindowSmooth, Mode::Desktop})
        if (modeName == ModeName(m)) mode = m;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ui::Application& application = ui::Application::Instance();
    application.Initialize();
    application.SetTitle("Zorvane");
    // An error box would wait for a click: it is counted instead.
    application.SetErrorBox([](const std::string& text, const std::string&) {
        ++g_boxes;
        std::fprintf(stderr, "%s: error box: %s\n", kProgram, text.c_str());
    });
    const Figures f = RunCase(folder, mode, std::string(argv[4]) == "1", std::max(1, std::atoi(argv[5])),
                              std::string(argv[6]) == "1");
    FILE* out = std::fopen(report.c_str(), "w");
    if (!out) return 1;
    std::fprintf(out, "%d %d %f %f %f %f %d %f %f %f %d\n", f.changes, f.fromAhead, f.medianMs, f.longestMs,
                 f.repaintMs, f.stallMs, f.probes, f.baseMb, f.peakMb, f.pixelsMb, f.boxes);
    std::fclose(out);
    return 0;
}

bool ReadFigures(const std::string& report, Figures& f) {
    FILE* in = std::fopen(report.c_str(), "r");
    if (!in) return false;
    const int got =
        std::fscanf(in, "%d %d %lf %lf %lf %lf %d %lf %lf %lf %d", &f.changes, &f.fromAhead, &f.medianMs, &f.longestMs,
                    &f.repaintMs, &f.stallMs, &f.probes, &f.baseMb, &f.peakMb, &f.pixelsMb, &f.boxes);
    std::fclose(in);
    return got == 11;
}

struct PhotoSet {
    const char* name;
    std::string folder;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kRunFlag) return RunChild(argc, argv);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const bool realSeconds = argc > 2 && std::string(argv[2]) == "real";

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "zorvane-change-" + std::to_string(GetCurrentProcessId());
    std::vector<PhotoSet> sets = {{"24 MP", dir + "\\photos24"}, {"12 MP turned", dir + "\\turned12"}};
    CreateDirectoryA(dir.c_str(), nullptr);
    std::vector<std::string> made;
    {
        std::printf(
            "%s: making %d copies of a 6000 x 4000 photo-like JPEG and %d of a 4000 x 3000 one with the "
            "Exif orientation 6 or 8 (quality 90) ...\n",
            kProgram, kFiles, kFiles);
        std::fflush(stdout);
        const std::vector<std::uint8_t> large = bench::EncodePhoto(6000, 4000, 90);
        const std::vector<std::uint8_t> medium = bench::EncodePhoto(4000, 3000, 90);
        using testing_support::MakeExifSegment;
        using testing_support::WithApp1;
        const std::vector<std::uint8_t> turned6 = WithApp1(medium, MakeExifSegment({.orientation = 6}).payload);
        const std::vector<std::uint8_t> turned8 = WithApp1(medium, MakeExifSegment({.orientation = 8}).payload);
        for (const PhotoSet& s : sets) CreateDirectoryA(s.folder.c_str(), nullptr);
        for (int i = 0; i < kFiles; ++i) {
            const std::string a = sets[0].folder + "\\photo" + std::to_string(i) + ".jpg";
            const std::string b = sets[1].folder + "\\turned" + std::to_string(i) + ".jpg";
            if (!bench::WriteWholeFile(a, large) || !bench::WriteWholeFile(b, i % 2 ? turned8 : turned6))
                bench::Fail(kProgram, "cannot write " + dir);
            made.push_back(a);
            made.push_back(b);
        }
        std::printf("  %s: %.1f MB each; %s: %.1f MB each\n", sets[0].folder.c_str(), large.size() / 1048576.0,
                    sets[1].folder.c_str(), turned6.size() / 1048576.0);
    }
    std::printf("  window %d x %d, screen %d x %d; %d changes per case at a 1 s interval, ticks given %s\n",
                kWindowWidth, kWindowHeight, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), changes,
                realSeconds ? "every second" : "once the read-ahead has ended (+50 ms, at most 1 s on)");
    std::printf("  desktop mode reads nothing ahead yet: its two rows differ only in the pick made ahead\n\n");

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::printf(
        "| photos | mode | read-ahead | read ahead / changes | tick to screen median / longest ms | repaint ms "
        "| median / repaint (<= 1.5) | longest stall ms (<= 20) | peak / base MB | two pictures MB | peak / "
        "pictures (<= 1.2) | error boxes |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    const std::string report = dir + "\\report.txt";
    for (const PhotoSet& s : sets) {
        for (Mode mode : {Mode::Window, Mode::WindowSmooth, Mode::Desktop}) {
            for (bool ahead : {true, false}) {
                DeleteFileA(report.c_str());
                const std::string command = std::string("\"") + self + "\" " + kRunFlag + " \"" + s.folder + "\" " +
                                            ModeName(mode) + " " + (ahead ? "1" : "0") + " " + std::to_string(changes) +
                                            " " + (realSeconds ? "1" : "0") + " \"" + report + "\"";
                const std::optional<DWORD> code = bench::RunToEnd(command);
                Figures f;
                if (!code || *code != 0 || !ReadFigures(report, f)) {
                    std::printf("| %s | %s | %s | the case failed (exit %ld) |\n", s.name, ModeName(mode),
                                ahead ? "on" : "off", code ? static_cast<long>(*code) : -1L);
                    std::fflush(stdout);
                    continue;
                }
                std::printf(
                    "| %s | %s | %s | %d / %d | %.1f / %.1f | %.1f | %.2f | %.1f (%d probes) | %.1f / %.1f | "
                    "%.1f | %.2f (%.2f above base) | %d |\n",
                    s.name, ModeName(mode), ahead ? "on" : "off", f.fromAhead, f.changes, f.medianMs, f.longestMs,
                    f.repaintMs, f.medianMs / f.repaintMs, f.stallMs, f.probes, f.peakMb, f.baseMb, f.pixelsMb,
                    f.peakMb / f.pixelsMb, (f.peakMb - f.baseMb) / f.pixelsMb, f.boxes);
                std::fflush(stdout);
            }
        }
    }
    for (const std::string& path : made) DeleteFileA(path.c_str());
    DeleteFileA(report.c_str());
    for (const PhotoSet& s : sets) RemoveDirectoryA(s.folder.c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
