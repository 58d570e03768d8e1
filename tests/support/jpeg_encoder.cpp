/*
 * Encodes JPEG files with libjpeg's compressor into a buffer that the library allocates.
 * EncodeJpeg sets the colour space, applies libjpeg's defaults, then overrides them with the
 * options: quality, sampling, progression, an explicit scan script, restarts and arithmetic
 * coding. It then pulls each row from the caller's callback into one reused buffer. SolidJpeg
 * fills every row with one RGB colour.
 */
#include "jpeg_encoder.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace testing_support {

std::vector<std::uint8_t> EncodeJpeg(int width, int height, int components,
                                     const std::function<void(int y, unsigned char* row)>& fillRow,
                                     JpegOptions options) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates out with malloc; it is copied and released with std::free after
    // compression finishes.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // Must follow in_color_space, which the defaults read, and must precede every setting below,
    // which the defaults would otherwise reset.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, options.quality, TRUE);
    if (options.fullChroma)
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    // An explicit scans list is installed afterwards, so it replaces the script that this call
    // sets up.
    if (options.progressive) jpeg_simple_progression(&c);
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& scan : options.scans) {
        jpeg_scan_info info{};
        info.comps_in_scan = static_cast<int>(scan.components.size());
        for (std::size_t i = 0; i < scan.components.size() && i < MAX_COMPS_IN_SCAN; ++i)
            info.component_index[i] = scan.components[i];
        info.Ss = scan.Ss;
        info.Se = scan.Se;
        info.Ah = scan.Ah;
        info.Al = scan.Al;
        script.push_back(info);
    }
    // c.scan_info points into script, which has to stay alive until jpeg_finish_compress, so it is
    // declared in this scope.
    if (!script.empty()) {
        c.scan_info = script.data();
        c.num_scans = static_cast<int>(script.size());
    }
    c.restart_in_rows = options.restartRows;
    c.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    // One row of width × components samples, refilled by fillRow for each scanline in turn.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    while (c.next_scanline < c.image_height) {
        fillRow(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The result is copied out before the library's buffer is freed and the compressor is
    // destroyed.
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

std::vector<std::uint8_t> SolidJpeg(int width, int height, std::uint32_t colour) {
    return EncodeJpeg(width, height, 3, [&](int, unsigned char* row) {
        for (int x = 0; x < width; ++x) {
            // The low byte is red: 0x000000FF gives the pixel (255, 0, 0).
            row[3 * x] = static_cast<unsigned char>(colour);
            row[3 * x + 1] = static_cast<unsigned char>(colour >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(colour >> 16);
        }
    });
}

}  // namespace testing_support
