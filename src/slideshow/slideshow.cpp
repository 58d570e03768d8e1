#include "slideshow/slideshow.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/handles.h"
#include "base/wide_path.h"
#include "slideshow/folder_walk.h"

namespace slideshow {
Slideshow::Slideshow(std::string exclusionFile, SlideshowEvents events)
    : events_(std::move(events)), exclusions_(std::move(exclusionFile)) {}

Slideshow::~Slideshow() = default;

void Slideshow::SetOptions(const SlideshowOptions& options) {
    // Switched on again, the slideshow starts a new round.
    if (options.noRepeats != options_.noRepeats) round_.Reset();
    const bool watchChanged = options.watchFolder != options_.watchFolder;
    options_ = options;
    // Switched on, the list may already be behind the folder.
    if (watchChanged) WatchFolder(options.watchFolder, true);
    PickAhead();
}

void Slideshow::SetClock(Clock clock) {
    pick_.SetClock(std::move(clock));
    PickAhead();
}

void Slideshow::SetPicturesPerChange(std::size_t count) {
    count = count == 0 ? 1 : count;
    if (count == picturesPerChange_) return;
    picturesPerChange_ = count;
    PickAhead();
}

void Slideshow::SetPickAhead(bool on) {
    pickAhead_ = on;
    PickAhead();
}

const PictureSet& Slideshow::Next() const {
    static const PictureSet none;
    return next_ ? next_->pictures : none;
}

// The same draws as a new pick's, on a copy of the round: what is shown stays the
// round's position until the pick is shown.
void Slideshow::PickAhead() {
    const bool had = next_.has_value();
    next_.reset();
    if (pickAhead_ && !stopped_ && !Walking() && !startUpWalk_) {
        const ShuffledRound shown = round_;
        pick_.ReseedFromClock();
        Ahead ahead;
        bool whole = true;
        while (ahead.pictures.size() < picturesPerChange_) {
            std::optional<std::string> next = PickOne(ahead.pictures, true, &ahead.lastIndex);
            if (!next) {
                // An empty list, or a gone picture: that one is taken out at its turn.
                whole = false;
                break;
            }
            ahead.pictures.push_back(std::move(*next));
        }
        ahead.round = std::move(round_);
        round_ = shown;
        if (whole && !ahead.pictures.empty()) next_ = std::move(ahead);
    }
    if ((had || next_) && events_.nextChosen) events_.nextChosen(Next());
}

std::optional<Slideshow::Ahead> Slideshow::TakeAhead() {
    if (!pickAhead_ || !next_) return std::nullopt;
    std::optional<Ahead> ahead = std::move(next_);
    next_.reset();
    if (watch_)
        for (const std::string& path : ahead->pictures)
            if (!base::FileThere(path)) return std::nullopt;
    return ahead;
}

void Slideshow::StartUpWalk(const std::optional<settings::StoredRound>& kept) {
    // Watched from before the walk: what changes during it is merged after it.
    if (options_.watchFolder) WatchFolder(true, false);
    {
        // The walk lets ticks through; they leave the countdown where it stands, so no
        // timed change picks from the half-read list.
        startUpWalk_ = true;
        base::ScopeExit walked([this] { startUpWalk_ = false; });
        Walk(folder_ + "\\");
    }
    ResumeRound(kept);
    countdown_ = kFirstChangeAfter;
    PickAhead();
}

void Slideshow::ResumeRound(const std::optional<settings::StoredRound>& kept) {
    if (!options_.noRepeats) return;
    if (kept && base::SamePath(kept->folder, folder_) && kept->count == pictures_.Count() &&
        kept->list == pictures_.Fingerprint(folder_.size()))
        round_.Resume(kept->count, kept->seed, kept->position);
}

// A walk in progress (this can run from a box's button) is left to finish.
void Slideshow::WalkAgain() {
    if (Walking() || stopped_) return;
    pictures_.Clear();
    round_.Reset();
    // A watch follows the folder.
    if (watch_) WatchFolder(true, false);
    Walk(folder_ + "\\");
    ListChanged(ListChange::Relisted);
}

// While it lives, a walk of the slideshow's own runs (Walking) and the watch's changes
// wait; its end hands over what waited.
auto Slideshow::WalkScope() {
    ++walkDepth_;
    if (watch_) watch_->Hold(true);
    return base::ScopeExit([this] {
        --walkDepth_;
        if (watch_) watch_->Hold(false);
    });
}

// The walk hands the owner its turn after each folder, so the window answers during a
// long walk.
void Slideshow::Walk(const std::string& start) {
    // The watched folder's changes wait for the walk and the exclusions to be done.
    auto walking = WalkScope();
    // Asking for messages after every folder would cost more than many folders' walk.
    WalkFolder(start, pictures_, options_.formats, AtMostEvery(std::chrono::milliseconds(10), events_.walkRunning));
    // A file held at start-up is read again now.
    if (!exclusions_.Known()) exclusions_.Load();
    exclusions_.Filter(pictures_);
}

void Slideshow::WatchFolder(bool on, bool walkFirst) {
    watch_.reset();
    // The watch's changes find their items through the list's index.
    pictures_.KeepIndex(on && !stopped_);
    if (!on || stopped_) return;
    watch_ = std::make_unique<FolderWatch>(
        folder_ + "\\", options_.formats, [this](std::vector<FolderChange>& changes) { TakeFolderChanges(changes); },
        walkFirst);
    // A walk of the slideshow's own is under way (the options applied from inside it):
    // the new watch waits for it as the old one did.
    if (Walking()) watch_->Hold(true);
}

void Slideshow::TakeFolderChanges(std::vector<FolderChange>& changes) {
    if (stopped_) return;
    FolderMerge merge;
    merge.excluded = [this](const std::string& path) { return exclusions_.Contains(path); };
    // Pictures that arrive join the rest of the round, those that leave drop out of it.
    merge.edited = [this](const ListEdit& edit) { round_.Follow(edit); };
    merge.walkAgain = [this](const std::string& folder) {
        if (watch_) watch_->RecheckFolder(folder);
    };
    if (MergeFolderChanges(pictures_, changes, merge)) ListChanged(ListChange::Merged);
}

// The picture's folder (below the watched one) is walked again, so that whatever else
// the watch missed there follows the disk too; a folder gone takes its items with it.
// During another walk only the picture itself leaves.
void Slideshow::TakeOutGonePicture(const std::string& path) {
    const std::string start = folder_ + "\\";
    const std::size_t slash = path.rfind('\\');
    const std::string folder = path.substr(0, slash == std::string::npos ? 0 : slash);
    std::vector<FolderChange> changes(1);
    changes[0].kind = FolderChange::Kind::Gone;
    changes[0].path = path;
    history_.Forget(path);
    auto walking = WalkScope();
    const bool folderThere = base::FolderThere(folder);
    if (!folderThere || (walkDepth_ == 1 && (folder + "\\").rfind(start, 0) == 0)) {
        changes[0].path = folder;
        if (folderThere) {
            PictureList found;
            WalkFolderBelow(start, folder + "\\", found, options_.formats, events_.walkRunning);
            for (int i = 0; i < found.Count(); ++i) {
                changes.emplace_back();
                changes.back().path = found[i];
            }
        }
    }
    const auto excluded = [this](const std::string& p) { return exclusions_.Contains(p); };
    if (!MergeFolderChanges(pictures_, changes, excluded)) return;
    round_.Reset();
    ListChanged(ListChange::Merged);
}

// A change falls due when the countdown, taken down by one, reaches zero or less. The
// test is made before the subtraction, so that a countdown at the integer minimum (a
// stored interval of -2147483648) is never taken below it.
void Slideshow::Tick() {
    if (startUpWalk_ || stopped_) return;
    // The countdown waits where it stands while the user is not to be disturbed.
    if (options_.waitWhileBusy && events_.userBusy && events_.userBusy()) return;
    if (countdown_ > 1) {
        --countdown_;
        return;
    }
    // Re-armed first, so a change that fails does not stop the slideshow.
    countdown_ = interval_;
    PickNew();
}

void Slideshow::PickNew() {
    if (stopped_) return;
    PictureSet chosen;
    if (std::optional<Ahead> ahead = TakeAhead()) {
        chosen = std::move(ahead->pictures);
        round_ = std::move(ahead->round);
        pictures_.SetItemIndex(ahead->lastIndex);
    } else {
        pick_.ReseedFromClock();
        while (chosen.size() < picturesPerChange_) {
            std::optional<std::string> next = PickOne(chosen);
            if (!next) break;
            chosen.push_back(std::move(*next));
        }
    }
    // Nothing to show: no load, no message, everything stays as it is.
    if (chosen.empty()) return;
    try {
        Choose(chosen);
    } catch (...) {
        PickAhead();
        throw;
    }
    history_.Add(current_);
    PickAhead();
}

// A watched folder's list can be behind the disk (a notification the system never
// sent): a picture gone leaves it without a box and another is picked. Each pass
// takes at least that one picture out. Another picture of the same change is picked
// again while the list has more than the change holds: a few draws more, then the
// next one in the list that is not taken.
std::optional<std::string> Slideshow::PickOne(const PictureSet& taken, bool ahead, int* picked) {
    const auto isTaken = [&taken](const std::string& path) {
        return std::find(taken.begin(), taken.end(), path) != taken.end();
    };
    for (;;) {
        const int n = pictures_.Count();
        if (n == 0 || stopped_) return std::nullopt;
        int index = PickIndex(n);
        if (static_cast<std::size_t>(n) > taken.size()) {
            for (int draw = 0; draw < n && isTaken(pictures_[index]); ++draw) index = PickIndex(n);
            for (int step = 0; step < n && isTaken(pictures_[index]); ++step) index = (index + 1) % n;
        }
        if (ahead) {
            if (watch_ && !base::FileThere(pictures_[index])) return std::nullopt;
            if (picked) *picked = index;
            return pictures_[index];
        }
        pictures_.SetItemIndex(index);
        if (watch_ && !base::FileThere(pictures_.Text())) {
            TakeOutGonePicture(pictures_.Text());
            continue;
        }
        return pictures_.Text();
    }
}

int Slideshow::PickIndex(int count) {
    if (!options_.noRepeats) return pick_.RandomBelow(count);
    if (!round_.HasNext(count)) round_.Start(count, pick_.ClockSecond());
    return round_.Next();
}

void Slideshow::Choose(const PictureSet& pictures) {
    current_ = pictures;
    if (events_.pictureChosen) events_.pictureChosen(current_);
}

const std::string& Slideshow::Current() const {
    static const std::string none;
    return current_.empty() ? none : current_.front();
}

void Slideshow::StepBack() {
    if (stopped_) return;
    countdown_ = interval_;
    if (std::optional<PictureSet> earlier = history_.Back(base::FileThere)) Choose(*earlier);
}

void Slideshow::StepForward() {
    if (stopped_) return;
    countdown_ = interval_;
    if (std::optional<PictureSet> later = history_.Forward(base::FileThere))
        Choose(*later);
    else
        PickNew();
}

// The list's count changes, so the round of a slideshow without repeats starts anew.
void Slideshow::ExcludeCurrent(std::size_t which) {
    if (stopped_ || which >= current_.size()) return;
    const std::string excluded = current_[which];
    exclusions_.Add(excluded);
    exclusions_.Filter(pictures_);
    history_.Forget(excluded);
    round_.Reset();
    ListChanged(ListChange::Relisted);
    PickNew();
}

void Slideshow::SetInterval(int seconds) {
    interval_ = seconds;
    countdown_ = seconds;
}

void Slideshow::Stop() {
    stopped_ = true;
    watch_.reset();
    PickAhead();
}

std::optional<settings::StoredRound> Slideshow::RoundToKeep() const {
    if (!options_.noRepeats || !round_.Started() || round_.Adjusted()) return std::nullopt;
    return settings::StoredRound{folder_, round_.Count(), round_.Seed(), round_.Position(),
                                 pictures_.Fingerprint(folder_.size())};
}

bool Slideshow::RoundToForget() const { return options_.noRepeats && round_.Started() && round_.Adjusted(); }

// The list's count or order is another: so is the pick ahead.
void Slideshow::ListChanged(ListChange change) {
    PickAhead();
    if (events_.listChanged) events_.listChanged(change);
}

}  // namespace slideshow
