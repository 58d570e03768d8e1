/*
 * Builds and reads the settings files of the end-to-end tests. FullSettings gives a complete list
 * of values, and With and Without edit copies of that list by key alone. WriteSettingsFile groups
 * a list into section blocks, converts the text with testing_support::Ansi and writes CRLF lines.
 * ReadProfileString reads one value back through the system's profile reader.
 */
#include "fixture_files.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/text.h"
#include "support/test_support.h"

namespace e2e {

std::vector<IniValue> FullSettings(const std::string& folder, int left, int top, int clientWidth, int clientHeight) {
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
    // Keys match in any section, and every entry with the key is removed.
    std::erase_if(values, [&](const IniValue& v) { return v.key == key; });
    return values;
}

std::vector<IniValue> With(std::vector<IniValue> values, const std::string& key, const std::string& value) {
    // A key that is not in the list is not added, so the copy comes back unchanged.
    for (IniValue& v : values)
        if (v.key == key) v.value = value;
    return values;
}

void WriteSettingsFile(const std::string& path, const std::vector<IniValue>& values) {
    // Sections keep their order of first appearance, so entries of one section spread through the
    // list end up in one block. An empty list writes an empty file.
    std::vector<std::string> sections;
    for (const IniValue& v : values)
        if (std::find(sections.begin(), sections.end(), v.section) == sections.end()) sections.push_back(v.section);
    std::string text;
    for (const std::string& section : sections) {
        text += "[" + section + "]\r\n";
        for (const IniValue& v : values)
            if (v.section == section) text += v.key + "=" + v.value + "\r\n";
    }
    const std::string bytes = testing_support::Ansi(text);
    testing_support::WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key) {
    wchar_t buffer[2048];
    // n counts the characters copied without the final null; a longer value comes back cut to 2047
    // characters.
    DWORD n = GetPrivateProfileStringW(base::Widen(section).c_str(), base::Widen(key).c_str(), L"", buffer, 2048,
                                       base::Widen(path).c_str());
    return base::Narrow(std::wstring_view(buffer, n));
}

}  // namespace e2e
