#include "app/main_window.h"

#include "app/options_window.h"
#include "app/settings_window.h"

#include <array>
#include <chrono>
#include <string>

#include "app/startup_picture.h"
#include "app/tray_picture.h"
#include "app/user_busy.h"
#include "base/handles.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/jpeg_picture.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "slideshow/folder_chooser.h"
#include "slideshow/scan_folder.h"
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

bool PictureExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
      trayIcon_(AddTrayPicture(trayImages_), trayMenu_) {
    // Before the first form takes its font.
    ui::FitFormFontTo(SettingsWindow::DesignedCaptions());
    CreateHandle(800, 160, 288, 276, "Картинки");

    pictureView_.SetAlignClient(true);
    pictureView_.SetPicture(graphics::JpegPicture::FromBytes(StartupPictureBytes(), pictureView_.Options().drawing));
    pictureView_.OnDblClick = [this] { ToggleFullScreen(); };
    pictureView_.OnContextPopup = [this](POINT) { ShowNextPicture(); };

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

    trayIcon_.OnClick = [this] { ShowNextPicture(); };
    // While the tray icon is there, the program minimized through its taskbar entry is
    // reachable through the icon alone; a restore there acts as one on the icon.
    ui::Application& application = ui::Application::Instance();
    application.OnMinimize = [&application] { ShowWindow(application.Handle(), SW_HIDE); };
    application.OnRestore = [&application] {
        ShowWindow(application.Handle(), SW_SHOW);
        application.BringToFront();
    };
    nextItem_.OnClick = [this] { ShowFollowingPicture(); };
    previousItem_.OnClick = [this] { ShowPreviousPicture(); };
    pauseItem_.OnClick = [this] { TogglePause(); };
    openFolderItem_.OnClick = [this] { OpenPictureFolder(); };
    excludeItem_.OnClick = [this] { ExcludeCurrentPicture(); };
    settingsItem_.OnClick = [this] { ShowSettingsWindow(); };
    exitItem_.OnClick = [this] { Exit(); };
    hotkeys_.OnNext = [this] { ShowFollowingPicture(); };
    hotkeys_.OnPrevious = [this] { ShowPreviousPicture(); };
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
    optionsWindow_.reset();
    settingsWindow_.reset();
    BeginDestroy();
}

void MainWindow::CreateSettingsWindow() {
    settingsWindow_ = std::make_unique<SettingsWindow>(*this);
    optionsWindow_ = std::make_unique<OptionsWindow>(*this);
}

// The new options are read first: they never raise, and a stored value that stops
// the designed load must not leave them unread.
//
// The first start of a copy (no settings.ini at all) is no error: nothing is loaded and
// no folder walked, the window keeps its designed place and size, the list stays empty
// and the folder button's hint says what to do; the countdown keeps its designed value.
void MainWindow::StartSlideshow() {
    LoadExtraOptions();
    if (SettingsFileMissing()) {
        firstStart_ = true;
        folderButton_.SetHint(kFirstStartHint);
        return;
    }
    LoadSettings();
    // Watched from before the walk: what changes during it is merged after it.
    if (extras_.watchFolder) WatchFolder(true, false);
    {
        // The walk lets ticks through; they leave the countdown where it stands, so no
        // timed change picks from the half-read list and the caption below is the
        // designed one.
        startUpWalk_ = true;
        base::ScopeExit walked([this] { startUpWalk_ = false; });
        ScanFolder(pictureFolder_ + "\\");
    }
    ShowListInCaption(Caption(), "");
    ResumeRound();
    countdown_ = 120;
}

void MainWindow::LoadExtraOptions() {
    settings::IniFile ini = settings::SettingsFile();
    extras_ = settings::ReadExtraOptions(ini);
    pictureView_.SetSystemFormats(extras_.allFormats);
    pictureView_.SetSmoothing(extras_.smoothing);
    exclusions_.Load();
    if (extras_.hotkeys) hotkeys_.Register(extras_.hotkeyCombinations);
}

void MainWindow::ResumeRound() {
    if (!extras_.noRepeats) return;
    settings::IniFile ini = settings::SettingsFile();
    std::optional<settings::StoredRound> kept = settings::ReadRound(ini);
    if (kept && base::SamePath(kept->folder, pictureFolder_) && kept->count == pictures_.Count() &&
        kept->list == pictures_.Fingerprint(pictureFolder_.size()))
        round_.Resume(kept->count, kept->seed, kept->position);
}

void MainWindow::SetExtraOptions(const settings::ExtraOptions& options) {
    // Switched on again, the slideshow starts a new round.
    if (options.noRepeats != extras_.noRepeats) round_.Reset();
    const bool formatsChanged = options.allFormats != extras_.allFormats;
    // The formats first: a walk below (the watch's or the list's) lists those in use now.
    pictureView_.SetSystemFormats(options.allFormats);
    pictureView_.SetSmoothing(options.smoothing);
    if (options.hotkeys)
        hotkeys_.Register(options.hotkeyCombinations);
    else
        hotkeys_.Unregister();
    // Switched on, the list may already be behind the folder.
    if (options.watchFolder != extras_.watchFolder) WatchFolder(options.watchFolder, true);
    extras_ = options;
    if (formatsChanged) WalkAgain();
}

// The folder walked anew, as after choosing it (a watch follows the folder), so that
// the list holds the formats in use now. A walk in progress (this runs from a box's
// button) is left to finish.
void MainWindow::WalkAgain() {
    if (Scanning() || exiting_) return;
    pictures_.Clear();
    round_.Reset();
    if (folderWatch_) WatchFolder(true, false);
    ScanFolder(pictureFolder_ + "\\");
    ShowListInCaption("", "");
}

void MainWindow::WatchFolder(bool on, bool walkFirst) {
    folderWatch_.reset();
    // The watch's changes find their items through the list's index.
    pictures_.KeepIndex(on && !exiting_);
    if (!on || exiting_) return;
    folderWatch_ = std::make_unique<slideshow::FolderWatch>(
        pictureFolder_ + "\\", pictureView_.Options().formats,
        [this](std::vector<slideshow::FolderChange>& changes) { TakeFolderChanges(changes); }, walkFirst);
    // A walk of the program's own is under way (the options applied from inside it):
    // the new watch waits for it as the old one did.
    if (Scanning()) folderWatch_->Hold(true);
}

void MainWindow::TakeFolderChanges(std::vector<slideshow::FolderChange>& changes) {
    if (exiting_) return;
    slideshow::FolderMerge merge;
    merge.excluded = [this](const std::string& path) { return exclusions_.Contains(path); };
    // Pictures that arrive join the rest of the round, those that leave drop out of it.
    merge.edited = [this](const slideshow::ListEdit& edit) { round_.Follow(edit); };
    merge.walkAgain = [this](const std::string& folder) {
        if (folderWatch_) folderWatch_->RecheckFolder(folder);
    };
    if (!slideshow::MergeFolderChanges(pictures_, changes, merge)) return;
    ShowListCount();
}

// Each stored value is applied before the next is read; a value that fails to
// convert ends the load there, with everything before it in force.
void MainWindow::LoadSettings() {
    using namespace settings;
    IniFile ini = SettingsFile();
    pictureFolder_ = ini.ReadString(kFolderSection, kFolderKey);
    // Stored in 96-DPI units, shown at the window's DPI.
    SetLeft(Scaled(ini.ReadInteger(kWindowPositionSection, kLeftKey)));
    windowedGeometry_.left = Left();
    SetTop(Scaled(ini.ReadInteger(kWindowPositionSection, kTopKey)));
    windowedGeometry_.top = Top();
    SetClientHeight(Scaled(ini.ReadInteger(kWindowSizeSection, kHeightKey)));
    windowedGeometry_.clientHeight = ClientHeight();
    SetClientWidth(Scaled(ini.ReadInteger(kWindowSizeSection, kWidthKey)));
    windowedGeometry_.clientWidth = ClientWidth();
    LoadPreviewedOptions(ini);
    desktopMode_ = ini.ReadOnWhenNotZero(kImageSection, kDesktopKey);
    if (ini.ReadOnWhenOne(kImageSection, kRestoreKey)) {
        restoreWallpaper_ = true;
        CaptureWallpaper();
    }
    realSize_ = ini.ReadOnWhenOne(kImageSection, kStrechKey);
}

// Without a settings file the designed options are the stored ones.
void MainWindow::RevertPreviews() {
    if (!SettingsFileMissing()) {
        LoadPreviewedOptions(settings::SettingsFile());
        return;
    }
    SetProportional(false);
    SetCenter(false);
    SetIncrementalDisplay(false);
    SetStayOnTop(false);
    SetInterval(kDesignedInterval);
}

void MainWindow::LoadPreviewedOptions(const settings::IniFile& ini) {
    using namespace settings;
    SetProportional(ini.ReadOnWhenNotZero(kImageSection, kProportionalKey));
    SetCenter(ini.ReadOnWhenNotZero(kImageSection, kCenterKey));
    SetIncrementalDisplay(ini.ReadOnWhenNotZero(kImageSection, kIncrementalDisplayKey));
    SetStayOnTop(ini.ReadOnWhenOne(kImageSection, kStayOnTopKey));
    intervalSeconds_ = ini.ReadInteger(kImageSection, kIntervalKey);
    countdown_ = intervalSeconds_;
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
    slideTimer_.SetEnabled(false);
    trayIcon_.Remove();
    hotkeys_.Unregister();
    folderWatch_.reset();
    if (settingsWindow_) settingsWindow_->Hide();
    if (optionsWindow_) optionsWindow_->Hide();
}

void MainWindow::RunExitSteps() {
    if (exitStepsDone_) return;
    exitStepsDone_ = true;
    if (restoreWallpaper_) RestoreWallpaper();
    SaveGeometry(restoreWallpaper_ && savedWallpaper_.Captured());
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
    if (forgetKeptWallpaper) update.DeleteSection(kSavedWallpaperSection);
    if (firstStart_) StoreDesignedOptionsWhereMissing(update);
    // A round the watched folder changed is no longer its seed's order: it is not kept.
    if (extras_.noRepeats && round_.Started() && round_.Adjusted()) ForgetRound(update);
    if (extras_.noRepeats && round_.Started() && !round_.Adjusted())
        WriteRound(update, {pictureFolder_, round_.Count(), round_.Seed(), round_.Position(),
                            pictures_.Fingerprint(pictureFolder_.size())});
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

void MainWindow::ShowOptionsWindow() {
    if (!optionsWindow_ || exiting_) return;
    if (!optionsWindow_->Open()) optionsWindow_->Show();
    SetForegroundWindow(optionsWindow_->Handle());
    BringWindowToTop(optionsWindow_->Handle());
}

void MainWindow::Exit() { Close(); }

void MainWindow::ChooseFolder() {
    // A walk in progress lets clicks through; a second walk would mix two lists.
    if (Scanning() || exiting_) return;
    HWND owner = ui::Application::Instance().Handle();
    std::optional<std::string> chosen;
    {
        // Every window of the program stays disabled while the browser is open.
        ui::ModalScope modal;
        chosen = slideshow::BrowseForFolder(owner, pictureFolder_);
    }
    if (!chosen) return;
    pictureFolder_ = *chosen;
    WalkAgain();
    settings::IniFile ini = settings::SettingsFile();
    ini.WriteString(settings::kFolderSection, settings::kFolderKey, pictureFolder_ + "\\");
}

// A change falls due when the countdown, taken down by one, reaches zero or less. The
// test is made before the subtraction, so that a countdown at the integer minimum (a
// stored interval of -2147483648) is never taken below it.
void MainWindow::OnSlideTick() {
    if (startUpWalk_) return;
    // The countdown waits where it stands while the user is not to be disturbed.
    if (extras_.stayOutOfTheWay && UserIsBusy()) return;
    if (countdown_ > 1) {
        --countdown_;
        return;
    }
    // Re-armed first, so a change that fails does not stop the slideshow.
    countdown_ = intervalSeconds_;
    ShowNextPicture();
}

void MainWindow::ShowNextPicture() {
    if (exiting_) return;
    pick_.ReseedFromClock();
    int n = pictures_.Count();
    // Nothing to show: no load, no message, everything stays as it is.
    if (n == 0) return;
    pictures_.SetItemIndex(PickIndex(n));
    // A watched folder's list can be behind the disk (a notification the system never
    // sent): a picture gone leaves it without a box and another is picked. Each pass
    // takes at least that one picture out.
    while (folderWatch_ && !PictureExists(pictures_.Text())) {
        TakeOutGonePicture(pictures_.Text());
        n = pictures_.Count();
        if (n == 0 || exiting_) return;
        pictures_.SetItemIndex(PickIndex(n));
    }
    ShowPicture(pictures_.Text());
    history_.Add(currentPicture_);
}

// The picture's folder (below the watched one) is walked again, so that whatever else
// the watch missed there follows the disk too; a folder gone takes its items with it.
// The walk dispatches messages as the start-up walk does; during another walk only
// the picture itself leaves.
void MainWindow::TakeOutGonePicture(const std::string& path) {
    using slideshow::FolderChange;
    const std::string start = pictureFolder_ + "\\";
    const std::string folder = path.substr(0, path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\'));
    std::vector<FolderChange> changes(1);
    changes[0].kind = FolderChange::Kind::Gone;
    changes[0].path = path;
    const auto excluded = [this](const std::string& p) { return exclusions_.Contains(p); };
    history_.Forget(path);
    ++scanDepth_;
    if (folderWatch_) folderWatch_->Hold(true);
    base::ScopeExit done([this] {
        --scanDepth_;
        if (folderWatch_) folderWatch_->Hold(false);
    });
    const DWORD attributes = GetFileAttributesW(base::WidePath(folder).c_str());
    const bool folderThere = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folderThere || (scanDepth_ == 1 && (folder + "\\").rfind(start, 0) == 0)) {
        changes[0].path = folder;
        if (folderThere) {
            slideshow::PictureList found;
            slideshow::ScanFolderBelow(start, folder + "\\", found, pictureView_.Options().formats,
                                       [] { ui::Application::Instance().ProcessMessages(); });
            for (int i = 0; i < found.Count(); ++i) {
                changes.emplace_back();
                changes.back().path = found[i];
            }
        }
    }
    if (!slideshow::MergeFolderChanges(pictures_, changes, excluded)) return;
    round_.Reset();
    ShowListCount();
}

int MainWindow::PickIndex(int count) {
    if (!extras_.noRepeats) return pick_.RandomBelow(count);
    if (!round_.HasNext(count)) round_.Start(count, pick_.ClockSecond());
    return round_.Next();
}

void MainWindow::ShowPicture(const std::string& path) {
    currentPicture_ = path;
    // A failure ends the change here: caption, hint and visibility stay as they were.
    if (desktopMode_)
        ApplyWallpaper();
    else
        pictureView_.LoadFromFile(currentPicture_);
    ShowListInCaption("", currentPicture_);
    ShowAfterChange();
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
        SetCaption(captionHead_ + ListTail(pictures_.Count()));
        return;
    }
    std::string tail = ListTail(pictures_.Count(), captionPicture_);
    SetCaption(captionHead_ + tail);
    folderButton_.SetHint(std::string(kFolderHint) + "\n" + tail);
}

void MainWindow::ShowPreviousPicture() {
    if (exiting_) return;
    countdown_ = intervalSeconds_;
    if (std::optional<std::string> earlier = history_.Back(PictureExists)) ShowPicture(*earlier);
}

void MainWindow::ShowFollowingPicture() {
    if (exiting_) return;
    countdown_ = intervalSeconds_;
    if (std::optional<std::string> later = history_.Forward(PictureExists))
        ShowPicture(*later);
    else
        ShowNextPicture();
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

// The walk dispatches pending messages after each folder, so the window answers
// during a long walk; a click on the folder button meanwhile does nothing.
void MainWindow::ScanFolder(const std::string& folder) {
    ++scanDepth_;
    // The watched folder's changes wait for the walk and the exclusions to be done.
    if (folderWatch_) folderWatch_->Hold(true);
    base::ScopeExit done([this] {
        --scanDepth_;
        if (folderWatch_) folderWatch_->Hold(false);
    });
    // Asking for messages after every folder would cost more than many folders' walk.
    slideshow::ScanFolder(
        folder, pictures_, pictureView_.Options().formats,
        slideshow::AtMostEvery(std::chrono::milliseconds(10), [] { ui::Application::Instance().ProcessMessages(); }));
    // A file held at start-up is read again now.
    if (!exclusions_.Known()) exclusions_.Load();
    exclusions_.Filter(pictures_);
}

// Explorer takes the path in quotes after "/select,".
void MainWindow::OpenPictureFolder() {
    if (exiting_ || currentPicture_.empty()) return;
    const std::string parameters = "/select,\"" + currentPicture_ + "\"";
    CallShellExecute(Handle(), "open", "explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

// The list's count changes, so the round of a slideshow without repeats starts anew.
void MainWindow::ExcludeCurrentPicture() {
    if (exiting_ || currentPicture_.empty()) return;
    const std::string excluded = currentPicture_;
    exclusions_.Add(excluded);
    exclusions_.Filter(pictures_);
    history_.Forget(excluded);
    round_.Reset();
    ShowListInCaption("", "");
    if (optionsWindow_) optionsWindow_->ShowExcludedCount();
    ShowNextPicture();
}

void MainWindow::ReturnExcluded() { exclusions_.Clear(); }

void MainWindow::ApplyWallpaper() { wallpaper::ApplyWallpaper(currentPicture_, realSize_, pictureView_.Options()); }

namespace {

// Keeping it is a safeguard: a file that cannot be written leaves the restore of
// this run as it is, without a message.
void KeepInSettingsFile(const wallpaper::CapturedWallpaper& captured) {
    using namespace settings;
    try {
        const std::array<std::string, 3> texts = captured.ToTexts();
        SettingsUpdate update(SettingsFilePath());
        update.WriteString(kSavedWallpaperSection, kSavedPathKey, texts[0]);
        update.WriteString(kSavedWallpaperSection, kSavedStyleKey, texts[1]);
        update.WriteString(kSavedWallpaperSection, kSavedTileKey, texts[2]);
        update.Commit();
    } catch (const settings::ProfileWriteError&) {}
}

}  // namespace

void MainWindow::CaptureWallpaper() {
    using namespace settings;
    wallpaper::CapturedWallpaper now = wallpaper::CaptureWallpaper();
    if (!now.Captured()) {
        IniFile ini = SettingsFile();
        savedWallpaper_ =
            wallpaper::CapturedWallpaper::FromTexts(ini.ReadString(kSavedWallpaperSection, kSavedPathKey),
                                                    ini.ReadString(kSavedWallpaperSection, kSavedStyleKey),
                                                    ini.ReadString(kSavedWallpaperSection, kSavedTileKey));
        return;
    }
    savedWallpaper_ = now;
    KeepInSettingsFile(savedWallpaper_);
}

void MainWindow::RestoreWallpaper() { wallpaper::RestoreWallpaper(savedWallpaper_); }

// Apply removes the kept wallpaper in its save when restoring goes off; switched on
// again with the capture of this run, the file keeps it again.
void MainWindow::SetRestoreWallpaper(bool on) {
    const bool switchedOn = on && !restoreWallpaper_;
    restoreWallpaper_ = on;
    if (on && !savedWallpaper_.Captured())
        CaptureWallpaper();
    else if (switchedOn)
        KeepInSettingsFile(savedWallpaper_);
}

void MainWindow::AnswerSecondStart() {
    if (desktopMode_) {
        ShowNextPicture();
        return;
    }
    ui::Application& app = ui::Application::Instance();
    app.Restore();
    app.BringToFront();
}

}  // namespace app
