/*
 * Loads the program icon at the small-icon size for the system DPI and returns the image list's
 * copy of it.
 */
#include "app/tray_picture.h"

#include "ui/dpi.h"
#include "ui/program_icon.h"

namespace app {

int TrayPictureSize() { return ui::SmallIconSize(ui::SystemDpi()); }

base::IconHandle AddTrayPicture(ui::ImageList& images) {
    images.AddIcon(ui::LoadProgramIcon(TrayPictureSize()).Get());
    return images.GetIcon(images.Count() - 1);
}

}  // namespace app
