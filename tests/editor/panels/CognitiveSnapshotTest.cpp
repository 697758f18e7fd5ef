// The snapshot panel: recall, the two-click capture with its arm window, slot
// names in both languages, layout, keyboard focus and painting.

#include "editor/kit/Palette.h"
#include "editor/panels/CognitiveSnapshotComponent.h"
#include "editor/texts/HelpTexts.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/editor/panels/PanelWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using panel_window::click;
using render_helpers::ScopedUiLanguage;

namespace
{
constexpr int captureIndex = 4, advancedIndex = 5; // children after the four slot buttons

struct SnapshotFixture : public ::testing::Test
{
    // Destroys the old panel before the old window, the same order TearDown uses, so a rebuild
    // never leaves a panel mounted in a window that is already gone. The panel is mounted at 420 x
    // 218 logical pixels, multiplied by scale.
    void build (float scale = 1.0f)
    {
        panel.reset();
        window = std::make_unique<panel_window::ScaledWindow> (scale);
        panel = std::make_unique<CognitiveSnapshotComponent> (processor);
        window->mount (*panel, 420, 218, scale);
        // The callbacks are attached only after construction, so anything the constructor does
        // fires none of them. The vectors then hold exactly the clicks a test makes.
        panel->onSnapshotRecalled = [this] (int slot) { recalled.push_back (slot); };
        panel->onSnapshotCaptured = [this] (int slot) { captured.push_back (slot); };
        panel->onAdvanced = [this] { ++advancedCalls; };
    }

    // Each test starts at scale 1 in whatever language is current. A test needing another scale,
    // or tooltips in another language, calls build again, which replaces the whole panel.
    void SetUp() override { build(); }

    void TearDown() override
    {
        panel.reset();
        window.reset();
    }

    // Relies on the panel's child order: slots at 0 to 3, CAPTURE at 4, ADVANCED at 5. The jassert
    // only fires in debug builds; in a release build a wrong index would dereference null.
    juce::TextButton& button (int index)
    {
        auto* b = dynamic_cast<juce::TextButton*> (panel->getChildComponent (index));
        jassert (b != nullptr);
        return *b;
    }

    juce::TextButton& slotButton (int slot) { return button (slot); }
    juce::TextButton& captureButton() { return button (captureIndex); }
    juce::TextButton& advancedButton() { return button (advancedIndex); }

    // The panel is itself the arm timer. Tests can therefore check it is running, read its
    // interval and call timerCallback directly to end the arm window without waiting for it.
    juce::Timer& armTimer() { return *panel; }

    /** True when the processor holds a captured snapshot for the slot. */
    bool isCaptured (int slot)
    {
        // If the snapshots node does not exist, getChildWithName returns an invalid tree with no
        // children, so the loop finds nothing. A child without a slot property reads as -1 and
        // matches no slot.
        for (const auto& child : processor.getValueTreeState().state.getChildWithName (StateKeys::cognitiveSnapshots))
            if ((int) child.getProperty (StateKeys::slot, -1) == slot)
                return true;

        return false;
    }

    int capturedCount()
    {
        // Counts every stored snapshot whatever its slot, so it also catches a capture landing in
        // an unexpected slot. It is 0 while the node is absent.
        return processor.getValueTreeState().state.getChildWithName (StateKeys::cognitiveSnapshots).getNumChildren();
    }

    void expectIdle()
    {
        EXPECT_EQ (captureButton().getButtonText(), "CAPTURE");
        EXPECT_EQ (captureButton().findColour (juce::TextButton::buttonColourId), Palette::panel);
        EXPECT_FALSE (armTimer().isTimerRunning());
    }

    // The armed state is the whole set: confirm text naming the target slot, magenta body, hot
    // text colour and a running timer with a 2500 ms window.
    void expectArmed (const char* text)
    {
        EXPECT_EQ (captureButton().getButtonText(), text);
        EXPECT_EQ (captureButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x26ff477eU));
        EXPECT_EQ (captureButton().findColour (juce::TextButton::textColourOffId), Palette::hot);
        EXPECT_TRUE (armTimer().isTimerRunning());
        EXPECT_EQ (armTimer().getTimerInterval(), 2500);
    }

    // Declared first so it is constructed before, and destroyed after, the panel that takes it by
    // reference.
    TovakAudioProcessor processor;
    std::unique_ptr<panel_window::ScaledWindow> window;
    std::unique_ptr<CognitiveSnapshotComponent> panel;
    std::vector<int> recalled, captured;
    int advancedCalls = 0;
};

//==============================================================================
TEST_F (SnapshotFixture, LayoutAtScaleOne)
{
    // At scale 1: pad 12 leaves 396 x 194. The header band is 46, so slots start at y 58. The
    // bottom row is 38, so 110 is left for the slots, less a 6 pixel gap, giving 104. With gap 5,
    // slot width (396 - 15) / 4 = 95, and D takes the remainder, 396 - 300 = 96.
    const juce::Rectangle<int> expected[] { { 12, 58, 95, 104 }, { 112, 58, 95, 104 }, { 212, 58, 95, 104 },
                                            { 312, 58, 96, 104 }, { 12, 168, 195, 38 }, { 212, 168, 196, 38 } };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (button (i).getBounds(), expected[i]) << i;
}

TEST_F (SnapshotFixture, LayoutAtScaleTwo)
{
    // 840 x 436: pad 24, inner 792 x 388, header band 92, bottom row 76,
    // slots 220 - 12 high, gap 10, slot width (792 - 30) / 4 = 190.
    build (2.0f);
    // The bottom row sits at 24 + 92 + 220 = 336. CAPTURE is (792 - 10) / 2 = 391 wide, and
    // ADVANCED starts at 24 + 391 + 10 = 425 and takes the remaining 391.
    const juce::Rectangle<int> expected[] { { 24, 116, 190, 208 }, { 224, 116, 190, 208 }, { 424, 116, 190, 208 },
                                            { 624, 116, 192, 208 }, { 24, 336, 391, 76 }, { 425, 336, 391, 76 } };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (button (i).getBounds(), expected[i]) << i;
}

TEST_F (SnapshotFixture, TinyPanelHasNoNegativeSizes)
{
    // At 20 x 20 the 12 pixel padding on both sides already exceeds the width, so an unclamped
    // layout would hand out negative sizes.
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
    // Each slot shows its letter, a newline and a name. With nothing captured yet, the names are
    // the four factory scene names.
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
    // The snapshots node may not exist yet, hence getOrCreate. The null undo manager keeps the
    // change out of any undo history.
    processor.getValueTreeState().state.getOrCreateChildWithName (StateKeys::cognitiveSnapshots, nullptr).appendChild (snapshot, nullptr);
    panel->refreshSlots();
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nNIGHT SET");

    // Selecting B and clicking CAPTURE twice (arm, then confirm) stores over B, and the stored
    // name becomes the scene's name again.
    click (slotButton (1));
    click (captureButton());
    click (captureButton());
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nLIVE ARENA");
}

// In Portuguese the slot names are translated fixed scene names: slot A shows its scene name even
// though it holds a snapshot named NIGHT SET.
TEST_F (SnapshotFixture, SlotTextsInPortugueseAreFixed)
{
    juce::ValueTree snapshot (StateKeys::snapshot);
    snapshot.setProperty (StateKeys::slot, 0, nullptr);
    snapshot.setProperty (StateKeys::name, "NIGHT SET", nullptr);
    processor.getValueTreeState().state.getOrCreateChildWithName (StateKeys::cognitiveSnapshots, nullptr).appendChild (snapshot, nullptr);

    const ScopedUiLanguage portuguese (1);
    panel->refreshLanguage();

    // Text with non-ASCII characters is built with fromUTF8 rather than from a plain char literal.
    EXPECT_EQ (slotButton (0).getButtonText(), juce::String::fromUTF8 ("A\nSESSÃO DE ESTÚDIO"));
    EXPECT_EQ (slotButton (1).getButtonText(), "B\nARENA AO VIVO");
    EXPECT_EQ (slotButton (2).getButtonText(), "C\nVINTAGE 74");
    EXPECT_EQ (slotButton (3).getButtonText(), "D\nMETAL MODERNO");
    EXPECT_EQ (captureButton().getButtonText(), "CAPTURAR");
    EXPECT_EQ (advancedButton().getButtonText(), juce::String::fromUTF8 ("AVANÇADO"));
}

// The idle text ignores the slot. The armed text appends the slot's letter, and a slot of -1 falls
// back to A.
TEST (SnapshotTexts, CaptureButtonTexts)
{
    {
        const ScopedUiLanguage english (0);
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

TEST_F (SnapshotFixture, TooltipsKeepTheLanguageOfConstruction)
{
    {
        const ScopedUiLanguage english (0);
        // The panel is rebuilt inside each language scope, so each tooltip is checked against the
        // language current when its panel was constructed.
        build();
        EXPECT_EQ (slotButton (2).getTooltip(), getSnapshotHelpText (2));
        EXPECT_TRUE (captureButton().getTooltip().startsWith ("CAPTURE / Save snapshot\nWHAT IT IS: Stores the current scene in the selected A-D slot."));
        EXPECT_TRUE (advancedButton().getTooltip().startsWith ("ADVANCED / DNA Lab\nWHAT IT IS: Opens DNA material"));
    }

    const ScopedUiLanguage portuguese (1);
    build();
    EXPECT_EQ (slotButton (0).getTooltip(), getSnapshotHelpText (0));
    // The literal is split after the escape sequence because D is a hex digit and would otherwise
    // be swallowed into the escape.
    EXPECT_TRUE (captureButton().getTooltip().contains (juce::String::fromUTF8 ("no slot A\xe2\x80\x93" "D selecionado")));
    // The Portuguese tooltip keeps the English button name before the slash.
    EXPECT_TRUE (advancedButton().getTooltip().startsWith (juce::String::fromUTF8 ("ADVANCED / Laboratório de DNA\nO QUE É: Abre")));
    EXPECT_TRUE (advancedButton().getTooltip().endsWith ("seus ajustes permanecem ativos."));
}

//==============================================================================
TEST_F (SnapshotFixture, SlotClickRecallsAndHighlights)
{
    // A single click both recalls the scene in the processor and reports the slot through
    // onSnapshotRecalled.
    click (slotButton (2));

    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 2);
    EXPECT_EQ (recalled, std::vector<int> { 2 });

    // Only the active slot is toggled and tinted, with the same tint for the on and off colours.
    // Clicking does not toggle by itself; the toggle state is set only by the panel's own refresh.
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
    // Moves grit to the far side of 0.5 from the scene's value, so the changed value surely
    // differs from it.
    grit->setValueNotifyingHost (sceneGrit < 0.5f ? 0.9f : 0.1f);
    const auto changedGrit = grit->getValue();

    click (captureButton());
    click (captureButton());
    click (slotButton (0));
    // A hard assert: if recalling A left grit unchanged, the final check would pass without
    // proving that D's capture was recalled.
    ASSERT_NE (grit->getValue(), changedGrit);
    click (slotButton (3));
    // Compared with a tolerance because the value goes through the parameter's normalised store
    // and back.
    EXPECT_NEAR (grit->getValue(), changedGrit, 1e-5f);
}

TEST_F (SnapshotFixture, CaptureNeedsTheSecondClick)
{
    expectIdle();

    // With no slot clicked yet the target is A. The first click only arms, so nothing is stored or
    // reported.
    click (captureButton());
    expectArmed ("CONFIRM / A");
    EXPECT_EQ (capturedCount(), 0);
    EXPECT_TRUE (captured.empty());

    // The second click inside the window stores slot A, reports it, returns the button to idle and
    // makes A the active slot.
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

    // Calling the callback directly stands in for the 2.5 second window running out.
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
    // A slot click while armed both disarms and performs its normal recall.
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
    // ADVANCED while armed disarms and still opens once through onAdvanced.
    click (advancedButton());

    expectIdle();
    EXPECT_EQ (advancedCalls, 1);
    EXPECT_EQ (capturedCount(), 0);
}

TEST_F (SnapshotFixture, SelectedSlotMovingWhileArmedArmsAgain)
{
    click (captureButton()); // armed for A
    processor.recallCognitiveSnapshot (1); // the scene box recalls B
    panel->refreshSlots();

    // The target moved from A to B while armed, so this click does not confirm. It re-arms for B
    // instead, and a capture needs a confirm for the slot it will store.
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
    // Active slot 5 lies beyond D. No button is highlighted, and the capture target stays on B,
    // the last A to D slot selected, so slot 5 is never written.
    processor.recallCognitiveSnapshot (5); // the sixth scene from the scene box
    panel->refreshSlots();

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (slotButton (i).getToggleState()) << i;

    click (captureButton());
    expectArmed ("CONFIRM / B");
    click (captureButton());
    EXPECT_TRUE (isCaptured (1));
    EXPECT_FALSE (isCaptured (5));
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 1);
}

TEST_F (SnapshotFixture, ConstructionWithAHighActiveSlotSelectsD)
{
    // With an active slot beyond D at construction, no slot is highlighted but the capture target
    // falls to D (slot 3).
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
    // Changing language while armed leaves the timer running. Only the text is retranslated, and
    // it still names slot C.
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

    // The scope has ended, so the language is English again. A refresh now gives the English armed
    // text, and the window is still open.
    panel->refreshLanguage();
    expectArmed ("CONFIRM / C");
    EXPECT_EQ (advancedButton().getButtonText(), "ADVANCED");
}

TEST_F (SnapshotFixture, UnsetCallbacksStillRecallAndCapture)
{
    // With every callback null, recall and capture still reach the processor; only the
    // notifications are skipped.
    panel->onSnapshotRecalled = nullptr;
    panel->onSnapshotCaptured = nullptr;
    panel->onAdvanced = nullptr;

    click (slotButton (3));
    EXPECT_EQ (processor.getActiveCognitiveSnapshot(), 3);

    click (captureButton());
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
    // The panel takes the focus itself, and no button does, so Return or Space can never click a
    // slot.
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
    recalled.clear();

    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    // An empty traverser list and no default component mean the focus cannot be passed down to a
    // button.
    const auto traverser = panel->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_TRUE (traverser->getAllComponents (panel.get()).empty());
    EXPECT_EQ (traverser->getDefaultComponent (panel.get()), nullptr);

    // Walks from the panel up through each parent, sending Return and Space the way the peer
    // would. Each component must report the key as unhandled.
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
    // At scale 1, slot B is recalled and CAPTURE is armed when the image is taken.
    const auto image = panel_window::snapshotOf (*panel);

    // The section title's marker dot, centred at (14, 21) at scale 1, in magenta.
    EXPECT_TRUE (panel_window::looksMagenta (image.getPixelAt (14, 20))) << image.getPixelAt (14, 20).toDisplayString (true);

    // Button bodies, beside their text: the active slot B tinted mint, the
    // armed CAPTURE tinted magenta, compared with slot A and ADVANCED.
    const auto greenness = [&image] (int x, int y) { const auto c = image.getPixelAt (x, y); return (int) c.getGreen() - (int) c.getRed(); };
    const auto redness = [&image] (int x, int y) { const auto c = image.getPixelAt (x, y); return (int) c.getRed() - (int) c.getGreen(); };

    // Probes 4 pixels inside each slot at half its 104 height: B at x 116 against A at x 16.
    EXPECT_GT (greenness (112 + 4, 58 + 52), greenness (12 + 4, 58 + 52) + 10);
    // CAPTURE at (16, 187) against ADVANCED at (216, 187); 19 is half the 38 pixel row.
    EXPECT_GT (redness (12 + 4, 168 + 19), redness (212 + 4, 168 + 19) + 10);
}

/** The panel's rectangles at a scale, worked the way the layout describes:
    the four slots in a row under the header band, CAPTURE and ADVANCED below. */
struct SnapshotLayout
{
    // Rounds each scaled size separately, as the expected rectangles require. The header band and
    // bottom row are clamped to the height left, slots lose up to a 6-unit gap below, and D
    // absorbs the width remainder.
    explicit SnapshotLayout (float s)
    {
        const auto r = [s] (float k) { return juce::roundToInt (k * s); };
        const auto pad = r (12.0f), w = r (420.0f) - 2 * pad, h = r (218.0f) - 2 * pad;
        const auto hb = std::min (h, juce::roundToInt (46.0f * s)), bh = std::min (h - hb, r (38.0f));
        const auto rows = h - hb - bh;
        // The gap never falls below 2 pixels, even at small scales where 5 x scale would round to
        // less.
        const auto g = std::max (2, r (5.0f)), sw = (w - 3 * g) / 4, cw = (w - g) / 2;

        for (int i = 0; i < 4; ++i)
            slots[i] = { pad + i * (sw + g), pad + hb, i < 3 ? sw : w - 3 * (sw + g), rows - std::min (rows, r (6.0f)) };

        capture = { pad, pad + hb + rows, cw, bh };
        advanced = { pad + cw + g, pad + hb + rows, w - cw - g, bh };
    }

    juce::Rectangle<int> slots[4], capture, advanced;
};

/** A button body's tint, probed left of and above its centred text. */
juce::Colour bodyOf (const juce::Image& image, juce::Rectangle<int> button)
{
    // At scale 1 slot A at (12, 58, 95, 104) is probed at (26, 89), away from its centred text.
    return image.getPixelAt (button.getX() + button.getWidth() * 15 / 100, button.getY() + button.getHeight() * 3 / 10);
}

TEST (SnapshotRender, ScalesAndLanguages)
{
    using panel_test::greenOverRed;
    std::map<juce::String, juce::Image> sheets;

    // Left as the panel opens; right with slot B recalled and CAPTURE armed.
    panel_window::writeReviewSheets ("snapshots", [&sheets] (float scale)
    {
        SCOPED_TRACE ("scale " + juce::String (scale) + (UiLanguage == 1 ? " pt" : " en"));
        TovakAudioProcessor processor;
        panel_window::ScaledWindow window (scale);
        CognitiveSnapshotComponent panel (processor);
        window.mount (panel, 420, 218, scale);
        panel.refreshLanguage();

        const auto width = panel.getWidth();
        // Two snapshots sit side by side with an 8 pixel gap, on a dark fill so the gap is
        // visible.
        juce::Image sheet (juce::Image::ARGB, 2 * width + 8, panel.getHeight(), true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff05070a));
        const auto opened = panel_window::snapshotOf (panel);
        g.drawImageAt (opened, 0, 0);

        // Recalls slot B, then arms CAPTURE. The dynamic_cast skips an index that is not a button.
        for (const auto index : { 1, captureIndex })
            if (auto* button = dynamic_cast<juce::Button*> (panel.getChildComponent (index)))
                click (*button);

        const auto armed = panel_window::snapshotOf (panel);
        g.drawImageAt (armed, width + 8, 0);

        // The expected rectangles use the scale recovered from the mounted window's width over
        // 1380, not the requested scale.
        const SnapshotLayout layout ((float) window.getWidth() / 1380.0f);
        const auto body = [] (const juce::Image& image, juce::Rectangle<int> r) { return bodyOf (image, r); };
        const auto redness = [] (juce::Colour c) { return (int) c.getRed() - (int) c.getGreen(); };

        // The active slot's body is tinted mint: A as opened, B after its recall.
        EXPECT_GT (greenOverRed (body (opened, layout.slots[0])), greenOverRed (body (opened, layout.slots[1])) + 10);
        EXPECT_GT (greenOverRed (body (armed, layout.slots[1])), greenOverRed (body (armed, layout.slots[0])) + 10);
        EXPECT_GT (greenOverRed (body (armed, layout.slots[1])), greenOverRed (body (armed, layout.slots[3])) + 10);

        // The armed CAPTURE is tinted magenta, the idle one and ADVANCED are not.
        EXPECT_GT (redness (body (armed, layout.capture)), redness (body (armed, layout.advanced)) + 10);
        // Idle, CAPTURE and ADVANCED must match within 6 in redness, so only arming adds the
        // magenta.
        EXPECT_LT (std::abs (redness (body (opened, layout.capture)) - redness (body (opened, layout.advanced))), 6);

        // Between the slots and below them lies the card, not a body.
        const auto gapX = layout.slots[0].getRight() + (layout.slots[1].getX() - layout.slots[0].getRight()) / 2;
        EXPECT_LT (greenOverRed (opened.getPixelAt (gapX, layout.slots[0].getCentreY())),
                   greenOverRed (body (opened, layout.slots[0])) - 10);

        // The magenta marker dot of the header band.
        const auto d = juce::jlimit (3.0f, 6.0f, 4.0f * scale);
        const auto dot = opened.getPixelAt ((int) (12.0f * scale + 0.75f * d), (int) (21.0f * scale));
        EXPECT_TRUE (panel_window::looksMagenta (dot)) << dot.toDisplayString (true);

        // The key pairs the scale, formatted to four places, with the language. The lookup below
        // builds keys the same way.
        sheets[juce::String (scale, 4) + (UiLanguage == 1 ? "pt" : "en")] = sheet;
        return sheet;
    });

    // The title, the slot names and CAPTURE follow the language; the slot
    // letters (the first line of each slot) do not.
    for (const auto scale : { 1.0f, 0.6901f, 1.1523f })
    {
        const auto& en = sheets[juce::String (scale, 4) + "en"];
        const auto& pt = sheets[juce::String (scale, 4) + "pt"];
        // Uses the requested scale directly, unlike the window-derived scale inside the lambda.
        const SnapshotLayout layout (scale);
        const auto title = juce::Rectangle<float> (24.0f * scale, 0.0f, 300.0f * scale, 42.0f * scale).toNearestInt();
        // Only the lower half of a slot holds its name. The letter line above it is the same in
        // both languages, so it is left out of the comparison.
        const auto lowerHalf = [] (juce::Rectangle<int> r) { return r.withTrimmedTop (r.getHeight() / 2); };
        EXPECT_TRUE (panel_test::differIn (en, pt, title, 60)) << scale;
        EXPECT_TRUE (panel_test::differIn (en, pt, lowerHalf (layout.slots[0]), 60)) << scale;
        EXPECT_TRUE (panel_test::differIn (en, pt, layout.capture, 60)) << scale;
    }
}
} // namespace
