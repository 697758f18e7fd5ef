/*
 * Checks text for strict UTF-8, then parses the restricted XML the header describes in one forward
 * pass, refusing the whole text at the first fault. read cuts the text at its first zero byte,
 * runs isStrictUtf8 over it and hands it to a Parser. Parser's document loop keeps the still-open
 * elements in a vector instead of recursing. The counters for elements, unlisted attributes and
 * attribute bytes run across the whole text, while the names list is reset for each element and
 * the value buffer for each attribute. Parser holds the caller's Limits by reference, so Limits
 * must outlive the parse.
 */
#include "engine/state/StateXmlReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace StateXmlReader
{
// Each multibyte sequence is decoded to its code point and checked against the smallest value a
// sequence of that length may encode. For example, C0 80 decodes to 0, which is below 0x80, so the
// overlong form is refused; ED A0 80 decodes to 0xD800, a surrogate.
bool isStrictUtf8 (const char* text, int length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (int i = 0; i < length;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int following = 0;
        juce::uint32 lowest = 0, code = 0;

        // A stray continuation byte (0x80..0xBF) or a lead byte of 0xF8 and above matches none of
        // the three patterns and fails. Leads F5..F7 do match, but they decode above 0x10FFFF and
        // are refused below.
        if ((lead & 0xe0) == 0xc0)      { following = 1; lowest = 0x80;    code = lead & 0x1fu; }
        else if ((lead & 0xf0) == 0xe0) { following = 2; lowest = 0x800;   code = lead & 0x0fu; }
        else if ((lead & 0xf8) == 0xf0) { following = 3; lowest = 0x10000; code = lead & 0x07u; }
        else return false;

        // All following bytes must lie inside the text: a lead at i with two following bytes needs
        // i + 2 < length.
        if (i + following >= length)
            return false;

        for (int k = 1; k <= following; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }

        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += following + 1;
    }

    return true;
}

namespace
{
bool isSpace (char c) noexcept       { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameStart (char c) noexcept   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar (char c) noexcept    { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

/** One pass over the text; every method returns false (or nullptr) at the
    first thing it does not accept, and the whole text is then refused. */
class Parser
{
public:
    Parser (const char* text, int length, const Limits& limitsToUse)
        : position (text), end (text + length), limits (limitsToUse)
    {
    }

    std::unique_ptr<juce::XmlElement> document()
    {
        // A UTF-8 byte order mark is skipped only at the very start of the text.
        if (startsWith ("\xef\xbb\xbf"))
            position += 3;

        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open; // the elements whose end tag is still to come

        // Each pass reads one tag. The loop ends once the root's end tag, or a self-closing root,
        // leaves nothing open, so a second root element is caught by the trailing check.
        do
        {
            if (! skipMarkupBetweenElements() || ! startsWith ("<"))
                return {};

            if (startsWith ("</"))
            {
                if (open.empty() || ! endTag (open.back()->getTagName()))
                    return {};

                open.pop_back();
                continue;
            }

            auto selfClosing = false;
            // The level counts the new element itself, so the root is level 1 and its children
            // level 2.
            auto element = startTag ((int) open.size() + 1, selfClosing);

            if (element == nullptr)
                return {};

            auto* added = element.get();

            // The first element read becomes the root and owns every later one. Each other element
            // is released into the innermost open element, which then owns it.
            if (root == nullptr)
                root = std::move (element);
            else
                open.back()->addChildElement (element.release());

            if (! selfClosing)
                open.push_back (added);
        } while (! open.empty());

        // After the root, only whitespace, comments and processing instructions may follow.
        // Anything else leaves position short of end, and the text is refused.
        if (! skipMarkupBetweenElements() || position != end)
            return {};

        return root;
    }

private:
    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        // The length check comes first, so memcmp never reads past end.
        return (size_t) (end - position) >= length && std::memcmp (position, text, length) == 0;
    }

    /** True when there was any whitespace. */
    bool skipSpace() noexcept
    {
        const auto* start = position;

        while (position < end && isSpace (*position))
            ++position;

        return position != start;
    }

    bool skipPast (const char* terminator) noexcept
    {
        const auto* found = std::search (position, end, terminator, terminator + std::strlen (terminator));

        if (found == end)
            return false;

        position = found + std::strlen (terminator);
        return true;
    }

    /** Whitespace, comments and processing instructions (the declaration among them). */
    bool skipMarkupBetweenElements() noexcept
    {
        for (;;)
        {
            skipSpace();

            // Comment and instruction contents are not checked: only the terminator is searched
            // for, and a missing one refuses the text.
            if (startsWith ("<!--"))
            {
                position += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                position += 2;

                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool name (juce::String& result)
    {
        const auto* start = position;

        // Only ASCII letters, '_' and ':' may start a name, so any name starting with a non-ASCII
        // character is refused.
        if (position == end || ! isNameStart (*position))
            return false;

        while (position < end && isNameChar (*position))
            ++position;

        result = juce::String (start, (size_t) (position - start));
        return true;
    }

    std::unique_ptr<juce::XmlElement> startTag (int level, bool& selfClosing)
    {
        ++position; // '<'
        juce::String tagName;

        // The depth and element limits are checked before the element is built. Every start tag
        // counts against mostElements, self-closing ones included.
        if (! name (tagName) || level > limits.deepestNesting || ++elements > limits.mostElements)
            return {};

        auto element = std::make_unique<juce::XmlElement> (tagName);
        auto unlistedHere = 0;
        names.clear();

        for (;;)
        {
            const auto spaced = skipSpace();

            if (startsWith ("/>") || startsWith (">"))
            {
                selfClosing = *position == '/';
                position += selfClosing ? 2 : 1;
                return element;
            }

            juce::String attributeName;

            // Each attribute must be preceded by whitespace, so <a x="1"y="2"> is refused.
            if (! spaced || ! name (attributeName) || attributeName.startsWith ("base64:"))
                return {};

            skipSpace();

            if (! startsWith ("="))
                return {};

            ++position;
            skipSpace();

            if (! quotedValue())
                return {};

            const juce::Identifier key (attributeName);

            // The repeat check compares Identifiers against this element's earlier names only,
            // with a linear search.
            if (std::find (names.begin(), names.end(), key) != names.end())
                return {};

            names.push_back (key);

            // Listed names skip both unlisted counters but still add to attributeBytes. When
            // isListedName is empty, every attribute counts as unlisted.
            const auto listed = limits.isListedName != nullptr && limits.isListedName (key);

            if (! listed && (++unlistedHere > limits.mostUnlistedAttributesPerElement
                             || ++unlisted > limits.mostUnlistedAttributes))
                return {};

            // The count is the name's UTF-8 bytes plus the decoded value's bytes, so "&amp;"
            // counts as one byte.
            attributeBytes += attributeName.getNumBytesAsUTF8() + value.size();

            if (attributeBytes > (size_t) limits.mostAttributeBytes)
                return {};

            element->setAttribute (key, juce::String::fromUTF8 (value.data(), (int) value.size()));
        }
    }

    bool endTag (const juce::String& openName)
    {
        position += 2; // "</"
        juce::String closingName;

        if (! name (closingName) || closingName != openName)
            return false;

        skipSpace();

        if (! startsWith (">"))
            return false;

        ++position;
        return true;
    }

    /** Reads a quoted attribute value into 'value', its entities decoded. */
    bool quotedValue()
    {
        if (position == end || (*position != '"' && *position != '\''))
            return false;

        const auto quote = *position++;
        value.clear();

        while (position < end && *position != quote)
        {
            // The budget is checked before each character is added, so an oversized value stops
            // being read early instead of being buffered whole.
            if (attributeBytes + value.size() > (size_t) limits.mostAttributeBytes)
                return false;

            const auto c = *position;

            // A raw '<', or any control character other than tab, CR or LF, refuses the value.
            if (c == '<' || ((unsigned char) c < 0x20 && ! isSpace (c)))
                return false;

            if (c == '&')
            {
                if (! entity())
                    return false;

                continue;
            }

            value += c;
            ++position;
        }

        if (position == end)
            return false;

        ++position;
        return true;
    }

    /** One of the five named entities or a numeric character reference. */
    bool entity()
    {
        constexpr int longestEntity = 16;
        // The ';' must lie within 16 bytes of the '&', so a stray '&' cannot make the search scan
        // the rest of the text.
        const auto* searchEnd = end - position > longestEntity ? position + longestEntity : end;
        const auto* semicolon = std::find (position, searchEnd, ';');

        if (semicolon == searchEnd)
            return false;

        const auto* body = position + 1;
        const auto bodyLength = (size_t) (semicolon - body);
        position = semicolon + 1;

        static const std::pair<const char*, char> named[] { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' } };

        for (const auto& [entityName, character] : named)
            if (std::strlen (entityName) == bodyLength && std::memcmp (body, entityName, bodyLength) == 0)
            {
                value += character;
                return true;
            }

        // In "&#x41;" the body is "#x41": it is read as hex starting at index 2. Only a lowercase
        // 'x' marks hex.
        const auto hex = bodyLength > 1 && body[1] == 'x';
        const auto firstDigit = hex ? (size_t) 2 : (size_t) 1;

        // "&#;" and "&#x;" have no digits, and a body not starting with '#' names no known entity;
        // both are refused.
        if (bodyLength <= firstDigit || body[0] != '#')
            return false;

        juce::uint32 code = 0;

        for (auto i = firstDigit; i < bodyLength; ++i)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) body[i])
                                   : (body[i] >= '0' && body[i] <= '9' ? body[i] - '0' : -1);

            if (digit < 0)
                return false;

            // Stopping as soon as code passes 0x10FFFF keeps the multiplication from overflowing,
            // however many digits are typed. For example, "&#65;" gives 65, which is 'A'.
            code = code * (hex ? 16u : 10u) + (juce::uint32) digit;

            if (code > 0x10ffff)
                return false;
        }

        // Character references to code 0 or to surrogates are refused, matching the UTF-8 check.
        if (code == 0 || (code >= 0xd800 && code <= 0xdfff))
            return false;

        // One code point takes at most four UTF-8 bytes, so the zeroed 8-byte buffer always has
        // room.
        char encoded[8] {};
        juce::CharPointer_UTF8 writer (encoded);
        writer.write ((juce::juce_wchar) code);
        value.append (encoded, (size_t) (writer.getAddress() - encoded));
        return true;
    }

    const char* position;
    const char* const end;
    const Limits& limits;
    int elements = 0;
    int unlisted = 0;
    size_t attributeBytes = 0; // of the attributes read so far
    std::vector<juce::Identifier> names; // of the element being read
    std::string value;                   // the attribute value being read
};
} // namespace

std::unique_ptr<juce::XmlElement> read (const char* text, int length, const Limits& limits)
{
    // Null text or a length of zero or less gives nullptr.
    if (text == nullptr || length <= 0)
        return {};

    // JUCE's strings end at a zero byte, and so does the text.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, (size_t) length));
    // Bytes after the first zero are ignored entirely: neither the UTF-8 check nor the parser sees
    // them.
    const auto textLength = zero != nullptr ? (int) (zero - text) : length;

    if (! isStrictUtf8 (text, textLength))
        return {};

    return Parser (text, textLength, limits).document();
}
} // namespace StateXmlReader
