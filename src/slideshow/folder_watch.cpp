#include "slideshow/folder_watch.h"

#include <chrono>
#include <cstddef>
#include <unordered_set>
#include <utility>

#include "base/exception.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/picture.h"
#include "slideshow/scan_folder.h"

namespace slideshow {
namespace {

constexpr UINT kChangesMessage = WM_APP + 78;
constexpr UINT_PTR kDelayTimer = 1;
// Batches come at most this often: while files pour in, the list and the caption are
// updated ten times a second, not once per notification.
constexpr DWORD kDeliveryPeriodMs = 100;

// The worker's walk stops between two folders once the watch is being ended.
struct Stopped {};

// The folder as the system opens it: the walk's start without its closing
// separators (the stored folder may end in two), a drive's root keeping its own.
std::string FolderOf(const std::string& start) {
    std::string folder = start;
    while (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return folder;
}

bool FolderPresent(const std::string& start) {
    const DWORD attributes = GetFileAttributesW(base::WidePath(FolderOf(start)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the item is the path or lies below it.
bool AtOrBelow(const std::string& item, const std::unordered_set<std::string>& paths) {
    if (paths.count(item)) return true;
    for (size_t end = item.find('\\'); end != std::string::npos; end = item.find('\\', end + 1))
        if (paths.count(item.substr(0, end))) return true;
    return false;
}

FolderChange Change(FolderChange::Kind kind, std::string path = {}) {
    FolderChange change;
    change.kind = kind;
    change.path = std::move(path);
    return change;
}

}  // namespace

bool MergeFolderChanges(PictureList& list, const std::vector<FolderChange>& changes,
                        const std::function<bool(const std::string&)>& excluded) {
    using Kind = FolderChange::Kind;
    bool changed = false;
    // Runs of one kind are merged together: one pass over the list for each.
    for (size_t first = 0, end = 0; first < changes.size(); first = end) {
        const Kind kind = changes[first].kind;
        end = first + 1;
        while (end < changes.size() && changes[end].kind == kind) ++end;
        if (kind == Kind::Gone) {
            std::unordered_set<std::string> gone;
            for (size_t i = first; i < end; ++i) gone.insert(changes[i].path);
            const int before = list.Count();
            list.RemoveIf([&gone](const std::string& item) { return AtOrBelow(item, gone); });
            changed |= list.Count() != before;
            continue;
        }
        if (kind == Kind::Rewalked || kind == Kind::FolderGone) {
            // Only the last of a run counts: each replaces the whole list.
            const FolderChange& last = changes[end - 1];
            changed |= list.Count() != 0;
            list.Clear();
            for (int i = 0; i < last.walked.Count(); ++i) {
                const std::string path = last.walked[i];
                if (!excluded(path)) {
                    list.Add(path);
                    changed = true;
                }
            }
            continue;
        }
        std::unordered_set<std::string> listed;
        listed.reserve(static_cast<size_t>(list.Count()) + (end - first));
        for (int i = 0; i < list.Count(); ++i) listed.insert(list[i]);
        for (size_t i = first; i < end; ++i) {
            const std::string& path = changes[i].path;
            if (excluded(path) || !listed.insert(path).second) continue;
            list.Add(path);
            changed = true;
        }
    }
    return changed;
}

// The window the worker's message reaches, on the thread that made the watch.
class FolderWatch::Receiver : public ui::UtilityWindow {
public:
    explicit Receiver(FolderWatch& watch) : watch_(watch) {}

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kChangesMessage || (msg == WM_TIMER && wp == kDelayTimer)) {
            watch_.Deliver();
            return 0;
        }
        return Default(msg, wp, lp);
    }

private:
    FolderWatch& watch_;
};

FolderWatch::FolderWatch(std::string start, ChangesEvent onChanges, bool walkFirst, const FolderWatchTuning& tuning)
    : start_(std::move(start)),
      onChanges_(std::move(onChanges)),
      tuning_(tuning),
      receiver_(std::make_unique<Receiver>(*this)),
      folderTimer_(std::chrono::seconds(1)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      listening_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!stop_ || !listening_) throw base::OutOfResourcesError(base::SystemMessage(GetLastError()));
    folderTimer_.OnTimer = [this] { CheckFolder(); };
    // A folder missing now is walked whole once it comes.
    if (FolderPresent(start_))
        StartWorker(walkFirst);
    else
        gone_ = true;
}

FolderWatch::~FolderWatch() {
    folderTimer_.SetEnabled(false);
    StopWorker();
}

// Released, what waited comes through the message loop, after the code that held
// the watch has finished its work.
void FolderWatch::Hold(bool held) {
    held_ = held;
    if (!held_) PostMessageW(receiver_->Handle(), kChangesMessage, 0, 0);
}

// The system records changes only from the first read on: the watch has begun once
// the worker has asked, so nothing the caller does next goes unseen.
void FolderWatch::StartWorker(bool walkFirst) {
    lost_ = false;
    ResetEvent(stop_.Get());
    ResetEvent(listening_.Get());
    worker_ = std::thread([this, walkFirst] { Work(walkFirst); });
    WaitForSingleObject(listening_.Get(), 10000);
}

// What the worker had found and not yet handed over is dropped with it.
void FolderWatch::StopWorker() {
    if (worker_.joinable()) {
        SetEvent(stop_.Get());
        worker_.join();
    }
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
}

// Once a second, cheap: one look at the folder's attributes.
void FolderWatch::CheckFolder() {
    // The program's own walk is running; the list is not to be touched under it.
    if (held_) return;
    const bool present = FolderPresent(start_);
    if (present && Watching() && !lost_) return;
    if (!present) {
        if (gone_) return;
        StopWorker();
        gone_ = true;
        std::vector<FolderChange> changes;
        changes.push_back(Change(FolderChange::Kind::FolderGone));
        onChanges_(changes);
        return;
    }
    // Back again, or the system stopped reporting on it: what happened meanwhile is
    // unknown, so the worker walks it whole first.
    StopWorker();
    gone_ = false;
    StartWorker(true);
}

void FolderWatch::Deliver() {
    KillTimer(receiver_->Handle(), kDelayTimer);
    if (held_) return;
    const DWORD now = GetTickCount();
    const DWORD since = now - lastDelivery_;
    if (since < kDeliveryPeriodMs) {
        SetTimer(receiver_->Handle(), kDelayTimer, kDeliveryPeriodMs - since, nullptr);
        return;
    }
    std::vector<FolderChange> batch;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        batch.swap(queue_);
        posted_ = false;
    }
    if (batch.empty()) return;
    lastDelivery_ = now;
    onChanges_(batch);
}

void FolderWatch::Post(std::vector<FolderChange>&& changes) {
    if (changes.empty()) return;
    std::lock_guard<std::mutex> lock(queueLock_);
    for (FolderChange& change : changes) queue_.push_back(std::move(change));
    if (!posted_) posted_ = PostMessageW(receiver_->Handle(), kChangesMessage, 0, 0) != FALSE;
}

// The worker: two buffers, so that the next read is under way while the changes of
// the last one are looked at.
void FolderWatch::Work(bool walkFirst) {
    base::ScopeExit gaveUp([this] { SetEvent(listening_.Get()); });
    const auto stopping = [this] {
        if (WaitForSingleObject(stop_.Get(), 0) == WAIT_OBJECT_0) throw Stopped{};
    };
    const auto walkWhole = [&] {
        std::vector<FolderChange> changes;
        changes.push_back(Change(FolderChange::Kind::Rewalked));
        ScanFolder(start_, changes.back().walked, stopping);
        ++rewalks_;
        Post(std::move(changes));
    };
    // One notification: what is at its path now, as the walk would list it.
    const auto look = [&](const std::string& path, std::vector<FolderChange>& changes) {
        const DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            changes.push_back(Change(FolderChange::Kind::Gone, path));
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            PictureList found;
            ScanFolderBelow(start_, path + "\\", found, stopping);
            for (int i = 0; i < found.Count(); ++i) changes.push_back(Change(FolderChange::Kind::Listed, found[i]));
        } else if (graphics::IsPictureName(path.substr(path.rfind('\\') + 1))) {
            changes.push_back(Change(FolderChange::Kind::Listed, path));
        }
    };

    base::FileHandle folder(CreateFileW(base::WidePath(FolderOf(start_)).c_str(), FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    base::KernelObject done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!folder || !done) {
        lost_ = true;
        return;
    }
    // DWORDs: the records are DWORD-aligned.
    std::vector<DWORD> buffers[2] = {std::vector<DWORD>(tuning_.bufferBytes / sizeof(DWORD)),
                                     std::vector<DWORD>(tuning_.bufferBytes / sizeof(DWORD))};
    OVERLAPPED overlapped{};
    int reading = 0;
    bool pending = false;
    const auto read = [&] {
        ResetEvent(done.Get());
        overlapped = OVERLAPPED{};
        overlapped.hEvent = done.Get();
        pending = ReadDirectoryChangesW(folder.Get(), buffers[reading].data(),
                                        static_cast<DWORD>(buffers[reading].size() * sizeof(DWORD)), TRUE,
                                        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, nullptr,
                                        &overlapped, nullptr) != FALSE;
        return pending;
    };
    // The system writes into the buffer until the read is cancelled and over.
    base::ScopeExit cancel([&] {
        if (!pending) return;
        CancelIoEx(folder.Get(), &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(folder.Get(), &overlapped, &ignored, TRUE);
    });
    try {
        if (!read()) {
            lost_ = true;
            return;
        }
        SetEvent(listening_.Get());
        if (walkFirst) walkWhole();
        // Changes reported without a pause of the settling time between them.
        std::size_t burst = 0;
        for (;;) {
            const HANDLE waits[2] = {stop_.Get(), done.Get()};
            const DWORD woke =
                WaitForMultipleObjects(2, waits, FALSE, burst > 0 ? tuning_.settleMilliseconds : INFINITE);
            if (woke == WAIT_TIMEOUT) {
                // Settled: a large burst is checked by a whole walk.
                if (burst >= tuning_.settleWalkAfter) walkWhole();
                burst = 0;
                continue;
            }
            if (woke != WAIT_OBJECT_0 + 1) return;
            DWORD bytes = 0;
            const bool ok = GetOverlappedResult(folder.Get(), &overlapped, &bytes, FALSE) != FALSE;
            const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            pending = false;
            if (!ok && error != ERROR_NOTIFY_ENUM_DIR) {
                lost_ = true;
                return;
            }
            const int filled = reading;
            reading = 1 - reading;
            if (!read()) {
                lost_ = true;
                return;
            }
            // Nothing returned: more changed than the buffer could hold.
            if (!ok || bytes == 0) {
                burst = 0;
                walkWhole();
                continue;
            }
            std::vector<FolderChange> changes;
            const BYTE* record = reinterpret_cast<const BYTE*>(buffers[filled].data());
            const BYTE* const last = record + bytes;
            for (;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
                const size_t nameBytes = info->FileNameLength;
                if (record + offsetof(FILE_NOTIFY_INFORMATION, FileName) + nameBytes > last) break;
                look(start_ + base::Narrow(std::wstring_view(info->FileName, nameBytes / sizeof(WCHAR))), changes);
                ++burst;
                if (info->NextEntryOffset == 0 || info->NextEntryOffset > static_cast<size_t>(last - record)) break;
                record += info->NextEntryOffset;
            }
            Post(std::move(changes));
        }
    } catch (const Stopped&) {
    } catch (...) {
        // The list refused an item, or memory ran out: the watch stops, and the timer
        // starts it again with a whole walk.
        lost_ = true;
    }
}

}  // namespace slideshow
