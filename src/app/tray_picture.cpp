#include "app/tray_picture.h"

#include "ui/dpi.h"
#include "ui/program_icon.h"

namespace app {

int TrayPictureSize() { return ui::SmallIconSize(ui::SystemDpi()); }

void AddTrayPicture(ui::ImageList& images) { images.AddIcon(ui::LoadProgramIcon(TrayPictureSize()).Get()); }

}  // namespace app
