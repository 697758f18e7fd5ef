/*
 * Builds the panel around the processor it was given and lets Escape close it through onClose,
 * consuming the key even when no callback is set.
 */
#include "AdvancedDnaComponent.h"

#include "TovakAudioProcessor.h"

AdvancedDnaComponent::AdvancedDnaComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void AdvancedDnaComponent::refreshModuleStates() {}
void AdvancedDnaComponent::refreshLanguage() {}

bool AdvancedDnaComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}
