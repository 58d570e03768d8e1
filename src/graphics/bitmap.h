// The bitmap picture: a BMP file read by our own reader into a DIB that keeps the
// file's pixel format and colour table, and the writer of BMP files.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/bmp_reader.h"
#include "graphics/dib_view.h"
#include "graphics/picture.h"
#include "graphics/stretch_dib.h"

namespace graphics {

class Bitmap : public Picture {
public:
    // Takes over a DIB in the normal form FromBytes produces: a 40-byte
    // BITMAPINFOHEADER, BI_RGB or BI_BITFIELDS (three masks after the header), the
    // colour table of biClrUsed entries, rows of biSizeImage bytes. Drawn as `drawing`
    // says (every maker below takes it too: plain stretching on a true-colour screen
    // unless given).
    explicit Bitmap(Dib dib, const DrawOptions& drawing = {});

    // Reads a BMP file held in memory with ReadBmp (which says what is accepted).
    // The result is always an uncompressed bottom-up DIB of the file's own bit
    // depth, with its colour table (RGBQUAD entries) or bit masks. Throws
    // InvalidPictureError("Bitmap image is not valid") for anything else.
    static std::unique_ptr<Bitmap> FromBytes(const std::vector<std::uint8_t>& file, const DrawOptions& drawing = {});

    // Reads the file as FromBytes reads its bytes, but where it lies: the headers
    // first, then only the pixel bytes they promise, the rows straight into the DIB
    // (ReadOnlyFile: base::FileOpenError when it cannot be opened or read). A file
    // longer than the pixel budget and 64 KiB is seen only that far.
    static std::unique_ptr<Bitmap> LoadFromFile(const std::string& path, const DrawOptions& drawing = {});

    int Width() const override;
    int Height() const override;
    void Draw(HDC dc, const RECT& dest) override;
    void Prepare(const RECT& dest, const CancelCheck& cancelled) override;
    std::uint64_t PixelBytes(const RECT& dest) const override;

    const Dib& GetDib() const { return dib_; }
    int BitsPerPixel() const;
    // BI_RGB or BI_BITFIELDS.
    DWORD Compression() const;
    // Red, green and blue masks; meaningful when Compression() is BI_BITFIELDS.
    std::array<DWORD, 3> BitMasks() const;
    // The colour table, empty for pictures above 8 bits per pixel.
    std::vector<RGBQUAD> ColorTable() const;

private:
    // The DIB in its normal form for what ReadBmp read.
    static std::unique_ptr<Bitmap> FromImage(BmpImage image, const DrawOptions& drawing);
    const BITMAPINFOHEADER& Header() const;
    Dib dib_;
    SmoothedCopy smoothed_;
};

// Writes a DIB as a BMP file: the 14-byte file header, a 40-byte BITMAPINFOHEADER
// (positive height, bottom row first), the three masks for bit fields, the colour
// table when there is one, then the rows padded to 4 bytes. The DIB may carry a
// larger header or top-down rows; it must be uncompressed or bit fields. Throws
// InvalidPictureError for a DIB it cannot write.
std::vector<std::uint8_t> EncodeBmp(const Dib& dib);

// What EncodeBmp writes before the rows: the file header, the information header,
// the masks and the colour table, for a DIB with this BITMAPINFO (its rows are not
// needed). Throws InvalidPictureError as EncodeBmp does.
std::vector<std::uint8_t> EncodeBmpHeaders(std::span<const std::uint8_t> info);

}  // namespace graphics
