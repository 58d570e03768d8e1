// The pictures shown last, for going back and forth through them.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace slideshow {

// Whether a picture is still there to be shown.
using PictureExists = std::function<bool(const std::string& path)>;

// The last kCapacity pictures of new picks, oldest first, and the one the walk back
// and forth stands on.
class PictureHistory {
public:
    static constexpr std::size_t kCapacity = 100;

    // A picture a new pick has just shown: it goes after the newest, the oldest goes
    // when there are more than kCapacity, and the walk stands on it.
    void Add(const std::string& path);
    // The picture before (Back) or after (Forward) the one the walk stands on, which
    // the walk then stands on; nothing at the oldest or newest. A picture for which
    // exists says no is passed over and forgotten.
    std::optional<std::string> Back(const PictureExists& exists);
    std::optional<std::string> Forward(const PictureExists& exists);
    // Forgets every entry of the path (a picture left out of the list), in whichever
    // spelling it was shown (base::SamePath).
    void Forget(const std::string& path);

    std::size_t Size() const { return shown_.size(); }
    const std::string& operator[](std::size_t index) const { return shown_[index]; }
    // The index the walk stands on; 0 while empty.
    std::size_t Position() const { return position_; }

private:
    std::deque<std::string> shown_;
    std::size_t position_ = 0;
};

}  // namespace slideshow
