#pragma once

#include <juce_graphics/juce_graphics.h>

/** Every font of the editor is made here. JUCE 8 builds fonts from
    juce::FontOptions and deprecates the constructors that take a height;
    JUCE 7 has no FontOptions. Both paths give the same typeface, height in
    pixels and style flags. */
namespace fontcompat
{
/** A font of the default typeface (an empty name) or of the named one. */
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain, const juce::String& typefaceName = {})
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags));
#else
    if (typefaceName.isEmpty())
        return juce::Font (height, styleFlags);

    return juce::Font (typefaceName, height, styleFlags);
#endif
}

inline juce::Font makeBoldFont (float height)
{
    return makeFont (height, juce::Font::bold);
}

/** JUCE's default monospaced typeface. */
inline juce::Font makeMonospacedFont (float height, int styleFlags = juce::Font::plain)
{
    return makeFont (height, styleFlags, juce::Font::getDefaultMonospacedFontName());
}
} // namespace fontcompat
