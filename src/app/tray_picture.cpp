#include "app/tray_picture.h"

#include "ui/program_icon.h"

namespace app {

void AddTrayPicture(ui::ImageList& images) {
    HICON icon = ui::LoadProgramIcon(16);
    images.AddIcon(icon);
    if (icon) DestroyIcon(icon);
}

}  // namespace app
