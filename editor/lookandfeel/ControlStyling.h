#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Shared styling of the editor's plain controls: the look every panel gives
    its sliders, knobs and small captions, and a slider binding that tolerates
    an unknown parameter id. Message thread only. */

/** A horizontal slider: 170 px for the full range, an editable 56 x 18 text
    box on its right, the track in trackColour. */
void styleLinearSlider (juce::Slider& slider, juce::Colour trackColour);

/** A rotary knob dragged horizontally or vertically: 145 px for the full
    range, an editable 58 x 18 text box below, the ring in fillColour. */
void styleRotaryKnob (juce::Slider& knob, juce::Colour fillColour);

/** A button's body (off and toggled on alike) and text colour. */
void colourTextButton (juce::TextButton& button, juce::Colour body, juce::Colour text);

/** A 9 px bold caption in the secondary text colour. */
void styleSmallLabel (juce::Label& label, const juce::String& text, juce::Justification justification);

/** Binds the slider to the parameter with this id; for an id the state does
    not hold, returns an empty pointer and leaves the slider unbound. */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider);
