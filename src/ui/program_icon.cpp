/*
 * Loads the executable's program icon resource at one square size into an owning handle.
 */
#include "ui/program_icon.h"

namespace ui {

base::IconHandle LoadProgramIcon(int size) {
    return base::IconHandle(static_cast<HICON>(LoadImageW(
        GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZORVANE_PROGRAM_ICON), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace ui
