// Files the end-to-end tests put next to the program: small solid-colour pictures
// and settings.ini written as a user's copy would be (Windows-1251, CRLF lines). Texts are UTF-8.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg_encoder.h"
#include "test_support.h"

namespace e2e {

// Small solid-colour pictures: a 24-bit BMP and a baseline JPEG.
using testing_support::SolidBmp;
using testing_support::SolidJpeg;

struct IniValue {
    std::string section;
    std::string key;
    std::string value;
};

// Every key the program reads at start-up, in the order a settings file written by
// the program holds them. `folder` is stored as given (callers add the final "\").
std::vector<IniValue> FullSettings(const std::string& folder, int left, int top, int clientWidth, int clientHeight);

// The same list without one key, or with one key's value replaced.
std::vector<IniValue> Without(std::vector<IniValue> values, const std::string& key);
std::vector<IniValue> With(std::vector<IniValue> values, const std::string& key, const std::string& value);

// Writes the values as a profile file, one section block per section in order of
// first appearance.
void WriteSettingsFile(const std::string& path, const std::vector<IniValue>& values);

// A value as the system's profile reader returns it ("" when missing).
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key);

}  // namespace e2e
