// Octaver and synth layer: glide limits, the gate, the generated tone and the
// band-limited saw.

#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include "engine/modules/OctaverModule.h"
#include "engine/modules/SynthLayerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using module_testing::makeSpec;

namespace
{
using testing_helpers::twoPi;

/** Amplitude of the component at 'frequency' in a signal (one DFT bin). */
double amplitudeAt (const std::vector<float>& signal, double frequency, double sampleRate)
{
    // Starts at zero; accumulates the signal times a unit phasor at the probe frequency.
    std::complex<double> sum;

    // The frequency need not fall on an integer bin; each sample is multiplied by exp (-i 2 pi f n
    // / rate).
    for (size_t n = 0; n < signal.size(); ++n)
        sum += (double) signal[n] * std::polar (1.0, -twoPi * frequency * (double) n / sampleRate);

    // The factor 2 / N gives a sine's peak amplitude when the signal spans whole periods of the
    // frequency.
    return 2.0 * std::abs (sum) / (double) signal.size();
}

double rms (const std::vector<float>& signal)
{
    double sum = 0.0;

    for (auto v : signal)
        sum += (double) v * v;

    // Root mean square over every sample of the signal.
    return std::sqrt (sum / (double) signal.size());
}

/** Runs blocks of a constant input through a module and reports the frequency
    after every block to 'check'. */
template <typename Module, typename Check>
void runConstant (Module& module, float input, int numBlocks, int blockSize, Check&& check)
{
    // Stereo block; both channels hold the same constant.
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), input, blockSize);

        module.process (block);
        // Checks the frequency only at block ends, not at every sample.
        check (module.getFrequency());
    }
}

//==============================================================================
enum class Follower { octaver, synthLayer };

// One glide scenario: which follower, at what rate, the pitch and ratio given to it, the gate
// flag, and the frequency it must reach.
struct GlideCase
{
    const char* name;
    Follower follower;
    double sampleRate;
    float pitchHz;
    float ratio;
    bool gate;
    float settledHz;
};

// Lets gtest print the row's name instead of its raw bytes.
void PrintTo (const GlideCase& row, std::ostream* os) { *os << row.name; }

/** Glides a follower toward its pitch for one second of blocks: the frequency
    never leaves 12 Hz..'upperHz' on the way and settles at the row's value. */
template <typename Module>
void checkGlide (Module& module, const GlideCase& row, float upperHz)
{
    module.prepare (makeSpec (row.sampleRate, 256));
    module.setPitch ({ row.pitchHz, 1.0f, row.gate });
    module.setRatio (row.ratio);
    module.setLevel (1.0f);

    // (int) rate / 256 blocks, about one second: at 48 kHz, 187 blocks of 256 samples.
    runConstant (module, 0.2f, (int) row.sampleRate / 256, 256, [upperHz] (float hz)
    {
        // An assertion here returns from the lambda only, so the run continues after a failure.
        ASSERT_GE (hz, 12.0f);
        ASSERT_LE (hz, upperHz);
    });

    // The tolerance is 0.1 % of the settled value; at 1000 Hz that is 1 Hz.
    EXPECT_NEAR (module.getFrequency(), row.settledHz, row.settledHz * 1.0e-3f) << row.name;
}

class PitchFollowerSettling : public ::testing::TestWithParam<GlideCase> {};

// The octaver stays within 12 Hz..1 kHz, the synth layer within 12 Hz..0.45 x the rate.
TEST_P (PitchFollowerSettling, SettlesWithinItsRange)
{
    const auto& row = GetParam();

    // The octaver is bounded at 1 kHz; the synth layer at 0.45 of the rate, so 3600 Hz at 8 kHz.
    if (row.follower == Follower::octaver)
    {
        OctaverModule octaver;
        checkGlide (octaver, row, 1000.0f);
    }
    else
    {
        SynthLayerModule layer;
        checkGlide (layer, row, (float) (0.45 * row.sampleRate));
    }
}

// The settled values follow pitch x ratio, clamped to the range. 600 x 2 = 1200 is held at 1000,
// 20 x 0.25 = 5 is raised to 12, and 4000 x 4 = 16000 at 48 kHz stays under 21600.
INSTANTIATE_TEST_SUITE_P (Rows, PitchFollowerSettling, ::testing::Values (
    GlideCase { "octaver: octave down of 110 Hz", Follower::octaver, 48000.0, 110.0f, 0.5f, true, 55.0f },
    GlideCase { "octaver: octave up of 600 Hz is held at 1 kHz", Follower::octaver, 48000.0, 600.0f, 2.0f, true, 1000.0f },
    GlideCase { "octaver: two octaves down of 20 Hz is held at 12 Hz", Follower::octaver, 48000.0, 20.0f, 0.25f, true, 12.0f },
    GlideCase { "octaver: no pitch glides to 12 Hz", Follower::octaver, 44100.0, 0.0f, 0.5f, false, 12.0f },
    GlideCase { "octaver: closed gate still glides", Follower::octaver, 8000.0, 300.0f, 1.0f, false, 300.0f },
    GlideCase { "synth layer: unison of 110 Hz", Follower::synthLayer, 48000.0, 110.0f, 1.0f, true, 110.0f },
    GlideCase { "synth layer: two octaves up of 4 kHz at 8 kHz is held at 3.6 kHz", Follower::synthLayer, 8000.0, 4000.0f, 4.0f, true, 3600.0f },
    GlideCase { "synth layer: two octaves up of 4 kHz at 48 kHz", Follower::synthLayer, 48000.0, 4000.0f, 4.0f, true, 16000.0f },
    GlideCase { "synth layer: pitch above the setter's 4 kHz is clamped first", Follower::synthLayer, 96000.0, 9000.0f, 1.0f, true, 4000.0f },
    GlideCase { "synth layer: quarter of 40 Hz is held at 12 Hz", Follower::synthLayer, 44100.0, 40.0f, 0.25f, true, 12.0f }));

TEST (PitchFollowerGlide, FirstSampleMovesByTheGlideFactor)
{
    // 55 Hz start; octaver T = 18 ms at 48 kHz toward 1000 Hz:
    // 55 + 945 x (1 - exp (-1 / 864)) = 56.0931 Hz.
    OctaverModule octaver;
    octaver.prepare (makeSpec (48000.0, 64));
    octaver.setPitch ({ 600.0f, 1.0f, true });
    octaver.setRatio (2.0f);
    octaver.setLevel (1.0f);
    // One cleared sample, so process advances the glide by exactly one step.
    juce::AudioBuffer<float> one (1, 1);
    one.clear();
    octaver.process (one);
    // The tolerance of 1e-4 Hz catches a glide step taken twice or not at all.
    EXPECT_NEAR (octaver.getFrequency(), 56.0931173f, 1.0e-4f);

    // Synth layer T = 14 ms at 8 kHz toward 3600 Hz:
    // 55 + 3545 x (1 - exp (-1 / 112)) = 86.5109 Hz.
    SynthLayerModule layer;
    layer.prepare (makeSpec (8000.0, 64));
    layer.setPitch ({ 4000.0f, 1.0f, true });
    layer.setRatio (4.0f);
    layer.setLevel (1.0f);
    one.clear();
    layer.process (one);
    // A looser tolerance fits the larger step toward 3600 Hz.
    EXPECT_NEAR (layer.getFrequency(), 86.5109027f, 1.0e-3f);
}

//==============================================================================
struct FollowerGateCase
{
    const char* name;
    bool useSynthLayer;
    bool gate;
    float pitchHz;
    float ratio;
    // Expected time constant of the amplitude's fall after the gate closes.
    double closingMs;
};

void PrintTo (const FollowerGateCase& row, std::ostream* os) { *os << row.name; }

class PitchFollowerGate : public ::testing::TestWithParam<FollowerGateCase> {};

TEST_P (PitchFollowerGate, ClosedGateDecaysByOneTimeConstant)
{
    // After the gate closes the amplitude falls by 1/e in the closing time constant.
    const auto& row = GetParam();
    constexpr double rate = 48000.0;

    // Generic lambda, so one body runs on either module type.
    const auto run = [&] (auto& module)
    {
        module.prepare (makeSpec (rate, 480));
        module.setLevel (1.0f);
        module.setRatio (1.0f);
        module.setPitch ({ 110.0f, 0.8f, true });
        juce::AudioBuffer<float> block (1, 480);
        block.clear();

        for (int i = 0; i < 20; ++i) // 200 ms open: the amplitude reaches the amount
            module.process (block);

        const auto open = module.getAmplitude();
        // After 200 ms the amplitude must have reached the pitch's amount of 0.8.
        EXPECT_NEAR (open, 0.8f, 1.0e-3f);

        module.setRatio (row.ratio);
        // Either the gate flag is off or pitch x ratio gives 10 Hz (20 x 0.5 or 40 x 0.25), below
        // the 12 Hz floor.
        module.setPitch ({ row.pitchHz, 0.8f, row.gate });
        // 35 ms at 48 kHz is 1680 samples; 45 ms is 2160.
        const auto closingSamples = (int) std::lround (row.closingMs * rate / 1000.0);
        block.setSize (1, closingSamples, false, false, true);
        block.clear();
        module.process (block);

        // One time constant leaves exp (-1), about 0.368, of the open amplitude.
        EXPECT_NEAR (module.getAmplitude() / open, std::exp (-1.0f), 1.0e-3f) << row.name;
    };

    if (row.useSynthLayer)
    {
        SynthLayerModule layer;
        run (layer);
    }
    else
    {
        OctaverModule octaver;
        run (octaver);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, PitchFollowerGate, ::testing::Values (
    FollowerGateCase { "octaver, gate off", false, false, 110.0f, 1.0f, 35.0 },
    FollowerGateCase { "octaver, target below 12 Hz", false, true, 20.0f, 0.5f, 35.0 },
    FollowerGateCase { "synth layer, gate off", true, false, 110.0f, 1.0f, 45.0 },
    FollowerGateCase { "synth layer, target below 12 Hz", true, true, 40.0f, 0.25f, 45.0 }));

//==============================================================================
TEST (OctaverTone, SteadyHundredTenHertzAtHalfRatioAddsAFiftyFiveHertzSine)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    OctaverModule octaver;
    octaver.prepare (makeSpec (rate, block));
    octaver.setPitch ({ 110.0f, 1.0f, true });
    octaver.setRatio (0.5f);
    octaver.setLevel (1.0f);
    octaver.setGain (1.0f);
    octaver.setRelease (105.0f);

    std::vector<float> added;
    juce::AudioBuffer<float> buffer (2, block);

    for (int b = 0; b < 100; ++b) // one second; the last half is measured
    {
        for (int i = 0; i < block; ++i)
        {
            // 110 Hz sine of peak 0.5, indexed continuously across blocks.
            const auto x = (float) (0.5 * std::sin (twoPi * 110.0 * (b * block + i) / rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        // Copied before processing, so input and output can be subtracted.
        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        octaver.process (buffer);

        for (int i = 0; i < block; ++i)
        {
            // Both channels must receive exactly the same added signal.
            ASSERT_EQ (buffer.getSample (1, i) - input.getSample (1, i), buffer.getSample (0, i) - input.getSample (0, i));

            // Blocks 50 to 99 keep the second half second: 24000 samples.
            if (b >= 50)
                added.push_back (buffer.getSample (0, i) - input.getSample (0, i));
        }
    }

    const auto at55 = amplitudeAt (added, 55.0, rate);
    // at55 / sqrt 2 is the RMS of the 55 Hz part; above 0.98 of the total RMS, almost all the
    // added energy is at 55 Hz.
    EXPECT_GT (at55 / std::sqrt (2.0), 0.98 * rms (added)) << "the added signal is a 55 Hz sine";
    // Almost none of the input's 110 Hz may leak into the added signal.
    EXPECT_LT (amplitudeAt (added, 110.0, rate), 0.02 * at55);
    // Level follower of a 0.5 peak sine (2 ms attack, 105 ms release) times amount 1.
    EXPECT_NEAR (at55, 0.5, 0.05);
}

//==============================================================================
struct BlepCase
{
    // t is the phase, dt the phase step per sample, and correction the expected output.
    float t, dt, correction;
};

void PrintTo (const BlepCase& row, std::ostream* os) { *os << "t " << row.t << ", dt " << row.dt; }

class PolyBlep : public ::testing::TestWithParam<BlepCase> {};

TEST_P (PolyBlep, CorrectionNearTheStep)
{
    const auto& row = GetParam();
    // polyBlep is static, so it is checked without a module.
    EXPECT_NEAR (SynthLayerModule::polyBlep (row.t, row.dt), row.correction, 1.0e-5f) << "t " << row.t << " dt " << row.dt;
}

INSTANTIATE_TEST_SUITE_P (Rows, PolyBlep, ::testing::Values (
    BlepCase { 0.0f, 0.1f, -1.0f },    // at the step: the saw 2t - 1 = -1 is lifted to 0
    BlepCase { 0.05f, 0.1f, -0.25f },  // x = 0.5: 1 - 0.25 - 1
    BlepCase { 0.95f, 0.1f, 0.25f },   // x = -0.5: 0.25 - 1 + 1
    BlepCase { 0.999f, 0.1f, 0.9801f },// x = -0.01: 0.0001 - 0.02 + 1
    BlepCase { 0.5f, 0.1f, 0.0f },     // away from the step
    BlepCase { 0.1f, 0.9f, -0.6049383f }, // dt is limited to 0.45: x = 0.2222
    BlepCase { 0.3f, -0.1f, 0.0f },
    BlepCase { 0.0f, 0.0f, 0.0f }));

// The pitch, and whether the octave-up sine must still change the output at 8 kHz.
struct HarmonicCase
{
    const char* name;
    float pitchHz;
    bool secondHarmonicAudible;
};

void PrintTo (const HarmonicCase& row, std::ostream* os) { *os << row.name; }

class SynthLayerOctaveUp : public ::testing::TestWithParam<HarmonicCase> {};

TEST_P (SynthLayerOctaveUp, FadesOutWhenItWouldPassNearlyNyquist)
{
    // At 8 kHz the octave-up sine is gone once 2 x frequency reaches 3600 Hz.
    const auto& row = GetParam();
    constexpr double rate = 8000.0;
    SynthLayerModule with, without;

    // Both layers get the same settings; only the second-harmonic amount differs below.
    for (auto* layer : { &with, &without })
    {
        layer->prepare (makeSpec (rate, 400));
        layer->setPitch ({ row.pitchHz, 1.0f, true });
        layer->setLevel (1.0f);
        // Saw off, so the two outputs can differ only through the octave-up sine.
        layer->setSaw (0.0f);
        layer->setLowPass (12000.0f);
    }

    with.setSecondHarmonic (1.0f);
    without.setSecondHarmonic (0.0f);

    juce::AudioBuffer<float> a (1, 400), b (1, 400);
    auto largestDifference = 0.0f;

    for (int block = 0; block < 20; ++block)
    {
        juce::FloatVectorOperations::fill (a.getWritePointer (0), 0.5f, 400);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.5f, 400);
        with.process (a);
        without.process (b);

        // Before block 10 the glide has not settled, so those differences are ignored.
        if (block >= 10) // after the glide has settled
            for (int i = 0; i < 400; ++i)
                largestDifference = juce::jmax (largestDifference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    }

    // At 500 Hz the octave is 1000 Hz, under 3600 Hz. At 2000 and 3000 Hz, doubling gives 4000 and
    // 6000 Hz.
    if (row.secondHarmonicAudible)
        EXPECT_GT (largestDifference, 0.01f) << row.name;
    else
        EXPECT_EQ (largestDifference, 0.0f) << row.name;
}

INSTANTIATE_TEST_SUITE_P (Rows, SynthLayerOctaveUp, ::testing::Values (
    HarmonicCase { "500 Hz", 500.0f, true },
    HarmonicCase { "2000 Hz", 2000.0f, false },
    HarmonicCase { "3000 Hz", 3000.0f, false }));
} // namespace
