#include "ImpulseFir.h"
#include "SlidingDotProducts.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int lanes = 8;
constexpr int wideLanes = 32;
} // namespace

void ImpulseFir::setImpulse (const float* impulse, int newLength)
{
    length = std::max (newLength, 1);
    taps = (length + lanes - 1) / lanes * lanes;
    reversed.assign ((size_t) taps, 0.0f);

    for (int k = 0; k < newLength; ++k)
        reversed[(size_t) (taps - 1 - k)] = impulse[k];

    // History of taps - 1 samples, a run of new ones, and room for the last group of eight.
    for (auto& line : lines)
        line.assign ((size_t) (taps - 1 + run + lanes), 0.0f);

    position = taps - 1;
}

void ImpulseFir::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    position = taps - 1;
}

void ImpulseFir::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (taps == 0)
        return;

    numChannels = std::min (numChannels, maxChannels);

    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min (numSamples - done, run - (position - (taps - 1)));

        for (int c = 0; c < numChannels; ++c)
            processRun (c, channels[c] + done, count);

        done += count;
        position += count;

        // The line is full: its last taps - 1 samples become the history at its start.
        if (position - (taps - 1) >= run)
        {
            for (auto& line : lines)
                std::memmove (line.data(), line.data() + position - (taps - 1), sizeof (float) * (size_t) (taps - 1));

            position = taps - 1;
        }
    }
}

void ImpulseFir::processRun (int channel, float* samples, int numSamples) noexcept
{
    auto* line = lines[(size_t) channel].data();
    std::memcpy (line + position, samples, sizeof (float) * (size_t) numSamples);

    // The output for the input at index t needs line[t - (taps - 1) .. t].
    const auto* start = line + position - (taps - 1);

    auto i = 0;

    for (; i + wideLanes <= numSamples; i += wideLanes)
        sliding_dot::products32 (reversed.data(), start + i, taps, samples + i);

    for (; i < numSamples; i += lanes)
    {
        float out[lanes];
        sliding_dot::products8 (reversed.data(), start + i, taps, out);
        std::memcpy (samples + i, out, sizeof (float) * (size_t) std::min (lanes, numSamples - i));
    }
}
