/*
 * Runs the envelope filter over the first two channels. A peak follower tracks the mono input
 * level sample by sample. Every updateInterval samples the envelope is mapped onto an exponential
 * cutoff between the lowest and highest frequencies, and new state-variable coefficients are
 * computed. Between updates both channels run with fixed coefficients and are crossfaded with the
 * dry input by the mix. The countdown and the envelope carry over between blocks, so updates keep
 * their spacing across block boundaries.
 */
#include "engine/modules/FilterModule.h"
#include "engine/dsp/ModuleMath.h"

void FilterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    updateCoefficients (true);
    reset();
}

void FilterModule::reset() noexcept
{
    envelope = 0.0f;
    // A countdown of 0 makes the first sample of the next block recompute the cutoff, since the
    // pre-decrement in process takes it below 1.
    updateCountdown = 0;

    integrator1.fill (0.0f);
    integrator2.fill (0.0f);

    for (auto* ramp : { &baseRamp, &depthRamp, &sensitivityRamp, &lowestRamp, &highestRamp, &resonanceRamp, &mixRamp })
        ramp->forget();
}

void FilterModule::updateCoefficients (bool cutoffMoved) noexcept
{
    // The tangent is taken only when the cutoff has moved.
    const auto g = cutoffMoved ? module_math::stateVariableG (cutoffHz, sampleRate) : filter.g;
    // With cutoffMoved false, the g already in the coefficients is reused. process relies on this
    // at a block's start, where only filterResonance has been refreshed.
    filter = module_math::stateVariableCoefficients (g, filterResonance);
}

void FilterModule::setBase (float position) noexcept        { base = juce::jlimit (0.0f, 1.0f, position); }
void FilterModule::setDepth (float amount) noexcept         { depth = juce::jlimit (-1.0f, 1.0f, amount); }
void FilterModule::setSensitivity (float amount) noexcept   { sensitivity = juce::jlimit (0.25f, 24.0f, amount); }
void FilterModule::setResonance (float amount) noexcept     { resonance = juce::jlimit (0.0f, 1.0f, amount); }
void FilterModule::setMix (float amount) noexcept           { mix = juce::jlimit (0.0f, 1.0f, amount); }
void FilterModule::setType (int mode) noexcept              { filterMode = mode != 0 ? 1 : 0; }

void FilterModule::setRange (float lowestHz, float highestHz) noexcept
{
    minFrequency = juce::jlimit (30.0f, 5000.0f, lowestHz);
    // The highest is clamped after the lowest, so it stays at least 20 Hz above it: lowest 5000
    // and highest 4000 are stored as 5000 and 5020.
    maxFrequency = juce::jlimit (minFrequency + 20.0f, 12000.0f, highestHz);
}

float FilterModule::cutoffForEnvelope (float envelopeValue) const noexcept
{
    return cutoffFor (envelopeValue, { base, depth, sensitivity, minFrequency, maxFrequency });
}

float FilterModule::cutoffFor (float envelopeValue, const Sweep& sweep) const noexcept
{
    // Both ends stay at or below 0.45 x fs: at a low sample rate the lowest
    // frequency itself can lie above that, and the filter would turn unstable.
    const auto top = juce::jmin (sweep.highest, (float) (0.45 * sampleRate));
    const auto bottom = juce::jmin (sweep.lowest, top);
    // 1 - e^(-envelope x sensitivity) rises from 0 toward 1. For example, envelope 0.25,
    // sensitivity 4, depth 0.55 and base 0.25 give 0.632 x 0.55 + 0.25 ≈ 0.598.
    const auto position = juce::jlimit (0.0f, 1.0f, (1.0f - std::exp (-envelopeValue * sweep.sensitivity)) * sweep.depth + sweep.base);
    // Position 0 gives the bottom and 1 the top; with 90 and 2200 Hz, position 0.5 gives 90 x sqrt
    // (24.4) ≈ 445 Hz.
    return bottom * std::pow (top / bottom, position);
}

void FilterModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples < 1 || numChannels < 1)
        return;

    const auto ramps = { &baseRamp, &depthRamp, &sensitivityRamp, &lowestRamp, &highestRamp, &resonanceRamp, &mixRamp };
    baseRamp.set (base);
    depthRamp.set (depth);
    sensitivityRamp.set (sensitivity);
    lowestRamp.set (minFrequency);
    highestRamp.set (maxFrequency);
    resonanceRamp.set (resonance);
    mixRamp.set (mix);

    // Dry through the whole block.
    if (mixRamp.staysAtOrBelow (0.00001f))
    {
        SettingRamp::finishAll (ramps);
        return;
    }

    // Only the sweep and resonance ramps decide, at each update, between course values and held
    // settings; the mix is followed separately by mixMoves.
    const auto sweepMoves = SettingRamp::anyMoving ({ &baseRamp, &depthRamp, &sensitivityRamp, &lowestRamp, &highestRamp, &resonanceRamp });
    const SettingRamp::Course sweep[] { baseRamp.course (numSamples), depthRamp.course (numSamples), sensitivityRamp.course (numSamples),
                                        lowestRamp.course (numSamples), highestRamp.course (numSamples) };
    const auto resonanceCourse = resonanceRamp.course (numSamples);

    const auto bandPass = filterMode != 0;
    // Resonance 0..1 maps to 0.25..0.97. The ramp's start value serves until the block's first
    // update, and the cutoff's g is kept from the previous block.
    filterResonance = resonanceRamp.getStart() * 0.72f + 0.25f;
    updateCoefficients (false);

    const auto attack = module_math::timeFactor (3.0, sampleRate);
    const auto release = module_math::timeFactor (85.0, sampleRate);
    const auto outputGain = bandPass ? 1.65f : 1.0f;
    const auto mixCourse = mixRamp.course (numSamples);
    const auto mixMoves = mixRamp.isMoving();

    auto* channels = buffer.getArrayOfWritePointers();

    // module_math::monoMagnitude's result, with its division by the channel
    // count (1 or 2) as the exact multiplication: the envelope's inner step.
    const auto* first = channels[0];
    const auto* last = channels[numChannels - 1];
    const auto half = numChannels > 1 ? 0.5f : 1.0f;
    const auto magnitude = [first, last, half, numChannels] (int index)
    {
        return std::abs ((numChannels > 1 ? first[index] + last[index] : first[index]) * half);
    };

    for (int i = 0; i < numSamples;)
    {
        // The envelope steps ahead over the samples that share one cutoff (it
        // reads the input, which the filter below then overwrites), and the
        // filter runs over them with constant coefficients.
        envelope = module_math::followPeak (envelope, magnitude (i), attack, release);

        if (--updateCountdown < 1)
        {
            updateCountdown = updateInterval;

            if (sweepMoves)
            {
                filterResonance = resonanceCourse.at (i) * 0.72f + 0.25f;
                // While the sweep moves, its settings at sample i come from the courses, so it
                // reaches its targets in steps of updateInterval samples.
                cutoffHz = cutoffFor (envelope, { sweep[0].at (i), sweep[1].at (i), sweep[2].at (i), sweep[3].at (i), sweep[4].at (i) });
            }
            else
            {
                cutoffHz = cutoffForEnvelope (envelope);
            }

            updateCoefficients (true);
        }

        // After a reset to 8 at sample i, run is 8 and covers i..i + 7. A run cut short at the
        // block's end leaves the rest of the countdown for the next block.
        const auto run = juce::jmin (updateCountdown, numSamples - i);

        // The envelope takes in the rest of the run now, before the filter overwrites those
        // samples in place; each step counts the countdown down once more.
        for (int j = i + 1; j < i + run; ++j)
        {
            envelope = module_math::followPeak (envelope, magnitude (j), attack, release);
            --updateCountdown;
        }

        const auto step = [&] (float x, float& s1, float& s2, float mixHere)
        {
            auto bandOut = 0.0f;
            const auto lowOut = module_math::stateVariableStep (x, s1, s2, filter.g, filter.r2, filter.h, bandOut);
            const auto y = (bandPass ? bandOut : lowOut) * outputGain;
            return x + (y - x) * mixHere;
        };

        // Both channels in one loop: their recurrences overlap in the processor.
        auto* left = channels[0];
        auto* right = channels[numChannels - 1];
        auto leftS1 = integrator1[0], leftS2 = integrator2[0];
        auto rightS1 = integrator1[1], rightS2 = integrator2[1];

        renderMovingOrHeld (mixMoves, [&] (auto moving)
        {
            for (int j = i; j < i + run; ++j)
            {
                const auto mixHere = rampValue (moving, mixCourse, j);
                left[j] = step (left[j], leftS1, leftS2, mixHere);

                if (numChannels > 1)
                    right[j] = step (right[j], rightS1, rightS2, mixHere);
            }
        });

        integrator1 = { leftS1, rightS1 };
        integrator2 = { leftS2, rightS2 };

        i += run;
    }

    SettingRamp::finishAll (ramps);
}
