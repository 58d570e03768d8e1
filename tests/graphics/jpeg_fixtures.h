// JPEG files of pictures given pixel by pixel as colours, made with libjpeg's
// compressor (jpeg_encoder.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/canvas.h"
#include "support/jpeg_encoder.h"

namespace jpeg_fixtures {

using testing_support::Rgb;

struct EncodeOptions {
    int quality = 95;
    bool progressive = false;
    bool fullChroma = true;  // 1x1 sampling; off: libjpeg's default 2x2 chroma
};

// A JPEG file of a picture whose pixel(x, y) gives the colour; a greyscale picture
// takes its red.
inline std::vector<std::uint8_t> EncodeJpeg(int width, int height, bool greyscale,
                                            const std::function<Rgb(int, int)>& pixel, EncodeOptions options = {}) {
    return testing_support::EncodeJpeg(width, height, greyscale ? 1 : 3,
                                       [&](int y, unsigned char* row) {
                                           for (int x = 0; x < width; ++x) {
                                               const Rgb p = pixel(x, y);
                                               if (greyscale) {
                                                   row[x] = static_cast<unsigned char>(p.r);
                                               } else {
                                                   row[3 * x] = static_cast<unsigned char>(p.r);
                                                   row[3 * x + 1] = static_cast<unsigned char>(p.g);
                                                   row[3 * x + 2] = static_cast<unsigned char>(p.b);
                                               }
                                           }
                                       },
                                       {options.quality, options.progressive, options.fullChroma, {}});
}

}  // namespace jpeg_fixtures
