/*
 * Wraps a system image list of 32-bit images with masks, made at construction. Every query asks
 * the list itself, so nothing is cached here.
 */
#include "ui/image_list.h"

namespace ui {

ImageList::ImageList(int width, int height) : list_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 1)) {}

void ImageList::AddIcon(HICON icon) {
    // Index -1 appends the icon rather than replacing an image.
    if (icon) ImageList_ReplaceIcon(list_.Get(), -1, icon);
}

int ImageList::Count() const { return ImageList_GetImageCount(list_.Get()); }

SIZE ImageList::ImageSize() const {
    int width = 0, height = 0;
    ImageList_GetIconSize(list_.Get(), &width, &height);
    return {width, height};
}

base::IconHandle ImageList::GetIcon(int index) const {
    return base::IconHandle(ImageList_GetIcon(list_.Get(), index, ILD_NORMAL));
}

}  // namespace ui
