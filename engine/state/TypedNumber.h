#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The number in a text a player or a host typed, or nothing when the text
    holds no number. The first number in the text counts: an optional sign
    ("+", "-" or the minus sign U+2212) right before it, digits with one
    decimal point or decimal comma ("1.5" and "1,5" both read 1.5, ",5" 0.5),
    and an optional exponent ("1e9", "2.5E-3"). Whatever stands around it, a
    unit, a "%" or a word, is left out: " -3,5 dB " reads -3.5, "55%" 55.
    Only the first separator belongs to the number, so "1,5,3" and "1.2.3"
    read 1.5 and 1.2. Text without a digit ("abc", "", "inf", "nan") gives
    nothing; a number beyond the range of double gives the largest finite
    double of its sign, so the caller's clamp still sees a finite value. The
    result is always finite, and never -0. */
std::optional<double> readTypedNumber (const juce::String& text);
