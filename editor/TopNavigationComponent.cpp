/*
 * Constructs the top navigation bar, keeping a reference to the processor.
 */
#include "TopNavigationComponent.h"

#include "TovakAudioProcessor.h"

TopNavigationComponent::TopNavigationComponent (TovakAudioProcessor& p) : audioProcessor (p) {}
