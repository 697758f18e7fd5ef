/*
 * Gives plain JUCE controls the editor's shared look by setting slider styles, drag distances,
 * text boxes and colour ids from Palette, and binds a slider to a parameter only when the state
 * holds its id.
 */
#include "editor/lookandfeel/ControlStyling.h"

#include "editor/kit/FontCompat.h"
#include "editor/kit/Palette.h"

void styleLinearSlider (juce::Slider& slider, juce::Colour trackColour)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setMouseDragSensitivity (170);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 18);
    slider.setColour (juce::Slider::trackColourId, trackColour);
    slider.setColour (juce::Slider::thumbColourId, Palette::primaryText);
    slider.setColour (juce::Slider::backgroundColourId, Palette::sliderBackground);
    slider.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
    // A transparent outline hides the default box drawn around the value text.
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void styleRotaryKnob (juce::Slider& knob, juce::Colour fillColour)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setMouseDragSensitivity (145);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, 18);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void styleSmallLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, Palette::secondaryText);
    // Captions use the bold font from fontcompat, so they match the rest of the editor's bold
    // text.
    label.setFont (fontcompat::makeBoldFont (9.0f));
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Slider& slider)
{
    // An unknown id gives an empty pointer, so a caller must check it; the slider then keeps
    // whatever range and value it had before.
    if (state.getParameter (parameterId) == nullptr)
        return {};

    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
}

void colourTextButton (juce::TextButton& button, juce::Colour body, juce::Colour text)
{
    // The same body colour for off and toggled on keeps a toggled button looking unchanged; only
    // the text colour is set, for the off state.
    button.setColour (juce::TextButton::buttonColourId, body);
    button.setColour (juce::TextButton::buttonOnColourId, body);
    button.setColour (juce::TextButton::textColourOffId, text);
}
