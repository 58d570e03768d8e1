#include "slideshow/history.h"

#include <iterator>

#include "base/wide_path.h"

namespace slideshow {

void PictureHistory::Add(const std::string& path) {
    shown_.push_back(path);
    if (shown_.size() > kCapacity) shown_.pop_front();
    position_ = shown_.size() - 1;
}

// A forgotten entry before the walk's place moves the place down by one.
std::optional<std::string> PictureHistory::Back(const PictureExists& exists) {
    while (position_ > 0) {
        std::size_t before = position_ - 1;
        position_ = before;
        if (exists(shown_[before])) return shown_[before];
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(before));
    }
    return std::nullopt;
}

std::optional<std::string> PictureHistory::Forward(const PictureExists& exists) {
    while (position_ + 1 < shown_.size()) {
        std::size_t after = position_ + 1;
        if (exists(shown_[after])) {
            position_ = after;
            return shown_[after];
        }
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(after));
    }
    return std::nullopt;
}

void PictureHistory::Forget(const std::string& path) {
    const std::wstring key = base::PathKey(path);
    for (std::size_t i = shown_.size(); i-- > 0;) {
        if (shown_[i] != path && base::PathKey(shown_[i]) != key) continue;
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
        if (position_ > i) --position_;
    }
    if (position_ >= shown_.size()) position_ = shown_.empty() ? 0 : shown_.size() - 1;
}

}  // namespace slideshow
