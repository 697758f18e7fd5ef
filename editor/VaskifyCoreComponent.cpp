/*
 * Keeps a reference to the audio processor; tick takes a float and does nothing.
 */
#include "VaskifyCoreComponent.h"

#include "TovakAudioProcessor.h"

VaskifyCoreComponent::VaskifyCoreComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void VaskifyCoreComponent::tick (float) {}
