/*
 * Builds the DNA Lab panel: header combos and buttons, seven module switches with MIX knobs, eight
 * expert sliders with an octave combo, and five EQ sliders. Each control is bound to a processor
 * parameter through a value-tree attachment, with parameter IDs taken from static tables whose
 * order is the control index. The constructor builds everything in English; refreshLanguage later
 * refills texts and items while keeping selections. resized works out three card rectangles and
 * then lays out each card's interior, and paint draws the cards through a layer keyed on those
 * rectangles, the scale and the language. LOAD WAV opens an asynchronous chooser whose result ends
 * in cabinetFileChosen.
 */
#include "editor/panels/AdvancedDnaComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/FontCompat.h"
#include "editor/kit/Palette.h"
#include "editor/lookandfeel/ControlStyling.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>

namespace
{
// One effect module: its caption, the IDs of its on switch and MIX parameter, and the colour of
// its knob and lit button. Row 6, CAB IR, also supplies the cabinet controls' help text in
// setHelpTexts.
struct ModuleRow
{
    const char* name; // the same in both languages
    const char* onParameterId;
    const char* mixParameterId;
    juce::Colour colour;
};

// The table is built on the first call and shared by every later call; its index is the index into
// moduleToggles, mixKnobs and their attachments.
const std::array<ModuleRow, AdvancedDnaComponent::numModules>& moduleRows()
{
    static const std::array<ModuleRow, AdvancedDnaComponent::numModules> rows { {
        { "OCTAVE", "octaverOn", "octaverMix", Palette::accent },
        { "DRIVE", "driveOn", "driveMix", Palette::hot },
        { "WAH FILTER", "filterOn", "filterMix", Palette::accent },
        { "CHORUS", "chorusOn", "chorusMix", Palette::accent },
        { "SYNTH LAYER", "synthLayerOn", "synthLayerMix", Palette::accent },
        { "AMBIENCE", "spaceOn", "spaceMix", Palette::hot },
        { "CAB IR", "cabOn", "cabMix", Palette::hot },
    } };
    return rows;
}

// A caption in both languages and the ID of the parameter its slider is bound to.
struct CaptionRow
{
    const char* english;
    const char* portuguese;
    const char* parameterId;
};

// The order sets each slider's index, and that index is also used to pick the help text and,
// through expertTrackColour, the track colour.
constexpr std::array<CaptionRow, AdvancedDnaComponent::numExpertControls> expertRows { {
    { "INPUT LEVEL", "NÍVEL DE ENTRADA", "input" },
    { "GATE", "GATE", "gate" },
    { "DRIVE", "DRIVE", "grit" },
    { "SYNTH TONE", "TIMBRE SYNTH", "soul" },
    { "ENGINE FORCE", "FORÇA DO MOTOR", "power" },
    { "NOTE TRACKING", "RASTREAMENTO", "tracking" },
    { "KEEP ATTACK", "PRESERVAR ATAQUE", "attackkeep" },
    { "OUTPUT LEVEL", "NÍVEL DE SAÍDA", "output" },
} };

// One entry per EQ column, laid out left to right in this order.
constexpr std::array<CaptionRow, AdvancedDnaComponent::numEqBands> eqRows { {
    { "LOW END / 55", "GRAVES / 55", "eqsub" },
    { "IMPACT / 120", "IMPACTO / 120", "eqbody" },
    { "BODY / 350", "CORPO / 350", "eqlowmid" },
    { "CLARITY / 1.2K", "CLAREZA / 1.2K", "eqpresence" },
    { "AIR / 4.5K", "AR / 4.5K", "eqair" },
} };

// DRIVE and ENGINE FORCE push the sound hard: their tracks are drawn hot.
juce::Colour expertTrackColour (size_t index)
{
    return index == 2 || index == 4 ? Palette::hot : Palette::accent;
}

juce::String captionText (const CaptionRow& row)
{
    return pickLanguageText (row.english, row.portuguese);
}

juce::String closeHelpText()
{
    const HelpEntry english { "CLOSE / Main panel",
                              "Closes the DNA Lab without resetting processing.",
                              "Every adjustment remains active and can be saved.",
                              "Click CLOSE or press Esc." };
    const HelpEntry portuguese { "CLOSE / Voltar ao painel principal",
                                 "Fecha o Laboratório de DNA sem desligar nem redefinir os módulos.",
                                 "Tudo o que você ajustou continua processando o áudio e pode ser salvo em um snapshot ou preset do host.",
                                 "Clique em CLOSE ou pressione Esc. Ctrl/Cmd+D também alterna entre as duas telas." };
    return composeHelpText (english, portuguese);
}

/** The selected item index of a box clamped to 0..last; no selection gives 0. */
int selectedIndexClamped (const juce::ComboBox& box, int last)
{
    return juce::jlimit (0, last, box.getSelectedItemIndex());
}

// The box is cleared and refilled without notifications, so the attached parameter is not written.
// Item IDs start at 1, so index k is ID k + 1.
void refillComboBox (juce::ComboBox& box, const juce::StringArray& items, int selectedIndex)
{
    box.clear (juce::dontSendNotification);
    box.addItemList (items, 1);
    box.setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
}

void styleHeaderCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, Palette::dimText);
    label.setFont (fontcompat::makeBoldFont (8.5f));
}

/** A card's content area: the card less its padding on every side (sizes
    not below 0), and the title band at the top of that area. */
struct CardInterior
{
    // Screen position and size of the card's inner area, plus the height of its title band, in
    // whole pixels.
    int x, y, width, height, titleBand;
};

// Example: bounds (0, 0, 300, 200), pad 12 and title band 30.4 give x 12, y 12, width 276, height
// 176 and title band 30. A card 20 high gives height 0, and so a title band of 0.
CardInterior cardInterior (juce::Rectangle<float> bounds, int pad, float titleBandHeight)
{
    const auto card = bounds.toNearestInt();
    const auto height = std::max (0, card.getHeight() - 2 * pad);

    return { card.getX() + pad, card.getY() + pad, std::max (0, card.getWidth() - 2 * pad), height,
             std::min (height, juce::roundToInt (titleBandHeight)) };
}

void styleHeaderButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, Palette::panel);
    button.setColour (juce::TextButton::textColourOffId, Palette::hot);
}
} // namespace

// The lit body is the module colour at alpha 0x24 of 0xff.
ModuleButtonColours moduleButtonColours (bool on, juce::Colour moduleColour)
{
    if (on)
        return { moduleColour.withAlpha ((juce::uint8) 0x24), moduleColour };

    return { Palette::panel, Palette::dimText };
}

// The first index is whether an impulse is loaded, the second the language: [0] English, [1]
// Portuguese.
const char* const loadWavTexts[2][2] { { "LOAD WAV", "CARREGAR WAV" }, { "IR LOADED", "IR CARREGADO" } };

juce::String loadWavButtonText (bool impulseLoaded)
{
    const auto& texts = loadWavTexts[impulseLoaded ? 1 : 0];
    return pickLanguageText (texts[0], texts[1]);
}

namespace
{
// The width the load button needs for its longest text in either language,
// so that the header row stays put when the language or the button changes.
int loadWavButtonWidth()
{
    auto widest = 0;

    for (const auto& texts : loadWavTexts)
        for (const auto* text : texts)
            widest = std::max (widest, TovakLookAndFeel::buttonWidthForText (juce::String::fromUTF8 (text)));

    return widest;
}
} // namespace

// Ten items, so the valid indices run 0 to 9, matching the clamp used for the DNA help text. The
// Portuguese literals hold accented characters and are read as UTF-8.
juce::StringArray dnaTypeItemTexts (bool portuguese)
{
    if (! portuguese)
        return { "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG", "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" };

    juce::StringArray items;

    for (auto* item : { "VÁLVULA", "FITA", "GERMÂNIO", "SILÍCIO", "ANALÓGICO", "DIGITAL", "QUEBRADO", "CRISTAL", "NEURAL", "ORGÂNICO" })
        items.add (juce::String::fromUTF8 (item));

    return items;
}

// Six items, the same in both languages; index 5, CUSTOM WAV, is the one cabinetFileChosen
// selects.
juce::StringArray cabinetItemTexts()
{
    return { "MODERN 8x10", "VINTAGE 1x15", "PUNCHY 4x10", "DARK DI", "CLEAN STUDIO", "CUSTOM WAV" };
}

// Three items, so refreshLanguage clamps the octave selection to 0..2.
juce::StringArray octaveItemTexts (bool portuguese)
{
    if (portuguese)
        return { "-2 OITAVAS", "-1 OITAVA", "+1 OITAVA" };

    return { "-2 OCTAVES", "-1 OCTAVE", "+1 OCTAVE" };
}

//==============================================================================
AdvancedDnaComponent::AdvancedDnaComponent (TovakAudioProcessor& p) : processor (p)
{
    // Opaque because paint covers the whole area with the cached cards.
    setOpaque (true);
    // Keyboard focus is what lets keyPressed receive Escape.
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    auto& state = processor.getValueTreeState();

    styleHeaderCaption (dnaTypeLabel, "CHARACTER MATERIAL");
    addAndMakeVisible (dnaTypeLabel);

    // Items are added before the attachment is made, so that the attachment can show the
    // parameter's current choice.
    dnaTypeBox.addItemList (dnaTypeItemTexts (false), 1);
    dnaTypeBox.setColour (juce::ComboBox::textColourId, Palette::primaryText);
    addAndMakeVisible (dnaTypeBox);
    dnaTypeAttachment = std::make_unique<ComboBoxAttachment> (state, "dnaType", dnaTypeBox);

    styleHeaderCaption (cabTypeLabel, "CAB IR");
    addAndMakeVisible (cabTypeLabel);

    cabTypeBox.addItemList (cabinetItemTexts(), 1);
    cabTypeBox.setColour (juce::ComboBox::textColourId, Palette::primaryText);
    addAndMakeVisible (cabTypeBox);
    cabTypeAttachment = std::make_unique<ComboBoxAttachment> (state, "cabType", cabTypeBox);

    styleHeaderButton (loadWavButton);
    loadWavButton.onClick = [this] { openCabinetChooser(); };
    addAndMakeVisible (loadWavButton);

    styleHeaderButton (closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    for (size_t i = 0; i < numModules; ++i)
    {
        const auto& row = moduleRows()[i];
        // Each module's name and parameter IDs come from the same row of the table, by index.
        configureModule (i, row.name, row.onParameterId, row.mixParameterId);
    }

    for (size_t j = 0; j < numExpertControls; ++j)
        addExpertSlider (j, expertRows[j].english, expertRows[j].parameterId);

    styleSmallLabel (octaveLabel, "OCTAVE", juce::Justification::centredLeft);
    addAndMakeVisible (octaveLabel);

    octaveBox.addItemList (octaveItemTexts (false), 1);
    octaveBox.setColour (juce::ComboBox::textColourId, Palette::primaryText);
    addAndMakeVisible (octaveBox);
    octaveAttachment = std::make_unique<ComboBoxAttachment> (state, "octave", octaveBox);

    for (size_t j = 0; j < numEqBands; ++j)
        addEqSlider (j, eqRows[j].english, eqRows[j].parameterId);

    // The help texts come first. refreshModuleStates then colours the toggles and enables the
    // knobs from the states the attachments have just loaded.
    setHelpTexts();
    refreshModuleStates();
}

void AdvancedDnaComponent::setHelpTexts()
{
    refreshDnaHelpText();

    // All three cabinet controls share the CAB IR module's help text.
    for (auto* cabinetControl : std::initializer_list<juce::SettableTooltipClient*> { &cabTypeLabel, &cabTypeBox, &loadWavButton })
        cabinetControl->setTooltip (getModuleHelpText (6));

    closeButton.setTooltip (closeHelpText());
    octaveLabel.setTooltip (getSubOctaveHelpText());
    octaveBox.setTooltip (getSubOctaveHelpText());

    for (size_t i = 0; i < numModules; ++i)
    {
        moduleToggles[i].setTooltip (getModuleHelpText (i));
        mixKnobs[i].setTooltip (getModuleMixHelpText (i));
        mixLabels[i].setTooltip (getModuleMixHelpText (i));
    }

    for (size_t j = 0; j < numExpertControls; ++j)
    {
        expertSliders[j].setTooltip (getInputStageHelpText (j));
        expertLabels[j].setTooltip (getInputStageHelpText (j));
    }

    for (size_t j = 0; j < numEqBands; ++j)
    {
        eqSliders[j].setTooltip (getEqHelpText (j));
        eqLabels[j].setTooltip (getEqHelpText (j));
    }
}

void AdvancedDnaComponent::refreshDnaHelpText()
{
    // The tooltip follows the selected type; with nothing selected it shows type 0's text.
    const auto dnaHelp = getDnaHelpText (selectedIndexClamped (dnaTypeBox, 9));
    dnaTypeBox.setTooltip (dnaHelp);
    dnaTypeLabel.setTooltip (dnaHelp);
}

void AdvancedDnaComponent::configureModule (size_t index, const juce::String& name,
                                            const char* onParameterId, const char* mixParameterId)
{
    auto& state = processor.getValueTreeState();

    auto& toggle = moduleToggles[index];
    toggle.setButtonText (name);
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonColourId, Palette::panel);
    toggle.setColour (juce::TextButton::textColourOffId, Palette::accent);
    // Every click restyles the buttons and knobs, so a switched-off module's MIX knob goes dim at
    // once.
    toggle.onClick = [this] { refreshModuleStates(); };
    addAndMakeVisible (toggle);

    styleRotaryKnob (mixKnobs[index], moduleRows()[index].colour);
    addCaptionedSlider (mixKnobs[index], mixLabels[index], "MIX", juce::Justification::centred,
                        mixAttachments[index], mixParameterId);

    // The toggle is bound only if the state holds this parameter; otherwise it still toggles on
    // click but drives nothing.
    if (state.getParameter (onParameterId) != nullptr)
        toggleAttachments[index] = std::make_unique<ButtonAttachment> (state, onParameterId, toggle);
}

void AdvancedDnaComponent::addExpertSlider (size_t index, const juce::String& caption, const char* parameterId)
{
    styleLinearSlider (expertSliders[index], expertTrackColour (index));
    addCaptionedSlider (expertSliders[index], expertLabels[index], caption, juce::Justification::centredLeft,
                        expertAttachments[index], parameterId);
}

void AdvancedDnaComponent::addEqSlider (size_t index, const juce::String& caption, const char* parameterId)
{
    // The linear look, standing up: a shorter drag and the value below.
    auto& slider = eqSliders[index];
    styleLinearSlider (slider, Palette::accent);
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setMouseDragSensitivity (155);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 17);
    // A double-click sets the value 0.0 in the parameter's own units.
    slider.setDoubleClickReturnValue (true, 0.0);
    addCaptionedSlider (slider, eqLabels[index], caption, juce::Justification::centred,
                        eqAttachments[index], parameterId);
}

void AdvancedDnaComponent::addCaptionedSlider (juce::Slider& slider, juce::Label& caption, const juce::String& captionText,
                                               juce::Justification justification,
                                               std::unique_ptr<SliderAttachment>& attachment, const char* parameterId)
{
    addAndMakeVisible (slider);

    styleSmallLabel (caption, captionText, justification);
    addAndMakeVisible (caption);

    // The returned attachment is stored in the caller's slot, which keeps the binding alive as
    // long as the panel.
    attachment = makeSliderAttachment (processor.getValueTreeState(), parameterId, slider);
}

//==============================================================================
void AdvancedDnaComponent::openCabinetChooser()
{
    const auto title = pickLanguageText ("Load cabinet impulse response", "Carregar resposta de impulso de caixa");
    // The chooser is kept in a member so it outlives this call while the asynchronous dialog is
    // open; isChoosingCabinetFile reads that member.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), "*.wav;*.aif;*.aiff");

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // A SafePointer turns into null if the panel is deleted, so a late completion does nothing.
    juce::Component::SafePointer<AdvancedDnaComponent> safeThis (this);

    fileChooser->launchAsync (chooserFlags, [safeThis] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->cabinetFileChosen (chooser.getResult());
    });
}

void AdvancedDnaComponent::cabinetFileChosen (const juce::File& result)
{
    // The processor stores the path and selects CUSTOM WAV itself; the box
    // only has to show it.
    if (result.existsAsFile() && processor.loadCustomCabinet (result))
    {
        // Index 5 is CUSTOM WAV; no notification is sent, so the attachment does not write the
        // cabinet parameter again.
        cabTypeBox.setSelectedItemIndex (5, juce::dontSendNotification);
        loadWavButton.setButtonText (loadWavButtonText (true));
    }

    // The chooser has finished with itself before its completion runs, so
    // it may go here.
    fileChooser.reset();
    // Runs after every choice, including a cancelled one.
    refreshModuleStates();
}

bool AdvancedDnaComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();

        // The key is consumed even when no onClose is set.
        return true;
    }

    return false;
}

//==============================================================================
void AdvancedDnaComponent::refreshModuleStates()
{
    refreshDnaHelpText();

    for (size_t i = 0; i < numModules; ++i)
    {
        const auto on = moduleToggles[i].getToggleState();
        const auto colours = moduleButtonColours (on, moduleRows()[i].colour);

        colourTextButton (moduleToggles[i], colours.body, colours.text);
        mixKnobs[i].setEnabled (on);
        // A switched-off module's knob is both disabled and drawn at 46% opacity.
        mixKnobs[i].setAlpha (on ? 1.0f : 0.46f);
    }
}

void AdvancedDnaComponent::refreshLanguage()
{
    // Selections are read before the boxes are cleared, since clearing drops the selection.
    const auto dnaIndex = selectedIndexClamped (dnaTypeBox, 9);
    const auto cabIndex = selectedIndexClamped (cabTypeBox, 5);
    const auto octaveIndex = selectedIndexClamped (octaveBox, 2);

    dnaTypeLabel.setText (pickLanguageText ("CHARACTER MATERIAL", "MATERIAL DO TIMBRE"), juce::dontSendNotification);
    closeButton.setButtonText (pickLanguageText ("CLOSE", "FECHAR"));
    // UiLanguage 1 picks the Portuguese items.
    refillComboBox (dnaTypeBox, dnaTypeItemTexts (UiLanguage == 1), dnaIndex);

    cabTypeLabel.setText (pickLanguageText ("CABINET IR", "IR DE CAIXA"), juce::dontSendNotification);
    refillComboBox (cabTypeBox, cabinetItemTexts(), cabIndex);
    // After a language change the button shows its unloaded text whether or not an impulse has
    // loaded.
    loadWavButton.setButtonText (loadWavButtonText (false));

    // Module names are the same in both languages, so only their text is reset.
    for (size_t i = 0; i < numModules; ++i)
        moduleToggles[i].setButtonText (moduleRows()[i].name);

    for (size_t j = 0; j < numExpertControls; ++j)
        expertLabels[j].setText (captionText (expertRows[j]), juce::dontSendNotification);

    octaveLabel.setText (pickLanguageText ("OCTAVE", "OITAVA"), juce::dontSendNotification);
    refillComboBox (octaveBox, octaveItemTexts (UiLanguage == 1), octaveIndex);

    for (size_t j = 0; j < numEqBands; ++j)
        eqLabels[j].setText (captionText (eqRows[j]), juce::dontSendNotification);

    setHelpTexts();
    repaint();
}

//==============================================================================
void AdvancedDnaComponent::resized()
{
    // Metrics are renewed first because every later size here, and in the layOut methods, scales
    // with metrics.scale.
    metrics = UiMetrics::forComponent (*this);
    const auto s = metrics.scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };

    const auto pad = std::max (6, r (12));
    const auto gap = std::max (4, r (8));
    const auto w = std::max (0, getWidth() - 2 * pad);
    const auto h = std::max (0, getHeight() - 2 * pad);
    // The header never exceeds the inner height.
    const auto headerHeight = std::min (h, r (48));

    layOutHeader (pad, gap, w, headerHeight);

    const auto g1 = std::min (h - headerHeight, gap);
    const auto free = h - headerHeight - g1;
    const auto y = pad + headerHeight + g1;
    // Example at scale 1 and size 1000 × 700: pad 12, w 976, h 676, header 48 and free 620. 0.46 ×
    // 620 = 285.2 lies inside 188..292, so the modules card is 285 high at y 68.
    const auto modulesHeight = std::min (free, juce::roundToInt (juce::jlimit (188.0f * s, 292.0f * s, 0.46f * (float) free)));
    modulesCardBounds = juce::Rectangle<int> (pad, y, w, modulesHeight).toFloat();

    // Each min keeps the gaps and heights from going negative when the component is too small.
    const auto g2 = std::min (free - modulesHeight, gap);
    const auto y2 = y + modulesHeight + g2;
    const auto bottomHeight = free - modulesHeight - g2;
    // Continuing the example: the bottom cards are 327 high at y 361, expert width round(0.6 ×
    // 976) = 586, and the EQ card starts at x 606 with width 382.
    const auto expertWidth = std::min (w, juce::roundToInt (0.6f * (float) w));
    const auto g3 = std::min (w - expertWidth, gap);
    expertCardBounds = juce::Rectangle<int> (pad, y2, expertWidth, bottomHeight).toFloat();
    eqCardBounds = juce::Rectangle<int> (pad + expertWidth + g3, y2, w - expertWidth - g3, bottomHeight).toFloat();

    // These read the card bounds set above, so they must run after them.
    layOutModules (pad);
    layOutExpertControls (pad);
    layOutEqBands (pad);
}

void AdvancedDnaComponent::layOutHeader (int pad, int gap, int innerWidth, int headerHeight)
{
    const auto s = metrics.scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };

    // The row fills from its right end; each element takes what it asks for
    // of the width still free to its left.
    auto freeWidth = innerWidth;
    const auto take = [&freeWidth] (int wanted)
    {
        const auto taken = std::min (freeWidth, wanted);
        freeWidth -= taken;
        return taken;
    };

    const auto inset = r (7);
    const auto boxY = pad + inset;
    const auto boxHeight = std::max (0, headerHeight - 2 * inset);
    // Boxes are inset vertically by r(7) at the top and bottom; captions get the full header
    // height.
    const auto placeBox = [&] (juce::Component& c, int wanted)
    {
        const auto width = take (wanted);
        c.setBounds (pad + freeWidth, boxY, width, boxHeight);
    };
    const auto placeCaption = [&] (juce::Component& c, int wanted)
    {
        const auto width = take (wanted);
        c.setBounds (pad + freeWidth, pad, width, headerHeight);
    };

    // Example at scale 1 with innerWidth 976: CLOSE takes 82 pixels at x 12 + 894 = 906, and a gap
    // of 8 follows to its left. Once the free width runs out, the remaining elements get width 0.
    placeBox (closeButton, r (82));
    take (gap);
    // The button is never narrower than its longest text in either language.
    placeBox (loadWavButton, std::max (r (86), loadWavButtonWidth()));
    take (gap);
    placeBox (cabTypeBox, r (150));
    placeCaption (cabTypeLabel, r (65));
    take (gap);
    placeBox (dnaTypeBox, r (190));
    placeCaption (dnaTypeLabel, r (92));
}

void AdvancedDnaComponent::layOutModules (int pad)
{
    const auto s = metrics.scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };
    const auto inside = cardInterior (modulesCardBounds, pad, 3.0f * s + metrics.headerHeight);
    const auto gw = inside.width;
    const auto gridHeight = inside.height - inside.titleBand;

    // Narrow cards use 4 columns and 2 rows, leaving the last slot of the second row empty; wide
    // ones use 7 columns and 1 row.
    const auto columns = gw < r (1060) ? 4 : 7;
    const auto rows = ((int) numModules + columns - 1) / columns;
    const auto columnWidth = gw / columns;
    const auto rowHeight = gridHeight / rows;
    const auto e = r (5);

    for (size_t i = 0; i < numModules; ++i)
    {
        const auto column = (int) i % columns;
        const auto row = (int) i / columns;
        // The last column and row take any remainder from the integer division. For example, gw
        // 950 gives columns of 237 and a last column of 950 − 711 = 239.
        const auto spanWidth = column == columns - 1 ? gw - column * columnWidth : columnWidth;
        const auto spanHeight = row == rows - 1 ? gridHeight - row * rowHeight : rowHeight;

        const auto x = inside.x + e + column * columnWidth;
        const auto y = inside.y + inside.titleBand + e + row * rowHeight;
        const auto cellWidth = std::max (0, spanWidth - 2 * e);
        const auto c = std::max (0, spanHeight - 2 * e);

        // From top to bottom, each cell holds a switch up to r(31) high, a MIX caption up to
        // r(16), and the knob in the rest, inset by r(2).
        const auto toggleHeight = std::min (c, r (31));
        const auto labelHeight = std::min (c - toggleHeight, r (16));
        const auto o = r (2);

        moduleToggles[i].setBounds (x, y, cellWidth, toggleHeight);
        mixLabels[i].setBounds (x, y + toggleHeight, cellWidth, labelHeight);
        mixKnobs[i].setBounds (x + o, y + toggleHeight + labelHeight + o,
                               std::max (0, cellWidth - 2 * o), std::max (0, c - toggleHeight - labelHeight - 2 * o));
    }
}

void AdvancedDnaComponent::layOutExpertControls (int pad)
{
    const auto s = metrics.scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };
    const auto inside = cardInterior (expertCardBounds, pad, 4.0f * s + metrics.headerHeight);
    const auto iw = inside.width;
    // The octave row, up to r(34) high, sits at the bottom of the card interior; the grid of
    // sliders fills the space above it.
    const auto octaveHeight = std::min (inside.height - inside.titleBand, r (34));
    auto gridHeight = inside.height - inside.titleBand - octaveHeight;
    const auto x0 = inside.x;
    const auto y0 = inside.y + inside.titleBand;

    const auto octaveLabelWidth = std::min (iw, r (98));
    octaveLabel.setBounds (x0, y0 + gridHeight, octaveLabelWidth, octaveHeight);
    octaveBox.setBounds (x0 + octaveLabelWidth, y0 + gridHeight, iw - octaveLabelWidth, octaveHeight);

    gridHeight -= std::min (gridHeight, r (4));
    // Eight controls make 4 rows of 2. Even indices go left and odd ones right, and index j sits
    // in row j / 2.
    const auto rowHeight = gridHeight >= 4 ? gridHeight / 4 : 0;
    const auto leftWidth = iw / 2;
    const auto a = r (6);
    const auto b = r (2);

    for (size_t j = 0; j < numExpertControls; ++j)
    {
        const auto left = j % 2 == 0;
        const auto cell = juce::Rectangle<int> (left ? x0 : x0 + leftWidth, y0 + (int) (j / 2) * rowHeight,
                                                left ? leftWidth : iw - leftWidth, rowHeight);
        auto inner = cell.reduced (a, b);
        // The caption takes up to r(15) from the top of the cell, and the slider takes the rest.
        expertLabels[j].setBounds (inner.removeFromTop (std::min (inner.getHeight(), r (15))));
        expertSliders[j].setBounds (inner);
    }
}

void AdvancedDnaComponent::layOutEqBands (int pad)
{
    const auto s = metrics.scale;
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };
    const auto inside = cardInterior (eqCardBounds, pad, 4.0f * s + metrics.headerHeight);
    // Example: the 382-wide EQ card with pad 12 gives an interior 358 wide. Columns are 71 wide
    // and the last takes 358 − 284 = 74.
    const auto columnWidth = inside.width / (int) numEqBands;
    const auto columnHeight = std::max (0, inside.height - inside.titleBand);
    const auto y = inside.y + inside.titleBand;
    const auto n = r (2);
    const auto labelHeight = std::min (r (23), columnHeight);

    auto x = inside.x;
    auto remaining = inside.width;

    for (size_t j = 0; j < numEqBands; ++j)
    {
        const auto width = j == numEqBands - 1 ? remaining : std::min (remaining, columnWidth);
        const auto innerWidth = std::max (0, width - 2 * n);

        eqLabels[j].setBounds (x + n, y, innerWidth, labelHeight);
        // The label sits on top, up to r(23) high, and the vertical slider fills the rest of the
        // column.
        eqSliders[j].setBounds (x + n, y + labelHeight, innerWidth, columnHeight - labelHeight);

        x += width;
        remaining -= width;
    }
}

//==============================================================================
void AdvancedDnaComponent::paint (juce::Graphics& g)
{
    // The cards change only with the size and the language.
    const auto key = modulesCardBounds.toString() + expertCardBounds.toString() + eqCardBounds.toString()
                   + "|" + juce::String (metrics.scale) + "|" + juce::String (UiLanguage);
    // The key joins every input the cards' drawing depends on. The layer is RGB without alpha, and
    // paintCards fills it fully with the background first.
    cardsLayer.draw (g, getLocalBounds().toFloat(), juce::Image::RGB, key, [this] (juce::Graphics& ig) { paintCards (ig); });
}

void AdvancedDnaComponent::paintCards (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto drawCard = [&] (juce::Rectangle<float> area, juce::Colour accent, bool highlighted, float grain,
                               const char* english, const char* portuguese)
    {
        drawPanelCard (g, area, metrics, accent, highlighted, grain);
        drawSectionTitle (g, area, pickLanguageText (english, portuguese), metrics, accent);
    };

    // The first card covers the whole panel and is drawn first, so the three section cards sit on
    // top of it.
    drawCard (getLocalBounds().toFloat(), Palette::hot, true, 0.36f,
              "EXPERT CONTROLS", "CONTROLES AVANÇADOS");
    drawCard (modulesCardBounds, Palette::hot, true, 0.27f,
              "EFFECT MODULES / SIGNAL ARCHITECTURE", "MÓDULOS DE EFEITO / ARQUITETURA DO SINAL");
    drawCard (expertCardBounds, Palette::accent, false, 0.23f,
              "EXPERT CONTROLS / CORE PARAMETERS", "CONTROLES AVANÇADOS / PARÂMETROS PRINCIPAIS");
    drawCard (eqCardBounds, Palette::accent, false, 0.23f,
              "FIVE-BAND MUSICAL EQ", "EQ MUSICAL DE CINCO BANDAS");
}
