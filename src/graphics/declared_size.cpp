#include "graphics/declared_size.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace graphics {
namespace {

// The file seen through a block of 64 KiB read at a time: every look at it is a
// bounds-checked copy out of that block.
class Bytes {
public:
    Bytes(const ReadAt& read, std::uint64_t size) : read_(read), size_(size) {}

    std::uint64_t Size() const { return size_; }

    // Copies `count` bytes (at most the block's size) at `offset` into `out`; false
    // when the file does not hold them all.
    bool Get(std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        if (count > kBlock || offset > size_ || count > size_ - offset) return false;
        if (offset < blockStart_ || offset + count > blockStart_ + block_.size()) {
            if (reads_ >= kMostReads) return false;
            ++reads_;
            block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size_ - offset)));
            const std::size_t got = read_(offset, block_);
            block_.resize(std::min(got, block_.size()));
            blockStart_ = offset;
            if (block_.size() < count) return false;
        }
        std::memcpy(out, block_.data() + (offset - blockStart_), count);
        return true;
    }
    bool Byte(std::uint64_t offset, std::uint8_t& value) { return Get(offset, 1, &value); }
    bool Le16(std::uint64_t offset, std::uint32_t& value) { return Number(offset, 2, false, value); }
    bool Le32(std::uint64_t offset, std::uint32_t& value) { return Number(offset, 4, false, value); }
    bool Be32(std::uint64_t offset, std::uint32_t& value) { return Number(offset, 4, true, value); }
    bool Number(std::uint64_t offset, std::size_t count, bool bigEndian, std::uint32_t& value) {
        std::uint64_t wide = 0;
        if (!Number64(offset, count, bigEndian, wide)) return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool Number64(std::uint64_t offset, std::size_t count, bool bigEndian, std::uint64_t& value) {
        std::array<std::uint8_t, 8> b{};
        if (count > b.size() || !Get(offset, count, b.data())) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{b[bigEndian ? count - 1 - i : i]} << (8 * i);
        return true;
    }
    bool Starts(std::uint64_t offset, const char* magic, std::size_t count) {
        std::array<std::uint8_t, 16> b{};
        return count <= b.size() && Get(offset, count, b.data()) && std::memcmp(b.data(), magic, count) == 0;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    static constexpr int kMostReads = 16;  // at most a megabyte read in all

    const ReadAt& read_;
    std::uint64_t size_;
    std::vector<std::uint8_t> block_;
    std::uint64_t blockStart_ = 0;
    int reads_ = 0;
};

DeclaredSize Judge(DeclaredContainer container, std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel,
                   const PixelBudget& budget) {
    DeclaredSize size{container, DeclaredVerdict::Fits, width, height, bitsPerPixel};
    // A side of zero holds no pixels, which no codec decodes: not judged.
    if (width == 0 || height == 0 || bitsPerPixel == 0)
        size.verdict = DeclaredVerdict::NotJudged;
    else if (!FitsPixelBudget(width, height, std::min(bitsPerPixel, 255u), budget))
        size.verdict = DeclaredVerdict::PastBudget;
    return size;
}

DeclaredSize Unknown(DeclaredContainer container = DeclaredContainer::Unknown) { return {container}; }

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// PNG: the IHDR chunk comes first: width, height, bit depth, colour type.
DeclaredSize Png(Bytes& file, std::uint64_t at, DeclaredContainer container, const PixelBudget& budget) {
    std::uint32_t length = 0, width = 0, height = 0;
    std::uint8_t depth = 0, colourType = 0;
    if (!file.Be32(at + 8, length) || length != 13 || !file.Starts(at + 12, "IHDR", 4) || !file.Be32(at + 16, width) ||
        !file.Be32(at + 20, height) || !file.Byte(at + 24, depth) || !file.Byte(at + 25, colourType))
        return Unknown(container);
    unsigned channels = 0;
    switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // red, green, blue
    case 3: channels = 1; break;  // palette indexes
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // red, green, blue and alpha
    default: return Unknown(container);
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return Unknown(container);
    return Judge(container, width, height, channels * depth, budget);
}

// GIF: the logical screen (and its colour table), then extension blocks up to the
// first image descriptor, whose size is the first frame's.
DeclaredSize Gif(Bytes& file, const PixelBudget& budget) {
    std::uint8_t flags = 0;
    if (!file.Byte(10, flags)) return Unknown(DeclaredContainer::Gif);
    std::uint64_t at = 13;
    if (flags & 0x80) at += 3 * (std::uint64_t{2} << (flags & 7));
    for (;;) {
        std::uint8_t kind = 0;
        if (!file.Byte(at, kind)) return Unknown(DeclaredContainer::Gif);
        if (kind == 0x2C) {
            std::uint32_t width = 0, height = 0;
            if (!file.Le16(at + 5, width) || !file.Le16(at + 7, height)) return Unknown(DeclaredContainer::Gif);
            return Judge(DeclaredContainer::Gif, width, height, 8, budget);
        }
        if (kind != 0x21) return Unknown(DeclaredContainer::Gif);  // the trailer, or not a GIF block
        // An extension: its label, then sub-blocks of a length byte each, up to an empty one.
        at += 2;
        for (;;) {
            std::uint8_t length = 0;
            if (!file.Byte(at, length)) return Unknown(DeclaredContainer::Gif);
            at += 1 + std::uint64_t{length};
            if (length == 0) break;
        }
    }
}

// ICO: the first directory entry names where its image lies: a PNG, or a
// bitmap header whose height counts the picture and its mask.
DeclaredSize Icon(Bytes& file, const PixelBudget& budget) {
    std::uint32_t count = 0, offset = 0;
    if (!file.Le16(4, count) || count == 0 || !file.Le32(6 + 12, offset)) return Unknown(DeclaredContainer::Icon);
    if (file.Starts(offset, kPngSignature, 8)) return Png(file, offset, DeclaredContainer::Icon, budget);
    std::uint32_t headerSize = 0;
    if (!file.Le32(offset, headerSize)) return Unknown(DeclaredContainer::Icon);
    std::uint64_t width = 0, height = 0;
    std::uint32_t bits = 0;
    if (headerSize == 12) {
        std::uint32_t w = 0, h = 0;
        if (!file.Le16(offset + 4, w) || !file.Le16(offset + 6, h) || !file.Le16(offset + 10, bits))
            return Unknown(DeclaredContainer::Icon);
        width = w, height = h;
    } else if (headerSize >= 40) {
        std::uint32_t w = 0, h = 0;
        if (!file.Le32(offset + 4, w) || !file.Le32(offset + 8, h) || !file.Le16(offset + 14, bits))
            return Unknown(DeclaredContainer::Icon);
        // Signed fields: their size either way.
        const auto magnitude = [](std::uint32_t v) {
            const auto s = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
            return static_cast<std::uint64_t>(s < 0 ? -s : s);
        };
        width = magnitude(w), height = magnitude(h);
    } else {
        return Unknown(DeclaredContainer::Icon);
    }
    // The codec hands out 32-bit pixels whatever the bitmap's depth.
    return Judge(DeclaredContainer::Icon, width, height / 2, std::max(32u, bits), budget);
}

// TIFF (and BigTIFF): the first image file directory's width, length, bits per
// sample and samples per pixel.
DeclaredSize Tiff(Bytes& file, bool bigEndian, bool big, const PixelBudget& budget) {
    const DeclaredContainer tiff = DeclaredContainer::Tiff;
    std::uint64_t directory = 0;
    if (big) {
        std::uint32_t offsetSize = 0;
        if (!file.Number(4, 2, bigEndian, offsetSize) || offsetSize != 8 || !file.Number64(8, 8, bigEndian, directory))
            return Unknown(tiff);
    } else if (!file.Number64(4, 4, bigEndian, directory)) {
        return Unknown(tiff);
    }
    const std::size_t countSize = big ? 8 : 2, entrySize = big ? 20 : 12, fieldSize = big ? 8 : 4;
    std::uint64_t entries = 0;
    if (directory < 8 || directory > file.Size() || !file.Number64(directory, countSize, bigEndian, entries))
        return Unknown(tiff);
    // A value of a SHORT, LONG or LONG8 entry, in place or where the entry points.
    auto value = [&](std::uint64_t entry, std::uint64_t index, std::uint64_t& out) {
        std::uint32_t type = 0;
        std::uint64_t count = 0;
        if (!file.Number(entry + 2, 2, bigEndian, type) || !file.Number64(entry + 4, big ? 8 : 4, bigEndian, count))
            return false;
        const std::size_t each = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        if (each == 0 || index >= count) return false;
        std::uint64_t at = entry + 4 + (big ? 8 : 4);
        if (count > fieldSize / each) {
            if (!file.Number64(at, fieldSize, bigEndian, at)) return false;
        }
        if (index > (UINT64_MAX - at) / each) return false;
        return file.Number64(at + index * each, each, bigEndian, out);
    };
    std::uint64_t width = 0, height = 0, bits = 1, samples = 1;
    const std::uint64_t first = directory + countSize;
    for (std::uint64_t i = 0; i < entries && i < 4096; ++i) {
        const std::uint64_t entry = first + i * entrySize;
        std::uint32_t tag = 0;
        if (!file.Number(entry, 2, bigEndian, tag)) return Unknown(tiff);
        bool read = true;
        switch (tag) {
        case 256: read = value(entry, 0, width); break;
        case 257: read = value(entry, 0, height); break;
        case 277: read = value(entry, 0, samples); break;
        case 258: {
            // Each sample's bits; the deepest counts for all.
            std::uint64_t count = 0;
            if (!file.Number64(entry + 4, big ? 8 : 4, bigEndian, count)) return Unknown(tiff);
            bits = 0;
            for (std::uint64_t s = 0; s < count && s < 16 && read; ++s) {
                std::uint64_t one = 0;
                read = value(entry, s, one);
                bits = std::max(bits, one);
            }
            break;
        }
        default: break;
        }
        if (!read) return Unknown(tiff);
        if (tag > 277) break;  // the entries are sorted by tag
    }
    if (bits > 64 || samples > 64) return Judge(tiff, width, height, 255, budget);
    return Judge(tiff, width, height, static_cast<unsigned>(bits * samples), budget);
}

// DDS: the header's height, width and, for a volume texture, depth; its pixels as
// the codec hands them out (32 bits, more for the wide formats of a DX10 header).
DeclaredSize Dds(Bytes& file, const PixelBudget& budget) {
    const DeclaredContainer dds = DeclaredContainer::Dds;
    std::uint32_t headerSize = 0, flags = 0, height = 0, width = 0, depth = 0, formatFlags = 0, caps2 = 0;
    if (!file.Le32(4, headerSize) || headerSize != 124 || !file.Le32(8, flags) || !file.Le32(12, height) ||
        !file.Le32(16, width) || !file.Le32(24, depth) || !file.Le32(80, formatFlags) || !file.Le32(112, caps2))
        return Unknown(dds);
    unsigned bits = 32;
    std::uint32_t rgbBits = 0;
    if ((formatFlags & 0x40) && file.Le32(88, rgbBits) && rgbBits > bits) bits = std::min(rgbBits, 128u);  // DDPF_RGB
    if ((formatFlags & 0x4) && file.Starts(84, "DX10", 4)) {  // DDPF_FOURCC
        std::uint32_t format = 0;
        if (!file.Le32(128, format)) return Unknown(dds);
        if (format >= 1 && format <= 4)
            bits = 128;  // four 32-bit channels
        else if (format >= 5 && format <= 8)
            bits = 96;
        else if (format >= 9 && format <= 22)
            bits = 64;
    }
    std::uint64_t slices = 1;
    if (((flags & 0x800000) || (caps2 & 0x200000)) && depth > 1) slices = depth;  // DDSD_DEPTH, DDSCAPS2_VOLUME
    return Judge(dds, width, std::uint64_t{height} * slices, bits, budget);
}

// TGA has no signature: a header of a colour-map type of 0 or 1, a known image type
// and depth is taken for one, as the system's codec takes it.
DeclaredSize Tga(Bytes& file, const PixelBudget& budget) {
    std::uint8_t header[18] = {};
    if (!file.Get(0, sizeof header, header)) return Unknown();
    const std::uint8_t mapType = header[1], type = header[2], depth = header[16];
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (mapType > 1 || !knownType || !knownDepth) return Unknown();
    const std::uint32_t width = header[12] | (header[13] << 8), height = header[14] | (header[15] << 8);
    return Judge(DeclaredContainer::Tga, width, height, 32, budget);
}

}  // namespace

DeclaredSize CheckDeclaredSize(const ReadAt& read, std::uint64_t fileSize, const PixelBudget& budget) {
    Bytes file(read, fileSize);
    if (file.Starts(0, kPngSignature, 8)) return Png(file, 0, DeclaredContainer::Png, budget);
    if (file.Starts(0, "GIF87a", 6) || file.Starts(0, "GIF89a", 6)) return Gif(file, budget);
    if (file.Starts(0, "DDS ", 4)) return Dds(file, budget);
    if (file.Starts(0, "II*\0", 4)) return Tiff(file, false, false, budget);
    if (file.Starts(0, "MM\0*", 4)) return Tiff(file, true, false, budget);
    if (file.Starts(0, "II+\0", 4)) return Tiff(file, false, true, budget);
    if (file.Starts(0, "MM\0+", 4)) return Tiff(file, true, true, budget);
    if (file.Starts(0, "\0\0\1\0", 4)) return Icon(file, budget);
    return Tga(file, budget);
}

DeclaredSize CheckDeclaredSize(std::span<const std::uint8_t> bytes, const PixelBudget& budget) {
    const ReadAt read = [bytes](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        if (offset >= bytes.size()) return 0;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), bytes.size() - offset));
        std::memcpy(into.data(), bytes.data() + offset, count);
        return count;
    };
    return CheckDeclaredSize(read, bytes.size(), budget);
}

}  // namespace graphics
