#include "app/tray_picture.h"

#include "ui/program_icon.h"

namespace app {

void AddTrayPicture(ui::ImageList& images) { images.AddIcon(ui::LoadProgramIcon(16).Get()); }

}  // namespace app
