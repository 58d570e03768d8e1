// The program icon: the executable's icon resource, drawn by tools/make_icon.py at
// 16, 32 and 48 pixels. The window classes and the tray icon show it.
// Also read by the resource compiler (src/app/resources/icon.rc) for the id.
#ifndef ZORVANE_UI_PROGRAM_ICON_H
#define ZORVANE_UI_PROGRAM_ICON_H

#define ZORVANE_PROGRAM_ICON 1

#ifndef RC_INVOKED
#include <windows.h>

#include "base/handles.h"

namespace ui {

// The program icon at size × size pixels; empty when the running executable
// carries no program icon.
base::IconHandle LoadProgramIcon(int size);

}  // namespace ui
#endif

#endif
