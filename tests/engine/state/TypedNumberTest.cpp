// How typed text reads as a number: the one reader behind the macro knobs'
// value boxes, the DNA Lab's boxes and every float parameter's text from a host.

#include "engine/dsp/FloatCompare.h"
#include "engine/state/TypedNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct TypedNumberRow
{
    const char* text;   // UTF-8, as typed
    bool hasNumber;
    double number;      // worked out by hand; ignored without a number
};

constexpr double largestDouble = std::numeric_limits<double>::max();

const TypedNumberRow typedNumberRows[] {
    // Plain numbers, signs and both decimal separators.
    { "0", true, 0.0 },
    { "55", true, 55.0 },
    { "1.5", true, 1.5 },
    { "1,5", true, 1.5 },
    { "+2", true, 2.0 },
    { "-12.25", true, -12.25 },
    { "-0,75", true, -0.75 },
    { ".5", true, 0.5 },
    { ",5", true, 0.5 },
    { "-,25", true, -0.25 },
    { "7.", true, 7.0 },
    { "7,", true, 7.0 },
    { "-0", true, 0.0 },
    { "\xe2\x88\x92" "3", true, -3.0 },      // U+2212 MINUS SIGN
    { "007", true, 7.0 },

    // Exponents.
    { "1e9", true, 1.0e9 },
    { "-1e9", true, -1.0e9 },
    { "1E3", true, 1000.0 },
    { "2.5e-3", true, 0.0025 },
    { "1,5e2", true, 150.0 },
    { "1e+2", true, 100.0 },
    { "2e", true, 2.0 },                       // no digits after the e: no exponent
    { "2e-", true, 2.0 },
    { "3eq", true, 3.0 },

    // Units, percent, spaces and words around the number.
    { "50%", true, 50.0 },
    { " 50 % ", true, 50.0 },
    { "1,5 dB", true, 1.5 },
    { "-3,5dB", true, -3.5 },
    { "2400 Hz", true, 2400.0 },
    { " 3.2 kHz", true, 3.2 },                 // no unit scaling: kHz reads as written
    { "abc12.5x", true, 12.5 },
    { "gain -6", true, -6.0 },
    { "e9", true, 9.0 },                       // an "e" before any digit is a word

    // Only the first separator belongs to the number.
    { "1,5,3", true, 1.5 },
    { "1.2.3", true, 1.2 },
    { "1.5,3", true, 1.5 },
    { "1..5", true, 1.0 },

    // Beyond double: the largest finite double of the sign, or zero.
    { "1e400", true, largestDouble },
    { "-1e400", true, -largestDouble },
    { "1e99999999999999999999", true, largestDouble },
    { "1e-400", true, 0.0 },
    { "0e400", true, 0.0 },

    // No number: the caller keeps its value.
    { "", false, 0.0 },
    { "abc", false, 0.0 },
    { "%", false, 0.0 },
    { " dB", false, 0.0 },
    { "-", false, 0.0 },
    { ".", false, 0.0 },
    { ",", false, 0.0 },
    { "-.", false, 0.0 },
    { "inf", false, 0.0 },
    { "-infinity", false, 0.0 },
    { "nan", false, 0.0 },
    { "NaN", false, 0.0 },
};
} // namespace

TEST (TypedNumber, ReadsTheFirstNumberWithEitherDecimalSeparator)
{
    for (const auto& row : typedNumberRows)
    {
        const auto text = juce::String::fromUTF8 (row.text);
        SCOPED_TRACE (text.quoted());

        const auto number = readTypedNumber (text);
        ASSERT_EQ (number.has_value(), row.hasNumber);

        if (! row.hasNumber)
            continue;

        EXPECT_TRUE (std::isfinite (*number));
        EXPECT_FALSE (std::signbit (*number) && float_compare::exactlyEqual (*number, 0.0)) << "negative zero";
        EXPECT_DOUBLE_EQ (*number, row.number);
    }
}

TEST (TypedNumber, AVeryLongNumberStillReads)
{
    // Six hundred digits: beyond double, so the largest double; and the same
    // digits after "0." with a long exponent back down read close to 1.
    const auto digits = juce::String::repeatedString ("1", 600);

    EXPECT_EQ (readTypedNumber (digits), std::numeric_limits<double>::max());
    EXPECT_NEAR (readTypedNumber ("0." + digits + "e1").value_or (0.0), 1.0 + 1.0 / 9.0, 1.0e-12);
}
