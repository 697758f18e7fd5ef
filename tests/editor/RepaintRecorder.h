#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Collects what a component and its children ask to repaint, as the window
    would collect it for its next frame. Installed on the top-level editor,
    whose own painting never goes through a cached image, so it changes
    nothing that is drawn. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { dirty.add (component.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area.getIntersection (component.getLocalBounds())); return true; }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> dirty;
};
