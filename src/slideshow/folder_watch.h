// A living folder: the changes below the picture folder, found by the system's change
// notifications on a worker thread and handed to the user-interface thread in batches,
// and their merge into the picture list.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/handles.h"
#include "graphics/picture.h"
#include "slideshow/picture_list.h"
#include "ui/timer.h"

namespace slideshow {

// One thing the watch found, in the order found. The worker looks at the disk when a
// notification comes, so each change says what is there now, whatever the
// notification said happened.
struct FolderChange {
    enum class Kind {
        Listed,        // path is a picture, as the walk would list it
        Gone,          // nothing is at path: neither it nor anything below it stays listed
        Rewalked,      // the folder walked whole again (overflowed or settled notifications): walked is the list
        FolderGone,    // the watched folder itself has gone: the list is empty until it is back
        FolderWalked,  // path (a folder, ending with "\") walked again, on request or after it arrived: walked is
                       // what lies below it
    };
    Kind kind = Kind::Listed;
    std::string path;
    PictureList walked;
};

// What a merge asks of its caller besides the list.
struct FolderMerge {
    // Whether a path stays out of the list.
    std::function<bool(const std::string&)> excluded;
    // Told each change of the list's indices, in order (a round without repeats
    // follows them).
    ListEdited edited;
    // Asked to walk a folder again (FolderWatch::RecheckFolder): a Gone name that is
    // not listed, neither as an item nor as a folder of items, may be the short (8.3)
    // name of something listed by its long name, which can no longer be asked for.
    std::function<void(const std::string& folder)> walkAgain;
};

// Merges the changes into the list, in their order: a picture already listed is not
// added twice, nor one the test excludes; a Gone path takes out the item of that path
// and every item below it; a whole walk (Rewalked) or a folder walked again
// (FolderWalked) keeps what it found listed, adds what is new and takes out what it
// did not find, there or below; FolderGone empties the list. Each change costs its own
// size through the list's index (turned on here), not the list's, except a Gone folder
// of items and the walks, which visit the list once. Returns whether the list changed.
bool MergeFolderChanges(PictureList& list, const std::vector<FolderChange>& changes, const FolderMerge& merge);
bool MergeFolderChanges(PictureList& list, const std::vector<FolderChange>& changes,
                        const std::function<bool(const std::string&)>& excluded);

// The path with every short (8.3) name in it replaced by the long name, as the system
// gives it (GetLongPathNameW, through the long-path form); path is a full path. When
// the path is gone, the folder it was in is expanded and its last name kept as it is.
std::string LongPathOf(const std::string& path);
// Whether a name (no folder) may be a short name the system made up: a "~" in a name
// of at most eight characters, with an extension of at most three.
bool MayBeShortName(std::string_view name);

// How the watch below keeps up with bursts; the defaults are the program's.
struct FolderWatchTuning {
    // The size of each of the worker's two notification buffers; the system's limit
    // for a network folder is 64 KiB.
    DWORD bufferBytes = 64 * 1024;
    // A burst (changes reported without a pause of settleMilliseconds between them) of
    // at least this many is followed by a whole walk once it has settled; a smaller
    // one, by a walk of each folder that arrived in it.
    std::size_t settleWalkAfter = 1000;
    DWORD settleMilliseconds = 1000;
};

// Watches the tree below start (the walk's start, ending with "\"): a worker thread
// waits for the system's change notifications (ReadDirectoryChangesW over the whole
// tree, overlapped) and turns each into FolderChanges with the walk's rules (the
// picture names of its formats, links leading back, a new subfolder walked whole); an
// overflowed notification buffer means one walk of the whole tree, and so does a large
// burst of changes once it has settled: a system that cannot keep up may drop
// notifications without a word (Wine under load, a network folder), and the walk finds
// what they missed. After a smaller burst, each folder that arrived in it (made, moved
// in, renamed) is walked once more (a FolderWalked change): its first walk, made as
// soon as it was reported, may have come while files were still being made in it, and
// their notifications may never come. The changes reach OnChanges on the thread that made the watch,
// through a message to a window of its own, at most one batch per 100 ms: the worker
// never touches a window. A folder that has gone (or that the system stops reporting
// on) stops the worker; a timer of the watch looks for it once a second and, once it is
// back, walks it whole and watches again.
class FolderWatch {
public:
    using ChangesEvent = std::function<void(std::vector<FolderChange>& changes)>;

    // Starts watching at once; with walkFirst the worker walks the tree whole first
    // (a list that may be behind the disk). The watch keeps its own copy of formats,
    // which the worker reads: the system decoders' extensions in it were asked before,
    // on the thread that made the watch (PictureFormats::WithSystemFormats), and the
    // worker never asks the system for them. Other formats mean another watch.
    FolderWatch(std::string start, const graphics::PictureFormats& formats, ChangesEvent onChanges, bool walkFirst,
                const FolderWatchTuning& tuning = {});
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    const std::string& Start() const { return start_; }
    // While held, batches wait; releasing hands over what waited. The program holds
    // the watch during its own walk, which dispatches messages.
    void Hold(bool held);
    // Whether the worker runs (false while the folder is gone).
    bool Watching() const { return worker_.joinable(); }
    // How many whole walks the worker has made after an overflow, a settled burst, or a
    // return of the folder.
    int Rewalks() const { return rewalks_.load(); }
    // Has the worker walk a folder below the start (or the start) again; what it finds
    // comes as a FolderWalked change. A folder asked for again before its walk began is
    // walked once. Without a worker (the folder gone), nothing is walked.
    void RecheckFolder(const std::string& folder);

private:
    class Receiver;
    void StartWorker(bool walkFirst);
    void StopWorker();
    void CheckFolder();
    void Deliver();
    void Work(bool walkFirst);
    // Queues changes for the user-interface thread and tells it, once.
    void Post(std::vector<FolderChange>&& changes);

    std::string start_;
    const graphics::PictureFormats formats_;  // read by the worker; never changed
    ChangesEvent onChanges_;
    FolderWatchTuning tuning_;
    std::unique_ptr<Receiver> receiver_;
    ui::Timer folderTimer_;
    base::KernelObject stop_;       // set: the worker ends
    base::KernelObject listening_;  // set once the worker's first read is under way (or it gave up)
    std::thread worker_;
    std::atomic<bool> lost_{false};  // the worker ended on its own: the folder went, or the system refused
    std::atomic<int> rewalks_{0};
    std::mutex queueLock_;
    std::vector<FolderChange> queue_;
    base::KernelObject recheck_;         // set: rechecks_ has folders for the worker
    std::vector<std::string> rechecks_;  // under queueLock_
    bool posted_ = false;                // under queueLock_: a message is on its way
    bool held_ = false;
    bool gone_ = false;  // the folder was found missing and the list told so
    DWORD lastDelivery_ = 0;
};

}  // namespace slideshow
