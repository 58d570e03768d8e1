#include "slideshow/picture_list.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "base/exception.h"

namespace slideshow {
namespace {

// Room for at least `needed` elements, a quarter more than that when it has to grow:
// the growth stays geometric (each element is moved a bounded number of times), and
// the unused part stays below a quarter, where doubling would leave up to half.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t needed) {
    if (needed <= v.capacity()) return;
    v.reserve(needed + needed / 4);
}

}  // namespace

void PictureList::Add(std::string_view path) {
    try {
        const std::size_t end = bytes_.size() + path.size();
        if (end > std::numeric_limits<std::uint32_t>::max()) throw base::ListInsertError();
        MakeRoom(bytes_, end);
        MakeRoom(ends_, ends_.size() + 1);
        bytes_.insert(bytes_.end(), path.begin(), path.end());
        ends_.push_back(static_cast<std::uint32_t>(end));
    } catch (const std::bad_alloc&) {
        throw base::ListInsertError();
    } catch (const std::length_error&) {
        throw base::ListInsertError();
    }
}

void PictureList::Clear() {
    std::vector<char>().swap(bytes_);
    std::vector<std::uint32_t>().swap(ends_);
}

std::string_view PictureList::Item(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(bytes_.data() + start, ends_[index] - start);
}

void PictureList::SetItemIndex(int index) {
    if (index >= 0 && index < Count()) text_ = Item(static_cast<std::size_t>(index));
}

}  // namespace slideshow
