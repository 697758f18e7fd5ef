/*
 * Computes the per-block constants that the inline per-sample personality stages read. Time
 * constants and corner frequencies become per-sample factors at the sample rate, SARDONA's
 * saturator is normalised, and DORIEL's balance tilt comes from the learned band profile.
 * makeBlockConstants gathers all of it into one record.
 */
#include "engine/core/EnginePersonalities.h"

#include <algorithm>
#include <cmath>

namespace EnginePersonalities
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

double smoothingFactor (double milliseconds, double sampleRate) noexcept
{
    // The max keeps the divisor at one sample or more, so a time of zero gives exp(-1), about
    // 0.368, instead of dividing by zero. For example, 5 ms at 48000 Hz is 240 samples, giving
    // exp(-1/240), about 0.99584.
    return std::exp (-1.0 / std::max (milliseconds * sampleRate / 1000.0, 1.0));
}

double onePoleFactor (double frequencyHz, double sampleRate) noexcept
{
    // For example, 250 Hz at 48000 Hz gives 2π·250/48000 ≈ 0.0327, and 1 - exp(-0.0327) ≈ 0.0322.
    return 1.0 - std::exp (-twoPi * frequencyHz / sampleRate);
}

SardonaShape makeSardonaShape (float texture, float weight) noexcept
{
    SardonaShape shape;
    shape.bias = weight * 0.13f + 0.08f;
    shape.drive = texture * 7.4f + 3.6f;
    // The same tanh as sardonaSaturate, so that the curve passes exactly through 0
    // and through 0.16 within the tanh's error.
    shape.tanhBias = fast_math::tanh (shape.bias);
    // norm is the curve's rise from 0 to 0.16, and the 0.018 floor caps scale near 8.9. With
    // texture and weight at 0 (K 3.6, J 0.08), tanh(0.656) - tanh(0.08) ≈ 0.496, so scale ≈ 0.323.
    const auto norm = std::max (fast_math::tanh (0.16f * shape.drive + shape.bias) - shape.tanhBias, 0.018f);
    shape.scale = 0.16f / norm;
    return shape;
}

BlockConstants makeBlockConstants (const EngineCoreParameters& params, double sampleRate) noexcept
{
    const auto fs = sampleRate;
    const auto texture = (double) params.texture;

    BlockConstants block;
    block.sardonaShape = makeSardonaShape (params.texture, params.weight);
    block.sardonaSmoothFactor = (float) (1.0 - smoothingFactor (2.6, fs));
    block.sardonaToneFactor = (float) onePoleFactor (texture * 1500.0 + 2100.0, fs);
    block.quorvenFall = (float) smoothingFactor (5.0, fs);
    block.quorvenRise = (float) smoothingFactor (185.0, fs);
    block.quorvenPresenceFactor = (float) onePoleFactor (texture * 2400.0 + 3200.0, fs);
    block.zanderDrive = params.texture * 8.0f + 5.0f + params.chaos * 4.0f;
    block.olvanteHighFactor = (float) onePoleFactor (texture * 2100.0 + 1250.0, fs);
    block.olvanteStereoFactor = (float) onePoleFactor (250.0, fs);
    block.dorielHighFactor = (float) onePoleFactor (texture * 1800.0 + 2200.0, fs);
    block.dorielResidueFactor = (float) onePoleFactor (105.0, fs);
    block.dorielTilt = dorielTilt (params.profileReady, params.learnedBands);
    block.dorielMix = dorielMix (params.profileReady);
    return block;
}

//==============================================================================
float quorvenGainTarget (bool noteActive, float envSlow, float threshold, float weight) noexcept
{
    if (! (noteActive && envSlow > threshold * 0.8f))
        return 1.0f;

    // The gain rises above 1 when the envelope is below the weighted reference level and falls
    // below 1 when it is above. With weight 0.5 and envSlow 0.1, (0.046/0.1)^0.32 ≈ 0.78.
    return detail::clampf (std::pow ((weight * 0.024f + 0.034f) / std::max (envSlow, 0.0001f), 0.32f), 0.62f, 1.28f);
}

//==============================================================================
float dorielTilt (bool profileReady, const std::array<float, EngineCoreParameters::numBands>& learnedBands) noexcept
{
    if (! profileReady)
        return 0.0f;

    const auto lows = (learnedBands[0] + learnedBands[1]) * 0.5f;
    const auto highs = learnedBands[3] * 0.62f + learnedBands[4] * 0.38f;
    // Tilt is positive when the learned lows outweigh the highs. It reaches the clamp once the
    // difference passes about 0.81.
    return detail::clampf ((lows - highs) * 0.42f, -0.34f, 0.34f);
}

float dorielMix (bool profileReady) noexcept
{
    return profileReady ? 0.86f : 0.72f * 0.14f + 0.72f;
}
} // namespace EnginePersonalities
