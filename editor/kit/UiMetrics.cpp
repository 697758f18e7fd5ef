#include "editor/kit/UiMetrics.h"

#include <algorithm>

UiMetrics UiMetrics::forScale (float scale)
{
    const auto s = scale < 0.55f ? 0.55f : std::min (scale, 2.0f);
    const auto stroke = std::max (s, 0.75f);

    return { s, 24.0f * s, 12.0f * s, 42.0f * s, 10.0f * s, stroke, 12.0f * s, 8.0f * s, stroke };
}

UiMetrics UiMetrics::forComponent (const juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();

    // A panel not yet inside any window cannot measure it: its own width is
    // not the window's, so it takes the scale of a window 1380 pixels wide.
    const auto width = top != &component ? top->getWidth() : 0;
    return forScale (width > 0 ? (float) width / 1380.0f : 1.0f);
}

UiMetrics UiMetrics::forEditorBounds (juce::Rectangle<int> bounds)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return forScale (1.0f);

    const auto s = std::min ((float) bounds.getHeight() / 1024.0f, (float) bounds.getWidth() / 1536.0f);
    return forScale (juce::jlimit (0.55f, 2.0f, s));
}
