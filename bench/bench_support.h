// Timing helpers shared by the benchmarks.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"

namespace bench {

// Milliseconds from the performance counter.
inline double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / frequency;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ends the benchmark with a message and the system's last error code.
[[noreturn]] inline void Fail(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s (error %lu)\n", program, what.c_str(), GetLastError());
    std::exit(1);
}

// Writes a file whole; false when it cannot be.
inline bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    base::FileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return bytes.empty() || (WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                             written == bytes.size());
}

// Runs a command line to its end, its standard output into output when given (an
// inheritable handle); the exit code, or nothing when it cannot be started.
inline std::optional<DWORD> RunToEnd(std::string command, HANDLE output = nullptr) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, output != nullptr, 0, nullptr, nullptr, &startup,
                        &started))
        return std::nullopt;
    base::KernelObject thread(started.hThread), process(started.hProcess);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.Get(), &code);
    return code;
}

// Starts other programs for a benchmark from a small helper process of its own.
// Under Wine a process that starts another one forks first, which leaves every page
// it has written copy-on-write: its next write to each page then faults. A benchmark
// that times its own work between child processes would measure those faults, which
// the program never meets; the helper, started before any large allocation, takes
// them instead.
//
// The benchmark's main() calls ServeIfLauncher(argc, argv) first thing; Start()
// starts the same executable as the helper.
class ChildLauncher {
public:
    static constexpr const char* kFlag = "--child-launcher";

    // In the helper: runs each command line read from standard input and answers
    // "<milliseconds> <exit code>" on standard output, until the input ends.
    static void ServeIfLauncher(int argc, char** argv) {
        if (argc < 2 || std::string(argv[1]) != kFlag) return;
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            std::string command = line;
            while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
            const double start = Now();
            const DWORD code = RunToEnd(command).value_or(0xFFFFFFFF);
            std::printf("%.3f %lu\n", Now() - start, static_cast<unsigned long>(code));
            std::fflush(stdout);
        }
        std::exit(0);
    }

    ChildLauncher() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        base::KernelObject childIn, childOut;
        CreatePipe(childIn.Receive(), toChild_.Receive(), &inherit, 0);
        CreatePipe(fromChild_.Receive(), childOut.Receive(), &inherit, 0);
        SetHandleInformation(toChild_.Get(), HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_.Get(), HANDLE_FLAG_INHERIT, 0);
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string command = std::string("\"") + self + "\" " + kFlag;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn.Get();
        startup.hStdOutput = childOut.Get();
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            std::fprintf(stderr, "bench: cannot start the launcher (error %lu)\n", GetLastError());
            std::exit(1);
        }
        base::KernelObject thread(process.hThread);
        process_.Reset(process.hProcess);
    }
    // The helper ends when its input does.
    ~ChildLauncher() {
        toChild_.Reset();
        WaitForSingleObject(process_.Get(), 5000);
    }
    ChildLauncher(const ChildLauncher&) = delete;
    ChildLauncher& operator=(const ChildLauncher&) = delete;

    // Runs the command line to its end; the milliseconds from its start. Ends the
    // benchmark when the program cannot be run or ends with another code than 0.
    double Run(const std::string& command) {
        const std::string line = command + "\n";
        DWORD written = 0;
        WriteFile(toChild_.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        std::string answer;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(fromChild_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') answer += c;
        double ms = 0;
        unsigned long code = 1;
        if (std::sscanf(answer.c_str(), "%lf %lu", &ms, &code) != 2 || code != 0) {
            std::fprintf(stderr, "bench: %s ended with %lu\n", command.c_str(), code);
            std::exit(1);
        }
        return ms;
    }

private:
    base::KernelObject toChild_;
    base::KernelObject fromChild_;
    base::KernelObject process_;
};

// A borderless window of the given client size at the top left, shown and painted
// once.
inline HWND CreateBenchWindow(const wchar_t* className, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, className, className, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd) return nullptr;
    UpdateWindow(hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return hwnd;
}

// That window with its device context, both gone with it.
class BenchWindow {
public:
    BenchWindow(const wchar_t* className, int width, int height)
        : window_(CreateBenchWindow(className, width, height)), dc_(window_.Get()) {}

    explicit operator bool() const { return window_.Valid(); }
    HWND Handle() const { return window_.Get(); }
    HDC Dc() const { return dc_.Get(); }
    RECT Client() const {
        RECT client{};
        GetClientRect(window_.Get(), &client);
        return client;
    }

private:
    base::NullHandle<HWND, &DestroyWindow> window_;  // declared first: destroyed after its DC is released
    base::WindowDc dc_;
};

// The picture view's placement of a w x h picture in a cw x ch client: proportional
// and centred.
inline RECT PlaceCentred(long long w, long long h, int cw, int ch) {
    if (w <= 0 || h <= 0) return {0, 0, cw, ch};
    const double a = static_cast<double>(w) / static_cast<double>(h);
    int W = cw, H = ch;
    if (w > h) {
        H = static_cast<int>(cw / a);
        if (H > ch) H = ch, W = static_cast<int>(ch * a);
    } else {
        W = static_cast<int>(ch * a);
        if (W > cw) W = cw, H = static_cast<int>(cw / a);
    }
    const int left = (cw - W) / 2, top = (ch - H) / 2;
    return {left, top, left + W, top + H};
}

// The working set of this process now and at its peak so far, in bytes.
struct WorkingSet {
    std::size_t now = 0;
    std::size_t peak = 0;
};
inline WorkingSet ProcessWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}

}  // namespace bench
