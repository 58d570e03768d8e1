// The main window: the picture view with its three flat buttons and pause label,
// the picture list, the slide timer, the tray icon and its menu, and the slideshow's
// state.
#pragma once

#include <memory>
#include <string>

#include "slideshow/picture_list.h"
#include "slideshow/picture_view.h"
#include "ui/components.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace app {

// Where the window stands and how large its client area is, as read at start-up.
struct WindowGeometry {
    int left = 0;
    int top = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

class MainWindow : public ui::Form {
public:
    // Builds the window and its parts, then runs OnCreated. Throws when the window
    // cannot be built (no window, or the tray icon refused).
    MainWindow();
    ~MainWindow() override;

    // Parts, in declaration (and stacking) order. The settings window and the tests
    // read and set them.
    slideshow::PictureView pictureView_;
    slideshow::PictureList pictures_;
    ui::Timer slideTimer_;
    ui::SpeedButton folderButton_;
    ui::SpeedButton settingsButton_;
    ui::SpeedButton pauseButton_;
    ui::Label pauseLabel_;
    ui::ImageList trayImages_;
    ui::PopupMenu trayMenu_;
    ui::MenuItem& settingsItem_;
    ui::MenuItem& exitItem_;
    ui::TrayIcon trayIcon_;

    // The slideshow's state.
    int countdown_ = 4;         // ticks until the next change
    int intervalSeconds_ = 4;   // ticks between changes
    bool windowed_ = true;      // false in full screen
    bool restoreWallpaper_ = false;
    bool desktopMode_ = false;  // pictures go to the desktop, not the window
    bool realSize_ = false;
    std::string savedWallpaper_;
    // The geometry of start-up, returned to when leaving full screen.
    WindowGeometry windowedGeometry_;
    std::string pictureFolder_;
    std::string currentPicture_;
    // The settings window; empty until it has been built after OnCreated. While it
    // is empty, ShowSettingsWindow does nothing.
    std::unique_ptr<ui::Form> settingsWindow_;

    // Start-up: the stored settings, the walk of the stored folder, the count in the
    // caption, and two minutes before the first change. Runs once, from the constructor.
    void OnCreated();
    // Every time the window is shown.
    void OnShown();
    // At destruction: the geometry goes to the settings file.
    void OnDestroying();

    // Commands.
    void ToggleFullScreen();
    void TogglePause();
    void ShowSettingsWindow();
    void Exit();
    void ChooseFolder();

    // The slideshow.
    void OnSlideTick();
    void ShowNextPicture();
    void ScanFolder(const std::string& folder);
    bool Scanning() const { return scanDepth_ > 0; }

    // Keeps the wallpaper the desktop has now, for restoring it.
    void CaptureWallpaper();

private:
    void LoadSettings();
    void KeepOffTaskbar();
    void SaveGeometry();
    int scanDepth_ = 0;
};

}  // namespace app
