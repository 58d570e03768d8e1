// The main window: the picture view with its three flat buttons and pause label,
// the picture list, the slide timer, the tray icon and its menu, and the slideshow's
// state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/hotkeys.h"
#include "settings/extra_options.h"
#include "slideshow/exclusions.h"
#include "slideshow/folder_watch.h"
#include "slideshow/history.h"
#include "slideshow/picture_list.h"
#include "slideshow/picture_view.h"
#include "slideshow/random_pick.h"
#include "slideshow/shuffle.h"
#include "ui/form.h"
#include "ui/image_list.h"
#include "ui/painted_controls.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"
#include "wallpaper/wallpaper.h"

namespace settings {
class IniFile;
}
namespace testing_support {
class MainWindowTest;
}

namespace app {

class OptionsWindow;
class SettingsWindow;

// Where the window stands and how large its client area is, as read at start-up.
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

class MainWindow : public ui::Form {
public:
    // Builds the window and its parts, then runs StartSlideshow. Throws when the window
    // cannot be built (no window, or the tray icon refused).
    MainWindow();
    ~MainWindow() override;

    // Start-up: the stored settings, the walk of the stored folder, the count in the
    // caption, and two minutes (120 ticks after the walk) before the first change; no
    // timed change during the walk. Without a settings file, the designed window with
    // an empty list and a hint on the folder button. Runs once, from the constructor.
    void StartSlideshow();
    // At destruction: the exit begins (when nothing began it before), then the exit
    // steps run unless the end of the session ran them already.
    void FinishExit();
    // The first step of every exit (the menu, the close button, the end of the
    // session): the timer stops, the tray icon leaves the notification area, and
    // changes, the folder button and the settings window do nothing from here on.
    // Runs once.
    void BeginExit();
    bool Exiting() const { return exiting_; }
    // The session ends: the exit begins and its steps run now, at once and without a
    // box, since the process may be ended as soon as this returns.
    void EndSession();
    // Builds the settings window, hidden; the start-up runs it right after the main
    // window has been built.
    void CreateSettingsWindow();

    // Commands.
    void ToggleFullScreen();
    void TogglePause();
    void ShowSettingsWindow();
    // Shows the options window, or brings it forward when it is open.
    void ShowOptionsWindow();
    // Puts the options window's options into force. The hotkeys are registered
    // anew, so a combination another program has let go of since is taken.
    void SetExtraOptions(const settings::ExtraOptions& options);
    // The names of the hotkeys another program holds (Hotkeys::Taken).
    const std::vector<std::string>& TakenHotkeys() const { return hotkeys_.Taken(); }
    void Exit();
    void ChooseFolder();
    // A second start with this settings file: desktop mode shows the next picture,
    // otherwise the program is restored and comes forward, as the tray icon's
    // double-click brings it.
    void AnswerSecondStart();

    // The slideshow.
    void OnSlideTick();
    void ShowNextPicture();
    // "Предыдущая" and "Следующая": back through the pictures shown, and forward
    // through them before a new pick. A picture gone from the disk is passed over
    // without a box. Both re-arm the countdown: the picture chosen stays a whole
    // interval.
    void ShowPreviousPicture();
    void ShowFollowingPicture();
    // "Открыть папку с картинкой": Explorer with the current picture selected.
    void OpenPictureFolder();
    // "Не показывать эту картинку": the current picture leaves the list and goes into
    // the exclusion file, and the next one is shown. A file that cannot be written
    // changes nothing.
    void ExcludeCurrentPicture();
    // "Вернуть все": nothing is excluded any more; the pictures come back with the
    // next walk. A file that cannot be deleted changes nothing: base::FileCreateError.
    void ReturnExcluded();
    void ScanFolder(const std::string& folder);
    // The list emptied and the stored folder walked again, the count in the caption:
    // after choosing a folder, and when the formats listed change. Does nothing while
    // a walk runs or the exit has begun.
    void WalkAgain();
    bool Scanning() const { return scanDepth_ > 0; }
    // The watched folder's changes merged into the list; the caption's count follows.
    void TakeFolderChanges(std::vector<slideshow::FolderChange>& changes);
    // A picked picture found gone from the watched folder: it leaves the list and its
    // folder is walked again.
    void TakeOutGonePicture(const std::string& path);

    // The desktop-mode step of a change: the current picture becomes the wallpaper,
    // stretched or at its real size. Throws what the picture or conv.bmp raises.
    void ApplyWallpaper();
    // Notes the user's wallpaper for restoring it: the one the desktop has now, kept
    // in the settings file as well; when the desktop shows the program's own
    // conv.bmp (a run that ended without its restore), the one kept by that run.
    void CaptureWallpaper();
    // Puts the captured wallpaper back; does nothing when nothing was captured.
    void RestoreWallpaper();
    // The options the settings window's Apply puts into force.
    void SetDesktopMode(bool on) { desktopMode_ = on; }
    void SetRealSize(bool on) { realSize_ = on; }
    // The interval and the countdown together: the next change comes a whole
    // interval from now.
    void SetInterval(int seconds) {
        intervalSeconds_ = seconds;
        countdown_ = seconds;
    }
    // Switches restoring at exit on or off, as the settings window's Apply does
    // (its save removes the kept wallpaper from the settings file when switched off).
    // Switched on with nothing captured (restoring was off at start-up, or the
    // desktop settings could not be read then), it captures the wallpaper now;
    // switched on again with the capture of this run, that is kept in the file again.
    void SetRestoreWallpaper(bool on);

    // The settings window's previews: the picture view's three options and the
    // stay-on-top style, in force at once and stored only by its Apply.
    void SetProportional(bool on) { pictureView_.SetProportional(on); }
    void SetCenter(bool on) { pictureView_.SetCenter(on); }
    void SetIncrementalDisplay(bool on) { pictureView_.SetIncrementalDisplay(on); }
    void SetStayOnTop(bool on) { SetFormStyle(on ? ui::FormStyle::StayOnTop : ui::FormStyle::Normal); }
    // The settings window's close: the previews, the interval and the countdown back
    // to what the settings file holds (without a file, to their designed values).
    void RevertPreviews();
    // How many pictures the exclusion file holds.
    int ExcludedCount() const { return exclusions_.Count(); }

private:
    friend class testing_support::MainWindowTest;

    // The picture view's three options, the stay-on-top style, the interval and the
    // countdown from the stored settings, in this order; a value that fails to
    // convert ends it there. The start-up load and RevertPreviews use it.
    void LoadPreviewedOptions(const settings::IniFile& ini);
    // The buttons and the pause label at their designed places, scaled by the DPI.
    void LayOutControls();
    void LoadSettings();
    void KeepOffTaskbar();
    // The window's place and client size; with forgetKeptWallpaper the kept
    // wallpaper leaves the file in the same save.
    void SaveGeometry(bool forgetKeptWallpaper);
    // The captured wallpaper back when restoring is on, then the geometry stored.
    // Runs once; a failure ends it at that step.
    void RunExitSteps();
    // After a change: the window shown (without taking the focus) or, in desktop
    // mode, hidden; while the application is minimized only the restore shows it.
    void ShowAfterChange();
    // The index of the next pick among count pictures: the designed random pick, or
    // without repeats the next of the round (a new round when it is through or the
    // list has changed).
    int PickIndex(int count);
    // Shows the picture, in the window or on the desktop, with its caption and hint.
    void ShowPicture(const std::string& path);
    // The start-up's: the options beyond the settings window's, and the kept round
    // when it was shuffled for this folder and count.
    void LoadExtraOptions();
    void ResumeRound();
    // Watches the folder of the current list (walked whole first when the list may
    // already be behind the disk), or stops watching.
    void WatchFolder(bool on, bool walkFirst);
    // The caption: the head, then the count of the list and the picture, if any. The
    // hint of the folder button carries the same tail once a picture was shown.
    void ShowListInCaption(const std::string& head, const std::string& picture);
    void ShowListCount();
    // Parts, in declaration (and stacking) order.
    slideshow::PictureView pictureView_;
    slideshow::PictureList pictures_;
    ui::Timer slideTimer_;
    ui::SpeedButton folderButton_;
    ui::SpeedButton settingsButton_;
    ui::SpeedButton pauseButton_;
    ui::Label pauseLabel_;
    ui::ImageList trayImages_;
    ui::PopupMenu trayMenu_;
    ui::MenuItem& nextItem_;
    ui::MenuItem& previousItem_;
    ui::MenuItem& pauseItem_;  // checked while paused
    ui::MenuItem& openFolderItem_;
    ui::MenuItem& excludeItem_;
    ui::MenuItem& settingsItem_;  // after a separator
    ui::MenuItem& exitItem_;
    ui::TrayIcon trayIcon_;

    // The slideshow's state.
    static constexpr int kDesignedInterval = 4;
    int countdown_ = kDesignedInterval;        // ticks until the next change
    int intervalSeconds_ = kDesignedInterval;  // ticks between changes
    bool startUpWalk_ = false;                 // the start-up walk runs: ticks change nothing
    bool windowed_ = true;                     // false in full screen
    bool restoreWallpaper_ = false;  // the captured wallpaper comes back at exit (set it with SetRestoreWallpaper)
    bool desktopMode_ = false;       // pictures go to the desktop, not the window
    bool realSize_ = false;          // the wallpaper at its real size, not stretched
    wallpaper::CapturedWallpaper savedWallpaper_;  // the wallpaper captured for the restore
    // The geometry of start-up, returned to when leaving full screen.
    WindowGeometry windowedGeometry_;
    std::string pictureFolder_;
    std::string currentPicture_;
    // The settings window; empty until CreateSettingsWindow has built it after
    // StartSlideshow. While it is empty, ShowSettingsWindow does nothing.
    std::unique_ptr<SettingsWindow> settingsWindow_;
    // The options window, built with the settings window.
    std::unique_ptr<OptionsWindow> optionsWindow_;
    // The options beyond the settings window's, all off until the file switches them on.
    settings::ExtraOptions extras_;
    // The designed pick's generator, touched on this window's thread alone.
    slideshow::RandomPick pick_;
    // Without repeats: the round the pick walks through.
    slideshow::ShuffledRound round_;
    // The pictures shown by new picks, for going back and forth.
    slideshow::PictureHistory history_;
    // The pictures the user asked never to see again, left out of every walk.
    slideshow::ExclusionList exclusions_{slideshow::ExclusionFilePath()};
    // The slideshow's keys, registered while the option is on.
    Hotkeys hotkeys_;
    // While the folder is watched: its changes reach the list.
    std::unique_ptr<slideshow::FolderWatch> folderWatch_;
    // What the caption shows besides the count (ShowListInCaption).
    std::string captionHead_;
    std::string captionPicture_;
    int scanDepth_ = 0;
    bool exiting_ = false;
    // The run began without settings.ini: its exit stores the designed options the
    // file lacks.
    bool firstStart_ = false;
    bool exitStepsDone_ = false;
};

}  // namespace app
