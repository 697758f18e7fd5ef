/*
 * Checks the drawing kit's helpers by their results: UiMetrics scales taken from editor or
 * top-level window sizes, hash noise, note and level words, guards for rectangles and empty areas,
 * and painters judged by the pixels of images drawn through render_helpers::render. Most painter
 * tests draw into a transparent image and read alpha or colour at chosen pixels, so each expected
 * number follows from the area passed in. The kept-image and even-curve tests draw one shape two
 * ways and allow a level or two of difference per channel. Each parameterised suite pairs an input
 * with its expected output and prints the input on failure.
 */
#include "editor/kit/DrawingKit.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using render_helpers::render;
using render_helpers::ScopedUiLanguage;

namespace
{
//==============================================================================
struct EditorScaleCase
{
    // Editor bounds in pixels; the cases include zero and negative sides.
    int width, height;
    float expectedScale;
};

class EditorMetrics : public ::testing::TestWithParam<EditorScaleCase> {};

// The expected scale is the smaller of width / 1536 and height / 1024, clamped to 0.55..2.0. For
// example, 1380 x 900 gives min(0.898, 0.879) = 0.879. A side that is not positive falls back to
// 1.
TEST_P (EditorMetrics, ScaleIsTheSmallerRatioClamped)
{
    const auto m = UiMetrics::forEditorBounds ({ 0, 0, GetParam().width, GetParam().height });
    EXPECT_NEAR (m.scale, GetParam().expectedScale, 1.0e-6f) << GetParam().width << " x " << GetParam().height;
}

// 500 x 300 gives about 0.29 and is raised to 0.55; 6000 x 4000 gives about 3.9 and is cut to 2.0.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorMetrics, ::testing::Values (
    EditorScaleCase { 1380, 900, 0.87890625f },   // initial size: 900 / 1024
    EditorScaleCase { 1800, 1180, 1.15234375f },  // maximum: 1180 / 1024
    EditorScaleCase { 1060, 720, 0.6901041667f }, // minimum: 1060 / 1536
    EditorScaleCase { 500, 300, 0.55f },
    EditorScaleCase { 6000, 4000, 2.0f },
    EditorScaleCase { 0, 900, 1.0f },
    EditorScaleCase { 1380, -5, 1.0f }));

TEST (EditorMetrics, FieldsFollowTheScale)
{
    // At scale 0.87890625 each size is a base value times the scale: spacing 24, header 42, gap
    // 12, inner radius 10, corner radius 8 and stroke 1.
    const auto m = UiMetrics::forEditorBounds ({ 0, 0, 1380, 900 });
    EXPECT_FLOAT_EQ (m.spacing, 21.09375f);
    EXPECT_FLOAT_EQ (m.headerHeight, 36.9140625f);
    EXPECT_FLOAT_EQ (m.gap, 10.546875f);
    EXPECT_FLOAT_EQ (m.gapAlt, m.gap);
    EXPECT_FLOAT_EQ (m.innerRadius, 8.7890625f);
    EXPECT_FLOAT_EQ (m.cornerRadius, 7.03125f);
    EXPECT_FLOAT_EQ (m.stroke, 0.87890625f);
    EXPECT_FLOAT_EQ (m.strokeAlt, m.stroke);

    // The stroke never gets thinner than 0.75.
    EXPECT_FLOAT_EQ (UiMetrics::forScale (0.6f).stroke, 0.75f);
    // forScale clamps its input to the same 0.55..2.0 range, so 0.1 becomes 0.55, and 9.0 gives a
    // corner radius of 8 x 2 = 16.
    EXPECT_FLOAT_EQ (UiMetrics::forScale (0.1f).scale, 0.55f);
    EXPECT_FLOAT_EQ (UiMetrics::forScale (0.1f).stroke, 0.75f);
    EXPECT_FLOAT_EQ (UiMetrics::forScale (9.0f).cornerRadius, 16.0f);
}

struct PanelScaleCase
{
    int windowWidth;
    float expectedScale;
};

class PanelMetrics : public ::testing::TestWithParam<PanelScaleCase> {};

// The panel sits two levels below the window, and its scale follows the window's width over 1380,
// not the panel's or the section's size.
TEST_P (PanelMetrics, ScaleComesFromTheTopLevelWidth)
{
    juce::Component window, section, panel;
    window.setSize (GetParam().windowWidth, 500);
    section.setSize (300, 300);
    panel.setSize (120, 80);
    window.addAndMakeVisible (section);
    section.addAndMakeVisible (panel);

    EXPECT_FLOAT_EQ (UiMetrics::forComponent (panel).scale, GetParam().expectedScale);
}

// 690 / 1380 = 0.5 is raised to 0.55, 1035 / 1380 = 0.75 is kept, and 2760 / 1380 = 2 is the
// ceiling; a window of zero width falls back to 1.
INSTANTIATE_TEST_SUITE_P (Widths, PanelMetrics, ::testing::Values (
    PanelScaleCase { 1380, 1.0f },
    PanelScaleCase { 690, 0.55f },
    PanelScaleCase { 600, 0.55f },
    PanelScaleCase { 1035, 0.75f },
    PanelScaleCase { 2760, 2.0f },
    PanelScaleCase { 4000, 2.0f },
    PanelScaleCase { 0, 1.0f }));

TEST (PanelMetrics, APanelOutsideAnyWindowTakesScaleOne)
{
    // Its own width is not a window's: 420 pixels would otherwise give 0.55.
    juce::Component panel;
    panel.setSize (420, 218);
    EXPECT_FLOAT_EQ (UiMetrics::forComponent (panel).scale, 1.0f);
}

//==============================================================================
TEST (HashNoise, KnownValuesAndRange)
{
    // (1, 0) and (0, 1) give different values, so swapping the arguments changes the result.
    EXPECT_FLOAT_EQ (hashNoise (0, 0), 0.0f);
    EXPECT_NEAR (hashNoise (1, 0), 0.108019f, 1.0e-6f);
    EXPECT_NEAR (hashNoise (0, 1), 0.550454f, 1.0e-6f);

    // The integer limits are included: every result must stay within 0..1, and a second call with
    // the same pair must give the same value.
    for (const int a : { -7, -1, 3, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        for (const int b : { -3, 0, 9, std::numeric_limits<int>::min() })
        {
            const auto n = hashNoise (a, b);
            EXPECT_GE (n, 0.0f);
            EXPECT_LE (n, 1.0f);
            EXPECT_EQ (n, hashNoise (a, b));
        }
}

//==============================================================================
struct NoteCase
{
    float hz;
    const char* expected;
};

class NoteName : public ::testing::TestWithParam<NoteCase> {};

// The expected names fit note = round(69 + 12 log2(hz / 440)) with octave note / 12 - 2. So 440 Hz
// is note 69, A3, and 20.5 Hz is note 16, E-1.
TEST_P (NoteName, NearestNoteWithMiddleCAsC3)
{
    EXPECT_EQ (noteNameForFrequency (GetParam().hz), GetParam().expected) << GetParam().hz;
}

// 20 Hz and below, negative input and NaN give "--"; notes above 127 and infinity give an empty
// name.
INSTANTIATE_TEST_SUITE_P (Frequencies, NoteName, ::testing::Values (
    NoteCase { 20.0f, "--" },
    NoteCase { 0.0f, "--" },
    NoteCase { -40.0f, "--" },
    NoteCase { std::numeric_limits<float>::quiet_NaN(), "--" },
    NoteCase { 20.5f, "E-1" },       // note 16
    NoteCase { 41.2f, "E0" },        // low E string
    NoteCase { 55.0f, "A0" },
    NoteCase { 261.63f, "C3" },      // middle C
    NoteCase { 440.0f, "A3" },
    NoteCase { 452.0f, "A3" },       // +47 cents still rounds down
    NoteCase { 454.0f, "A#3" },      // +55 cents rounds up
    NoteCase { 12543.85f, "G8" },    // note 127
    NoteCase { 13000.0f, "" },       // note 128
    NoteCase { std::numeric_limits<float>::infinity(), "" }));

//==============================================================================
struct LevelCase
{
    float level;
    const char* english;
    const char* portuguese;
};

class LevelWord : public ::testing::TestWithParam<LevelCase> {};

// Language 0 is checked against the English column and 1 against the Portuguese column; each
// ScopedUiLanguage ends with its block, so the second check does not inherit the first language.
TEST_P (LevelWord, StrictThresholdsInBothLanguages)
{
    {
        ScopedUiLanguage scoped (0);
        EXPECT_EQ (levelWord (GetParam().level), GetParam().english) << GetParam().level;
    }
    {
        ScopedUiLanguage scoped (1);
        EXPECT_EQ (levelWord (GetParam().level), GetParam().portuguese) << GetParam().level;
    }
}

// Each boundary lies between neighbouring cases: 0.85 is HOT but 0.84 is STRONG, 0.66 is STRONG
// but 0.65 is BALANCED, 0.39 is BALANCED but 0.38 is SOFT.
INSTANTIATE_TEST_SUITE_P (Levels, LevelWord, ::testing::Values (
    LevelCase { 1.0f, "HOT", "QUENTE" },
    LevelCase { 0.85f, "HOT", "QUENTE" },
    LevelCase { 0.84f, "STRONG", "FORTE" },
    LevelCase { 0.66f, "STRONG", "FORTE" },
    LevelCase { 0.65f, "BALANCED", "EQUILIBRADO" },
    LevelCase { 0.39f, "BALANCED", "EQUILIBRADO" },
    LevelCase { 0.38f, "SOFT", "SUAVE" },
    LevelCase { 0.0f, "SOFT", "SUAVE" }));

TEST (InputActivity, AboveMinus72DbfsOnly)
{
    TovakAudioProcessor processor;
    // -72 itself counts as inactive, so the input must be strictly above -72 dBFS to count as
    // active.
    const std::pair<float, bool> cases[] { { -90.0f, false }, { -72.0f, false }, { -71.9f, true }, { 0.0f, true } };

    for (const auto& [level, active] : cases)
    {
        processor.inputLevelDb = level;
        EXPECT_EQ (isInputActive (processor), active) << level;
    }
}

//==============================================================================
TEST (RectangleHygiene, OnlyPositiveSizesSurvive)
{
    // A rectangle with positive width and height comes back unchanged; a zero or negative side
    // turns it into the default empty rectangle, position included.
    EXPECT_EQ (sanitiseBounds ({ 1.0f, 2.0f, 3.0f, 4.0f }), juce::Rectangle<float> (1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ (sanitiseBounds ({ 5.0f, 5.0f, 0.0f, 4.0f }), juce::Rectangle<float>());
    EXPECT_EQ (sanitiseBounds ({ 5.0f, 5.0f, 4.0f, 0.0f }), juce::Rectangle<float>());
    EXPECT_EQ (sanitiseBounds ({ 5.0f, 5.0f, -3.0f, 4.0f }), juce::Rectangle<float>());
}

TEST (RectangleHygiene, EmptyAreasDrawNothingAndKeepTheClip)
{
    // Every painter gets every empty area and must leave the image transparent and the clip as it
    // was before the call.
    const std::function<void (juce::Graphics&, juce::Rectangle<float>)> painters[] {
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawPanelCard (g, r, UiMetrics::forScale (1.0f), Palette::accent, true, 1.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawSectionTitle (g, r, "TITLE", UiMetrics::forScale (1.0f), Palette::accent); },
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawSoftShadow (g, r, 4.0f, 6.0f, Palette::black); },
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawGlassSheen (g, r, 4.0f, 1.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawGrainTexture (g, r, 1.0f); },
        [] (juce::Graphics& g, juce::Rectangle<float> r) { drawBevelFrame (g, r, 6.0f, 2.0f, Palette::muted, Palette::frameDark); },
    };
    // A zero width, a negative height, and both sides negative.
    const juce::Rectangle<float> emptyAreas[] { { 10.0f, 10.0f, 0.0f, 50.0f }, { 10.0f, 10.0f, 50.0f, -5.0f }, { 10.0f, 10.0f, -8.0f, -8.0f } };

    int index = 0;

    for (const auto& paint : painters)
    {
        for (const auto& area : emptyAreas)
        {
            juce::Rectangle<int> clipAfter;
            const auto image = render (80, 80, [&] (juce::Graphics& g)
            {
                // The clip is reduced first so the test can see whether a painter that changes the
                // clip restores it, even when it returns early.
                g.reduceClipRegion (5, 5, 70, 70);
                paint (g, area);
                clipAfter = g.getClipBounds();
            });

            EXPECT_TRUE (render_helpers::fullyTransparent (image)) << "painter " << index;
            EXPECT_EQ (clipAfter, juce::Rectangle<int> (5, 5, 70, 70)) << "painter " << index;
        }

        // The index counts painters, so a failure names the painter that broke.
        ++index;
    }
}

TEST (ChamferedPanelPath, CutIsLimitedToAQuarterOfTheShorterSide)
{
    const juce::Rectangle<float> area (10.0f, 10.0f, 40.0f, 20.0f);

    // A cut of 100 is limited to 0.24 x 20 = 4.8: the corner triangle holds
    // the points whose distances to both edges add up to less than 4.8.
    const auto limited = makeChamferedPanelPath (area, 100.0f);
    // (14, 10.5) is 4 + 0.5 = 4.5 from the left and top edges, so it lies in the cut corner; (15,
    // 10.5) sums to 5.5 and lies in the body.
    EXPECT_FALSE (limited.contains (14.0f, 10.5f));
    EXPECT_TRUE (limited.contains (15.0f, 10.5f));
    // (49.5, 29) is 0.5 + 1 = 1.5 from the right and bottom edges, so the bottom-right corner is
    // cut too.
    EXPECT_FALSE (limited.contains (49.5f, 29.0f));
    EXPECT_TRUE (limited.contains (30.0f, 20.0f));
    // Cutting the corners leaves the path's bounds equal to the full area.
    EXPECT_EQ (limited.getBounds(), area);

    // A negative cut keeps the square corners.
    EXPECT_TRUE (makeChamferedPanelPath (area, -3.0f).contains (10.2f, 10.2f));
}

//==============================================================================
class PanelCard : public ::testing::Test
{
protected:
    // Draws one card at scale 1 on a transparent 240 x 160 image, 20 px in from the top-left; only
    // the highlight changes between calls.
    static juce::Image card (bool highlighted)
    {
        return render (240, 160, [=] (juce::Graphics& g)
        {
            drawPanelCard (g, { 20.0f, 20.0f, 200.0f, 120.0f }, UiMetrics::forScale (1.0f), Palette::accent, highlighted, 0.42f);
        });
    }
};

TEST_F (PanelCard, ChamferedCornersStayTransparentAndTheBodyIsOpaque)
{
    const auto image = card (true);

    // Corner cut of 8 px: the pixels right at each corner lie outside the card and its shadow.
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (21, 21).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (219, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (218, 21).getAlpha(), 0);
    // The middle of the card is fully opaque.
    EXPECT_EQ (image.getPixelAt (120, 80).getAlpha(), 255);

    // The drop shadow reaches 3.2 px below the card, only faintly.
    const auto belowCard = image.getPixelAt (120, 141);
    EXPECT_GT (belowCard.getAlpha(), 0);
    // The card ends at y = 140, so row 141 holds only shadow, which must be present but stay below
    // 160 of 255.
    EXPECT_LT (belowCard.getAlpha(), 160);
}

TEST_F (PanelCard, HighlightBrightensTheAccentLine)
{
    const auto lit = card (true), dim = card (false);

    // The accent line runs along y = top + stroke = 21, inset 6 + 8 px from each side.
    const auto litPixel = lit.getPixelAt (120, 20), dimPixel = dim.getPixelAt (120, 20);
    // The highlighted green must rise more than 60 above the plain green and exceed its own red by
    // 60, so the accent colour is what brightened, not a grey.
    EXPECT_GT ((int) litPixel.getGreen() - (int) dimPixel.getGreen(), 60);
    EXPECT_GT (litPixel.getGreen(), litPixel.getRed() + 60);

    // Outside the inset the highlighted line is not drawn.
    EXPECT_EQ (lit.getPixelAt (29, 20), dim.getPixelAt (29, 20));
}

TEST_F (PanelCard, KeptImageMatchesDirectDrawing)
{
    // At a fractional place and at a scale above 1, the kept card (with and
    // without its title) is drawn back within a level or two of drawing it
    // directly, on its first paint and on the repaints that reuse it.
    const juce::Rectangle<float> area { 20.5f, 19.25f, 200.0f, 120.0f };
    const auto metrics = UiMetrics::forScale (1.3f);

    for (const auto highlighted : { true, false })
        for (const juce::String title : { "", "SOUND CONTROLS / PERSONALITY" })
        {
            // Both renders get the same opaque background, so the comparison sees blended colours
            // rather than bare alpha.
            const auto direct = render (260, 180, [&] (juce::Graphics& g)
            {
                drawPanelCard (g, area, metrics, Palette::hot, highlighted, 0.42f);

                if (title.isNotEmpty())
                    drawSectionTitle (g, area, title, metrics, Palette::hot);
            }, Palette::background);

            // Each case gets a new layer that lasts through both of its paints, so nothing kept
            // for one highlight or title carries into the next case.
            CachedPaintLayer layer;

            for (int paint = 0; paint < 2; ++paint)
            {
                const auto kept = render (260, 180, [&] (juce::Graphics& g)
                {
                    if (title.isNotEmpty())
                        drawCachedTitledPanelCard (layer, g, area, metrics, Palette::hot, highlighted, 0.42f, title);
                    else
                        drawCachedPanelCard (layer, g, area, metrics, Palette::hot, highlighted, 0.42f);
                }, Palette::background);

                EXPECT_LE (render_helpers::largestChannelDifference (kept, direct), 2) << highlighted << " '" << title << "' paint " << paint;
            }
        }
}

TEST (SectionTitle, AccentEndOfTheRightRule)
{
    // Area top 10.5 puts the rule's centre line at y = 10.5 + 21 = 31.5, filling pixel row 31.
    const auto image = render (320, 120, [] (juce::Graphics& g)
    {
        // An empty title leaves only the rule, so the sampled pixels belong to it.
        drawSectionTitle (g, { 10.0f, 10.5f, 300.0f, 100.0f }, "", UiMetrics::forScale (1.0f), Palette::accent);
    });

    // Rule length min(0.18 x 300, 72) = 54 ending at 298: accent over its last 15 px, dim before.
    const auto accentEnd = image.getPixelAt (292, 31), dimPart = image.getPixelAt (260, 31);
    // The accent end must be clearly green over red, while in the dim part green and red stay
    // within 40 of each other, close to grey.
    EXPECT_GT (accentEnd.getGreen(), accentEnd.getRed() + 80);
    EXPECT_LT (std::abs ((int) dimPart.getGreen() - (int) dimPart.getRed()), 40);

    // Nothing below the 42 px header band.
    EXPECT_EQ (image.getPixelAt (160, 60).getAlpha(), 0);
}

//==============================================================================
// Small curves as the panels draw them: a marker dot, a ring, a rounded pill's
// outline and fill, a curve with round ends.
const struct EvenShape
{
    const char* name;
    // evenly draws with the kit's helper and byJuce with the matching juce::Graphics call, on the
    // same fractional geometry.
    std::function<void (juce::Graphics&)> evenly, byJuce;
} evenShapes[] {
    { "dot", [] (juce::Graphics& g) { fillEllipseEvenly (g, { 12.09f, 19.14f, 4.03f, 4.03f }); },
             [] (juce::Graphics& g) { g.fillEllipse ({ 12.09f, 19.14f, 4.03f, 4.03f }); } },
    { "ring", [] (juce::Graphics& g) { drawEllipseEvenly (g, { 10.3f, 11.7f, 14.2f, 14.2f }, 1.1f); },
              [] (juce::Graphics& g) { g.drawEllipse ({ 10.3f, 11.7f, 14.2f, 14.2f }, 1.1f); } },
    { "pill", [] (juce::Graphics& g)
      {
          juce::Path pill;
          pill.addRoundedRectangle (juce::Rectangle<float> { 4.3f, 3.5f, 40.3f, 20.1f }, 3.02f);
          strokePathEvenly (g, pill, juce::PathStrokeType (1.0f));
      },
      [] (juce::Graphics& g) { g.drawRoundedRectangle ({ 4.3f, 3.5f, 40.3f, 20.1f }, 3.02f, 1.0f); } },
    { "strip", [] (juce::Graphics& g)
      {
          juce::Path strip;
          strip.addRoundedRectangle (juce::Rectangle<float> { 4.3f, 3.3f, 40.3f, 20.1f }, 5.04f);
          fillPathEvenly (g, strip);
      },
      [] (juce::Graphics& g) { g.fillRoundedRectangle ({ 4.3f, 3.3f, 40.3f, 20.1f }, 5.04f); } },
    { "wave", [] (juce::Graphics& g)
      {
          juce::Path wave;
          wave.startNewSubPath (8.0f, 20.0f);
          wave.cubicTo (11.1f, 13.0f, 12.4f, 13.0f, 14.5f, 20.0f);
          strokePathEvenly (g, wave, juce::PathStrokeType (1.27f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
      },
      [] (juce::Graphics& g)
      {
          juce::Path wave;
          wave.startNewSubPath (8.0f, 20.0f);
          wave.cubicTo (11.1f, 13.0f, 12.4f, 13.0f, 14.5f, 20.0f);
          g.strokePath (wave, juce::PathStrokeType (1.27f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
      } },
};

/** A shape drawn at a display scale with the origin moved by whole target pixels, cut back to the shape's corner. */
juce::Image drawnAt (const std::function<void (juce::Graphics&)>& shape, float scale, int shift)
{
    // Sizes are rounded to whole target pixels. At scale 1.25 with shift 7 the image is 75 + 7 by
    // 50 + 7, and the copy cut from (7, 7) is 75 x 50.
    const auto scaled = [scale] (float v) { return juce::roundToInt (v * scale); };
    auto image = render (scaled (60.0f) + shift, scaled (40.0f) + shift, [&] (juce::Graphics& g)
    {
        // The origin moves before the scale is applied, so the shift is in target pixels at any
        // scale.
        g.setOrigin ({ shift, shift });
        g.addTransform (juce::AffineTransform::scale (scale));
        shape (g);
    });
    return image.getClippedImage ({ shift, shift, scaled (60.0f), scaled (40.0f) }).createCopy();
}

// A kept image and direct painting draw the same shape at positions a whole
// number of pixels apart: the shape must cover the same pixels in both.
TEST (EvenCurves, CoverTheSamePixelsWhereverTheyLand)
{
    for (const auto& shape : evenShapes)
        for (const auto scale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
        {
            // Shift 0 is the reference; shifts of up to 1023 check that a shape drawn far from the
            // origin covers the same pixels.
            const auto reference = drawnAt (shape.evenly, scale, 0);

            for (const auto shift : { 1, 7, 300, 1023 })
                EXPECT_LE (render_helpers::largestChannelDifference (drawnAt (shape.evenly, scale, shift), reference), 2)
                    << shape.name << " at scale " << scale << " moved by " << shift;
        }
}

// The finer cut keeps the shape: at scale 1 it differs from JUCE's own
// drawing only in the coverage of edge pixels (under 30 of 255 here), and
// covers the same area within a percent.
TEST (EvenCurves, DrawTheShapesJuceDraws)
{
    for (const auto& shape : evenShapes)
    {
        const auto evenly = drawnAt (shape.evenly, 1.0f, 0), byJuce = drawnAt (shape.byJuce, 1.0f, 0);
        // Edge pixels may differ from JUCE's drawing by up to 32 levels per channel.
        EXPECT_LE (render_helpers::largestChannelDifference (evenly, byJuce), 32) << shape.name;

        // The alpha summed over the whole image measures how much area each drawing covers.
        double coverage[2] = {};
        for (int y = 0; y < evenly.getHeight(); ++y)
            for (int x = 0; x < evenly.getWidth(); ++x)
            {
                coverage[0] += evenly.getPixelAt (x, y).getAlpha();
                coverage[1] += byJuce.getPixelAt (x, y).getAlpha();
            }

        // JUCE's drawing must cover something, which also keeps the ratio below from dividing by
        // zero.
        EXPECT_GT (coverage[1], 0.0) << shape.name;
        EXPECT_NEAR (coverage[0] / coverage[1], 1.0, 0.01) << shape.name;
    }
}

TEST (SoftShadow, SpreadIsClampedToTwelveAndZeroDrawsNothing)
{
    const auto shadow = [] (float spread)
    {
        return render (120, 120, [=] (juce::Graphics& g) { drawSoftShadow (g, { 10.0f, 10.0f, 100.0f, 100.0f }, 6.0f, spread, Palette::black); });
    };

    // Spreads of 12 and 20 draw the same, while 6 differs from 12, so the limit is 12 and not
    // lower.
    EXPECT_TRUE (render_helpers::identical (shadow (20.0f), shadow (12.0f)));
    EXPECT_FALSE (render_helpers::identical (shadow (6.0f), shadow (12.0f)));
    // Zero and negative spreads draw nothing.
    EXPECT_TRUE (render_helpers::fullyTransparent (shadow (0.0f)));
    EXPECT_TRUE (render_helpers::fullyTransparent (shadow (-4.0f)));

    // Inset only: nothing outside the rounded rectangle.
    const auto image = shadow (12.0f);
    // (5, 60) lies left of the area and (60, 115) lies below it.
    EXPECT_EQ (image.getPixelAt (5, 60).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 115).getAlpha(), 0);
    // The shadow is darker just inside the top edge than at the centre, so it fades inward.
    EXPECT_GT (image.getPixelAt (60, 11).getAlpha(), image.getPixelAt (60, 60).getAlpha());
}

TEST (GrainTexture, DeterministicAndInsideItsArea)
{
    const auto grain = [] (float intensity)
    {
        // The area starts at 20.3, so it touches pixel rows and columns from 20 on.
        return render (100, 100, [=] (juce::Graphics& g) { drawGrainTexture (g, { 20.3f, 20.3f, 50.0f, 40.0f }, intensity); });
    };

    const auto image = grain (1.0f);
    EXPECT_TRUE (render_helpers::identical (image, grain (1.0f)));
    // Intensity 3 draws the same as 1 and intensity 0 draws nothing.
    EXPECT_TRUE (render_helpers::identical (grain (3.0f), image));
    EXPECT_TRUE (render_helpers::fullyTransparent (grain (0.0f)));
    EXPECT_FALSE (render_helpers::fullyTransparent (image));

    // The first grain line lies on the area's first whole row, 20, and nothing lies outside 20..70 x 20..61.
    EXPECT_GT (image.getPixelAt (40, 20).getAlpha(), 0);

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // The area ends at 70.3 by 60.3, so only pixels up to x 70 and y 60 may hold grain.
            if (x < 20 || x > 70 || y < 20 || y > 60)
            {
                // ASSERT stops at the first stray pixel instead of reporting thousands.
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }
}

TEST (GlassSheen, CoversOnlyTheUpperPart)
{
    const auto image = render (120, 120, [] (juce::Graphics& g) { drawGlassSheen (g, { 10.0f, 10.0f, 100.0f, 100.0f }, 8.0f, 1.0f); });

    // y = 20 lies near the top of the 10..110 area, and y = 70 lies below the sheen.
    EXPECT_GT (image.getPixelAt (60, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 70).getAlpha(), 0); // below 46 % of the height
    // Opacity 0 leaves the image transparent.
    EXPECT_TRUE (render_helpers::fullyTransparent (render (120, 120, [] (juce::Graphics& g)
    {
        drawGlassSheen (g, { 10.0f, 10.0f, 100.0f, 100.0f }, 8.0f, 0.0f);
    })));
}
} // namespace

namespace
{
// The core fills its rings of changing width as circle outlines instead of
// stroking them: at any scale and width, the pixels of the stroke.
TEST (CircleOutline, CoversThePixelsOfDrawEllipse)
{
    // Three scales and thicknesses from under one pixel up to 16.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
        for (const auto thickness : { 0.8f, 4.0f, 11.3f, 16.0f })
        {
            const auto paint = [&] (bool outline)
            {
                return render (600, 600, [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    // A half-transparent colour over an opaque background turns any difference in
                    // coverage into a difference in colour, and identical allows none.
                    g.setColour (juce::Colour (0x80ff2d6e));
                    const juce::Rectangle<float> circle (20.3f, 17.6f, 250.0f, 250.0f);

                    if (outline)
                        g.fillPath (circleOutline (circle, thickness));
                    else
                        g.drawEllipse (circle, thickness);
                }, juce::Colour (0xff101820));
            };

            EXPECT_TRUE (render_helpers::identical (paint (true), paint (false))) << "scale " << scale << ", thickness " << thickness;
        }
}
} // namespace
