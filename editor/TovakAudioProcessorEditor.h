#pragma once

#include "editor/TovakTooltipOverlay.h"
#include "editor/frame/FooterStatusComponent.h"
#include "editor/frame/KeyboardFocusKeeper.h"
#include "editor/frame/PremiumSectionComponent.h"
#include "editor/frame/StandaloneWindowFit.h"
#include "editor/frame/TopNavigationComponent.h"
#include "editor/kit/CachedPaintLayer.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/panels/AdvancedDnaComponent.h"
#include "editor/panels/ChromaticTunerComponent.h"
#include "editor/panels/CognitiveSnapshotComponent.h"
#include "editor/panels/EngineSelectorComponent.h"
#include "editor/panels/InstrumentProfileComponent.h"
#include "editor/views/BassVisionComponent.h"
#include "editor/views/VaskifyCoreComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TovakAudioProcessor;

/** VELMORA's window content: the header with the mode buttons, scene box,
    SAVE, LOAD, language box and TIPS; the analysis view, adaptive core,
    instrument profile and tuner; the sound-controls frame with the engine
    selector and six macro knobs; the snapshot panel; the footer; the DNA Lab
    over the body; and the help bubble. One 33 ms timer refreshes all of it.

    Member functions are spread over a few files: construction, layout,
    background and the tick (TovakAudioProcessorEditor.cpp), the controls,
    language, tips, DNA Lab and keys (EditorControls.cpp), user presets
    (EditorPresets.cpp) and the help-bubble tracker (EditorTooltips.cpp). */
class TovakAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Timer
{
public:
    explicit TovakAudioProcessorEditor (TovakAudioProcessor& processor);
    ~TovakAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    /** 1 Portuguese, anything else English. Relabels every control and panel;
        with store, writes "uiLanguage" into the state and tells the host. */
    void setUiLanguage (int language, bool store);
    /** Help bubbles on or off; with store, writes "uiTooltipsEnabled" and tells the host. */
    void setTooltipsEnabled (bool enabled, bool store);
    /** Shows the DNA Lab over the body, or hides it again. */
    void setAdvancedPanelVisible (bool visible);

    /** One step of the help-bubble tracker (once per tick). */
    void updateTooltipOverlay();

    /** Open the asynchronous preset dialogs; each returns at once. */
    void saveUserPreset();
    void loadUserPreset();

    /** Completions of the preset dialogs: the chosen file, or an empty
        (default) file when the user cancelled. */
    void onSavePresetChosen (const juce::File& chosen);
    void onLoadPresetChosen (const juce::File& chosen);

    /** The folder the preset dialogs open in: "VELMORA Presets" in the
        user's documents folder. */
    static juce::File getPresetFolder();

    //==============================================================================
    /** What the help-bubble tracker reads of the pointer and the clock each
        step. */
    struct PointerSample
    {
        juce::Point<int> screenPosition;
        bool anyButtonDown = false;   // left, right or middle
        bool touch = false;           // the main pointer is a touch source
        juce::uint32 nowMs = 0;       // juce::Time::getMillisecondCounter
    };

    /** Reads the real desktop mouse and millisecond counter; tests replace it.
        The window system is asked for the mouse (a round trip to the X server
        on Linux) only while a mouse is over the editor; elsewhere the sample
        lies far outside it, with the buttons of the last mouse event. */
    std::function<PointerSample()> readPointer;

    /** Asks before a preset file is replaced: the question and the answer to
        call (true: replace). The default shows an asynchronous OK/Cancel box. */
    std::function<void (const juce::String& question, std::function<void (bool)> answer)> askToReplacePreset;

    /** Tells the user a preset could not be written. The default shows an
        asynchronous message box. */
    std::function<void (const juce::String& message)> reportPresetWriteFailure;

private:
    friend struct EditorTestAccess;

    void setUpHeaderControls();
    void setUpModeButtons();
    void setUpMacroKnob (int index);
    void setUpLearnButton();
    void setUpPanelCallbacks();

    /** isShowing(), asking the window system whether the window is minimised
        (a round trip to the X server on Linux) at most every half second;
        the visibility of the editor and its parents is read on every call. */
    bool showsOnScreen();
    void refreshModeButtons();
    void refreshLearnButton();
    void refreshTipsButton();
    /** Repaints the macro knobs when the input level moved their glow. */
    void refreshKnobGlow();
    /** Where the keyboard focus goes for the editor's keys to work: the DNA
        Lab while it is shown, else the snapshot panel. */
    juce::Component& keyboardFocusHome();
    void showTipAt (juce::Point<int> localPosition);
    /** A menu (a combo box's or the standalone window's), a file dialog or a
        message box is open: help bubbles wait until it has closed. */
    bool menuOrDialogOpen() const;
    /** Writes a preset and reports a failure. */
    void writePreset (const juce::File& target, const juce::MemoryBlock& state);
    void launchPresetDialog (bool saving);
    /** The window's background: gradient, grain, bevel frame and inner edge. */
    void paintBackground (juce::Graphics& g) const;
    /** SAVE, LOAD, TIPS, the language and scene boxes and the mode buttons in the header strip. */
    void layOutHeaderControls();

    TovakAudioProcessor& audioProcessor;
    TovakLookAndFeel editorLookAndFeel;
    TovakTooltipOverlay tooltipOverlay;
    TopNavigationComponent topNavigation;
    BassVisionComponent bassVision;
    VaskifyCoreComponent vaskifyCore;
    InstrumentProfileComponent instrumentProfile;
    ChromaticTunerComponent tuner;
    PremiumSectionComponent soundControlsSection;
    EngineSelectorComponent engineSelector;
    CognitiveSnapshotComponent cognitiveSnapshots;
    AdvancedDnaComponent advancedPanel;
    FooterStatusComponent footer;
    juce::ComboBox modeBox;
    juce::ComboBox sceneBox;
    juce::ComboBox languageBox;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton tipsButton { "TIPS ON" };
    juce::TextButton modeButtons[3] { juce::TextButton { "LIVE\nREAL BASS" },
                                      juce::TextButton { "HYBRID\nBASS + NEURAL" },
                                      juce::TextButton { "SYNTH\nNEURAL INSTRUMENT" } };
    juce::TextButton learnButton { "LEARN TONE - 30s" };
    juce::Slider macroKnobs[6];
    juce::Label macroLabels[6];
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> macroAttachments;
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    CachedPaintLayer background;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** A preset dialog runs: from its launch until its completion. */
    bool presetDialogOpen = false;
    bool advancedPanelVisible = false;
    bool tooltipsEnabled = true;
    double lastTimerMs = 0.0;
    const juce::ComponentPeer* minimisedCheckedPeer = nullptr;
    juce::uint32 minimisedCheckedMs = 0;
    bool minimised = false;
    juce::Component::SafePointer<juce::Component> hoveredTipComponent;
    juce::String lastTipText;
    juce::Point<float> lastMousePosition;
    juce::uint32 lastMoveTimeMs = 0;
    /** Only in the standalone application: keeps its window on the display. */
    std::unique_ptr<StandaloneWindowFit> standaloneWindowFit;
    /** Hands the keyboard focus to keyboardFocusHome() when the window took
        it or a closing text box left it nowhere. */
    KeyboardFocusKeeper focusKeeper { *this, [this]() -> juce::Component& { return keyboardFocusHome(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovakAudioProcessorEditor)
};
