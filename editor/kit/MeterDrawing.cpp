/*
 * Paints the kit's segment meter, tick arc and screw ornament straight into a Graphics context,
 * keeping no state between calls. Each meter clamps its level to 0..1 and its count to a fixed
 * range before any geometry, so out-of-range input only changes how much is lit. Lit parts are
 * layered as a faint wider glow, then the body, then a highlight; unlit parts take the palette's
 * track or dim text colour.
 */
#include "editor/kit/MeterDrawing.h"

#include "editor/kit/DrawingKit.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Point<float> pointOnArc (juce::Point<float> centre, float angle, float radius)
{
    // Angle 0 gives the point straight above the centre, and pi / 2 the point to its right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}
} // namespace

void drawSegmentMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, int segments, juce::Colour colour)
{
    area = sanitiseBounds (area);
    const auto v = juce::jlimit (0.0f, 1.0f, level);
    const auto n = juce::jlimit (1, 256, segments);

    if (area.isEmpty())
        return;

    const auto horizontal = area.getWidth() >= area.getHeight();
    const auto length = horizontal ? area.getWidth() : area.getHeight();
    // Gaps take about a sixth of each segment's share, kept within 1..3 pixels: length 100 with 10
    // segments gives gap 1.6 and segments (100 - 9 x 1.6) / 10 = 8.56 wide.
    const auto gap = juce::jlimit (1.0f, 3.0f, 0.16f * length / (float) n);
    const auto seg = (length - (float) (n - 1) * gap) / (float) n;

    if (seg <= 0.0f)
        return;

    // Halves round to even, so level 0.25 of 10 segments (2.5) lights 2.
    const auto lit = roundHalfEven (v * (float) n);
    const auto radius = std::min (0.28f * seg, 1.5f);

    for (int i = 0; i < n; ++i)
    {
        const auto box = horizontal
                           ? juce::Rectangle<float> (area.getX() + (float) i * (seg + gap), area.getY(), seg, area.getHeight())
                           : juce::Rectangle<float> (area.getX(), area.getBottom() - (float) (i + 1) * seg - (float) i * gap, area.getWidth(), seg);
        const auto isLit = i < lit;

        if (isLit)
        {
            g.setColour (colour.withAlpha (0.1f));
            g.fillRoundedRectangle (box.expanded (1.5f), radius + 1.0f);
            g.setGradientFill (juce::ColourGradient (colour.brighter (0.42f), box.getX(), box.getY(),
                                                     colour.darker (0.28f), box.getRight(), box.getBottom(), false));
        }
        else
        {
            g.setColour (Palette::meterTrack);
        }

        g.fillRoundedRectangle (box, radius);

        g.setColour (Palette::primaryText.withAlpha (isLit ? 0.2f : 0.035f));
        // The highlight is inset by the corner radius so it stays off the rounded corners.
        g.drawLine (box.getX() + radius, box.getY() + 0.5f, box.getRight() - radius, box.getY() + 0.5f, 0.5f);
    }
}

void drawTickArc (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                  float startAngle, float endAngle, int ticks, float level, juce::Colour colour)
{
    // At least two ticks keep the n - 1 divisor below from being zero.
    const auto n = juce::jlimit (2, 256, ticks);
    const auto v = juce::jlimit (0.0f, 1.0f, level);
    const auto ri = std::max (innerRadius, 0.0f);
    const auto ro = std::max (outerRadius, ri);
    // Ticks 0..last are lit, so tick 0 is lit even at level 0; 21 ticks at level 0.5 light ticks
    // 0..10.
    const auto last = roundHalfEven ((float) (n - 1) * v);

    for (int i = 0; i < n; ++i)
    {
        const auto angle = startAngle + (float) i / (float) (n - 1) * (endAngle - startAngle);
        const auto major = i == 0 || i == n - 1 || i % 5 == 0;
        // Major ticks reach inward past the inner radius by a third of the ring's width.
        const auto r0 = major ? ri - 0.32f * (ro - ri) : ri;
        const juce::Line<float> tick (pointOnArc (centre, angle, r0), pointOnArc (centre, angle, ro));
        const auto thickness = major ? 1.35f : 0.8f;

        if (i <= last)
        {
            if (major)
            {
                g.setColour (colour.withAlpha (0.12f));
                g.drawLine (tick, 3.6f);
            }

            g.setColour (colour.withAlpha (0.9f));
            g.drawLine (tick, thickness);

            if (major)
            {
                g.setColour (Palette::primaryText.withAlpha (0.48f));
                g.fillEllipse (juce::Rectangle<float> (1.3f, 1.3f).withCentre (tick.getEnd()));
            }
        }
        else
        {
            g.setColour (Palette::dimText.withAlpha (major ? 0.42f : 0.22f));
            g.drawLine (tick, thickness);
        }
    }
}

void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float scale)
{
    const auto d = 7.0f * scale;

    g.setColour (Palette::shade);
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));

    g.setColour (Palette::muted.withAlpha (0.42f));
    // The ring and the slot keep a minimum thickness so they stay visible at small scales.
    g.drawEllipse (juce::Rectangle<float> (0.84f * d, 0.84f * d).withCentre (centre), std::max (scale, 0.6f));

    g.setColour (Palette::primaryText.withAlpha (0.28f));
    g.drawLine (centre.x - 0.22f * d, centre.y, centre.x + 0.22f * d, centre.y, std::max (0.7f * scale, 0.5f));
}
