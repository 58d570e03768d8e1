/*
 * Builds an Exif APP1 payload in memory and splices it into a JPEG. MakeExifSegment lays out the
 * "Exif" identifier, a TIFF header and one or two directories one after another through a running
 * cursor, then trims the buffer. It records the positions of the header's link, the first
 * directory and each next-directory link so that tests can overwrite them later with Put16 and
 * Put32. WithApp1 then inserts the finished payload right after the JPEG's first two bytes.
 */
#include "exif_maker.h"

#include <cstring>

namespace testing_support {

// The segment's byte order decides which byte is low: with big-endian, 42 gives payload[at] = 0
// and payload[at + 1] = 42.
void ExifSegment::Put16(std::size_t at, std::uint16_t value) {
    payload[at + (bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(value);
    payload[at + (bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(value >> 8);
}

// Byte i of the value, value >> 8i, goes to position at + i, or at + 3 - i for big-endian, so
// 0x01020304 is written as 01 02 03 04 in "MM" order.
void ExifSegment::Put32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        payload[at + static_cast<std::size_t>(bigEndian ? 3 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

ExifSegment MakeExifSegment(const ExifFields& fields) {
    ExifSegment s;
    s.bigEndian = fields.bigEndian;
    // Sized once: the identifier, the header and at most two directories of three entries.
    s.payload.assign(6 + 8 + 2 * (2 + 3 * 12 + 4), 0);
    std::memcpy(s.payload.data(), "Exif", 4);
    // The two bytes after "Exif" stay zero from the assign above; the TIFF header starts at 6,
    // matching the default of tiff.
    std::size_t used = 6;
    const auto grow = [&used](std::size_t bytes) {
        const std::size_t at = used;
        used += bytes;
        return at;
    };
    const std::size_t header = grow(8);
    // "II" or "MM"; Put16 and Put32 follow the same flag, so every later number matches the order
    // named here.
    s.payload[header] = s.payload[header + 1] = fields.bigEndian ? 'M' : 'I';
    s.Put16(header + 2, 42);
    // Filled in only once the first directory's position is known, further down.
    s.firstDirectoryLink = header + 4;

    // Entries in tag order, as the format asks: the picture's width and height, then
    // the orientation.
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // Width 48 and height 32 as LONGs (type 4), each with a count of 1.
    std::vector<Entry> entries = {{0x0100, 4, 1, 48}, {0x0101, 4, 1, 32}};
    if (fields.orientationTag)
        entries.push_back({0x0112, fields.orientationType, fields.orientationCount, fields.orientation});
    const auto directory = [&](const std::vector<Entry>& list) {
        // The count, the 12-byte entries and a 4-byte next link, which stays zero from the assign
        // and so ends the chain unless it is written later.
        const std::size_t at = grow(2 + 12 * list.size() + 4);
        s.Put16(at, static_cast<std::uint16_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t e = at + 2 + 12 * i;
            s.Put16(e, list[i].tag);
            s.Put16(e + 2, list[i].type);
            s.Put32(e + 4, list[i].count);
            // A SHORT sits at the start of the value field.
            if (list[i].type == 3)
                s.Put16(e + 8, static_cast<std::uint16_t>(list[i].value));
            else
                s.Put32(e + 8, list[i].value);
        }
        return at;
    };
    s.firstDirectory = directory(entries);
    // The first directory starts at payload 14, so the header links to TIFF offset 8.
    s.Put32(s.firstDirectoryLink, s.Offset(s.firstDirectory));
    // With the orientation entry this is 14 + 2 + 36 = 52.
    s.firstDirectoryNext = s.firstDirectory + 2 + 12 * entries.size();
    s.lastDirectoryNext = s.firstDirectoryNext;
    if (fields.thumbnailDirectory) {
        // The thumbnail's own orientation is never the picture's.
        const std::size_t thumbnail = directory({{0x0103, 3, 1, 6}, {0x0112, 3, 1, 8}});
        // The thumbnail directory follows at 56, so the first directory's link becomes 56 - 6 =
        // 50.
        s.Put32(s.firstDirectoryNext, s.Offset(thumbnail));
        s.lastDirectoryNext = thumbnail + 2 + 2 * 12;
    }
    // Drops the unused room: 86 bytes with both directories and the orientation entry.
    s.payload.resize(used);
    return s;
}

std::vector<std::uint8_t> WithApp1(const std::vector<std::uint8_t>& jpeg, std::span<const std::uint8_t> payload) {
    // The segment length counts its own two bytes: an 86-byte payload gives 88, written as 00 58.
    const std::size_t length = payload.size() + 2;
    std::vector<std::uint8_t> out(jpeg.size() + 4 + payload.size());
    std::memcpy(out.data(), jpeg.data(), 2);  // start of image
    const std::uint8_t marker[] = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length)};
    std::memcpy(out.data() + 2, marker, sizeof marker);
    std::memcpy(out.data() + 6, payload.data(), payload.size());
    // The rest of the JPEG, its JFIF segment included, follows the new segment unchanged.
    std::memcpy(out.data() + 6 + payload.size(), jpeg.data() + 2, jpeg.size() - 2);
    return out;
}

}  // namespace testing_support
