/*
 * Saturates up to two channels with a crossover drive: a one-pole low band is split off, the full
 * band and the high band each pass through tanh and an optional second tanh stage, and blend
 * chooses between them before a dry/wet mix. A DC blocker near 4.5 Hz follows. Its state and the
 * low-band state are kept per channel. prepare sets sampleRate and zeroes that state before
 * process runs.
 */
#include "DriveModule.h"
#include "FastMath.h"
#include "ModuleMath.h"

#include <cstring>

void DriveModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    reset();
}

void DriveModule::reset() noexcept
{
    splitLowState.fill (0.0f);
    dcIn.fill (0.0f);
    dcOut.fill (0.0f);
}

// Each setter clamps its input; a drive of at least 1 means the tanh stages never attenuate small
// signals.
void DriveModule::setDrive (float gain) noexcept            { driveGain = juce::jlimit (1.0f, 32.0f, gain); }
void DriveModule::setCharacter (float amount) noexcept      { character = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setMix (float amount) noexcept            { mix = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setBlend (float amount) noexcept          { blendAmount = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setSplitFrequency (float hz) noexcept     { splitFrequency = juce::jlimit (45.0f, 500.0f, hz); }
void DriveModule::setOutputGain (float gain) noexcept       { outputGain = juce::jlimit (0.0f, 2.0f, gain); }

void DriveModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // Below the mix floor the buffer is left untouched and the filter states keep their values.
    if (numSamples < 1 || numChannels < 1 || mix <= 0.00001f)
        return;

    const auto split = module_math::onePoleFactor (splitFrequency, sampleRate);
    const auto pole = (float) std::exp (-juce::MathConstants<double>::twoPi * 4.5 / sampleRate);
    // character 0 weights the second stage by 0, so only the first tanh is heard; character 0.5
    // gives this stage a gain of 6.
    const auto secondStageGain = 10.0f * character + 1.0f;

    // In LIVE and HYBRID both channels often arrive identical, with identical
    // filter states: the second channel is then a copy of the first.
    const auto sameChannels = numChannels == 2 && splitLowState[0] == splitLowState[1] && dcIn[0] == dcIn[1]
                              && dcOut[0] == dcOut[1]
                              && std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t) numSamples) == 0;

    for (int c = 0; c < (sameChannels ? 1 : numChannels); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto& low = splitLowState[(size_t) c];
        auto& previousIn = dcIn[(size_t) c];
        auto& previousOut = dcOut[(size_t) c];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            low += (x - low) * split;

            const auto fullBand = fast_math::tanh (x * driveGain);
            const auto highBand = fast_math::tanh ((x - low) * driveGain);
            const auto fullBand2 = fullBand + (fast_math::tanh (secondStageGain * fullBand) - fullBand) * character;
            const auto highBand2 = highBand + (fast_math::tanh (secondStageGain * highBand) - highBand) * character;

            // blend 0 keeps the full-band saturation; blend 1 uses the saturated highs plus the
            // clean low band.
            const auto wet = (fullBand2 + ((highBand2 + low) - fullBand2) * blendAmount) * outputGain;
            const auto y = x + (wet - x) * mix;

            // One-pole DC blocker; at 48 kHz the pole is about 0.99941.
            const auto out = y - previousIn + pole * previousOut;
            previousIn = y;
            previousOut = out;
            samples[i] = out;
        }
    }

    // Copying the states keeps the next block's equality test able to match again.
    if (sameChannels)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
        splitLowState[1] = splitLowState[0];
        dcIn[1] = dcIn[0];
        dcOut[1] = dcOut[0];
    }
}
