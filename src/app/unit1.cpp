/*
 * Builds the main window: the picture view, the slideshow timer, three flat buttons, the status
 * label, and the tray icon with its two-item menu, each event bound to its TForm1 method. Settings
 * come from the settings file through IniFile, and only the window geometry is written back. The
 * global Form1 is set by registration_, the first member, so it names the window while the rest is
 * built, and it is cleared when the window goes.
 */
#include "app/unit1.h"

#include "app/startup_picture.h"
#include "graphics/jpeg_picture.h"
#include "settings/conversion.h"
#include "settings/ini_file.h"
#include "ui/application.h"
#include "wallpaper/wallpaper.h"

// Set by Registration, not here; it stays null when building the window throws.
TForm1* Form1 = nullptr;
ui::Form* Form2 = nullptr;

// LoadSettings fills these from what the window took after each setter, not from the raw stored
// numbers.
std::int32_t SavedLeft = 0;
std::int32_t SavedTop = 0;
std::int32_t SavedClientHeight = 0;
std::int32_t SavedClientWidth = 0;

std::string PictureFolder;
std::string CurrentPicture;

TForm1::Registration::Registration(TForm1* form) { Form1 = form; }

TForm1::Registration::~Registration() { Form1 = nullptr; }

// Members are built in declaration order, not the order of this list: il1 gets the TrayIconPixels
// image as entry 0 before trycn1 takes icon 0 from it, and N1 and N2 come after advpmn1, which
// owns them.
TForm1::TForm1()
    : registration_(this),
      Image1(*this),
      Timer2(1000, true),
      SpeedButton1(*this),
      SpeedButton2(*this),
      SpeedButton3(*this),
      Label1(*this),
      il1(16, 16),
      N1(advpmn1.Add("Настройки")),
      N2(advpmn1.Add("Выход")),
      trycn1((il1.Add(TrayIconPixels()), il1.GetIcon(0)), &advpmn1) {
    CreateHandle(800, 160, 288, 276, "Картинки");

    Image1.SetAlignClient(true);
    // This built-in JPEG stays until the first change replaces it.
    Image1.SetPicture(graphics::JpegPicture::FromBytes(StartupPictureBytes()));
    Image1.OnClick = [this](ui::Object* s) { Image1Click(s); };
    Image1.OnDblClick = [this](ui::Object* s) { Image1DblClick(s); };
    Image1.OnContextPopup = [this](ui::Object* s, POINT p, bool& h) { Image1ContextPopup(s, p, h); };
    AddControl(&Image1);

    Timer2.OnTimer = [this](ui::Object* s) { Timer2Timer(s); };

    // One entry per flat button: its position, hint and the member called on a click. Every button
    // is 23 × 22.
    struct ButtonDesign {
        ui::SpeedButton& button;
        int left, top;
        const char* hint;
        void (TForm1::*click)(ui::Object*);
    };
    for (const ButtonDesign& b : {ButtonDesign{SpeedButton1, 0, 0, "Выбрать папку", &TForm1::SpeedButton1Click},
                                  ButtonDesign{SpeedButton2, 32, 0, "Настройки", &TForm1::SpeedButton2Click},
                                  ButtonDesign{SpeedButton3, 0, 24, "Пауза", &TForm1::SpeedButton3Click}}) {
        b.button.SetBounds(b.left, b.top, 23, 22);
        AddControl(&b.button);
        b.button.SetHint(b.hint);
        b.button.SetShowHint(true);
        // The member pointer is captured by value, because b no longer exists once the loop ends.
        b.button.OnClick = [this, click = b.click](ui::Object* s) { (this->*click)(s); };
    }

    Label1.SetBounds(1, 0, 0, 0);
    Label1.SetFontColor(RGB(255, 128, 0));
    AddControl(&Label1);
    Label1.SetCaption("");

    trycn1.OnClick = [this](ui::Object* s) { trycn1Click(s); };
    N1.OnClick = [this](ui::Object* s) { N1Click(s); };
    N2.OnClick = [this](ui::Object* s) { N2Click(s); };

    OnCreate = [this](ui::Object* s) { FormCreate(s); };
    OnShow = [this](ui::Object* s) { FormShow(s); };
    OnDestroy = [this](ui::Object* s) { FormDestroy(s); };

    // Start values in timer ticks. LoadSettings and FormCreate replace them.
    FCountdown = 4;
    FInterval = 4;
    FWindowed = 1;
    DoCreate();
}

TForm1::~TForm1() { BeginDestroy(); }

void TForm1::FormCreate(ui::Object*) {
    LoadSettings();
    // Relies on PictureFolder having been read by LoadSettings just above.
    ScanFolder(PictureFolder + "\\");
    // Appends the number of pictures found, e.g. " [12]" after 12. ShowNextPicture later writes
    // its own caption.
    SetCaption(Caption() + " [" + std::to_string(ComboBox1.Count()) + "]");
    // Overrides the countdown LoadSettings set from the interval. The first change waits 120
    // ticks, and later changes wait FInterval ticks.
    FCountdown = 120;
}

// Each stored value is applied before the next is read; a value that fails to
// convert ends the load there, with everything before it in force.
void TForm1::LoadSettings() {
    using namespace settings;
    IniFile ini(SettingsFilePath());
    PictureFolder = ini.ReadString(kFolderSection, kFolderKey);
    SetLeft(ini.ReadInteger(kWindowPositionSection, kLeftKey));
    SavedLeft = Left();
    SetTop(ini.ReadInteger(kWindowPositionSection, kTopKey));
    SavedTop = Top();
    SetClientHeight(ini.ReadInteger(kWindowSizeSection, kHeightKey));
    SavedClientHeight = ClientHeight();
    SetClientWidth(ini.ReadInteger(kWindowSizeSection, kWidthKey));
    SavedClientWidth = ClientWidth();
    Image1.SetProportional(ini.ReadInteger(kImageSection, kProportionalKey) != 0);
    Image1.SetCenter(ini.ReadInteger(kImageSection, kCenterKey) != 0);
    Image1.SetIncrementalDisplay(ini.ReadInteger(kImageSection, kIncrementalDisplayKey) != 0);
    // Only 1 means stay on top. Every other value, 0 or 2 alike, leaves the window normal.
    SetFormStyle(ini.ReadInteger(kImageSection, kStayOnTopKey) == 1 ? ui::FormStyle::StayOnTop
                                                                     : ui::FormStyle::Normal);
    // With an interval of 0 or less the picture changes on every tick: the countdown resets to it
    // and is at once ≤ 0 again.
    FInterval = ini.ReadInteger(kImageSection, kIntervalKey);
    FCountdown = FInterval;
    // Any non-zero value becomes 1. In that mode ShowNextPicture keeps the window hidden and does
    // not load into Image1.
    FDesktopMode = ini.ReadInteger(kImageSection, kDesktopKey) != 0 ? 1 : 0;
    // Only 1 turns restoring on. Otherwise FRestoreWallpaper keeps its earlier value and nothing
    // is captured.
    if (ini.ReadInteger(kImageSection, kRestoreKey) == 1) {
        FRestoreWallpaper = 1;
        CaptureWallpaper();
    }
    FRealSize = ini.ReadInteger(kImageSection, kStrechKey) == 1 ? 1 : 0;
}

// Hides the application object's window, not this form, each time the form is shown.
void TForm1::FormShow(ui::Object*) { ShowWindow(ui::Application::Instance().Handle(), SW_HIDE); }

void TForm1::FormDestroy(ui::Object*) { SaveGeometry(); }

void TForm1::SaveGeometry() {
    using namespace settings;
    IniFile ini(SettingsFilePath());
    ini.WriteInteger(kWindowPositionSection, kLeftKey, Left());
    ini.WriteInteger(kWindowPositionSection, kTopKey, Top());
    ini.WriteInteger(kWindowSizeSection, kHeightKey, ClientHeight());
    ini.WriteInteger(kWindowSizeSection, kWidthKey, ClientWidth());
}

void TForm1::CaptureWallpaper() {
    std::optional<std::string> path = wallpaper::CaptureWallpaper();
    if (!path) return;
    // Copies at most 259 bytes, which leaves room for the terminator. When there is no capture,
    // FSavedWallpaper is left untouched.
    std::size_t size = path->copy(FSavedWallpaper, sizeof FSavedWallpaper - 1);
    FSavedWallpaper[size] = '\0';
}

std::vector<DWORD> TrayIconPixels() {
    // Pixel (x, y) is at index y × 16 + x. Rows 0 and 15 stay zero, the transparent ground around
    // the 16 × 14 frame.
    std::vector<DWORD> p(16 * 16, 0);
    auto at = [&](int x, int y) -> DWORD& { return p[static_cast<size_t>(y * 16 + x)]; };
    for (int y = 1; y < 15; ++y)
        for (int x = 0; x < 16; ++x) {
            bool frame = y == 1 || y == 14 || x == 0 || x == 15;
            DWORD c;
            // x % 6 of 0 to 5 gives heights 0,1,2,3,2,1, so the hills start at y ≥ 10 for x = 0
            // and at y ≥ 7 for x = 3.
            if (frame)
                c = 0xFF5A3A1E;                                    // wooden frame
            else if (y > 9 - (x % 6 < 3 ? x % 6 : 6 - x % 6))
                c = 0xFF2E7D32;                                    // hills
            else
                c = 0xFF64A0E6;                                    // sky
            at(x, y) = c;
        }
    // Painted after the loop, over sky pixels: at x = 11 and 12 the hills begin only at y = 9.
    at(11, 4) = at(12, 4) = at(11, 5) = at(12, 5) = 0xFFFFE680;    // sun
    return p;
}
