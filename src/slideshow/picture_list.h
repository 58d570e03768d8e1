// The ordered list of picture paths the slideshow picks from, with the semantics of
// a list box's items: append, count, clear (the current text stays), select by
// index (the item becomes the current text), the current text.
#pragma once

#include <string>
#include <vector>

namespace slideshow {

class PictureList {
public:
    // Throws base::ListInsertError when the item cannot be stored.
    void Add(const std::string& path);
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    void Clear() { items_.clear(); }
    // Takes out every item the test picks; the order of the rest and the current text
    // stay.
    template <class Test>
    void RemoveIf(Test test) {
        std::erase_if(items_, test);
    }
    // An index outside the list selects nothing and leaves the current text.
    void SetItemIndex(int index);
    const std::string& Text() const { return text_; }

private:
    std::vector<std::string> items_;
    std::string text_;
};

}  // namespace slideshow
