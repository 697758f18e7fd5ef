#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TovakAudioProcessor;

/** The two-line text of slot button 0..3: its letter, a line feed and the
    slot's name (the stored name in English, a fixed name in Portuguese). */
juce::String snapshotSlotButtonText (int slot, const juce::String& storedName);

/** The CAPTURE button's text: "CAPTURE", or "CONFIRM / " and the slot's
    letter while a capture is armed; in the current language. */
juce::String snapshotCaptureButtonText (bool armed, int slot);

/** The snapshot panel: slot buttons A to D recall slots 0..3, CAPTURE stores
    the current setting into the selected slot after a second click within
    2.5 seconds, ADVANCED asks the editor for the DNA Lab. The panel takes the
    keyboard focus itself when asked; its buttons never take it, so Return or
    space reaching the editor cannot recall a slot by accident. */
class CognitiveSnapshotComponent : public juce::Component,
                                   public juce::Timer
{
public:
    explicit CognitiveSnapshotComponent (TovakAudioProcessor& processor);

    /** Re-reads the active slot and the slot names and restyles the slot buttons. */
    void refreshSlots();

    /** Relabels CAPTURE and ADVANCED and renews every help text in the
        current language, then refreshes the slots. */
    void refreshLanguage();

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numSlotButtons = 4;
    /** How long a first CAPTURE click waits for its confirmation. */
    static constexpr int armMilliseconds = 2500;

private:
    /** The arm window passed without a confirming click. */
    void timerCallback() override;
    /** The buttons' help texts in the current language. */
    void setHelpTexts();
    void slotClicked (int slot);
    void advancedClicked();
    void captureClicked();
    void disarmCapture();

    TovakAudioProcessor& processor;
    std::array<juce::TextButton, numSlotButtons> slotButtons;
    juce::TextButton captureButton { "CAPTURE" };
    juce::TextButton advancedButton { "ADVANCED" };

public:
    /** Set once by the editor; each is called only when set. */
    std::function<void()> onAdvanced;
    std::function<void (int)> onSnapshotRecalled;   // slot 0..3, after a slot button recalled it
    std::function<void (int)> onSnapshotCaptured;   // slot 0..3, after a confirmed capture

private:
    int selectedSlot = 0;   // 0..3: the slot CAPTURE writes to
    int armedSlot = -1;     // the slot a capture is armed for; -1 while not armed

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CognitiveSnapshotComponent)
};
