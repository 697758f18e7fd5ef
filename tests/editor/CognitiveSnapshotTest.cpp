// The snapshot panel: recall, the two-click capture with its arm window, slot
// names in both languages, layout, keyboard focus and painting.

#include "CognitiveSnapshotComponent.h"
#include "HelpTexts.h"
#include "Palette.h"
#include "PanelWindow.h"
#include "RenderHelpers.h"
#include "StateKeys.h"
#include "TovakAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using panel_window::click;
using render_helpers::ScopedUiLanguage;

namespace
{
// button() finds buttons by child order, so these indices and the 0–3 slot indices used below hold
// only while the panel adds its four slot buttons, then CAPTURE, then ADVANCED, in that order.
constexpr int captureIndex = 4, advancedIndex = 5; // children after the four slot buttons

struct SnapshotFixture : public ::testing::Test
{
    // Gives a new panel that reads the processor's current state and the UI language of the
    // moment. Tests that change either first call this again. The old panel is destroyed before
    // the window it was mounted in is replaced.
    void build (float scale = 1.0f)
    {
        panel.reset();
        window = std::make_unique<panel_window::ScaledWindow> (scale);
        panel = std::make_unique<CognitiveSnapshotComponent> (processor);
        window->mount (*panel, 420, 218, scale);
        panel->onSnapshotRecalled = [this] (int slot) { recalled.push_back (slot); };
        panel->onSnapshotCaptured = [this] (int slot) { captured.push_back (slot); };
        panel->onAdvanced = [this] { ++advancedCalls; };
    }

    // Every TEST_F starts from a scale-one panel of 420 x 218 on a freshly constructed processor.
    void SetUp() override { build(); }

    // Same order as build: the panel goes before its window.
    void TearDown() override
    {
        panel.reset();
        window.reset();
    }

    juce::TextButton& button (int index)
    {
        // Every child from 0 to 5 is expected to be a TextButton; the assertion checks this in
        // debug builds.
        auto* b = dynamic_cast<juce::TextButton*> (panel->getChildComponent (index));
        jassert (b != nullptr);
        return *b;
    }

    juce::TextButton& slotButton (int slot) { return button (slot); }
    juce::TextButton& captureButton() { return button (captureIndex); }
    juce::TextButton& advancedButton() { return button (advancedIndex); }

    // The panel is itself the juce::Timer that times the arm window, so tests can query it or fire
    // its callback directly.
    juce::Timer& armTimer() { return *panel; }

    /** True when the processor holds a captured snapshot for the slot. */
    bool isCaptured (int slot)
    {
        // A stored snapshot counts for the slot only if its slot property matches; a child with no
        // slot property reads as -1 and never matches.
        for (const auto& child : processor.getValueTreeState().state.getChildWithName (StateKeys::cognitiveSnapshots))
            if ((int) child.getProperty (StateKeys::slot, -1) == slot)
                return true;

        return false;
    }

    int capturedCount()
    {
        // Counts every stored snapshot whatever its slot. Before any capture the container is
        // absent, the lookup gives an invalid tree, and the count is 0.
        return processor.getValueTreeState().state.getChildWithName (StateKeys::cognitiveSnapshots).getNumChildren();
    }

    void expectIdle()
    {
        // Idle means the plain CAPTURE label, the plain panel colour and no running arm timer.
        EXPECT_EQ (captureButton().getButtonText(), "CAPTURE");
        EXPECT_EQ (captureButton().findColour (juce::TextButton::buttonColourId), Palette::panel);
        EXPECT_FALSE (armTimer().isTimerRunning());
    }

    void expectArmed (const char* text)
    {
        EXPECT_EQ (captureButton().getButtonText(), text);
        // Armed means the tinted body (the magenta PaintedStates checks), hot text and a running
        // 2500 ms timer, which is the arm window.
        EXPECT_EQ (captureButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x26ff477eU));
        EXPECT_EQ (captureButton().findColour (juce::TextButton::textColourOffId), Palette::hot);
        EXPECT_TRUE (armTimer().isTimerRunning());
        EXPECT_EQ (armTimer().getTimerInterval(), 2500);
    }

    // Kept across build() calls within a test, so snapshots and the active slot survive a rebuilt
    // panel.
    TovakAudioProcessor processor;
    std::unique_ptr<panel_window::ScaledWindow> window;
    std::unique_ptr<CognitiveSnapshotComponent> panel;
    // Slots passed to the callbacks, in call order.
    std::vector<int> recalled, captured;
    int advancedCalls = 0;
};

//==============================================================================
TEST_F (SnapshotFixture, LayoutAtScaleOne)
{
    // At scale one the inner area is 420 - 24 = 396 wide. Each slot is (396 - 15) / 4 = 95.25,
    // truncated to 95. The fourth slot takes the rest up to x 408, making it 96. The bottom pair
    // splits the width around a 5 px gap, giving 195 and 196.
    const juce::Rectangle<int> expected[] { { 12, 58, 95, 104 }, { 112, 58, 95, 104 }, { 212, 58, 95, 104 },
                                            { 312, 58, 96, 104 }, { 12, 168, 195, 38 }, { 212, 168, 196, 38 } };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (button (i).getBounds(), expected[i]) << i;
}

// The same layout doubled. Truncation gives 190 at scale two, against 95 at scale one, and the
// fourth slot again takes the remainder, 192.
TEST_F (SnapshotFixture, LayoutAtScaleTwo)
{
    // 840 x 436: pad 24, inner 792 x 388, header band 92, bottom row 76,
    // slots 220 - 12 high, gap 10, slot width (792 - 30) / 4 = 190.
    build (2.0f);
    const juce::Rectangle<int> expected[] { { 24, 116, 190, 208 }, { 224, 116, 190, 208 }, { 424, 116, 190, 208 },
                                            { 624, 116, 192, 208 }, { 24, 336, 391, 76 }, { 425, 336, 391, 76 } };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (button (i).getBounds(), expected[i]) << i;
}

TEST_F (SnapshotFixture, TinyPanelHasNoNegativeSizes)
{
    // 20 x 20 is smaller than the padding and bands together; every size must clamp at zero rather
    // than go negative.
    panel->setBounds (0, 0, 20, 20);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_GE (button (i).getWidth(), 0) << i;
        EXPECT_GE (button (i).getHeight(), 0) << i;
    }
}

//==============================================================================
TEST_F (SnapshotFixture, SlotTextsInEnglishFollowTheStoredNames)
{
    const ScopedUiLanguage english (0);
    // With no stored snapshot, each slot shows its letter, a line break and its default scene
    // name.
    panel->refreshSlots();

    EXPECT_EQ (slotButton (0).getButtonText(), "A\nSTUDIO SESSION");
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nLIVE ARENA");
    EXPECT_EQ (slotButton (2).getButtonText(), "C\nVINTAGE 74");
    EXPECT_EQ (slotButton (3).getButtonText(), "D\nMODERN METAL");

    // A slot restored with a name of its own shows that name; capturing over
    // it stores the slot's scene name again.
    juce::ValueTree snapshot (StateKeys::snapshot);
    snapshot.setProperty (StateKeys::slot, 1, nullptr);
    snapshot.setProperty (StateKeys::name, "NIGHT SET", nullptr);
    // Writes a snapshot straight into the processor's state, not through the panel, as a restored
    // state would.
    processor.getValueTreeState().state.getOrCreateChildWithName (StateKeys::cognitiveSnapshots, nullptr).appendChild (snapshot, nullptr);
    panel->refreshSlots();
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nNIGHT SET");

    // Recalls B, then arms and confirms, which overwrites the stored name with the slot's scene
    // name.
    click (slotButton (1));
    click (captureButton());
    click (captureButton());
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nLIVE ARENA");
}

TEST_F (SnapshotFixture, SlotTextsInPortugueseAreFixed)
{
    // In Portuguese the stored name of slot A is ignored: slot texts come from fixed translations.
    juce::ValueTree snapshot (StateKeys::snapshot);
    snapshot.setProperty (StateKeys::slot, 0, nullptr);
    snapshot.setProperty (StateKeys::name, "NIGHT SET", nullptr);
    processor.getValueTreeState().state.getOrCreateChildWithName (StateKeys::cognitiveSnapshots, nullptr).appendChild (snapshot, nullptr);

    const ScopedUiLanguage portuguese (1);
    // refreshLanguage, unlike refreshSlots, also relabels CAPTURE and ADVANCED.
    panel->refreshLanguage();

    EXPECT_EQ (slotButton (0).getButtonText(), juce::String::fromUTF8 ("A\nSESSÃO DE ESTÚDIO"));
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nARENA AO VIVO");
    EXPECT_EQ (slotButton (2).getButtonText(), "C\nVINTAGE 74");
    EXPECT_EQ (slotButton (3).getButtonText(), "D\nMETAL MODERNO");
    EXPECT_EQ (captureButton().getButtonText(), "CAPTURAR");
    EXPECT_EQ (advancedButton().getButtonText(), juce::String::fromUTF8 ("AVANÇADO"));
}

TEST (SnapshotTexts, CaptureButtonTexts)
{
    {
        const ScopedUiLanguage english (0);
        // The slot argument matters only when armed; a slot of -1 still shows the letter A.
        EXPECT_EQ (snapshotCaptureButtonText (false, 2), "CAPTURE");
        EXPECT_EQ (snapshotCaptureButtonText (true, 0), "CONFIRM / A");
        EXPECT_EQ (snapshotCaptureButtonText (true, 1), "CONFIRM / B");
        EXPECT_EQ (snapshotCaptureButtonText (true, -1), "CONFIRM / A");
    }
    {
        const ScopedUiLanguage portuguese (1);
        EXPECT_EQ (snapshotCaptureButtonText (false, 0), "CAPTURAR");
        EXPECT_EQ (snapshotCaptureButtonText (true, 3), "CONFIRMAR / D");
    }
}

// Tooltips are set when the panel is built, so each language needs its own build() inside its
// scope.
TEST_F (SnapshotFixture, TooltipsKeepTheLanguageOfConstruction)
{
    {
        const ScopedUiLanguage english (0);
        build();
        EXPECT_EQ (slotButton (2).getTooltip(), getSnapshotHelpText (2));
        EXPECT_TRUE (captureButton().getTooltip().startsWith ("CAPTURE / Save snapshot\nWHAT IT IS: Stores the current scene in the selected A-D slot."));
        EXPECT_TRUE (advancedButton().getTooltip().startsWith ("ADVANCED / DNA Lab\nWHAT IT IS: Opens DNA material"));
    }

    const ScopedUiLanguage portuguese (1);
    build();
    EXPECT_EQ (slotButton (0).getTooltip(), getSnapshotHelpText (0));
    EXPECT_TRUE (captureButton().getTooltip().contains (juce::String::fromUTF8 ("no slot A\xe2\x80\x93" "D selecionado")));
    EXPECT_TRUE (advancedButton().getTooltip().startsWith (juce::String::fromUTF8 ("ADVANCED / Laboratório de DNA\nO QUE É: Abre")));
    EXPECT_TRUE (advancedButton().getTooltip().endsWith ("seus ajustes permanecem ativos."));
}

//==============================================================================
TEST_F (SnapshotFixture, SlotClickRecallsAndHighlights)
{
    // The slot buttons do not toggle themselves on click; the highlight follows the processor's
    // active snapshot.
    click (slotButton (2));

    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 2);
    EXPECT_EQ (recalled, std::vector<int> { 2 });

    for (int i = 0; i < 4; ++i)
    {
        const auto active = i == 2;
        EXPECT_EQ (slotButton (i).getToggleState(), active) << i;
        EXPECT_EQ (slotButton (i).findColour (juce::TextButton::buttonColourId),
                   active ? juce::Colour (0x1f48f5c5U) : Palette::panel) << i;
        EXPECT_EQ (slotButton (i).findColour (juce::TextButton::buttonOnColourId),
                   active ? juce::Colour (0x1f48f5c5U) : Palette::panel) << i;
        EXPECT_EQ (slotButton (i).findColour (juce::TextButton::textColourOffId),
                   active ? Palette::accent : Palette::secondaryText) << i;
        EXPECT_FALSE (slotButton (i).getClickingTogglesState());
    }
}

TEST_F (SnapshotFixture, RecallAppliesTheSlotsParameters)
{
    // Slot D recalls the fourth factory scene until captured; capturing slot D
    // after changing a parameter makes its recall bring the change back.
    click (slotButton (3));
    auto* grit = processor.getValueTreeState().getParameter ("grit");
    const auto sceneGrit = grit->getValue();
    // Pushes grit to the far side of 0.5 from the scene value, so the change is always large
    // enough to see.
    grit->setValueNotifyingHost (sceneGrit < 0.5f ? 0.9f : 0.1f);
    const auto changedGrit = grit->getValue();

    click (captureButton());
    click (captureButton());
    click (slotButton (0));
    // Without this, slot A could share D's grit and the final check would prove nothing.
    ASSERT_NE (grit->getValue(), changedGrit);
    click (slotButton (3));
    // The tolerance allows for the normalised value's round trip through storage.
    EXPECT_NEAR (grit->getValue(), changedGrit, 1e-5f);
}

TEST_F (SnapshotFixture, CaptureNeedsTheSecondClick)
{
    expectIdle();

    click (captureButton());
    expectArmed ("CONFIRM / A");
    EXPECT_EQ (capturedCount(), 0);
    EXPECT_TRUE (captured.empty());

    // The confirming click stores into the selected slot, disarms, and makes that slot the active,
    // highlighted one.
    click (captureButton());
    EXPECT_TRUE (isCaptured (0));
    EXPECT_EQ (captured, std::vector<int> { 0 });
    expectIdle();
    EXPECT_TRUE (slotButton (0).getToggleState());
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 0);
}

TEST_F (SnapshotFixture, ArmExpiresWithoutStoring)
{
    click (slotButton (1));
    click (captureButton());
    expectArmed ("CONFIRM / B");

    // Fires the timer by hand instead of waiting 2.5 s.
    armTimer().timerCallback(); // the arm window has passed
    expectIdle();
    EXPECT_EQ (capturedCount(), 0);

    // The next click arms again rather than storing.
    click (captureButton());
    expectArmed ("CONFIRM / B");
    EXPECT_EQ (capturedCount(), 0);
}

TEST_F (SnapshotFixture, SlotClickWhileArmedCancels)
{
    click (captureButton());
    // While armed, a slot click disarms without storing and recalls that slot, so the next arm
    // targets C.
    click (slotButton (2));

    expectIdle();
    EXPECT_EQ (capturedCount(), 0);
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 2);

    click (captureButton()); // arms for C, stores nothing
    expectArmed ("CONFIRM / C");
    EXPECT_EQ (capturedCount(), 0);
}

TEST_F (SnapshotFixture, AdvancedWhileArmedCancelsAndOpens)
{
    click (captureButton());
    // ADVANCED disarms and also opens, through its callback, in a single click.
    click (advancedButton());

    expectIdle();
    EXPECT_EQ (advancedCalls, 1);
    EXPECT_EQ (capturedCount(), 0);
}

TEST_F (SnapshotFixture, SelectedSlotMovingWhileArmedArmsAgain)
{
    click (captureButton()); // armed for A
    // The selection moves outside the panel; refreshSlots lets the panel see it.
    processor.recallCognitiveSnapshot (1); // the scene box recalls B
    panel->refreshSlots();

    // Armed for A with B now selected, this click re-arms for B instead of storing to either slot.
    click (captureButton());
    expectArmed ("CONFIRM / B");
    EXPECT_EQ (capturedCount(), 0);

    click (captureButton());
    EXPECT_TRUE (isCaptured (1));
    EXPECT_EQ (captured, std::vector<int> { 1 });
}

TEST_F (SnapshotFixture, SlotsAboveDHighlightNothingAndCaptureKeepsTheLastSlot)
{
    click (slotButton (1));
    // Slot index 5 has no button, so no slot lights. The capture target stays the last slot chosen
    // on the panel.
    processor.recallCognitiveSnapshot (5); // the sixth scene from the scene box
    panel->refreshSlots();

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (slotButton (i).getToggleState()) << i;

    click (captureButton());
    expectArmed ("CONFIRM / B");
    click (captureButton());
    EXPECT_TRUE (isCaptured (1));
    EXPECT_FALSE (isCaptured (5));
    // Capturing into B makes B the active snapshot again in place of 5.
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 1);
}

TEST_F (SnapshotFixture, ConstructionWithAHighActiveSlotSelectsD)
{
    // A panel built while a slot above D is active targets D, index 3, for capture.
    processor.recallCognitiveSnapshot (7);
    build();

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (slotButton (i).getToggleState()) << i;

    click (captureButton());
    expectArmed ("CONFIRM / D");
    click (captureButton());
    EXPECT_TRUE (isCaptured (3));
}

TEST_F (SnapshotFixture, LanguageSwitchWhileArmedKeepsTheArmWindow)
{
    click (slotButton (2));
    click (captureButton());

    {
        const ScopedUiLanguage portuguese (1);
        panel->refreshLanguage();
        expectArmed ("CONFIRMAR / C");
        EXPECT_EQ (advancedButton().getButtonText(), juce::String::fromUTF8 ("AVANÇADO"));

        // A tick's refresh leaves the armed text alone.
        panel->refreshSlots();
        expectArmed ("CONFIRMAR / C");
    }

    // Out of the Portuguese scope, refreshLanguage brings back the English labels while the arm
    // window keeps running.
    panel->refreshLanguage();
    expectArmed ("CONFIRM / C");
    EXPECT_EQ (advancedButton().getButtonText(), "ADVANCED");
}

TEST_F (SnapshotFixture, UnsetCallbacksStillRecallAndCapture)
{
    // Empty callbacks are skipped, and the panel still does its own part of each action.
    panel->onSnapshotRecalled = nullptr;
    panel->onSnapshotCaptured = nullptr;
    panel->onAdvanced = nullptr;

    click (slotButton (3));
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 3);

    click (captureButton());
    // With no callback, ADVANCED does nothing but disarm.
    click (advancedButton()); // only cancels
    expectIdle();

    click (captureButton());
    click (captureButton());
    EXPECT_TRUE (isCaptured (3));
    EXPECT_TRUE (recalled.empty());
    EXPECT_TRUE (captured.empty());
    EXPECT_EQ (advancedCalls, 0);
}

//==============================================================================
TEST_F (SnapshotFixture, ButtonsNeverTakeTheKeyboardFocus)
{
    EXPECT_TRUE (panel->getWantsKeyboardFocus());

    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (button (i).getWantsKeyboardFocus()) << i;
}

TEST_F (SnapshotFixture, ReturnAndSpaceWithThePanelFocusedRecallNothing)
{
    // The editor parks the focus on the panel when the DNA Lab closes. The
    // panel wants the focus, so it keeps it itself; the focus traverser finds
    // no child to hand it on to (a slot button holding it would click on
    // Return). A key the focused panel does not handle climbs to its parents,
    // as the window's peer sends it: nothing on the way uses it.
    click (slotButton (2));
    // From here on, only a recall caused by the key presses would show.
    recalled.clear();

    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    const auto traverser = panel->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_TRUE (traverser->getAllComponents (panel.get()).empty());
    EXPECT_EQ (traverser->getDefaultComponent (panel.get()), nullptr);

    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey) })
        for (juce::Component* c = panel.get(); c != nullptr; c = c->getParentComponent())
            EXPECT_FALSE (c->keyPressed (key)) << key.getTextDescription();

    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 2);
    EXPECT_TRUE (recalled.empty());
    EXPECT_EQ (capturedCount(), 0);
}

//==============================================================================
TEST_F (SnapshotFixture, PaintedStates)
{
    click (slotButton (1));
    click (captureButton());
    // At scale one the snapshot's pixels line up with the layout coordinates above.
    const auto image = panel_window::snapshotOf (*panel);

    // The section title's marker dot, centred at (14, 21) at scale 1, in magenta.
    EXPECT_TRUE (panel_window::looksMagenta (image.getPixelAt (14, 20))) << image.getPixelAt (14, 20).toDisplayString (true);

    // Button bodies, beside their text: the active slot B tinted mint, the
    // armed CAPTURE tinted magenta, compared with slot A and ADVANCED.
    const auto greenness = [&image] (int x, int y) { const auto c = image.getPixelAt (x, y); return (int) c.getGreen() - (int) c.getRed(); };
    const auto redness = [&image] (int x, int y) { const auto c = image.getPixelAt (x, y); return (int) c.getRed() - (int) c.getGreen(); };

    // Samples sit 4 px inside each button's left edge, at mid-height: 58 + 104 / 2 for the slot
    // row and 168 + 38 / 2 for the bottom row. This keeps them beside the centred text, and the
    // tint must lead by more than 10 levels.
    EXPECT_GT (greenness (112 + 4, 58 + 52), greenness (12 + 4, 58 + 52) + 10);
    EXPECT_GT (redness (12 + 4, 168 + 19), redness (212 + 4, 168 + 19) + 10);
}

TEST (SnapshotRender, ScalesAndLanguages)
{
    // Left as the panel opens; right with slot B recalled and CAPTURE armed.
    panel_window::writeReviewSheets ("snapshots", [] (float scale)
    {
        TovakAudioProcessor processor;
        panel_window::ScaledWindow window (scale);
        CognitiveSnapshotComponent panel (processor);
        window.mount (panel, 420, 218, scale);
        panel.refreshLanguage();

        const auto width = panel.getWidth();
        // The sheet holds the idle panel and the armed panel side by side, 8 px apart, on a dark
        // fill.
        juce::Image sheet (juce::Image::ARGB, 2 * width + 8, panel.getHeight(), true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff05070a));
        g.drawImageAt (panel_window::snapshotOf (panel), 0, 0);

        // Clicks slot B, then CAPTURE, through the same child indices the fixture uses.
        for (const auto index : { 1, captureIndex })
            if (auto* button = dynamic_cast<juce::Button*> (panel.getChildComponent (index)))
                click (*button);

        g.drawImageAt (panel_window::snapshotOf (panel), width + 8, 0);
        return sheet;
    });
}
} // namespace
