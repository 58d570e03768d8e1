#include "wallpaper/wallpaper_ahead.h"

#include <utility>

#include "graphics/bmp_file.h"

namespace wallpaper {

bool WallpaperJob::SameAs(const WallpaperJob& other) const {
    return pictures == other.pictures && monitors == other.monitors && look == other.look &&
           options.formats.SystemFormats() == other.options.formats.SystemFormats() &&
           options.drawing.screenBits == other.options.drawing.screenBits;
}

WallpaperAhead::WallpaperAhead() = default;

WallpaperAhead::~WallpaperAhead() { Stop(); }

void WallpaperAhead::CancelLocked() {
    ++generation_;
    // The worker is past this one's conversion: nobody writes the side file now. A
    // delete, whatever the file's size.
    if (prepared_file_) DiscardPreparedWallpaper(*prepared_file_);
    prepared_file_.reset();
}

void WallpaperAhead::Start(WallpaperJob job) {
    if (stopped_) return;
    job.options.clock = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        pending_ = job;
        pendingGeneration_ = generation_.load();
        state_ = State::Running;
    }
    job_ = std::move(job);
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

void WallpaperAhead::Drop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        pending_.reset();
        state_ = State::Idle;
    }
    job_.reset();
}

WallpaperAhead::State WallpaperAhead::Current() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

std::optional<PreparedWallpaper> WallpaperAhead::Take(const WallpaperJob& job) {
    if (!Holds(job)) return std::nullopt;
    std::optional<PreparedWallpaper> prepared;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != State::Ready) return std::nullopt;
        prepared = std::move(prepared_file_);
        prepared_file_.reset();
        state_ = State::Idle;
    }
    job_.reset();
    return prepared;
}

void WallpaperAhead::Stop() {
    const bool first = !stopped_;
    stopped_ = true;
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        quit_ = true;
        pending_.reset();
        state_ = State::Idle;
    }
    job_.reset();
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Whatever a run (this one, or one that ended without its exit) left beside conv.bmp.
    if (first) DeleteAheadFiles();
}

// The worker: one job at a time, from the pictures' stamps to the side file. Whatever
// goes wrong (gone, damaged, no file, cancelled) leaves no side file and Failed: the
// change is made at its turn as always, where its error shows.
void WallpaperAhead::Work() {
    for (;;) {
        WallpaperJob job;
        std::uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return quit_ || pending_.has_value(); });
            if (quit_) return;
            job = std::move(*pending_);
            pending_.reset();
            generation = pendingGeneration_;
        }
        const auto cancelled = [this, generation] { return generation_.load() != generation; };
        State result = State::Failed;
        std::optional<PreparedWallpaper> prepared;
        if (!cancelled()) {
            try {
                const graphics::ConversionCancelScope scope(cancelled);
                prepared = PrepareWallpaper(job.pictures, job.monitors, job.look, job.options);
                ++prepared_;
                result = State::Ready;
            } catch (...) {
                prepared.reset();
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (generation_.load() == generation) {
            state_ = result;
            prepared_file_ = std::move(prepared);
        } else if (prepared) {
            // Thrown away while it was made.
            DiscardPreparedWallpaper(*prepared);
        }
    }
}

}  // namespace wallpaper
