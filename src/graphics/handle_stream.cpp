/*
 * Implements a read-only COM stream over a file handle. Each Read passes the stream's own 64-bit
 * position through an OVERLAPPED, so a clone copies the handle and position and then reads on
 * independently. Seek moves only that position; writes, resizing and region locks are refused,
 * while Commit and Revert do nothing. Objects start with one reference, count atomically, and
 * delete themselves when the last Release drops the count to zero.
 */
#include "graphics/handle_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace graphics {
namespace {

class FileHandleStream final : public IStream {
public:
    FileHandleStream(HANDLE file, std::uint64_t position) : file_(file), position_(position) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        // IStream derives from ISequentialStream and IUnknown, so the one pointer answers all
        // three.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) || IsEqualIID(id, IID_IStream)) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decremented value is kept in a local because the object may be gone once it reaches
        // zero.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // ISequentialStream
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!into && count) return STG_E_INVALIDPOINTER;
        ULONG total = 0;
        // ReadFile may return fewer bytes than asked, so reading repeats at the advanced position
        // until count is met or the file ends.
        while (total < count) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(position_);
            at.OffsetHigh = static_cast<DWORD>(position_ >> 32);
            DWORD got = 0;
            if (!ReadFile(file_, static_cast<BYTE*>(into) + total, count - total, &got, &at)) {
                // ERROR_HANDLE_EOF from a read at or past the end is a short read, not a fault.
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                if (read) *read = total;
                return STG_E_READFAULT;
            }
            if (got == 0) break;
            total += got;
            position_ += got;
        }
        if (read) *read = total;
        // S_FALSE signals that fewer than count bytes were read.
        return total == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }

    // IStream
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
        std::int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(position_); break;
        case STREAM_SEEK_END: {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(file_, &size)) return STG_E_SEEKERROR;
            base = size.QuadPart;
            break;
        }
        default: return STG_E_INVALIDFUNCTION;
        }
        // Refuses a result below zero or beyond INT64_MAX: from base 10, a move of -20 fails.
        // Seeking past the end is allowed; later reads then return 0 bytes.
        if ((move.QuadPart < 0 && base < -move.QuadPart) || (move.QuadPart > 0 && base > INT64_MAX - move.QuadPart))
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::uint64_t>(base + move.QuadPart);
        if (now) now->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!to) return STG_E_INVALIDPOINTER;
        BYTE buffer[16384];
        std::uint64_t done = 0, put = 0;
        HRESULT result = S_OK;
        while (done < count.QuadPart) {
            ULONG got = 0;
            result =
                Read(buffer, static_cast<ULONG>(std::min<std::uint64_t>(sizeof buffer, count.QuadPart - done)), &got);
            // A short read returns S_FALSE and the loop goes on; the next read then gets 0 bytes
            // and ends it.
            if (FAILED(result) || got == 0) break;
            done += got;
            ULONG wrote = 0;
            result = to->Write(buffer, got, &wrote);
            put += wrote;
            if (FAILED(result)) break;
        }
        if (read) read->QuadPart = done;
        if (written) written->QuadPart = put;
        // An S_FALSE from the last short read is reported as S_OK.
        return FAILED(result) ? result : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size)) return STG_E_ACCESSDENIED;
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
        stat->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = new (std::nothrow) FileHandleStream(file_, position_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    // A private destructor keeps deletion inside Release.
    ~FileHandleStream() = default;

    HANDLE file_;
    std::uint64_t position_;
    // Starts at 1 for the reference the creator receives.
    std::atomic<ULONG> references_{1};
};

}  // namespace

base::ComPointer<IStream> StreamOnFileHandle(HANDLE file) {
    return base::ComPointer<IStream>(new FileHandleStream(file, 0));
}

}  // namespace graphics
