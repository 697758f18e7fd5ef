#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** A reader for the XML text of a saved state that no text can crash, stall
    or fool.

    JUCE's XML parser recurses once per nesting level (deep text overflows the
    stack) and is lenient (it parses on after errors, decodes overlong UTF-8,
    expands entities a document type defines), so limits checked on the text
    beforehand can disagree with what it then reads. This reader is a single
    loop over the text that keeps its open elements in a list and counts as it
    goes, stopping at the first thing beyond its limits or outside the XML that
    JUCE writes:

    - strict UTF-8 (no overlong forms, no surrogates), up to the first zero byte;
    - an optional byte order mark, XML declaration, processing instructions,
      comments and whitespace around and between elements;
    - elements with attributes in single or double quotes, whose values may
      use the five named entities and numeric character references;
    - no document type, CDATA, text content, repeated attribute or '<' in a
      value, and no attribute named "base64:..." (JUCE's trees read those as
      binary values under the name without the prefix, which could then
      repeat another attribute): any of them refuses the whole text.

    Everything JUCE's XmlElement writes reads back as the same element. */
namespace StateXmlReader
{
struct Limits
{
    int deepestNesting = 0;                 // the root is level 1
    int mostElements = 0;                   // in the whole text
    int mostUnlistedAttributesPerElement = 0;
    int mostUnlistedAttributes = 0;         // in the whole text
    int mostAttributeBytes = 0;             // names and decoded values, in UTF-8, in the whole text
    /** Attribute names that count against no limit (each element may hold
        each of them once); may be empty. */
    std::function<bool (const juce::Identifier&)> isListedName;
};

/** True when the bytes are UTF-8 without overlong forms, surrogates or code
    points beyond U+10FFFF. */
bool isStrictUtf8 (const char* text, int length);

/** The root element of the text, or nullptr when it is not XML of the form
    above or goes beyond the limits. */
std::unique_ptr<juce::XmlElement> read (const char* text, int length, const Limits& limits);
} // namespace StateXmlReader
