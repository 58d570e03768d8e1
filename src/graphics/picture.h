// The picture kinds the picture view and the wallpaper share: what a picture does,
// which kind a file holds, and loading one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/picture_error.h"
#include "graphics/stretch_dib.h"

namespace graphics {

// Called by a decoding picture when the view should show the rows decoded so far.
using RedrawRequest = std::function<void()>;

// The system tick count as the incremental display reads it; tests slow it down. Empty:
// GetTickCount.
using TickSource = std::function<DWORD()>;
// Asked while a picture is prepared on another thread: true ends that work with
// DecodeCancelled. It must not throw.
using CancelCheck = std::function<bool()>;
// The source's tick, or GetTickCount's when the source is empty.
DWORD TickCount(const TickSource& source);

// A picture is used by one thread at a time: loaded with its options as a value (which
// it keeps), then drawn, decoded and switched (SetSmoothing, SetTickSource) by the thread
// that shows it.
class Picture {
public:
    virtual ~Picture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture scaled into dest, as Drawing() says. A JPEG is decoded at its
    // first draw.
    virtual void Draw(HDC dc, const RECT& dest) = 0;
    // What a picture that decodes at its first draw calls while it decodes, to have
    // the rows decoded so far shown (empty: nothing before the decode ends). Takes
    // effect at the next decode. A picture that is whole once loaded never asks.
    virtual void SetIncrementalRedraw(RedrawRequest) {}
    // The clock that paces those redraws (empty: GetTickCount). Takes effect at the
    // next decode; a picture that is whole once loaded never reads it.
    virtual void SetTickSource(TickSource) {}
    // Does now, on the calling thread, what the first draw into dest would do besides
    // painting (a JPEG decodes for that target, a reduced picture makes its averaged
    // copy), so that the draw then only paints: the read-ahead of the next picture.
    // `cancelled` is asked as it goes (a JPEG: between strips of rows) and ends the work
    // with DecodeCancelled, the picture as undecoded as before. Throws what that draw
    // would (a JPEG's decoding error, after which it counts as decoded).
    virtual void Prepare(const RECT& dest, const CancelCheck& cancelled) {
        (void)dest;
        (void)cancelled;
    }
    // The bytes of decoded pixels the picture holds once drawn into dest (a JPEG: at
    // the scale it decodes at for that target), its averaged copy not counted.
    virtual std::uint64_t PixelBytes(const RECT& dest) const {
        (void)dest;
        return 0;
    }

    // How the picture is drawn: the smoothing and screen depth it was made with. The
    // screen depth stays (a JPEG decodes for it); smoothing counts from the next draw.
    const DrawOptions& Drawing() const { return drawing_; }
    void SetSmoothing(bool on) { drawing_.smoothing = on; }

protected:
    Picture() = default;
    explicit Picture(const DrawOptions& drawing) : drawing_(drawing) {}

private:
    DrawOptions drawing_;
};

// The text after the last dot of the path's file name; "" when the name has no dot.
std::string FileExtension(const std::string& path);

// Which picture a file holds, by its extension (PictureFormats::KindOf).
enum class PictureKind { None, Bitmap, Jpeg, System };

// Which files are pictures, and of which kind, by their extension: the one rule for the
// folder walk, the folder watch, the loader and the wallpaper alike. A value, cheap to
// copy: the window thread settles it and hands a copy to each walk, watch and load.
// The system decoders' extensions it holds are asked once, by WithSystemFormats on the
// window thread, and never change after, so any thread reads a copy (a watch's worker
// among them) without asking the system or touching what another thread writes.
class PictureFormats {
public:
    // JPEG and BMP alone, the system's decoders not asked.
    PictureFormats() = default;
    // A copy with the system's formats (the option "Все форматы изображений") switched
    // on or off. Switched on while the decoders have not been asked for this value
    // (nor for the one it was copied from), asks them now (AskSystemDecoderExtensions),
    // on the calling thread, which must have initialised COM: the window thread. Off
    // keeps what was asked, for the next switch on.
    PictureFormats WithSystemFormats(bool on) const;

    bool SystemFormats() const { return systemFormats_; }
    // The decoders' extensions as asked (AskSystemDecoderExtensions), on or off; empty
    // before they were.
    const std::vector<std::string>& SystemExtensions() const;

    // "bmp" a bitmap; "jpg" and "jpeg" a JPEG; with the system's formats on, an
    // extension of an installed system decoder a picture of the system's formats;
    // anything else none. ASCII letters in any case.
    PictureKind KindOf(const std::string& path) const;
    bool IsPictureName(const std::string& path) const { return KindOf(path) != PictureKind::None; }

private:
    bool systemFormats_ = false;
    // Never changed once made: copies share it, on any thread.
    std::shared_ptr<const std::vector<std::string>> systemExtensions_;
};

// "Unknown picture file extension (.%s)" for a path whose kind is none.
InvalidPictureError UnknownExtensionError(const std::string& path);

// How a picture is loaded and drawn: what the window thread settles (its options and
// the screen depth the picture view read) and hands, as a value, to each load; the
// picture keeps what it draws with. A load on another thread reads only its copy.
struct PictureOptions {
    // Which files are read, and by which reader.
    PictureFormats formats;
    // Smoothing and the screen depth (a JPEG loaded with smoothing on is pulled from
    // its file, not read whole; see JpegPicture::LoadFromFile).
    DrawOptions drawing;
    // The incremental display's clock for a JPEG (empty: GetTickCount).
    TickSource clock;
};

// Creates the picture kind the extension names (options.formats.KindOf) and reads the
// file into it, drawn with options.drawing; a picture of the system's formats is
// composed over `background` (LoadSystemPicture). Throws UnknownExtensionError for
// another extension, and whatever the reader throws. An event given as `cancel` ends
// the wait for a decoding process with DecodeCancelled once set (a read-ahead thrown
// away). (In load_picture.cpp, above the picture kinds.)
std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, const PictureOptions& options,
                                             COLORREF background = RGB(0, 0, 0), HANDLE cancel = nullptr);

}  // namespace graphics
