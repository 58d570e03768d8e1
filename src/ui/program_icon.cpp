#include "ui/program_icon.h"

namespace ui {

HICON LoadProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZORVANE_PROGRAM_ICON),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace ui
