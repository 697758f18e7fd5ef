/*
 * Keeps the processor reference the tuner panel is built around.
 */
#include "ChromaticTunerComponent.h"

#include "TovakAudioProcessor.h"

ChromaticTunerComponent::ChromaticTunerComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void ChromaticTunerComponent::syncFromState() {}
