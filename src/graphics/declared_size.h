// The size a picture file declares in its own header, read before any system codec
// sees the file, for the containers where that is simple: PNG (IHDR), GIF (the first
// image descriptor), ICO (the first image: its bitmap header, or the IHDR of
// a PNG inside), TIFF and BigTIFF (the first directory), DDS and TGA. The container
// is told by the content, as the system picks its codec, never by the name. Plain
// C++ (no Windows headers): the fuzz build on the host takes it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "graphics/pixel_budget.h"

namespace graphics {

enum class DeclaredContainer { Unknown, Png, Gif, Icon, Tiff, Dds, Tga };

enum class DeclaredVerdict {
    NotJudged,   // not one of those containers, or its header is not what they hold:
                 // the codec decides
    Fits,        // the declared frame, at its declared depth, keeps within the budget
    PastBudget,  // it does not: no codec is to see the file
};

struct DeclaredSize {
    DeclaredContainer container = DeclaredContainer::Unknown;
    DeclaredVerdict verdict = DeclaredVerdict::NotJudged;
    // Of the first frame (for a volume texture: its slices stacked), when judged.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned bitsPerPixel = 0;
};

// Reads up to into.size() bytes of the file from `offset` into `into` and returns how
// many it read: fewer at the file's end, 0 past it or on a failure.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Reads the header of a file of `fileSize` bytes through `read` and judges the first
// frame it declares against the budget. The file is read in blocks of 64 KiB, at the
// places its header names, at most 16 of them (a megabyte) in all: a header that needs
// more (a GIF with a megabyte of extensions before its first image) is not judged.
// Any value the file holds may be met; none is trusted.
DeclaredSize CheckDeclaredSize(const ReadAt& read, std::uint64_t fileSize, const PixelBudget& budget = kPixelBudget);

// The same over bytes in memory.
DeclaredSize CheckDeclaredSize(std::span<const std::uint8_t> file, const PixelBudget& budget = kPixelBudget);

}  // namespace graphics
