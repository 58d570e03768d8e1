/*
 * Keeps the sets shown in a bounded deque with one index, position_, that the walk stands on: Add
 * appends and stands on the newest, Back and Forward step over and erase sets whose pictures are
 * no longer all there, and Forget erases the sets naming a path, each fixing position_ after its
 * erases.
 */
#include "slideshow/history.h"

#include <algorithm>
#include <iterator>

#include "base/wide_path.h"

namespace slideshow {

void PictureHistory::Add(const PictureSet& pictures) {
    shown_.push_back(pictures);
    if (shown_.size() > kCapacity) shown_.pop_front();
    position_ = shown_.size() - 1;
}

bool PictureHistory::Shows(const PictureSet& pictures, const PictureExists& exists) const {
    return std::all_of(pictures.begin(), pictures.end(), exists);
}

// A forgotten entry before the walk's place moves the place down by one.
std::optional<PictureSet> PictureHistory::Back(const PictureExists& exists) {
    while (position_ > 0) {
        std::size_t before = position_ - 1;
        position_ = before;
        if (Shows(shown_[before], exists)) return shown_[before];
        // Erasing at before slides the set the walk came from down into before, where position_
        // now points, so the loop goes on from it.
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(before));
    }
    return std::nullopt;
}

std::optional<PictureSet> PictureHistory::Forward(const PictureExists& exists) {
    while (position_ + 1 < shown_.size()) {
        std::size_t after = position_ + 1;
        if (Shows(shown_[after], exists)) {
            position_ = after;
            return shown_[after];
        }
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(after));
    }
    return std::nullopt;
}

void PictureHistory::Forget(const std::string& path) {
    const std::wstring key = base::PathKey(path);
    const auto isPath = [&](const std::string& shown) { return shown == path || base::PathKey(shown) == key; };
    // Going from the end, an erase never moves a set still to be checked; erasing the set the walk
    // stands on leaves position_ on the next set, clamped below to the last.
    for (std::size_t i = shown_.size(); i-- > 0;) {
        if (std::none_of(shown_[i].begin(), shown_[i].end(), isPath)) continue;
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
        if (position_ > i) --position_;
    }
    if (position_ >= shown_.size()) position_ = shown_.empty() ? 0 : shown_.size() - 1;
}

}  // namespace slideshow
