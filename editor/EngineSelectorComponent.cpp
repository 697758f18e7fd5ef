/*
 * Builds the engine selector panel around a reference to the audio processor.
 */
#include "EngineSelectorComponent.h"

#include "TovakAudioProcessor.h"

EngineSelectorComponent::EngineSelectorComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void EngineSelectorComponent::refresh() {}
void EngineSelectorComponent::refreshLanguage() {}
