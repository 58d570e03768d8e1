// The JPEG picture: the whole file stays in memory, only its header is read at
// load, and libjpeg decodes the pixels at the first draw (or an explicit Decode).
// The decoded DIB then serves every later draw; a new load is a new object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/picture.h"

namespace graphics {

class JpegPicture : public Picture {
public:
    // Keeps the file and reads its header (size, colour space). Throws JpegError with
    // libjpeg's message code when libjpeg rejects the header (not a JPEG, empty,
    // cut before the image data, unsupported frame, ...). Warnings are ignored.
    static std::unique_ptr<JpegPicture> FromBytes(std::vector<std::uint8_t> file);
    // ReadWholeFile (base::FileOpenError), then FromBytes.
    static std::unique_ptr<JpegPicture> LoadFromFile(const std::string& path);

    ~JpegPicture() override;
    JpegPicture(const JpegPicture&) = delete;
    JpegPicture& operator=(const JpegPicture&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // One colour component in the file (a greyscale JPEG).
    bool Greyscale() const { return greyscale_; }

    // Decodes at the first call (Decode), then stretches the DIB into dest. When that
    // decode fails, the rows decoded so far are drawn first and then JpegError goes out;
    // later draws show the same rows without an error. Called while the picture is
    // decoding (from a redraw request) it draws the rows decoded so far and returns.
    void Draw(HDC dc, const RECT& dest) override;

    // Decodes the whole picture once, at full size with the floating-point IDCT and
    // block smoothing: 24 bits per pixel (BGR, bottom-up rows), or 8 bits with a
    // colour table of at most 236 entries chosen by libjpeg's quantiser when
    // ScreenBitsPerPixel() is 8 or less (also for greyscale pictures when
    // SetGreyscaleTo8Bit is on). The DIB is allocated zero-filled before the first
    // row comes. When libjpeg gives up (error_exit) this throws JpegError with its message
    // code; the rows decoded until then stay, the rest stays zero, and the picture
    // counts as decoded: later calls neither decode nor throw. Does nothing once
    // decoded, or when called during the decode itself.
    // An exception from the redraw request ends the decode and leaves the picture
    // undecoded (the next call starts over); that exception goes on.
    void Decode();

    // True once a decode has ended, completely or with an error.
    bool Decoded() const { return decoded_; }
    // True when the decode ended with an error.
    bool DecodeFailed() const { return failed_; }
    // Rows of the DIB that hold decoded pixels, counted from the top of the picture.
    int RowsDecoded() const { return rowsDecoded_; }
    // The decoded (or decoding) pixels; empty before the first decode starts.
    const Dib& GetDib() const { return dib_; }

    // While decoding, libjpeg's progress reports may ask for a redraw of the rows
    // decoded so far: at most one report per 500 ms of TickCount() (the first
    // progress call of a decode only starts that clock), only when the whole
    // percentage of work done has changed since the last report, and a redraw only
    // when at least 4 rows came since the previous report. When set, each such
    // request calls redraw (which may call Draw on this picture); when empty, nothing
    // is drawn before the decode ends. Takes effect at the next decode.
    void SetIncrementalRedraw(RedrawRequest redraw) { redraw_ = std::move(redraw); }

    // Greyscale pictures decode to 8 bits with a palette of greys (at most 236) on
    // every screen, as a wallpaper file wants them; off by default, when they decode
    // like colour pictures.
    void SetGreyscaleTo8Bit(bool on) { greyscaleTo8Bit_ = on; }

private:
    struct Decoder;
    friend struct Decoder;

    JpegPicture(std::vector<std::uint8_t> file, int width, int height, bool greyscale);

    std::vector<std::uint8_t> file_;
    int width_;
    int height_;
    bool greyscale_;
    Dib dib_;
    int rowsDecoded_ = 0;
    bool decoded_ = false;
    bool failed_ = false;
    bool decoding_ = false;
    bool greyscaleTo8Bit_ = false;
    RedrawRequest redraw_;
};

}  // namespace graphics
