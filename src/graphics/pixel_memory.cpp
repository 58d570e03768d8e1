/*
 * Hands out blocks for picture rows and keeps at most one given-back block in a process-wide slot
 * guarded by a mutex. Take reuses that block when it suits the request and otherwise frees it
 * before allocating. Release moves a block into the slot and deletes whatever block was there.
 * Blocks move but are never copied.
 */
#include "graphics/pixel_memory.h"

#include <mutex>
#include <utility>

namespace graphics {
namespace {

struct Kept {
    std::mutex lock;
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;
};

Kept& TheKept() {
    static Kept kept;
    return kept;
}

}  // namespace

PixelMemory PixelMemory::Take(std::size_t size) {
    Kept& kept = TheKept();
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        // Reused only when the kept capacity is at least the request and exceeds it by no more
        // than a quarter; the first test keeps the subtraction from wrapping. With capacity 1000,
        // 800 is reused (200 ≤ 250) and 700 is not (300 > 250).
        if (kept.data && kept.capacity >= size && kept.capacity - size <= kept.capacity / 4) {
            PixelMemory block(std::exchange(kept.data, nullptr), size, kept.capacity);
            kept.capacity = 0;
            return block;
        }
    }
    // Not suited: freed before the new block is taken, so that the two are never held
    // together.
    FreeKept();
    // A zero-byte request still gets one byte, so Data is non-null and Empty stays false.
    const std::size_t capacity = size > 0 ? size : 1;
    return PixelMemory(new std::uint8_t[capacity], size, capacity);
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void PixelMemory::Release() noexcept {
    if (!data_) return;
    std::uint8_t* old = nullptr;
    {
        Kept& kept = TheKept();
        std::lock_guard<std::mutex> hold(kept.lock);
        // The displaced block is deleted after the lock is dropped, so the freeing is not done
        // under the lock.
        old = std::exchange(kept.data, data_);
        kept.capacity = capacity_;
    }
    delete[] old;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void PixelMemory::FreeKept() noexcept {
    std::uint8_t* old = nullptr;
    {
        Kept& kept = TheKept();
        std::lock_guard<std::mutex> hold(kept.lock);
        old = std::exchange(kept.data, nullptr);
        kept.capacity = 0;
    }
    delete[] old;
}

}  // namespace graphics
