// The picture of the tray icon.
#pragma once

#include "ui/components.h"

namespace app {

// Adds the tray picture to the image list: the program icon at 16 × 16 pixels, the
// same picture the executable shows in the shell (its resource, drawn by
// tools/make_icon.py).
void AddTrayPicture(ui::ImageList& images);

}  // namespace app
