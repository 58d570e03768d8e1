// Memory for the rows of a decoded picture. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

// A block of bytes for a decoded picture's rows, handed out without being cleared:
// the decoder writes every byte of it. The block a picture gives back is kept for the
// next picture that needs about as much (no more, and at most a quarter less), so a
// slideshow of pictures of one camera reuses memory the system has already handed
// over instead of taking fresh pages for every picture. At most one block is kept;
// a request it does not suit frees it first.
class PixelMemory {
public:
    PixelMemory() = default;
    // A block of `size` bytes. Throws std::bad_alloc.
    static PixelMemory Take(std::size_t size);

    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory() { Release(); }

    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return data_ == nullptr; }
    // Gives the block back (to be kept for the next picture).
    void Release() noexcept;

    // Frees the block kept for the next picture, if any.
    static void FreeKept() noexcept;

private:
    PixelMemory(std::uint8_t* data, std::size_t size, std::size_t capacity)
        : data_(data), size_(size), capacity_(capacity) {}
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace graphics
