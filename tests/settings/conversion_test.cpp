/*
 * Table-driven tests for the settings string-to-integer pair. StrToInt must take decimal and
 * hexadecimal text with an optional sign and leading spaces. Hexadecimal text covers the full
 * 32-bit pattern and lands in int; decimal text must fit a signed int. Any other text makes
 * StrToInt throw ConversionError, whose message quotes the whole input unchanged. IntToStr must
 * write plain decimal that StrToInt reads back to the same value.
 */
#include "settings/conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using settings::ConversionError;
using settings::IntToStr;
using settings::StrToInt;

// An empty error: the text converts to value; otherwise StrToInt throws exactly error.
struct StrToIntCase {
    std::string text;
    int value;
    std::string error;
};

// Hex digits are taken as a 32-bit pattern, so "$80000000" gives INT_MIN and "$FFFFFFFF" gives -1.
// A sign then negates that result: "-$FFFFFFFF" is -(-1) = 1, and "-$80000000" is expected to stay
// INT_MIN. Decimal is range-checked instead, so "2147483648" is rejected. Leading zeros never
// count toward overflow.
TEST(ConversionTest, StrToIntAcceptsTheIntegerFormsAndNamesTheWholeTextOtherwise) {
    // The last case builds both strings with explicit lengths, 3 and 34. This keeps the embedded
    // NUL inside the text and inside the expected message, so the message must carry every byte of
    // the input.
    const StrToIntCase cases[] = {
        // decimal, signs, leading zeros and blanks
        {"0", 0, ""},
        {"7", 7, ""},
        {"007", 7, ""},
        {"280", 280, ""},
        {"-4", -4, ""},
        {"-0", 0, ""},
        {"+12", 12, ""},
        {" 12", 12, ""},
        {"   -12", -12, ""},
        {"  +12", 12, ""},
        // hexadecimal after "$", "0x", "0X", digits of either case, sign before the prefix
        {"$C", 12, ""},
        {"$c", 12, ""},
        {"0x0C", 12, ""},
        {"0X0c", 12, ""},
        {"0x10", 16, ""},
        {"$10", 16, ""},
        {" $FF", 255, ""},
        {"-$C", -12, ""},
        {"+0x0C", 12, ""},
        {"-0xC", -12, ""},
        // the 32-bit limits
        {"2147483647", INT_MAX, ""},
        {"00000000002147483647", INT_MAX, ""},
        {"-2147483648", INT_MIN, ""},
        {"$7FFFFFFF", INT_MAX, ""},
        {"$80000000", INT_MIN, ""},
        {"$FFFFFFFF", -1, ""},
        {"0xFFFFFFFF", -1, ""},
        {"$00000000FFFFFFFF", -1, ""},
        {"-$FFFFFFFF", 1, ""},
        {"-$80000000", INT_MIN, ""},
        // decimal overflow at both ends, hexadecimal overflow
        {"2147483648", 0, "'2147483648' is not a valid integer value"},
        {"+2147483648", 0, "'+2147483648' is not a valid integer value"},
        {"-2147483649", 0, "'-2147483649' is not a valid integer value"},
        {"99999999999999999999", 0, "'99999999999999999999' is not a valid integer value"},
        {"$100000000", 0, "'$100000000' is not a valid integer value"},
        {"0x1FFFFFFFF", 0, "'0x1FFFFFFFF' is not a valid integer value"},
        // something after the digits
        {"12a", 0, "'12a' is not a valid integer value"},
        {"12 ", 0, "'12 ' is not a valid integer value"},
        {" 12 ", 0, "' 12 ' is not a valid integer value"},
        {"1 2", 0, "'1 2' is not a valid integer value"},
        {"12.0", 0, "'12.0' is not a valid integer value"},
        {"1e3", 0, "'1e3' is not a valid integer value"},
        {"$FG", 0, "'$FG' is not a valid integer value"},
        // no digit at all
        {"", 0, "'' is not a valid integer value"},
        {"   ", 0, "'   ' is not a valid integer value"},
        {"-", 0, "'-' is not a valid integer value"},
        {"+", 0, "'+' is not a valid integer value"},
        {"$", 0, "'$' is not a valid integer value"},
        {"0x", 0, "'0x' is not a valid integer value"},
        {"-$", 0, "'-$' is not a valid integer value"},
        {"$G", 0, "'$G' is not a valid integer value"},
        {"abc", 0, "'abc' is not a valid integer value"},
        {"двенадцать", 0, "'двенадцать' is not a valid integer value"},
        // misplaced signs and blanks, blanks other than the space
        {"--1", 0, "'--1' is not a valid integer value"},
        {"+-1", 0, "'+-1' is not a valid integer value"},
        {"- 1", 0, "'- 1' is not a valid integer value"},
        {"$-1", 0, "'$-1' is not a valid integer value"},
        {"0x-1", 0, "'0x-1' is not a valid integer value"},
        {"$ 1", 0, "'$ 1' is not a valid integer value"},
        {"\t12", 0, "'\t12' is not a valid integer value"},
        {std::string("1\0"
                     "2",
                     3),
         0,
         std::string("'1\0"
                     "2' is not a valid integer value",
                     34)},
    };
    for (const StrToIntCase& c : cases) {
        // Each failure is labelled with its quoted input, so one broken row among many can be
        // found.
        SCOPED_TRACE("text: '" + c.text + "'");
        if (c.error.empty()) {
            EXPECT_EQ(StrToInt(c.text), c.value);
            continue;
        }
        // If StrToInt returns instead of throwing, the case fails and the returned value is
        // reported. Only ConversionError is caught, so any other exception type still fails the
        // test.
        try {
            int value = StrToInt(c.text);
            ADD_FAILURE() << "converted to " << value;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

TEST(ConversionTest, IntToStrWritesPlainDecimalThatReadsBack) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-4, "-4"}, {280, "280"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntToStr(c.value), c.text);
        // Feeding IntToStr's output back through StrToInt includes INT_MIN. Its text "-2147483648"
        // must pass the decimal range check at the negative end.
        EXPECT_EQ(StrToInt(IntToStr(c.value)), c.value);
    }
}

}  // namespace
