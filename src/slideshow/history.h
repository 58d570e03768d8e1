// The pictures shown last, for going back and forth through them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace slideshow {

// The pictures one change shows together: one, or one for each monitor in the
// monitors' order.
using PictureSet = std::vector<std::string>;

// Whether a picture is still there to be shown.
using PictureExists = std::function<bool(const std::string& path)>;

// The last kCapacity changes of new picks, oldest first, each the set it showed, and
// the one the walk back and forth stands on.
class PictureHistory {
public:
    static constexpr std::size_t kCapacity = 100;

    // A set a new pick has just shown: it goes after the newest, the oldest goes when
    // there are more than kCapacity, and the walk stands on it.
    void Add(const PictureSet& pictures);
    // The set before (Back) or after (Forward) the one the walk stands on, which the
    // walk then stands on; nothing at the oldest or newest. A set holding a picture for
    // which exists says no cannot be shown as it was: it is passed over and forgotten.
    std::optional<PictureSet> Back(const PictureExists& exists);
    std::optional<PictureSet> Forward(const PictureExists& exists);
    // Forgets every set holding the path (a picture left out of the list), in
    // whichever spelling it was shown (base::SamePath).
    void Forget(const std::string& path);

    std::size_t Size() const { return shown_.size(); }
    const PictureSet& operator[](std::size_t index) const { return shown_[index]; }
    // The index the walk stands on; 0 while empty.
    std::size_t Position() const { return position_; }

private:
    bool Shows(const PictureSet& pictures, const PictureExists& exists) const;

    std::deque<PictureSet> shown_;
    std::size_t position_ = 0;
};

}  // namespace slideshow
