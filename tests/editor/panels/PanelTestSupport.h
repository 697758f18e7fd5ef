#pragma once

#include "editor/kit/UiMetrics.h"
#include "tests/editor/RenderHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

/** Helpers for the panel tests: where the editor lays the panels, a window
    stand-in that gives a panel the editor's scale, snapshots and PNG output. */
namespace panel_test
{
/** The panel rectangles the editor's layout gives at an editor size. */
struct EditorPanelBounds
{
    juce::Rectangle<int> topNavigation, footer, instrumentProfile, soundControlsSection, engineSelector;
};

inline EditorPanelBounds editorPanelBounds (int width, int height)
{
    const auto m = UiMetrics::forEditorBounds ({ 0, 0, width, height });
    const auto r = [&] (float k) { return juce::roundToInt (k * m.scale); };

    const auto pad = juce::roundToInt (0.55f * m.spacing);
    const auto gap = juce::roundToInt (0.65f * m.gap);
    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (pad);
    const auto a = (float) area.getWidth();

    EditorPanelBounds b;
    b.topNavigation = area.removeFromTop (r (106.0f));
    area.removeFromTop (gap);
    b.footer = area.removeFromBottom (r (48.0f));
    area.removeFromBottom (gap);

    auto bottom = area.removeFromBottom (r (248.0f));
    area.removeFromBottom (gap);
    auto body = area;
    body.removeFromLeft (juce::roundToInt (0.27f * a));
    body.removeFromLeft (gap);
    auto column = body.removeFromRight (juce::roundToInt (0.34f * (float) body.getWidth()));
    column.removeFromBottom (r (94.0f));
    column.removeFromBottom (gap);
    b.instrumentProfile = column;

    bottom.removeFromRight (juce::roundToInt (0.31f * a));
    bottom.removeFromRight (gap);
    b.soundControlsSection = bottom;

    auto inner = bottom.reduced (r (14.0f));
    inner.removeFromTop (r (37.0f));
    b.engineSelector = inner.removeFromTop (r (54.0f));
    return b;
}

/** The three editor sizes the panels are looked at: initial, minimum, maximum. */
struct EditorSize
{
    int width, height;
    const char* name;
};

inline const EditorSize editorSizes[] = { { 1380, 900, "1380x900" }, { 1060, 720, "1060x720" }, { 1800, 1180, "1800x1180" } };

/** A top-level component of the editor's width holding one panel where the
    editor would lay it, so the panel measures the editor's scale. */
struct Window : juce::Component
{
    Window (juce::Component& panel, int width, int height, juce::Rectangle<int> panelBounds)
    {
        setSize (width, height);
        addAndMakeVisible (panel);
        panel.setBounds (panelBounds);
    }
};

/** The panel painted with its children into an image at scale 1 over the editor background. */
inline juce::Image snapshot (juce::Component& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff05070a));
    panel.paintEntireComponent (g, true);
    return image;
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    render_helpers::writePng (image, name + ".png");
}

/** Whether any pixel of an area of an image passes a test. */
inline bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

    return false;
}

/** Whether two images of one size differ by more than 'levels' in some channel within an area. */
inline bool differIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int levels)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    return render_helpers::largestChannelDifference (a.getClippedImage (area), b.getClippedImage (area)) > levels;
}

inline int greenOverRed (juce::Colour c) { return (int) c.getGreen() - (int) c.getRed(); }
inline int brightness (juce::Colour c) { return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue(); }
} // namespace panel_test
