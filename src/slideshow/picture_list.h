// The ordered list of picture paths the slideshow picks from, with the semantics of
// a list box's items: append, count, clear (the current text stays), select by
// index (the item becomes the current text), the current text. A watched folder's
// changes also find and take out single items, at the cost of the change, not of
// the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace slideshow {

// What one change did to the list's indices, for whoever keeps indices into it.
struct ListEdit {
    enum class Kind {
        Added,    // index is a new item, appended at the end
        Removed,  // the item at index left; the last item (at the old Count() - 1) took its place
        Cleared,  // every index changed: the list was emptied or reordered
    };
    Kind kind = Kind::Added;
    int index = 0;
};
using ListEdited = std::function<void(const ListEdit&)>;

// The paths (UTF-8) lie end to end in one block, each closed by a NUL and found by
// where it starts: a list of 80,000 photos costs the bytes of their paths and five
// more each, not a string object and a heap block per path. The block grows by a
// fifth at a time, so at most a fifth of it is ever unused; the bytes of items taken
// out are given back once they are a quarter of the block.
//
// With the index on (KeepIndex), the list also knows where each path is and which
// folders hold items: Find, RemoveAt and HoldsBelow then cost the path, not the list.
// The index costs about eight bytes an item more and is kept through every change.
class PictureList {
public:
    // Throws base::ListInsertError when the item cannot be stored.
    void Add(std::string_view path);
    int Count() const { return static_cast<int>(starts_.size()); }
    std::string operator[](int index) const { return std::string(View(index)); }
    std::string_view View(int index) const;
    // Empties the list; the index stays on or off, and the current text stays.
    void Clear();
    // Takes out every item the test picks; the order of the rest and the current text
    // stay. The whole list is visited.
    template <class Test>
    void RemoveIf(Test test) {
        std::vector<char> keep(starts_.size());
        bool any = false;
        for (std::size_t i = 0; i < starts_.size(); ++i) {
            keep[i] = !test(std::string(View(static_cast<int>(i))));
            any |= !keep[i];
        }
        if (any) KeepOnly(keep);
    }
    // An index outside the list selects nothing and leaves the current text.
    void SetItemIndex(int index);
    const std::string& Text() const { return text_; }

    // Keeps the index of paths and folders from now on (built at once over what is
    // listed), or drops it.
    void KeepIndex(bool on);
    bool Indexed() const { return indexed_; }
    // The index of an item whose path is path, or -1; builds the index when it is off.
    int Find(std::string_view path);
    // Takes out the item at index: the last item takes its place, every other item
    // keeps its index (ListEdit::Kind::Removed).
    void RemoveAt(int index);
    // Whether some item lies below folder (which ends with "\"), at any depth; builds
    // the index when it is off.
    bool HoldsBelow(std::string_view folder);

    // A fingerprint of the items in their order: equal lists give equal fingerprints,
    // and any other list almost surely another. Each item counts from after its first
    // rootLength characters (the walked folder, however it was spelled) and the
    // separators that follow them, so the walk of "X\" and of "X\\" give one
    // fingerprint. It is stored in the settings file, so its computation never changes.
    std::uint64_t Fingerprint(std::size_t rootLength) const;

    // The bytes the items (and the index, when kept) hold on the heap, unused room
    // included.
    std::size_t HeldBytes() const;

private:
    void KeepOnly(const std::vector<char>& keep);
    void CompactBytes();
    void BuildIndex();
    void GrowTable();
    void Insert(std::uint32_t index);
    // The table slot that holds index, which must be listed.
    std::size_t SlotOf(std::uint32_t index) const;
    void EraseSlot(std::size_t slot);
    void CountFolder(std::string_view path, int delta);

    std::vector<char> bytes_;            // every path followed by a NUL
    std::vector<std::uint32_t> starts_;  // where each item starts in bytes_
    std::size_t unusedBytes_ = 0;        // bytes_ of items taken out
    bool indexed_ = false;
    std::vector<std::uint32_t> hashes_;                // each item's path hash (with the index)
    std::vector<std::uint32_t> table_;                 // open addressing: item index + 1, or 0 for free
    std::map<std::string, int, std::less<>> folders_;  // a folder ("...\") and the items directly in it
    std::string text_;
};

}  // namespace slideshow
