// The main window: the picture view with its three flat buttons and pause label,
// the picture list, the slide timer, the tray icon and its menu, and the slideshow's
// state.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/hotkeys.h"
#include "settings/behaviour_options.h"
#include "slideshow/picture_view.h"
#include "slideshow/read_ahead.h"
#include "slideshow/slideshow.h"
#include "ui/form.h"
#include "ui/image_list.h"
#include "ui/painted_controls.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"
#include "wallpaper/user_wallpaper.h"
#include "wallpaper/wallpaper.h"
#include "wallpaper/wallpaper_ahead.h"

namespace settings {
struct StoredImageOptions;
}
namespace testing_support {
class MainWindowTest;
}

namespace app {

class BehaviourWindow;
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
    // Shows the behaviour window, or brings it forward when it is open.
    void ShowBehaviourWindow();
    // Puts the behaviour window's options into force. The hotkeys are registered
    // anew, so a combination another program has let go of since is taken.
    void SetBehaviour(const settings::BehaviourOptions& options);
    // The names of the hotkeys another program holds (Hotkeys::Taken).
    const std::vector<std::string>& TakenHotkeys() const { return hotkeys_.Taken(); }
    void Exit();
    void ChooseFolder();
    // A second start with this settings file: desktop mode shows the next picture,
    // otherwise the program is restored and comes forward, as the tray icon's
    // double-click brings it.
    void AnswerSecondStart();

    // The slideshow's commands, forwarded (slideshow::Slideshow says what each does);
    // none does anything once the exit has begun.
    void OnSlideTick() { slideshow_.Tick(); }
    // A new pick (a click on the picture or the tray icon, a second start in desktop
    // mode).
    void ShowNewPick() { slideshow_.PickNew(); }
    // "Предыдущая" and "Следующая": back through the pictures picked, and forward
    // through them before a new pick.
    void StepBack() { slideshow_.StepBack(); }
    void StepForward() { slideshow_.StepForward(); }
    // "Открыть папку с картинкой": Explorer with the current picture selected (with a
    // picture on each monitor, the one of the monitor which).
    void OpenPictureFolder(std::size_t which = 0);
    // "Не показывать эту картинку": the current picture (or that monitor's) leaves the
    // list and goes into the exclusion file, and the next change is shown. A file that
    // cannot be written changes nothing.
    void ExcludeCurrentPicture(std::size_t which = 0) { slideshow_.ExcludeCurrent(which); }
    // "Вернуть все": nothing is excluded any more; the pictures come back with the
    // next walk. A file that cannot be deleted changes nothing: base::FileCreateError.
    void ReturnExcluded() { slideshow_.ReturnExcluded(); }
    bool Walking() const { return slideshow_.Walking(); }
    // The slideshow the window shows.
    const slideshow::Slideshow& Slides() const { return slideshow_; }
    // The next picture read ahead (on until switched off; the benchmark compares).
    void SetReadAhead(bool on);
    const slideshow::ReadAhead& PictureAhead() const { return readAhead_; }
    // Desktop mode's next change made ahead.
    const wallpaper::WallpaperAhead& DesktopAhead() const { return wallpaperAhead_; }

    // The desktop-mode step of a change: the current pictures become the wallpaper,
    // as the look in force says (WallpaperLook) on the monitors as last listed. Made
    // ahead for them and still true to them, that wallpaper is put in place; otherwise
    // it is made now, as always. Throws what a picture or conv.bmp raises.
    void ApplyWallpaper();
    // The options the settings window's Apply puts into force; from the next change on,
    // a change picks as many pictures as the wallpaper shows.
    void SetDesktopMode(bool on);
    void SetRealSize(bool on);
    bool DesktopMode() const { return desktopMode_; }
    bool RealSize() const { return realSize_; }
    // False in full screen.
    bool Windowed() const { return windowed_; }
    // The interval and the countdown together: the next change comes a whole
    // interval from now.
    void SetInterval(int seconds) { slideshow_.SetInterval(seconds); }
    // Switches restoring at exit on or off, as the settings window's Apply does
    // (its save drops the kept wallpaper when switched off): UserWallpaper::SetRestore.
    void SetRestoreWallpaper(bool on) { userWallpaper_.SetRestore(on); }

    // The settings window's previews: the picture view's three options and the
    // stay-on-top style, in force at once and stored only by its Apply.
    void SetProportional(bool on);
    void SetCenter(bool on);
    void SetIncrementalDisplay(bool on) { pictureView_.SetIncrementalDisplay(on); }
    void SetStayOnTop(bool on) { SetFormStyle(on ? ui::FormStyle::StayOnTop : ui::FormStyle::Normal); }
    // The settings window's close: the previews, the interval and the countdown back
    // to what the settings file holds (without a file, to their designed values).
    void RevertPreviews();
    // How many pictures the exclusion file holds.
    int ExcludedCount() const { return slideshow_.ExcludedCount(); }

    // The wallpaper's look: real size, and the options "Обои:" and "Своя картинка на
    // каждом мониторе".
    wallpaper::WallpaperLook WallpaperLook() const;
    // The monitors as last listed: at start and at each change of the monitors.
    const std::vector<wallpaper::MonitorArea>& Monitors() const { return monitors_; }
    // The monitors changed: listed again, and in desktop mode the pictures shown are
    // put on the desktop again for the new layout at once (a failure there is dropped:
    // the next change tries again). The history and the round stay as they are.
    void TakeDisplayChange();

private:
    friend class testing_support::MainWindowTest;

    // The picture view's three options, the stay-on-top style, the interval and the
    // countdown, in this order, as far as the reading got them. The start-up load
    // and RevertPreviews use it.
    void ApplyPreviewedOptions(const settings::StoredImageOptions& stored);
    // The buttons and the pause label at their designed places, scaled by the DPI.
    void LayOutControls();
    void LoadSettings();
    void KeepOffTaskbar();
    // The window's place and client size; with forgetKeptWallpaper the kept
    // wallpaper leaves the file in the same save.
    void SaveGeometry(bool forgetKeptWallpaper);
    // The user's wallpaper back when restoring is on, then the geometry stored, the
    // kept wallpaper dropped in the same save when it was put back. Runs once; a
    // failure ends it at that step.
    void RunExitSteps();
    // After a change: the window shown (without taking the focus) or, in desktop
    // mode, hidden; while the application is minimized only the restore shows it.
    void ShowAfterChange();
    // Shows the pictures the slideshow chose: the first in the window, or all on the
    // desktop; the caption and hint name the first.
    void ShowPicture(const slideshow::PictureSet& pictures);
    // Window mode: the picture into the view. Read ahead for the view as it is and
    // ready, it is shown at once, whole; otherwise it is loaded now, as always.
    void ShowInView(const std::string& path);
    // What reading a picture ahead for the view as it stands now is.
    slideshow::ReadAheadJob JobFor(const std::string& path) const;
    // Reads the slideshow's next pick ahead for the view as it stands now (in desktop
    // mode: makes its wallpaper ahead), unless that is read or being made already; with
    // nothing picked ahead, what was read ahead goes, and so does the other mode's.
    void ReadNextAhead();
    // What making the desktop change of these pictures ahead is, as things stand now.
    wallpaper::WallpaperJob WallpaperJobFor(const slideshow::PictureSet& pictures) const;
    // How many pictures a change picks: one for each monitor while the desktop shows
    // its own on each, else one.
    void FitChangesToMonitors();
    // With a picture of its own on each monitor, "Открыть папку с картинкой" and "Не
    // показывать эту картинку" open a submenu naming each by its file name; otherwise
    // they act on the one picture.
    void NameMonitorPicturesInMenu();
    void TakeListChange(slideshow::ListChange change);
    // The start-up's: the options beyond the settings window's.
    void LoadBehaviourOptions();
    // The caption: the head, then the count of the list and the picture, if any. The
    // hint of the folder button carries the same tail once a picture was shown.
    void ShowListInCaption(const std::string& head, const std::string& picture);
    void ShowListCount();
    // Parts, in declaration (and stacking) order.
    slideshow::PictureView pictureView_;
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

    slideshow::Slideshow slideshow_;
    // The next pictures, read ahead on the read-ahead's worker.
    slideshow::ReadAhead readAhead_;
    slideshow::PictureSet aheadSet_;  // the slideshow's pick ahead
    // Desktop mode: the next change's wallpaper, made ahead on its own worker.
    wallpaper::WallpaperAhead wallpaperAhead_;
    bool windowed_ = true;      // false in full screen
    bool desktopMode_ = false;  // pictures go to the desktop, not the window
    bool realSize_ = false;     // the wallpaper at its real size, not stretched
    std::vector<wallpaper::MonitorArea> monitors_;
    // The user's wallpaper: restoring at exit, its capture and the copy kept in the
    // settings file.
    wallpaper::UserWallpaper userWallpaper_;
    // The geometry of start-up, returned to when leaving full screen.
    WindowGeometry windowedGeometry_;
    // The settings window; empty until CreateSettingsWindow has built it after
    // StartSlideshow. While it is empty, ShowSettingsWindow does nothing.
    std::unique_ptr<SettingsWindow> settingsWindow_;
    // The behaviour window, built with the settings window.
    std::unique_ptr<BehaviourWindow> behaviourWindow_;
    // The options beyond the settings window's, all off until the file switches them on.
    settings::BehaviourOptions behaviour_;
    // The slideshow's keys, registered while the option is on.
    Hotkeys hotkeys_;
    // What the caption shows besides the count (ShowListInCaption).
    std::string captionHead_;
    std::string captionPicture_;
    bool exiting_ = false;
    // The run began without settings.ini: its exit stores the designed options the
    // file lacks.
    bool firstStart_ = false;
    bool exitStepsDone_ = false;
};

}  // namespace app
