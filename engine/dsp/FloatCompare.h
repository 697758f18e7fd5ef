#pragma once

#include <juce_core/juce_core.h>

/** Exact comparison of floating-point values, for the places that mean it:
    a value that has not changed at all since it was last used, a zero that
    lets work be skipped, a value that is exactly one of a few given ones.
    The comparison is the language's own ==, with the compiler's warning
    about comparing floats for equality silenced here only. */
namespace float_compare
{
template <typename Type>
constexpr bool exactlyEqual (Type a, Type b) noexcept
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    return a == b;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
} // namespace float_compare
