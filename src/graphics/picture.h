// The picture kinds the picture view and the wallpaper share: what a picture does,
// which kind a file holds, and loading one.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "graphics/picture_error.h"

namespace graphics {

// Called by a decoding picture when the view should show the rows decoded so far.
using RedrawRequest = std::function<void()>;

class Picture {
public:
    virtual ~Picture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture scaled into dest. A JPEG is decoded at its first draw.
    virtual void Draw(HDC dc, const RECT& dest) = 0;
    // What a picture that decodes at its first draw calls while it decodes, to have
    // the rows decoded so far shown (empty: nothing before the decode ends). Takes
    // effect at the next decode. A picture that is whole once loaded never asks.
    virtual void SetIncrementalRedraw(RedrawRequest) {}
};

// The system tick count as the incremental display reads it; tests slow it down.
using TickSource = std::function<DWORD()>;
DWORD TickCount();
void SetTickSource(TickSource source);  // empty: GetTickCount

// The text after the last dot of the path's file name; "" when the name has no dot.
std::string FileExtension(const std::string& path);

// Which picture a file holds, by its extension, ASCII letters in any case: "bmp" a
// bitmap; "jpg" and "jpeg" a JPEG; while UseSystemCodecs is on (wic_codecs.h), an
// extension of an installed system decoder a picture of the system's formats;
// anything else none. The one rule for both the folder walk and the loader.
enum class PictureKind { None, Bitmap, Jpeg, System };
PictureKind PictureKindOf(const std::string& path);
inline bool IsPictureName(const std::string& path) { return PictureKindOf(path) != PictureKind::None; }

// "Unknown picture file extension (.%s)" for a path whose kind is none.
InvalidPictureError UnknownExtensionError(const std::string& path);

// Creates the picture kind the extension names (PictureKindOf) and reads the file
// into it; a picture of the system's formats is composed over `background`
// (LoadSystemPicture). Throws UnknownExtensionError for another extension, and
// whatever the reader throws. (In load_picture.cpp, above the picture kinds.)
std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, COLORREF background = RGB(0, 0, 0));

}  // namespace graphics
