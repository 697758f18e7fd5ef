#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Level displays and small ornaments of the drawing kit. Angles are JUCE's:
    clockwise from 12 o'clock, so the point at angle a and radius r is
    (cx + r sin a, cy - r cos a). */

/** A bar of equal segments lit from one end: left to right when the area is at
    least as wide as it is high, else bottom to top. Level 0..1, segments 1..256. */
void drawSegmentMeter (juce::Graphics& g, juce::Rectangle<float> area, float level, int segments, juce::Colour colour);

/** A fan of radial ticks from startAngle to endAngle lit up to a level 0..1;
    ticks 2..256, every fifth and both ends major. */
void drawTickArc (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                  float startAngle, float endAngle, int ticks, float level, juce::Colour colour);

/** A screw ornament seven pixels across at scale 1. */
void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float scale);
