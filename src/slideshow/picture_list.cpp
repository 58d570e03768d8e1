#include "slideshow/picture_list.h"

#include <new>
#include <stdexcept>

#include "base/exception.h"

namespace slideshow {

void PictureList::Add(const std::string& path) {
    try {
        items_.push_back(path);
    } catch (const std::bad_alloc&) {
        throw base::ListInsertError();
    } catch (const std::length_error&) {
        throw base::ListInsertError();
    }
}

void PictureList::SetItemIndex(int index) {
    if (index >= 0 && index < Count()) text_ = items_[static_cast<size_t>(index)];
}

}  // namespace slideshow
