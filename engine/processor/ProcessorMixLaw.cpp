#include "engine/processor/TovakAudioProcessor.h"
#include "engine/core/MixLaw.h"
#include "engine/dsp/FloatCompare.h"

#include <cstring>

namespace
{
constexpr float octaveRatios[3] { 0.25f, 0.5f, 2.0f };
constexpr float moduleNeutrals[TovakAudioProcessor::numModules] { 0.42f, 0.52f, 0.38f, 0.34f, 0.34f, 0.25f, 0.58f };

/** The fields of the record that glide besides the eight amounts (which
    smoothedAmounts carries, from zero after a prepare). The engine index
    changes at once (the engine core crossfades), and so do the two frequency
    ratios: the octaver and the synth layer glide to a new pitch themselves. */
constexpr float ModuleSettings::* glidingFields[] {
    &ModuleSettings::texture, &ModuleSettings::weight, &ModuleSettings::motion, &ModuleSettings::chaos,
    &ModuleSettings::space, &ModuleSettings::driveCharacter, &ModuleSettings::makeupGain, &ModuleSettings::driveGain,
    &ModuleSettings::driveBlend, &ModuleSettings::filterBase, &ModuleSettings::filterDepth, &ModuleSettings::filterResonance,
    &ModuleSettings::chorusRateHz, &ModuleSettings::chorusDepthMs, &ModuleSettings::synthSaw, &ModuleSettings::synthSecondHarmonic,
    &ModuleSettings::synthLowPassHz, &ModuleSettings::spaceTimeMs, &ModuleSettings::spaceFeedback, &ModuleSettings::spaceWidth
};

int readIndex (const std::atomic<float>* parameter, int highest) noexcept
{
    return juce::jlimit (0, highest, (int) parameter->load());
}
} // namespace

bool TovakAudioProcessor::isNoteValid() const noexcept
{
    return inputLevelDb.load() > -66.0f && smoothedPitchHz > 28.0f && validPitchCount >= 2;
}

float TovakAudioProcessor::getModuleAmount (const juce::String& switchId, const juce::String& mixId, float base, float neutral) const
{
    return mix_law::moduleAmount (parameters.getRawParameterValue (switchId)->load(),
                                  parameters.getRawParameterValue (mixId)->load(), base, neutral);
}

void TovakAudioProcessor::updateGesture (bool isZander, bool noteValid) noexcept
{
    // nearbyint rounds halves to even under the default rounding mode.
    const auto note = smoothedPitchHz > 20.0f ? (int) std::nearbyint (12.0 * std::log2 (smoothedPitchHz / 440.0) + 69.0) : -1;

    if (isZander && noteValid && ! (lastNoteGate && note == lastMidiNote))
    {
        lastMidiNote = note;
        lastNoteGate = true;
        gestureSeed = mix_law::nextGestureSeed (gestureSeed, note);
        gestureRandom = mix_law::gestureDraw (gestureSeed);
        return;
    }

    lastNoteGate = noteValid;
}

ModuleSettings TovakAudioProcessor::computeModuleSettings (int numSamples) noexcept
{
    const auto engine = readIndex (mixParameters.engine, mix_law::numEngines - 1);
    updateGesture (engine == 2, isNoteValid());

    MixLawInputs in;
    in.texture = mixParameters.texture->load();
    in.weight = mixParameters.weight->load();
    in.motion = mixParameters.motion->load();
    in.chaos = mixParameters.chaos->load();
    in.space = mixParameters.space->load();
    in.gestureRandom = gestureRandom;
    in.trackingStability = trackingStability.load();
    in.profileReady = profileReady.load();

    for (size_t band = 0; band < in.liveBands.size(); ++band)
        in.liveBands[band] = liveBands[band].load();

    float cabinetBase = 0.0f;
    auto settings = mix_law::engineValues (engine, in, cabinetBase);
    settings.octaveRatio = octaveRatios[readIndex (mixParameters.octave, 2)];
    mix_law::applyDna (settings, readIndex (mixParameters.dnaType, mix_law::numDnaTypes - 1), in.texture);
    settings.octaverAmount = juce::jmax (mixParameters.submix->load() * 0.45f, settings.octaverAmount);

    const float bases[numModules] { settings.octaverAmount, settings.driveAmount, settings.filterAmount, settings.chorusAmount,
                                    settings.synthLayerAmount, settings.spaceAmount, cabinetBase };
    float targets[numModules + 1];

    for (int i = 0; i < numModules; ++i)
        targets[i] = mix_law::moduleAmount (mixParameters.moduleOn[(size_t) i]->load(), mixParameters.moduleMix[(size_t) i]->load(),
                                            bases[i], moduleNeutrals[i]);

    targets[numModules] = mixParameters.blend->load();

    // Every setting glides with the same 55 ms one-pole from block to block:
    // the amounts from zero after a prepare, the others from their first
    // values. Inside a block, each consumer moves across it.
    const auto k = mixLawGlide (numSamples, currentSampleRate);

    for (int i = 0; i <= numModules; ++i)
        smoothedAmounts[i] = setting_glide::toward (smoothedAmounts[i], targets[i], k);

    // Held settings at rest (nearly every block) cost one comparison.
    const auto sameTargets = settingsGliding && std::memcmp (&settings, &glidingTargets, sizeof (ModuleSettings)) == 0;

    if (! (sameTargets && settingsAtRest))
    {
        glidingTargets = settings;
        settingsAtRest = true;

        for (auto field : glidingFields)
        {
            auto& glided = glidingSettings.*field;
            glided = settingsGliding ? setting_glide::toward (glided, settings.*field, k) : settings.*field;
            settingsAtRest = settingsAtRest && float_compare::exactlyEqual (glided, settings.*field);
            settings.*field = glided;
        }

        settingsGliding = true;
    }

    settings.octaverAmount = smoothedAmounts[0];
    settings.driveAmount = smoothedAmounts[1];
    settings.filterAmount = smoothedAmounts[2];
    settings.chorusAmount = smoothedAmounts[3];
    settings.synthLayerAmount = smoothedAmounts[4];
    settings.spaceAmount = smoothedAmounts[5];
    settings.cabAmount = smoothedAmounts[6];
    settings.blend = smoothedAmounts[7];
    return settings;
}
