#include "graphics/picture.h"

#include <utility>

#include "graphics/wic_codecs.h"

namespace graphics {
namespace {

TickSource g_tickSource;

}  // namespace

DWORD TickCount() { return g_tickSource ? g_tickSource() : GetTickCount(); }

void SetTickSource(TickSource source) { g_tickSource = std::move(source); }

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

InvalidPictureError UnknownExtensionError(const std::string& path) {
    return InvalidPictureError("Unknown picture file extension (." + FileExtension(path) + ")");
}

}  // namespace graphics
