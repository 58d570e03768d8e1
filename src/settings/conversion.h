// Text-to-integer and integer-to-text conversions used for every number kept in the
// settings file and for the numbers typed into the settings window.
#pragma once

#include <string>

#include "base/exception.h"

namespace settings {

// A text that is not an integer: "'%s' is not a valid integer value".
class ConversionError : public base::Error {
public:
    explicit ConversionError(const std::string& text);
};

// Accepts: leading spaces, then an optional "-" or "+", then either decimal digits
// that fit a signed 32-bit integer, or a hexadecimal number after "$", "0x" or "0X"
// of at most 32 bits (taken as unsigned and wrapped, so "$FFFFFFFF" is -1; a sign
// before the prefix negates it). At least one digit; nothing may follow the digits.
// Anything else, the empty text included, throws ConversionError naming the whole text.
int StrToInt(const std::string& text);

// Plain signed decimal text: no blanks, no leading zeros, "-" for negatives.
std::string IntToStr(int value);

}  // namespace settings
