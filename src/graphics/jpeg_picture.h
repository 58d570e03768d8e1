// The JPEG picture: the file is kept (in memory, open when it is large, or shut with
// its path kept when it was loaded with smoothing on), only its header is read at
// load, and the decoder (jpeg_decoder.h) decodes the pixels at the first draw (or an
// explicit Decode) into a DIB that then serves every later draw; the file is let go
// once decoded. A new load is a new object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib_view.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/picture.h"
#include "graphics/picture_file.h"
#include "graphics/pixel_memory.h"

namespace graphics {

class JpegPicture : public Picture {
public:
    // Keeps the file and reads its header (size, colour space), for the screen depth
    // `drawing` names (plain stretching on a true-colour screen unless given). Throws
    // JpegError with libjpeg's message code when libjpeg rejects the header (not a
    // JPEG, empty, cut before the image data, unsupported frame, ...), and with
    // JERR_IMAGE_TOO_BIG when the picture does not fit the pixel budget even at 1/8 of
    // its size. Warnings are ignored.
    static std::unique_ptr<JpegPicture> FromBytes(std::vector<std::uint8_t> file, const DrawOptions& drawing = {});
    // PictureFile::Open (base::FileOpenError), then as FromBytes. With smooth scaling on
    // (drawing.smoothing) the file is pulled, not read whole, and shut once its header
    // is read.
    static std::unique_ptr<JpegPicture> LoadFromFile(const std::string& path, const DrawOptions& drawing = {});

    JpegPicture(const JpegPicture&) = delete;
    JpegPicture& operator=(const JpegPicture&) = delete;

    // The picture's full size as it is shown, whatever the scale it decodes at: turned
    // by its Exif orientation (sides exchanged for a photo taken upright).
    int Width() const override { return static_cast<int>(ShownSize(Turn(), header_.width, header_.height).width); }
    int Height() const override { return static_cast<int>(ShownSize(Turn(), header_.width, header_.height).height); }
    // The Exif orientation, 1 to 8 (JpegHeader::orientation), and what it does.
    int Orientation() const { return header_.orientation; }
    PixelTurn Turn() const { return TurnOf(header_.orientation); }
    // One colour component in the file (a greyscale JPEG).
    bool Greyscale() const { return header_.greyscale; }
    // The scale the picture decodes at, as in 1/n: 1, or 2, 4 or 8 for a picture
    // whose full-size pixels do not fit the budget or that smooth scaling reduced.
    int ScaleDenominator() const { return scale_; }

    // Decodes at the first call (Decode), then draws the DIB turned upright and scaled
    // into dest. With smooth scaling on (Drawing()), a picture at least twice as
    // large as dest in both directions decodes at the largest of libjpeg's scales that
    // still covers dest (SmoothingScale); the file is kept (in memory, or by its path
    // when it was loaded with smoothing on, then pulled and shut), and a later draw into
    // a target that wants more pixels (or one with smoothing off) decodes again at the
    // scale that target wants, unless a shut file is gone or now holds another
    // picture. Width and Height stay the full size. When
    // that decode fails, the rows decoded so far are drawn first and then JpegError
    // goes out; later draws show the same rows without an error. Called while the
    // picture is decoding (from a redraw request) it draws the rows decoded so far,
    // the rest black, and returns.
    void Draw(HDC dc, const RECT& dest) override;
    // Decodes now for dest, as the first draw into dest would, asking `cancelled`
    // between strips of rows (DecodeCancelled leaves the picture undecoded). Nothing
    // once decoded for a target that wants no more pixels.
    void Prepare(const RECT& dest, const CancelCheck& cancelled) override;
    // The DIB's bytes at the scale a decode for dest chooses (reckoned from the header
    // before the decode; the decoded DIB's after it).
    std::uint64_t PixelBytes(const RECT& dest) const override;

    // Decodes the whole picture once (DecodeJpeg): 24 bits per pixel (BGR, bottom-up
    // rows), or 8 bits with a colour table of at most 236 entries chosen by libjpeg's
    // quantiser when the screen depth it was made for is 8 or less. When the decode ends with an
    // error this throws JpegError with its code; the rows decoded until then stay, the
    // rest is black, and the picture counts as decoded: later calls neither decode nor
    // throw. Running out of memory is such an error too (JERR_OUT_OF_MEMORY), final
    // like the others. Does nothing once decoded, or when called during the decode
    // itself. An exception from the redraw request ends the decode and leaves the
    // picture undecoded (the next call starts over); that exception goes on. A file
    // shut since its header was read (LoadFromFile) is opened again first; gone, or
    // holding a picture of another size, orientation or components now, it is not
    // decoded: base::FileOpenError goes out, and the picture counts as decoded with an
    // error, without pixels.
    void Decode();

    // True once a decode has ended, completely or with an error.
    bool Decoded() const { return decoded_; }
    // True when the decode ended with an error.
    bool DecodeFailed() const { return failed_; }
    // Rows of the DIB that hold decoded pixels, counted from the top of the picture.
    int RowsDecoded() const { return static_cast<int>(rowsDecoded_); }
    // The decoded (or decoding) pixels, as stored in the file, with the turn that shows
    // them upright; empty before the first decode starts.
    DibView GetDib() const;

    // While decoding, the decoder's progress reports may ask for a redraw of the rows
    // decoded so far (JpegDecodeOptions, with the tick source as the clock). When set,
    // each such request calls redraw (which may call Draw on this picture); when
    // empty, nothing is drawn before the decode ends. Takes effect at the next decode.
    void SetIncrementalRedraw(RedrawRequest redraw) override { redraw_ = std::move(redraw); }
    // The clock those reports read (TickCount); it is read during every decode,
    // whether a redraw is asked for or not. Takes effect at the next decode.
    void SetTickSource(TickSource clock) override { clock_ = std::move(clock); }

private:
    class Rows;
    friend class Rows;

    static std::unique_ptr<JpegPicture> Open(PictureFile file, const DrawOptions& drawing);
    JpegPicture(PictureFile file, const JpegHeader& header, const DrawOptions& drawing);
    // True when the file can be decoded (again): held in memory, open, or opened again
    // by its path with the same header; otherwise the file is let go for good.
    bool ReopenUnchanged();
    // Clears the rows not decoded (yet), so that a draw shows them black.
    void ClearUndecodedRows();
    // Back to no pixels at all, before a decode starts again.
    void ForgetPixels();
    // The least scale denominator a draw into dest asks for (SmoothingScale, or 1).
    int ScaleFor(const RECT& dest) const;

    PictureFile file_;
    JpegHeader header_;
    int scale_;
    int leastScale_ = 1;              // what the next decode is asked for at least
    std::vector<std::uint8_t> info_;  // BITMAPINFOHEADER and colour table
    PixelMemory bits_;
    std::uint64_t dibStride_ = 0;
    std::uint32_t dibHeight_ = 0;
    std::uint32_t rowsDecoded_ = 0;
    std::uint32_t clearFrom_ = 0;  // rows from here to the end are known to be zero
    // Rows from repeatFrom_ to the end are all repeatRow_ (the file's data had run out),
    // and are neither written nor held.
    std::uint32_t repeatFrom_ = UINT32_MAX;
    std::vector<std::uint8_t> repeatRow_;
    bool decoded_ = false;
    bool failed_ = false;
    bool decoding_ = false;
    RedrawRequest redraw_;
    TickSource clock_;
    CancelCheck cancelled_;  // set while Prepare decodes
};

// The decoder's view of a picture file: its bytes, or reads from the start of a file
// that stayed open.
JpegInput JpegInputOf(PictureFile& file);

// What of the picture decides its output beside the screen: a greyscale picture is
// decoded to 8 bits when greyscaleTo8Bit asks for it (a full-size BMP file keeps its
// grey table). Nothing for reading the header.
struct ScreenOutputOptions {
    bool greyscale = false;
    bool greyscaleTo8Bit = false;
};

// The decoder's options for a picture of a screen of screenBits bits per pixel: 8-bit
// output on screens of 8 bits per pixel or fewer, and for a greyscale picture asked
// to; no progress reports.
JpegDecodeOptions JpegOptionsForScreen(int screenBits, const ScreenOutputOptions& picture = {});

}  // namespace graphics
