/*
 * Wires the editor's header controls, mode buttons, macro knobs, learn button and panel callbacks
 * to the processor, and keeps their texts and colours in step with it. Scene names are first
 * filled in English; setUiLanguage later rewrites every caption and tooltip of these controls,
 * asks each child panel to renew its own, and can store the choice in the state tree. Showing or
 * hiding the advanced panel and switching tips off both clear the hovered-tip state. The refresh
 * methods reread processor values on each call.
 */
#include "editor/TovakAudioProcessorEditor.h"

#include "editor/kit/FontCompat.h"
#include "editor/kit/Palette.h"
#include "editor/lookandfeel/ControlStyling.h"
#include "editor/texts/EditorTexts.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"

#include <array>

namespace
{
// Each entry's index j matches macroKnobs[j] and macroLabels[j].
struct MacroKnobSpec
{
    const char* parameterId;
    juce::Colour fill;
};

// Six entries, the same count setUiLanguage loops over.
const std::array<MacroKnobSpec, 6> macroKnobSpecs { {
    { "texture", Palette::accent },
    { "weight", Palette::accent },
    { "motion", Palette::accent },
    { "chaos", Palette::hot },
    { "space", Palette::hot },
    { "blend", Palette::accent },
} };

/** Choice index of "mode" that each mode button selects: LIVE, HYBRID, SYNTH. */
constexpr std::array<int, 3> modeChoiceForButton { 0, 2, 1 };


// Tells the host that state outside the parameters changed; it is sent after the language or tips
// setting is written into the state tree.
juce::AudioProcessorListener::ChangeDetails nonParameterStateChange()
{
    return juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true);
}

// Item IDs are index + 1 because a ComboBox reserves ID 0 for "no selection".
void fillSceneBox (juce::ComboBox& box)
{
    for (int i = 0; i < editor_texts::numScenes; ++i)
        box.addItem (editor_texts::sceneName (i), i + 1);
}
} // namespace

void TovakAudioProcessorEditor::setUpHeaderControls()
{
    {
        // UiLanguage is 0 only inside this block and is restored afterwards, so the scenes start
        // in English until setUiLanguage refills them.
        const juce::ScopedValueSetter<int> english (UiLanguage, 0);
        fillSceneBox (sceneBox);
    }

    sceneBox.setColour (juce::ComboBox::textColourId, Palette::primaryText);
    // The selection is set without notification so that setup does not recall a snapshot.
    sceneBox.setSelectedItemIndex (audioProcessor.getActiveCognitiveSnapshot(), juce::dontSendNotification);
    sceneBox.onChange = [this]
    {
        const auto index = sceneBox.getSelectedItemIndex();

        // The index is -1 when nothing is selected, so the recall is skipped.
        if (index >= 0)
        {
            audioProcessor.recallCognitiveSnapshot (index);
            engineSelector.refresh();
            cognitiveSnapshots.refreshSlots();
        }
    };

    colourTextButton (saveButton, Palette::panel, Palette::accent);
    saveButton.onClick = [this] { saveUserPreset(); };

    colourTextButton (loadButton, Palette::panel, Palette::accent);
    loadButton.onClick = [this] { loadUserPreset(); };

    languageBox.addItem ("EN", 1);
    languageBox.addItem ("PT-BR", 2);
    // ID 2 maps to language 1 and any other ID to 0. The choice is stored.
    languageBox.onChange = [this] { setUiLanguage (languageBox.getSelectedId() == 2 ? 1 : 0, true); };

    tipsButton.setClickingTogglesState (true);
    // The click flips the toggle before onClick runs, so the new state is passed on.
    tipsButton.onClick = [this] { setTooltipsEnabled (tipsButton.getToggleState(), true); };

    for (auto* control : std::initializer_list<juce::Component*> { &sceneBox, &saveButton, &loadButton, &languageBox, &tipsButton })
        addAndMakeVisible (control);
}

void TovakAudioProcessorEditor::setUpModeButtons()
{
    for (int i = 0; i < 3; ++i)
    {
        auto& button = modeButtons[i];
        colourTextButton (button, Palette::panel, Palette::dimText);
        // "mode" takes normalised values in steps of 0.5. HYBRID (button 1) maps to choice 2,
        // giving 1.0.
        button.onClick = [this, i]
        {
            if (auto* mode = audioProcessor.getValueTreeState().getParameter ("mode"))
                mode->setValueNotifyingHost (0.5f * (float) modeChoiceForButton[(size_t) i]);
        };

        // All three buttons are children, but only LIVE and HYBRID are shown.
        addChildComponent (button);
        button.setVisible (i < 2);
    }
}

void TovakAudioProcessorEditor::setUpMacroKnob (int j)
{
    auto& knob = macroKnobs[j];
    const auto& spec = macroKnobSpecs[(size_t) j];

    knob.setComponentID ("macroKnob" + juce::String (j));
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A drag of 145 px covers the knob's whole range.
    knob.setMouseDragSensitivity (145);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 19);
    knob.setColour (juce::Slider::rotarySliderFillColourId, spec.fill);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::secondaryText);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (knob);

    auto& label = macroLabels[j];
    label.setText (editor_texts::macroCaption (j), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (fontcompat::makeBoldFont (9.5f));
    label.setColour (juce::Label::textColourId, Palette::secondaryText);
    addAndMakeVisible (label);

    // This dereferences the parameter, so spec.parameterId must exist in the value tree state.
    macroAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (
        *audioProcessor.getValueTreeState().getParameter (spec.parameterId), knob));

    // The attachment installs text functions of its own; these replace them.
    knob.textFromValueFunction = [] (double value) { return editor_texts::macroValueText (value); };
    // The knob is captured by reference; it is a member element, so it lives as long as the
    // editor. The parse also receives the knob's current value.
    knob.valueFromTextFunction = [&knob] (const juce::String& text) { return editor_texts::macroValueFromText (text, knob.getValue()); };
    // Redraws the value text at once with the replacement function.
    knob.updateText();
}

void TovakAudioProcessorEditor::setUpLearnButton()
{
    colourTextButton (learnButton, Palette::panel, Palette::accent);
    learnButton.onClick = [this] { audioProcessor.startLearnTone(); };
    addAndMakeVisible (learnButton);
}

void TovakAudioProcessorEditor::setUpPanelCallbacks()
{
    // The recall and capture callbacks only move the scene box, without notification, so its
    // onChange does not recall again.
    cognitiveSnapshots.onAdvanced = [this] { setAdvancedPanelVisible (true); };
    cognitiveSnapshots.onSnapshotRecalled = [this] (int slot)
    {
        sceneBox.setSelectedItemIndex (slot, juce::dontSendNotification);
        engineSelector.refresh();
    };
    cognitiveSnapshots.onSnapshotCaptured = [this] (int slot)
    {
        sceneBox.setSelectedItemIndex (slot, juce::dontSendNotification);
    };
    advancedPanel.onClose = [this] { setAdvancedPanelVisible (false); };
}

//==============================================================================
// Every text and help text of the editor's own controls is set here, and
// construction ends with this call; each panel renews its own.
void TovakAudioProcessorEditor::setUiLanguage (int language, bool store)
{
    // Any value other than 1 becomes English.
    UiLanguage = language == 1 ? 1 : 0;

    if (store)
        audioProcessor.getValueTreeState().state.setProperty (StateKeys::uiLanguage, storedValueForUiLanguage (UiLanguage), nullptr);

    // No notification here, so languageBox.onChange does not call back into this method.
    languageBox.setSelectedId (UiLanguage == 1 ? 2 : 1, juce::dontSendNotification);
    languageBox.setTooltip (pickLanguageText ("UI LANGUAGE", "IDIOMA DA INTERFACE"));

    saveButton.setButtonText (pickLanguageText ("SAVE", "SALVAR"));
    loadButton.setButtonText (pickLanguageText ("LOAD", "CARREGAR"));
    saveButton.setTooltip (pickLanguageText ("SAVE USER PRESET", "SALVAR PRESET DO USUÁRIO"));
    loadButton.setTooltip (pickLanguageText ("LOAD USER PRESET", "CARREGAR PRESET DO USUÁRIO"));
    tipsButton.setTooltip (editor_texts::tipsHelpText());

    for (int i = 0; i < 3; ++i)
    {
        modeButtons[i].setButtonText (editor_texts::modeButtonText (i));
        modeButtons[i].setTooltip (getModeHelpText ((size_t) i));
    }

    learnButton.setButtonText (editor_texts::learnButtonIdleText());
    learnButton.setTooltip (editor_texts::learnHelpText());

    for (int j = 0; j < 6; ++j)
    {
        const auto help = getMacroHelpText ((size_t) j);
        macroLabels[j].setText (editor_texts::macroCaption (j), juce::dontSendNotification);
        macroLabels[j].setTooltip (help);
        macroKnobs[j].setTooltip (help);
    }

    soundControlsSection.title = editor_texts::soundControlsTitle();
    soundControlsSection.repaint();

    // clear() resets the selection to -1, so the index is saved first. jmax maps a missing
    // selection to the first scene.
    const auto selectedScene = sceneBox.getSelectedItemIndex();
    sceneBox.clear (juce::dontSendNotification);
    fillSceneBox (sceneBox);
    sceneBox.setSelectedItemIndex (juce::jmax (0, selectedScene), juce::dontSendNotification);
    sceneBox.setTooltip (editor_texts::sceneHelpText());
    // The header is laid out again once its texts and items have changed.
    layOutHeaderControls();

    bassVision.repaint();
    instrumentProfile.repaint();
    topNavigation.refreshLanguage();
    vaskifyCore.refreshLanguage();
    tuner.refreshLanguage();
    engineSelector.refreshLanguage();
    cognitiveSnapshots.refreshLanguage();
    advancedPanel.refreshLanguage();
    footer.refreshLanguage();

    // The host is told only when the setting was written to state.
    if (store)
        audioProcessor.updateHostDisplay (nonParameterStateChange());
}

void TovakAudioProcessorEditor::setTooltipsEnabled (bool enabled, bool store)
{
    tooltipsEnabled = enabled;

    // Hides any showing tip and forgets the hovered component, its text and the last move time, so
    // nothing stale returns when tips are switched on again.
    if (! enabled)
    {
        tooltipOverlay.hideTip();
        hoveredTipComponent = nullptr;
        lastTipText = {};
        lastMoveTimeMs = 0;
    }

    tipsButton.setToggleState (enabled, juce::dontSendNotification);
    tipsButton.setButtonText (enabled ? "TIPS ON" : "TIPS OFF");

    // On, the button gets an accent-tinted fill; off, it gets plain panel colours.
    if (enabled)
        colourTextButton (tipsButton, Palette::accent.withAlpha ((juce::uint8) 0x24), Palette::accent);
    else
        colourTextButton (tipsButton, Palette::panel, Palette::dimText);

    tipsButton.repaint();

    if (store)
    {
        audioProcessor.getValueTreeState().state.setProperty (StateKeys::uiTooltipsEnabled, enabled, nullptr);
        audioProcessor.updateHostDisplay (nonParameterStateChange());
    }
}

void TovakAudioProcessorEditor::setAdvancedPanelVisible (bool visible)
{
    // Any open tip is cleared on each switch, because the component under it may be hidden or
    // covered.
    tooltipOverlay.hideTip();
    hoveredTipComponent = nullptr;
    lastTipText = {};

    advancedPanelVisible = visible;
    advancedPanel.setVisible (visible);

    if (visible)
    {
        // toFront (true) asks for focus too; the focus home below then settles it.
        advancedPanel.toFront (true);
        advancedPanel.refreshModuleStates();
    }

    // Key presses keep reaching the editor through a child. An editor not on
    // the screen yet gets it from focusKeeper once its window is focused.
    if (isShowing())
        keyboardFocusHome().grabKeyboardFocus();
}

bool TovakAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Command with D, either case, toggles the panel.
    if (key.getModifiers().isCommandDown() && (code == 'D' || code == 'd'))
    {
        setAdvancedPanelVisible (! advancedPanelVisible);
        return true;
    }

    // Escape is consumed only while the panel is open; otherwise it is passed on.
    if (code == juce::KeyPress::escapeKey && advancedPanelVisible)
    {
        setAdvancedPanelVisible (false);
        return true;
    }

    return false;
}

// Focus goes to the advanced panel while it is open, else to the snapshots panel.
juce::Component& TovakAudioProcessorEditor::keyboardFocusHome()
{
    if (advancedPanelVisible)
        return advancedPanel;

    return cognitiveSnapshots;
}

//==============================================================================
void TovakAudioProcessorEditor::refreshModeButtons()
{
    // The raw value is the choice index. Button i lights when it equals modeChoiceForButton[i], so
    // HYBRID lights for mode 2.
    const auto mode = (int) audioProcessor.getValueTreeState().getRawParameterValue ("mode")->load();

    for (int i = 0; i < 3; ++i)
    {
        if (mode == modeChoiceForButton[(size_t) i])
            colourTextButton (modeButtons[i], Palette::accent.withAlpha ((juce::uint8) 0x29), Palette::accent);
        else
            colourTextButton (modeButtons[i], Palette::panel, Palette::dimText);
    }
}

void TovakAudioProcessorEditor::refreshLearnButton()
{
    // learning is read once so that the text and the colour agree.
    const auto learning = audioProcessor.learning.load();
    learnButton.setButtonText (editor_texts::learnButtonText (learning, audioProcessor.learnProgress.load(),
                                                              audioProcessor.profileReady.load()));
    learnButton.setColour (juce::TextButton::textColourOffId, learning ? Palette::hot : Palette::accent);
}
