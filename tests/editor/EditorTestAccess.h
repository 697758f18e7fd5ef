#pragma once

#include "editor/kit/FontCompat.h"

#include "editor/TovakAudioProcessorEditor.h"
#include "editor/texts/UiLanguage.h"
#include "tests/TestHelpers.h"
#include "tests/editor/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Reaches the editor's private children for the tests. */
struct EditorTestAccess
{
    using Editor = TovakAudioProcessorEditor;

    static juce::ComboBox& sceneBox (Editor& e) { return e.sceneBox; }
    static juce::ComboBox& languageBox (Editor& e) { return e.languageBox; }
    static juce::ComboBox& modeBox (Editor& e) { return e.modeBox; }
    static juce::TextButton& saveButton (Editor& e) { return e.saveButton; }
    static juce::TextButton& loadButton (Editor& e) { return e.loadButton; }
    static juce::TextButton& tipsButton (Editor& e) { return e.tipsButton; }
    static juce::TextButton& modeButton (Editor& e, int i) { return e.modeButtons[i]; }
    static juce::TextButton& learnButton (Editor& e) { return e.learnButton; }
    static juce::Slider& knob (Editor& e, int j) { return e.macroKnobs[j]; }
    static juce::Label& label (Editor& e, int j) { return e.macroLabels[j]; }
    static TovakTooltipOverlay& bubble (Editor& e) { return e.tooltipOverlay; }
    static AdvancedDnaComponent& dnaLab (Editor& e) { return e.advancedPanel; }
    static CognitiveSnapshotComponent& snapshots (Editor& e) { return e.cognitiveSnapshots; }
    static PremiumSectionComponent& soundControls (Editor& e) { return e.soundControlsSection; }
    static EngineSelectorComponent& engineSelector (Editor& e) { return e.engineSelector; }
    static ChromaticTunerComponent& tuner (Editor& e) { return e.tuner; }
    static VaskifyCoreComponent& core (Editor& e) { return e.vaskifyCore; }
    static bool dnaLabShown (Editor& e) { return e.advancedPanelVisible; }
    static bool tipsOn (Editor& e) { return e.tooltipsEnabled; }
    /** The window's background painted alone at the editor's size. */
    static juce::Image background (const Editor& e)
    {
        juce::Image image (juce::Image::RGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paintBackground (g);
        return image;
    }

    /** Position of a child counted from the top of the z-order, leaving out
        JUCE's always-on-top resize corner: 0 is the topmost. */
    static int depthFromTop (Editor& e, juce::Component& child)
    {
        int depth = 0;

        for (int i = e.getNumChildComponents(); --i >= 0;)
        {
            auto* c = e.getChildComponent (i);

            if (c == &child)
                return depth;

            if (! c->isAlwaysOnTop())
                ++depth;
        }

        return -1;
    }

    /** Every laid-out child by name, in the order of the worked layout. */
    static std::vector<std::pair<juce::String, juce::Component*>> namedChildren (Editor& e)
    {
        std::vector<std::pair<juce::String, juce::Component*>> children {
            { "topNavigation", &e.topNavigation }, { "tipsButton", &e.tipsButton }, { "languageBox", &e.languageBox },
            { "loadButton", &e.loadButton }, { "saveButton", &e.saveButton }, { "sceneBox", &e.sceneBox },
            { "LIVE", &e.modeButtons[0] }, { "HYBRID", &e.modeButtons[1] }, { "footer", &e.footer },
            { "bassVision", &e.bassVision }, { "vaskifyCore", &e.vaskifyCore }, { "instrumentProfile", &e.instrumentProfile },
            { "tuner", &e.tuner }, { "learnButton", &e.learnButton }, { "soundControlsSection", &e.soundControlsSection },
            { "cognitiveSnapshots", &e.cognitiveSnapshots }, { "engineSelector", &e.engineSelector },
            { "advancedPanel", &e.advancedPanel },
        };

        for (int j = 0; j < 6; ++j)
        {
            children.emplace_back ("label" + juce::String (j), &e.macroLabels[j]);
            children.emplace_back ("knob" + juce::String (j), &e.macroKnobs[j]);
        }

        return children;
    }
};

namespace editor_testing
{
/** A prepared processor and its editor, shown in a window of its own on the
    (virtual) desktop so that the tick runs. The pointer the help-bubble
    tracker sees is 'pointer', moved by the test. */
struct ShownEditor
{
    explicit ShownEditor (const juce::String& storedLanguage = {})
        : processor (testing_helpers::makePrepared (48000.0, 512))
    {
        if (storedLanguage.isNotEmpty())
            processor->getValueTreeState().state.setProperty ("uiLanguage", storedLanguage, nullptr);

        editor = std::make_unique<TovakAudioProcessorEditor> (*processor);
        editor->readPointer = [this] { return pointer; };
        editor->setTopLeftPosition (40, 30);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    ~ShownEditor()
    {
        editor.reset();
        processor.reset();
        UiLanguage = 0;
    }

    /** Puts the pointer at a point of a component (its local coordinates). */
    void pointAt (juce::Component& component, juce::Point<int> local)
    {
        pointer.screenPosition = component.localPointToGlobal (local);
    }

    void pointAtCentre (juce::Component& component)
    {
        pointAt (component, component.getLocalBounds().getCentre());
    }

    /** Rests the pointer on a component from 'start' until just past the
        600 ms delay: two tracker steps, after which its bubble shows. */
    void restOn (juce::Component& component, juce::uint32 start)
    {
        pointAtCentre (component);
        track (start);
        track (start + 601);
    }

    /** One tracker step at the given clock time. */
    void track (juce::uint32 nowMs)
    {
        pointer.nowMs = nowMs;
        editor->updateTooltipOverlay();
    }

    std::unique_ptr<TovakAudioProcessor> processor;
    std::unique_ptr<TovakAudioProcessorEditor> editor;
    TovakAudioProcessorEditor::PointerSample pointer;
};
} // namespace editor_testing

namespace editor_testing
{
/** Delivers the messages already posted (asynchronous clicks, repaints). */
inline void pumpMessages()
{
    for (int i = 0; i < 200 && fontcompat::dispatchNextMessage(); ++i)
    {
    }
}
} // namespace editor_testing

namespace editor_testing
{
/** Delivers messages, and what the window system sends, until 'done' holds
    or a generous deadline has passed; returns whether it held. */
template <typename Condition>
bool deliverMessagesUntil (Condition&& done, double deadlineMs = 30000.0)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - started > deadlineMs)
            return false;

        if (! fontcompat::dispatchNextMessage())
            juce::Thread::sleep (1);
    }

    return true;
}

/** Gives a window on the desktop the system's keyboard focus, as a window
    manager or a host does when the window comes up (no click in it), and
    delivers what JUCE makes of it: the focus event and the messages it
    posts. False when the window did not get the focus in time. */
inline bool focusAsTheSystemDoes (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

    peer->grabFocus();

    // No asking the window system whether the window has the focus here: the
    // answer would bring the focus event in with it, off the connection where
    // JUCE's event loop looks for events only when more arrive. Repaints make
    // the window system answer, which brings in whatever waits.
    const auto focused = deliverMessagesUntil ([&window]
    {
        window.repaint();
        return window.hasKeyboardFocus (true);
    });

    pumpMessages();
    return focused;
}
} // namespace editor_testing

namespace editor_testing
{
/** Presses the editor's keys in its window as the window system delivers
    them (to the component that has the keyboard focus, then its parents):
    Ctrl+D opens the DNA Lab, Escape closes it, Ctrl+D opens and closes it. */
inline void expectTheEditorsKeysWork (TovakAudioProcessorEditor& editor)
{
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto ctrlD = juce::KeyPress ('D', juce::ModifierKeys::commandModifier, 0);
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);

    EXPECT_TRUE (peer->handleKeyPress (ctrlD));
    EXPECT_TRUE (EditorTestAccess::dnaLabShown (editor));
    EXPECT_TRUE (peer->handleKeyPress (escape));
    EXPECT_FALSE (EditorTestAccess::dnaLabShown (editor));
    EXPECT_TRUE (peer->handleKeyPress (ctrlD));
    EXPECT_TRUE (EditorTestAccess::dnaLabShown (editor));
    EXPECT_TRUE (peer->handleKeyPress (ctrlD));
    EXPECT_FALSE (EditorTestAccess::dnaLabShown (editor));
}
} // namespace editor_testing
