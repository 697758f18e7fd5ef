#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Property and child names of the processor's state tree ("TOVAK"). The
    parameters themselves are JUCE's "PARAM" children. */
namespace StateKeys
{
inline const juce::Identifier schemaVersion { "schemaVersion" };
inline const juce::Identifier mixLawVersion { "mixLawVersion" };
inline const juce::Identifier learnedProfileReady { "learnedProfileReady" };
inline const juce::Identifier learnedDynamicRange { "learnedDynamicRange" };
inline const juce::Identifier learnedNoiseFloor { "learnedNoiseFloor" };
inline const juce::Identifier vaskifyEnabled { "vaskifyEnabled" };
inline const juce::Identifier vaskifyBlendBeforeBypass { "vaskifyBlendBeforeBypass" };
inline const juce::Identifier cabCustomPath { "cabCustomPath" };
inline const juce::Identifier activeCognitiveSnapshot { "activeCognitiveSnapshot" };
inline const juce::Identifier uiLanguage { "uiLanguage" };
inline const juce::Identifier uiTooltipsEnabled { "uiTooltipsEnabled" };
inline const juce::Identifier uiTunerDisplayEnabled { "uiTunerDisplayEnabled" };

/** "learnedBand0" .. "learnedBand4". */
inline juce::Identifier learnedBand (int index) { return "learnedBand" + juce::String (index); }

inline const juce::Identifier cognitiveSnapshots { "CognitiveSnapshots" };
inline const juce::Identifier snapshot { "Snapshot" };
inline const juce::Identifier slot { "slot" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier capturedAt { "capturedAt" };
inline const juce::Identifier lowFocus { "lowFocus" };
inline const juce::Identifier stability { "stability" };
inline const juce::Identifier noiseFloor { "noiseFloor" };
inline const juce::Identifier pitch { "pitch" };

/** Every property name above, the five learned bands included: the processor
    and the editor write no others into the tree (besides the parameters' ids
    as snapshot properties). Add each new name here too. */
inline juce::Array<juce::Identifier> allPropertyNames()
{
    juce::Array<juce::Identifier> names { schemaVersion, mixLawVersion, learnedProfileReady, learnedDynamicRange,
                                          learnedNoiseFloor, vaskifyEnabled, vaskifyBlendBeforeBypass, cabCustomPath,
                                          activeCognitiveSnapshot, uiLanguage, uiTooltipsEnabled, uiTunerDisplayEnabled,
                                          slot, name, capturedAt, lowFocus, stability, noiseFloor, pitch };

    for (int band = 0; band < 5; ++band)
        names.add (learnedBand (band));

    return names;
}

inline constexpr int currentSchemaVersion = 4;
inline constexpr int currentMixLawVersion = 2;
} // namespace StateKeys
