#include "settings/conversion.h"

#include <cstdint>

namespace settings {

ConversionError::ConversionError(const std::string& text)
    : base::Error("'" + text + "' is not a valid integer value") {}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int StrToInt(const std::string& text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && text[i] == ' ') ++i;

    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < size && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < size && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // The magnitude is gathered in 64 bits; every limit below is far under its range,
    // and it is checked after each digit.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    const std::size_t firstDigit = i;
    for (; i < size; ++i) {
        int digit = hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) break;
        magnitude = magnitude * (hex ? 16u : 10u) + static_cast<unsigned>(digit);
        if (magnitude > limit) throw ConversionError(text);
    }
    if (i == firstDigit || i != size) throw ConversionError(text);

    // Two's complement wrap: hexadecimal keeps all 32 bits, "-2147483648" lands on the minimum.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return static_cast<int>(bits);
}

std::string IntToStr(int value) { return std::to_string(value); }

}  // namespace settings
