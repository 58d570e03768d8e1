/*
 * Draws a picture into a canvas prefilled with kBackground and returns its pixels, and formats
 * colours as hex text for test messages.
 */
#include "bmp_fixtures.h"

#include <cstdio>

#include "support/canvas.h"

namespace bmp_fixtures {

Image Render(graphics::Picture& picture, int width, int height, const RECT& dest) {
    testing_support::Canvas canvas(width, height, testing_support::RgbOf(kBackground));
    picture.Draw(canvas.Dc(), dest);
    return Image{width, height, canvas.Pixels()};
}

Image Render(graphics::Picture& picture) {
    return Render(picture, picture.Width(), picture.Height(), RECT{0, 0, picture.Width(), picture.Height()});
}

std::string Hex(std::uint32_t colour) {
    char text[16];
    // Zero-padded to six digits, so 0xFF prints as "0000FF"; sixteen chars hold any 32-bit value.
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace bmp_fixtures
