#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** The output level the processor promises for an input at most full scale,
    checked by the sweep and long-run tests, the kept fuzz inputs and the state
    fuzz target alike: below +24 dBFS once the gain that the input and output
    trims add above 0 dB is divided out. Those trims reach +24 dB each by the
    player's deliberate choice, so legal settings can take the raw output
    beyond +24 dBFS. */
namespace output_bound
{
inline const float runawayLevel = std::pow (10.0f, 24.0f / 20.0f);

/** The gain the "input" and "output" trims add above 0 dB. */
inline float deliberateTrimGain (juce::AudioProcessorValueTreeState& parameters)
{
    const auto gainAbove0dB = [&] (const char* id)
    {
        return juce::Decibels::decibelsToGain (juce::jmax (0.0f, parameters.getRawParameterValue (id)->load()));
    };

    return gainAbove0dB ("input") * gainAbove0dB ("output");
}
} // namespace output_bound
