// Fuzz target of the header pre-check that runs before any system codec sees a file:
// each input is a whole file. A finding is a sanitizer report (a read outside the
// input, an unsigned wrap), a timeout, or a broken promise: the verdict agrees with
// the budget for the size and depth it reports, the same bytes give the same answer,
// an unknown container is never judged, and no read asks for bytes past the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz_support.h"
#include "graphics/declared_size.h"

namespace {

void CheckWith(std::span<const std::uint8_t> file, const graphics::PixelBudget& budget) {
    int reads = 0;
    const graphics::ReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        ++reads;
        fuzz::Require(offset < file.size() && into.size() <= file.size() - offset, "reads within the file");
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), file.size() - offset));
        std::memcpy(into.data(), file.data() + offset, count);
        return count;
    };
    const graphics::DeclaredSize size = graphics::CheckDeclaredSize(read, file.size(), budget);
    fuzz::Require(reads <= 16, "at most 16 reads");
    switch (size.verdict) {
    case graphics::DeclaredVerdict::NotJudged: break;
    case graphics::DeclaredVerdict::Fits:
        fuzz::Require(size.width > 0 && size.height > 0 && size.bitsPerPixel > 0, "a judged frame has pixels");
        fuzz::Require(graphics::FitsPixelBudget(size.width, size.height, std::min(size.bitsPerPixel, 255u), budget),
                      "a frame that fits fits the budget");
        break;
    case graphics::DeclaredVerdict::PastBudget:
        fuzz::Require(!graphics::FitsPixelBudget(size.width, size.height, std::min(size.bitsPerPixel, 255u), budget),
                      "a frame past the budget does not fit it");
        break;
    }
    fuzz::Require(
        size.container != graphics::DeclaredContainer::Unknown || size.verdict == graphics::DeclaredVerdict::NotJudged,
        "an unknown container is not judged");
    const graphics::DeclaredSize again = graphics::CheckDeclaredSize(file, budget);
    fuzz::Require(again.verdict == size.verdict && again.container == size.container && again.width == size.width &&
                      again.height == size.height && again.bitsPerPixel == size.bitsPerPixel,
                  "the same answer for the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    CheckWith(file, graphics::kPixelBudget);
    CheckWith(file, fuzz::kBmpBudget);
    return 0;
}
