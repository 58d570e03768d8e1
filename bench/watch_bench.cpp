// The watched folder while 10,000 pictures arrive: how long the user-interface
// thread takes to answer a message (the window's responsiveness) with the watch
// merging its batches into the list, against the same arrival without a watch, in
// one run; and how long after the last file the list holds them all.
//
// Then the same over a list of 800,000 pictures (a tree of a million files): 100
// files arrive in one folder and leave again, and the window's thread must answer
// within 20 ms throughout; the working set is noted before and at the end.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "slideshow/folder_watch.h"
#include "slideshow/folder_walk.h"

namespace {

constexpr int kFiles = 10000;
constexpr UINT kProbe = WM_APP + 5;

// One probe of the window thread: a message posted to it and the time until it comes
// out of the queue, what waits before it dispatched. Then everything else that waits,
// timers included (they come only once no posted message is left), and a pause of at
// most 5 ms for more.
double ProbeTheWindowThread(DWORD thread) {
    const double posted = bench::Now();
    PostThreadMessageW(thread, kProbe, 0, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == kProbe && msg.hwnd == nullptr) break;
        DispatchMessageW(&msg);
    }
    const double latency = bench::Now() - posted;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    return latency;
}

struct Figures {
    double medianMs = 0, p99Ms = 0, maxMs = 0;
    double createdMs = 0;  // the writer's time for every file
    double listedMs = 0;   // from the first file until the list holds every one
    int batches = 0;
    int listed = 0;
};

std::string FreshFolder(const char* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    char narrow[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, temp, -1, narrow, sizeof narrow, nullptr, nullptr);
    std::string folder = std::string(narrow) + name + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

void RemoveFiles(const std::string& folder) {
    for (int i = 0; i < kFiles; ++i) DeleteFileA((folder + "p" + std::to_string(i) + ".jpg").c_str());
    RemoveDirectoryA(folder.c_str());
}

// The writer makes the files on a thread of its own; this thread only answers
// messages, as the program's window does, and times each answer.
Figures Arrival(const std::string& folder, bool watched) {
    Figures figures;
    slideshow::PictureList list;
    std::unique_ptr<slideshow::FolderWatch> watch;
    if (watched) {
        watch = std::make_unique<slideshow::FolderWatch>(
            folder, graphics::PictureFormats(),
            [&](std::vector<slideshow::FolderChange>& changes) {
                ++figures.batches;
                slideshow::MergeFolderChanges(list, changes, [](const std::string&) { return false; });
            },
            false);
    }
    std::atomic<bool> written{false};
    const double start = bench::Now();
    std::thread writer([&] {
        for (int i = 0; i < kFiles; ++i) {
            base::FileHandle file(CreateFileA((folder + "p" + std::to_string(i) + ".jpg").c_str(), GENERIC_WRITE, 0,
                                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        figures.createdMs = bench::Now() - start;
        written = true;
    });
    std::vector<double> latencies;
    const DWORD thread = GetCurrentThreadId();
    // Probes until the files are written and, watched, listed (or 60 s have passed).
    while (!(written && (!watched || list.Count() >= kFiles)) && bench::Now() - start < 60000) {
        latencies.push_back(ProbeTheWindowThread(thread));
    }
    figures.listedMs = bench::Now() - start;
    writer.join();
    figures.listed = list.Count();
    std::sort(latencies.begin(), latencies.end());
    figures.medianMs = bench::Median(latencies);
    figures.p99Ms = latencies[latencies.size() * 99 / 100];
    figures.maxMs = latencies.back();
    return figures;
}

// The large list: paths as a photo tree gives them, 800,000 below the watched
// folder in 8,000 folders, indexed as the program keeps its list while it watches.
constexpr int kListed = 800000;
constexpr int kComing = 100;

void FillLargeList(slideshow::PictureList& list, const std::string& folder) {
    list.KeepIndex(true);
    for (int i = 0; i < kListed; ++i)
        list.Add(folder + "Фото\\" + std::to_string(2000 + i / 80000) + "\\" + std::to_string(i / 100 % 800) +
                 "\\IMG_" + std::to_string(100000 + i) + ".jpg");
}

struct LargeFigures {
    double medianMs = 0, p99Ms = 0, maxMs = 0;
    double doneMs = 0;
    int batches = 0;
    int peakCount = 0, endCount = 0;
    double heldMb = 0;  // the list's own heap
    double workingSetMb = 0, workingSetGrowthMb = 0;
    bool watching = false;
    int rewalks = 0;
};

// 100 files arrive in one folder, then leave; watched, until the list has held all
// of them and is back to its size; without a watch, the same writing.
LargeFigures ArriveAndLeave(const std::string& folder, bool watched) {
    LargeFigures figures;
    slideshow::PictureList list;
    FillLargeList(list, folder);
    figures.heldMb = static_cast<double>(list.HeldBytes()) / 1048576.0;
    // The files arrive in a folder of their own, made once the watch runs (a camera's
    // upload folder of the day).
    const std::string inside = folder + "camera\\";
    const bench::WorkingSet before = bench::ProcessWorkingSet();
    std::unique_ptr<slideshow::FolderWatch> watch;
    if (watched) {
        watch = std::make_unique<slideshow::FolderWatch>(
            folder, graphics::PictureFormats(),
            [&](std::vector<slideshow::FolderChange>& changes) {
                ++figures.batches;
                slideshow::MergeFolderChanges(list, changes, [](const std::string&) { return false; });
                figures.peakCount = std::max(figures.peakCount, list.Count());
            },
            false);
    }
    std::atomic<bool> written{false}, arrived{false};
    const double start = bench::Now();
    std::thread writer([&] {
        CreateDirectoryA(inside.c_str(), nullptr);
        for (int i = 0; i < kComing; ++i) {
            base::FileHandle file(CreateFileA((inside + "new" + std::to_string(i) + ".jpg").c_str(), GENERIC_WRITE, 0,
                                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        // They leave once they are listed (or after a while without a watch).
        for (int wait = 0; wait < 200 && !arrived; ++wait) Sleep(25);
        for (int i = 0; i < kComing; ++i) DeleteFileA((inside + "new" + std::to_string(i) + ".jpg").c_str());
        written = true;
    });
    std::vector<double> latencies;
    const DWORD thread = GetCurrentThreadId();
    while (bench::Now() - start < 60000) {
        if (watched && list.Count() == kListed + kComing) arrived = true;
        if (!watched && bench::Now() - start > 500) arrived = true;
        if (written && (!watched || (figures.peakCount == kListed + kComing && list.Count() == kListed))) break;
        latencies.push_back(ProbeTheWindowThread(thread));
    }
    figures.doneMs = bench::Now() - start;
    writer.join();
    const bench::WorkingSet after = bench::ProcessWorkingSet();
    figures.workingSetMb = static_cast<double>(after.now) / 1048576.0;
    figures.workingSetGrowthMb = (static_cast<double>(after.now) - static_cast<double>(before.now)) / 1048576.0;
    figures.endCount = list.Count();
    figures.watching = watch && watch->Watching();
    figures.rewalks = watch ? watch->Rewalks() : 0;
    watch.reset();
    RemoveDirectoryA(inside.c_str());
    std::sort(latencies.begin(), latencies.end());
    figures.medianMs = bench::Median(latencies);
    figures.p99Ms = latencies[latencies.size() * 99 / 100];
    figures.maxMs = latencies.back();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // "large": only the run over the large list.
    const bool onlyLarge = argc > 1 && std::string(argv[1]) == "large";
    Figures without, with;
    if (!onlyLarge) {
        const std::string bare = FreshFolder("zorvane-bench-bare-");
        const std::string watched = FreshFolder("zorvane-bench-watched-");
        without = Arrival(bare, false);
        with = Arrival(watched, true);
        RemoveFiles(bare);
        RemoveFiles(watched);
        std::printf("%d files arriving; time for the window's thread to answer a message:\n", kFiles);
        std::printf("| | median ms | 99th percentile ms | max ms | files written in ms |\n|---|---|---|---|---|\n");
        std::printf("| no watch | %.2f | %.2f | %.2f | %.0f |\n", without.medianMs, without.p99Ms, without.maxMs,
                    without.createdMs);
        std::printf("| watched | %.2f | %.2f | %.2f | %.0f |\n", with.medianMs, with.p99Ms, with.maxMs, with.createdMs);
        std::printf("watched / no watch: median %.2f, 99th percentile %.2f, max %.2f\n",
                    with.medianMs / without.medianMs, with.p99Ms / without.p99Ms, with.maxMs / without.maxMs);
        std::printf(
            "listed %d of %d in %d batches, every one %.0f ms after the first was written (%.2f x the writing)\n",
            with.listed, kFiles, with.batches, with.listedMs, with.listedMs / with.createdMs);
    }

    const std::string largeBare = FreshFolder("zorvane-bench-large-bare-");
    const std::string largeWatched = FreshFolder("zorvane-bench-large-watched-");
    const LargeFigures largeWithout = ArriveAndLeave(largeBare, false);
    const LargeFigures largeWith = ArriveAndLeave(largeWatched, true);
    RemoveDirectoryA(largeBare.c_str());
    RemoveDirectoryA(largeWatched.c_str());
    std::printf(
        "\n%d files arriving in one folder and leaving again, %d pictures listed (the list's heap %.1f MB);\n"
        "time for the window's thread to answer a message:\n",
        kComing, kListed, largeWith.heldMb);
    std::printf("| | median ms | 99th percentile ms | max ms | working set MB (growth) |\n|---|---|---|---|---|\n");
    std::printf("| no watch | %.2f | %.2f | %.2f | %.0f (%+.1f) |\n", largeWithout.medianMs, largeWithout.p99Ms,
                largeWithout.maxMs, largeWithout.workingSetMb, largeWithout.workingSetGrowthMb);
    std::printf("| watched | %.2f | %.2f | %.2f | %.0f (%+.1f) |\n", largeWith.medianMs, largeWith.p99Ms,
                largeWith.maxMs, largeWith.workingSetMb, largeWith.workingSetGrowthMb);
    std::printf(
        "watched: longest answer %.1f ms (goal <= 20); %d batches; the list reached %d and ended at %d "
        "(expected %d and %d), %.0f ms after the first file\n",
        largeWith.maxMs, largeWith.batches, largeWith.peakCount, largeWith.endCount, kListed + kComing, kListed,
        largeWith.doneMs);
    std::printf("the watch was %s at the end, after %d whole walks\n", largeWith.watching ? "running" : "stopped",
                largeWith.rewalks);
    const bool largeRight = largeWith.peakCount == kListed + kComing && largeWith.endCount == kListed;
    return (onlyLarge || with.listed == kFiles) && largeRight ? 0 : 1;
}
