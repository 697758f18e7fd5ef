// The DNA Lab panel: its bindings to the processor's parameters, the LOAD WAV
// completion, the module restyle, the language switch and its keys.

#include "editor/kit/Palette.h"
#include "editor/texts/HelpTexts.h"
#include "tests/TestHelpers.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/DnaLabTestSupport.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using DnaAccess = AdvancedDnaComponentTestAccess;
using dnalab_testing::allParameterValues;
using dnalab_testing::click;
using render_helpers::ScopedUiLanguage;
using testing_helpers::getRaw;
using testing_helpers::setRaw;

namespace
{
// Fixture that gives each test a fresh processor and a DNA Lab panel built on it. The panel is
// declared after the processor, so it is destroyed first, while the parameters it is bound to
// still exist.
struct DnaLabPanel : ::testing::Test
{
    TovakAudioProcessor processor;
    std::unique_ptr<AdvancedDnaComponent> panel = std::make_unique<AdvancedDnaComponent> (processor);
};

//==============================================================================
enum class SliderGroup { mix, expert, eq };

// One row per bound slider. The group and index pick the control, and the minimum, maximum and
// default are what the slider must show before any change. In every row both test values differ
// from the default, so a binding that fails to carry a value shows up as a mismatch.
struct SliderCase
{
    const char* id;
    SliderGroup group;
    // Position inside its own group, not across the panel: mix runs 0 to 6, expert 0 to 7 and eq 0
    // to 4.
    size_t index;
    double minimum, maximum, defaultValue;
    double userValue; // a value the player sets with the control
    double hostValue; // a value the host automates
};

// Resolves a row to its slider through the test access type. The eq case leaves the switch, so the
// final return covers eq and gives the function a return on every path.
juce::Slider& sliderOf (AdvancedDnaComponent& panel, const SliderCase& row)
{
    switch (row.group)
    {
        case SliderGroup::mix: return DnaAccess::mixKnob (panel, row.index);
        case SliderGroup::expert: return DnaAccess::expertSlider (panel, row.index);
        case SliderGroup::eq: break;
    }

    return DnaAccess::eqSlider (panel, row.index);
}

// The ids must be the processor's parameter ids, because getRaw and setRaw look them up by name.
// For example, the "gate" row is expert slider 1 with a range of -80 to -30, a default of -62,
// 45.25 dB below zero set by the player and -79 set by the host.
const SliderCase sliderCases[] {
    { "octaverMix", SliderGroup::mix, 0, 0, 1, 0.42, 0.9, 0.1 },
    { "driveMix", SliderGroup::mix, 1, 0, 1, 0.52, 0.13, 0.77 },
    { "filterMix", SliderGroup::mix, 2, 0, 1, 0.38, 1.0, 0.0 },
    { "chorusMix", SliderGroup::mix, 3, 0, 1, 0.34, 0.5, 0.66 },
    { "synthLayerMix", SliderGroup::mix, 4, 0, 1, 0.34, 0.01, 0.99 },
    { "spaceMix", SliderGroup::mix, 5, 0, 1, 0.25, 0.61, 0.4 },
    { "cabMix", SliderGroup::mix, 6, 0, 1, 0.58, 0.2, 0.85 },
    { "input", SliderGroup::expert, 0, -24, 18, 0, 12.5, -20 },
    { "gate", SliderGroup::expert, 1, -80, -30, -62, -45.25, -79 },
    { "grit", SliderGroup::expert, 2, 0, 1, 0, 0.7, 0.3 },
    { "soul", SliderGroup::expert, 3, 0, 1, 0.78, 0.2, 0.5 },
    { "power", SliderGroup::expert, 4, 0, 1, 0.55, 1.0, 0.05 },
    { "tracking", SliderGroup::expert, 5, 0, 1, 0.68, 0.33, 0.9 },
    { "attackkeep", SliderGroup::expert, 6, 0, 1, 0.8, 0.1, 0.45 },
    { "output", SliderGroup::expert, 7, -24, 6, -4, 5.5, -23 },
    { "eqsub", SliderGroup::eq, 0, -12, 12, 0, 6.5, -11 },
    { "eqbody", SliderGroup::eq, 1, -12, 12, 0, -3.25, 9 },
    { "eqlowmid", SliderGroup::eq, 2, -12, 12, 0, 12, -12 },
    { "eqpresence", SliderGroup::eq, 3, -12, 12, 0, -0.5, 4 },
    { "eqair", SliderGroup::eq, 4, -12, 12, 0, 2, -7.75 },
};

// Checks each binding in both directions. The player's value must reach the parameter, then the
// host's value must reach the slider.
TEST_F (DnaLabPanel, EverySliderHasItsParametersRangeAndMovesBothWays)
{
    for (const auto& row : sliderCases)
    {
        auto& slider = sliderOf (*panel, row);
        SCOPED_TRACE (row.id);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), row.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), row.maximum);
        // Tight tolerance: before anything moves, the slider must show the parameter's default.
        EXPECT_NEAR (slider.getValue(), row.defaultValue, 1.0e-6);
        // Every module starts switched on, so even the mix knobs, which are disabled when their
        // module is off, must be enabled here.
        EXPECT_TRUE (slider.isEnabled());

        // The synchronous notification lets the attachment write the parameter before getRaw reads
        // it on the next line.
        slider.setValue (row.userValue, juce::sendNotificationSync);
        // The wider 1e-4 tolerance allows for the parameter's float storage, for example 12.5 dB
        // on the input slider.
        EXPECT_NEAR (getRaw (processor, row.id), row.userValue, 1.0e-4);

        // The slider must follow the host's change right away, with no timer tick in between.
        setRaw (processor, row.id, (float) row.hostValue);
        EXPECT_NEAR (slider.getValue(), row.hostValue, 1.0e-4);
    }
}

//==============================================================================
struct ComboCase
{
    // Parameter id, used both for getRaw and setRaw and as the trace label.
    const char* id;
    // Accessor that returns the box from a panel, so one table can drive all three combo boxes.
    juce::ComboBox& (*box) (AdvancedDnaComponent&);
    int numChoices;
    int defaultIndex;
};

// Choice counts of 10, 6 and 3. Only the octave box opens on index 1, not on its first item.
const ComboCase comboCases[] {
    { "dnaType", DnaAccess::dnaTypeBox, 10, 0 },
    { "cabType", DnaAccess::cabTypeBox, 6, 0 },
    { "octave", DnaAccess::octaveBox, 3, 1 },
};

// Item k must carry id k + 1 and stand for raw choice value k. Selecting it must write k to the
// parameter, and writing k must select it.
TEST_F (DnaLabPanel, ComboItemKIsChoiceKInBothDirections)
{
    for (const auto& row : comboCases)
    {
        auto& box = row.box (*panel);
        SCOPED_TRACE (row.id);

        ASSERT_EQ (box.getNumItems(), row.numChoices);
        EXPECT_EQ (box.getSelectedItemIndex(), row.defaultIndex);

        for (int k = 0; k < row.numChoices; ++k)
        {
            // JUCE combo box item ids must be nonzero, hence the offset of one between an item id
            // and its index.
            EXPECT_EQ (box.getItemId (k), k + 1);
            box.setSelectedItemIndex (k, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (getRaw (processor, row.id), (float) k);
        }

        // The host loop walks downward. Each write therefore moves the selection away from where
        // the upward loop left it, except the first, which repeats the last value.
        for (int k = row.numChoices - 1; k >= 0; --k)
        {
            setRaw (processor, row.id, (float) k);
            EXPECT_EQ (box.getSelectedItemIndex(), k);
        }
    }
}

// Item texts in English, then Portuguese, then English again. Each switch takes effect through
// refreshLanguage.
TEST_F (DnaLabPanel, ComboItemsReadAsTheirChoicesInBothLanguages)
{
    const juce::StringArray english[] {
        { "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG", "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" },
        { "MODERN 8x10", "VINTAGE 1x15", "PUNCHY 4x10", "DARK DI", "CLEAN STUDIO", "CUSTOM WAV" },
        { "-2 OCTAVES", "-1 OCTAVE", "+1 OCTAVE" },
    };
    // Only the DNA types and octaves are translated. The cabinet names are the English list,
    // reused as is.
    const juce::StringArray portuguese[] {
        // Built from UTF-8 and split on '|' because several names carry accented letters that a
        // plain literal would not keep.
        juce::StringArray::fromTokens (juce::String::fromUTF8 ("VÁLVULA|FITA|GERMÂNIO|SILÍCIO|ANALÓGICO|DIGITAL|QUEBRADO|CRISTAL|NEURAL|ORGÂNICO"), "|", {}),
        english[1],
        { "-2 OITAVAS", "-1 OITAVA", "+1 OITAVA" },
    };

    // Collects the visible item texts by index, so the comparison also checks their order.
    const auto itemsOf = [] (juce::ComboBox& box)
    {
        juce::StringArray items;

        for (int k = 0; k < box.getNumItems(); ++k)
            items.add (box.getItemText (k));

        return items;
    };

    // The three rows of comboCases, in the same order as both text tables.
    for (size_t b = 0; b < 3; ++b)
        EXPECT_EQ (itemsOf (comboCases[b].box (*panel)), english[b]) << comboCases[b].id;

    {
        // The language scope alone does not change the items; refreshLanguage must run while it is
        // active.
        const ScopedUiLanguage pt (1);
        panel->refreshLanguage();

        for (size_t b = 0; b < 3; ++b)
            EXPECT_EQ (itemsOf (comboCases[b].box (*panel)), portuguese[b]) << comboCases[b].id;
    }

    // After the Portuguese scope ends, a second refreshLanguage must bring back the English items.
    panel->refreshLanguage();

    for (size_t b = 0; b < 3; ++b)
        EXPECT_EQ (itemsOf (comboCases[b].box (*panel)), english[b]) << comboCases[b].id;
}

// The parameter is set before the panel exists, so the box must take its first selection from the
// parameter, not from a later change. Index 3 is "DARK DI".
TEST (AdvancedDnaComponent, OpensOnTheCabinetTheParameterHolds)
{
    TovakAudioProcessor processor;
    setRaw (processor, "cabType", 3.0f);
    AdvancedDnaComponent panel (processor);

    EXPECT_EQ (DnaAccess::cabTypeBox (panel).getSelectedItemIndex(), 3);
    EXPECT_EQ (DnaAccess::cabTypeBox (panel).getText(), "DARK DI");
}

//==============================================================================
const char* const moduleSwitchIds[] { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" };
// Button captions, in the same order as the switch ids, the mix knobs and the module toggles.
const char* const moduleNames[] { "OCTAVE", "DRIVE", "WAH FILTER", "CHORUS", "SYNTH LAYER", "AMBIENCE", "CAB IR" };
// DRIVE, AMBIENCE and CAB IR use the hot colour; the other four modules use the accent.
const juce::Colour moduleColours[] { Palette::accent, Palette::hot, Palette::accent, Palette::accent,
                                     Palette::accent, Palette::hot, Palette::hot };

// Checks how module i is drawn in the given switch state: toggle state, body and text colours, and
// the knob's enabled state and alpha.
void expectModuleStyle (AdvancedDnaComponent& panel, size_t i, bool on)
{
    auto& toggle = DnaAccess::moduleToggle (panel, i);
    auto& knob = DnaAccess::mixKnob (panel, i);
    // When on, the body is the module colour at alpha 0x24, 36 of 255. When off, it is the plain
    // panel colour.
    const auto body = on ? moduleColours[i].withAlpha ((juce::uint8) 0x24) : Palette::panel;

    EXPECT_EQ (toggle.getToggleState(), on) << moduleNames[i];
    EXPECT_EQ (toggle.findColour (juce::TextButton::buttonColourId), body) << moduleNames[i];
    // The on and off button colours are the same, so the body colour follows the module's state
    // and not the toggle's own painting.
    EXPECT_EQ (toggle.findColour (juce::TextButton::buttonOnColourId), body) << moduleNames[i];
    EXPECT_EQ (toggle.findColour (juce::TextButton::textColourOffId), on ? moduleColours[i] : Palette::dimText) << moduleNames[i];
    EXPECT_EQ (knob.isEnabled(), on) << moduleNames[i];
    // 0.46 stored as a byte is 117/255, about 0.4588, which is inside the 1/255 tolerance.
    EXPECT_NEAR (knob.getAlpha(), on ? 1.0f : 0.46f, 1.0f / 255.0f) << moduleNames[i]; // kept as a byte
    // Only the knob is dimmed. Its MIX label stays fully opaque even when the module is off.
    EXPECT_FLOAT_EQ (DnaAccess::mixLabel (panel, i).getAlpha(), 1.0f) << moduleNames[i];
    EXPECT_EQ (DnaAccess::mixLabel (panel, i).getText(), "MIX");
}

// Each module's button must write 0, then 1, to its switch parameter, and the styling must change
// on the same click with no refresh call.
TEST_F (DnaLabPanel, ModuleButtonsSwitchTheirModulesAndRestyleAtOnce)
{
    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        EXPECT_EQ (DnaAccess::moduleToggle (*panel, i).getButtonText(), moduleNames[i]);
        expectModuleStyle (*panel, i, true);

        // The first click turns off a module that starts on, so the parameter reads 0.
        click (DnaAccess::moduleToggle (*panel, i));
        EXPECT_FLOAT_EQ (getRaw (processor, moduleSwitchIds[i]), 0.0f) << moduleNames[i];
        expectModuleStyle (*panel, i, false);

        click (DnaAccess::moduleToggle (*panel, i));
        EXPECT_FLOAT_EQ (getRaw (processor, moduleSwitchIds[i]), 1.0f) << moduleNames[i];
        expectModuleStyle (*panel, i, true);
    }
}

// A host change to a switch moves the toggle at once, but the colours and knob dimming change only
// when refreshModuleStates runs.
TEST_F (DnaLabPanel, TheRestyleFollowsAutomationOfTheModuleSwitches)
{
    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        setRaw (processor, moduleSwitchIds[i], 0.0f);
        // Right after the host write, the attachment has already cleared the toggle, before any
        // restyle.
        EXPECT_FALSE (DnaAccess::moduleToggle (*panel, i).getToggleState()) << moduleNames[i];
        panel->refreshModuleStates(); // the editor's next tick
        expectModuleStyle (*panel, i, false);

        setRaw (processor, moduleSwitchIds[i], 1.0f);
        panel->refreshModuleStates();
        expectModuleStyle (*panel, i, true);
    }
}

// Compares only the alpha channel of the two renders, so colour changes do not affect the check.
TEST_F (DnaLabPanel, ADisabledMixKnobIsDrawnDimmed)
{
    // The same knob rendered on and off: off, no pixel is brighter than 46 %
    // of the brightest pixel on, at every position where the knob is drawn.
    auto& knob = DnaAccess::mixKnob (*panel, 1);
    // A local look and feel. It must be detached before it goes out of scope, since the knob would
    // otherwise keep a pointer to a destroyed object.
    TovakLookAndFeel lookAndFeel;
    knob.setLookAndFeel (&lookAndFeel);
    // The bounds match the 120 by 140 image, so the whole knob lands inside the render.
    knob.setBounds (0, 0, 120, 140);

    const auto renderKnob = [&knob]
    {
        return render_helpers::render (120, 140, [&knob] (juce::Graphics& g)
        {
            knob.paintEntireComponent (g, false);
        });
    };

    const auto on = renderKnob();
    // Module 1 is DRIVE. Clicking it switches the module off, which dims its knob.
    click (DnaAccess::moduleToggle (*panel, 1));
    const auto off = renderKnob();
    knob.setLookAndFeel (nullptr);

    int maxOn = 0, maxOff = 0;

    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // The brightest alpha anywhere in each image. The knob's most opaque pixel is what the
            // dimming has to scale.
            maxOn = std::max (maxOn, (int) on.getPixelAt (x, y).getAlpha());
            maxOff = std::max (maxOff, (int) off.getPixelAt (x, y).getAlpha());
        }

    // Switched on, the knob has at least one fully opaque pixel.
    EXPECT_EQ (maxOn, 255);
    // Switched off, the knob's alpha 0.46 scales that 255 to about 117. The tolerance of 2 allows
    // for rounding in compositing.
    EXPECT_NEAR (maxOff, 0.46 * 255, 2.0);
}

//==============================================================================
struct CabinetFolder
{
    // Holds the scratch folder that the files of each test are written into.
    module_testing::ScratchDirectory scratch;

    // Writes a short mono 48 kHz WAV of four samples and returns it, so the cabinet loader has a
    // real audio file to accept.
    juce::File readableWav() const
    {
        auto file = scratch.folder.getChildFile ("room cabinet.wav");
        module_testing::writeWav (file, { 0.6f, 0.3f, -0.1f, 0.05f }, 1, 48000);
        return file;
    }
};

// The chooser's completion is called directly with the file, so no dialog opens.
TEST_F (DnaLabPanel, AReadableWavSelectsTheCustomCabinetAndSaysSo)
{
    CabinetFolder folder;
    const auto wav = folder.readableWav();

    panel->cabinetFileChosen (wav);

    // Choice 5, the last of the six cabinets, is "CUSTOM WAV".
    EXPECT_FLOAT_EQ (getRaw (processor, "cabType"), 5.0f);
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getSelectedItemIndex(), 5);
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getText(), "CUSTOM WAV");
    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "IR LOADED");
    // The file's path is stored as a property of the state tree, not as a parameter.
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("cabCustomPath").toString(), wav.getFullPathName());
    // After the completion, the panel must hold no open file chooser.
    EXPECT_FALSE (DnaAccess::hasOpenChooser (*panel));
}

// The loaded caption is taken in the language active at load time.
TEST_F (DnaLabPanel, InPortugueseTheLoadedImpulseReadsIrCarregado)
{
    CabinetFolder folder;
    const ScopedUiLanguage pt (1);
    panel->refreshLanguage();

    panel->cabinetFileChosen (folder.readableWav());

    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "IR CARREGADO");
}

// A language pass resets the button caption to its plain LOAD WAV text in the new language. The
// cabinet selection and parameter stay at custom.
TEST_F (DnaLabPanel, ALanguageSwitchEndsIrLoadedButKeepsTheCustomCabinet)
{
    CabinetFolder folder;
    panel->cabinetFileChosen (folder.readableWav());

    {
        const ScopedUiLanguage pt (1);
        panel->refreshLanguage();
        EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "CARREGAR WAV");
        // "CUSTOM WAV" reads the same in both languages because the cabinet names are not
        // translated.
        EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getText(), "CUSTOM WAV");
    }

    panel->refreshLanguage();
    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "LOAD WAV");
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getSelectedItemIndex(), 5);
    EXPECT_FLOAT_EQ (getRaw (processor, "cabType"), 5.0f);
}

// Each unusable choice must leave every parameter, the selection, the button caption and the
// stored path as they were.
TEST_F (DnaLabPanel, ChoicesTheCabinetCannotUseChangeNothing)
{
    CabinetFolder folder;
    auto text = folder.scratch.folder.getChildFile ("notes.wav");
    text.replaceWithText ("a text file, not audio");

    // An empty File stands for a cancelled chooser. The other choices are a file that does not
    // exist, a folder, and text saved under a .wav name.
    const std::pair<const char*, juce::File> choices[] {
        { "cancelled", juce::File() },
        { "missing", folder.scratch.folder.getChildFile ("gone.wav") },
        { "directory", folder.scratch.folder },
        { "text file renamed .wav", text },
    };

    // Choice 2 is neither the default 0 nor custom 5, so a stray change of cabinet would show.
    setRaw (processor, "cabType", 2.0f);

    for (const auto& [name, file] : choices)
    {
        // A fresh snapshot per choice, so each failure is compared against the state just before
        // it.
        const auto before = allParameterValues (processor);
        panel->cabinetFileChosen (file);

        EXPECT_EQ (allParameterValues (processor), before) << name;
        EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getSelectedItemIndex(), 2) << name;
        EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "LOAD WAV") << name;
        EXPECT_TRUE (processor.getValueTreeState().state.getProperty ("cabCustomPath").toString().isEmpty()) << name;
    }
}

// A failed choice after a successful load must not undo the load: the caption and custom cabinet
// stay.
TEST_F (DnaLabPanel, AFailedChoiceAfterALoadKeepsIrLoaded)
{
    CabinetFolder folder;
    panel->cabinetFileChosen (folder.readableWav());
    panel->cabinetFileChosen (juce::File());

    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "IR LOADED");
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getSelectedItemIndex(), 5);
}

//==============================================================================
TEST_F (DnaLabPanel, PortugueseKeepsEverySelectionAndChangesNoParameter)
{
    // Raw values 7, 4 and 2 are CRYSTAL, CLEAN STUDIO and +1 OCTAVE. Each box must keep its
    // selection through the language pass, now in the Portuguese text.
    setRaw (processor, "dnaType", 7.0f);
    setRaw (processor, "cabType", 4.0f);
    setRaw (processor, "octave", 2.0f);
    // Taken after the setRaw calls, so the comparison covers only the language pass.
    const auto before = allParameterValues (processor);

    const ScopedUiLanguage pt (1);
    panel->refreshLanguage();

    EXPECT_EQ (allParameterValues (processor), before);
    EXPECT_EQ (DnaAccess::dnaTypeBox (*panel).getText(), "CRISTAL");
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getText(), "CLEAN STUDIO");
    EXPECT_EQ (DnaAccess::octaveBox (*panel).getText(), "+1 OITAVA");

    EXPECT_EQ (DnaAccess::dnaTypeLabel (*panel).getText(), "MATERIAL DO TIMBRE");
    EXPECT_EQ (DnaAccess::cabTypeLabel (*panel).getText(), "IR DE CAIXA");
    EXPECT_EQ (DnaAccess::octaveLabel (*panel).getText(), "OITAVA");
    EXPECT_EQ (DnaAccess::closeButton (*panel).getButtonText(), "FECHAR");
    EXPECT_EQ (DnaAccess::expertLabel (*panel, 0).getText(), juce::String::fromUTF8 ("NÍVEL DE ENTRADA"));
    EXPECT_EQ (DnaAccess::expertLabel (*panel, 4).getText(), juce::String::fromUTF8 ("FORÇA DO MOTOR"));
    // GATE is the same word in both languages.
    EXPECT_EQ (DnaAccess::expertLabel (*panel, 1).getText(), "GATE");
    EXPECT_EQ (DnaAccess::eqLabel (*panel, 0).getText(), "GRAVES / 55");
    EXPECT_EQ (DnaAccess::eqLabel (*panel, 3).getText(), "CLAREZA / 1.2K");

    // Module captions and MIX labels stay in English in Portuguese too.
    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        EXPECT_EQ (DnaAccess::moduleToggle (*panel, i).getButtonText(), moduleNames[i]);
        EXPECT_EQ (DnaAccess::mixLabel (*panel, i).getText(), "MIX");
    }
}

//==============================================================================
/** How a slider of the panel is styled: its style, the pixels of drag for
    the full range, its editable text box and its colours. */
struct SliderStyle
{
    // Rotary for the mix knobs, horizontal for the expert sliders, vertical for the EQ bands.
    juce::Slider::SliderStyle style;
    // Compared against getMouseDragSensitivity, the drag distance that covers the full range.
    int dragPixels;
    juce::Slider::TextEntryBoxPosition textBox;
    int textBoxWidth, textBoxHeight;
    juce::Colour colour; // the track, or a knob's rotary fill
};

// Checks every slider for an editable text box in the secondary text colour with no outline. It
// then checks the fill colour for rotary knobs, returning early, or the track, thumb and
// background colours for linear sliders.
void expectStyle (juce::Slider& slider, const SliderStyle& expected, const juce::String& name)
{
    SCOPED_TRACE (name);
    EXPECT_EQ (slider.getSliderStyle(), expected.style);
    EXPECT_EQ (slider.getMouseDragSensitivity(), expected.dragPixels);
    EXPECT_EQ (slider.getTextBoxPosition(), expected.textBox);
    EXPECT_EQ (slider.getTextBoxWidth(), expected.textBoxWidth);
    EXPECT_EQ (slider.getTextBoxHeight(), expected.textBoxHeight);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), Palette::secondaryText);
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);

    if (expected.style == juce::Slider::RotaryHorizontalVerticalDrag)
    {
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId), expected.colour);
        return;
    }

    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), expected.colour);
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), Palette::primaryText);
    EXPECT_EQ (slider.findColour (juce::Slider::backgroundColourId), Palette::sliderBackground);
}

// Covers all 7 mix knobs, all expert sliders and all EQ bands, each against its kind's style.
TEST_F (DnaLabPanel, EachSliderKindHasItsStyleSensitivityTextBoxAndColours)
{
    using S = juce::Slider;

    // Each mix knob's fill is its module's colour, taken from the same table as its toggle.
    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
        expectStyle (DnaAccess::mixKnob (*panel, i), { S::RotaryHorizontalVerticalDrag, 145, S::TextBoxBelow, 58, 18, moduleColours[i] },
                     "mix knob " + juce::String ((int) i));

    // DRIVE and ENGINE FORCE carry the hot track, the other expert sliders the accent.
    for (size_t j = 0; j < AdvancedDnaComponent::numExpertControls; ++j)
        expectStyle (DnaAccess::expertSlider (*panel, j),
                     { S::LinearHorizontal, 170, S::TextBoxRight, 56, 18, j == 2 || j == 4 ? Palette::hot : Palette::accent },
                     "expert slider " + juce::String ((int) j));

    // All EQ bands share one style and the accent colour.
    for (size_t j = 0; j < AdvancedDnaComponent::numEqBands; ++j)
        expectStyle (DnaAccess::eqSlider (*panel, j), { S::LinearVertical, 155, S::TextBoxBelow, 50, 17, Palette::accent },
                     "EQ slider " + juce::String ((int) j));

    // A module switched off keeps its knob's colour, drawn dimmed.
    setRaw (processor, "driveOn", 0.0f);
    // Switching DRIVE off and restyling must not touch the fill colour, since the dimming comes
    // only from the knob's alpha.
    panel->refreshModuleStates();
    EXPECT_EQ (DnaAccess::mixKnob (*panel, 1).findColour (juce::Slider::rotarySliderFillColourId), Palette::hot);
}

// Each control's tooltip must equal the help text of the same index in the active language. A
// label and its control must carry the same text.
TEST_F (DnaLabPanel, EachControlCarriesTheHelpTextOfItsOwnIndex)
{
    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        EXPECT_EQ (DnaAccess::moduleToggle (*panel, i).getTooltip(), getModuleHelpText (i)) << i;
        EXPECT_EQ (DnaAccess::mixKnob (*panel, i).getTooltip(), getModuleMixHelpText (i)) << i;
        EXPECT_EQ (DnaAccess::mixLabel (*panel, i).getTooltip(), getModuleMixHelpText (i)) << i;
    }

    for (size_t j = 0; j < AdvancedDnaComponent::numExpertControls; ++j)
    {
        EXPECT_EQ (DnaAccess::expertSlider (*panel, j).getTooltip(), getInputStageHelpText (j)) << j;
        EXPECT_EQ (DnaAccess::expertLabel (*panel, j).getTooltip(), getInputStageHelpText (j)) << j;
    }

    for (size_t j = 0; j < AdvancedDnaComponent::numEqBands; ++j)
    {
        EXPECT_EQ (DnaAccess::eqSlider (*panel, j).getTooltip(), getEqHelpText (j)) << j;
        EXPECT_EQ (DnaAccess::eqLabel (*panel, j).getTooltip(), getEqHelpText (j)) << j;
    }

    // The octave label and box share the sub-octave help text.
    EXPECT_EQ (DnaAccess::octaveLabel (*panel).getTooltip(), getSubOctaveHelpText());
    EXPECT_EQ (DnaAccess::octaveBox (*panel).getTooltip(), getSubOctaveHelpText());

    // The cabinet's caption, box and LOAD WAV explain the CAB IR module.
    EXPECT_EQ (DnaAccess::cabTypeLabel (*panel).getTooltip(), getModuleHelpText (6));
    // Index 6 is the CAB IR module, whose help also covers the cabinet box and LOAD WAV.
    EXPECT_EQ (DnaAccess::cabTypeBox (*panel).getTooltip(), getModuleHelpText (6));
    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getTooltip(), getModuleHelpText (6));
    EXPECT_EQ (DnaAccess::dnaTypeBox (*panel).getTooltip(), getDnaHelpText (0));

    // Built in Portuguese, they are the Portuguese texts of the same index.
    const ScopedUiLanguage pt (1);
    // A second panel built while Portuguese is active. The test expects it to carry Portuguese
    // tooltips from construction, with no language pass.
    TovakAudioProcessor other;
    AdvancedDnaComponent portuguese (other);
    EXPECT_EQ (DnaAccess::mixKnob (portuguese, 5).getTooltip(), getModuleMixHelpText (5));
    EXPECT_EQ (DnaAccess::expertSlider (portuguese, 4).getTooltip(), getInputStageHelpText (4));
    EXPECT_EQ (DnaAccess::eqLabel (portuguese, 3).getTooltip(), getEqHelpText (3));
    // Shows that the comparisons above really ran in Portuguese, not just that both sides agreed.
    EXPECT_TRUE (DnaAccess::eqLabel (portuguese, 3).getTooltip().contains (juce::String::fromUTF8 ("\nO QUE É: ")));
}

// A freshly built panel shows English captions; its first refreshLanguage renames the cabinet
// caption.
TEST_F (DnaLabPanel, ConstructionCaptionsAreEnglishAndTheFirstSwitchRenamesTheCabinetCaption)
{
    // The captions a new panel shows before the editor's first language pass.
    EXPECT_EQ (DnaAccess::dnaTypeLabel (*panel).getText(), "CHARACTER MATERIAL");
    EXPECT_EQ (DnaAccess::cabTypeLabel (*panel).getText(), "CAB IR");
    EXPECT_EQ (DnaAccess::octaveLabel (*panel).getText(), "OCTAVE");
    EXPECT_EQ (DnaAccess::closeButton (*panel).getButtonText(), "CLOSE");
    EXPECT_EQ (DnaAccess::loadWavButton (*panel).getButtonText(), "LOAD WAV");
    EXPECT_EQ (DnaAccess::expertLabel (*panel, 7).getText(), "OUTPUT LEVEL");
    EXPECT_EQ (DnaAccess::eqLabel (*panel, 4).getText(), "AIR / 4.5K");

    panel->refreshLanguage();
    // The construction caption "CAB IR" becomes "CABINET IR" on the first language pass, even with
    // the language unchanged.
    EXPECT_EQ (DnaAccess::cabTypeLabel (*panel).getText(), "CABINET IR");
}

// The DNA box's tooltip names the selected type. refreshModuleStates updates it for both the
// selection and the language.
TEST_F (DnaLabPanel, TheDnaTooltipFollowsTheSelectedTypeAndTheLanguage)
{
    EXPECT_TRUE (DnaAccess::dnaTypeBox (*panel).getTooltip().startsWith ("DNA / TUBE\nWHAT IT IS: "));

    // Raw DNA type 3 is SILICON.
    setRaw (processor, "dnaType", 3.0f);
    panel->refreshModuleStates();
    EXPECT_TRUE (DnaAccess::dnaTypeBox (*panel).getTooltip().startsWith ("DNA / SILICON\nWHAT IT IS: "));
    // The label repeats the box's tooltip.
    EXPECT_EQ (DnaAccess::dnaTypeLabel (*panel).getTooltip(), DnaAccess::dnaTypeBox (*panel).getTooltip());

    const ScopedUiLanguage pt (1);
    // Without refreshLanguage, the module refresh alone moves the DNA tooltip into Portuguese.
    panel->refreshModuleStates();
    EXPECT_TRUE (DnaAccess::dnaTypeBox (*panel).getTooltip().contains (juce::String::fromUTF8 ("\nO QUE É: ")));
    // The other tooltips wait for the language pass.
    EXPECT_TRUE (DnaAccess::closeButton (*panel).getTooltip().contains ("\nWHAT IT IS: "));
    panel->refreshLanguage();
    EXPECT_TRUE (DnaAccess::closeButton (*panel).getTooltip().startsWith ("CLOSE / Voltar ao painel principal\n"));
    EXPECT_EQ (DnaAccess::moduleToggle (*panel, 1).getTooltip(), getModuleHelpText (1));
    EXPECT_EQ (DnaAccess::eqLabel (*panel, 2).getTooltip(), getEqHelpText (2));
}

// The full English close help, then the start and end of the Portuguese one, taken from a panel
// built in Portuguese.
TEST_F (DnaLabPanel, CloseHelpTextInEachLanguage)
{
    EXPECT_EQ (DnaAccess::closeButton (*panel).getTooltip(),
               "CLOSE / Main panel\n"
               "WHAT IT IS: Closes the DNA Lab without resetting processing.\n"
               "IN THE SOUND: Every adjustment remains active and can be saved.\n"
               "HOW TO USE: Click CLOSE or press Esc.");

    const ScopedUiLanguage pt (1);
    TovakAudioProcessor other;
    AdvancedDnaComponent portuguesePanel (other);
    const auto text = DnaAccess::closeButton (portuguesePanel).getTooltip();

    EXPECT_TRUE (text.startsWith ("CLOSE / Voltar ao painel principal\n"));
    // The Portuguese text ends with a line about Ctrl/Cmd+D, which the English text does not have.
    EXPECT_TRUE (text.endsWith (juce::String::fromUTF8 ("Ctrl/Cmd+D também alterna entre as duas telas.")));
}

// For each band, a double click must reset both the slider and its parameter to 0 dB, the middle
// of the -12 to 12 range.
TEST_F (DnaLabPanel, DoubleClickReturnsAnEqBandToZeroDecibels)
{
    const char* const eqParameterIds[] { "eqsub", "eqbody", "eqlowmid", "eqpresence", "eqair" };

    for (size_t j = 0; j < AdvancedDnaComponent::numEqBands; ++j)
    {
        auto& slider = DnaAccess::eqSlider (*panel, j);
        // Gives the slider a real size so the click lands inside it.
        slider.setBounds (0, 0, 60, 240);
        slider.setValue (7.5, juce::sendNotificationSync);
        // ASSERT, because the reset check means nothing if the band never left 0.
        ASSERT_NEAR (getRaw (processor, eqParameterIds[j]), 7.5f, 1.0e-4f);

        // The second argument makes this a double click, as the test's name states.
        click (slider, 2);

        EXPECT_NEAR (slider.getValue(), 0.0, 1.0e-9) << eqParameterIds[j];
        EXPECT_NEAR (getRaw (processor, eqParameterIds[j]), 0.0f, 1.0e-6f) << eqParameterIds[j];
    }
}

//==============================================================================
TEST_F (DnaLabPanel, EscapeClosesWithOrWithoutShift)
{
    // Escape is taken and closes the panel whatever the modifier, so each of the three presses
    // calls onClose once.
    int closes = 0;
    panel->onClose = [&closes] { ++closes; };

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (closes, 3);
}

TEST_F (DnaLabPanel, OtherKeysPassOnToTheEditor)
{
    int closes = 0;
    panel->onClose = [&closes] { ++closes; };

    // Return, Cmd+D, Space, a plain C and Backspace. The panel must refuse each so the editor can
    // handle them, and none may close the panel.
    const juce::KeyPress others[] {
        juce::KeyPress (juce::KeyPress::returnKey),
        juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 'd'),
        juce::KeyPress (juce::KeyPress::spaceKey),
        juce::KeyPress ('c', juce::ModifierKeys(), 'c'),
        juce::KeyPress (juce::KeyPress::backspaceKey),
    };

    for (const auto& key : others)
        EXPECT_FALSE (panel->keyPressed (key)) << key.getTextDescription();

    // No key in the list may call onClose.
    EXPECT_EQ (closes, 0);
}

// Escape is still reported as handled when no onClose is set.
TEST_F (DnaLabPanel, EscapeWithoutAListenerIsStillTaken)
{
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// Clicking CLOSE must call onClose exactly once and leave every parameter as it was.
TEST_F (DnaLabPanel, CloseCallsOnCloseAndChangesNoParameter)
{
    int closes = 0;
    panel->onClose = [&closes] { ++closes; };
    const auto before = allParameterValues (processor);

    click (DnaAccess::closeButton (*panel));

    EXPECT_EQ (closes, 1);
    EXPECT_EQ (allParameterValues (processor), before);
}

// The panel paints its whole area and takes keyboard focus for itself and its children, which is
// how it receives Escape.
TEST_F (DnaLabPanel, ThePanelIsAnOpaqueKeyboardFocusContainer)
{
    EXPECT_TRUE (panel->isOpaque());
    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    EXPECT_TRUE (panel->isKeyboardFocusContainer());
}

TEST (AdvancedDnaComponent, DestroyingThePanelReleasesTheAttachments)
{
    // The attachments go before the controls they watch: a host change after
    // the panel is gone reaches nothing.
    TovakAudioProcessor processor;
    {
        // The panel lives only inside this block, so its attachments are destroyed before the host
        // writes below.
        AdvancedDnaComponent panel (processor);
    }

    // Host writes to a mix parameter and to a combo parameter that the destroyed panel was bound
    // to. Reaching the next line without a crash is part of the test.
    setRaw (processor, "driveMix", 0.9f);
    setRaw (processor, "cabType", 3.0f);
    // The parameter keeps the host's value with no panel attached.
    EXPECT_FLOAT_EQ (getRaw (processor, "driveMix"), 0.9f);
}
} // namespace
