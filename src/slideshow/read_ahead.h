// The next picture read ahead: loaded and decoded on a worker thread for the place it
// will be shown in, while the current one is shown, so that the change only has to
// show it. One picture at a time and at most one ahead; the window thread hands the
// worker values only (ReadAheadJob) and takes the picture back once it is ready.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/handles.h"
#include "graphics/picture.h"
#include "graphics/pixel_budget.h"
#include "slideshow/picture_view.h"

namespace slideshow {

// What a file looked like when it was read: its size and last write, or not there.
struct FileStamp {
    bool there = false;
    std::uint64_t size = 0;
    std::uint64_t written = 0;
    bool operator==(const FileStamp&) const = default;
};
// The file's stamp now (one attribute query, whatever its size).
FileStamp StampOf(const std::string& path);

// One picture to read ahead, as the window thread sees its place now: a value the
// worker reads alone. Two jobs are the same when each of these is.
struct ReadAheadJob {
    std::string path;
    // The view's options. Its clock is not the worker's to call: a job carries none, the
    // view sets its own when it shows the picture.
    graphics::PictureOptions options;
    // What a picture of the system's formats is composed over (the window's colour).
    COLORREF background = 0;
    // The view it will be shown in: the place the picture gets there decides the scale
    // a JPEG decodes at and the averaged copy a reduced picture keeps.
    int viewWidth = 0;
    int viewHeight = 0;
    Placement placement;
    // The bytes its pixels may take beside those of the picture shown (the pixel
    // budget's bytes less the current picture's): a picture that needs more is not
    // decoded ahead but at its turn.
    std::uint64_t budgetLeft = graphics::kPixelBudgetBytes;

    // The same picture for the same place and options (the budget aside).
    bool SameAs(const ReadAheadJob& other) const;
};

class ReadAhead {
public:
    enum class State {
        Idle,     // nothing asked, or handed over, or thrown away
        Running,  // the worker reads it
        Ready,    // read and decoded: Take hands it over
        Failed,   // it could not be read ahead (gone, damaged, past the budget): read at its turn
    };

    // `ended` (may be empty) runs on the thread that made the read-ahead once a job has
    // ended (ready or failed), through a message to a window of its own: the worker
    // touches no window.
    explicit ReadAhead(std::function<void()> ended);
    // Stop.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Reads this picture ahead. What was read ahead before is thrown away; a job under
    // way is cancelled (it ends within one strip of its decode), and the worker takes
    // this one next. Does nothing once stopped.
    void Start(ReadAheadJob job);
    // Throws away what was read ahead or is being read.
    void Drop();
    // The job started last; empty when idle.
    const std::optional<ReadAheadJob>& Job() const { return job_; }
    State Current() const;
    // Whether the job under way or ready is this one (SameAs).
    bool Holds(const ReadAheadJob& job) const { return job_ && job_->SameAs(job); }
    // The picture read for `job` when it is ready and its file is as it was when it was
    // read (FileStamp): handed over, and the read-ahead is idle. Otherwise null, and
    // nothing changes (a changed file is thrown away, to be read at its turn).
    std::unique_ptr<graphics::Picture> Take(const ReadAheadJob& job);
    // The exit and the end of the session: the worker is stopped and waited for (a
    // decode under way ends within one strip, a decoding process is ended at once), and
    // nothing starts any more.
    void Stop();
    bool Stopped() const { return stopped_; }

    // Pictures the worker has prepared, all jobs together (tests).
    int Prepared() const { return prepared_.load(); }

private:
    class Receiver;
    void Work();
    // Cancels the job under way; under the lock.
    void CancelLocked();
    void Ended(std::uint64_t generation);

    std::function<void()> ended_;
    std::unique_ptr<Receiver> receiver_;
    std::optional<ReadAheadJob> job_;  // the window thread's
    bool stopped_ = false;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    // Counts every Start, Drop and Stop: a job whose number is no longer this one is
    // cancelled. Read by the worker's cancel check without the lock.
    std::atomic<std::uint64_t> generation_{0};
    std::optional<ReadAheadJob> pending_;  // for the worker, with pendingGeneration_
    std::uint64_t pendingGeneration_ = 0;
    bool quit_ = false;
    // The result of the job of resultGeneration_.
    State state_ = State::Idle;
    std::uint64_t resultGeneration_ = 0;
    std::unique_ptr<graphics::Picture> picture_;
    FileStamp stamp_;
    base::KernelObject cancelEvent_;  // set while a job is cancelled: ends a decoding process's wait
    std::atomic<int> prepared_{0};
    std::thread worker_;
};

}  // namespace slideshow
