// An owner for one COM interface pointer: Release when it goes, on every path out of
// a scope, exceptions included. It moves and never copies, so a pointer has exactly
// one owner and is released once.
#pragma once

#include <unknwn.h>

#include <utility>

namespace graphics {

template <class Interface>
class ComPointer {
public:
    ComPointer() noexcept = default;
    ComPointer(ComPointer&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPointer& operator=(ComPointer&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.pointer_, nullptr));
        return *this;
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() { Reset(); }

    Interface* Get() const noexcept { return pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // Releases the pointer held, if any, and takes the new one without adding a reference.
    void Reset(Interface* pointer = nullptr) noexcept {
        Interface* old = std::exchange(pointer_, pointer);
        if (old) old->Release();
    }
    // For calls that hand an interface out through a pointer: releases the one held
    // and returns where the new one goes.
    Interface** Receive() noexcept {
        Reset();
        return &pointer_;
    }
    // The same object through another of its interfaces; empty when it has none.
    template <class Other>
    ComPointer<Other> As() const noexcept {
        ComPointer<Other> other;
        if (pointer_) pointer_->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(other.Receive()));
        return other;
    }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace graphics
