// Pictures turned into BMP files, as desktop mode hands them to the system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "graphics/dib_view.h"
#include "graphics/picture.h"

namespace graphics {

// A BMP file is written under its path followed by this until it is complete.
inline constexpr const char* kTemporarySuffix = ".tmp";

// While one lives, the conversions of its thread (ConvertToBmpFile, WriteBmpFile) ask
// `cancelled` before each strip they write, and end with DecodeCancelled (their
// temporary file removed) once it says so: a conversion made ahead and thrown away
// ends within one strip. Per thread; scopes do not nest.
class ConversionCancelScope {
public:
    explicit ConversionCancelScope(std::function<bool()> cancelled);
    ~ConversionCancelScope();
    ConversionCancelScope(const ConversionCancelScope&) = delete;
    ConversionCancelScope& operator=(const ConversionCancelScope&) = delete;
};

// The most pixels a converted picture needs across and down.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the picture at picturePath by its extension, as the window does
// (options.formats; the file opened for reading with writing by others shut out), and
// writes it to bmpPath as a BMP file: a 14-byte file header, a 40-byte information
// header with a positive height, the colour table, then the rows bottom-up, each
// padded with zero bytes to 4. A JPEG decodes with the window's settings
// (DecodeJpeg): to 24 bits per pixel, or to 8 bits with at most 236 colours from
// libjpeg's quantiser when it is greyscale or the screen (options.drawing.screenBits)
// has 8 bits per pixel or fewer; its rows go straight into the file. A BMP picture
// keeps its own pixel format, masks and colour table (EncodeBmp); its rows go out a
// strip at a time, so the conversion holds no second copy of them. A picture of the system's formats
// (PictureKind::System) is read as LoadSystemPicture reads it, composed over black,
// and written at 24 bits per pixel the same way.
//
// With `largest`, on a screen of more than 8 bits per pixel, a picture wider or taller
// than that is written reduced instead: min(its width, largest.width) by min(its
// height, largest.height), each pixel the average of the picture's pixels under it
// (weighted by how much of each it covers), 24 bits per pixel, no colour table. A
// JPEG is first decoded at libjpeg's smallest scale (1/2, 1/4, 1/8) that still covers
// that size. Smaller pictures, and every picture without `largest` or on a palette
// screen, are written as above.
//
// The file is written under a temporary name beside bmpPath and takes bmpPath's
// place only once complete: after a failure the file that was there stays as it
// was, and nothing half-written is left behind.
//
// Throws base::FileOpenError (picturePath), JpegError, InvalidPictureError, and
// base::FileCreateError (bmpPath) when the BMP file cannot be created, written or put
// in place. A bmpPath that names a folder, or lies in a folder where no file can be
// created, is found after the picture's file and header are read but before its
// pixels are decoded. Of options, only the formats and the screen depth count.
void ConvertToBmpFile(const std::string& picturePath, const std::string& bmpPath, const PictureOptions& options,
                      std::optional<PixelSize> largest = std::nullopt);

// Writes pixels held whole as a BMP file, the way ConvertToBmpFile writes a picture
// at full size: the file header, the DIB's own BITMAPINFO (EncodeBmpHeaders), then
// the rows bottom-up a strip at a time, each padded with zero bytes to 4; under the
// temporary name, put in bmpPath's place once complete. Throws InvalidPictureError
// for a DIB that is not well formed, and base::FileCreateError (bmpPath) as
// ConvertToBmpFile does.
void WriteBmpFile(const DibView& dib, const std::string& bmpPath);

}  // namespace graphics
