/*
 * Turns a help text into this look and feel's styled tooltip, then sizes, places and paints its
 * bubble. buildTooltipText makes the first line a bold title and splits each later line at its
 * first colon into a monospaced coloured heading and a body. getTooltipBounds measures that text
 * at a wrap width taken from the parent's width and places the bubble away from the mouse.
 * drawTooltip lays the text out again inside the card it paints, using the bubble's own size.
 */
#include "editor/lookandfeel/TovakLookAndFeel.h"

#include "editor/kit/FontCompat.h"

#include <algorithm>

namespace
{
const juce::Colour titleColour { 0xffedf4f5 };
const juce::Colour bodyColour { 0xffbdc9ce };

juce::Font titleFont()   { return fontcompat::makeBoldFont (13.4f); }
juce::Font headingFont() { return fontcompat::makeMonospacedFont (9.4f, juce::Font::bold); }
juce::Font bodyFont()    { return fontcompat::makeFont (11.4f); }
} // namespace

juce::AttributedString TovakLookAndFeel::buildTooltipText (const juce::String& helpText)
{
    juce::StringArray lines;
    lines.addLines (helpText);

    juce::AttributedString text;
    text.setLineSpacing (2.4f);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setReadingDirection (juce::AttributedString::leftToRight);

    // Empty help text gives an empty string that still carries the spacing, wrap and direction set
    // above.
    if (lines.isEmpty())
        return text;

    text.append (lines[0].trim() + "\n", titleFont(), titleColour);
    lines.remove (0);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        // Example: "Range: 0 to 10" gives heading "Range:" and body "0 to 10"; a line with no
        // colon has no heading and is all body.
        const auto colon = line.indexOfChar (':');
        const auto heading = colon < 0 ? juce::String() : line.substring (0, colon + 1);
        const auto body = colon < 0 ? line : line.substring (colon + 1).trimStart();

        // Headings that start with either prefix are drawn magenta, and every other heading cyan.
        const auto isSoundHeading = heading.startsWith ("NO SOM") || heading.startsWith ("IN THE SOUND");
        const auto headingColour = (isSoundHeading ? LafPalette::magenta : LafPalette::cyan).withAlpha ((juce::uint8) 0xf5);

        if (heading.isNotEmpty())
            text.append (heading + "  ", headingFont(), headingColour);

        text.append (body, bodyFont(), bodyColour);

        // The newline goes only between lines, so the last line adds no empty line to the measured
        // height.
        if (i < lines.size() - 1)
            text.append ("\n", bodyFont(), bodyColour);
    }

    return text;
}

juce::TextLayout TovakLookAndFeel::createTooltipLayout (const juce::String& helpText, float maximumWidth)
{
    juce::TextLayout layout;
    // The height limit is large enough that the layout's height depends on the text alone.
    layout.createLayout (buildTooltipText (helpText), maximumWidth, 1.0e7f);
    return layout;
}

juce::Rectangle<int> TovakLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mouse,
                                                         juce::Rectangle<int> parentArea)
{
    const auto px = parentArea.getX(), py = parentArea.getY();
    const auto pw = parentArea.getWidth(), ph = parentArea.getHeight();

    const auto usableWidth = std::max ((float) pw - 40.0f, 240.0f);
    // Example: a parent 1000 wide gives a usable width of 960 and a wrap width of 355.2, so the
    // bubble is round(355.2 + 38) = 393 wide. A parent 500 wide gives 0.37 × 460 = 170.2, which is
    // raised to 270, and a bubble 308 wide.
    const auto wrapWidth = juce::jlimit (270.0f, 392.0f, 0.37f * usableWidth);
    const auto layout = createTooltipLayout (tipText, wrapWidth);

    const auto bubbleWidth = juce::roundToInt (std::min (wrapWidth + 32.0f + 6.0f, usableWidth));
    const auto bubbleHeight = juce::roundToInt (layout.getHeight() + 27.0f);

    // Away from the mouse, towards the middle of the parent.
    const auto x = mouse.x > px + pw / 2 ? mouse.x - bubbleWidth - 18 : mouse.x + 24;
    const auto y = mouse.y > py + ph / 2 ? mouse.y - bubbleHeight - 14 : mouse.y + 14;

    const juce::Rectangle<int> inset (px + 10, py + 10, std::max (pw - 20, 0), std::max (ph - 20, 0));
    // constrainedWithin moves the bubble, shrinking it if it is too large, so that it stays 10
    // pixels inside the parent.
    return juce::Rectangle<int> (x, y, bubbleWidth, bubbleHeight).constrainedWithin (inset);
}

void TovakLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w2 = (float) std::max (width - 2, 0);
    const auto h2 = (float) std::max (height - 2, 0);

    // Fills the corners that fall outside the rounded card drawn below.
    g.fillAll (juce::Colour (0xff05080b));

    juce::ColourGradient card (juce::Colour (0xff172029), 1.0f, 1.0f, juce::Colour (0xff080c11), w2 + 1.0f, h2 + 1.0f, false);
    card.addColour (0.34, juce::Colour (0xff0e151c));
    g.setGradientFill (card);
    g.fillRoundedRectangle (1.0f, 1.0f, w2, h2, 7.0f);

    g.setColour (LafPalette::black.withAlpha ((juce::uint8) 0xc7));
    g.drawRoundedRectangle (2.0f, 3.0f, std::max (w2 - 2.0f, 0.0f), std::max (h2 - 2.0f, 0.0f), 6.0f, 1.5f);
    g.setColour (LafPalette::cyan.withAlpha ((juce::uint8) 0x57));
    g.drawRoundedRectangle (1.5f, 1.5f, std::max (w2 - 1.0f, 0.0f), std::max (h2 - 1.0f, 0.0f), 7.0f, 1.0f);
    g.setColour (LafPalette::white.withAlpha ((juce::uint8) 0x13));
    g.drawLine (10.0f, 2.0f, w2 - 8.0f, 2.0f, 0.8f);

    g.setColour (LafPalette::cyan.withAlpha ((juce::uint8) 0xd6));
    g.fillRoundedRectangle (6.0f, 12.0f, 2.0f, h2 - 22.0f, 1.0f);
    g.setColour (LafPalette::magenta.withAlpha ((juce::uint8) 0xeb));
    g.fillRoundedRectangle (w2 - 63.0f, 6.0f, 50.0f, 1.5f, 0.75f);

    // For the 393-wide bubble above, w2 is 391 and the text gets 357 pixels, drawn from x 19.
    const auto textWidth = std::max (std::max (w2 - 32.0f, 0.0f) - 2.0f, 0.0f);
    const auto textHeight = std::max (h2 - 24.0f, 0.0f);
    createTooltipLayout (text, textWidth).draw (g, { 19.0f, 13.0f, textWidth, textHeight });
}
