// Reading picture files, opened for reading with writing by others shut out, by
// their wide paths (paths of any length).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"

namespace graphics {

// Reads a whole file. Throws base::FileOpenError.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The same, but of a file longer than maxBytes only its first maxBytes are read.
std::vector<std::uint8_t> ReadFileStart(const std::string& path, std::uint64_t maxBytes);

// A file read at any place.
class ReadOnlyFile {
public:
    // Throws base::FileOpenError.
    static ReadOnlyFile Open(const std::string& path);
    // Its length at the opening.
    std::uint64_t Size() const { return size_; }
    // Reads count bytes from offset into buffer. False when the file ends first;
    // throws base::FileOpenError when it cannot be read.
    bool ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint64_t count);

private:
    ReadOnlyFile(std::string path, base::FileHandle handle, std::uint64_t size)
        : path_(std::move(path)), handle_(std::move(handle)), size_(size) {}
    std::string path_;
    base::FileHandle handle_;
    std::uint64_t size_;
};

// A picture file being read. A file of up to kWholeFileLimit bytes is read into
// memory and closed at once; a larger one stays open, and the reader pulls its bytes
// as it needs them (Rewind, Read) until Close.
class PictureFile {
public:
    static constexpr std::uint64_t kWholeFileLimit = std::uint64_t{64} << 20;

    // Opens the file; throws base::FileOpenError.
    static PictureFile Open(const std::string& path);
    // A file already in memory.
    explicit PictureFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool InMemory() const { return !handle_.Valid(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Back to the start of a file that stayed open.
    void Rewind();
    // The next bytes of a file that stayed open; 0 at its end, or when it cannot be read.
    std::size_t Read(std::uint8_t* buffer, std::size_t size) noexcept;
    // Lets go of the bytes and the file.
    void Close();

private:
    PictureFile() = default;
    std::vector<std::uint8_t> bytes_;
    base::FileHandle handle_;
};

}  // namespace graphics
