#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/wic_codecs.h"
#include "graphics/wic_picture.h"

namespace graphics {

std::string FileExtension(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

PictureKind PictureKindOf(const std::string& path) {
    std::string ext = FileExtension(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "bmp") return PictureKind::Bitmap;
    if (ext == "jpg" || ext == "jpeg") return PictureKind::Jpeg;
    if (!ext.empty() && SystemCodecsInUse() && IsSystemDecoderExtension(ext)) return PictureKind::System;
    return PictureKind::None;
}

std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path, COLORREF background) {
    switch (PictureKindOf(path)) {
    case PictureKind::Bitmap: return Bitmap::LoadFromFile(path);
    case PictureKind::Jpeg: return JpegPicture::LoadFromFile(path);
    case PictureKind::System: return LoadSystemPicture(path, background);
    case PictureKind::None: break;
    }
    throw UnknownExtensionError(path);
}

InvalidPictureError UnknownExtensionError(const std::string& path) {
    return InvalidPictureError("Unknown picture file extension (." + FileExtension(path) + ")");
}

}  // namespace graphics
