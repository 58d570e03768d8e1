/*
 * One worker thread reads jobs ahead: the window thread leaves a job in pending_ under lock_, and
 * the worker loads and prepares its picture and stores it with the file's stamp. Each Start, Drop
 * and Stop raises generation_ and sets the cancel event, so a stale job is told to stop and its
 * result is thrown away. A current job's end is posted to Receiver, which calls ended_ on the
 * window thread; Take then hands the picture over if the file is unchanged.
 */
#include "slideshow/read_ahead.h"

#include <utility>

#include "base/exception.h"
#include "base/wide_path.h"
#include "ui/window.h"

namespace slideshow {
namespace {

constexpr UINT kEndedMessage = WM_APP + 79;

}  // namespace

FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FileStamp stamp;
    // A file that cannot be queried gives the default stamp with there false, which the worker
    // takes as a failed job.
    if (!GetFileAttributesExW(base::WidePath(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.there = true;
    stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    stamp.written = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

// The budget and the options' clock are left out, so a job restarted with another budget still
// matches the one under way.
bool ReadAheadJob::SameAs(const ReadAheadJob& other) const {
    const graphics::PictureOptions& a = options;
    const graphics::PictureOptions& b = other.options;
    return path == other.path && a.formats.SystemFormats() == b.formats.SystemFormats() &&
           a.drawing.smoothing == b.drawing.smoothing && a.drawing.screenBits == b.drawing.screenBits &&
           background == other.background && viewWidth == other.viewWidth && viewHeight == other.viewHeight &&
           placement.proportional == other.placement.proportional && placement.center == other.placement.center;
}

// Hands the end of a job to the thread that made the read-ahead.
class ReadAhead::Receiver : public ui::UtilityWindow {
public:
    explicit Receiver(ReadAhead& owner) : owner_(owner) {}

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kEndedMessage) {
            owner_.Ended(static_cast<std::uint64_t>(wp));
            return 0;
        }
        return Default(msg, wp, lp);
    }

private:
    ReadAhead& owner_;
};

ReadAhead::ReadAhead(std::function<void()> ended)
    : ended_(std::move(ended)),
      receiver_(std::make_unique<Receiver>(*this)),
      cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!cancelEvent_) throw base::OutOfResourcesError(base::SystemMessage(GetLastError()));
}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::CancelLocked() {
    // The worker's cancelled check and its result check both compare against this counter; the
    // event serves waits that cannot poll a counter.
    ++generation_;
    SetEvent(cancelEvent_.Get());
}

void ReadAhead::Start(ReadAheadJob job) {
    if (stopped_) return;
    job.options.clock = nullptr;
    std::unique_ptr<graphics::Picture> old;  // let go outside the lock
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        pending_ = job;
        // If generation_ was 3, it is now 4: a job of 3 under way counts as cancelled, and this
        // one carries 4.
        pendingGeneration_ = generation_.load();
        old = std::move(picture_);
        state_ = State::Running;
    }
    job_ = std::move(job);
    // The worker starts at the first Start and serves every later job until Stop joins it.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

void ReadAhead::Drop() {
    std::unique_ptr<graphics::Picture> old;
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        pending_.reset();
        old = std::move(picture_);
        state_ = State::Idle;
    }
    job_.reset();
}

ReadAhead::State ReadAhead::Current() const {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

std::unique_ptr<graphics::Picture> ReadAhead::Take(const ReadAheadJob& job) {
    if (!Holds(job)) return nullptr;
    FileStamp stamp;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (state_ != State::Ready) return nullptr;
        stamp = stamp_;
    }
    // Written or replaced since it was read: read again at its turn.
    if (StampOf(job.path) != stamp) {
        Drop();
        return nullptr;
    }
    std::unique_ptr<graphics::Picture> picture;
    {
        std::lock_guard<std::mutex> hold(lock_);
        picture = std::move(picture_);
        state_ = State::Idle;
    }
    job_.reset();
    return picture;
}

void ReadAhead::Stop() {
    stopped_ = true;
    std::unique_ptr<graphics::Picture> old;
    {
        std::lock_guard<std::mutex> hold(lock_);
        CancelLocked();
        quit_ = true;
        pending_.reset();
        old = std::move(picture_);
        state_ = State::Idle;
    }
    job_.reset();
    wake_.notify_all();
    // The worker leaves at its next wait, since quit_ is set; a job under way was cancelled by the
    // raised generation, so the join waits for that one job at most.
    if (worker_.joinable()) worker_.join();
}

void ReadAhead::Ended(std::uint64_t generation) {
    // A message posted before a later Start, Drop or Stop carries an older number and is ignored,
    // so ended_ reports only the job asked for now.
    if (generation == generation_.load() && !stopped_ && ended_) ended_();
}

// The worker: one job at a time, each from the file's stamp to a picture prepared for
// its place. Whatever goes wrong (gone, damaged, past the budget, cancelled) leaves
// nothing but Failed: the picture is read again at its turn, where its error is shown
// as always.
void ReadAhead::Work() {
    for (;;) {
        ReadAheadJob job;
        std::uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return quit_ || pending_.has_value(); });
            if (quit_) return;
            job = std::move(*pending_);
            pending_.reset();
            generation = pendingGeneration_;
            // Reset under the lock: a later cancel must take the lock to raise generation_, so its
            // SetEvent comes after this reset and is not lost.
            ResetEvent(cancelEvent_.Get());
        }
        const auto cancelled = [this, generation] { return generation_.load() != generation; };
        State result = State::Failed;
        std::unique_ptr<graphics::Picture> picture;
        const FileStamp stamp = StampOf(job.path);
        try {
            if (stamp.there && !cancelled()) {
                picture = graphics::LoadPictureFromFile(job.path, job.options, job.background, cancelEvent_.Get());
                const RECT dest =
                    PlacePicture(picture->Width(), picture->Height(), job.viewWidth, job.viewHeight, job.placement);
                // Example: with 40 MB left and a place needing 48 MB, nothing is prepared and the
                // job ends Failed, to be read at its turn.
                if (picture->PixelBytes(dest) <= job.budgetLeft) {
                    picture->Prepare(dest, cancelled);
                    ++prepared_;
                    result = State::Ready;
                } else {
                    picture.reset();
                }
            }
        } catch (...) {
            picture.reset();
        }
        bool current = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Only a job that is still current stores its result; a stale one leaves the state to
            // the job that replaced it.
            if (generation_.load() == generation) {
                current = true;
                state_ = result;
                picture_ = std::move(picture);
                stamp_ = stamp;
            }
        }
        picture.reset();  // a picture no longer wanted goes here, outside the lock
        if (current) PostMessageW(receiver_->Handle(), kEndedMessage, static_cast<WPARAM>(generation), 0);
    }
}

}  // namespace slideshow
