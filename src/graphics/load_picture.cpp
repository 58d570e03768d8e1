// The one place that knows every picture kind: above them all, so that the picture
// interface itself stays below them.
#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/wic_picture.h"

namespace graphics {

std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, const PictureOptions& options,
                                             COLORREF background, HANDLE cancel) {
    switch (options.formats.KindOf(path)) {
    case PictureKind::Bitmap: return Bitmap::LoadFromFile(path, options.drawing);
    case PictureKind::Jpeg: {
        std::unique_ptr<JpegPicture> picture = JpegPicture::LoadFromFile(path, options.drawing);
        picture->SetTickSource(options.clock);
        return picture;
    }
    case PictureKind::System: {
        DecodeOptions decoding;
        decoding.cancel = cancel;
        return LoadSystemPicture(path, background, options.drawing, kPixelBudget, decoding);
    }
    case PictureKind::None: break;
    }
    throw UnknownExtensionError(path);
}

}  // namespace graphics
