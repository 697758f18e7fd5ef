#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/MeterDrawing.h"
#include "editor/kit/Palette.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A layer with soft edges, glows and thin lines at fractional positions. */
void paintLayer (juce::Graphics& g, float level)
{
    drawSegmentMeter (g, { 10.3f, 12.6f, 137.5f, 19.4f }, level, 26, Palette::accent);
    drawTickArc (g, { 90.5f, 90.25f }, 40.0f, 52.0f, 0.0f, juce::MathConstants<float>::twoPi, 72, level, Palette::hot);
}

TEST (CachedPaintLayer, LooksLikeTheLayerDrawnDirectly)
{
    for (float level : { 0.0f, 0.37f, 1.0f })
    {
        CachedPaintLayer layer;
        const auto area = juce::Rectangle<float> (8.0f, 8.0f, 160.0f, 150.0f);
        const auto cached = render_helpers::render (180, 170, [&] (juce::Graphics& g)
        {
            layer.draw (g, area, juce::Image::ARGB, "k", [&] (juce::Graphics& ig) { paintLayer (ig, level); });
        }, Palette::panel);
        const auto direct = render_helpers::render (180, 170, [&] (juce::Graphics& g) { paintLayer (g, level); }, Palette::panel);

        // Translucent layers blended into the kept image first round a level
        // or two differently from direct drawing (three on JUCE 8).
        EXPECT_LE (render_helpers::largestChannelDifference (cached, direct), 4) << level;
    }
}

/** paintLayer drawn through a layer, or directly, at a display scale with the
    caller's origin at a point of its parent. */
juce::Image renderScaled (float scale, juce::Point<int> origin, CachedPaintLayer* layer, float level)
{
    const auto size = juce::roundToInt (200.0f * scale);
    return render_helpers::render (size, size, [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (origin);

        if (layer != nullptr)
            layer->draw (g, { 8.0f, 8.0f, 160.0f, 150.0f }, juce::Image::ARGB, "k", [&] (juce::Graphics& ig) { paintLayer (ig, level); });
        else
            paintLayer (g, level);
    }, Palette::panel);
}

TEST (CachedPaintLayer, LooksLikeTheLayerDrawnDirectlyAtEveryScaleAndOrigin)
{
    for (const auto scale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
        for (const auto origin : { juce::Point<int> (0, 0), juce::Point<int> (13, 7), juce::Point<int> (6, 11) })
        {
            CachedPaintLayer layer;
            renderScaled (scale, origin, &layer, 0.37f);
            const auto kept = renderScaled (scale, origin, &layer, 0.37f);
            EXPECT_LE (render_helpers::largestChannelDifference (kept, renderScaled (scale, origin, nullptr, 0.37f)), 8)
                << "scale " << scale << ", origin " << origin.toString();
        }
}

// The window on Linux paints each repaint into an image that starts at the
// repainted region: a kept layer meets its target one pixel further on from
// one repaint to the next, and often only a small part of it is inside the
// clip. Drawn back there, it must still land where direct painting puts it.
TEST (CachedPaintLayer, LooksLikeTheLayerDrawnDirectlyIntoTargetsShiftedByWholePixels)
{
    const juce::Rectangle<int> clips[] { { 0, 0, 200, 200 }, { 41, 37, 9, 13 }, { 120, 70, 30, 6 } };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        CachedPaintLayer layer;
        int paints = 0;

        for (const auto shift : { juce::Point<int> (0, 0), juce::Point<int> (1, 0), juce::Point<int> (0, 3), juce::Point<int> (-5, -2) })
            for (const auto& clip : clips)
            {
                // The target starts `shift` physical pixels into the picture.
                const auto at = [&] (CachedPaintLayer* kept)
                {
                    const auto size = juce::roundToInt (200.0f * scale);
                    return render_helpers::render (size, size, [&] (juce::Graphics& g)
                    {
                        g.setOrigin (-shift);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.reduceClipRegion (clip);

                        if (kept != nullptr)
                            kept->draw (g, { 8.0f, 8.0f, 160.0f, 150.0f }, juce::Image::ARGB, "k", [&] (juce::Graphics& ig) { ++paints; paintLayer (ig, 0.37f); });
                        else
                            paintLayer (g, 0.37f);
                    }, Palette::panel);
                };

                EXPECT_LE (render_helpers::largestChannelDifference (at (&layer), at (nullptr)), 8)
                    << "scale " << scale << ", shift " << shift.toString() << ", clip " << clip.toString();
            }

        EXPECT_EQ (paints, 1) << "scale " << scale;
    }
}

TEST (CachedPaintLayer, KeepsItsImageWhileTheAreaMovesByWholePixels)
{
    CachedPaintLayer layer;
    int paints = 0;
    juce::Image target (juce::Image::ARGB, 300, 300, true, juce::SoftwareImageType());

    const auto draw = [&] (float scale, juce::Point<int> origin)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (origin);
        layer.draw (g, { 10.0f, 10.0f, 20.0f, 20.0f }, juce::Image::ARGB, "k", [&] (juce::Graphics&) { ++paints; });
    };

    const struct { float scale; juce::Point<int> origin; int paints; } steps[] {
        { 1.25f, { 13, 7 }, 1 },
        { 1.25f, { 13, 7 }, 1 },
        { 1.25f, { 21, -1 }, 1 }, // 10 by -10 physical pixels further: the same image
        { 1.25f, { 17, 3 }, 1 },  // 5 by -5: the same image
        { 1.25f, { 14, 7 }, 2 },  // a quarter of a pixel further: painted again
        { 1.5f, { 14, 7 }, 3 },   // another scale
        { 1.5f, { 18, 11 }, 3 },
        { 2.0f, { 18, 11 }, 4 },
        { 2.0f, { 1, 2 }, 4 },
        { 1.0f, { 1, 2 }, 5 },
        { 1.0f, { 2, 2 }, 5 },    // one pixel at scale 1
        { 1.0f, { 2, 3 }, 5 },
    };

    for (const auto& step : steps)
    {
        draw (step.scale, step.origin);
        EXPECT_EQ (paints, step.paints) << step.scale << " " << step.origin.toString();
    }
}

// JUCE puts a glyph on a whole pixel row, taking the even row when its
// baseline lies exactly half-way between two: a kept image drawn back an odd
// number of rows away showed such text a row off.
TEST (CachedPaintLayer, TextHalfWayBetweenRowsStaysOnTheRowOfDirectPainting)
{
    juce::GlyphArrangement text;
    text.addLineOfText (fontcompat::makeBoldFont (10.0f), "AIR", 0.0f, 0.0f);
    const auto paintText = [&] (juce::Graphics& g) { g.setColour (juce::Colours::white); text.draw (g, juce::AffineTransform::translation (12.0f, 20.5f)); };

    for (const auto scale : { 1.0f, 2.0f })
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const auto at = [&] (CachedPaintLayer* layer)
                {
                    return render_helpers::render (120, 80, [&] (juce::Graphics& g)
                    {
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.setOrigin ({ x, y });

                        if (layer != nullptr)
                            layer->draw (g, { 10.0f, 8.0f, 30.0f, 16.0f }, juce::Image::ARGB, "k", paintText);
                        else
                            paintText (g);
                    }, Palette::panel);
                };

                CachedPaintLayer layer;
                EXPECT_LE (render_helpers::largestChannelDifference (at (&layer), at (nullptr)), 8)
                    << "scale " << scale << ", origin " << x << ", " << y;
            }
}

// A component's clip is the whole-pixel container of its bounds: where its
// corner falls just short of a whole pixel (the scale a snapshot takes is
// its image's size over the area, 2062 / 1375 for 150 %), the clip starts a
// pixel before the area's rounded corner, and an outline along the edge shows
// in that pixel. The kept image must reach it too, on every side.
TEST (CachedPaintLayer, CoversThePixelsTheComponentsClipReachesBeyondItsArea)
{
    const juce::Rectangle<int> bounds (0, 0, 120, 90);
    const auto paintOutline = [&] (juce::Graphics& g)
    {
        juce::Path outline;
        outline.addRectangle (bounds.toFloat());
        g.setColour (juce::Colours::white);
        g.strokePath (outline, juce::PathStrokeType (1.5f));
    };

    for (const auto scale : { 2062.0f / 1375.0f, 1372.0f / 915.0f, 1.25f, 1.0f })
        for (const auto origin : { juce::Point<int> (6, 11), juce::Point<int> (13, 7) })
        {
            const auto at = [&] (CachedPaintLayer* layer)
            {
                return render_helpers::render (240, 200, [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setOrigin (origin);
                    g.reduceClipRegion (bounds);

                    if (layer != nullptr)
                        layer->draw (g, bounds.toFloat(), juce::Image::ARGB, "k", paintOutline);
                    else
                        paintOutline (g);
                }, Palette::panel);
            };

            CachedPaintLayer layer;
            EXPECT_LE (render_helpers::largestChannelDifference (at (&layer), at (nullptr)), 8)
                << "scale " << scale << ", origin " << origin.toString();
        }
}

TEST (CachedPaintLayer, RepaintsOnlyWhenTheKeyOrTheAreaChanges)
{
    CachedPaintLayer layer;
    int paints = 0;
    juce::Image target (juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());

    const auto draw = [&] (const juce::String& key, juce::Rectangle<float> area, juce::Colour colour)
    {
        juce::Graphics g (target);
        g.setColour (juce::Colours::white.withAlpha (0.1f)); // the kept image is drawn opaquely all the same
        layer.draw (g, area, juce::Image::ARGB, key, [&] (juce::Graphics& ig)
        {
            ++paints;
            ig.setColour (colour);
            ig.fillRect (area);
        });
    };

    draw ("a", { 10.0f, 10.0f, 20.0f, 20.0f }, juce::Colours::red);
    EXPECT_EQ (target.getPixelAt (15, 15), juce::Colours::red);
    draw ("a", { 10.0f, 10.0f, 20.0f, 20.0f }, juce::Colours::blue); // same key: the kept red image
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (target.getPixelAt (15, 15), juce::Colours::red);

    draw ("b", { 10.0f, 10.0f, 20.0f, 20.0f }, juce::Colours::blue);
    EXPECT_EQ (paints, 2);
    EXPECT_EQ (target.getPixelAt (15, 15), juce::Colours::blue);

    draw ("b", { 50.0f, 50.0f, 20.0f, 20.0f }, juce::Colours::green); // moved
    EXPECT_EQ (paints, 3);
    EXPECT_EQ (target.getPixelAt (55, 55), juce::Colours::green);

    layer.reset();
    draw ("b", { 50.0f, 50.0f, 20.0f, 20.0f }, juce::Colours::white);
    EXPECT_EQ (paints, 4);
}
} // namespace
