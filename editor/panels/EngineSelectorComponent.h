#pragma once

#include "editor/kit/CachedPaintLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class TovakAudioProcessor;

/** The engine matrix: a titled card with one button per engine personality.
    The buttons select an item of a hidden combo box bound to "engine", so a
    click reaches the host as one change gesture; refresh() recolours the
    buttons from the parameter, whoever changed it. */
class EngineSelectorComponent : public juce::Component
{
public:
    static constexpr int numEngines = 5;
    static constexpr int zanderEngine = 2;

    explicit EngineSelectorComponent (TovakAudioProcessor& processor);
    ~EngineSelectorComponent() override;

    /** Brings the buttons and the hidden box in line with "engine". */
    void refresh();

    /** Refills the engine names and renews the buttons' help texts in the current language. */
    void refreshLanguage();

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The engine index of a raw "engine" value, clamped to 0..4. */
    static int engineIndexForRawValue (float rawValue);

    /** The colour of the active engine: magenta for ZANDER, the mint accent otherwise. */
    static juce::Colour activeColourFor (int engineIndex);

    /** The card title in the current language; ZANDER has the gesture-engine title. */
    static juce::String titleFor (int engineIndex);

private:
    /** The raw "engine" value truncated to an integer (0 when the parameter is missing). */
    int readEngineIndex() const;
    void fillEngineBox();
    void selectEngine (int engineIndex);

    TovakAudioProcessor& audioProcessor;
    juce::ComboBox engineBox;
    std::array<juce::TextButton, numEngines> engineButtons;
    std::unique_ptr<juce::ComboBoxParameterAttachment> engineAttachment;
    int paintedIndex = -1;   // the engine the panel's title and accent were last repainted for

    CachedPaintLayer cardLayer;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineSelectorComponent)
};
