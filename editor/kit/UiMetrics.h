#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sizes of the interface, all derived from one scale factor so that every
    panel keeps its proportions between the editor's minimum and maximum size. */
struct UiMetrics
{
    float scale = 1.0f;        // 0.55..2
    float spacing = 24.0f;     // 24 x scale
    float gap = 12.0f;         // 12 x scale
    float headerHeight = 42.0f; // 42 x scale, header band of a panel
    float innerRadius = 10.0f; // 10 x scale
    float stroke = 1.0f;       // outline and rule thickness, at least 0.75
    float gapAlt = 12.0f;      // same as gap
    float cornerRadius = 8.0f; // upper limit of a card's corner cut
    float strokeAlt = 1.0f;    // same as stroke

    /** Metrics of a scale factor, clamped to 0.55..2. */
    static UiMetrics forScale (float scale);

    /** Metrics of a panel: the width of its top-level window over 1380 pixels;
        scale 1 for a component that is not inside a window yet. */
    static UiMetrics forComponent (const juce::Component& component);

    /** Metrics of the editor itself: the smaller of height / 1024 and width / 1536. */
    static UiMetrics forEditorBounds (juce::Rectangle<int> bounds);
};
