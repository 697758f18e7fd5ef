#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/UiMetrics.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class TovakAudioProcessor;

/** Body and text colours of a module's on/off button. */
struct ModuleButtonColours
{
    juce::Colour body;
    juce::Colour text;
};

/** A switched-on module shows its colour as text over a faint body of the
    same colour; a switched-off one dim text over the plain panel colour. */
ModuleButtonColours moduleButtonColours (bool on, juce::Colour moduleColour);

/** The LOAD WAV button's text in the current language: what it does, or,
    once a custom impulse response has loaded, that it has. */
juce::String loadWavButtonText (bool impulseLoaded);

/** The combo items in English or Portuguese, in the order of the parameters'
    choices, so that item index k stands for choice k. */
juce::StringArray dnaTypeItemTexts (bool portuguese);
juce::StringArray cabinetItemTexts();
juce::StringArray octaveItemTexts (bool portuguese);

/** The DNA Lab: every setting behind the macro knobs in one panel over the
    body of the editor: DNA type, cabinet (built-in or a custom impulse file),
    the seven effect modules with their MIX knobs, the expert controls with
    the sub-octave choice, and the five-band EQ. Every control is bound to a
    processor parameter, so the panel keeps no sound state of its own and
    closing it changes nothing. Message thread only. */
class AdvancedDnaComponent : public juce::Component
{
public:
    explicit AdvancedDnaComponent (TovakAudioProcessor& processor);
    ~AdvancedDnaComponent() override = default;

    /** Restyles the module buttons and MIX knobs from the module switches and
        renews the DNA tooltip; the editor calls it every tick while the
        panel is shown. Only controls whose style changed are repainted. */
    void refreshModuleStates();

    /** Refills captions, button texts, combo items and help texts in the
        current language, keeping every selection and changing no parameter. */
    void refreshLanguage();

    /** Escape, with any modifiers, asks to close the panel; other keys go on to the editor. */
    bool keyPressed (const juce::KeyPress& key) override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The end of a LOAD WAV choice: a chosen impulse file is handed to the
        processor; a cancelled choice (an empty file), a missing file, a
        directory or a file the processor refuses change nothing. */
    void cabinetFileChosen (const juce::File& result);

    /** True from a LOAD WAV click until the chosen file has been handled. */
    bool isChoosingCabinetFile() const noexcept { return fileChooser != nullptr; }

    /** Called by CLOSE and by Escape; the editor sets it. */
    std::function<void()> onClose;

    static constexpr size_t numModules = 7;
    static constexpr size_t numExpertControls = 8;
    static constexpr size_t numEqBands = 5;

private:
    friend struct AdvancedDnaComponentTestAccess;

    void configureModule (size_t index, const juce::String& name, const char* onParameterId, const char* mixParameterId);
    void addExpertSlider (size_t index, const juce::String& caption, const char* parameterId);
    void addEqSlider (size_t index, const juce::String& caption, const char* parameterId);
    /** Shows a styled slider and its caption and binds the slider. */
    void addCaptionedSlider (juce::Slider& slider, juce::Label& caption, const juce::String& captionText,
                             juce::Justification justification,
                             std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                             const char* parameterId);
    /** Every control's help text in the current language. */
    void setHelpTexts();
    /** The help text of the DNA box and its caption: the selected type's. */
    void refreshDnaHelpText();
    void openCabinetChooser();

    void layOutHeader (int pad, int gap, int innerWidth, int headerHeight);
    void layOutModules (int pad);
    void layOutExpertControls (int pad);
    void layOutEqBands (int pad);
    void paintCards (juce::Graphics& g);

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    TovakAudioProcessor& processor;

    juce::ComboBox dnaTypeBox;
    juce::Label dnaTypeLabel;
    juce::ComboBox cabTypeBox;
    juce::Label cabTypeLabel;
    juce::TextButton loadWavButton { "LOAD WAV" };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TextButton closeButton { "CLOSE" };
    std::unique_ptr<ComboBoxAttachment> dnaTypeAttachment, cabTypeAttachment;

    std::array<juce::TextButton, numModules> moduleToggles;
    std::array<juce::Slider, numModules> mixKnobs;
    std::array<juce::Label, numModules> mixLabels;
    std::array<std::unique_ptr<ButtonAttachment>, numModules> toggleAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numModules> mixAttachments;

    std::array<juce::Slider, numExpertControls> expertSliders;
    std::array<juce::Label, numExpertControls> expertLabels;
    std::array<std::unique_ptr<SliderAttachment>, numExpertControls> expertAttachments;

    juce::ComboBox octaveBox;
    juce::Label octaveLabel;
    std::unique_ptr<ComboBoxAttachment> octaveAttachment;

    std::array<juce::Slider, numEqBands> eqSliders;
    std::array<juce::Label, numEqBands> eqLabels;
    std::array<std::unique_ptr<SliderAttachment>, numEqBands> eqAttachments;

    juce::Rectangle<float> modulesCardBounds, expertCardBounds, eqCardBounds;
    UiMetrics metrics = UiMetrics::forScale (1.0f);
    CachedPaintLayer cardsLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedDnaComponent)
};
