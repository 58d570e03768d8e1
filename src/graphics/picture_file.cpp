// Reading picture files: whole, their start, at any place, or as a decoder pulls them.
#include "graphics/picture_file.h"

#include <algorithm>
#include <utility>

#include "base/exception.h"
#include "base/wide_path.h"

namespace graphics {

namespace {

// Opens a file for reading with writing by others shut out; base::FileOpenError.
base::FileHandle OpenForReading(const std::string& path) {
    // FILE_SHARE_READ alone lets others read but not write or delete while the handle is open.
    base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) throw base::FileOpenError(path);
    return file;
}

std::uint64_t SizeOf(const base::FileHandle& file, const std::string& path) {
    LARGE_INTEGER size{};
    // A negative size is treated like a failure to open.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) throw base::FileOpenError(path);
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Reads up to count bytes from where the file stands, in pieces a DWORD can count;
// fewer when the file ends first. False on a read error.
bool ReadUpTo(const base::FileHandle& file, std::uint8_t* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    while (done < count) {
        const std::size_t left = count - done;
        // Each ReadFile asks for at most 0x40000000 bytes so the count fits a DWORD; a larger
        // request loops over several reads.
        const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer + done, want, &got, nullptr)) return false;
        // Zero bytes read means the end of the file; the loop stops with done below count and
        // still reports success.
        if (got == 0) break;
        done += got;
    }
    return true;
}

std::vector<std::uint8_t> ReadStart(const base::FileHandle& file, const std::string& path, std::uint64_t maxBytes) {
    // ReadWholeFile passes UINT64_MAX, so the minimum is then the file's own size.
    const std::uint64_t size = std::min(SizeOf(file, path), maxBytes);
    std::vector<std::uint8_t> bytes;
    // Where size_t is narrower than 64 bits, a size it cannot hold fails as an open error instead
    // of being truncated.
    if (size > bytes.max_size()) throw base::FileOpenError(path);
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    if (!ReadUpTo(file, bytes.data(), bytes.size(), done)) throw base::FileOpenError(path);
    bytes.resize(done);  // the file shrank meanwhile
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) { return ReadFileStart(path, UINT64_MAX); }

std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::uint64_t maxBytes) {
    return ReadStart(OpenForReading(path), path, maxBytes);
}

ReadOnlyFile ReadOnlyFile::Open(const std::string& path) {
    base::FileHandle file = OpenForReading(path);
    const std::uint64_t size = SizeOf(file, path);
    return ReadOnlyFile(path, std::move(file), size);
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t count) {
    // Written as count > size_ - offset so that offset + count cannot overflow; size_ is the
    // length at opening, so bytes appended later are out of range.
    if (offset > size_ || count > size_ - offset) return false;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_.Get(), position, nullptr, FILE_BEGIN)) throw base::FileOpenError(path_);
    std::size_t done = 0;
    if (!ReadUpTo(handle_, buffer, static_cast<std::size_t>(count), done)) throw base::FileOpenError(path_);
    // False when the file ended before count bytes, as when it shrank since opening.
    return done == count;
}

PictureFile PictureFile::Open(const std::string& path, FileReading reading) {
    base::FileHandle file = OpenForReading(path);
    PictureFile picture;
    // A small file is read here and its handle closes when `file` goes out of scope; an empty file
    // ends with no bytes and no path, so CanReadAgain is false for it.
    if (reading == FileReading::WholeWhenSmall && SizeOf(file, path) <= kWholeFileLimit) {
        picture.bytes_ = ReadStart(file, path, kWholeFileLimit);
    } else {
        picture.handle_ = std::move(file);
        picture.path_ = path;
    }
    return picture;
}

void PictureFile::Shut() { handle_.Reset(); }

void PictureFile::Reopen() {
    // Nothing to do while still open, or for a file held in memory, which has no path.
    if (handle_ || path_.empty()) return;
    handle_ = OpenForReading(path_);
}

bool PictureFile::Rewind() {
    return handle_ && SetFilePointerEx(handle_.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != FALSE;
}

std::size_t PictureFile::Read(std::uint8_t* buffer, std::size_t size) noexcept {
    if (!handle_) return 0;
    std::size_t done = 0;
    // A read error is not reported; the bytes read before it are returned, possibly zero.
    ReadUpTo(handle_, buffer, size, done);
    return done;
}

void PictureFile::Close() {
    // Afterwards InMemory is true and CanReadAgain false: nothing is left to read.
    bytes_ = {};
    handle_.Reset();
    path_.clear();
}

}  // namespace graphics
