#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one place that tells JUCE 7 from JUCE 8: every font of the editor is
    made here, and the message-loop step of the tests is declared below.

    JUCE 8 builds fonts from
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

// One step of JUCE's message loop on Linux, which delivers messages already
// posted (asynchronous clicks, repaints); the tests drive the editor with it.
// It is not in JUCE's public headers, and JUCE 8 moved it into juce::detail.
namespace juce
{
#if JUCE_MAJOR_VERSION >= 8
namespace detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace fontcompat
{
inline bool dispatchNextMessage()
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
    return juce::dispatchNextMessageOnSystemQueue (true);
#endif
}
} // namespace fontcompat
