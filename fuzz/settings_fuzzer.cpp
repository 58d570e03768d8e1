// Fuzz target of the settings file's texts the program reads itself: each input is
// the text of a key as the settings file or the settings window holds it, read as a
// hotkey combination (ParseCombination) and as an integer (StrToInt). A finding is a
// sanitizer report, an exception other than the conversion error, a timeout, or a
// broken promise:
// - a combination read from a text has a key of 1 to 254 that is no modifier key, or
//   is no combination at all ("None"); its text reads back to it; the same text in
//   upper case or with blanks around it reads the same;
// - the text of any combination reads back: to the combination, or to none for key 0
//   and for a key no text holds; the combination is made from the input's first bytes
//   (the key as a hot-key control holds it, a byte, and as any 32-bit number);
// - StrToInt either throws the conversion error naming the whole text or returns a
//   number whose IntToStr reads back to it, and agrees with a plain reading of the
//   grammar (blanks, a sign, "$" or "0x", digits to the end, within 32 bits);
// - the kept wallpaper's section, the input read as its lines ("Key=Value", keys
//   without regard to case, the first of a key counting, a line ending at CR or LF,
//   as the profile functions read them): its path, style and tile either nothing or
//   texts that read back to them (CapturedWallpaper::FromTexts, ToTexts); its
//   per-monitor part read
//   (ReadMonitorTexts) either whole, with at most kMaxKeptMonitors monitors each
//   named, a position of 0 or more, and texts (MonitorTexts) that read back to the
//   same, or dropped whole with false; the path, style and tile untouched by it.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "settings/conversion.h"
#include "settings/key_combination.h"
#include "wallpaper/captured_wallpaper.h"

namespace {

using settings::KeyCombination;

// Shift, Ctrl, Alt, the Windows keys and their left and right forms: never the key
// of a combination.
bool IsModifierKey(unsigned key) {
    return (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C || (key >= 0xA0 && key <= 0xA5);
}

bool IsCombinationKey(unsigned key) { return key >= 1 && key <= 254 && !IsModifierKey(key); }

void CheckCombinationText(const KeyCombination& combination) {
    const std::optional<KeyCombination> back = settings::ParseCombination(settings::CombinationText(combination));
    fuzz::Require(back.has_value(), "a combination's text reads as a combination");
    fuzz::Require(*back == (IsCombinationKey(combination.key) ? combination : KeyCombination{}),
                  "a combination's text reads back to it, or to none for a key no text holds");
}

void CheckCombination(const std::string& text) {
    const std::optional<KeyCombination> read = settings::ParseCombination(text);
    if (read) {
        fuzz::Require(IsCombinationKey(read->key) || *read == KeyCombination{},
                      "a key of 1 to 254 that is no modifier key, or no combination at all");
        CheckCombinationText(*read);
    }
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fuzz::Require(settings::ParseCombination(upper) == read, "the same reading in upper case");
    fuzz::Require(settings::ParseCombination("  " + text + " ") == read, "the same reading with blanks around");
}

// The text read plainly by its grammar, with the standard conversion: none when it is
// no integer.
std::optional<int> PlainReading(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (magnitude > (base == 16 ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Hexadecimal keeps all 32 bits: the number modulo 2^32, as a signed integer.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

void CheckInteger(const std::string& text) {
    const std::optional<int> plain = PlainReading(text);
    int value = 0;
    try {
        value = settings::StrToInt(text);
    } catch (const settings::ConversionError& e) {
        fuzz::Require(e.Message() == "'" + text + "' is not a valid integer value", "the error names the whole text");
        fuzz::Require(!plain, "an integer by the grammar converts");
        return;
    }
    fuzz::Require(plain == value, "the value the grammar gives");
    const std::string written = settings::IntToStr(value);
    fuzz::Require(settings::StrToInt(written) == value, "IntToStr reads back to the value");
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void CheckKeptWallpaper(const std::string& input) {
    std::map<std::string, std::string> section;
    for (std::size_t start = 0; start <= input.size();) {
        // A profile value never holds a line break: either ends a line.
        const std::size_t end = std::min(input.find_first_of("\r\n", start), input.size());
        const std::string_view line(input.data() + start, end - start);
        const std::size_t equals = line.find('=');
        section.emplace(
            Lower(std::string(Trimmed(line.substr(0, equals)))),
            equals == std::string_view::npos ? std::string() : std::string(Trimmed(line.substr(equals + 1))));
        start = end + 1;
    }
    const auto text = [&section](const std::string& key) {
        const auto found = section.find(Lower(key));
        return found == section.end() ? std::string() : found->second;
    };
    wallpaper::CapturedWallpaper kept =
        wallpaper::CapturedWallpaper::FromTexts(text("Path"), text("Style"), text("Tile"));
    if (kept.Captured()) {
        const std::array<std::string, 3> texts = kept.ToTexts();
        fuzz::Require(wallpaper::CapturedWallpaper::FromTexts(texts[0], texts[1], texts[2]) == kept,
                      "a kept path, style and tile read back");
    }
    const wallpaper::CapturedWallpaper desktop = kept;
    const bool whole = kept.ReadMonitorTexts(text);
    fuzz::Require(kept.path == desktop.path && kept.style == desktop.style && kept.tile == desktop.tile,
                  "the per-monitor part leaves the path, style and tile alone");
    if (!whole) {
        fuzz::Require(kept.monitors.empty() && !kept.position, "a malformed per-monitor part is dropped whole");
        return;
    }
    fuzz::Require(kept.monitors.size() <= static_cast<std::size_t>(wallpaper::kMaxKeptMonitors),
                  "at most the most monitors kept");
    fuzz::Require(!kept.position || *kept.position >= 0, "no negative position");
    for (const wallpaper::MonitorWallpaper& m : kept.monitors) fuzz::Require(!m.monitor.empty(), "every monitor named");
    const std::vector<std::pair<std::string, std::string>> texts = kept.MonitorTexts();
    fuzz::Require(texts.empty() == (kept.monitors.empty() && !kept.position), "a per-monitor part read is kept again");
    const std::map<std::string, std::string> again(texts.begin(), texts.end());
    wallpaper::CapturedWallpaper back;
    fuzz::Require(back.ReadMonitorTexts([&again](const std::string& key) {
        const auto found = again.find(key);
        return found == again.end() ? std::string() : found->second;
    }),
                  "the per-monitor texts read back whole");
    fuzz::Require(back.monitors == kept.monitors && back.position == kept.position,
                  "the per-monitor texts read back to the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckCombination(text);
    CheckInteger(text);
    CheckKeptWallpaper(text);

    // A combination from the first bytes: the key as a byte and as a 32-bit number.
    const std::uint8_t flags = size > 1 ? data[1] : 0;
    KeyCombination combination{size > 0 ? data[0] : 0u, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
    CheckCombinationText(combination);
    if (size >= 6) {
        combination.key = static_cast<unsigned>(data[2]) | static_cast<unsigned>(data[3]) << 8 |
                          static_cast<unsigned>(data[4]) << 16 | static_cast<unsigned>(data[5]) << 24;
        CheckCombinationText(combination);
    }
    return 0;
}
