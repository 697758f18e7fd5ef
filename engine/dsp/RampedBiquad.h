#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A biquad with juce::IIRFilter's arithmetic (transposed direct form II,
    coefficients normalised by a0, states below 1e-8 snapped to zero after
    each block), whose coefficients can also move sample by sample from one
    set to another: a filter whose setting glides changes without a step.
    Audio thread only; it takes no lock. */
class RampedBiquad
{
public:
    void reset() noexcept { v1 = v2 = 0.0f; }

    void setCoefficients (const juce::IIRCoefficients& newCoefficients) noexcept { coefficients = newCoefficients; }
    const juce::IIRCoefficients& getCoefficients() const noexcept { return coefficients; }

    /** Filters numSamples in place with the current coefficients. */
    void process (float* samples, int numSamples) noexcept
    {
        const auto* c = coefficients.coefficients;
        const auto c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
        auto lv1 = v1, lv2 = v2;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto in = samples[i];
            const auto out = c0 * in + lv1;
            samples[i] = out;
            lv1 = c1 * in - c3 * out + lv2;
            lv2 = c2 * in - c4 * out;
        }

        store (lv1, lv2);
    }

    /** Filters numSamples in place while the coefficients move in a straight
        line from the current ones to 'next', reached at the last sample;
        they are the current ones after. */
    void processMovingTo (float* samples, int numSamples, const juce::IIRCoefficients& next) noexcept
    {
        float c[5], step[5];

        for (int k = 0; k < 5; ++k)
        {
            c[k] = coefficients.coefficients[k];
            step[k] = (next.coefficients[k] - c[k]) / (float) juce::jmax (numSamples, 1);
        }

        auto lv1 = v1, lv2 = v2;

        for (int i = 0; i < numSamples; ++i)
        {
            for (int k = 0; k < 5; ++k)
                c[k] += step[k];

            const auto in = samples[i];
            const auto out = c[0] * in + lv1;
            samples[i] = out;
            lv1 = c[1] * in - c[3] * out + lv2;
            lv2 = c[2] * in - c[4] * out;
        }

        store (lv1, lv2);
        coefficients = next;
    }

private:
    void store (float lv1, float lv2) noexcept
    {
        JUCE_SNAP_TO_ZERO (lv1);
        JUCE_SNAP_TO_ZERO (lv2);
        v1 = lv1;
        v2 = lv2;
    }

    juce::IIRCoefficients coefficients;
    float v1 = 0.0f, v2 = 0.0f;
};
