#pragma once

#include <cstdint>
#include <limits>

/** Uniform noise for the audio path, inline: the same 48-bit linear
    congruential sequence as juce::Random (the same values for the same seed),
    without an out-of-line call per sample. */
class NoiseGenerator
{
public:
    void setSeed (std::int64_t newSeed) noexcept { seed = (std::uint64_t) newSeed; }

    /** The next value in [0, 1). */
    float nextFloat() noexcept
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto bits = (std::uint32_t) (seed >> 16);
        const auto result = (float) bits / 4294967296.0f;
        return result < 1.0f ? result : 1.0f - std::numeric_limits<float>::epsilon();
    }

private:
    std::uint64_t seed = 1;
};
