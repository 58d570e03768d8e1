/*
 * Runs the settings window. Its check boxes and interval edit show the image options from the
 * settings file each time the window is shown. Four boxes preview their option on the main window
 * at once, and closing the window puts the previews back. Apply compares the controls with what
 * was last shown and writes the values to the file in one committed update. It then puts the
 * desktop, restore, real-size and interval values into force on the main window. Free helpers do
 * the following: route shell launches through a replaceable function, check whether the settings
 * file exists, fill in designed defaults and centre one form over another.
 */
#include "app/settings_window.h"

#include <shellapi.h>

#include <exception>
#include <optional>
#include <utility>

#include "base/handles.h"

#include "app/main_window.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "settings/autostart.h"
#include "settings/conversion.h"
#include "settings/image_options.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "wallpaper/user_wallpaper.h"

namespace app {
namespace {

// The captioned controls of the designed layout: where each stands on the group box
// and what it says. The forms' font is fitted to them.
struct CaptionedControl {
    ui::Bounds bounds;
    const char* caption;
};
// One table serves both the constructor's controls and DesignedCaptions, so the font is fitted to
// exactly the captions and widths on screen.
constexpr CaptionedControl kProportional{{8, 16, 129, 17}, "Сохранять пропорции"};
constexpr CaptionedControl kCenter{{8, 37, 97, 17}, "По центру"};
constexpr CaptionedControl kIncremental{{8, 58, 233, 17}, "Загружать частями (больших  картинок)"};
constexpr CaptionedControl kDesktop{{8, 82, 201, 17}, "Как обои рабочего стола"};
constexpr CaptionedControl kRestore{{8, 106, 201, 17}, "Восстановить обои после закрытия"};
constexpr CaptionedControl kRealSize{{8, 128, 129, 17}, "Реальный размер"};
constexpr CaptionedControl kStayOnTop{{8, 196, 233, 17}, "Поверх окон"};
constexpr CaptionedControl kAutostart{{8, 220, 129, 17}, "Загружать с Windows"};
constexpr CaptionedControl kApply{{160, 223, 75, 17}, "Применить"};
constexpr CaptionedControl kMore{{120, 35, 121, 21}, "Дополнительно…"};
// Sized to their text.
constexpr const char* kGroupTitle = "Изображение";
constexpr const char* kIntervalLabel = "Интервал обновления (сек)";

// The function is empty until SetShellExecute fills it. While it is empty, CallShellExecute goes
// to ShellExecuteW.
ShellExecuteFunction& ShellExecuteSeam() {
    static ShellExecuteFunction function;
    return function;
}

// Where a window of the given size stands centred over another.
int CentredOver(int ownerPosition, int ownerSize, int size) {
    // Owner at 100 with width 500 and a 252-wide window gives 100 + 124 = 224. Owner at 0 with
    // width 100 gives -76, which is clamped to 0. Only the start edge is clamped.
    int position = ownerPosition + (ownerSize - size) / 2;
    return position < 0 ? 0 : position;
}

}  // namespace

void SetShellExecute(ShellExecuteFunction function) { ShellExecuteSeam() = std::move(function); }

HINSTANCE CallShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
    const ShellExecuteFunction& seam = ShellExecuteSeam();
    if (seam) return seam(owner, verb, file, parameters, directory, show);
    // The texts are the program's (UTF-8): a picture's path may hold any letter.
    auto wide = [](LPCSTR text) { return text ? std::optional<std::wstring>(base::Widen(text)) : std::nullopt; };
    const auto w = [](const std::optional<std::wstring>& text) { return text ? text->c_str() : nullptr; };
    // The optionals live until ShellExecuteW returns, so the pointers w takes from them stay valid
    // for the call.
    const auto v = wide(verb), f = wide(file), p = wide(parameters), d = wide(directory);
    return ShellExecuteW(owner, w(v), w(f), w(p), w(d), show);
}

bool SettingsFileMissing() {
    const std::wstring path = base::WidePath(settings::SettingsFilePath());
    // Only a missing file or folder counts as missing. Any other failure, such as access denied,
    // counts as present, so an unreadable file is not taken for a first start.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void StoreDesignedOptionsWhereMissing(settings::SettingsUpdate& update) {
    using namespace settings;
    const IniFile ini = SettingsFile();
    // Only keys absent from the file are written, so stored choices survive.
    WriteImageOptionsWhereMissing(ini, update, kDesignedImageOptions);
    // An empty or absent autorun value is stored as off.
    if (ini.ReadString(kAutorunSection, kAutorunOnKey).empty()) update.WriteBool(kAutorunSection, kAutorunOnKey, false);
}

void CentreOver(ui::Form& window, const ui::Form& owner) {
    window.SetLeft(CentredOver(owner.Left(), owner.Width(), window.Width()));
    window.SetTop(CentredOver(owner.Top(), owner.Height(), window.Height()));
}

// The eight check boxes come first, with their text after the glyph within the box's width. The
// two buttons follow. The group title and the interval label are sized to their text, hence width
// 0.
std::vector<ui::DesignedCaption> SettingsWindow::DesignedCaptions() {
    std::vector<ui::DesignedCaption> captions;
    for (const CaptionedControl* box :
         {&kProportional, &kCenter, &kIncremental, &kDesktop, &kRestore, &kRealSize, &kStayOnTop, &kAutostart})
        captions.push_back({box->caption, ui::CaptionPlace::AfterCheckGlyph, box->bounds.width});
    for (const CaptionedControl* button : {&kApply, &kMore})
        captions.push_back({button->caption, ui::CaptionPlace::InButton, button->bounds.width});
    for (const char* sized : {kGroupTitle, kIntervalLabel})
        captions.push_back({sized, ui::CaptionPlace::SizedToText, 0});
    return captions;
}

// shown_ starts as the controls' states at construction, so an Apply before any show compares
// against those.
SettingsWindow::SettingsWindow(MainWindow& mainWindow)
    : ui::Form("Настройки", 252, 251),
      imageGroup_(*this, {1, 1, 249, 248}, kGroupTitle),
      proportionalBox_(imageGroup_, kProportional.bounds, kProportional.caption),
      centerBox_(imageGroup_, kCenter.bounds, kCenter.caption),
      incrementalBox_(imageGroup_, kIncremental.bounds, kIncremental.caption),
      pictureBevel_(imageGroup_, {0, 80, 249, 1}),
      desktopBox_(imageGroup_, kDesktop.bounds, kDesktop.caption),
      restoreBox_(imageGroup_, kRestore.bounds, kRestore.caption),
      realSizeBox_(imageGroup_, kRealSize.bounds, kRealSize.caption),
      wallpaperBevel_(imageGroup_, {0, 149, 249, 1}),
      intervalEdit_(imageGroup_, {8, 168, 41, 21}, kIntervalLabel,
                    settings::IntToStr(settings::kDesignedImageOptions.interval)),
      homeLink_(imageGroup_, {96, 166, 121, 17}, kHomePageAddress, kLinkColour),
      blogLink_(imageGroup_, {96, 182, 145, 21}, std::string(kHomePageAddress) + kBlogPath, kLinkColour),
      stayOnTopBox_(imageGroup_, kStayOnTop.bounds, kStayOnTop.caption),
      autostartBox_(imageGroup_, kAutostart.bounds, kAutostart.caption),
      applyButton_(imageGroup_, kApply.bounds, kApply.caption),
      moreButton_(imageGroup_, kMore.bounds, kMore.caption),
      main_(mainWindow),
      shown_(CurrentOptions()) {
    SetColor(GetSysColor(COLOR_BTNFACE));

    // The order Tab visits the controls in; the bevels and the label take no focus.
    struct TabStop {
        ui::ChildControl& control;
        int order;
    };
    // The two bevels and the interval label are given the last positions, just before the more
    // button, at 15.
    for (const TabStop& stop :
         {TabStop{proportionalBox_, 0}, TabStop{incrementalBox_, 1}, TabStop{intervalEdit_, 2},
          TabStop{applyButton_, 3}, TabStop{autostartBox_, 4}, TabStop{centerBox_, 5}, TabStop{stayOnTopBox_, 6},
          TabStop{homeLink_, 7}, TabStop{desktopBox_, 8}, TabStop{restoreBox_, 9}, TabStop{blogLink_, 10},
          TabStop{realSizeBox_, 11}, TabStop{pictureBevel_, 12}, TabStop{wallpaperBevel_, 13},
          TabStop{intervalEdit_.Label(), 14}, TabStop{moreButton_, 15}})
        stop.control.SetTabOrder(stop.order);

    // States at creation: the boxes are set before their handlers are wired.
    centerBox_.SetEnabled(false);
    restoreBox_.SetChecked(settings::kDesignedImageOptions.restore);

    proportionalBox_.OnClick = [this] { PreviewProportional(); };
    centerBox_.OnClick = [this] { PreviewCenter(); };
    incrementalBox_.OnClick = [this] { PreviewIncremental(); };
    stayOnTopBox_.OnClick = [this] { PreviewStayOnTop(); };
    desktopBox_.OnClick = [this] { EnableWallpaperBoxes(); };
    autostartBox_.OnClick = [this] { ApplyAutostart(); };
    applyButton_.OnClick = [this] { Apply(); };
    // Opens the behaviour window through the main window, which builds it and brings it forward.
    moreButton_.OnClick = [this] { main_.ShowBehaviourWindow(); };
    homeLink_.OnClick = [this] { OpenHomePage(); };
    blogLink_.OnClick = [this] { OpenBlog(); };
    homeLink_.OnMouseMove = [this] { HighlightLink(homeLink_); };
    blogLink_.OnMouseMove = [this] { HighlightLink(blogLink_); };
    imageGroup_.OnMouseMove = [this] { ResetLinkColours(); };

    // The show event runs before the window appears, so it appears in its place.
    OnShow = [this] {
        // The window is placed and its band set before loading, so any failure while loading still
        // leaves it positioned.
        CentreOverMainWindow();
        KeepAboveMainWindow();
        LoadStoredOptions();
    };
    // Closing without Apply undoes every preview, since the main window goes back to the file's
    // values.
    OnClose = [this](ui::CloseAction&) { RevertPreviews(); };
}

void SettingsWindow::CentreOverMainWindow() { CentreOver(*this, main_); }

void SettingsWindow::KeepAboveMainWindow() {
    ui::SetTopMost(Handle(), main_.GetFormStyle() == ui::FormStyle::StayOnTop);
}

void SettingsWindow::LoadStoredOptions() {
    using namespace settings;
    // It starts false so that a throw below leaves Apply writing only changed values.
    loadedAll_ = false;
    // shown_ is taken on every exit, throws included, so Apply compares against what the boxes
    // actually show.
    base::ScopeExit noteShown([this] { shown_ = CurrentOptions(); });
    if (SettingsFileMissing()) {
        // Without a file, the designed options are shown and count as a complete load.
        ShowOptions(StoredImageOptions::Designed());
        loadedAll_ = true;
        return;
    }
    const IniFile ini = SettingsFile();
    const StoredImageOptions stored = ReadImageOptions(ini, ImageOptionsReader::kShow);
    ShowOptions(stored);
    // The values read before a failure are shown first; only then is the stop raised to the
    // caller.
    stored.ThrowIfStopped();
    loadedAll_ = true;
}

// Each box is set in the order its value is read, and only when it was read: a value
// that fails leaves the boxes after it as they were, their enabled states included.
void SettingsWindow::ShowOptions(const settings::StoredImageOptions& stored) {
    using settings::ImageValue;
    const settings::ImageOptions& o = stored.options;
    if (stored.Got(ImageValue::kProportional)) proportionalBox_.SetChecked(o.proportional);
    if (stored.Got(ImageValue::kCenter)) centerBox_.SetChecked(o.center);
    if (stored.Got(ImageValue::kIncrementalDisplay)) incrementalBox_.SetChecked(o.incrementalDisplay);
    if (stored.Got(ImageValue::kStayOnTop)) stayOnTopBox_.SetChecked(o.stayOnTop);
    if (stored.Got(ImageValue::kInterval)) intervalEdit_.SetText(settings::IntToStr(o.interval));
    if (stored.autostart) autostartBox_.SetChecked(*stored.autostart);
    if (stored.Got(ImageValue::kDesktop)) {
        desktopBox_.SetChecked(o.desktop);
        // Restore and real size only mean something for the desktop, so they follow its box.
        restoreBox_.SetEnabled(o.desktop);
        realSizeBox_.SetEnabled(o.desktop);
    }
    if (stored.Got(ImageValue::kRestore)) restoreBox_.SetChecked(o.restore);
    if (stored.Got(ImageValue::kRealSize)) realSizeBox_.SetChecked(o.realSize);
}

SettingsWindow::Options SettingsWindow::CurrentOptions() const {
    Options o;
    o.proportional = proportionalBox_.Checked();
    o.center = centerBox_.Checked();
    o.incremental = incrementalBox_.Checked();
    o.stayOnTop = stayOnTopBox_.Checked();
    o.desktop = desktopBox_.Checked();
    o.restore = restoreBox_.Checked();
    o.realSize = realSizeBox_.Checked();
    o.interval = intervalEdit_.Text();
    return o;
}

void SettingsWindow::RevertPreviews() { main_.RevertPreviews(); }

void SettingsWindow::Apply() {
    using namespace settings;
    const Options now = CurrentOptions();
    // Every value after a complete show; after an incomplete one only the changed.
    auto store = [this](auto current, auto shown) { return loadedAll_ || current != shown; };
    SettingsUpdate update(SettingsFilePath());
    // The boxes' states, and the interval once it converts.
    ImageOptions options{now.proportional, now.center,  now.incremental, now.stayOnTop, kDesignedImageOptions.interval,
                         now.desktop,      now.restore, now.realSize};
    ImageValues values;
    struct Flag {
        ImageValue value;
        bool current, shown;
    };
    for (const Flag& f : {Flag{ImageValue::kProportional, now.proportional, shown_.proportional},
                          Flag{ImageValue::kCenter, now.center, shown_.center},
                          Flag{ImageValue::kIncrementalDisplay, now.incremental, shown_.incremental},
                          Flag{ImageValue::kStayOnTop, now.stayOnTop, shown_.stayOnTop},
                          Flag{ImageValue::kDesktop, now.desktop, shown_.desktop},
                          Flag{ImageValue::kRestore, now.restore, shown_.restore},
                          Flag{ImageValue::kRealSize, now.realSize, shown_.realSize}})
        if (store(f.current, f.shown)) values.Add(f.value);
    // The flags are stored even when the interval is not a number.
    std::exception_ptr badInterval;
    // Text such as "abc" raises ConversionError. It is held, so the flags are still written and
    // committed and desktop, restore and real size still take effect before the error is rethrown.
    if (store(now.interval, shown_.interval)) {
        try {
            options.interval = StrToInt(now.interval);
            values.Add(ImageValue::kInterval);
        } catch (const ConversionError&) {
            badInterval = std::current_exception();
        }
    }
    WriteImageOptions(update, options, values);
    // Restoring off: a kept wallpaper would only come back, stale, the day it is
    // switched on again while the desktop shows conv.bmp.
    if (store(now.restore, shown_.restore) && !now.restore) wallpaper::UserWallpaper::Forget(update);
    update.Commit();

    // These run after Commit, so the file already holds what the main window now uses.
    if (store(now.desktop, shown_.desktop)) main_.SetDesktopMode(now.desktop);
    if (store(now.restore, shown_.restore)) main_.SetRestoreWallpaper(now.restore);
    if (store(now.realSize, shown_.realSize)) main_.SetRealSize(now.realSize);
    if (badInterval) std::rethrow_exception(badInterval);
    // It is reached only when the interval converted. SetInterval also restarts the countdown to a
    // whole interval.
    if (values.Has(ImageValue::kInterval)) main_.SetInterval(options.interval);
}

// The centring box means something only for a proportional picture; its state and
// the view's centring stay as they are.
void SettingsWindow::PreviewProportional() {
    main_.SetProportional(proportionalBox_.Checked());
    // Centring is enabled only while the picture keeps proportions.
    centerBox_.SetEnabled(proportionalBox_.Checked());
}

void SettingsWindow::PreviewCenter() { main_.SetCenter(centerBox_.Checked()); }

void SettingsWindow::PreviewIncremental() { main_.SetIncrementalDisplay(incrementalBox_.Checked()); }

void SettingsWindow::PreviewStayOnTop() {
    main_.SetStayOnTop(stayOnTopBox_.Checked());
    // The window's band is matched again, or a stay-on-top main window would cover it.
    KeepAboveMainWindow();
}

// Desktop mode itself changes on Apply.
void SettingsWindow::EnableWallpaperBoxes() {
    restoreBox_.SetEnabled(desktopBox_.Checked());
    realSizeBox_.SetEnabled(desktopBox_.Checked());
}

// The file follows the box whatever became of the registry, which reports nothing.
void SettingsWindow::ApplyAutostart() {
    using namespace settings;
    // The box writes the file directly, at once and apart from Apply.
    IniFile ini = SettingsFile();
    if (autostartBox_.Checked()) {
        MoveAutostartToUser();
        ini.WriteBool(kAutorunSection, kAutorunOnKey, true);
    } else {
        RemoveAutostart();
        ini.WriteBool(kAutorunSection, kAutorunOnKey, false);
    }
}

void SettingsWindow::OpenHomePage() { OpenLink(kHomePageAddress); }

void SettingsWindow::OpenBlog() { OpenLink(std::string(kHomePageAddress) + kBlogPath); }

// What the shell makes of it is not looked at.
void SettingsWindow::OpenLink(const std::string& address) {
    // The shell's return value is ignored.
    CallShellExecute(Handle(), "open", address.c_str(), nullptr, nullptr, SW_RESTORE);
}

// The link under the mouse gets the hot colour.
void SettingsWindow::HighlightLink(ui::LinkEdit& link) { link.SetFontColor(kHotLinkColour); }

void SettingsWindow::ResetLinkColours() {
    // Moving over the group box outside a link resets both links to the normal colour.
    homeLink_.SetFontColor(kLinkColour);
    blogLink_.SetFontColor(kLinkColour);
}

}  // namespace app
