// The main window: the picture view with its three flat buttons and status label,
// the hidden picture list, the slideshow timer, the tray icon and its menu, and the
// state the rest of the program shares.
#pragma once

#include <cstdint>
#include <string>

#include "slideshow/picture_list.h"
#include "slideshow/picture_view.h"
#include "ui/components.h"
#include "ui/form.h"

class TForm1;

// Set to the main window before its creation code runs; empty when building fails.
extern TForm1* Form1;
// The settings window; empty until it has been created.
extern ui::Form* Form2;

// The windowed geometry of start-up, returned to when leaving full screen.
extern std::int32_t SavedLeft;
extern std::int32_t SavedTop;
extern std::int32_t SavedClientHeight;
extern std::int32_t SavedClientWidth;

extern std::string PictureFolder;
extern std::string CurrentPicture;

class TForm1 : public ui::Form {
    // Publishes Form1 before anything else of the window is built.
    struct Registration {
        explicit Registration(TForm1* form);
        ~Registration();
    } registration_;

public:
    // Components, in declaration (and stacking) order.
    slideshow::PictureView Image1;
    slideshow::PictureList ComboBox1;
    ui::Timer Timer2;
    ui::SpeedButton SpeedButton1;
    ui::SpeedButton SpeedButton2;
    ui::SpeedButton SpeedButton3;
    ui::Label Label1;
    ui::ImageList il1;
    ui::PopupMenu advpmn1;
    ui::MenuItem& N1;
    ui::MenuItem& N2;
    ui::TrayIcon trycn1;

    // State shared with the rest of the program.
    std::int32_t FCountdown = 0;
    std::int32_t FInterval = 0;
    std::uint8_t FWindowed = 0;
    std::uint8_t FRestoreWallpaper = 0;
    std::uint8_t FDesktopMode = 0;
    std::uint8_t FRealSize = 0;
    char FSavedWallpaper[260] = {};

    // Builds the window and its components, then runs FormCreate. Throws when the
    // window cannot be built (the tray icon refused); Form1 is then empty.
    TForm1();
    ~TForm1() override;

    void FormCreate(ui::Object* Sender);
    void FormShow(ui::Object* Sender);
    void FormDestroy(ui::Object* Sender);

    // Window commands.
    void Image1Click(ui::Object* Sender);
    void Image1DblClick(ui::Object* Sender);
    void Image1ContextPopup(ui::Object* Sender, POINT MousePos, bool& Handled);
    void SpeedButton2Click(ui::Object* Sender);
    void SpeedButton3Click(ui::Object* Sender);
    void trycn1Click(ui::Object* Sender);
    void N1Click(ui::Object* Sender);
    void N2Click(ui::Object* Sender);

    // Picture list and slideshow.
    void SpeedButton1Click(ui::Object* Sender);
    void Timer2Timer(ui::Object* Sender);
    void ShowNextPicture();
    void ScanFolder(const std::string& folder);
    bool Scanning() const { return scanDepth_ > 0; }

    // Wallpaper kept at start-up when restoring is on.
    void CaptureWallpaper();

private:
    void LoadSettings();
    void SaveGeometry();
    void ShowSettingsWindow();
    int scanDepth_ = 0;
};

// The 16 × 16 tray picture: a small framed landscape on a transparent ground.
std::vector<DWORD> TrayIconPixels();
