// Exif segments made in memory, as cameras write them, for tests, benchmarks and the
// fuzz corpus: "Exif", two zero bytes and a TIFF header with a first directory (the
// picture's, holding the orientation) and a second one (a thumbnail's). Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace testing_support {

struct ExifFields {
    std::uint32_t orientation = 1;      // the orientation tag's value
    bool bigEndian = false;             // "MM" byte order instead of "II"
    std::uint16_t orientationType = 3;  // SHORT; LONG is 4
    std::uint32_t orientationCount = 1;
    bool thumbnailDirectory = true;  // a second directory linked after the first
    bool orientationTag = true;      // false: the first directory has no orientation
};

// The payload of an APP1 segment and where the parts that tests damage lie in it.
struct ExifSegment {
    std::vector<std::uint8_t> payload;
    bool bigEndian = false;
    std::size_t tiff = 6;                // the TIFF header; offsets inside count from here
    std::size_t firstDirectoryLink = 0;  // the header's 4-byte offset of the first directory
    std::size_t firstDirectory = 0;      // the first directory's entry count
    std::size_t firstDirectoryNext = 0;  // the first directory's link to the next one
    std::size_t lastDirectoryNext = 0;   // the last directory's link (0: the end)

    // Writes a TIFF offset or number at payload position at, in the segment's byte order.
    void Put32(std::size_t at, std::uint32_t value);
    void Put16(std::size_t at, std::uint16_t value);
    // The TIFF offset of a payload position.
    std::uint32_t Offset(std::size_t at) const { return static_cast<std::uint32_t>(at - tiff); }
};

ExifSegment MakeExifSegment(const ExifFields& fields = {});

// The JPEG file with an APP1 segment of this payload right after its start-of-image
// marker (before its JFIF segment, as cameras place it).
std::vector<std::uint8_t> WithApp1(const std::vector<std::uint8_t>& jpeg, std::span<const std::uint8_t> payload);

}  // namespace testing_support
