#include "editor/kit/KeptPath.h"
#include "editor/kit/Palette.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A thin ring at fractional coordinates, as the core strokes its rings. */
juce::Path ringPath (float thickness = 1.45f)
{
    juce::Path ring;
    const juce::Rectangle<float> circle (20.3f, 17.6f, 151.2f, 151.2f);
    ring.addEllipse (circle.expanded (0.5f * thickness));
    ring.addEllipse (circle.reduced (0.5f * thickness));
    ring.setUsingNonZeroWinding (false);
    return ring;
}

/** The ring filled through kept (or directly) into a picture whose target
    starts `shift` physical pixels into it, at a display scale, inside a clip. */
juce::Image renderRing (KeptPath* kept, float scale, juce::Point<int> shift, juce::Rectangle<int> clip)
{
    const auto size = juce::roundToInt (200.0f * scale);
    return render_helpers::render (size, size, [&] (juce::Graphics& g)
    {
        g.setOrigin (-shift);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (clip);
        g.setColour (Palette::hot.withAlpha (0.7f));

        if (kept != nullptr)
            kept->fill (g, ringPath());
        else
            g.fillPath (ringPath());
    }, Palette::panel);
}
} // namespace

// The window on Linux paints each repaint into an image that starts at the
// repainted region, so a kept ring meets its target at another whole-pixel
// offset from one repaint to the next, mostly with only a small part of it
// inside the clip. It must land where direct filling puts it (a level off
// where the path's coordinates round differently at another whole-pixel
// offset), from the one table built per display scale.
TEST (KeptPath, FillsLikeDirectPaintingIntoTargetsShiftedByWholePixels)
{
    const juce::Rectangle<int> clips[] { { 0, 0, 200, 200 }, { 18, 80, 9, 13 }, { 120, 150, 50, 6 }, { 60, 60, 40, 40 } };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        KeptPath kept;

        for (const auto shift : { juce::Point<int> (0, 0), juce::Point<int> (1, 0), juce::Point<int> (0, 3), juce::Point<int> (-5, -2), juce::Point<int> (37, 11) })
            for (const auto& clip : clips)
                EXPECT_LE (render_helpers::largestChannelDifference (renderRing (&kept, scale, shift, clip), renderRing (nullptr, scale, shift, clip)), 1)
                    << "scale " << scale << ", shift " << shift.toString() << ", clip " << clip.toString();

        EXPECT_EQ (kept.tablesBuilt, 1) << "scale " << scale;
    }
}

TEST (KeptPath, BuildsItsTableAgainOnlyForAnotherShapeOrAMoveByAPartOfAPixel)
{
    KeptPath kept;
    juce::Image target (juce::Image::ARGB, 300, 300, true, juce::SoftwareImageType());

    const auto fill = [&] (float scale, juce::Point<float> origin, float thickness)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::translation (origin).scaled (scale));
        kept.fill (g, ringPath (thickness));
    };

    const struct { float scale; juce::Point<float> origin; float thickness; int built; } steps[] {
        { 1.5f, { 0.0f, 0.0f }, 1.45f, 1 },
        { 1.5f, { 0.0f, 0.0f }, 1.45f, 1 },
        { 1.5f, { 2.0f, -4.0f }, 1.45f, 1 },  // 3 by -6 physical pixels further: the same table
        { 1.5f, { 1.0f, 0.0f }, 1.45f, 2 },   // half a pixel further: built again
        { 1.5f, { 1.0f, 0.0f }, 1.6f, 3 },    // another ring
        { 2.0f, { 1.0f, 0.0f }, 1.6f, 4 },    // another scale
        { 2.0f, { 4.5f, 7.0f }, 1.6f, 4 },
    };

    for (const auto& step : steps)
    {
        fill (step.scale, step.origin, step.thickness);
        EXPECT_EQ (kept.tablesBuilt, step.built) << step.scale << " " << step.origin.toString() << " " << step.thickness;
    }
}
