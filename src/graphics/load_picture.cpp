// The one place that knows every picture kind: above them all, so that the picture
// interface itself stays below them.
#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/wic_picture.h"

namespace graphics {

std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, COLORREF background) {
    switch (PictureKindOf(path)) {
    case PictureKind::Bitmap: return Bitmap::LoadFromFile(path);
    case PictureKind::Jpeg: return JpegPicture::LoadFromFile(path);
    case PictureKind::System: return LoadSystemPicture(path, background);
    case PictureKind::None: break;
    }
    throw UnknownExtensionError(path);
}

}  // namespace graphics
