// The Exif orientation: a walk over the TIFF structure inside an APP1 segment that
// reads each byte it needs through one bounds check against the segment, so a
// damaged segment costs at most a look at every directory it names once.
#include "graphics/exif_orientation.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace graphics {
namespace {

constexpr std::uint8_t kExifIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint64_t kEntryBytes = 12;

// The TIFF data after the identifier, read in its own byte order.
class TiffData {
public:
    explicit TiffData(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Reads the byte-order mark and the TIFF magic number 42; false when either is wrong.
    bool ReadByteOrder() {
        if (bytes_.size() < 8) return false;
        if (bytes_[0] == 'I' && bytes_[1] == 'I')
            bigEndian_ = false;
        else if (bytes_[0] == 'M' && bytes_[1] == 'M')
            bigEndian_ = true;
        else
            return false;
        std::uint16_t magic = 0;
        return Read16(2, magic) && magic == 42;
    }

    // The number at offset, when all its bytes lie inside the data.
    bool Read16(std::uint64_t offset, std::uint16_t& value) const {
        if (!Inside(offset, 2)) return false;
        const std::uint8_t* p = bytes_.data() + offset;
        value = static_cast<std::uint16_t>(bigEndian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        return true;
    }
    bool Read32(std::uint64_t offset, std::uint32_t& value) const {
        if (!Inside(offset, 4)) return false;
        const std::uint8_t* p = bytes_.data() + offset;
        const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
        value = bigEndian_ ? (b0 << 24) | (b1 << 16) | (b2 << 8) | b3 : (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
        return true;
    }
    bool Inside(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_ = false;
};

// The orientation entry of a directory: 0 when there is none, -1 when there is one
// that is not a single SHORT or LONG, or whose value lies outside 1 to 8.
int OrientationEntry(const TiffData& tiff, std::uint64_t entries, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t entry = entries + i * kEntryBytes;
        std::uint16_t tag = 0, type = 0;
        std::uint32_t values = 0;
        tiff.Read16(entry, tag);  // inside: the whole table was checked
        if (tag != kOrientationTag) continue;
        tiff.Read16(entry + 2, type);
        tiff.Read32(entry + 4, values);
        if (values != 1) return -1;
        std::uint32_t value = 0;
        if (type == kTypeShort) {
            std::uint16_t shortValue = 0;
            tiff.Read16(entry + 8, shortValue);
            value = shortValue;
        } else if (type == kTypeLong) {
            tiff.Read32(entry + 8, value);
        } else {
            return -1;
        }
        return value >= 1 && value <= 8 ? static_cast<int>(value) : -1;
    }
    return 0;
}

}  // namespace

bool IsExifSegment(std::span<const std::uint8_t> app1) noexcept {
    return app1.size() >= sizeof kExifIdentifier &&
           std::memcmp(app1.data(), kExifIdentifier, sizeof kExifIdentifier) == 0;
}

int ReadExifOrientation(std::span<const std::uint8_t> app1) noexcept {
    if (!IsExifSegment(app1)) return kOrientationAsStored;
    TiffData tiff(app1.subspan(sizeof kExifIdentifier));
    if (!tiff.ReadByteOrder()) return kOrientationAsStored;

    // The chain from the first directory on, each link checked before it is taken:
    // the tag is the first directory's, but a chain that leaves the segment or turns
    // back on itself marks the whole segment as damaged.
    std::array<std::uint32_t, kExifDirectoryLimit> seen{};
    int orientation = 0;
    std::uint32_t directory = 0;
    if (!tiff.Read32(4, directory) || directory == 0) return kOrientationAsStored;
    for (int n = 0; directory != 0; ++n) {
        // A directory inside the 8-byte header, or one too many, is damage.
        if (directory < 8 || n == kExifDirectoryLimit) return kOrientationAsStored;
        for (int k = 0; k < n; ++k)
            if (seen[static_cast<std::size_t>(k)] == directory) return kOrientationAsStored;
        seen[static_cast<std::size_t>(n)] = directory;
        std::uint16_t count = 0;
        if (!tiff.Read16(directory, count)) return kOrientationAsStored;
        const std::uint64_t entries = std::uint64_t{directory} + 2;
        if (!tiff.Inside(entries, count * kEntryBytes + 4)) return kOrientationAsStored;
        if (n == 0) {
            orientation = OrientationEntry(tiff, entries, count);
            if (orientation < 0) return kOrientationAsStored;
        }
        tiff.Read32(entries + count * kEntryBytes, directory);
    }
    return orientation == 0 ? kOrientationAsStored : orientation;
}

PixelTurn TurnOf(int orientation) noexcept {
    switch (orientation) {
    // The value says which side of the scene the stored first row and first column are.
    case 2: return {false, true, false};  // row: top, column: right (mirrored)
    case 3: return {false, true, true};   // row: bottom, column: right (upside down)
    case 4: return {false, false, true};  // row: bottom, column: left (mirrored)
    case 5: return {true, false, false};  // row: left, column: top (mirrored)
    case 6: return {true, false, true};   // row: right, column: top (a phone held upright)
    case 7: return {true, true, true};    // row: right, column: bottom (mirrored)
    case 8: return {true, true, false};   // row: left, column: bottom
    default: return {};
    }
}

}  // namespace graphics
