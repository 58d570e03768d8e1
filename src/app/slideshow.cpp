// The timed change and the one operation that changes the picture.
#include "app/unit1.h"
#include "slideshow/random_pick.h"

void TForm1::Timer2Timer(ui::Object*) {
    --FCountdown;
    if (FCountdown <= 0) {
        // Re-armed first, so a change that fails does not stop the slideshow.
        FCountdown = FInterval;
        ShowNextPicture();
    }
}

void TForm1::ShowNextPicture() {
    slideshow::ReseedFromClock();
    int n = ComboBox1.Count();
    // Nothing to show: no load, no message, everything stays as it is.
    if (n == 0) return;
    ComboBox1.SetItemIndex(slideshow::RandomBelow(n));
    CurrentPicture = ComboBox1.Text();
    if (FDesktopMode == 0) Image1.LoadFromFile(CurrentPicture);
    std::string tail = " [" + std::to_string(n) + "] " + CurrentPicture;
    SetCaption(tail);
    SpeedButton1.SetHint("Выбрать папку\n" + tail);
    SetVisible(FDesktopMode != 1);
}
