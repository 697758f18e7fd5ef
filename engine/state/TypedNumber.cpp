#include "engine/state/TypedNumber.h"

#include "engine/dsp/FloatCompare.h"

#include <charconv>
#include <limits>
#include <string>

namespace
{
constexpr juce::juce_wchar unicodeMinus = 0x2212;

bool isDigitChar (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
bool isDecimalSeparator (juce::juce_wchar c) noexcept { return c == '.' || c == ','; }
bool isMinusChar (juce::juce_wchar c) noexcept { return c == '-' || c == unicodeMinus; }
bool isSignChar (juce::juce_wchar c) noexcept { return c == '+' || isMinusChar (c); }

/** The text's characters, with reads past either end giving 0. */
struct TypedChars
{
    explicit TypedChars (const juce::String& text) : chars (text.toUTF32()), length ((int) chars.length()) {}

    juce::juce_wchar operator[] (int i) const noexcept { return i >= 0 && i < length ? chars[i] : 0; }

    /** A digit, or a separator with a digit after it (",5"). */
    bool numberStartsAt (int i) const noexcept
    {
        const auto c = (*this)[i];
        return isDigitChar (c) || (isDecimalSeparator (c) && isDigitChar ((*this)[i + 1]));
    }

    juce::CharPointer_UTF32 chars;
    int length;
};

/** How far out of double's range an unreadable number lies: the decimal
    position of its first significant digit, plus its exponent. Positive for
    one too large, not positive for one too small. */
long long decimalMagnitude (const std::string& mantissa, long long exponent)
{
    const auto point = mantissa.find ('.');
    const auto integerDigits = (long long) (point == std::string::npos ? mantissa.size() : point);
    const auto firstSignificant = mantissa.find_first_of ("123456789");

    if (firstSignificant == std::string::npos)
        return std::numeric_limits<long long>::min() / 2; // all zeros: nothing to overflow

    const auto position = (long long) firstSignificant;
    return (position < integerDigits ? integerDigits - position : integerDigits - position + 1) + exponent;
}
} // namespace

std::optional<double> readTypedNumber (const juce::String& text)
{
    const TypedChars c (text);

    int i = 0;
    while (i < c.length && ! c.numberStartsAt (i))
        ++i;

    if (i >= c.length)
        return std::nullopt;

    const bool negative = isMinusChar (c[i - 1]);

    // The mantissa in plain ASCII ("12.5"), whichever separator was typed.
    std::string mantissa;
    while (isDigitChar (c[i]))
        mantissa += (char) c[i++];

    if (isDecimalSeparator (c[i]) && isDigitChar (c[i + 1]))
    {
        mantissa += '.';
        ++i;
        while (isDigitChar (c[i]))
            mantissa += (char) c[i++];
    }

    if (mantissa.front() == '.')
        mantissa.insert (0, 1, '0');

    // An exponent only when digits follow the 'e' (and its sign): "2e",
    // "2e-" and "2eq" read 2. Its value saturates far beyond any double.
    long long exponent = 0;

    if (c[i] == 'e' || c[i] == 'E')
    {
        auto j = i + 1;
        const bool exponentNegative = isMinusChar (c[j]);

        if (isSignChar (c[j]))
            ++j;

        if (isDigitChar (c[j]))
        {
            while (isDigitChar (c[j]))
                exponent = juce::jmin (exponent * 10 + (c[j++] - '0'), (long long) 1000000000);

            if (exponentNegative)
                exponent = -exponent;
        }
    }

    const auto written = mantissa + "e" + std::to_string (exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars (written.data(), written.data() + written.size(), value);
    juce::ignoreUnused (end);

    if (error == std::errc::result_out_of_range)
        value = decimalMagnitude (mantissa, exponent) > 0 ? std::numeric_limits<double>::max() : 0.0;
    else if (error != std::errc())
        return std::nullopt; // cannot happen: the text was built to be read

    if (float_compare::exactlyEqual (value, 0.0))
        return 0.0;

    return negative ? -value : value;
}
