// The editor's own controls through the tick: the learn countdown, the mode
// buttons, the tips switch following the state, the DNA Lab keys, the knob
// text boxes, the language switch and a fresh editor on a Portuguese state.

#include "editor/kit/Palette.h"
#include "editor/texts/EditorTexts.h"
#include "editor/texts/HelpTexts.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/panels/DnaLabTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <typeinfo>

using editor_testing::ShownEditor;
using editor_testing::pumpMessages;
using Access = EditorTestAccess;
using namespace testing_helpers;

namespace
{
// Reads the colour a text button uses for its label when not toggled on. The tests compare it with
// the palette to tell lit controls from dim ones.
juce::Colour textColour (juce::Button& b) { return b.findColour (juce::TextButton::textColourOffId); }
// Reads the button's body fill, the other half of the lit or dim look checked below.
juce::Colour buttonBodyColour (juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); }

// One case of the learn button. It gives the processor's learn flags, the UI language (0 English,
// 1 Portuguese) and the label expected after one tick.
struct LearnRow
{
    bool learning;
    float progress;
    bool ready;
    int language;
    const char* text;
};
} // namespace

TEST (EditorControls, LearnButtonCountsDownAndShowsTheCapturedProfile)
{
    // The rows expect the remaining seconds to be 30 × (1 − progress), never below zero. For
    // example, 0.1 gives 27s and 0.5 gives 15s, while 0.99 and 1.3 both give 0s. Once learning
    // stops, a captured profile wins over the idle text, and both of those labels stay English in
    // either language.
    const LearnRow rows[] {
        { true, 0.0f, false, 0, "LEARNING / 30s" },
        { true, 0.1f, false, 0, "LEARNING / 27s" },
        { true, 0.5f, false, 0, "LEARNING / 15s" },
        { true, 0.99f, false, 0, "LEARNING / 0s" },
        { true, 1.0f, false, 0, "LEARNING / 0s" },
        { true, 1.3f, false, 0, "LEARNING / 0s" },
        { true, 0.1f, false, 1, "APRENDENDO / 27s" },
        { false, 1.0f, true, 0, "PROFILE CAPTURED" },
        { false, 1.0f, true, 1, "PROFILE CAPTURED" },
        { false, 0.0f, false, 0, "START LEARN / 30 SECONDS" },
        { false, 0.0f, false, 1, "START LEARN / 30 SECONDS" },
    };

    for (const auto& row : rows)
    {
        // A fresh editor for each row, so the language and learn state of one row cannot leak into
        // the next.
        ShownEditor shown (row.language == 1 ? "pt-BR" : "en");
        auto& learn = Access::learnButton (*shown.editor);
        // Before any tick the button shows its idle label in the chosen language. This proves the
        // row's language took effect at construction.
        EXPECT_EQ (learn.getButtonText(), row.language == 1 ? juce::String::fromUTF8 ("APRENDER TIMBRE - 30s") : "LEARN TONE - 30s");

        shown.processor->learning = row.learning;
        shown.processor->learnProgress = row.progress;
        shown.processor->profileReady = row.ready;
        // Calling the tick directly applies the new flags at once, with no wait on a real timer.
        shown.editor->timerCallback();

        EXPECT_EQ (learn.getButtonText(), juce::String::fromUTF8 (row.text)) << row.text;
        // The label is hot-coloured only while learning. A captured profile and the idle state
        // both use the accent colour.
        EXPECT_EQ (textColour (learn), row.learning ? Palette::hot : Palette::accent) << row.text;
    }
}

TEST (EditorControls, LearnButtonStartsTheLearn)
{
    // The processor starts as if a profile had already been captured, so the click must reset both
    // flags and not only set learning.
    ShownEditor shown;
    shown.processor->profileReady = true;
    shown.processor->learnProgress = 1.0f;

    Access::learnButton (*shown.editor).triggerClick();
    pumpMessages();

    EXPECT_TRUE (shown.processor->learning.load());
    EXPECT_FALSE (shown.processor->profileReady.load());
    shown.editor->timerCallback();
    // By the countdown rule above, 30s means progress is back at 0 and not left at the earlier
    // 1.0.
    EXPECT_EQ (Access::learnButton (*shown.editor).getButtonText(), "LEARNING / 30s");
}

TEST (EditorControls, OnlyTheButtonOfTheCurrentModeIsLit)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    // The lit body is the accent colour at a fixed alpha. Unlit buttons use the plain panel
    // colour.
    const auto lit = Palette::accent.withAlpha ((juce::uint8) 0x29);

    // mode index -> which of LIVE, HYBRID is lit (SYNTH has no visible button)
    const std::pair<int, int> rows[] { { 0, 0 }, { 2, 1 }, { 1, -1 } };

    for (const auto& [mode, litButton] : rows)
    {
        // The mode parameter is set raw and then ticked. The buttons follow the parameter, not
        // their own clicks.
        setRaw (*shown.processor, "mode", (float) mode);
        editor.timerCallback();

        // Only two mode buttons exist (LIVE, HYBRID), so mode 1 has to leave both unlit.
        for (int i = 0; i < 2; ++i)
        {
            auto& button = Access::modeButton (editor, i);
            EXPECT_EQ (buttonBodyColour (button), i == litButton ? lit : Palette::panel) << "mode " << mode << " button " << i;
            EXPECT_EQ (textColour (button), i == litButton ? Palette::accent : Palette::dimText) << "mode " << mode << " button " << i;
        }
    }

    // Clicking HYBRID selects it in the parameter and lights it at the next tick.
    setRaw (*shown.processor, "mode", 0.0f);
    // The click writes mode 2 into the parameter. The hidden mode box follows with id 3, one above
    // the mode index.
    Access::modeButton (editor, 1).triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) getRaw (*shown.processor, "mode"), 2);
    EXPECT_EQ (Access::modeBox (editor).getSelectedId(), 3);
    // The click alone does not recolour; the lit text only appears after the tick reads the
    // parameter back.
    editor.timerCallback();
    EXPECT_EQ (textColour (Access::modeButton (editor, 1)), Palette::accent);

    // Clicking LIVE goes back to mode 0. This proves the button writes its own index and is not a
    // toggle.
    Access::modeButton (editor, 0).triggerClick();
    pumpMessages();
    EXPECT_EQ ((int) getRaw (*shown.processor, "mode"), 0);
}

TEST (EditorControls, TipsFollowTheStoredPreferenceWithinOneTick)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    // The tips bubble is shared, so any knob's tip appears in this one component.
    auto& bubble = Access::bubble (editor);
    auto& knob = Access::knob (editor, 0);

    // A bubble is showing.
    shown.restOn (knob, 1000);
    // Checked first so that the later "not visible" checks prove the tick hid the bubble, rather
    // than it never showing.
    ASSERT_TRUE (bubble.isVisible());

    // A restored state switches the tips off: gone at the next tick.
    shown.processor->getValueTreeState().state.setProperty ("uiTooltipsEnabled", false, nullptr);
    // The pointer clock is moved on before the tick. The bubble must still close, because the
    // stored preference, not the rest time, decides.
    shown.pointer.nowMs = 1733;
    editor.timerCallback();
    EXPECT_FALSE (bubble.isVisible());
    // Hiding also clears the tip text, so a later show cannot flash the old tip.
    EXPECT_TRUE (bubble.tipText.isEmpty());
    EXPECT_EQ (Access::tipsButton (editor).getButtonText(), "TIPS OFF");
    EXPECT_FALSE (Access::tipsButton (editor).getToggleState());

    // And back on.
    shown.processor->getValueTreeState().state.setProperty ("uiTooltipsEnabled", true, nullptr);
    editor.timerCallback();
    EXPECT_EQ (Access::tipsButton (editor).getButtonText(), "TIPS ON");
    // The ON state fills the body with the accent colour at a low alpha. The OFF state, checked in
    // the next test, dims the text instead.
    EXPECT_EQ (buttonBodyColour (Access::tipsButton (editor)), Palette::accent.withAlpha ((juce::uint8) 0x24));
}

TEST (EditorControls, TipsButtonStoresThePreferenceAndHidesAnOpenBubble)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& bubble = Access::bubble (editor);

    shown.restOn (Access::knob (editor, 2), 100);
    ASSERT_TRUE (bubble.isVisible());

    // Clicking must both write the property into the saved state and hide a bubble that is open
    // right now.
    Access::tipsButton (editor).triggerClick();
    pumpMessages();

    EXPECT_FALSE (bubble.isVisible());
    // The preference lives in the value tree, so it travels with saved state and presets restored
    // later.
    EXPECT_FALSE ((bool) shown.processor->getValueTreeState().state.getProperty ("uiTooltipsEnabled"));
    EXPECT_EQ (Access::tipsButton (editor).getButtonText(), "TIPS OFF");
    EXPECT_EQ (textColour (Access::tipsButton (editor)), Palette::dimText);

    // A second click stores true again: the button flips the stored value each time.
    Access::tipsButton (editor).triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) shown.processor->getValueTreeState().state.getProperty ("uiTooltipsEnabled"));
}

TEST (EditorControls, CtrlDTogglesTheDnaLabAndEscapeClosesIt)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& lab = Access::dnaLab (editor);
    // Command is Ctrl on Windows and Linux. Both letter cases are tested because the key code a
    // host delivers may be either.
    const auto ctrlD = juce::KeyPress ('D', juce::ModifierKeys::commandModifier, 0);
    const auto ctrlLowerD = juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 0);
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);

    // Returning false hands the key on to the host or window. Escape is claimed only when there is
    // a panel to close.
    EXPECT_FALSE (editor.keyPressed (escape)); // nothing to close: the key travels on
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('D'))); // D alone does nothing

    EXPECT_TRUE (editor.keyPressed (ctrlD));
    EXPECT_TRUE (lab.isVisible());
    EXPECT_TRUE (Access::dnaLabShown (editor));

    // The same chord closes the lab, so Ctrl+D toggles.
    EXPECT_TRUE (editor.keyPressed (ctrlLowerD));
    EXPECT_FALSE (lab.isVisible());

    EXPECT_TRUE (editor.keyPressed (ctrlD));
    // Escape closes the lab opened just before and reports the key as used.
    EXPECT_TRUE (editor.keyPressed (escape));
    EXPECT_FALSE (lab.isVisible());
    EXPECT_FALSE (Access::dnaLabShown (editor));
}

TEST (EditorControls, AfterTheDnaLabClosesReturnRecallsNothing)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    // Snapshot 5 is recalled and then grit is changed away from it. A stray recall or button click
    // would then show in the saved state or the active snapshot.
    shown.processor->recallCognitiveSnapshot (5);
    setRaw (*shown.processor, "grit", 0.123f);
    const auto before = saveState (*shown.processor);

    editor.setAdvancedPanelVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    // Escape goes through the window's peer, as a real key would, so focus moves as it does for a
    // player.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_FALSE (Access::dnaLabShown (editor));

    // The focus sits on the snapshot panel or the editor, never on a button inside the panel.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        // A focused button would take Return or Space as a click. That is what this check rules
        // out.
        EXPECT_EQ (dynamic_cast<juce::Button*> (focused), nullptr);
        EXPECT_TRUE (focused == &Access::snapshots (editor) || focused == &editor) << focused->getName();
    }

    // Return and Space are the two keys a focused JUCE button answers to.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey) })
    {
        peer->handleKeyPress (key);
        pumpMessages();
    }

    // The snapshot stays 5 and the whole state, grit at 0.123 included, matches the copy taken
    // before the lab opened.
    EXPECT_EQ (shown.processor->getActiveCognitiveSnapshot(), 5);
    EXPECT_EQ (saveState (*shown.processor), before);
}

namespace
{
/** The editor as a host or the standalone window holds it: a child of the
    window's own top-level component, so a key press that finds no focused
    component goes to that window, not to the editor. */
struct EditorInHostWindow
{
    // The members are built in declaration order, so the processor exists before the editor that
    // takes it. In reverse order, the editor goes before the processor it refers to.
    EditorInHostWindow()
        : processor (makePrepared (48000.0, 512)),
          editor (*processor)
    {
        // The plain component stands in for a host's window and is sized to the editor, so the
        // editor fills it.
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.setTopLeftPosition (40, 30);
        // Putting it on the desktop gives it a real peer, which the key tests drive directly.
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    // The window is taken off the desktop before any member is destroyed, so its peer is gone
    // while the editor still exists.
    ~EditorInHostWindow() { window.removeFromDesktop(); }

    std::unique_ptr<TovakAudioProcessor> processor;
    TovakAudioProcessorEditor editor;
    juce::Component window;
};

// Returns the first Label among the slider's children, which is the slider's value box. It gives
// null when the slider has no text box.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    // The box is found by type, not by name, because JUCE creates it inside the slider.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

struct EditEndRow
{
    // The control's name is used only in the trace message.
    const char* control;
    // True when the control sits in the DNA Lab, which must be opened before the box can be used.
    bool inDnaLab;
    // A function rather than a pointer, because each row builds its own editor and the control has
    // to be looked up afresh.
    std::function<juce::Slider& (TovakAudioProcessorEditor&)> slider;
    const char* typed;
    // Stored as a key code and turned into a key press when the edit ends.
    int endKey;   // Return keeps the typed value, Escape drops it
};
} // namespace

TEST (EditorControls, TheEditorsKeysWorkAsSoonAsAValueBoxEditEnds)
{
    using Lab = AdvancedDnaComponentTestAccess;
    const EditEndRow rows[] {
        { "macro knob", false, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Access::knob (e, 2); }, "55", juce::KeyPress::returnKey },
        { "macro knob", false, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Access::knob (e, 2); }, "55", juce::KeyPress::escapeKey },
        { "expert slider", true, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Lab::expertSlider (Access::dnaLab (e), 1); }, "-50", juce::KeyPress::returnKey },
        { "expert slider", true, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Lab::expertSlider (Access::dnaLab (e), 1); }, "-50", juce::KeyPress::escapeKey },
        { "mix knob", true, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Lab::mixKnob (Access::dnaLab (e), 3); }, "0.4", juce::KeyPress::returnKey },
        { "EQ slider", true, [] (TovakAudioProcessorEditor& e) -> juce::Slider& { return Lab::eqSlider (Access::dnaLab (e), 2); }, "3", juce::KeyPress::returnKey },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.control) + (row.endKey == juce::KeyPress::returnKey ? " ended by Return" : " ended by Escape"));
        // A fresh host window per row, so the focus left by one row's edit cannot help the next.
        EditorInHostWindow host;
        auto& editor = host.editor;
        auto* peer = host.window.getPeer();
        ASSERT_NE (peer, nullptr);

        if (row.inDnaLab)
            editor.setAdvancedPanelVisible (true);

        auto* box = valueBoxOf (row.slider (editor));
        ASSERT_NE (box, nullptr);
        // Opening the editor must give the text field keyboard focus. Otherwise the ending key
        // sent to the peer would not reach it.
        box->showEditor();
        auto* typing = box->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        ASSERT_TRUE (typing->hasKeyboardFocus (false));
        typing->setText (row.typed, false);
        // The key goes to the window's peer, which routes it to the focused text field.
        peer->handleKeyPress (juce::KeyPress (row.endKey));
        pumpMessages();
        // The edit has ended, whichever key ended it.
        ASSERT_EQ (box->getCurrentTextEditor(), nullptr);
        // An Escape that cancels an edit must not also close the lab. A Return must not open or
        // close it either.
        EXPECT_EQ (Access::dnaLabShown (editor), row.inDnaLab); // the key that ends the edit does only that

        if (row.inDnaLab)
        {
            // Only a second Escape, with no edit open, closes the lab. It counts as used.
            EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_FALSE (Access::dnaLabShown (editor));
        }

        // Once the edit is over, the shared check confirms the editor's keys respond without any
        // click to restore focus.
        editor_testing::expectTheEditorsKeysWork (editor);
    }
}

// A host gives its plug-in window the system's focus when it brings the
// window up; JUCE's VST3 client holds the editor in a component of its own
// that wants no keys. The keys work from there, with no click first.
TEST (EditorControls, TheEditorsKeysWorkFromTheFirstOpenInAHostsWindow)
{
    // No click precedes the check. Focus is given only the way the system gives it when the window
    // opens.
    EditorInHostWindow host;
    ASSERT_TRUE (editor_testing::focusAsTheSystemDoes (host.window));
    editor_testing::expectTheEditorsKeysWork (host.editor);
}

TEST (EditorControls, KnobTextBoxesReadAndShowPercent)
{
    ShownEditor shown;
    auto& knob = Access::knob (*shown.editor, 0);

    // Text is read as percent and divided by 100, taking the first number found. For example,
    // "abc12.5x" reads 12.5 and gives 0.125. In "1,5,3" only the first comma counts, so it reads
    // 1.5 and gives 0.015. This conversion does not clamp: "1e9" gives 1e7.
    const std::pair<const char*, double> typed[] {
        { "55%", 0.55 }, { "55", 0.55 }, { "-10", -0.10 }, { "abc12.5x", 0.125 },
        { "1,5", 0.015 }, { "1.5", 0.015 }, { "+2", 0.02 }, { " 37,5 % ", 0.375 },
        { "1e9", 1.0e7 }, { "-1e9", -1.0e7 }, { "1,5,3", 0.015 }, { "1.2.3", 0.012 },
    };

    for (const auto& [text, value] : typed)
        EXPECT_NEAR (knob.getValueFromText (text), value, 1.0e-9) << text;

    // Text without a number gives the value the knob holds.
    for (const auto* text : { "abc", "", "%", "inf", "nan" })
        EXPECT_DOUBLE_EQ (knob.getValueFromText (text), knob.getValue()) << text;

    // Values show as whole percents. For example, 0.004 is 0.4%, which shows as "0%".
    EXPECT_EQ (knob.getTextFromValue (0.55), "55%");
    EXPECT_EQ (knob.getTextFromValue (1.0), "100%");
    EXPECT_EQ (knob.getTextFromValue (0.004), "0%");

    // Typed into the box, the value reaches the parameter; below the range it clamps to 0.
    knob.setValue (knob.getValueFromText ("55%"), juce::sendNotificationSync);
    EXPECT_NEAR (getRaw (*shown.processor, "texture"), 0.55f, 1.0e-4f);
    knob.setValue (knob.getValueFromText ("-10"), juce::sendNotificationSync);
    EXPECT_NEAR (getRaw (*shown.processor, "texture"), 0.0f, 1.0e-6f);

    // Each knob is bound to its own parameter and named for the look-and-feel.
    const char* ids[] { "texture", "weight", "motion", "chaos", "space", "blend" };

    // The knobs are, in order, texture, weight, motion, chaos, space and blend. Knob j is set to
    // 0.3 + 0.1 × j (for example knob 5 to 0.8), and the parameter must match.
    for (int j = 0; j < 6; ++j)
    {
        auto& k = Access::knob (*shown.editor, j);
        // The component ID carries the knob's index so the look-and-feel can tell the knobs apart.
        EXPECT_EQ (k.getComponentID(), "macroKnob" + juce::String (j));
        k.setValue (0.3 + 0.1 * j, juce::sendNotificationSync);
        EXPECT_NEAR (getRaw (*shown.processor, ids[j]), 0.3f + 0.1f * (float) j, 1.0e-4f) << ids[j];
        EXPECT_EQ (k.getTooltip(), getMacroHelpText ((size_t) j));
        // The label under each knob shares its knob's help text, so hovering either shows the same
        // tip.
        EXPECT_EQ (Access::label (*shown.editor, j).getTooltip(), k.getTooltip());
    }

    // Knob 3 (chaos) fills in the hot colour, while knob 5 (blend) uses the accent colour.
    EXPECT_EQ (Access::knob (*shown.editor, 3).findColour (juce::Slider::rotarySliderFillColourId), Palette::hot);
    EXPECT_EQ (Access::knob (*shown.editor, 5).findColour (juce::Slider::rotarySliderFillColourId), Palette::accent);
}


TEST (EditorControls, TypingIntoAValueBox)
{
    struct Row
    {
        const char* parameterId;
        // Set raw before typing, so rows that keep the value can prove it stayed put.
        float held;    // the value before typing
        const char* typed;
        float value;   // afterwards
        const char* shown;
    };

    // Text without a number leaves the control where it was; numbers are
    // read (the macro knobs in percent) and clamp to the range.
    const Row rows[] {
        { "space", 0.2f, "abc", 0.2f, "20%" },
        { "space", 0.2f, "", 0.2f, "20%" },
        { "space", 0.2f, "%", 0.2f, "20%" },
        { "space", 0.2f, " - ", 0.2f, "20%" },
        { "space", 0.2f, "55 %", 0.55f, "55%" },
        { "space", 0.2f, "55", 0.55f, "55%" },
        { "space", 0.2f, "250", 1.0f, "100%" },
        { "space", 0.2f, "-10", 0.0f, "0%" },
        { "space", 0.2f, "abc42x", 0.42f, "42%" },
        // A decimal comma reads as a decimal point; an exponent is part of
        // the number; only the first separator counts.
        { "space", 0.2f, "37,4", 0.37f, "37%" },
        { "space", 0.2f, "37.4", 0.37f, "37%" },
        { "space", 0.2f, "+55,2 %", 0.55f, "55%" },
        { "space", 0.2f, "37,4,3", 0.37f, "37%" },
        { "space", 0.2f, "1e9", 1.0f, "100%" },
        { "space", 0.2f, "-1e9", 0.0f, "0%" },
        { "space", 0.2f, "nan", 0.2f, "20%" },
        // The DNA Lab's sliders read typed text through their parameters.
        { "spaceMix", 0.25f, "abc", 0.25f, "0.25" },
        { "spaceMix", 0.25f, "0.6", 0.6f, "0.60" },
        { "spaceMix", 0.25f, "0,6", 0.6f, "0.60" },
        { "spaceMix", 0.25f, "1e9", 1.0f, "1.00" },
        { "gate", -62.0f, "off", -62.0f, "-62.00" },
        { "gate", -62.0f, "-50", -50.0f, "-50.00" },
        { "gate", -62.0f, "-45,5 dB", -45.5f, "-45.50" },
        { "gate", -62.0f, "-1e9", -80.0f, "-80.00" },
        { "gate", -62.0f, "", -62.0f, "-62.00" },
        { "input", 0.0f, "+2,25", 2.25f, "2.25" },
        { "input", 0.0f, "1e9", 18.0f, "18.00" },
        { "eqsub", 0.0f, "1,5 dB", 1.5f, "1.50" },
        { "eqsub", 0.0f, "-1.5.3", -1.5f, "-1.50" },
        { "eqsub", 3.0f, "dB", 3.0f, "3.00" },
    };

    ShownEditor shown;
    // The lab is opened so that its sliders, which share this one editor, are on screen and their
    // boxes can be edited.
    shown.editor->setAdvancedPanelVisible (true);
    auto& lab = Access::dnaLab (*shown.editor);
    // Each parameter maps to the slider that shows it. "space" is the fifth macro knob; the others
    // are DNA Lab controls.
    std::map<juce::String, juce::Slider*> sliders { { "space", &Access::knob (*shown.editor, 4) },
                                                    { "spaceMix", &AdvancedDnaComponentTestAccess::mixKnob (lab, 5) },
                                                    { "gate", &AdvancedDnaComponentTestAccess::expertSlider (lab, 1) },
                                                    { "input", &AdvancedDnaComponentTestAccess::expertSlider (lab, 0) },
                                                    { "eqsub", &AdvancedDnaComponentTestAccess::eqSlider (lab, 0) } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.parameterId) + " " + juce::String (row.typed).quoted());
        setRaw (*shown.processor, row.parameterId, row.held);

        juce::Label* box = nullptr;

        // The loop keeps the last Label child found, whereas valueBoxOf above returns the first
        // one.
        for (auto* child : sliders.at (row.parameterId)->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;

        ASSERT_NE (box, nullptr);

        // Typed into the box's editor and confirmed with Return, as a player does.
        box->showEditor();
        auto* typing = box->getCurrentTextEditor();
        ASSERT_NE (typing, nullptr);
        typing->setText (row.typed, false);
        // Return is sent straight to the text field, which commits the text through the slider to
        // the parameter.
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();

        EXPECT_NEAR (getRaw (*shown.processor, row.parameterId), row.value, 1.0e-4f);
        // The box then shows the value as held, not as typed. For example, "+55,2 %" reads back as
        // "55%".
        EXPECT_EQ (box->getText(), row.shown);
    }
}

TEST (EditorControls, LanguageSwitchRelabelsKeepsTheSceneAndStoresIt)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& scenes = Access::sceneBox (editor);

    // The scene is changed without notification, so no recall happens, and only the language
    // change can affect it below.
    scenes.setSelectedItemIndex (3, juce::dontSendNotification);
    // Id 2 is Portuguese in the language box. The switch sets the shared UiLanguage to 1 and
    // stores "pt-BR" in the state.
    Access::languageBox (editor).setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (UiLanguage, 1);
    EXPECT_EQ (shown.processor->getValueTreeState().state.getProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (Access::saveButton (editor).getButtonText(), "SALVAR");
    EXPECT_EQ (Access::loadButton (editor).getButtonText(), "CARREGAR");
    EXPECT_EQ (Access::saveButton (editor).getTooltip(), juce::String::fromUTF8 ("SALVAR PRESET DO USUÁRIO"));
    EXPECT_EQ (Access::modeButton (editor, 1).getButtonText(), juce::String::fromUTF8 ("HÍBRIDO\nBAIXO + NEURAL"));
    EXPECT_EQ (Access::label (editor, 4).getText(), juce::String::fromUTF8 ("AMBIÊNCIA"));
    EXPECT_EQ (Access::soundControls (editor).title, "CONTROLES DE SOM / PERSONALIDADE");
    EXPECT_EQ (Access::learnButton (editor).getButtonText(), "APRENDER TIMBRE - 30s");
    // The scene stays at index 3 through the relabel and now shows its Portuguese name. The list
    // still has 10 items.
    EXPECT_EQ (scenes.getSelectedItemIndex(), 3);
    EXPECT_EQ (scenes.getText(), "METAL MODERNO");
    EXPECT_EQ (scenes.getNumItems(), 10);

    // Help texts follow too.
    EXPECT_TRUE (Access::knob (editor, 0).getTooltip().startsWith (juce::String::fromUTF8 ("TIMBRE / Superfície harmônica\n")));

    // With no scene selected, the first becomes selected, without a recall.
    shown.processor->recallCognitiveSnapshot (6);
    // Id 0 clears the selection, which leaves the relabel step with nothing to keep.
    scenes.setSelectedId (0, juce::dontSendNotification);
    Access::languageBox (editor).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (scenes.getSelectedItemIndex(), 0);
    EXPECT_EQ (scenes.getText(), "STUDIO SESSION");
    // Snapshot 6 stays active, so selecting the first scene during the relabel did not recall it.
    EXPECT_EQ (shown.processor->getActiveCognitiveSnapshot(), 6);
    EXPECT_EQ (shown.processor->getValueTreeState().state.getProperty ("uiLanguage").toString(), "en");
}

TEST (EditorControls, SceneBoxRecallsAndSnapshotPanelMovesItWithoutRecall)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& scenes = Access::sceneBox (editor);

    // Selecting with a notification recalls the scene. Index 3 becomes the active snapshot and
    // sets the mode to HYBRID.
    scenes.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (shown.processor->getActiveCognitiveSnapshot(), 3);
    EXPECT_EQ ((int) getRaw (*shown.processor, "mode"), 2); // MODERN METAL is a HYBRID scene

    const auto before = saveState (*shown.processor);
    // The snapshot panel's recall and capture callbacks only move the box's selection. The saved
    // state stays exactly as it was.
    Access::snapshots (editor).onSnapshotRecalled (7);
    EXPECT_EQ (scenes.getSelectedItemIndex(), 7);
    Access::snapshots (editor).onSnapshotCaptured (1);
    EXPECT_EQ (scenes.getSelectedItemIndex(), 1);
    EXPECT_EQ (saveState (*shown.processor), before);
}

TEST (EditorControls, StoredLanguageDecidesTheOpeningLanguage)
{
    // Any case and any region of "pt" opens in Portuguese. Every other stored value opens in
    // English.
    const std::pair<const char*, int> rows[] { { "pt", 1 }, { "PT-br", 1 }, { "pt-BR", 1 }, { "en", 0 }, { "fr", 0 }, { "", 0 } };

    for (const auto& [stored, expected] : rows)
    {
        auto processor = makePrepared();
        // The shared language is preset to the wrong answer, so the check proves the constructor
        // reads the stored property and does not keep the leftover value.
        UiLanguage = 1 - expected; // the opposite, left over from another editor
        processor->getValueTreeState().state.setProperty ("uiLanguage", stored, nullptr);
        TovakAudioProcessorEditor editor (*processor);
        EXPECT_EQ (UiLanguage, expected) << stored;
        // The language box's ids are one above the language index: 1 for English, 2 for
        // Portuguese.
        EXPECT_EQ (Access::languageBox (editor).getSelectedId(), expected + 1) << stored;
    }

    // The shared language is reset to English so later tests do not start in Portuguese.
    UiLanguage = 0;
}

TEST (EditorControls, FreshEditorOnAPortugueseStateIsPortugueseThroughout)
{
    // The language is set before the editor is built, so every text made during construction has
    // to come out Portuguese without a relabel.
    ShownEditor shown ("pt-BR");
    auto& editor = *shown.editor;

    EXPECT_EQ (Access::saveButton (editor).getButtonText(), "SALVAR");
    EXPECT_EQ (Access::modeButton (editor, 0).getButtonText(), "AO VIVO\nBAIXO REAL");
    EXPECT_EQ (Access::label (editor, 0).getText(), "TIMBRE");
    EXPECT_EQ (Access::sceneBox (editor).getItemText (0), juce::String::fromUTF8 ("SESSÃO DE ESTÚDIO"));
    EXPECT_EQ (Access::languageBox (editor).getTooltip(), "IDIOMA DA INTERFACE");

    // Help texts made during construction are Portuguese too.
    const std::vector<juce::TooltipClient*> helped { &Access::sceneBox (editor), &Access::tipsButton (editor), &Access::knob (editor, 1),
                                                     &Access::learnButton (editor), &Access::modeButton (editor, 1) };

    // Each help text is checked for the Portuguese heading and for the absence of the English one.
    // Together these catch help built in the wrong language.
    for (auto* help : helped)
    {
        const auto text = help->getTooltip();
        EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("O QUE É: "))) << text;
        EXPECT_FALSE (text.contains ("WHAT IT IS: ")) << text;
    }

    // The panels' own texts: the snapshot buttons and the DNA Lab's captions and items.
    auto& snapshots = EditorTestAccess::snapshots (editor);
    // Children 0, 4 and 5 of the snapshot panel are the first scene button, the capture button and
    // the advanced button, in that order.
    EXPECT_EQ (dynamic_cast<juce::Button*> (snapshots.getChildComponent (0))->getButtonText(),
               juce::String::fromUTF8 ("A\nSESSÃO DE ESTÚDIO"));
    EXPECT_EQ (dynamic_cast<juce::Button*> (snapshots.getChildComponent (4))->getButtonText(), "CAPTURAR");
    EXPECT_EQ (dynamic_cast<juce::Button*> (snapshots.getChildComponent (5))->getButtonText(), juce::String::fromUTF8 ("AVANÇADO"));

    using Lab = AdvancedDnaComponentTestAccess;
    auto& lab = EditorTestAccess::dnaLab (editor);
    // The lab is checked here without being opened, so its texts must be set at construction, not
    // when the lab is shown.
    EXPECT_EQ (Lab::dnaTypeLabel (lab).getText(), "MATERIAL DO TIMBRE");
    EXPECT_EQ (Lab::cabTypeLabel (lab).getText(), "IR DE CAIXA");
    EXPECT_EQ (Lab::octaveLabel (lab).getText(), "OITAVA");
    EXPECT_EQ (Lab::octaveBox (lab).getItemText (0), "-2 OITAVAS");
    EXPECT_EQ (Lab::dnaTypeBox (lab).getItemText (0), juce::String::fromUTF8 ("VÁLVULA"));
    EXPECT_EQ (Lab::expertLabel (lab, 0).getText(), juce::String::fromUTF8 ("NÍVEL DE ENTRADA"));
    // The band captions keep their number after the translated name.
    EXPECT_EQ (Lab::eqLabel (lab, 0).getText(), "GRAVES / 55");

    // Every help text anywhere in the window, the panels' own included, is Portuguese.
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& component)
    {
        // Any component that gives tooltips is checked, whatever its type, so the walk also
        // reaches tips the earlier lists do not name.
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        {
            const auto text = client->getTooltip();
            // The failure message names the component and its runtime type, so a leftover English
            // tip can be traced to its owner.
            EXPECT_FALSE (text.contains ("WHAT IT IS: ")) << component.getName() << " " << typeid (component).name() << ": " << text;
        }

        // The walk recurses through every child. Calling itself requires the lambda to be held in
        // a std::function.
        for (auto* child : component.getChildren())
            walk (*child);
    };

    // The walk starts at the editor, so it covers the whole window, the DNA Lab and the snapshot
    // panel included.
    walk (editor);
}
