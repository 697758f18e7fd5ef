/*
 * Checks ImpulseFir, which filters each channel in place with a loaded impulse, against a direct
 * double-precision convolution. Each parameter row gives an impulse length and a list of block
 * sizes that is cycled through. Two independent noise channels are fed in pieces, and the output
 * is compared sample by sample and by error energy. Two further tests call reset() between runs
 * and check that no earlier input leaks into the output after it. setImpulse() is always called
 * before process().
 */
#include "engine/cabinet/ImpulseFir.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
// Returns uniform values in [-1, 1). The same seed always gives the same sequence, so the impulse
// (seed 1) and the inputs (seeds 2 and 3) are reproducible and differ from each other.
std::vector<float> noise (int length, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> values ((size_t) length);

    for (auto& value : values)
        value = random.nextFloat() * 2.0f - 1.0f;

    return values;
}

/** The convolution sum of the input with the impulse, in double, sample by sample.
    Sums of 512 products reach about 30: single precision rounds them by some 1e-5. */
std::vector<double> slowConvolution (const std::vector<float>& input, const std::vector<float>& impulse)
{
    std::vector<double> output (input.size(), 0.0);

    // The bound k <= n keeps n - k non-negative, so the input is treated as silent before sample
    // 0. This matches a freshly loaded filter that has no past.
    for (size_t n = 0; n < input.size(); ++n)
        for (size_t k = 0; k < impulse.size() && k <= n; ++k)
            output[n] += (double) impulse[k] * (double) input[n - k];

    return output;
}

// The name becomes the suffix of the test name through the lambda in the instantiation.
struct Row
{
    std::string name;
    int impulseLength;
    std::vector<int> blockSizes; // cycled through until the input is used up
};

class ImpulseFirAgainstSlowConvolution : public ::testing::TestWithParam<Row>
{
};
} // namespace

TEST_P (ImpulseFirAgainstSlowConvolution, MatchesSampleForSampleOnBothChannels)
{
    const auto& row = GetParam();
    constexpr int length = 5000;
    const auto impulse = noise (row.impulseLength, 1);
    const std::vector<float> inputs[2] { noise (length, 2), noise (length, 3) };

    ImpulseFir fir;
    fir.setImpulse (impulse.data(), (int) impulse.size());
    EXPECT_EQ (fir.getLength(), row.impulseLength);

    // The outputs start as copies of the inputs because process() overwrites its buffers in place.
    std::vector<float> outputs[2] { inputs[0], inputs[1] };
    size_t block = 0;

    for (int start = 0; start < length; ++block)
    {
        // With sizes { 1500, 4096 }, the first block is 1500 samples. The second is trimmed to
        // 5000 - 1500 = 3500, which ends the loop.
        const auto count = std::min (row.blockSizes[block % row.blockSizes.size()], length - start);
        // Both channels advance by the same offset and count in every call.
        float* channels[2] { outputs[0].data() + start, outputs[1].data() + start };
        fir.process (channels, 2, count);
        start += count;
    }

    for (int c = 0; c < 2; ++c)
    {
        const auto expected = slowConvolution (inputs[c], impulse);
        auto error = 0.0, signal = 0.0;

        for (int n = 0; n < length; ++n)
        {
            ASSERT_NEAR (outputs[c][(size_t) n], expected[(size_t) n], 1.0e-4) << "channel " << c << ", sample " << n;
            error += juce::square (outputs[c][(size_t) n] - expected[(size_t) n]);
            signal += juce::square (expected[(size_t) n]);
        }

        // Single-precision sums, direct or through transforms, stay some
        // 130 dB below the signal; a misplaced or stale partition would
        // come within 30 dB.
        EXPECT_LT (10.0 * std::log10 (error / signal), -110.0) << "channel " << c;
    }
}

// The impulse lengths 1, 37, 65, 200 and 512 cover one-tap, short and uneven impulses, and each
// block list mixes sizes around 64.
INSTANTIATE_TEST_SUITE_P (ImpulseFir, ImpulseFirAgainstSlowConvolution,
                          ::testing::Values (Row { "Cabinet512InOddBlocks", 512, { 100, 1, 7, 333 } },
                                             Row { "Cabinet512InLongBlocks", 512, { 1500, 4096 } },
                                             Row { "Cabinet512InSingleSamples", 512, { 1 } },
                                             Row { "Cabinet512InPartitionSizedBlocks", 512, { 64 } },
                                             Row { "Cabinet512AcrossPartitionEdges", 512, { 63, 65, 32, 127, 129 } },
                                             Row { "HeadAndOnePartialPartition", 65, { 100, 1, 7, 333 } },
                                             Row { "PartialLastPartition", 200, { 48, 16, 5 } },
                                             Row { "Short37InSingleSamples", 37, { 1 } },
                                             Row { "OneTap", 1, { 64, 3 } }),
                          [] (const auto& row) { return row.param.name; });

TEST (ImpulseFir, ResetForgetsThePastAndOneChannelRunsAlone)
{
    // The taps sum to 0.875, so a constant input of 1 settles at 0.875 from the third sample on.
    const std::vector<float> impulse { 0.5f, 0.25f, 0.125f };
    ImpulseFir fir;
    fir.setImpulse (impulse.data(), 3);

    std::vector<float> loud (10, 1.0f);
    float* channels[1] { loud.data() };
    fir.process (channels, 1, 10);
    EXPECT_FLOAT_EQ (loud[9], 0.875f);

    // After the reset, a single click must give the taps and then zero. Any leftover of the ten
    // ones would add to these values.
    fir.reset();
    std::vector<float> click { 1.0f, 0.0f, 0.0f, 0.0f };
    channels[0] = click.data();
    fir.process (channels, 1, 4);

    EXPECT_EQ (click, (std::vector<float> { 0.5f, 0.25f, 0.125f, 0.0f }));
}

TEST (ImpulseFir, ResetClearsTheLaterTapsToo)
{
    const auto impulse = noise (512, 4);
    ImpulseFir fir;
    fir.setImpulse (impulse.data(), 512);

    // Loud input stopped mid-partition, then a click after the reset: the
    // output is the impulse itself, nothing of the earlier input.
    auto loud = noise (1000, 5);
    // The loop processes only one channel, so only the first pointer is used.
    float* channels[2] { loud.data(), loud.data() };
    fir.process (channels, 1, 1000);

    fir.reset();
    std::vector<float> click (600, 0.0f);
    click[0] = 1.0f;
    channels[0] = click.data();

    // Each 50-sample piece ends at a different offset, so the impulse is built up across many
    // calls.
    for (int start = 0; start < 600; start += 50)
    {
        float* piece[1] { click.data() + start };
        fir.process (piece, 1, 50);
    }

    for (int n = 0; n < 600; ++n)
        ASSERT_NEAR (click[(size_t) n], n < 512 ? impulse[(size_t) n] : 0.0f, 1.0e-6f) << "sample " << n;
}
