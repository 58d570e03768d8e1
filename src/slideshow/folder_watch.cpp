#include "slideshow/folder_watch.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>

#include "base/exception.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "slideshow/folder_walk.h"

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

bool FolderPresent(const std::string& start) { return base::FolderThere(FolderOf(start)); }

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A folder and a name in it, with one separator between them.
std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += name;
    return path;
}

// The list and whoever follows its indices, changed together.
class ListChanger {
public:
    ListChanger(PictureList& list, const FolderMerge& merge) : list_(list), merge_(merge) {}

    bool Excluded(const std::string& path) const { return merge_.excluded && merge_.excluded(path); }
    void Add(std::string_view path) {
        list_.Add(path);
        Tell(ListEdit::Kind::Added, list_.Count() - 1);
    }
    void RemoveAt(int index) {
        list_.RemoveAt(index);
        Tell(ListEdit::Kind::Removed, index);
    }
    void Clear() {
        list_.Clear();
        Tell(ListEdit::Kind::Cleared, 0);
    }
    // Takes out every item at or below path; returns whether one left. A folder of
    // items costs one visit of the list; a single item, its path.
    bool RemoveAtOrBelow(const std::string& path) {
        bool removed = false;
        for (int found = list_.Find(path); found >= 0; found = list_.Find(path)) {
            RemoveAt(found);
            removed = true;
        }
        const std::string folder = path + "\\";
        if (list_.HoldsBelow(folder))
            removed |= RemoveUnfound(folder, std::vector<char>(static_cast<size_t>(list_.Count()), 0));
        return removed;
    }
    // What a walk found below folder ("" for the whole list): the listed stay, the new
    // ones are added, and the listed ones below folder that it did not find leave.
    bool MergeWalk(const std::string& folder, const PictureList& walked) {
        bool changed = false;
        std::vector<char> found(static_cast<size_t>(list_.Count()), 0);
        for (int i = 0; i < walked.Count(); ++i) {
            const std::string_view path = walked.View(i);
            const int listed = list_.Find(path);
            if (listed >= 0) {
                if (static_cast<size_t>(listed) < found.size()) found[static_cast<size_t>(listed)] = 1;
                continue;
            }
            if (Excluded(std::string(path))) continue;
            Add(path);
            changed = true;
        }
        changed |= RemoveUnfound(folder, found);
        return changed;
    }

private:
    // Takes out the items below folder that found does not mark; found has a mark for
    // each item listed before, and the items after those are new, found by the walk.
    // From the back, so that the item taking an index is one already looked at.
    bool RemoveUnfound(const std::string& folder, const std::vector<char>& found) {
        bool removed = false;
        for (int i = static_cast<int>(found.size()) - 1; i >= 0; --i) {
            if (found[static_cast<size_t>(i)] || !StartsWith(list_.View(i), folder)) continue;
            RemoveAt(i);
            removed = true;
        }
        return removed;
    }
    void Tell(ListEdit::Kind kind, int index) const {
        if (merge_.edited) merge_.edited(ListEdit{kind, index});
    }

    PictureList& list_;
    const FolderMerge& merge_;
};

FolderChange Change(FolderChange::Kind kind, std::string path = {}) {
    FolderChange change;
    change.kind = kind;
    change.path = std::move(path);
    return change;
}

}  // namespace

bool MergeFolderChanges(PictureList& list, const std::vector<FolderChange>& changes, const FolderMerge& merge) {
    using Kind = FolderChange::Kind;
    ListChanger changer(list, merge);
    bool changed = false;
    for (size_t i = 0; i < changes.size(); ++i) {
        const FolderChange& change = changes[i];
        switch (change.kind) {
        case Kind::Listed:
            if (list.Find(change.path) >= 0 || changer.Excluded(change.path)) break;
            changer.Add(change.path);
            changed = true;
            break;
        case Kind::Gone: {
            if (changer.RemoveAtOrBelow(change.path)) {
                changed = true;
                break;
            }
            const size_t end = change.path.rfind('\\');
            if (end != std::string::npos && merge.walkAgain &&
                MayBeShortName(std::string_view(change.path).substr(end + 1)))
                merge.walkAgain(change.path.substr(0, end + 1));
            break;
        }
        case Kind::Rewalked:
        case Kind::FolderGone: {
            // Only the last of a run counts: each stands for the whole folder.
            size_t last = i;
            while (last + 1 < changes.size() &&
                   (changes[last + 1].kind == Kind::Rewalked || changes[last + 1].kind == Kind::FolderGone))
                ++last;
            i = last;
            if (changes[last].kind == Kind::FolderGone) {
                changed |= list.Count() != 0;
                changer.Clear();
            } else {
                changed |= changer.MergeWalk({}, changes[last].walked);
            }
            break;
        }
        case Kind::FolderWalked: changed |= changer.MergeWalk(change.path, change.walked); break;
        }
    }
    return changed;
}

bool MergeFolderChanges(PictureList& list, const std::vector<FolderChange>& changes,
                        const std::function<bool(const std::string&)>& excluded) {
    FolderMerge merge;
    merge.excluded = excluded;
    return MergeFolderChanges(list, changes, merge);
}

bool MayBeShortName(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    return name.find('~') != std::string_view::npos && !stem.empty() && stem.size() <= 8 && extension.size() <= 3 &&
           extension.find('.') == std::string_view::npos;
}

std::string LongPathOf(const std::string& path) {
    const std::wstring wide = base::WidePath(path);
    DWORD size = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        // Gone (or not to be asked): the folder it was in, and the name as it came.
        const size_t end = path.rfind('\\');
        if (end == std::string::npos || end + 1 >= path.size()) return path;
        std::string folder = path.substr(0, end);
        if (folder.empty() || folder.back() == ':' || folder.back() == '\\') folder += '\\';
        if (folder.size() >= path.size()) return path;
        return Joined(LongPathOf(folder), std::string_view(path).substr(end + 1));
    }
    std::wstring expanded(size, L'\0');
    size = GetLongPathNameW(wide.c_str(), expanded.data(), size);
    if (size == 0 || size >= expanded.size()) return path;
    expanded.resize(size);
    std::string result = base::Narrow(expanded);
    // The long-path form, when WidePath gave it, goes again: the list holds plain paths.
    if (!StartsWith(path, "\\\\?\\")) {
        if (StartsWith(result, "\\\\?\\UNC\\"))
            result = "\\\\" + result.substr(8);
        else if (StartsWith(result, "\\\\?\\"))
            result = result.substr(4);
    }
    return result;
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

FolderWatch::FolderWatch(std::string start, const graphics::PictureFormats& formats, ChangesEvent onChanges,
                         bool walkFirst, const FolderWatchTuning& tuning)
    : start_(std::move(start)),
      formats_(formats),
      onChanges_(std::move(onChanges)),
      tuning_(tuning),
      receiver_(std::make_unique<Receiver>(*this)),
      folderTimer_(std::chrono::seconds(1)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      listening_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      recheck_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!stop_ || !listening_ || !recheck_) throw base::OutOfResourcesError(base::SystemMessage(GetLastError()));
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
    rechecks_.clear();
    ResetEvent(recheck_.Get());
}

// The folder as the list spells its items: the start's spelling, one closing
// separator below it.
void FolderWatch::RecheckFolder(const std::string& folder) {
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == '\\') text.pop_back();
        return text;
    };
    std::string below = trimmed(folder);
    if (below == trimmed(start_))
        below = start_;
    else if (!StartsWith(below + '\\', start_))
        return;
    else
        below += '\\';
    if (!Watching()) return;
    std::lock_guard<std::mutex> lock(queueLock_);
    for (const std::string& waiting : rechecks_)
        if (waiting == below) return;
    rechecks_.push_back(below);
    SetEvent(recheck_.Get());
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
        WalkFolder(start_, changes.back().walked, formats_, stopping);
        ++rewalks_;
        Post(std::move(changes));
    };
    const auto walkAgain = [&] {
        std::vector<std::string> folders;
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            folders.swap(rechecks_);
            ResetEvent(recheck_.Get());
        }
        for (const std::string& folder : folders) {
            std::vector<FolderChange> changes;
            changes.push_back(Change(FolderChange::Kind::FolderWalked, folder));
            if (folder == start_)
                WalkFolder(start_, changes.back().walked, formats_, stopping);
            else
                WalkFolderBelow(start_, folder, changes.back().walked, formats_, stopping);
            Post(std::move(changes));
        }
    };
    // A notified name in its long form, spelt from the start as the walk spells it. The
    // system may report a name by its short (8.3) name, and which one it reports is
    // not said: a picture known by both would be listed twice, and one gone by its
    // short name would stay listed.
    const std::string folderName = FolderOf(start_);
    const std::string longFolder = LongPathOf(folderName);
    const auto longName = [&](std::wstring_view notified) {
        const std::string name = base::Narrow(notified);
        // Every short name the system makes holds a "~" (the "~1" of "PHOTO~1.JPG"):
        // a name without one is long already and costs no look at the disk.
        if (name.find('~') == std::string::npos) return start_ + name;
        const std::string expanded = LongPathOf(Joined(folderName, name));
        const std::string within = Joined(longFolder, "");
        if (expanded.size() > within.size() && StartsWith(expanded, within))
            return start_ + expanded.substr(within.size());
        return start_ + name;
    };
    // The folders that arrived (made, moved in, renamed) since the changes last
    // settled, each ending with "\\". A folder is walked as soon as its notification
    // comes, often while files are still being made in it, and the notifications of
    // those may never come (the system may begin watching the new folder only after
    // them; Wine under load drops them): once the changes have settled, each is walked
    // once more, unless a whole walk checks them all.
    std::vector<std::string> arrived;
    const auto walkArrived = [&] {
        std::vector<std::string> folders;
        folders.swap(arrived);
        // A folder's walk covers the folders below it, which sort right after it.
        std::sort(folders.begin(), folders.end());
        const std::string* covering = nullptr;
        for (const std::string& folder : folders) {
            if (covering && StartsWith(folder, *covering)) continue;
            covering = &folder;
            std::vector<FolderChange> changes;
            changes.push_back(Change(FolderChange::Kind::FolderWalked, folder));
            WalkFolderBelow(start_, folder, changes.back().walked, formats_, stopping);
            Post(std::move(changes));
        }
    };
    // One notification: what is at its path now, as the walk would list it.
    const auto look = [&](const std::string& path, std::vector<FolderChange>& changes) {
        const DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            changes.push_back(Change(FolderChange::Kind::Gone, path));
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            const std::string folder = path + "\\";
            if (std::find(arrived.begin(), arrived.end(), folder) == arrived.end()) arrived.push_back(folder);
            PictureList found;
            WalkFolderBelow(start_, folder, found, formats_, stopping);
            for (int i = 0; i < found.Count(); ++i) changes.push_back(Change(FolderChange::Kind::Listed, found[i]));
        } else if (formats_.IsPictureName(path.substr(path.rfind('\\') + 1))) {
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
            const HANDLE waits[3] = {stop_.Get(), done.Get(), recheck_.Get()};
            const bool settling = burst > 0 || !arrived.empty();
            const DWORD woke =
                WaitForMultipleObjects(3, waits, FALSE, settling ? tuning_.settleMilliseconds : INFINITE);
            if (woke == WAIT_OBJECT_0 + 2) {
                walkAgain();
                continue;
            }
            if (woke == WAIT_TIMEOUT) {
                // Settled: a large burst is checked by a whole walk, a small one by a
                // walk of each folder that arrived in it.
                if (burst >= tuning_.settleWalkAfter) {
                    arrived.clear();
                    walkWhole();
                } else {
                    walkArrived();
                }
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
            // Nothing returned: more changed than the buffer could hold. The folders
            // that arrived before stay to be walked again once things settle: this walk
            // may have come while files were still being made in them.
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
                look(longName(std::wstring_view(info->FileName, nameBytes / sizeof(WCHAR))), changes);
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
