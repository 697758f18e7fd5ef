// The help-bubble tracker driven tick by tick with a pointer and a clock of
// the test's own: the 600 ms rest, the 6-pixel movement threshold, the mouse
// buttons, moving between controls, help inherited from a parent, help off,
// a pointer outside the editor, and menus and dialogs over the window.

#include "editor/texts/HelpTexts.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/panels/DnaLabTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using editor_testing::ShownEditor;
using Access = EditorTestAccess;

namespace
{
/** One step of a scripted pointer: where it is (offset from the start point),
    the button, the clock, and what the bubble must show after the step. */
struct Step
{
    int dx;
    bool buttonDown;
    juce::uint32 nowMs;
    bool visible;
};

struct Script
{
    const char* name;
    std::vector<Step> steps;
};

const Script scripts[] {
    { "rest 600 ms shows only after the delay",
      { { 0, false, 1000, false }, { 0, false, 1599, false }, { 0, false, 1600, false }, { 0, false, 1601, true } } },
    { "a 5 pixel move keeps the delay running",
      { { 0, false, 1000, false }, { 5, false, 1300, false }, { 5, false, 1633, true } } },
    { "a 7 pixel move restarts the delay",
      { { 0, false, 1000, false }, { 7, false, 1300, false }, { 7, false, 1633, false }, { 7, false, 1901, true } } },
    { "a visible bubble stays while the mouse moves over the same control",
      { { 0, false, 1000, false }, { 0, false, 1633, true }, { 20, false, 1666, true }, { -20, false, 1699, true } } },
    { "a button hides the bubble and the delay restarts after release",
      { { 0, false, 1000, false }, { 0, false, 1633, true }, { 0, true, 1666, false }, { 0, true, 2500, false },
        { 0, false, 2533, false }, { 0, false, 3100, false }, { 0, false, 3101, true } } },
};
} // namespace

TEST (EditorTooltip, TimingOfTheBubbleOverAKnob)
{
    for (const auto& script : scripts)
    {
        ShownEditor shown;
        auto& knob = Access::knob (*shown.editor, 0);
        auto& bubble = Access::bubble (*shown.editor);
        // Room to move 20 pixels either way inside the knob.
        const auto start = knob.getLocalBounds().getCentre().translated (0, -10);

        for (size_t i = 0; i < script.steps.size(); ++i)
        {
            const auto& step = script.steps[i];
            shown.pointAt (knob, start.translated (step.dx, 0));
            shown.pointer.anyButtonDown = step.buttonDown;
            shown.track (step.nowMs);
            EXPECT_EQ (bubble.isVisible(), step.visible) << script.name << ", step " << i;
        }

        if (bubble.isVisible())
        {
            EXPECT_EQ (bubble.tipText, getMacroHelpText (0)) << script.name;
            EXPECT_TRUE (shown.editor->getLocalBounds().contains (bubble.getBounds())) << script.name;
            EXPECT_EQ (Access::depthFromTop (*shown.editor, bubble), 0) << script.name;
        }
    }
}

TEST (EditorTooltip, MovingToTheNextKnobHidesThenShowsItsHelp)
{
    ShownEditor shown;
    auto& bubble = Access::bubble (*shown.editor);

    shown.restOn (Access::knob (*shown.editor, 0), 1000);
    ASSERT_TRUE (bubble.isVisible());

    shown.pointAtCentre (Access::knob (*shown.editor, 1));
    shown.track (1733);
    EXPECT_FALSE (bubble.isVisible());
    shown.track (2300);
    EXPECT_FALSE (bubble.isVisible());
    shown.track (2334);
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.tipText, getMacroHelpText (1));
}

TEST (EditorTooltip, AChildWithoutHelpShowsItsParentsHelp)
{
    ShownEditor shown;
    auto& label = Access::label (*shown.editor, 3);
    auto& bubble = Access::bubble (*shown.editor);

    // A plain component (no help of its own) covering the caption.
    juce::Component plain;
    label.addAndMakeVisible (plain);
    plain.setBounds (label.getLocalBounds());

    shown.pointAtCentre (plain);
    ASSERT_EQ (shown.editor->getComponentAt (shown.editor->getLocalPoint (nullptr, shown.pointer.screenPosition)), &plain);
    shown.track (1000);
    shown.track (1601);
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.tipText, getMacroHelpText (3));

    label.removeChildComponent (&plain);
}

TEST (EditorTooltip, NoHelpUnderThePointerHidesTheBubble)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& bubble = Access::bubble (editor);

    const auto showOverKnob = [&] (juce::uint32 t)
    {
        shown.pointAtCentre (Access::knob (editor, 2));
        shown.pointer.touch = false;
        shown.track (t);
        shown.track (t + 601);
        ASSERT_TRUE (bubble.isVisible());
    };

    // Pointer outside the editor.
    showOverKnob (1000);
    shown.pointer.screenPosition = editor.localPointToGlobal (juce::Point<int> (editor.getWidth() + 30, 50));
    shown.track (1700);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_TRUE (bubble.tipText.isEmpty());

    // A touch source as the main pointer.
    showOverKnob (3000);
    shown.pointer.touch = true;
    shown.track (3700);
    EXPECT_FALSE (bubble.isVisible());

    // The editor's bare background has no help.
    showOverKnob (5000);
    shown.pointAt (editor, { 3, 3 });
    shown.track (5700);
    EXPECT_FALSE (bubble.isVisible());
}

TEST (EditorTooltip, HelpOffShowsNothingAndStartsAfreshWhenOn)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& bubble = Access::bubble (editor);

    shown.pointAtCentre (Access::learnButton (editor));
    shown.track (1000);
    editor.setTooltipsEnabled (false, false);

    for (juce::uint32 t = 1033; t < 3000; t += 33)
        shown.track (t);

    EXPECT_FALSE (bubble.isVisible());

    // On again: the first tick only finds the candidate, 600 ms later it shows.
    editor.setTooltipsEnabled (true, false);
    shown.track (3000);
    EXPECT_FALSE (bubble.isVisible());
    shown.track (3601);
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_TRUE (bubble.tipText.startsWith ("LEARN TONE / Instrument profile"));
}

TEST (EditorTooltip, ShowingTheDnaLabHidesTheBubble)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& bubble = Access::bubble (editor);

    shown.restOn (Access::saveButton (editor), 1000);
    ASSERT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.tipText, "SAVE USER PRESET");

    editor.setAdvancedPanelVisible (true);
    EXPECT_FALSE (bubble.isVisible());
    editor.setAdvancedPanelVisible (false);
}

namespace
{
/** Points HOME at a fresh folder for the life of the object, so that the
    preset dialog makes its folder there and not in the user's documents. */
struct TemporaryHomeFolder
{
    TemporaryHomeFolder()
        : folder (juce::File::createTempFile ("home")),
          previous (std::getenv ("HOME") != nullptr ? juce::String (std::getenv ("HOME")) : juce::String())
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHomeFolder()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File folder;
    juce::String previous;
};

/** A control whose bubble shows, and what it opens over the window. */
struct MenuOrDialogCase
{
    const char* name;
    bool inDnaLab;
    std::function<juce::Component& (TovakAudioProcessorEditor&)> control;
    std::function<void (TovakAudioProcessorEditor&)> open;
    std::function<void()> close;
};

void closeMenus() { juce::PopupMenu::dismissAllActiveMenus(); }

/** Cancels JUCE's own file dialog (no zenity or kdialog here), which ends the chooser with no file. */
void cancelDialogs() { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }
} // namespace

TEST (EditorTooltip, NoBubbleWhileAMenuOrADialogIsOpen)
{
    using Lab = AdvancedDnaComponentTestAccess;
    const MenuOrDialogCase cases[] {
        { "scene menu", false, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Access::sceneBox (e); },
          [] (TovakAudioProcessorEditor& e) { Access::sceneBox (e).showPopup(); }, closeMenus },
        { "language menu", false, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Access::languageBox (e); },
          [] (TovakAudioProcessorEditor& e) { Access::languageBox (e).showPopup(); }, closeMenus },
        { "DNA type menu", true, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Lab::dnaTypeBox (Access::dnaLab (e)); },
          [] (TovakAudioProcessorEditor& e) { Lab::dnaTypeBox (Access::dnaLab (e)).showPopup(); }, closeMenus },
        { "save dialog", false, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Access::saveButton (e); },
          [] (TovakAudioProcessorEditor& e) { Access::saveButton (e).triggerClick(); }, cancelDialogs },
        { "load dialog", false, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Access::loadButton (e); },
          [] (TovakAudioProcessorEditor& e) { Access::loadButton (e).triggerClick(); }, cancelDialogs },
        { "cabinet file dialog", true, [] (TovakAudioProcessorEditor& e) -> juce::Component& { return Lab::loadWavButton (Access::dnaLab (e)); },
          [] (TovakAudioProcessorEditor& e) { Lab::loadWavButton (Access::dnaLab (e)).triggerClick(); }, cancelDialogs },
    };

    const TemporaryHomeFolder home;
    ASSERT_TRUE (TovakAudioProcessorEditor::getPresetFolder().isAChildOf (home.folder));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShownEditor shown;
        auto& editor = *shown.editor;
        auto& bubble = Access::bubble (editor);

        // A menu opens from a click in a window that has the system's focus;
        // JUCE closes one whose application is in the background.
        ASSERT_TRUE (editor_testing::focusAsTheSystemDoes (editor));

        if (c.inDnaLab)
            editor.setAdvancedPanelVisible (true);

        // The bubble shows when the click comes (a click shorter than a tick
        // is never seen down).
        auto& control = c.control (editor);
        shown.restOn (control, 1000);
        ASSERT_TRUE (bubble.isVisible());
        const auto help = bubble.tipText;

        c.open (editor);
        editor_testing::pumpMessages();
        ASSERT_GT (juce::Component::getNumCurrentlyModalComponents(), 0) << "a menu or JUCE's own file dialog is open";

        // Hidden at the next tick, and no bubble however long the pointer rests.
        auto shownWhileOpen = false;

        for (juce::uint32 t = 1634; t <= 3000; t += 33)
        {
            shown.track (t);
            shownWhileOpen = shownWhileOpen || bubble.isVisible();
        }

        EXPECT_FALSE (shownWhileOpen);

        c.close();
        editor_testing::pumpMessages();
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        // None left behind: the same help returns only after a new rest.
        shown.track (3033);
        EXPECT_FALSE (bubble.isVisible());
        shown.track (3601);
        EXPECT_TRUE (bubble.isVisible());
        EXPECT_EQ (bubble.tipText, help);

        EXPECT_FALSE (Lab::hasOpenChooser (Access::dnaLab (editor)));
    }
}
