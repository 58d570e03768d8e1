#include "app/main_window.h"

#include "app/behaviour_window.h"
#include "app/settings_window.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "app/startup_picture.h"
#include "app/tray_picture.h"
#include "app/user_busy.h"
#include "base/handles.h"
#include "graphics/jpeg_picture.h"
#include "settings/image_options.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "slideshow/folder_chooser.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/font.h"
#include "wallpaper/wallpaper.h"

namespace app {
namespace {

constexpr const char* kFolderHint = "Выбрать папку";
// The folder button's hint until a folder is listed, when the program starts without
// a settings file.
constexpr const char* kFirstStartHint = "Выбрать папку\nВыберите папку с картинками, чтобы начать показ";
constexpr const char* kPauseText = "Пауза";

// The tail the caption and the folder button's hint carry: " [n]" with the number of
// pictures listed, then the picture shown when there is one.
std::string ListTail(int count) { return " [" + std::to_string(count) + "]"; }
std::string ListTail(int count, const std::string& picture) { return ListTail(count) + " " + picture; }

slideshow::SlideshowOptions SlideshowOptionsOf(const settings::BehaviourOptions& options,
                                               const graphics::PictureFormats& formats) {
    return {options.noRepeats, options.watchFolder, options.stayOutOfTheWay, formats};
}

}  // namespace

MainWindow::MainWindow()
    : pictureView_(*this),
      slideTimer_(std::chrono::seconds(1)),
      folderButton_(*this),
      settingsButton_(*this),
      pauseButton_(*this),
      pauseLabel_(*this),
      trayImages_(TrayPictureSize(), TrayPictureSize()),
      nextItem_(trayMenu_.Add("Следующая")),
      previousItem_(trayMenu_.Add("Предыдущая")),
      pauseItem_(trayMenu_.Add(kPauseText)),
      openFolderItem_(trayMenu_.Add("Открыть папку с картинкой")),
      excludeItem_(trayMenu_.Add("Не показывать эту картинку")),
      settingsItem_((trayMenu_.AddSeparator(), trayMenu_.Add("Настройки"))),
      exitItem_(trayMenu_.Add("Выход")),
      trayIcon_(AddTrayPicture(trayImages_), trayMenu_),
      slideshow_(slideshow::ExclusionFilePath(),
                 {.pictureChosen = [this](const slideshow::PictureSet& pictures) { ShowPicture(pictures); },
                  .nextChosen =
                      [this](const slideshow::PictureSet& pictures) {
                          aheadSet_ = pictures;
                          ReadNextAhead();
                      },
                  .listChanged = [this](slideshow::ListChange change) { TakeListChange(change); },
                  .walkRunning = [] { ui::Application::Instance().ProcessMessages(); },
                  .userBusy = UserIsBusy}),
      readAhead_(nullptr) {
    // Before the first form takes its font.
    ui::FitFormFontTo(SettingsWindow::DesignedCaptions());
    CreateHandle(800, 160, 288, 276, "Картинки");

    pictureView_.SetAlignClient(true);
    pictureView_.SetPicture(graphics::JpegPicture::FromBytes(StartupPictureBytes(), pictureView_.Options().drawing));
    pictureView_.OnDblClick = [this] { ToggleFullScreen(); };
    pictureView_.OnContextPopup = [this](POINT) { ShowNewPick(); };

    slideTimer_.OnTimer = [this] { OnSlideTick(); };

    struct ButtonDesign {
        ui::SpeedButton& button;
        const char* hint;
        void (MainWindow::*command)();
    };
    for (const ButtonDesign& b : {ButtonDesign{folderButton_, kFolderHint, &MainWindow::ChooseFolder},
                                  ButtonDesign{settingsButton_, "Настройки", &MainWindow::ShowSettingsWindow},
                                  ButtonDesign{pauseButton_, kPauseText, &MainWindow::TogglePause}}) {
        b.button.SetHint(b.hint);
        b.button.SetShowHint(true);
        b.button.OnClick = [this, command = b.command] { (this->*command)(); };
    }

    pauseLabel_.SetFontColor(RGB(255, 128, 0));
    pauseLabel_.SetCaption("");
    LayOutControls();
    OnDpiChanged = [this] { LayOutControls(); };

    trayIcon_.OnClick = [this] { ShowNewPick(); };
    // While the tray icon is there, the program minimized through its taskbar entry is
    // reachable through the icon alone; a restore there acts as one on the icon.
    ui::Application& application = ui::Application::Instance();
    application.OnMinimize = [&application] { ShowWindow(application.Handle(), SW_HIDE); };
    application.OnRestore = [&application] {
        ShowWindow(application.Handle(), SW_SHOW);
        application.BringToFront();
    };
    nextItem_.OnClick = [this] { StepForward(); };
    previousItem_.OnClick = [this] { StepBack(); };
    pauseItem_.OnClick = [this] { TogglePause(); };
    openFolderItem_.OnClick = [this] { OpenPictureFolder(); };
    excludeItem_.OnClick = [this] { ExcludeCurrentPicture(); };
    trayMenu_.OnPopup = [this] { NameMonitorPicturesInMenu(); };
    OnDisplayChange = [this] { TakeDisplayChange(); };
    slideshow_.SetPickAhead(true);
    settingsItem_.OnClick = [this] { ShowSettingsWindow(); };
    exitItem_.OnClick = [this] { Exit(); };
    hotkeys_.OnNext = [this] { StepForward(); };
    hotkeys_.OnPrevious = [this] { StepBack(); };
    hotkeys_.OnPause = [this] { TogglePause(); };

    OnCreate = [this] { StartSlideshow(); };
    OnShow = [this] { KeepOffTaskbar(); };
    OnClose = [this](ui::CloseAction&) { BeginExit(); };
    OnDestroy = [this] { FinishExit(); };
    application.OnEndSession = [this] { EndSession(); };

    DoCreate();
}

void MainWindow::LayOutControls() {
    struct Place {
        ui::PaintedControl& control;
        int left, top, width, height;
    };
    for (const Place& p : {Place{folderButton_, 0, 0, 23, 22}, Place{settingsButton_, 32, 0, 23, 22},
                           Place{pauseButton_, 0, 24, 23, 22}, Place{pauseLabel_, 1, 0, 0, 0}})
        p.control.SetBounds(Scaled(p.left), Scaled(p.top), Scaled(p.width), Scaled(p.height));
    pauseLabel_.AutoSize();
}

// The settings window goes first, without its close event.
MainWindow::~MainWindow() {
    ui::Application& application = ui::Application::Instance();
    application.OnEndSession = nullptr;
    application.OnMinimize = nullptr;
    application.OnRestore = nullptr;
    behaviourWindow_.reset();
    settingsWindow_.reset();
    BeginDestroy();
}

void MainWindow::CreateSettingsWindow() {
    settingsWindow_ = std::make_unique<SettingsWindow>(*this);
    behaviourWindow_ = std::make_unique<BehaviourWindow>(*this);
}

// The new options are read first: they never raise, and a stored value that stops
// the designed load must not leave them unread.
//
// The first start of a copy (no settings.ini at all) is no error: nothing is loaded and
// no folder walked, the window keeps its designed place and size, the list stays empty
// and the folder button's hint says what to do; the countdown keeps its designed value.
void MainWindow::StartSlideshow() {
    monitors_ = wallpaper::ListMonitors();
    LoadBehaviourOptions();
    if (SettingsFileMissing()) {
        firstStart_ = true;
        folderButton_.SetHint(kFirstStartHint);
        return;
    }
    LoadSettings();
    // No timed change picks from the half-read list, so the caption below is the
    // designed one.
    slideshow_.StartUpWalk(behaviour_.noRepeats ? settings::ReadRound(settings::SettingsFile()) : std::nullopt);
    ShowListInCaption(Caption(), "");
}

void MainWindow::LoadBehaviourOptions() {
    settings::IniFile ini = settings::SettingsFile();
    behaviour_ = settings::ReadBehaviourOptions(ini);
    pictureView_.SetSystemFormats(behaviour_.allFormats);
    pictureView_.SetSmoothing(behaviour_.smoothing);
    slideshow_.LoadOptions(SlideshowOptionsOf(behaviour_, pictureView_.Options().formats));
    slideshow_.LoadExclusions();
    if (behaviour_.hotkeys) hotkeys_.Register(behaviour_.hotkeyCombinations);
}

void MainWindow::SetBehaviour(const settings::BehaviourOptions& options) {
    const bool formatsChanged = options.allFormats != behaviour_.allFormats;
    // The formats first: a walk below (the watch's or the list's) lists those in use now.
    pictureView_.SetSystemFormats(options.allFormats);
    pictureView_.SetSmoothing(options.smoothing);
    if (options.hotkeys)
        hotkeys_.Register(options.hotkeyCombinations);
    else
        hotkeys_.Unregister();
    slideshow_.SetOptions(SlideshowOptionsOf(options, pictureView_.Options().formats));
    behaviour_ = options;
    FitChangesToMonitors();
    // The list holds the formats in use now.
    if (formatsChanged) slideshow_.WalkAgain();
    // Smoothing or the formats read the next picture otherwise.
    ReadNextAhead();
}

// Each stored value is applied before the next is read (the [Image] values once
// their reading is done, in its order, which comes to the same); a value that fails
// to convert ends the load there, with everything before it in force.
void MainWindow::LoadSettings() {
    using namespace settings;
    IniFile ini = SettingsFile();
    slideshow_.SetFolder(ini.ReadString(kFolderSection, kFolderKey));
    // A place kept on a monitor that is gone brings the window onto the nearest one,
    // however far the reading gets; the file keeps the stored place until the exit's
    // save.
    base::ScopeExit onMonitor([this] {
        if (!BringOntoMonitor()) return;
        windowedGeometry_.left = Left();
        windowedGeometry_.top = Top();
    });
    // Stored in 96-DPI units, shown at the window's DPI.
    SetLeft(Scaled(ini.ReadInteger(kWindowPositionSection, kLeftKey)));
    windowedGeometry_.left = Left();
    SetTop(Scaled(ini.ReadInteger(kWindowPositionSection, kTopKey)));
    windowedGeometry_.top = Top();
    SetClientHeight(Scaled(ini.ReadInteger(kWindowSizeSection, kHeightKey)));
    windowedGeometry_.clientHeight = ClientHeight();
    SetClientWidth(Scaled(ini.ReadInteger(kWindowSizeSection, kWidthKey)));
    windowedGeometry_.clientWidth = ClientWidth();
    const StoredImageOptions stored = ReadImageOptions(ini, ImageOptionsReader::kStartUp);
    ApplyPreviewedOptions(stored);
    if (stored.Got(ImageValue::kDesktop)) SetDesktopMode(stored.options.desktop);
    if (stored.Got(ImageValue::kRestore) && stored.options.restore) userWallpaper_.SetRestore(true);
    if (stored.Got(ImageValue::kRealSize)) SetRealSize(stored.options.realSize);
    stored.ThrowIfStopped();
}

// Without a settings file the designed options are the stored ones.
void MainWindow::RevertPreviews() {
    using namespace settings;
    if (SettingsFileMissing()) {
        ApplyPreviewedOptions(StoredImageOptions::Designed());
        return;
    }
    const IniFile ini = SettingsFile();
    const StoredImageOptions stored = ReadImageOptions(ini, ImageOptionsReader::kClose);
    ApplyPreviewedOptions(stored);
    stored.ThrowIfStopped();
}

void MainWindow::ApplyPreviewedOptions(const settings::StoredImageOptions& stored) {
    using settings::ImageValue;
    const settings::ImageOptions& o = stored.options;
    if (stored.Got(ImageValue::kProportional)) SetProportional(o.proportional);
    if (stored.Got(ImageValue::kCenter)) SetCenter(o.center);
    if (stored.Got(ImageValue::kIncrementalDisplay)) SetIncrementalDisplay(o.incrementalDisplay);
    if (stored.Got(ImageValue::kStayOnTop)) SetStayOnTop(o.stayOnTop);
    if (stored.Got(ImageValue::kInterval)) SetInterval(o.interval);
}

// The application's own window carries a taskbar entry; the tool window stands for
// the program without one.
void MainWindow::KeepOffTaskbar() { ShowWindow(ui::Application::Instance().Handle(), SW_HIDE); }

void MainWindow::FinishExit() {
    BeginExit();
    RunExitSteps();
}

// A box opened by a failing exit step dispatches messages; with the timer stopped,
// the tray icon gone and every command inert nothing can change the wallpaper just
// put back.
void MainWindow::BeginExit() {
    if (exiting_) return;
    exiting_ = true;
    // The worker first: a decode under way ends within one strip.
    readAhead_.Stop();
    wallpaperAhead_.Stop();
    slideTimer_.SetEnabled(false);
    trayIcon_.Remove();
    hotkeys_.Unregister();
    slideshow_.Stop();
    if (settingsWindow_) settingsWindow_->Hide();
    if (behaviourWindow_) behaviourWindow_->Hide();
}

void MainWindow::RunExitSteps() {
    if (exitStepsDone_) return;
    exitStepsDone_ = true;
    const bool putBack = userWallpaper_.Restore();
    SaveGeometry(putBack);
}

// Nobody is left to read a box: a failing step is dropped.
void MainWindow::EndSession() {
    BeginExit();
    try {
        RunExitSteps();
    } catch (...) {}
}

void MainWindow::SaveGeometry(bool forgetKeptWallpaper) {
    using namespace settings;
    SettingsUpdate update(SettingsFilePath());
    // Back in 96-DPI units: a file read and written again at any DPI keeps its values.
    const int dpi = Dpi();
    update.WriteInteger(kWindowPositionSection, kLeftKey, ui::ScaleFromDpi(Left(), dpi));
    update.WriteInteger(kWindowPositionSection, kTopKey, ui::ScaleFromDpi(Top(), dpi));
    update.WriteInteger(kWindowSizeSection, kHeightKey, ui::ScaleFromDpi(ClientHeight(), dpi));
    update.WriteInteger(kWindowSizeSection, kWidthKey, ui::ScaleFromDpi(ClientWidth(), dpi));
    if (forgetKeptWallpaper) wallpaper::UserWallpaper::Forget(update);
    if (firstStart_) StoreDesignedOptionsWhereMissing(update);
    // A round the watched folder changed is no longer its seed's order: it is not kept.
    if (slideshow_.RoundToForget()) ForgetRound(update);
    if (std::optional<StoredRound> round = slideshow_.RoundToKeep()) WriteRound(update, *round);
    update.Commit();
}

// Full screen and back. Leaving full screen returns to the geometry of start-up,
// not to where the user last had the window.
void MainWindow::ToggleFullScreen() {
    if (windowed_) {
        SetBorderStyle(ui::BorderStyle::None);
        SetWindowState(ui::WindowState::Maximized);
        windowed_ = false;
    } else {
        SetBorderStyle(ui::BorderStyle::SizeToolWin);
        SetWindowState(ui::WindowState::Normal);
        SetClientWidth(windowedGeometry_.clientWidth);
        SetClientHeight(windowedGeometry_.clientHeight);
        windowed_ = true;
        SetLeft(windowedGeometry_.left);
        SetTop(windowedGeometry_.top);
    }
    // Another size of the view: read for it.
    ReadNextAhead();
}

void MainWindow::TogglePause() {
    slideTimer_.SetEnabled(!slideTimer_.Enabled());
    pauseLabel_.SetCaption(slideTimer_.Enabled() ? "" : kPauseText);
    pauseItem_.Checked = !slideTimer_.Enabled();
}

// An open settings window is only brought forward: its show would load the stored
// options over the edits not yet applied. The system hides it while the application
// is minimized; the restore brings it back.
void MainWindow::ShowSettingsWindow() {
    if (!settingsWindow_ || exiting_) return;
    if (!settingsWindow_->Open())
        settingsWindow_->Show();
    else if (ui::Application::Instance().Minimized())
        ui::Application::Instance().Restore();
    SetForegroundWindow(settingsWindow_->Handle());
    BringWindowToTop(settingsWindow_->Handle());
}

void MainWindow::ShowBehaviourWindow() {
    if (!behaviourWindow_ || exiting_) return;
    if (!behaviourWindow_->Open()) behaviourWindow_->Show();
    SetForegroundWindow(behaviourWindow_->Handle());
    BringWindowToTop(behaviourWindow_->Handle());
}

void MainWindow::Exit() { Close(); }

void MainWindow::ChooseFolder() {
    // A walk in progress lets clicks through; a second walk would mix two lists.
    if (Walking() || exiting_) return;
    HWND owner = ui::Application::Instance().Handle();
    std::optional<std::string> chosen;
    {
        // Every window of the program stays disabled while the browser is open.
        ui::ModalScope modal;
        chosen = slideshow::BrowseForFolder(owner, slideshow_.Folder());
    }
    if (!chosen) return;
    slideshow_.SetFolder(*chosen);
    slideshow_.WalkAgain();
    settings::IniFile ini = settings::SettingsFile();
    ini.WriteString(settings::kFolderSection, settings::kFolderKey, *chosen + "\\");
}

void MainWindow::ShowPicture(const slideshow::PictureSet& pictures) {
    // A failure ends the change here: caption, hint and visibility stay as they were.
    if (desktopMode_)
        ApplyWallpaper();
    else
        ShowInView(pictures.front());
    ShowListInCaption("", pictures.front());
    ShowAfterChange();
}

void MainWindow::ShowInView(const std::string& path) {
    if (std::unique_ptr<graphics::Picture> ready = readAhead_.Take(JobFor(path))) {
        pictureView_.SetPicture(std::move(ready));
        return;
    }
    // Not read ahead for the view as it is, not yet ready, or gone, damaged or changed:
    // read now, as always (drawn piece by piece when asked), the read-ahead thrown away.
    readAhead_.Drop();
    pictureView_.LoadFromFile(path);
}

slideshow::ReadAheadJob MainWindow::JobFor(const std::string& path) const {
    slideshow::ReadAheadJob job;
    job.path = path;
    job.options = pictureView_.Options();
    job.background = BackgroundColor();
    job.viewWidth = pictureView_.Width();
    job.viewHeight = pictureView_.Height();
    job.placement = {pictureView_.Proportional(), pictureView_.Center()};
    // The picture shown keeps its pixels until the next is shown: both count.
    if (const graphics::Picture* shown = pictureView_.Picture()) {
        const std::uint64_t held = shown->PixelBytes(pictureView_.DestRect());
        job.budgetLeft = held < job.budgetLeft ? job.budgetLeft - held : 0;
    }
    return job;
}

wallpaper::WallpaperJob MainWindow::WallpaperJobFor(const slideshow::PictureSet& pictures) const {
    return {pictures, monitors_, WallpaperLook(), pictureView_.Options()};
}

void MainWindow::ReadNextAhead() {
    if (exiting_ || aheadSet_.empty()) {
        readAhead_.Drop();
        wallpaperAhead_.Drop();
        return;
    }
    if (desktopMode_) {
        readAhead_.Drop();
        const wallpaper::WallpaperJob job = WallpaperJobFor(aheadSet_);
        // The change would write nothing (the same pictures as the wallpaper shown, as
        // they were): nothing to make.
        if (wallpaper::WallpaperKept(job.pictures, job.monitors, job.look, job.options))
            wallpaperAhead_.Drop();
        else if (!wallpaperAhead_.Holds(job))
            wallpaperAhead_.Start(job);
        return;
    }
    wallpaperAhead_.Drop();
    const slideshow::ReadAheadJob job = JobFor(aheadSet_.front());
    if (!readAhead_.Holds(job)) readAhead_.Start(job);
}

void MainWindow::SetReadAhead(bool on) {
    slideshow_.SetPickAhead(on);
    if (!on) {
        readAhead_.Drop();
        wallpaperAhead_.Drop();
    }
}

void MainWindow::SetProportional(bool on) {
    pictureView_.SetProportional(on);
    ReadNextAhead();
}

void MainWindow::SetCenter(bool on) {
    pictureView_.SetCenter(on);
    ReadNextAhead();
}

void MainWindow::SetDesktopMode(bool on) {
    desktopMode_ = on;
    FitChangesToMonitors();
    ReadNextAhead();
}

void MainWindow::SetRealSize(bool on) {
    realSize_ = on;
    FitChangesToMonitors();
    ReadNextAhead();
}

wallpaper::WallpaperLook MainWindow::WallpaperLook() const {
    wallpaper::WallpaperLook look;
    switch (behaviour_.wallpaperFit) {
    case settings::WallpaperFit::Stretch: look.fit = wallpaper::WallpaperFit::Stretch; break;
    case settings::WallpaperFit::Fill: look.fit = wallpaper::WallpaperFit::Fill; break;
    case settings::WallpaperFit::Fit: look.fit = wallpaper::WallpaperFit::Fit; break;
    }
    look.realSize = realSize_;
    look.perMonitor = behaviour_.picturePerMonitor;
    return look;
}

void MainWindow::FitChangesToMonitors() {
    slideshow_.SetPicturesPerChange(desktopMode_ ? wallpaper::PicturesPerChange(WallpaperLook(), monitors_.size()) : 1);
}

void MainWindow::TakeDisplayChange() {
    monitors_ = wallpaper::ListMonitors();
    FitChangesToMonitors();
    if (!exiting_ && desktopMode_ && !slideshow_.CurrentSet().empty()) {
        try {
            ApplyWallpaper();
        } catch (const std::exception&) {}
    }
    // For the new layout, once the wallpaper shown is made for it.
    ReadNextAhead();
}

void MainWindow::NameMonitorPicturesInMenu() {
    openFolderItem_.Items.clear();
    excludeItem_.Items.clear();
    const slideshow::PictureSet& pictures = slideshow_.CurrentSet();
    if (slideshow_.PicturesPerChange() < 2 || pictures.size() < 2) return;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string name = ui::LiteralMenuCaption(pictures[i].substr(pictures[i].find_last_of('\\') + 1));
        openFolderItem_.Items.push_back(ui::MenuItem::Command(name, [this, i] { OpenPictureFolder(i); }));
        excludeItem_.Items.push_back(ui::MenuItem::Command(name, [this, i] { ExcludeCurrentPicture(i); }));
    }
}

// A new listing drops the picture from the caption; the behaviour window counts the
// exclusions again.
void MainWindow::TakeListChange(slideshow::ListChange change) {
    if (change == slideshow::ListChange::Merged) {
        ShowListCount();
        return;
    }
    ShowListInCaption("", "");
    if (behaviourWindow_) behaviourWindow_->ShowExcludedCount();
}

void MainWindow::ShowListInCaption(const std::string& head, const std::string& picture) {
    // A folder is listed: the first start's hint has done its work.
    if (folderButton_.Hint() == kFirstStartHint) folderButton_.SetHint(kFolderHint);
    captionHead_ = head;
    captionPicture_ = picture;
    ShowListCount();
}

void MainWindow::ShowListCount() {
    if (captionPicture_.empty()) {
        SetCaption(captionHead_ + ListTail(slideshow_.List().Count()));
        return;
    }
    std::string tail = ListTail(slideshow_.List().Count(), captionPicture_);
    SetCaption(captionHead_ + tail);
    folderButton_.SetHint(std::string(kFolderHint) + "\n" + tail);
}

void MainWindow::ShowAfterChange() {
    ui::Application& app = ui::Application::Instance();
    if (app.Minimized())
        app.ShowMainFormOnRestore(!desktopMode_);
    else if (desktopMode_)
        Hide();
    else
        ShowInactive();
}

// Explorer takes the path in quotes after "/select,".
void MainWindow::OpenPictureFolder(std::size_t which) {
    if (exiting_ || which >= slideshow_.CurrentSet().size()) return;
    const std::string parameters = "/select,\"" + slideshow_.CurrentSet()[which] + "\"";
    CallShellExecute(Handle(), "open", "explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

// Pictures picked for another layout (the monitors changed since) go on as they are:
// the first ones, or the set again from its start for a monitor that came.
void MainWindow::ApplyWallpaper() {
    if (slideshow_.CurrentSet().empty()) return;
    const wallpaper::WallpaperJob job = WallpaperJobFor(slideshow_.CurrentSet());
    if (std::optional<wallpaper::PreparedWallpaper> ready = wallpaperAhead_.Take(job)) {
        if (wallpaper::ApplyPreparedWallpaper(*ready, job.pictures, job.monitors, job.look, job.options)) return;
    } else if (wallpaperAhead_.Holds(job)) {
        // Still being made (or failed): made now, the worker's copy thrown away.
        wallpaperAhead_.Drop();
    }
    wallpaper::ApplyWallpaper(job.pictures, job.monitors, job.look, job.options);
}

void MainWindow::AnswerSecondStart() {
    if (desktopMode_) {
        ShowNewPick();
        return;
    }
    ui::Application& app = ui::Application::Instance();
    app.Restore();
    app.BringToFront();
}

}  // namespace app
