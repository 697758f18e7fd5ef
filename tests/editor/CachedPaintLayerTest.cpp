#include "CachedPaintLayer.h"
#include "MeterDrawing.h"
#include "Palette.h"
#include "RenderHelpers.h"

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
