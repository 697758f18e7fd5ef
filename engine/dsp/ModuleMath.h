#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Small helpers shared by the effect modules. */
namespace module_math
{
/** Per-sample smoothing factor of a time constant: exp (-1 / max (T x fs / 1000, 1)),
    T in milliseconds, fs in Hz. 0 follows at once, values near 1 follow slowly. */
inline float timeFactor (double milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / juce::jmax (milliseconds * sampleRate / 1000.0, 1.0));
}

/** Coefficient of a one-pole low-pass at frequency f: 1 - exp (-2 pi f / fs). */
inline float onePoleFactor (double frequency, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * frequency / sampleRate));
}

/** Brings a phase in radians into [0, 2 pi). */
inline double wrapPhase (double phase) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    // The oscillators step by less than 2 pi: the usual cases need no division.
    if (phase >= 0.0 && phase < twoPi)
        return phase;

    if (phase >= twoPi && phase < 2.0 * twoPi)
        return phase - twoPi;

    return phase - twoPi * std::floor (phase / twoPi);
}

/** The coefficients of a topology-preserving state-variable filter, with the
    arithmetic of juce::dsp::StateVariableTPTFilter: g = tan (pi fc / fs),
    r2 = 1 / resonance and h = 1 / (1 + r2 g + g^2). */
struct StateVariableCoefficients
{
    float g, r2, h;
};

inline StateVariableCoefficients stateVariableCoefficients (float g, float resonance) noexcept
{
    const auto r2 = (float) (1.0 / resonance);
    return { g, r2, (float) (1.0 / (1.0 + r2 * g + g * g)) };
}

inline float stateVariableG (double cutoffHz, double sampleRate) noexcept
{
    return (float) std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
}

/** One step of that filter on its states s1 and s2, for one signal (float) or
    several side by side (SIMD lanes): returns the low-pass output and writes
    the band-pass output to 'band'. */
template <typename Value>
inline Value stateVariableStep (Value x, Value& s1, Value& s2, Value g, Value r2, Value h, Value& band) noexcept
{
    const auto high = h * (x - s1 * (g + r2) - s2);
    band = high * g + s1;
    s1 = high * g + band;
    const auto low = band * g + s2;
    s2 = band * g + low;
    return low;
}

/** |mean| of the first 'numChannels' channels at one sample: what the level followers see. */
inline float monoMagnitude (const float* const* channels, int numChannels, int index) noexcept
{
    auto sum = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        sum += channels[c][index];

    return std::abs (sum / (float) numChannels);
}

/** One step of a peak follower: the attack factor while the input is above
    the envelope, the release factor otherwise. */
inline float followPeak (float envelope, float magnitude, float attack, float release) noexcept
{
    const auto r = magnitude > envelope ? attack : release;
    return (1.0f - r) * magnitude + r * envelope;
}

/** Reads a circular delay line 'delaySamples' behind the write position with
    linear interpolation. The caller keeps the delay within 0 .. length - 2. */
inline float readInterpolated (const float* line, int length, int writeIndex, float delaySamples) noexcept
{
    auto position = (double) writeIndex - (double) delaySamples;

    while (position < 0.0)
        position += (double) length;

    // position is not negative here: truncation is the floor, and the indices
    // wrap with a comparison instead of a division.
    auto index = (int) position;
    const auto fraction = (float) (position - (double) index);

    if (index >= length)
        index -= length;

    const auto next = index + 1 < length ? index + 1 : 0;
    const auto current = line[index];
    return current + fraction * (line[next] - current);
}

/** A read position 'delaySamples' behind a write index, as a whole number of
    samples back and the interpolation fraction toward the sample after it.
    For a delay of at least 1 both are exact in float: reading
    line[write - back] and the sample after it gives readInterpolated's
    result bit for bit. */
struct DelayTap
{
    int back;
    float fraction;
};

inline DelayTap delayTap (float delaySamples) noexcept
{
    // back is the delay rounded up: delay <= back <= 2 delay for a delay of at
    // least 1, so back - delay is exact. No branches: loops of it vectorise.
    auto back = (int) delaySamples;
    back += (float) back < delaySamples ? 1 : 0;
    return { back, (float) back - delaySamples };
}

/** The share of its input that a delay line takes in while it fills up again
    after its module stood still (a silent mix): the line starts empty and the
    share rises from 0 to 1 over some milliseconds, so that what is read from
    the line begins without a step, and nothing older sounds again. */
class LineIntake
{
public:
    /** A fresh line: it takes the whole input. */
    void reset() noexcept
    {
        share = 1.0f;
        stood = false;
    }

    /** The module stands still this block. */
    void standStill() noexcept { stood = true; }

    /** The module runs this block: true when it stood still before, and its
        line is to be emptied (the share starts again from 0). */
    bool startsAgain() noexcept
    {
        const auto again = stood;
        stood = false;

        if (again)
            share = 0.0f;

        return again;
    }

    /** The share at the start of a block of numSamples and its rise per
        sample (the share at sample i is min (1, start + step x (i + 1)));
        the share moves on by the block. */
    struct Course
    {
        float start, step;
        bool filling() const noexcept { return start < 1.0f; }
        float at (int index) const noexcept { return juce::jmin (1.0f, start + step * (float) (index + 1)); }
    };

    Course advance (int numSamples, double sampleRate, double milliseconds) noexcept
    {
        const Course course { share, (float) (1.0 / juce::jmax (1.0, milliseconds * sampleRate / 1000.0)) };
        share = juce::jmin (1.0f, share + course.step * (float) numSamples);
        return course;
    }

private:
    float share = 1.0f;
    bool stood = false;
};

/** Sizes a delay line for 'maximumMs' at the sample rate: clamp (channels, 1, 2)
    channels of max (4, ceil (fs x maximumMs / 1000) + 2) samples, reallocated
    only when the size changes, and cleared. */
inline void prepareDelayLine (juce::AudioBuffer<float>& line, double sampleRate, juce::uint32 channels, double maximumMs)
{
    const auto numChannels = juce::jlimit (1, 2, (int) channels);
    const auto length = juce::jmax (4, (int) std::ceil (sampleRate * maximumMs / 1000.0) + 2);

    if (line.getNumChannels() != numChannels || line.getNumSamples() != length)
        line.setSize (numChannels, length);

    line.clear();
}
} // namespace module_math
