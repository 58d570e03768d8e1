// The user's commands on the main window and in the notification area.
#include "app/unit1.h"
#include "ui/application.h"

void TForm1::Image1Click(ui::Object*) {}

// Full screen and back. Leaving full screen returns to the geometry of start-up,
// not to where the user last had the window.
void TForm1::Image1DblClick(ui::Object*) {
    if (FWindowed == 1) {
        SetBorderStyle(ui::BorderStyle::None);
        SetWindowState(ui::WindowState::Maximized);
        FWindowed = 0;
    } else {
        SetBorderStyle(ui::BorderStyle::SizeToolWin);
        SetWindowState(ui::WindowState::Normal);
        SetClientWidth(SavedClientWidth);
        SetClientHeight(SavedClientHeight);
        FWindowed = 1;
        SetLeft(SavedLeft);
        SetTop(SavedTop);
    }
}

void TForm1::Image1ContextPopup(ui::Object*, POINT, bool&) { ShowNextPicture(); }

void TForm1::SpeedButton2Click(ui::Object*) { ShowSettingsWindow(); }

void TForm1::SpeedButton3Click(ui::Object*) {
    Timer2.SetEnabled(!Timer2.Enabled());
    Label1.SetCaption(Timer2.Enabled() ? "" : "Пауза");
}

void TForm1::trycn1Click(ui::Object*) { ShowNextPicture(); }

void TForm1::N1Click(ui::Object*) { ShowSettingsWindow(); }

void TForm1::N2Click(ui::Object*) { Close(); }

// Until the settings window exists (during the start-up scan) this does nothing.
void TForm1::ShowSettingsWindow() {
    if (!Form2) return;
    Form2->Show();
    SetForegroundWindow(Form2->Handle());
    BringWindowToTop(Form2->Handle());
}
