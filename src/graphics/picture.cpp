/*
 * Provides the tick clock with its GetTickCount fallback, reads a path's extension, and decides a
 * picture's kind from it through PictureFormats. KindOf lowercases the extension, checks the
 * built-in BMP and JPEG names first, and only then, with the system formats on, searches the
 * shared list of system decoder extensions.
 */
#include "graphics/picture.h"

#include <algorithm>
#include <utility>

#include "graphics/wic_codecs.h"

namespace graphics {
namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

DWORD TickCount(const TickSource& source) { return source ? source() : GetTickCount(); }

std::string FileExtension(const std::string& path) {
    // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // the name: "C:\pics\a.JPG" gives "a.JPG", then "JPG".
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

PictureFormats PictureFormats::WithSystemFormats(bool on) const {
    PictureFormats formats = *this;
    formats.systemFormats_ = on;
    // Asks the system only when no list is held yet, so switching off and on again reuses the list
    // already asked.
    if (on && !formats.systemExtensions_)
        formats.systemExtensions_ = std::make_shared<const std::vector<std::string>>(AskSystemDecoderExtensions());
    return formats;
}

const std::vector<std::string>& PictureFormats::SystemExtensions() const {
    static const std::vector<std::string> none;
    return systemExtensions_ ? *systemExtensions_ : none;
}

PictureKind PictureFormats::KindOf(const std::string& path) const {
    const std::string ext = LowerAscii(FileExtension(path));
    if (ext == "bmp") return PictureKind::Bitmap;
    if (ext == "jpg" || ext == "jpeg") return PictureKind::Jpeg;
    // binary_search needs the list in ascending order; an empty extension never reaches it.
    if (!ext.empty() && systemFormats_ && systemExtensions_ &&
        std::binary_search(systemExtensions_->begin(), systemExtensions_->end(), ext))
        return PictureKind::System;
    return PictureKind::None;
}

InvalidPictureError UnknownExtensionError(const std::string& path) {
    return InvalidPictureError("Unknown picture file extension (." + FileExtension(path) + ")");
}

}  // namespace graphics
