// The one place that knows every picture kind: above them all, so that the picture
// interface itself stays below them.
#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"

namespace graphics {

std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path) {
    switch (PictureKindOf(path)) {
    case PictureKind::Bitmap: return Bitmap::LoadFromFile(path);
    case PictureKind::Jpeg: return JpegPicture::LoadFromFile(path);
    case PictureKind::None: break;
    }
    throw UnknownExtensionError(path);
}

}  // namespace graphics
