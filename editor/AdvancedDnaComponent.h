#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TovakAudioProcessor;

// Skeleton: the panel's shape is fixed here so the editor can mount it; its
// drawing and behaviour come with the panel's own work.
class AdvancedDnaComponent : public juce::Component
{
public:
    explicit AdvancedDnaComponent (TovakAudioProcessor& processor);
    void refreshModuleStates();
    void refreshLanguage();
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<void()> onClose;

private:
    TovakAudioProcessor& audioProcessor;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedDnaComponent)
};
