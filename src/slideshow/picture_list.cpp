/*
 * Stores paths end to end in bytes_ with their offsets in starts_, and when indexed keeps three
 * structures in step with them: hashes_ (each item's 32-bit hash), table_ (a linear-probing table
 * of item index + 1) and folders_ (items per folder). Add makes every allocation before any write,
 * RemoveAt moves the last item into the gap and patches its table entry, and KeepOnly, Clear and
 * KeepIndex build the index anew. Hash also makes the fingerprints the settings file stores.
 */
#include "slideshow/picture_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/exception.h"

namespace slideshow {
namespace {

// Room for at least `needed` elements, a fifth more than that when it has to grow:
// the growth stays geometric (each element is moved a bounded number of times), and
// the unused part stays below a fifth, where doubling would leave up to half.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t needed) {
    if (needed <= v.capacity()) return;
    // Example: needing 100 with a capacity of 80 reserves 120.
    v.reserve(needed + needed / 5);
}

// A 64-bit hash of the bytes, eight at a time. Fingerprints stored in the settings
// file are made with it: it must never change.
std::uint64_t Hash(std::string_view text, std::uint64_t seed) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // The length enters the start value, so inputs differing only by trailing zero bytes still
    // hash apart.
    std::uint64_t h = seed ^ (text.size() * kMultiplier);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk = 0;
        // Bytes are read lowest first into the chunk, so the result is the same on any byte order.
        for (int b = 7; b >= 0; --b) chunk = (chunk << 8) | static_cast<unsigned char>(text[i + b]);
        h = (h ^ chunk) * kMultiplier;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    // The last size % 8 bytes make one more chunk the same way, the final byte highest; an empty
    // tail mixes in zero.
    for (std::size_t b = text.size(); b > i; --b) tail = (tail << 8) | static_cast<unsigned char>(text[b - 1]);
    h = (h ^ tail) * kMultiplier;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

// Only the low 32 bits are kept, and the table uses just their low bits through its mask.
std::uint32_t IndexHash(std::string_view path) { return static_cast<std::uint32_t>(Hash(path, 0x5A17ull)); }

std::string_view FolderOf(std::string_view path) {
    const std::size_t end = path.rfind('\\');
    // The backslash stays: "C:\a\b.jpg" gives "C:\a\"; a path without one gives an empty folder.
    return end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1);
}

}  // namespace

void PictureList::Add(std::string_view path) {
    try {
        const std::size_t start = bytes_.size();
        // Offsets are stored in 32 bits, so a block past that size is refused before anything
        // changes.
        if (start + path.size() + 1 > std::numeric_limits<std::uint32_t>::max()) throw base::ListInsertError();
        // Once room is reserved, the pushes below cannot reallocate, so a failed add stores no
        // part of an item.
        MakeRoom(bytes_, start + path.size() + 1);
        MakeRoom(starts_, starts_.size() + 1);
        if (indexed_) {
            MakeRoom(hashes_, hashes_.size() + 1);
            // Growing sizes the table to at least four times the count plus one, so it stays at
            // most half full after this add.
            if ((starts_.size() + 1) * 2 > table_.size()) GrowTable();
            // The folder's entry first: a list that cannot take it takes nothing.
            CountFolder(path, 1);
        }
        bytes_.insert(bytes_.end(), path.begin(), path.end());
        bytes_.push_back('\0');
        starts_.push_back(static_cast<std::uint32_t>(start));
        if (indexed_) {
            hashes_.push_back(IndexHash(path));
            Insert(static_cast<std::uint32_t>(starts_.size() - 1));
        }
    } catch (const std::bad_alloc&) {
        throw base::ListInsertError();
    } catch (const std::length_error&) {
        throw base::ListInsertError();
    }
}

std::string_view PictureList::View(int index) const {
    // The index is not checked; strlen finds the end at the NUL that Add wrote.
    const char* item = bytes_.data() + starts_[static_cast<std::size_t>(index)];
    return std::string_view(item, std::strlen(item));
}

void PictureList::Clear() {
    // Swapping with empty vectors frees their blocks, which clear would keep.
    std::vector<char>().swap(bytes_);
    std::vector<std::uint32_t>().swap(starts_);
    std::vector<std::uint32_t>().swap(hashes_);
    std::vector<std::uint32_t>().swap(table_);
    folders_.clear();
    unusedBytes_ = 0;
    // An indexed list needs a non-empty table: Find and Insert mask with its size minus one.
    if (indexed_) GrowTable();
}

void PictureList::SetItemIndex(int index) {
    // text_ holds a copy, so later changes to the list leave it as it was.
    if (index >= 0 && index < Count()) text_ = View(index);
}

void PictureList::KeepOnly(const std::vector<char>& keep) {
    std::vector<char> bytes;
    std::vector<std::uint32_t> starts;
    std::size_t size = 0, count = 0;
    // The first pass sums the kept bytes and items so the new block is allocated once and exactly;
    // keep holds one flag per item.
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        if (!keep[i]) continue;
        size += View(static_cast<int>(i)).size() + 1;
        ++count;
    }
    bytes.reserve(size);
    starts.reserve(count);
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        if (!keep[i]) continue;
        const std::string_view item = View(static_cast<int>(i));
        starts.push_back(static_cast<std::uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), item.begin(), item.end());
        bytes.push_back('\0');
    }
    bytes_.swap(bytes);
    starts_.swap(starts);
    unusedBytes_ = 0;
    // Kept items move to lower indices, so the index is built anew rather than patched.
    if (indexed_) BuildIndex();
}

// The items in their order, without the bytes of those taken out.
void PictureList::CompactBytes() {
    std::vector<char> bytes;
    bytes.reserve(bytes_.size() - unusedBytes_);
    for (std::uint32_t& start : starts_) {
        const char* item = bytes_.data() + start;
        start = static_cast<std::uint32_t>(bytes.size());
        // Each copy takes its NUL too; every start is rewritten to its new place and the order
        // stays.
        bytes.insert(bytes.end(), item, item + std::strlen(item) + 1);
    }
    bytes_.swap(bytes);
    unusedBytes_ = 0;
}

void PictureList::KeepIndex(bool on) {
    if (on == indexed_) return;
    indexed_ = on;
    if (on) {
        BuildIndex();
    } else {
        std::vector<std::uint32_t>().swap(hashes_);
        std::vector<std::uint32_t>().swap(table_);
        folders_.clear();
    }
}

void PictureList::BuildIndex() {
    hashes_.clear();
    hashes_.reserve(starts_.size());
    folders_.clear();
    for (int i = 0; i < Count(); ++i) {
        const std::string_view item = View(i);
        hashes_.push_back(IndexHash(item));
        CountFolder(item, 1);
    }
    // The table is dropped first so GrowTable sizes it to the new count.
    std::vector<std::uint32_t>().swap(table_);
    GrowTable();
}

// At most half the table is in use, so a probe ends soon.
void PictureList::GrowTable() {
    // A power of two, so a mask replaces the modulo: for 10 items, (10 + 1) * 4 = 44 rounds up to
    // 64.
    std::size_t size = 16;
    while (size < (starts_.size() + 1) * 4) size *= 2;
    table_.assign(size, 0);
    for (std::size_t i = 0; i < starts_.size(); ++i) Insert(static_cast<std::uint32_t>(i));
}

void PictureList::Insert(std::uint32_t index) {
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = hashes_[index] & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    // 0 marks a free slot, so entries hold index + 1; the probe ends because the table is never
    // full.
    table_[slot] = index + 1;
}

std::size_t PictureList::SlotOf(std::uint32_t index) const {
    const std::size_t mask = table_.size() - 1;
    // Relies on index being in the table: the probe stops only at its entry.
    std::size_t slot = hashes_[index] & mask;
    while (table_[slot] != index + 1) slot = (slot + 1) & mask;
    return slot;
}

// Linear probing's deletion: the entries after the freed slot that would no longer
// be found move back into it.
void PictureList::EraseSlot(std::size_t slot) {
    const std::size_t mask = table_.size() - 1;
    std::size_t next = slot;
    for (;;) {
        next = (next + 1) & mask;
        if (table_[next] == 0) break;
        // home is the slot where the entry's probe starts.
        const std::size_t home = hashes_[table_[next] - 1] & mask;
        // The entry at next may fill slot when its home does not lie after slot (in
        // the probe's circular order) up to next.
        const bool stays = slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
        // Example with 8 slots: freeing 6 and meeting next at 1, an entry with home 7 or 0 stays,
        // one with home 5 moves into 6.
        if (stays) continue;
        // The moved entry leaves next as the new gap, which the scan goes on trying to fill.
        table_[slot] = table_[next];
        slot = next;
    }
    // The scan stopped at a free slot; the last gap is cleared.
    table_[slot] = 0;
}

void PictureList::CountFolder(std::string_view path, int delta) {
    const std::string_view folder = FolderOf(path);
    // folders_ counts items directly in each folder; a count that reaches zero erases its key, so
    // every key holds an item, and taking from an unknown folder does nothing.
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        if (delta <= 0) return;
        found = folders_.emplace(std::string(folder), 0).first;
    }
    found->second += delta;
    if (found->second <= 0) folders_.erase(found);
}

int PictureList::Find(std::string_view path) {
    if (!indexed_) KeepIndex(true);
    const std::uint32_t hash = IndexHash(path);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = hash & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t index = table_[slot] - 1;
        // The hash is compared before the bytes, so most colliding entries skip the string
        // compare.
        if (hashes_[index] == hash && View(static_cast<int>(index)) == path) return static_cast<int>(index);
    }
    return -1;
}

void PictureList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    if (!indexed_) KeepIndex(true);
    const auto removed = static_cast<std::uint32_t>(index);
    const auto last = static_cast<std::uint32_t>(starts_.size() - 1);
    // item stays valid: the removal only rewrites starts_, and the bytes remain until the
    // compaction below.
    const std::string_view item = View(index);
    CountFolder(item, -1);
    unusedBytes_ += item.size() + 1;
    // The removed entry is erased before the last item's slot is looked up, since erasing may move
    // that entry to another slot.
    EraseSlot(SlotOf(removed));
    if (removed != last) {
        // The last item fills the gap: only its table entry, offset and hash move, its bytes stay
        // where they are.
        table_[SlotOf(last)] = removed + 1;
        starts_[removed] = starts_[last];
        hashes_[removed] = hashes_[last];
    }
    starts_.pop_back();
    hashes_.pop_back();
    // A list that shrank much gives its room back, at a cost its removals have paid.
    if (unusedBytes_ > 4096 && unusedBytes_ > bytes_.size() / 4) {
        CompactBytes();
        if (starts_.capacity() > 2 * starts_.size()) {
            starts_.shrink_to_fit();
            hashes_.shrink_to_fit();
        }
    }
    // The table shrinks too: with 50 items and 1024 slots, 16 * 51 = 816 < 1024, so it is rebuilt
    // at 256.
    if (table_.size() > 64 && table_.size() > 16 * (starts_.size() + 1)) GrowTable();
}

bool PictureList::HoldsBelow(std::string_view folder) {
    if (!indexed_) KeepIndex(true);
    // Keys that start with folder sort together from lower_bound(folder) on, so checking the first
    // is enough; a deeper key such as "X\a\" counts for "X\", and bytes compare as they are, case
    // included.
    const auto found = folders_.lower_bound(folder);
    return found != folders_.end() && found->first.compare(0, folder.size(), folder) == 0;
}

std::uint64_t PictureList::Fingerprint(std::size_t rootLength) const {
    // The count comes first and each item is folded in turn, so both order and number change the
    // result.
    std::uint64_t h = Hash(std::to_string(starts_.size()), 0xF1);
    for (int i = 0; i < Count(); ++i) {
        std::string_view below = View(i);
        // Example: rootLength 3 on "X\\a.jpg" and 2 on "X\a.jpg" both leave "a.jpg".
        below.remove_prefix(std::min(rootLength, below.size()));
        while (!below.empty() && below.front() == '\\') below.remove_prefix(1);
        h = (h ^ Hash(below, 0xF2)) * 0x100000001B3ull;
    }
    return h;
}

std::size_t PictureList::HeldBytes() const {
    // Each 32-bit entry counts as four bytes; each folder adds its string's room and a fixed 64
    // for its map node.
    std::size_t held = bytes_.capacity() + (starts_.capacity() + hashes_.capacity() + table_.capacity()) * 4;
    for (const auto& folder : folders_) held += folder.first.capacity() + 64;
    return held;
}

}  // namespace slideshow
