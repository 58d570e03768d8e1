// The folder walk against the platform's own recursive listing of the same tree.
//
//   bench_walk [root] [rounds]
//
// Makes (once; kept between runs) a tree of 100,000 empty files in 5,000 folders,
// three levels deep, names a mix of .jpg/.JPG/.jpeg/.bmp/.txt, then warms the
// file cache and, round by round, alternating which goes first, times:
//   walk       slideshow::WalkFolder(root + "\", list, pump), as the program runs it
//   dir        cmd /c dir /s /b <root> > NUL, a child process under the same Wine
//   cmd        cmd /c rem: what starting that child costs
// and variants of the walk, to show where its time goes:
//   no pump    the same enumeration without dispatching messages after each folder
//   queued     dispatching only when GetQueueStatus reports a message waiting
//   former walk  the walk as it was: FindFirstFileExA, basic info, large fetch, pump
//   A plain    FindFirstFileA / FindNextFileA (standard info, no large fetch)
//   W basic    FindFirstFileExW, basic info, large fetch, UTF-8 only for pictures:
//              the bare wide loop the walk is
//   walk + exclusions  the walk, then ExclusionList::Filter as the program runs it,
//              with nothing excluded and with 100 of the tree's pictures excluded
//   check per path  ExclusionList::Contains for every walked path (as a whole
//              re-walk of the watched folder asks it), nothing and 100 excluded,
//              against the former check (each path widened, upper-cased by the
//              locale, looked up in an ordered set)
// and what one pump costs on an empty queue (PeekMessage, GetQueueStatus), 5,000
// times, once per folder of the tree. As in the program, the thread owns a window
// and a one-second timer while it walks.
// Prints the medians and the ratios. Absolute times on a shared machine are noise;
// the ratios are the figures.
#include <windows.h>

#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "slideshow/exclusions.h"
#include "slideshow/picture_list.h"
#include "slideshow/folder_walk.h"
#include "ui/application.h"

namespace {

constexpr int kTopFolders = 8;
constexpr int kMiddleFolders = 8;  // in each top folder
constexpr int kLeafFolders = 77;   // in each middle folder: 8 + 64 + 4928 = 5,000 folders
constexpr int kFolders = kTopFolders + kTopFolders * kMiddleFolders + kTopFolders * kMiddleFolders * kLeafFolders;
constexpr int kFiles = 100000;
constexpr int kPicturesPerFive = 4;  // of every five names, four are pictures

using bench::Median;
using bench::Now;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_walk: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

std::string FileName(int i) {
    switch (i % 5) {
    case 0: return "IMG_" + std::to_string(i) + ".jpg";
    case 1: return "photo " + std::to_string(i) + ".JPG";
    case 2: return "scan" + std::to_string(i) + ".bmp";
    case 3: return "notes" + std::to_string(i) + ".txt";
    default: return "pic" + std::to_string(i) + ".jpeg";
    }
}

// Every folder of the tree, parents before children, relative to the root.
std::vector<std::string> FolderList() {
    std::vector<std::string> folders;
    for (int t = 0; t < kTopFolders; ++t) {
        std::string top = "top" + std::to_string(t);
        folders.push_back(top);
        for (int m = 0; m < kMiddleFolders; ++m) {
            std::string middle = top + "\\mid" + std::to_string(m);
            folders.push_back(middle);
            for (int l = 0; l < kLeafFolders; ++l) folders.push_back(middle + "\\leaf" + std::to_string(l));
        }
    }
    return folders;
}

// Builds the tree unless a complete one is there already (the marker next to the
// root is written last).
void EnsureTree(const std::string& root) {
    const std::string marker = root + ".complete";
    if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::printf("  tree: %s (kept from an earlier run)\n", root.c_str());
        return;
    }
    std::printf("  tree: making %s ...\n", root.c_str());
    std::fflush(stdout);
    double start = Now();
    CreateDirectoryA(root.c_str(), nullptr);
    std::vector<std::string> folders = FolderList();
    for (const std::string& f : folders)
        if (!CreateDirectoryA((root + "\\" + f).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot create folder " + f);
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = root + "\\" + folders[static_cast<size_t>(i) % folders.size()] + "\\" + FileName(i);
        if (!bench::WriteWholeFile(path, {})) Fail("cannot create " + path);
    }
    if (!bench::WriteWholeFile(marker, {})) Fail("cannot create " + marker);
    std::printf("  tree: made in %.1f s\n", (Now() - start) / 1000);
}

// Runs a command line and waits for it; returns the exit code.
DWORD Run(const std::string& command, HANDLE output = nullptr) {
    const std::optional<DWORD> code = bench::RunToEnd(command, output);
    if (!code) Fail("cannot start " + command);
    return *code;
}

// How many lines cmd's listing has: every file and folder below the root.
long CountListedLines(const std::string& cmd, const std::string& root) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string listing = std::string(temp) + "zorvane-walk-bench-listing.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    {
        base::FileHandle out(CreateFileA(listing.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) Fail("cannot create " + listing);
        Run("\"" + cmd + "\" /c dir /s /b \"" + root + "\"", out.Get());
    }
    long lines = 0;
    base::FileHandle in(
        CreateFileA(listing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    char buffer[65536];
    DWORD n = 0;
    while (in && ReadFile(in.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        lines += std::count(buffer, buffer + n, '\n');
    in.Reset();
    DeleteFileA(listing.c_str());
    return lines;
}

// The walk's own rule for picture names, restated so the variants list the same.
bool IsPicture(const char* name) { return graphics::PictureFormats().IsPictureName(name); }

bool IsPicture(const wchar_t* name) {
    const wchar_t* dot = wcsrchr(name, L'.');
    if (!dot) return false;
    return _wcsicmp(dot, L".jpg") == 0 || _wcsicmp(dot, L".bmp") == 0 || _wcsicmp(dot, L".jpeg") == 0;
}

bool IsDots(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }
bool IsDots(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }

void NoPump() {}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void PumpWhenQueued() {
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) Pump();
}

// The walk's enumeration as it was, with the 8-bit functions, with a chosen step
// after each folder.
void WalkA(const std::string& folder, std::vector<std::string>& out, FINDEX_INFO_LEVELS level, DWORD flags,
           void (*afterFolder)()) {
    WIN32_FIND_DATAA e;
    HANDLE find = FindFirstFileExA((folder + "*.*").c_str(), level, &e, FindExSearchNameMatch, nullptr, flags);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!IsDots(e.cFileName)) WalkA(folder + e.cFileName + "\\", out, level, flags, afterFolder);
            } else if (IsPicture(e.cFileName)) {
                out.push_back(folder + e.cFileName);
            }
        } while (FindNextFileA(find, &e));
        FindClose(find);
    }
    afterFolder();
}

// The same in UTF-16, as bare as the ANSI one; the names are converted to UTF-8 only
// for pictures.
void WalkW(const std::wstring& folder, std::vector<std::string>& out) {
    WIN32_FIND_DATAW e;
    HANDLE find = FindFirstFileExW((folder + L"*.*").c_str(), FindExInfoBasic, &e, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!IsDots(e.cFileName)) WalkW(folder + e.cFileName + L"\\", out);
        } else if (IsPicture(e.cFileName)) {
            std::wstring path = folder + e.cFileName;
            int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                        nullptr);
            std::string narrow(static_cast<size_t>(n), '\0');
            WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), narrow.data(), n, nullptr,
                                nullptr);
            out.push_back(std::move(narrow));
        }
    } while (FindNextFileW(find, &e));
    FindClose(find);
}

std::wstring Wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

struct Measure {
    Measure(const char* n, std::function<long()> r) : name(n), run(std::move(r)) {}
    const char* name;
    std::function<long()> run;  // returns the number of pictures found (or an exit code)
    std::vector<double> times;
    double median = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    if (argc > 1) {
        root = argv[1];
    } else {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root = std::string(temp) + "zorvane-walk-bench-tree";
    }
    while (!root.empty() && root.back() == '\\') root.pop_back();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string cmd = std::string(system) + "\\cmd.exe";

    std::printf("bench_walk: %d files in %d folders\n", kFiles, kFolders);
    EnsureTree(root);
    const long expectedPictures = kFiles / 5 * kPicturesPerFive;

    // As the program walks: messages dispatched at most every 10 ms.
    Measure walk{"walk (WalkFolder)", [&] {
                     slideshow::PictureList list;
                     slideshow::WalkFolder(root + "\\", list, {},
                                           slideshow::AtMostEvery(std::chrono::milliseconds(10), [] {
                                               ui::Application::Instance().ProcessMessages();
                                           }));
                     return static_cast<long>(list.Count());
                 }};
    Measure walkEveryFolder{"walk, pump after every folder", [&] {
                                slideshow::PictureList list;
                                slideshow::WalkFolder(root + "\\", list, {},
                                                      [] { ui::Application::Instance().ProcessMessages(); });
                                return static_cast<long>(list.Count());
                            }};
    Measure dir{"cmd /c dir /s /b > NUL",
                [&] { return static_cast<long>(Run("\"" + cmd + "\" /c dir /s /b \"" + root + "\" > NUL")); }};
    Measure start{"cmd /c rem (start-up)", [&] { return static_cast<long>(Run("\"" + cmd + "\" /c rem")); }};
    Measure ansiWalk{"former walk (A basic, large fetch, pump)", [&] {
                         std::vector<std::string> out;
                         WalkA(root + "\\", out, FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH, Pump);
                         return static_cast<long>(out.size());
                     }};
    Measure noPump{"no pump (A basic, large fetch)", [&] {
                       std::vector<std::string> out;
                       WalkA(root + "\\", out, FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH, NoPump);
                       return static_cast<long>(out.size());
                   }};
    Measure queued{"queued (pump when GetQueueStatus)", [&] {
                       std::vector<std::string> out;
                       WalkA(root + "\\", out, FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH, PumpWhenQueued);
                       return static_cast<long>(out.size());
                   }};
    Measure plainA{"A plain (standard info)", [&] {
                       std::vector<std::string> out;
                       WalkA(root + "\\", out, FindExInfoStandard, 0, NoPump);
                       return static_cast<long>(out.size());
                   }};
    Measure wide{"W basic, large fetch", [&] {
                     std::vector<std::string> out;
                     WalkW(Wide(root) + L"\\", out);
                     return static_cast<long>(out.size());
                 }};
    Measure peek{"5,000 x PeekMessage (empty queue)", [] {
                     for (int i = 0; i < kFolders; ++i) Pump();
                     return 0L;
                 }};
    Measure status{"5,000 x GetQueueStatus", [] {
                       for (int i = 0; i < kFolders; ++i) GetQueueStatus(QS_ALLINPUT);
                       return 0L;
                   }};
    // The exclusion files: none, and 100 of the tree's pictures, every other one in
    // the walk's other spelling (a doubled separator).
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string noneFile = std::string(temp) + "zorvane-walk-bench-none.txt";
    const std::string someFile = std::string(temp) + "zorvane-walk-bench-excluded.txt";
    DeleteFileA(noneFile.c_str());
    slideshow::PictureList walked;
    slideshow::WalkFolder(root + "\\", walked, {});
    {
        std::string text;
        for (int i = 0; i < 100; ++i) {
            std::string path = walked[i * (walked.Count() / 100)];
            if (i % 2) path.insert(root.size(), "\\");
            text += path + "\r\n";
        }
        if (!bench::WriteWholeFile(someFile, std::vector<std::uint8_t>(text.begin(), text.end())))
            Fail("cannot create " + someFile);
    }
    slideshow::ExclusionList noneExcluded(noneFile), someExcluded(someFile);
    noneExcluded.Load();
    someExcluded.Load();
    if (someExcluded.Count() != 100) Fail("the exclusion file holds " + std::to_string(someExcluded.Count()));
    std::set<std::wstring> formerKeys;
    for (int i = 0; i < 100; ++i) {
        std::wstring key = Wide(walked[i * (walked.Count() / 100)]);
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
        formerKeys.insert(key);
    }
    auto walkAndFilter = [&](const slideshow::ExclusionList& exclusions) {
        slideshow::PictureList list;
        slideshow::WalkFolder(root + "\\", list, {}, slideshow::AtMostEvery(std::chrono::milliseconds(10), [] {
                                  ui::Application::Instance().ProcessMessages();
                              }));
        exclusions.Filter(list);
        return static_cast<long>(list.Count());
    };
    Measure walkNone{"walk + exclusions, none", [&] { return walkAndFilter(noneExcluded); }};
    Measure walkSome{"walk + exclusions, 100", [&] { return walkAndFilter(someExcluded) + 100; }};
    auto checkEach = [&](const std::function<bool(const std::string&)>& excluded) {
        long kept = 0;
        for (int i = 0; i < walked.Count(); ++i) kept += excluded(walked[i]) ? 0 : 1;
        return kept;
    };
    Measure checkNone{"check per path, none",
                      [&] { return checkEach([&](const std::string& p) { return noneExcluded.Contains(p); }); }};
    Measure checkSome{"check per path, 100",
                      [&] { return checkEach([&](const std::string& p) { return someExcluded.Contains(p); }) + 100; }};
    Measure checkFormer{"check per path, former (100)", [&] {
                            return checkEach([&](const std::string& p) {
                                       std::wstring key = Wide(p);
                                       CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
                                       return formerKeys.count(key) != 0;
                                   }) +
                                   100;
                        }};
    std::vector<Measure*> all{&walk,     &dir,       &start,     &ansiWalk,   &noPump,          &queued,
                              &plainA,   &wide,      &peek,      &status,     &walkEveryFolder, &walkNone,
                              &walkSome, &checkNone, &checkSome, &checkFormer};
    const std::vector<Measure*> counting{&walk,     &ansiWalk,  &noPump,          &queued,
                                         &plainA,   &wide,      &walkEveryFolder, &walkNone,
                                         &walkSome, &checkNone, &checkSome,       &checkFormer};

    // The program walks on a thread that owns windows and a ticking timer.
    HWND window = CreateWindowExW(0, L"STATIC", L"bench", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) Fail("cannot create a window");
    SetTimer(window, 1, 1000, nullptr);

    // Warm-up: every walk once, the listing counted once, so all read a warm cache.
    std::printf("  warm-up ...\n");
    std::fflush(stdout);
    const long listed = CountListedLines(cmd, root);
    for (Measure* m : all) {
        long result = m->run();
        bool picturesCount = std::find(counting.begin(), counting.end(), m) != counting.end();
        if (picturesCount && result != expectedPictures)
            Fail(std::string(m->name) + " found " + std::to_string(result) + " pictures, expected " +
                 std::to_string(expectedPictures));
        if (!picturesCount && result != 0) Fail(std::string(m->name) + " exited with " + std::to_string(result));
    }
    std::printf("  each walk lists %ld pictures; dir /s /b lists %ld entries (expected %d)\n", expectedPictures, listed,
                kFiles + kFolders);
    {
        // What the list of the walk holds against the bytes of its paths in UTF-8.
        slideshow::PictureList list;
        slideshow::WalkFolder(root + "\\", list, {});
        std::size_t pathBytes = 0;
        for (int i = 0; i < list.Count(); ++i) pathBytes += list[i].size();
        std::printf("  the list: %zu bytes held for %zu bytes of paths: %.3f (goal <= 2)\n", list.HeldBytes(),
                    pathBytes, static_cast<double>(list.HeldBytes()) / static_cast<double>(pathBytes));
    }

    for (int r = 0; r < rounds; ++r) {
        // Alternate the order so neither side always runs right after the other.
        std::vector<Measure*> order = all;
        if (r % 2) std::reverse(order.begin(), order.end());
        for (Measure* m : order) {
            double t0 = Now();
            m->run();
            m->times.push_back(Now() - t0);
        }
        std::printf("  round %d:", r + 1);
        for (Measure* m : all) std::printf("  %s %.0f ms;", m->name, m->times.back());
        std::printf("\n");
        std::fflush(stdout);
    }
    for (Measure* m : all) m->median = Median(m->times);

    std::printf("\nwalk of %d files in %d folders, medians of %d rounds:\n", kFiles, kFolders, rounds);
    for (Measure* m : all) std::printf("  %-36s %9.1f ms\n", m->name, m->median);
    std::printf("ratios:\n");
    std::printf("  walk / dir                          %8.3f   (goal <= 1.1)\n", walk.median / dir.median);
    if (dir.median > start.median)
        std::printf("  walk / (dir - cmd start-up)         %8.3f\n", walk.median / (dir.median - start.median));
    std::printf("  walk / former walk                  %8.3f   (wide and UTF-8 against the 8-bit functions)\n",
                walk.median / ansiWalk.median);
    std::printf("  no pump / walk                      %8.3f   (the message pump per folder)\n",
                noPump.median / walk.median);
    std::printf("  queued / walk                       %8.3f   (pump only when a message waits)\n",
                queued.median / walk.median);
    std::printf("  5,000 PeekMessage / walk            %8.3f\n", peek.median / walk.median);
    std::printf("  5,000 GetQueueStatus / walk         %8.3f\n", status.median / walk.median);
    std::printf("  A plain / walk                      %8.3f   (standard info, no large fetch)\n",
                plainA.median / walk.median);
    std::printf("  W basic / walk                      %8.3f   (wide enumeration)\n", wide.median / walk.median);
    std::printf("  walk / W basic                      %8.3f   (goal <= 1.05: the walk against the bare wide loop)\n",
                walk.median / wide.median);
    std::printf("  pump after every folder / walk      %8.3f\n", walkEveryFolder.median / walk.median);
    std::printf("  walk + exclusions, none / walk      %8.3f   (goal: 1, nothing per path)\n",
                walkNone.median / walk.median);
    std::printf("  walk + exclusions, 100 / walk       %8.3f\n", walkSome.median / walk.median);
    std::printf("  check per path: none %.1f ms, 100 %.1f ms, former %.1f ms for %d paths\n", checkNone.median,
                checkSome.median, checkFormer.median, walked.Count());
    DeleteFileA(someFile.c_str());
    return 0;
}
