/*
 * Checks how TovakLookAndFeel turns a help string into a styled tooltip, sizes and places its
 * bubble, and paints its card. buildTooltipText splits the text into a title line and heading/body
 * lines, and the tests read the resulting attribute runs back through attributeText.
 * getTooltipBounds is checked against createTooltipLayout's measured height plus a fixed 27 px, so
 * those two must stay in step. Placement is checked relative to the mouse and to the parent's 10
 * px inset. drawTooltip is checked pixel by pixel for opacity, accent marks and repeatable output.
 */
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/texts/HelpTexts.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

using render_helpers::render;
using render_helpers::ScopedUiLanguage;

namespace
{
// The expected heading colours carry alpha 0xf5, so comparisons with attribute colours must match
// alpha as well as RGB.
const juce::Colour cyanHeading { 0xf533f5d1 };
const juce::Colour magentaHeading { 0xf5ff4f8b };
const juce::Colour titleColour { 0xffedf4f5 };
const juce::Colour bodyColour { 0xffbdc9ce };

// Returns the characters covered by attribute run index, so a test can check where each run begins
// and ends, not just how many runs there are. The index must be below getNumAttributes().
juce::String attributeText (const juce::AttributedString& text, int index)
{
    const auto range = text.getAttribute (index).range;
    return text.getText().substring (range.getStart(), range.getEnd());
}

//==============================================================================
TEST (TooltipText, TitleThenHeadingsAndBodiesWithTheSoundHeadingInMagenta)
{
    // Fixes the UI language for the rest of this test body, so the result does not depend on a
    // language set elsewhere.
    ScopedUiLanguage scoped (0);
    const auto text = TovakLookAndFeel::buildTooltipText ("  LIVE / Real bass \nWHAT IT IS:   One.\nIN THE SOUND: Two: three.\nHOW TO USE: Four. ");

    // Shows the normalisation. The title loses its surrounding spaces, and whitespace after a
    // heading's colon becomes exactly two spaces. The trailing space of the last body is dropped.
    // Only the first colon on a line splits it, so "Two: three." stays in the body.
    EXPECT_EQ (text.getText(), "LIVE / Real bass\nWHAT IT IS:  One.\nIN THE SOUND:  Two: three.\nHOW TO USE:  Four.");

    // A body and the line feed after it share font and colour, so they form one run.
    const std::pair<const char*, juce::Colour> expected[] {
        { "LIVE / Real bass\n", titleColour },
        { "WHAT IT IS:  ", cyanHeading }, { "One.\n", bodyColour },
        { "IN THE SOUND:  ", magentaHeading }, { "Two: three.\n", bodyColour },
        { "HOW TO USE:  ", cyanHeading }, { "Four.", bodyColour },
    };

    // There are seven runs: one for the title, then a heading/body pair for each of the three
    // lines.
    ASSERT_EQ (text.getNumAttributes(), (int) std::size (expected));

    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        EXPECT_EQ (attributeText (text, i), expected[i].first) << i;
        EXPECT_EQ (text.getAttribute (i).colour, expected[i].second) << i;
    }

    // Index 0 is the title, 1 the first heading and 2 the first body, so the font of each role is
    // checked once.
    EXPECT_FLOAT_EQ (text.getAttribute (0).font.getHeight(), 13.4f);
    EXPECT_TRUE (text.getAttribute (0).font.isBold());
    EXPECT_FLOAT_EQ (text.getAttribute (1).font.getHeight(), 9.4f);
    EXPECT_EQ (text.getAttribute (1).font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (text.getAttribute (2).font.getHeight(), 11.4f);
    EXPECT_FALSE (text.getAttribute (2).font.isBold());
    EXPECT_EQ (text.getWordWrap(), juce::AttributedString::byWord);
    EXPECT_FLOAT_EQ (text.getLineSpacing(), 2.4f);
}

struct HeadingCase
{
    const char* line;
    bool magenta;
};

class TooltipHeading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P (TooltipHeading, MagentaOnlyForTheSoundPrefixes)
{
    // Each case yields exactly three runs (title, heading, body), and run 1 is the heading whose
    // colour is checked.
    const auto text = TovakLookAndFeel::buildTooltipText (juce::String ("TITLE / x\n") + juce::String::fromUTF8 (GetParam().line));
    ASSERT_EQ (text.getNumAttributes(), 3) << GetParam().line;
    EXPECT_EQ (text.getAttribute (1).colour, GetParam().magenta ? magentaHeading : cyanHeading) << GetParam().line;
}

// The magenta rule is a case-sensitive prefix match. "IN THE SOUNDSCAPE" matches because it starts
// with "IN THE SOUND", while the lowercase form does not.
INSTANTIATE_TEST_SUITE_P (Headings, TooltipHeading, ::testing::Values (
    HeadingCase { "NO SOM: Corpo.", true },
    HeadingCase { "IN THE SOUND: Body.", true },
    HeadingCase { "IN THE SOUNDSCAPE: Body.", true },
    HeadingCase { "in the sound: body.", false },
    HeadingCase { "WHAT IT IS: Body.", false },
    HeadingCase { "O QUE É: Corpo.", false },
    HeadingCase { "COMO USAR: Corpo.", false }));

TEST (TooltipText, LinesWithoutColonsAndEmptyLines)
{
    // The whitespace-only line collapses to an empty line. It shares body styling with "plain
    // body", so the two merge into one run ending in two line feeds.
    const auto text = TovakLookAndFeel::buildTooltipText ("TITLE / x\nplain body\n   \nLAST: end");

    EXPECT_EQ (text.getText(), "TITLE / x\nplain body\n\nLAST:  end");
    EXPECT_EQ (attributeText (text, 1), "plain body\n\n");
    EXPECT_EQ (text.getAttribute (1).colour, bodyColour);

    // Without line breaks only the title remains, followed by a line feed.
    EXPECT_EQ (TovakLookAndFeel::buildTooltipText ("Just a title").getText(), "Just a title\n");
    // Empty input yields no runs at all, rather than an empty title.
    EXPECT_EQ (TovakLookAndFeel::buildTooltipText ({}).getNumAttributes(), 0);
}

//==============================================================================
/** A long help text whose height depends clearly on the wrap width. */
juce::String longHelp()
{
    // Language 1 and mode 2 pick a text long enough that its wrapped height changes with the wrap
    // width.
    ScopedUiLanguage scoped (1);
    return getModeHelpText (2);
}

struct BoundsCase
{
    // wrapWidth is the expected text width. bubbleWidth is the card width, 38 px wider than the
    // wrap width where the parent allows it (392 + 38 = 430).
    int parentWidth, parentHeight;
    float wrapWidth;
    int bubbleWidth;
};

class TooltipBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P (TooltipBounds, WidthAndHeightFollowTheWrapWidth)
{
    const auto& c = GetParam();
    TovakLookAndFeel lf;
    const auto bounds = lf.getTooltipBounds (longHelp(), { 30, 30 }, { 0, 0, c.parentWidth, c.parentHeight });
    const auto measured = TovakLookAndFeel::createTooltipLayout (longHelp(), c.wrapWidth).getHeight();

    // Both dimensions are capped at the parent size minus 20, that is 10 px of inset on each side;
    // for the 200 px parent this gives 180.
    EXPECT_EQ (bounds.getWidth(), std::min (c.bubbleWidth, c.parentWidth - 20));
    // The bubble height is the laid-out text height plus 27 px of padding, rounded to whole
    // pixels.
    EXPECT_EQ (bounds.getHeight(), std::min (juce::roundToInt (measured + 27.0f), c.parentHeight - 20));
}

// The wrap width is 0.37 times the parent width less 40, clamped to 270..392.
INSTANTIATE_TEST_SUITE_P (Parents, TooltipBounds, ::testing::Values (
    BoundsCase { 1380, 900, 392.0f, 430 },  // 0.37 x 1340 = 495.8, capped at 392
    BoundsCase { 1800, 1180, 392.0f, 430 },
    BoundsCase { 1000, 900, 355.2f, 393 },  // 0.37 x 960
    BoundsCase { 600, 900, 270.0f, 308 },   // 0.37 x 560 = 207.2, raised to 270
    BoundsCase { 200, 900, 270.0f, 240 })); // pw' = 240 caps the bubble; the inset cuts it to 180

TEST (TooltipBounds, TheWrapWidthMattersForTheSampleText)
{
    EXPECT_GT (TovakLookAndFeel::createTooltipLayout (longHelp(), 270.0f).getHeight(),
               TovakLookAndFeel::createTooltipLayout (longHelp(), 392.0f).getHeight());
}

TEST (TooltipBounds, OpensAwayFromTheMouseTowardsTheMiddle)
{
    TovakLookAndFeel lf;
    const juce::Rectangle<int> editor (0, 0, 1380, 900);
    const auto help = longHelp();
    // bh is the bubble height for a 1380-wide parent, where the wrap width sits at its 392 cap.
    const auto bh = juce::roundToInt (TovakLookAndFeel::createTooltipLayout (help, 392.0f).getHeight() + 27.0f);

    // With the mouse in the right and lower half, the bubble opens left and above: x = 1000 - 430
    // - 18 = 552, and its bottom sits 14 px above the pointer.
    EXPECT_EQ (lf.getTooltipBounds (help, { 1000, 700 }, editor), juce::Rectangle<int> (552, 700 - bh - 14, 430, bh));
    // With the mouse in the upper-left half, the bubble opens right and below, at the mouse
    // position plus (24, 14).
    EXPECT_EQ (lf.getTooltipBounds (help, { 100, 100 }, editor), juce::Rectangle<int> (124, 114, 430, bh));
    EXPECT_EQ (lf.getTooltipBounds (help, { 690, 450 }, editor), juce::Rectangle<int> (714, 464, 430, bh)); // the exact middle counts as the left / upper half
    // Near the right edge the bubble stays left of the pointer: x = 1379 - 430 - 18 = 931, and y =
    // 5 + 14.
    EXPECT_EQ (lf.getTooltipBounds (help, { 1379, 5 }, editor).getPosition(), juce::Point<int> (1379 - 430 - 18, 19));
    // Empty text still gets a card as tall as the 27 px padding.
    EXPECT_EQ (lf.getTooltipBounds ({}, { 100, 100 }, editor).getHeight(), 27);
}

TEST (TooltipBounds, AlwaysInsideTheTenPixelInset)
{
    TovakLookAndFeel lf;
    const auto help = longHelp();

    for (const auto& parent : { juce::Rectangle<int> (0, 0, 1380, 900), juce::Rectangle<int> (0, 0, 600, 400),
                                juce::Rectangle<int> (0, 0, 200, 150), juce::Rectangle<int> (40, 30, 500, 700) })
    {
        const auto inset = parent.reduced (10);

        // The mouse sweeps 50 px beyond every side in steps of 37 and 41, so positions outside the
        // parent are covered too. The offset parent checks that the inset follows the parent's
        // origin.
        for (int mx = parent.getX() - 50; mx <= parent.getRight() + 50; mx += 37)
            for (int my = parent.getY() - 50; my <= parent.getBottom() + 50; my += 41)
            {
                const auto bounds = lf.getTooltipBounds (help, { mx, my }, parent);
                ASSERT_TRUE (inset.contains (bounds)) << parent.toString() << " mouse " << mx << ", " << my << " -> " << bounds.toString();
            }
    }
}

//==============================================================================
TEST (TooltipDrawing, OpaqueCardWithCyanBarAndMagentaDash)
{
    TovakLookAndFeel lf;
    const auto image = render (300, 150, [&] (juce::Graphics& g) { lf.drawTooltip (g, {}, 300, 150); });

    // Both corners have the opaque card colour, so the card is square and covers everything behind
    // it.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff05080b));
    EXPECT_EQ (image.getPixelAt (299, 149), juce::Colour (0xff05080b));

    // Left accent bar at x 6..8 from y 12, cyan.
    const auto bar = image.getPixelAt (6, 70);
    EXPECT_GT (bar.getGreen(), 180);
    EXPECT_LT (bar.getRed(), 80);

    // Dash at the top right: x from W2 - 63 = 235 to 285, 1.5 px high from y = 6, magenta.
    const auto dash = image.getPixelAt (260, 6);
    EXPECT_GT (dash.getRed(), 200);
    EXPECT_LT (dash.getGreen(), 110);

    // The body of the card is dark and every pixel is opaque.
    EXPECT_LT (image.getPixelAt (150, 75).getBrightness(), 0.15f);

    // Every pixel must be opaque; ASSERT stops at the first failure rather than reporting
    // thousands.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255);
}

TEST (TooltipDrawing, TwoRendersAreIdentical)
{
    TovakLookAndFeel lf;
    const auto help = longHelp();
    const auto draw = [&] { return render (430, 260, [&] (juce::Graphics& g) { lf.drawTooltip (g, help, 430, 260); }); };

    // Two renders of the same text by one look-and-feel must match exactly, so the first paint
    // must not change the second.
    EXPECT_TRUE (render_helpers::identical (draw(), draw()));
}
} // namespace
