/*
 * Constructs the footer status panel, keeping a reference to the processor.
 */
#include "FooterStatusComponent.h"

#include "TovakAudioProcessor.h"

FooterStatusComponent::FooterStatusComponent (TovakAudioProcessor& p) : audioProcessor (p) {}
