/*
 * Constructs the instrument profile panel, keeping a reference to the processor.
 */
#include "InstrumentProfileComponent.h"

#include "TovakAudioProcessor.h"

InstrumentProfileComponent::InstrumentProfileComponent (TovakAudioProcessor& p) : audioProcessor (p) {}
