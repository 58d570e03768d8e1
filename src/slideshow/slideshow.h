// The slideshow without a window: the list of a folder's pictures and its walks, the
// watched folder's changes merged into it, the countdown to the next change, the pick
// (random, or a round without repeats), the history of picks and the exclusions. It
// decides which picture comes next and when; its owner shows that picture. Every
// member runs on the thread that made it (the window thread).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "settings/behaviour_options.h"
#include "settings/image_options.h"
#include "slideshow/exclusions.h"
#include "slideshow/folder_watch.h"
#include "slideshow/history.h"
#include "slideshow/picture_list.h"
#include "slideshow/random_pick.h"
#include "slideshow/shuffle.h"

namespace testing_support {
class MainWindowTest;
}

namespace slideshow {

// What the slideshow's options ask of it.
struct SlideshowOptions {
    bool noRepeats = false;      // picks walk through a shuffled round
    bool watchFolder = false;    // the list follows the folder's changes
    bool waitWhileBusy = false;  // the countdown waits while the user is busy
    // The files the walks and the watch list (built on this thread before either runs).
    graphics::PictureFormats formats;
};

// How the list changed, for the owner's caption.
enum class ListChange {
    Merged,    // pictures came or went: the picture shown is still the one shown
    Relisted,  // the folder was walked anew or the picture shown left the list
};

// What the slideshow tells its owner, and asks of it.
struct SlideshowEvents {
    // Pictures were chosen, one for each monitor or one for all (PicturesPerChange): the
    // owner shows them. What it throws ends the change there (a new pick then stays out
    // of the history) and reaches the command's caller.
    std::function<void(const PictureSet& pictures)> pictureChosen;
    // With the pick ahead on (SetPickAhead): the pictures the next new pick will show,
    // picked right after a change (or whatever else changed the answer), so that the
    // owner can read them ahead; empty when there is no such pick now (what was read
    // ahead is to go).
    std::function<void(const PictureSet& pictures)> nextChosen;
    std::function<void(ListChange change)> listChanged;
    // A walk runs: called between folders (at most every 10 ms); the owner dispatches
    // its messages, so it keeps answering. Commands that arrive then are safe.
    std::function<void()> walkRunning;
    // Whether the user is not to be disturbed: with waitWhileBusy, ticks then leave the
    // countdown where it stands.
    std::function<bool()> userBusy;
};

class Slideshow {
public:
    static constexpr int kDesignedInterval = settings::kDesignedImageOptions.interval;
    // The ticks after the start-up walk before the first change.
    static constexpr int kFirstChangeAfter = 120;

    Slideshow(std::string exclusionFile, SlideshowEvents events);
    // The calendar clock the pick is reseeded from (empty: std::time). A pick made
    // ahead is made again with it.
    void SetClock(Clock clock);
    ~Slideshow();
    Slideshow(const Slideshow&) = delete;
    Slideshow& operator=(const Slideshow&) = delete;

    // The start-up's options, in force from StartUpWalk on (which starts the watch they
    // ask for).
    void LoadOptions(const SlideshowOptions& options) { options_ = options; }
    // The options changed; a change of noRepeats starts a new round, watchFolder starts or
    // stops the watch (a watch switched on walks the folder first).
    void SetOptions(const SlideshowOptions& options);
    const SlideshowOptions& Options() const { return options_; }
    // Reads the exclusion file (a file held now is read again at the next walk).
    void LoadExclusions() { exclusions_.Load(); }

    // The folder without a final "\" as the settings file and the chooser give it.
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    const std::string& Folder() const { return folder_; }
    // The start-up's walk of the folder: watched from before it when the options say so,
    // ticks change nothing while it runs, then the kept round goes on when it was
    // shuffled for this folder and list, and the first change comes kFirstChangeAfter
    // ticks later.
    void StartUpWalk(const std::optional<settings::StoredRound>& kept);
    // The list emptied and the folder walked again (after choosing a folder, or when the
    // formats listed change); Relisted is told. Does nothing during a walk or once
    // stopped.
    void WalkAgain();
    bool Walking() const { return walkDepth_ > 0; }

    // One tick of the timer: the countdown, and a new pick when it runs out.
    void Tick();
    // A new pick: random, or the round's next, for each picture of the change; a
    // picture found gone from a watched folder is taken out and another picked.
    // Nothing happens on an empty list.
    void PickNew();
    // Back through the changes picked, and forward through them before a new pick, each
    // change's pictures together; a change with a picture gone from the disk is passed
    // over. Both re-arm the countdown.
    void StepBack();
    void StepForward();
    // A picture last chosen (the first, or the one for that monitor) leaves the list,
    // goes into the exclusion file and a new pick follows. A file that cannot be
    // written throws and changes nothing.
    void ExcludeCurrent(std::size_t which = 0);
    // Nothing is excluded any more; the pictures come back with the next walk. Throws
    // base::FileCreateError when the file cannot be deleted.
    void ReturnExcluded() { exclusions_.Clear(); }
    int ExcludedCount() const { return exclusions_.Count(); }

    // How many pictures a change picks: one, or one for each monitor. While the list
    // has that many they differ; a slideshow without repeats takes them from its round
    // in order. From the next change on; what is shown stays.
    void SetPicturesPerChange(std::size_t count);
    std::size_t PicturesPerChange() const { return picturesPerChange_; }

    // The pick ahead: each new pick is made one change early, right after the change
    // before it (reseeded from the clock then, by the same generator and formula), and
    // told to the owner (nextChosen) so that it reads the pictures ahead; the new pick
    // then shows it. Whatever changes the answer (the list, an exclusion, the options,
    // the pictures per change, the clock) picks it again; a walk, the stop and switching
    // it off drop it. A picture of it found gone from a watched folder at its turn is
    // taken out and the change picked anew, as always. Off until switched on.
    void SetPickAhead(bool on);
    // The pictures picked ahead; empty when there are none.
    const PictureSet& Next() const;

    // The interval re-arms the countdown: the next change comes a whole interval on.
    void SetInterval(int seconds);
    int Interval() const { return interval_; }
    // The ticks until the next change.
    int Countdown() const { return countdown_; }
    void SetCountdown(int ticks) { countdown_ = ticks; }

    // The exit: the watch stops, and from here on nothing changes the list or picks.
    void Stop();

    // The round to keep in the settings file: a round started and still its seed's
    // order. A round the watched folder changed is to be forgotten instead.
    std::optional<settings::StoredRound> RoundToKeep() const;
    bool RoundToForget() const;

    const PictureList& List() const { return pictures_; }
    // The pictures last chosen; empty before the first.
    const PictureSet& CurrentSet() const { return current_; }
    // The first of them (the one a window shows); empty before the first.
    const std::string& Current() const;
    const PictureHistory& History() const { return history_; }
    const ShuffledRound& Round() const { return round_; }
    // Whether the folder is watched.
    const FolderWatch* Watch() const { return watch_.get(); }

private:
    friend class testing_support::MainWindowTest;

    // What a new pick made ahead holds: its pictures, the round after them and the
    // list's index of the last.
    struct Ahead {
        PictureSet pictures;
        ShuffledRound round;
        int lastIndex = -1;
    };

    void Choose(const PictureSet& pictures);
    int PickIndex(int count);
    // With `ahead`, nothing is taken out of the list: a gone picture gives nothing.
    std::optional<std::string> PickOne(const PictureSet& taken, bool ahead = false, int* index = nullptr);
    // The next new pick made now, and told; or none, and that told.
    void PickAhead();
    // The pick ahead taken for this change, when it is there and every picture of it
    // still is (a watched folder's).
    std::optional<Ahead> TakeAhead();
    auto WalkScope();
    void Walk(const std::string& start);
    void ResumeRound(const std::optional<settings::StoredRound>& kept);
    void WatchFolder(bool on, bool walkFirst);
    void TakeFolderChanges(std::vector<FolderChange>& changes);
    void TakeOutGonePicture(const std::string& path);
    void ListChanged(ListChange change);

    SlideshowEvents events_;
    SlideshowOptions options_;
    std::string folder_;
    PictureList pictures_;
    PictureSet current_;
    std::size_t picturesPerChange_ = 1;
    bool pickAhead_ = false;
    std::optional<Ahead> next_;
    ShuffledRound round_;
    PictureHistory history_;
    RandomPick pick_;
    ExclusionList exclusions_;
    std::unique_ptr<FolderWatch> watch_;
    int countdown_ = kDesignedInterval;  // ticks until the next change
    int interval_ = kDesignedInterval;   // ticks between changes
    int walkDepth_ = 0;
    bool startUpWalk_ = false;  // ticks change nothing
    bool stopped_ = false;
};

}  // namespace slideshow
