// Fuzz target of the BMP reader. A finding is anything but a picture in the normal
// form or "Bitmap image is not valid": a sanitizer report, another exception, a
// picture or a read that breaks the reader's own promises, a timeout or too much
// memory.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz_support.h"
#include "graphics/bmp_reader.h"
#include "graphics/picture_error.h"

namespace {

bool MasksApart(const std::array<std::uint32_t, 3>& masks) {
    return (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0 &&
           (masks[0] | masks[1] | masks[2]) != 0;
}

void Check(const graphics::BmpImage& image) {
    fuzz::Require(graphics::BmpDepthSupported(image.bitsPerPixel), "a supported depth");
    fuzz::Require(image.width >= 1 && image.width <= INT32_MAX, "width in 1 .. 2^31 - 1");
    fuzz::Require(image.height >= 1 && image.height <= INT32_MAX, "height in 1 .. 2^31 - 1");
    fuzz::Require(graphics::FitsPixelBudget(image.width, image.height, image.bitsPerPixel, fuzz::kBmpBudget),
                  "within the budget");
    fuzz::Require(image.pixels.size() == base::DibRowStride(image.width, image.bitsPerPixel) * image.height,
                  "rows of the padded size");
    if (image.bitsPerPixel <= 8) {
        fuzz::Require(!image.colours.empty() && image.colours.size() <= (1u << image.bitsPerPixel),
                      "a colour table of 1 to 2^bits entries");
    } else {
        fuzz::Require(image.colours.empty(), "no colour table above 8 bits");
    }
    if (image.bitFields) {
        fuzz::Require(image.bitsPerPixel == 16 || image.bitsPerPixel == 32, "bit fields at 16 or 32 bits");
        fuzz::Require(MasksApart(image.masks), "masks apart and not all empty");
        if (image.bitsPerPixel == 16)
            fuzz::Require(((image.masks[0] | image.masks[1] | image.masks[2]) >> 16) == 0,
                          "16-bit masks inside 16 bits");
    } else {
        fuzz::Require(image.masks == std::array<std::uint32_t, 3>{}, "no masks without bit fields");
    }
}

// The file as the program reads one from disk (the reader over memory is the same
// code with another source): each read is a copy into the reader's buffer, checked
// against the reader's promise to read the head first and then at most once more, the
// pixel data.
class FileLikeSource : public graphics::BmpSource {
public:
    FileLikeSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, std::uint8_t* out, std::uint64_t count) override {
        fuzz::Require(offset <= size_ && count <= size_ - offset, "reads inside the file");
        if (reads_ == 0)
            fuzz::Require(offset == 0 && count == std::min<std::uint64_t>(size_, graphics::kBmpHeadBytes),
                          "the head first");
        fuzz::Require(++reads_ <= 2, "the head, then the pixel data, nothing more");
        if (count > 0) std::memcpy(out, data_ + offset, static_cast<std::size_t>(count));
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    int reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FileLikeSource source(data, size);
    try {
        Check(graphics::ReadBmp(source, fuzz::kBmpBudget));
    } catch (const graphics::InvalidPictureError& e) {
        fuzz::Require(std::strcmp(e.what(), graphics::kInvalidBitmapMessage) == 0,
                      "only \"Bitmap image is not valid\"");
    }
    return 0;
}
