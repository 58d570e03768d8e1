// The ordered list of picture paths the slideshow picks from, with the semantics of
// a list box's items: append, count, clear (the current text stays), select by
// index (the item becomes the current text), the current text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace slideshow {

// The paths (UTF-8) lie end to end in one block, each found by where it ends: a list
// of 80,000 photos costs the bytes of their paths and four more each, not a string
// object and a heap block per path. The block grows by a quarter at a time, so at
// most a quarter of it is ever unused.
class PictureList {
public:
    // Throws base::ListInsertError when the item cannot be stored.
    void Add(std::string_view path);
    int Count() const { return static_cast<int>(ends_.size()); }
    std::string operator[](int index) const { return std::string(Item(static_cast<std::size_t>(index))); }
    void Clear();
    // Takes out every item the test picks; the order of the rest and the current text
    // stay.
    template <class Test>
    void RemoveIf(Test test) {
        std::size_t kept = 0, start = 0, write = 0;
        for (std::size_t i = 0; i < ends_.size(); ++i) {
            const std::size_t end = ends_[i];
            const std::string item(bytes_.data() + start, end - start);
            if (!test(item)) {
                std::copy(item.begin(), item.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(write));
                write += item.size();
                ends_[kept++] = static_cast<std::uint32_t>(write);
            }
            start = end;
        }
        ends_.resize(kept);
        bytes_.resize(write);
    }
    // An index outside the list selects nothing and leaves the current text.
    void SetItemIndex(int index);
    const std::string& Text() const { return text_; }

    // The bytes the items hold on the heap, unused room included.
    std::size_t HeldBytes() const { return bytes_.capacity() + ends_.capacity() * sizeof(std::uint32_t); }

private:
    std::string_view Item(std::size_t index) const;

    std::vector<char> bytes_;
    std::vector<std::uint32_t> ends_;
    std::string text_;
};

}  // namespace slideshow
