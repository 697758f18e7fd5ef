#include "engine/modules/DriveModule.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/VectorClones.h"

#include <algorithm>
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
    dryShare = 0.0f;
    idle = false;

    for (auto* ramp : { &driveRamp, &characterRamp, &blendRamp, &outputGainRamp, &mixRamp })
        ramp->forget();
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
    float driveGain, character, blendAmount, outputGain, mix;
};

// The saturation and the mixes of 'length' samples, given the split's low band
// of each: no state, so the compiler vectorises it (the AVX2 clone without FMA
// rounds exactly as the plain one). While the settings move, each sample
// takes its own: start + step x (i + 1).
template <bool moving>
VELMORA_AVX2_CLONES void shape (const float* input, const float* lowBand, float* output, int length,
                                const Shaping& start, const Shaping& step) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto x = input[i];
        const auto low = lowBand[i];
        const auto at = [i, &step] (float first, float Shaping::* field) { return moving ? first + step.*field * (float) (i + 1) : first; };
        const auto driveGain = at (start.driveGain, &Shaping::driveGain);
        const auto character = at (start.character, &Shaping::character);
        const auto secondStageGain = 10.0f * character + 1.0f;

        const auto fullBand = fast_math::tanh (x * driveGain);
        const auto highBand = fast_math::tanh ((x - low) * driveGain);
        const auto fullBand2 = fullBand + (fast_math::tanh (secondStageGain * fullBand) - fullBand) * character;
        const auto highBand2 = highBand + (fast_math::tanh (secondStageGain * highBand) - highBand) * character;

        const auto wet = (fullBand2 + ((highBand2 + low) - fullBand2) * at (start.blendAmount, &Shaping::blendAmount))
                         * at (start.outputGain, &Shaping::outputGain);
        output[i] = x + (wet - x) * at (start.mix, &Shaping::mix);
    }
}
} // namespace

void DriveModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1)
        return;

    const auto ramps = { &driveRamp, &characterRamp, &blendRamp, &outputGainRamp, &mixRamp };
    driveRamp.set (driveGain);
    characterRamp.set (character);
    blendRamp.set (blendAmount);
    outputGainRamp.set (outputGain);
    mixRamp.set (mix);

    // At a silent mix the module hands over to the dry input (its DC blocker
    // shifts even a dry signal a little), then passes the input untouched;
    // coming back, it takes the handover back, its filters starting from the input.
    const auto silent = mixRamp.staysAtOrBelow (0.00001f);

    if (silent && idle)
    {
        SettingRamp::finishAll (ramps);
        return;
    }

    const auto resuming = idle;
    idle = false;
    const auto handoverStep = (float) (1.0 / juce::jmax (1.0, handoverSeconds * sampleRate)) * (silent ? 1.0f : -1.0f);
    const auto dryShareStart = dryShare;
    const auto dryShareAt = [dryShareStart, handoverStep] (int sample)
    {
        return juce::jlimit (0.0f, 1.0f, dryShareStart + handoverStep * (float) (sample + 1));
    };
    const auto handingOver = dryShareStart > 0.0f || silent;

    const auto split = module_math::onePoleFactor (splitFrequency, sampleRate);
    const auto pole = (float) std::exp (-juce::MathConstants<double>::twoPi * 4.5 / sampleRate);
    const auto moving = SettingRamp::anyMoving (ramps);

    const Shaping step { driveRamp.stepOver (numSamples), characterRamp.stepOver (numSamples), blendRamp.stepOver (numSamples),
                         outputGainRamp.stepOver (numSamples), mixRamp.stepOver (numSamples) };
    const auto shapingAt = [&] (int sample)
    {
        const auto n = (float) sample;
        return Shaping { driveRamp.getStart() + step.driveGain * n, characterRamp.getStart() + step.character * n,
                         blendRamp.getStart() + step.blendAmount * n, outputGainRamp.getStart() + step.outputGain * n,
                         mixRamp.getStart() + step.mix * n };
    };

    // In LIVE and HYBRID both channels often arrive identical, with identical
    // filter states: the second channel is then a copy of the first.
    const auto sameChannels = numChannels == 2 && float_compare::exactlyEqual (splitLowState[0], splitLowState[1])
                              && float_compare::exactlyEqual (dcIn[0], dcIn[1])
                              && float_compare::exactlyEqual (dcOut[0], dcOut[1])
                              && std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t) numSamples) == 0;

    float lowBand[chunkLength];
    float shaped[chunkLength];
    float input[chunkLength];

    for (int c = 0; c < (sameChannels ? 1 : numChannels); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        if (resuming)
        {
            // As if the filters had followed the input: the split at the
            // input, the DC blocker passing the first sample through.
            splitLowState[(size_t) c] = samples[0];
            dcIn[(size_t) c] = dcOut[(size_t) c] = samples[0];
        }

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

            if (handingOver)
                std::copy (chunk, chunk + length, input);

            if (moving)
                shape<true> (chunk, lowBand, shaped, length, shapingAt (start), step);
            else
                shape<false> (chunk, lowBand, shaped, length, shapingAt (0), step);

            for (int i = 0; i < length; ++i)
            {
                const auto out = shaped[i] - previousIn + pole * previousOut;
                previousIn = shaped[i];
                previousOut = out;
                chunk[i] = out;
            }

            if (handingOver)
                for (int i = 0; i < length; ++i)
                    chunk[i] += (input[i] - chunk[i]) * dryShareAt (start + i);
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

    dryShare = dryShareAt (numSamples - 1);
    idle = silent && dryShare >= 1.0f;

    SettingRamp::finishAll (ramps);
}
