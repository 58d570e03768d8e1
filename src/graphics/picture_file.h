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

// How a picture file is read.
enum class FileReading {
    // Into memory when it has up to PictureFile::kWholeFileLimit bytes, else pulled.
    WholeWhenSmall,
    // Always pulled through a small buffer: nothing the size of the file is taken.
    Pulled,
};

// A picture file being read. A file of up to kWholeFileLimit bytes is read into
// memory and closed at once (unless it is to be pulled); any other stays open, and
// the reader pulls its bytes as it needs them (Rewind, Read) until it is closed. A
// pulled file can be shut for the time being and opened again by its path.
class PictureFile {
public:
    static constexpr std::uint64_t kWholeFileLimit = std::uint64_t{64} << 20;

    // Opens the file; throws base::FileOpenError.
    static PictureFile Open(const std::string& path, FileReading reading = FileReading::WholeWhenSmall);
    // A file already in memory.
    explicit PictureFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool InMemory() const { return path_.empty(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Back to the start of a file that stayed open; false when it cannot be moved
    // there (or is not open).
    bool Rewind();
    // The next bytes of a file that stayed open; 0 at its end, or when it cannot be read.
    std::size_t Read(std::uint8_t* buffer, std::size_t size) noexcept;
    // Lets go of the bytes and the file.
    void Close();

    // Shuts a pulled file but remembers its path (a file in memory is kept as it is).
    void Shut();
    // True while the bytes can be read again: in memory, open, or shut with its path.
    bool CanReadAgain() const { return !bytes_.empty() || handle_.Valid() || !path_.empty(); }
    // True while a pulled file is shut, its path kept.
    bool IsShut() const { return !handle_.Valid() && !path_.empty(); }
    // The path of a pulled file (empty for one in memory).
    const std::string& Path() const { return path_; }
    // Opens a shut file again by its path, at its start; throws base::FileOpenError.
    void Reopen();

private:
    PictureFile() = default;
    std::vector<std::uint8_t> bytes_;
    base::FileHandle handle_;
    std::string path_;  // of a file pulled, not held in memory
};

}  // namespace graphics
