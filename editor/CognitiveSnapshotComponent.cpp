/*
 * Constructs the snapshot panel bound to the processor it was given, held by reference.
 */
#include "CognitiveSnapshotComponent.h"

#include "TovakAudioProcessor.h"

CognitiveSnapshotComponent::CognitiveSnapshotComponent (TovakAudioProcessor& p) : audioProcessor (p) {}

void CognitiveSnapshotComponent::refreshSlots() {}
void CognitiveSnapshotComponent::refreshLanguage() {}
