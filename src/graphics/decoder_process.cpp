#include "graphics/decoder_process.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/dib_row.h"
#include "graphics/bmp_reader.h"
#include "graphics/handle_stream.h"
#include "graphics/picture_error.h"
#include "graphics/wic_picture.h"

namespace graphics {
namespace {

// The role's argument: followed by the inherited pipe's handle value in hexadecimal.
constexpr wchar_t kRoleArgument[] = L" --zorvane-decoding-process=";

// What goes through the pipe, in this order: the request (program to process), a
// greeting (process to program), the frame's size (process to program), the rows'
// section (program to process), done (process to program). Plain values; each
// begins with the protocol's mark.
constexpr std::uint32_t kMark = 0x5A444331;  // "ZDC1"

struct Request {
    std::uint32_t mark = kMark;
    std::uint32_t trouble = 0;
    std::uint64_t file = 0;        // the file's handle in the process
    std::uint32_t background = 0;  // a COLORREF
    std::uint32_t reserved = 0;
};

// The process runs this program's code: until then, what the system says of its
// memory and processor time may be the program's own (Wine starts a process as a
// copy of its parent, and reports the copy's figures).
struct Greeting {
    std::uint32_t mark = kMark;
};

struct FrameAnswer {
    std::uint32_t mark = kMark;
    std::uint32_t decoded = 0;  // 1: the codec has the frame
    std::uint32_t width = 0, height = 0;
};

struct Rows {
    std::uint32_t mark = kMark;
    std::uint32_t width = 0, height = 0;  // 0 x 0: refused, no section
    std::uint32_t reserved = 0;
    std::uint64_t section = 0;  // the section's handle in the process
    std::uint64_t bytes = 0;
};

struct Done {
    std::uint32_t mark = kMark;
    std::uint32_t decoded = 0;  // 1: every row written
};

std::uint64_t HandleValue(HANDLE handle) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}
HANDLE ValueHandle(std::uint64_t value) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)); }

[[noreturn]] void Invalid() { throw InvalidPictureError(kInvalidBitmapMessage); }

// ---- the program's side -------------------------------------------------------

std::wstring OwnExecutable() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) Invalid();
    path.resize(length);
    return path;
}

// A pipe of which the program keeps the overlapped end and the process inherits the
// other; named once, for one connection, made first by this call.
struct PipePair {
    base::FileHandle ours;
    base::FileHandle theirs;
};

PipePair MakePipe() {
    static std::atomic<unsigned> made{0};
    const std::wstring name = L"\\\\.\\pipe\\zorvane-decoding-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++made);
    PipePair pipe;
    pipe.ours.Reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, nullptr));
    if (!pipe.ours) Invalid();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    pipe.theirs.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!pipe.theirs) Invalid();
    return pipe;
}

base::KernelObject MakeJob(const DecoderLimits& limits) {
    base::KernelObject job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION extended{};
    extended.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_MEMORY |
                                                JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                                JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    extended.BasicLimitInformation.ActiveProcessLimit = 1;
    extended.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(limits.cpuMilliseconds) * 10'000;
    extended.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                                       JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                                       JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                                       JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD};
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &extended, sizeof extended) ||
        !SetInformationJobObject(job.Get(), JobObjectBasicUIRestrictions, &ui, sizeof ui))
        job.Reset();
    return job;
}

// One decoding process, from its start to its end: ended (the whole job) when the
// object goes, whatever happened.
class DecoderProcess {
public:
    DecoderProcess(const DecoderLimits& limits, HANDLE cancel)
        : limits_(limits), cancel_(cancel), start_(GetTickCount64()) {
        pipe_ = MakePipe();
        event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event_) Invalid();
        job_ = MakeJob(limits);
        if (!job_) Invalid();

        std::wstring commandLine = L"\"" + OwnExecutable() + L"\"" + kRoleArgument;
        wchar_t value[20];
        swprintf(value, 20, L"%llx", static_cast<unsigned long long>(HandleValue(pipe_.theirs.Get())));
        commandLine += value;

        // Only the pipe's end is inherited, whatever else may be inheritable.
        SIZE_T attributesSize = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
        std::vector<std::uint8_t> attributesMemory(attributesSize);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesMemory.data());
        if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize)) Invalid();
        base::ScopeExit deleteAttributes([attributes] { DeleteProcThreadAttributeList(attributes); });
        HANDLE inherited = pipe_.theirs.Get();
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited, sizeof inherited,
                                       nullptr, nullptr))
            Invalid();

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof startup;
        startup.StartupInfo.dwFlags = STARTF_FORCEOFFFEEDBACK;  // no busy cursor for a process without windows
        startup.lpAttributeList = attributes;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup.StartupInfo, &started))
            Invalid();
        process_.Reset(started.hProcess);
        base::KernelObject thread(started.hThread);
        // Into the job before it runs a single instruction; a process that cannot be
        // held there never runs. (No destructor runs for a constructor that throws.)
        if (!AssignProcessToJobObject(job_.Get(), process_.Get()) ||
            ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
            End();
            Invalid();
        }
        pipe_.theirs.Reset();  // the process holds its own now
    }

    ~DecoderProcess() { End(); }

    // From now on the process's memory and processor time are its own: its time is
    // counted from here.
    void Watch() {
        watching_ = true;
        timeAtStart_ = ProcessorMilliseconds();
    }

    // Ends the process (and anything it may have started) and waits until it has ended,
    // so that nothing writes into memory it shares any longer.
    void End() noexcept {
        if (!process_) return;
        if (job_) TerminateJobObject(job_.Get(), 1);
        TerminateProcess(process_.Get(), 1);
        WaitForSingleObject(process_.Get(), 5'000);
        process_.Reset();
    }

    // The handle, duplicated into the process with `access` (or the same access).
    std::uint64_t Give(HANDLE handle, DWORD access, DWORD options = 0) {
        HANDLE there = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), handle, process_.Get(), &there, access, FALSE, options)) Invalid();
        return HandleValue(there);
    }

    template <class Message>
    void Send(const Message& message) {
        Transfer(const_cast<Message*>(&message), sizeof message, true);
    }
    template <class Message>
    Message Receive() {
        Message message{};
        Transfer(&message, sizeof message, false);
        if (message.mark != kMark) Invalid();
        return message;
    }

private:
    void Transfer(void* data, std::size_t size, bool write) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        std::size_t done = 0;
        while (done < size) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event_.Get();
            ResetEvent(event_.Get());
            DWORD moved = 0;
            const DWORD count = static_cast<DWORD>(size - done);
            const BOOL at_once = write ? WriteFile(pipe_.ours.Get(), bytes + done, count, &moved, &overlapped)
                                       : ReadFile(pipe_.ours.Get(), bytes + done, count, &moved, &overlapped);
            if (!at_once) {
                if (GetLastError() != ERROR_IO_PENDING) Invalid();
                if (!Await(overlapped)) {
                    CancelIoEx(pipe_.ours.Get(), &overlapped);
                    GetOverlappedResult(pipe_.ours.Get(), &overlapped, &moved, TRUE);
                    if (cancelled_) throw DecodeCancelled();
                    Invalid();
                }
                if (!GetOverlappedResult(pipe_.ours.Get(), &overlapped, &moved, FALSE)) Invalid();
            }
            if (moved == 0) Invalid();
            done += moved;
        }
    }

    // Waits for the transfer, watching the process's time and memory: false when the
    // process ended or passed a limit first.
    bool Await(const OVERLAPPED& overlapped) {
        const HANDLE all[3] = {overlapped.hEvent, process_.Get(), cancel_};
        const DWORD count = cancel_ ? 3 : 2;
        for (;;) {
            const std::uint64_t spent = GetTickCount64() - start_;
            if (spent >= limits_.wallMilliseconds) return false;
            const DWORD slice = static_cast<DWORD>(std::min<std::uint64_t>(50, limits_.wallMilliseconds - spent));
            const DWORD woke = WaitForMultipleObjects(count, all, FALSE, slice);
            if (woke == WAIT_OBJECT_0) return true;
            if (woke == WAIT_OBJECT_0 + 2) {
                cancelled_ = true;
                return false;
            }
            if (woke != WAIT_TIMEOUT) return false;  // the process ended without answering
            if (PastLimits()) return false;
        }
    }

    // Its own memory (not the rows' section, which it shares) and processor time.
    bool PastLimits() const {
        if (!watching_) return false;
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(process_.Get(), &memory, sizeof memory) && memory.PagefileUsage > limits_.memoryBytes)
            return true;
        return ProcessorMilliseconds() - timeAtStart_ > limits_.cpuMilliseconds;
    }

    std::uint64_t ProcessorMilliseconds() const {
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(process_.Get(), &created, &exited, &kernel, &user)) return timeAtStart_;
        const auto ticks = [](FILETIME t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
        return (ticks(kernel) + ticks(user)) / 10'000;
    }

    DecoderLimits limits_;
    HANDLE cancel_;  // ends the wait when set; may be null
    bool cancelled_ = false;
    std::uint64_t start_;
    bool watching_ = false;
    std::uint64_t timeAtStart_ = 0;
    PipePair pipe_;
    base::KernelObject event_;
    base::KernelObject job_;
    base::KernelObject process_;
};

// ---- the decoding process's side -----------------------------------------------

bool ReadAll(HANDLE pipe, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
        bytes += got, size -= got;
    }
    return true;
}

bool WriteAll(HANDLE pipe, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        DWORD put = 0;
        if (!WriteFile(pipe, bytes, static_cast<DWORD>(size), &put, nullptr) || put == 0) return false;
        bytes += put, size -= put;
    }
    return true;
}

// A fault ends the process at once with its code: no debugger, no report box.
LONG WINAPI EndOnFault(EXCEPTION_POINTERS* fault) {
    TerminateProcess(GetCurrentProcess(), fault && fault->ExceptionRecord ? fault->ExceptionRecord->ExceptionCode : 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

void MakeTrouble(DecoderTrouble trouble) {
    switch (trouble) {
    case DecoderTrouble::Crash: RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr); break;
    case DecoderTrouble::Hang: Sleep(INFINITE); break;
    case DecoderTrouble::Spin: {
        volatile std::uint64_t turns = 0;
        for (;;) turns = turns + 1;
    }
    case DecoderTrouble::Hog:
        for (;;) {
            const std::size_t chunk = std::size_t{32} << 20;
            void* more = VirtualAlloc(nullptr, chunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (more)
                std::memset(more, 1, chunk);
            else
                Sleep(10);
        }
    case DecoderTrouble::None:
    case DecoderTrouble::Lie:
    case DecoderTrouble::Forge: break;
    }
}

int Serve(HANDLE pipe) {
    Request request;
    if (!ReadAll(pipe, &request, sizeof request) || request.mark != kMark) return 1;
    const Greeting greeting;
    if (!WriteAll(pipe, &greeting, sizeof greeting)) return 1;
    const auto trouble = static_cast<DecoderTrouble>(request.trouble);
    MakeTrouble(trouble);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    bool told = false, decoded = false;
    try {
        const auto place = [&](std::uint32_t width, std::uint32_t height) {
            FrameAnswer answer;
            answer.decoded = 1;
            answer.width = trouble == DecoderTrouble::Lie ? 0xFFFFFFFF : width;
            answer.height = trouble == DecoderTrouble::Lie ? 0xFFFFFFFF : height;
            Rows rows;
            if (!WriteAll(pipe, &answer, sizeof answer)) Invalid();
            told = true;
            if (!ReadAll(pipe, &rows, sizeof rows) || rows.mark != kMark || rows.width == 0) Invalid();
            const std::uint64_t bytes = base::DibRowStride(rows.width, 24) * rows.height;
            if (bytes != rows.bytes) Invalid();
            void* view = MapViewOfFile(ValueHandle(rows.section), FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(bytes));
            if (!view) Invalid();
            // The view stays until the process ends.
            return FrameTarget{{rows.width, rows.height}, static_cast<std::uint8_t*>(view)};
        };
        if (trouble == DecoderTrouble::Forge) {
            const FrameTarget target = place(1, 1);
            std::memset(target.rows, 0, 4);
        } else {
            base::ComPointer<IStream> stream = StreamOnFileHandle(ValueHandle(request.file));
            DecodeFirstFrame(*stream.Get(), static_cast<COLORREF>(request.background), place);
        }
        decoded = true;
    } catch (...) {
        decoded = false;
    }
    if (!told) {
        // The codec refused the file before it had a frame: that is the answer.
        FrameAnswer refused;
        WriteAll(pipe, &refused, sizeof refused);
        return 1;
    }
    Done done;
    done.decoded = decoded ? 1 : 0;
    WriteAll(pipe, &done, sizeof done);
    return decoded ? 0 : 1;
}

}  // namespace

SharedPixels::SharedPixels(SharedPixels&& other) noexcept
    : section_(std::move(other.section_)),
      view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SharedPixels& SharedPixels::operator=(SharedPixels&& other) noexcept {
    if (this != &other) {
        if (view_) UnmapViewOfFile(view_);
        section_ = std::move(other.section_);
        view_ = std::exchange(other.view_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SharedPixels::~SharedPixels() {
    if (view_) UnmapViewOfFile(view_);
}

DecodedFrame DecodeInDecoderProcess(HANDLE file, COLORREF background, const PixelBudget& budget,
                                    const DecodeOptions& options) {
    DecoderProcess process(options.limits, options.cancel);
    Request request;
    request.trouble = static_cast<std::uint32_t>(options.trouble);
    request.file = process.Give(file, 0, DUPLICATE_SAME_ACCESS);  // read only, as the program opened it
    request.background = static_cast<std::uint32_t>(background);
    process.Send(request);
    process.Receive<Greeting>();
    process.Watch();

    const FrameAnswer frame = process.Receive<FrameAnswer>();
    if (!frame.decoded) Invalid();
    const FrameSize size = SystemDecodeSize(frame.width, frame.height, budget);
    if (size.width == 0) Invalid();
    const std::uint64_t bytes = base::DibRowStride(size.width, 24) * size.height;  // within the budget
    base::KernelObject section(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT,
                                                  static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), nullptr));
    if (!section) Invalid();
    Rows rows;
    rows.width = size.width;
    rows.height = size.height;
    rows.section = process.Give(section.Get(), FILE_MAP_READ | FILE_MAP_WRITE);
    rows.bytes = bytes;
    process.Send(rows);

    const Done done = process.Receive<Done>();
    // Nothing writes into the rows once the process has ended.
    process.End();
    if (!done.decoded) Invalid();
    const void* view = MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(bytes));
    if (!view) Invalid();
    return {frame.width, frame.height, size.width, size.height,
            SharedPixels(std::move(section), static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(bytes))};
}

std::optional<int> ServeDecoderProcessRole() {
    const std::wstring_view line = GetCommandLineW();
    const std::size_t at = line.rfind(kRoleArgument);
    if (at == std::wstring_view::npos) return std::nullopt;
    // Started in the role: whatever follows, this is no start of the program.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnFault);
    std::uint64_t value = 0;
    const std::wstring_view digits = line.substr(at + std::size(kRoleArgument) - 1);
    if (digits.empty() || digits.size() > 16) return 1;
    for (wchar_t c : digits) {
        const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
        if (digit < 0) return 1;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    const HANDLE pipe = ValueHandle(value);
    if (GetFileType(pipe) != FILE_TYPE_PIPE) return 1;
    return Serve(pipe);
}

}  // namespace graphics
