/*
 * Shows five engine buttons and a combo box bound to the "engine" parameter, and paints the panel
 * title and accent for the selected engine. A button click goes through the combo box, whose
 * attachment writes the parameter. refresh then reads the parameter back and restyles every
 * button, so the parameter alone decides the selection. paint also reads the parameter, and
 * paintedIndex limits panel repaints to changes of engine or language.
 */
#include "editor/panels/EngineSelectorComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>

namespace
{
constexpr const char* engineNames[EngineSelectorComponent::numEngines] = { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };
} // namespace

EngineSelectorComponent::EngineSelectorComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    fillEngineBox();

    // The box is filled before attaching, so the attachment finds the item for the parameter's
    // current value. Without an "engine" parameter nothing is attached.
    if (auto* parameter = audioProcessor.getValueTreeState().getParameter ("engine"))
        engineAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, engineBox);

    for (int k = 0; k < numEngines; ++k)
    {
        auto& button = engineButtons[(size_t) k];
        button.setButtonText (engineNames[k]);
        button.setTooltip (getEngineHelpText ((size_t) k));
        button.setClickingTogglesState (false);
        button.setColour (juce::TextButton::buttonColourId, Palette::panel);
        button.setColour (juce::TextButton::textColourOffId, Palette::dimText);
        button.onClick = [this, k] { selectEngine (k); };
        addAndMakeVisible (button);
    }

    refresh();
}

EngineSelectorComponent::~EngineSelectorComponent() = default;

void EngineSelectorComponent::fillEngineBox()
{
    // JUCE does not accept 0 as a combo item ID, so index k gets ID k + 1.
    for (int k = 0; k < numEngines; ++k)
        engineBox.addItem (engineNames[k], k + 1);
}

void EngineSelectorComponent::selectEngine (int engineIndex)
{
    // The attachment turns the selection into one begin/set/end gesture, and
    // only when the parameter holds another engine.
    engineBox.setSelectedId (engineBox.getItemId (engineIndex), juce::sendNotificationSync);
    refresh();
}

int EngineSelectorComponent::engineIndexForRawValue (float rawValue)
{
    // Truncates, then clamps: 2.7 gives 2, -1 gives 0 and 9 gives 4.
    return juce::jlimit (0, numEngines - 1, (int) rawValue);
}

juce::Colour EngineSelectorComponent::activeColourFor (int engineIndex)
{
    // The engine at zanderEngine is drawn in the hot colour, and every other engine in the accent.
    return engineIndex == zanderEngine ? Palette::hot : Palette::accent;
}

juce::String EngineSelectorComponent::titleFor (int engineIndex)
{
    if (engineIndex == zanderEngine)
        return pickLanguageText ("ZANDER / GESTURE ENGINE", "ZANDER / MOTOR DE GESTOS");

    return pickLanguageText ("VASK ENGINE MATRIX", "MATRIZ DOS MOTORES VASK");
}

int EngineSelectorComponent::readEngineIndex() const
{
    if (auto* raw = audioProcessor.getValueTreeState().getRawParameterValue ("engine"))
        return engineIndexForRawValue (raw->load());

    // With no "engine" parameter, engine 0 is shown.
    return 0;
}

void EngineSelectorComponent::refresh()
{
    const auto index = readEngineIndex();
    // Set without notification, so showing the parameter's value never writes it back.
    engineBox.setSelectedItemIndex (index, juce::dontSendNotification);

    const auto active = activeColourFor (index);

    for (int k = 0; k < numEngines; ++k)
    {
        auto& button = engineButtons[(size_t) k];
        const auto selected = k == index;
        const auto body = selected ? active.withAlpha ((juce::uint8) 0x24) : Palette::panel;

        button.setColour (juce::TextButton::buttonColourId, body);
        // The on colour equals the body, so the toggle state alone does not change a button's
        // look.
        button.setColour (juce::TextButton::buttonOnColourId, body);
        button.setColour (juce::TextButton::textColourOffId, selected ? active : Palette::dimText);
        button.setToggleState (selected, juce::dontSendNotification);
        button.setEnabled (true);
    }

    // The buttons repaint themselves when their colours or state change; the
    // panel's own title and accent change only with the engine.
    if (index != paintedIndex)
    {
        paintedIndex = index;
        repaint();
    }
}

void EngineSelectorComponent::refreshLanguage()
{
    engineBox.clear (juce::dontSendNotification);
    fillEngineBox();

    for (int k = 0; k < numEngines; ++k)
    {
        engineButtons[(size_t) k].setButtonText (engineNames[k]);
        engineButtons[(size_t) k].setTooltip (getEngineHelpText ((size_t) k));
    }

    // -1 matches no index, so refresh repaints the title in the new language.
    paintedIndex = -1;
    refresh();
}

void EngineSelectorComponent::resized()
{
    const auto s = UiMetrics::forComponent (*this).scale;
    auto area = getLocalBounds().reduced (7, 4);
    area.removeFromTop (std::min (juce::roundToInt (12.0f * s), area.getHeight()));

    const auto gap = std::max (2, juce::roundToInt (4.0f * s));
    // Five widths with four gaps, and the last button takes the remainder. Example at s = 1 with
    // the area 288 wide: (288 - 16) / 5 = 54, the first four take 4 × 58 = 232 and the last gets
    // 56.
    const auto buttonWidth = (area.getWidth() - 4 * gap) / numEngines;

    for (int k = 0; k < numEngines; ++k)
    {
        auto& button = engineButtons[(size_t) k];

        if (k == numEngines - 1)
        {
            button.setBounds (area);
            break;
        }

        button.setBounds (area.removeFromLeft (std::max (buttonWidth, 0)));
        area.removeFromLeft (gap);
    }
}

void EngineSelectorComponent::paint (juce::Graphics& g)
{
    const auto m = UiMetrics::forComponent (*this);
    const auto s = m.scale;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto index = readEngineIndex();
    const auto accent = activeColourFor (index);

    drawCachedPanelCard (cardLayer, g, { 0.0f, 0.0f, w, h }, m, accent, true, 0.22f);

    const juce::Rectangle<float> titleArea (10.0f * s, 3.0f * s, std::max (0.0f, w - 20.0f * s),
                                            std::min (std::max (0.0f, h - 6.0f * s), 12.0f * s));
    g.setColour (Palette::dimText.withAlpha ((juce::uint8) 0xd6));
    g.setFont (fontcompat::makeBoldFont (7.4f * s));
    g.drawText (titleFor (index), titleArea, juce::Justification::centredLeft, true);

    g.setColour (accent.withAlpha ((juce::uint8) 0x57));
    // A 58 s stroke ending at the title's right edge on its centre line, at least 0.6 wide.
    g.drawLine (titleArea.getRight() - 58.0f * s, titleArea.getCentreY(), titleArea.getRight(), titleArea.getCentreY(),
                std::max (0.6f, 0.8f * s));
}
