// The next desktop change made ahead: its pictures converted on a worker thread into
// the side file beside conv.bmp (PrepareWallpaper) while the current wallpaper shows,
// so that the change only puts that file in place and tells the system. One
// conversion at a time and at most one ahead; the window thread hands the worker
// values only (WallpaperJob) and takes the prepared wallpaper back once it is ready.
//
// Memory: the worker makes the conversion the change would make on the window
// thread, with the same memory, and never two at once: a change that finds it
// unfinished cancels it (it ends at its next strip) before converting itself. A JPEG
// streams from its decode into the file a strip at a time; a BMP or a picture of the
// system's formats is held whole, as the change at its turn holds it; a composed
// wallpaper holds the monitors' canvas and one picture at a time. Nothing made ahead
// is kept in memory (the result is a file), so the worker takes no share of the pixel
// budget beside the picture view's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphics/picture.h"
#include "wallpaper/monitor_layout.h"
#include "wallpaper/wallpaper.h"

namespace wallpaper {

// One change to make ahead: ApplyWallpaper's arguments as values the worker reads
// alone. Two jobs are the same when the pictures, monitors, look, formats and screen
// depth are (nothing else of the options counts for a conversion).
struct WallpaperJob {
    std::vector<std::string> pictures;
    std::vector<MonitorArea> monitors;
    WallpaperLook look;
    graphics::PictureOptions options;

    bool SameAs(const WallpaperJob& other) const;
};

class WallpaperAhead {
public:
    enum class State {
        Idle,     // nothing asked, or handed over, or thrown away
        Running,  // the worker converts it
        Ready,    // the side file is made: Take hands it over
        Failed,   // it could not be made ahead (gone, damaged, no file): made at its turn
    };

    WallpaperAhead();
    // Stop.
    ~WallpaperAhead();
    WallpaperAhead(const WallpaperAhead&) = delete;
    WallpaperAhead& operator=(const WallpaperAhead&) = delete;

    // Makes this change ahead. What was made before is thrown away (its side file
    // deleted); a conversion under way is cancelled (it ends within one strip of the
    // file it writes), and the worker takes this one next. Does nothing once stopped.
    void Start(WallpaperJob job);
    // Throws away what was made ahead or is being made; its side file goes.
    void Drop();
    State Current() const;
    // Whether the job under way or ready is this one (SameAs).
    bool Holds(const WallpaperJob& job) const { return job_ && job_->SameAs(job); }
    // The wallpaper made for `job` once it is ready: handed over (the caller puts it in
    // place, ApplyPreparedWallpaper, or discards it), and the read-ahead is idle.
    // Otherwise nothing, and nothing changes.
    std::optional<PreparedWallpaper> Take(const WallpaperJob& job);
    // The exit and the end of the session: the worker is cancelled and waited for (a
    // conversion under way ends within one strip of its file), every side file is
    // deleted, and nothing starts any more.
    void Stop();
    bool Stopped() const { return stopped_; }

    // Side files the worker has made, all jobs together (tests).
    int Prepared() const { return prepared_.load(); }

private:
    void Work();
    // Cancels the job under way and deletes a side file held; under the lock.
    void CancelLocked();

    std::optional<WallpaperJob> job_;  // the window thread's
    bool stopped_ = false;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    // Counts every Start, Drop and Stop: a job whose number is no longer this one is
    // cancelled. Read by the worker's cancel check without the lock.
    std::atomic<std::uint64_t> generation_{0};
    std::optional<WallpaperJob> pending_;  // for the worker, with pendingGeneration_
    std::uint64_t pendingGeneration_ = 0;
    bool quit_ = false;
    State state_ = State::Idle;
    std::optional<PreparedWallpaper> prepared_file_;  // while Ready
    std::atomic<int> prepared_{0};
    std::thread worker_;
};

}  // namespace wallpaper
