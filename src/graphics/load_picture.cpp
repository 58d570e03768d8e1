#include <cctype>

#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"

namespace graphics {

std::unique_ptr<Picture> LoadPictureFromFile(const std::string& path) {
    std::string name = path.substr(path.find_last_of('\\') + 1);
    size_t dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::string lower;
    for (char c : ext) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "bmp") return Bitmap::LoadFromFile(path);
    if (lower == "jpg" || lower == "jpeg") return JpegPicture::LoadFromFile(path);
    throw InvalidPictureError("Unknown picture file extension (." + ext + ")");
}

}  // namespace graphics
