/*
 * Test support for the DNA Lab panel: an accessor struct hands tests the panel's private controls
 * and the card bounds it last stored, a holder mounts the panel in a bare top-level component
 * sized and styled like the editor, a helper records every ranged parameter's value, and a helper
 * drives a component's mouse handlers as a click. Tests build the holder first, act through the
 * accessor or the click, then compare parameter records taken before and after.
 */
#pragma once

#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/panels/AdvancedDnaComponent.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

/** Reaches the DNA Lab's controls, which the panel keeps private. */
struct AdvancedDnaComponentTestAccess
{
    using Panel = AdvancedDnaComponent;

    // Each accessor returns a reference to the live member, so text, values or state set through
    // it act on the panel itself.
    static juce::ComboBox& dnaTypeBox (Panel& p) { return p.dnaTypeBox; }
    static juce::Label& dnaTypeLabel (Panel& p) { return p.dnaTypeLabel; }
    static juce::ComboBox& cabTypeBox (Panel& p) { return p.cabTypeBox; }
    static juce::Label& cabTypeLabel (Panel& p) { return p.cabTypeLabel; }
    static juce::TextButton& loadWavButton (Panel& p) { return p.loadWavButton; }
    static juce::TextButton& closeButton (Panel& p) { return p.closeButton; }
    // The index goes straight to the member's subscript, so callers must keep it within that
    // array's size.
    static juce::TextButton& moduleToggle (Panel& p, size_t i) { return p.moduleToggles[i]; }
    static juce::Slider& mixKnob (Panel& p, size_t i) { return p.mixKnobs[i]; }
    static juce::Label& mixLabel (Panel& p, size_t i) { return p.mixLabels[i]; }
    static juce::Slider& expertSlider (Panel& p, size_t j) { return p.expertSliders[j]; }
    static juce::Label& expertLabel (Panel& p, size_t j) { return p.expertLabels[j]; }
    static juce::ComboBox& octaveBox (Panel& p) { return p.octaveBox; }
    static juce::Label& octaveLabel (Panel& p) { return p.octaveLabel; }
    static juce::Slider& eqSlider (Panel& p, size_t j) { return p.eqSliders[j]; }
    static juce::Label& eqLabel (Panel& p, size_t j) { return p.eqLabels[j]; }
    // The card rectangles come back by value, as the panel last stored them.
    static juce::Rectangle<float> modulesCard (Panel& p) { return p.modulesCardBounds; }
    static juce::Rectangle<float> expertCard (Panel& p) { return p.expertCardBounds; }
    static juce::Rectangle<float> eqCard (Panel& p) { return p.eqCardBounds; }
    static bool hasOpenChooser (Panel& p) { return p.fileChooser != nullptr; }
};

namespace dnalab_testing
{
/** The panel inside a stand-in for the editor window: a top-level component
    of the editor's size with the editor's look-and-feel, the panel at the
    bounds the editor gives it. */
struct PanelInWindow
{
    // Members are built in declaration order: look-and-feel, then window, then panel. The panel
    // gets its bounds only after it is under the window, so its layout runs with the window's
    // look-and-feel already reachable.
    PanelInWindow (TovakAudioProcessor& processor, int windowWidth, int windowHeight, juce::Rectangle<int> panelBounds)
        : panel (processor)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (windowWidth, windowHeight);
        window.addAndMakeVisible (panel);
        panel.setBounds (panelBounds);
    }

    // Members are destroyed panel first, then window, then look-and-feel. Detaching the panel and
    // clearing the window's look-and-feel first leaves no component pointing at the look-and-feel
    // as they go.
    ~PanelInWindow()
    {
        window.removeChildComponent (&panel);
        window.setLookAndFeel (nullptr);
    }

    TovakLookAndFeel lookAndFeel;
    juce::Component window;
    AdvancedDnaComponent panel;
};

/** Every parameter's raw value by id, to show that something changed none of them. */
inline std::map<juce::String, float> allParameterValues (TovakAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    // Parameters that are not RangedAudioParameter are skipped. The rest are stored in their own
    // units by converting the normalised value back through each one's range, so comparing two
    // maps shows any change.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

/** A left click in the middle of a component, through its mouse handlers. */
inline void click (juce::Component& component, int numberOfClicks = 1)
{
    // The handlers are called directly, so there is no hit test and no message loop, and the
    // component need not be on screen. Press and release share one time and one position.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // This is half the width and half the height in local coordinates, e.g. (50, 20) for a 100 x
    // 40 component.
    const juce::Point<float> centre ((float) component.getWidth() * 0.5f, (float) component.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();

    const juce::MouseEvent down (source, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now,
                                 numberOfClicks, false);
    // The release carries no modifier flags, as a real button-up would.
    const juce::MouseEvent up (source, centre, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                               juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                               &component, &component, now, centre, now, numberOfClicks, false);

    component.mouseDown (down);
    component.mouseUp (up);

    // Only a count of exactly two adds the double-click callback, after the release. Other counts
    // only set the click count in both events.
    if (numberOfClicks == 2)
        component.mouseDoubleClick (down);
}
} // namespace dnalab_testing
