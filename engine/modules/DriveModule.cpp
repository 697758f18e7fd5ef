#include "engine/modules/DriveModule.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/VectorClones.h"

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

void DriveModule::setDrive (float gain) noexcept            { driveGain = juce::jlimit (1.0f, 32.0f, gain); }
void DriveModule::setCharacter (float amount) noexcept      { character = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setMix (float amount) noexcept            { mix = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setBlend (float amount) noexcept          { blendAmount = juce::jlimit (0.0f, 1.0f, amount); }
void DriveModule::setSplitFrequency (float hz) noexcept     { splitFrequency = juce::jlimit (45.0f, 500.0f, hz); }
void DriveModule::setOutputGain (float gain) noexcept       { outputGain = juce::jlimit (0.0f, 2.0f, gain); }

namespace
{
// Samples per pass: the serial filters and the vectorised saturation trade
// their results through stack arrays of this length.
constexpr int chunkLength = 64;

struct Shaping
{
    float driveGain, secondStageGain, character, blendAmount, outputGain, mix;
};

// The saturation and the mixes of 'length' samples, given the split's low band
// of each: no state, so the compiler vectorises it (the AVX2 clone without FMA
// rounds exactly as the plain one).
VELMORA_AVX2_CLONES void shape (const float* input, const float* lowBand, float* output, int length, const Shaping& s) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto x = input[i];
        const auto low = lowBand[i];

        const auto fullBand = fast_math::tanh (x * s.driveGain);
        const auto highBand = fast_math::tanh ((x - low) * s.driveGain);
        const auto fullBand2 = fullBand + (fast_math::tanh (s.secondStageGain * fullBand) - fullBand) * s.character;
        const auto highBand2 = highBand + (fast_math::tanh (s.secondStageGain * highBand) - highBand) * s.character;

        const auto wet = (fullBand2 + ((highBand2 + low) - fullBand2) * s.blendAmount) * s.outputGain;
        output[i] = x + (wet - x) * s.mix;
    }
}
} // namespace

void DriveModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1 || mix <= 0.00001f)
        return;

    const auto split = module_math::onePoleFactor (splitFrequency, sampleRate);
    const auto pole = (float) std::exp (-juce::MathConstants<double>::twoPi * 4.5 / sampleRate);
    const Shaping shaping { driveGain, 10.0f * character + 1.0f, character, blendAmount, outputGain, mix };

    // In LIVE and HYBRID both channels often arrive identical, with identical
    // filter states: the second channel is then a copy of the first.
    const auto sameChannels = numChannels == 2 && float_compare::exactlyEqual (splitLowState[0], splitLowState[1])
                              && float_compare::exactlyEqual (dcIn[0], dcIn[1])
                              && float_compare::exactlyEqual (dcOut[0], dcOut[1])
                              && std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t) numSamples) == 0;

    float lowBand[chunkLength];
    float shaped[chunkLength];

    for (int c = 0; c < (sameChannels ? 1 : numChannels); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto low = splitLowState[(size_t) c];
        auto previousIn = dcIn[(size_t) c];
        auto previousOut = dcOut[(size_t) c];

        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const auto length = juce::jmin (chunkLength, numSamples - start);
            auto* chunk = samples + start;

            for (int i = 0; i < length; ++i)
            {
                low += (chunk[i] - low) * split;
                lowBand[i] = low;
            }

            shape (chunk, lowBand, shaped, length, shaping);

            for (int i = 0; i < length; ++i)
            {
                const auto out = shaped[i] - previousIn + pole * previousOut;
                previousIn = shaped[i];
                previousOut = out;
                chunk[i] = out;
            }
        }

        splitLowState[(size_t) c] = low;
        dcIn[(size_t) c] = previousIn;
        dcOut[(size_t) c] = previousOut;
    }

    if (sameChannels)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
        splitLowState[1] = splitLowState[0];
        dcIn[1] = dcIn[0];
        dcOut[1] = dcOut[0];
    }
}
