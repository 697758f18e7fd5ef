#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TovakAudioProcessor;

// Skeleton: the panel's shape is fixed here so the editor can mount it; its
// drawing and behaviour come with the panel's own work.
class ChromaticTunerComponent : public juce::Component
{
public:
    explicit ChromaticTunerComponent (TovakAudioProcessor& processor);
    void syncFromState();

private:
    TovakAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromaticTunerComponent)
};
