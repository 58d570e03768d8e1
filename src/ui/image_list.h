// Images of one size, each with a transparency mask.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "base/handles.h"

namespace ui {

class ImageList {
public:
    ImageList(int width, int height);
    // Adds a copy of the icon (its colour image and mask); the caller keeps the icon.
    // A null icon adds nothing.
    void AddIcon(HICON icon);
    int Count() const;
    // The size of its images.
    SIZE ImageSize() const;
    // A new icon of the image; empty when there is no such image.
    base::IconHandle GetIcon(int index) const;

private:
    base::ImageListHandle list_;
};

}  // namespace ui
