#include "fixture_files.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

#include "support/test_support.h"

namespace e2e {

std::vector<std::uint8_t> SolidBmp(int width, int height, COLORREF colour) {
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
    const std::uint32_t offset = 14 + 40;
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(offset + imageSize);
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(24);
    u32(BI_RGB);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(GetBValue(colour));
            out.push_back(GetGValue(colour));
            out.push_back(GetRValue(colour));
        }
        for (int pad = width * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> SolidJpeg(int width, int height, COLORREF colour) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x) * 3] = GetRValue(colour);
        row[static_cast<size_t>(x) * 3 + 1] = GetGValue(colour);
        row[static_cast<size_t>(x) * 3 + 2] = GetBValue(colour);
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

std::vector<IniValue> FullSettings(const std::string& folder, int left, int top, int clientWidth,
                                   int clientHeight) {
    return {
        {"Путь", "путь", folder},
        {"WindowPosition", "Left", std::to_string(left)},
        {"WindowPosition", "Top", std::to_string(top)},
        {"WindowSize", "Height", std::to_string(clientHeight)},
        {"WindowSize", "Width", std::to_string(clientWidth)},
        {"Image", "Proportional", "0"},
        {"Image", "Center", "0"},
        {"Image", "IncrementalDisplay", "0"},
        {"Image", "StayOnTop", "0"},
        {"Image", "desktop", "0"},
        {"Image", "restore", "0"},
        {"Image", "strech", "0"},
        {"Image", "Interval", "30"},
    };
}

std::vector<IniValue> Without(std::vector<IniValue> values, const std::string& key) {
    std::erase_if(values, [&](const IniValue& v) { return v.key == key; });
    return values;
}

std::vector<IniValue> With(std::vector<IniValue> values, const std::string& key, const std::string& value) {
    for (IniValue& v : values)
        if (v.key == key) v.value = value;
    return values;
}

void WriteSettingsFile(const std::string& path, const std::vector<IniValue>& values) {
    std::vector<std::string> sections;
    for (const IniValue& v : values)
        if (std::find(sections.begin(), sections.end(), v.section) == sections.end()) sections.push_back(v.section);
    std::string text;
    for (const std::string& section : sections) {
        text += "[" + section + "]\r\n";
        for (const IniValue& v : values)
            if (v.section == section) text += v.key + "=" + v.value + "\r\n";
    }
    testing_support::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key) {
    char buffer[2048];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer, path.c_str());
    return std::string(buffer, n);
}

}  // namespace e2e
