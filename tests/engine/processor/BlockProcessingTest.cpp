/*
 * Checks TovakAudioProcessor's block processing. With blend at 0 the LIVE drive stage is compared
 * sample by sample against LiveReference, a double-precision model. Further tests cover gate
 * timing, mono and left-only input, and the hybrid mode as a sum of bass and synthesiser. The rest
 * covers non-finite and huge input, finite output at every rate, block size and mode, and a
 * processBlock that allocates nothing. BlockFixture gives each test a processor prepared at 48 kHz
 * with blend 0 and the output at 0 dB.
 */
#include "tests/AllocationCounter.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
/** A slow reference of the LIVE stage: DC blocker, peak gate and tanh drive. */
struct LiveReference
{
    // x1 and y1 hold the previous input and DC-blocker output, and envelope is the peak follower
    // that drives the gate; all three carry over between calls, as the processor's state does
    // between blocks.
    float x1 = 0, y1 = 0, envelope = 0;

    float process (float x, float gateDb, float grit, float power, float attackKeep)
    {
        // One-pole DC blocker with its pole at 0.992, worked in double; y1 is then kept as a
        // float.
        double y = (double) x - x1 + 0.992 * y1;
        x1 = x;
        y1 = (float) y;
        // The envelope jumps at once to a larger |y| and otherwise decays by 0.9985 per sample.
        envelope = std::max (envelope * 0.9985f, (float) std::abs (y));
        // The negated test counts an envelope exactly at the gate level as closed; a closed gate
        // scales the signal by 0.12.
        if (! (envelope > std::pow (10.0, gateDb / 20.0)))
            y *= 0.12;
        const double k = 4.0 * grit + 1.0;
        // tanh(k*y)/k - y is how far the soft clipper departs from a straight line. Its weight
        // runs from 0.3*grit (attackKeep 1) to grit (attackKeep 0), so grit 0 leaves y unchanged.
        const double driven = y + ((1.0 - attackKeep) * 0.7 + 0.3) * grit * (std::tanh (k * y) / k - y);
        // The output gain is 0.82 + 0.28*power, for example 0.974 at power 0.55.
        return (float) (driven * (power * 0.28 + 0.82));
    }
};

// Blend 0 returns the chain input unchanged; with the EQ flat and the output
// at 0 dB the block output is then the mode signal itself.
struct BlockFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = makePrepared (48000.0, 512);
        setRaw (*processor, "output", 0.0f);
        setRaw (*processor, "blend", 0.0f);
    }

    std::unique_ptr<TovakAudioProcessor> processor;
};
} // namespace

TEST_F (BlockFixture, LiveDriveMatchesTheReference)
{
    struct Case { float grit, power, attackKeep; };
    // Cases include grit 0 at two keep values, where the drive is a plain gain, and the corners
    // grit 1 with power 1 and power 0.
    const Case cases[] { { 0.0f, 0.55f, 0.8f }, { 0.0f, 0.55f, 0.0f }, { 0.6f, 0.3f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 0.35f, 0.0f, 0.5f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "grit " << c.grit << " power " << c.power << " keep " << c.attackKeep);
        // A fresh processor per case, so no filter or envelope state leaks from one case into the
        // next.
        processor = makePrepared (48000.0, 512);
        setRaw (*processor, "output", 0.0f);
        setRaw (*processor, "blend", 0.0f);
        setRaw (*processor, "grit", c.grit);
        setRaw (*processor, "power", c.power);
        setRaw (*processor, "attackkeep", c.attackKeep);

        LiveReference reference;
        juce::MidiBuffer midi;

        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            // The phase offset of block*512 keeps the sine continuous, so the reference state
            // carries across block boundaries as the processor's does.
            fillSine (buffer, 110.0, 48000.0, 0.5f, block * 512);
            // The input is copied first because processBlock overwrites the buffer in place.
            juce::AudioBuffer<float> input (buffer);
            processor->processBlock (buffer, midi);

            for (int i = 0; i < 512; ++i)
            {
                // The gate is not set, so the reference gets -62 dB, the gate level these tests
                // expect by default.
                const auto expected = reference.process (input.getSample (0, i), -62.0f, c.grit, c.power, c.attackKeep);
                ASSERT_NEAR (buffer.getSample (0, i), expected, 2.0e-5f) << "sample " << block * 512 + i;
                // Both output channels must carry the same processed signal.
                ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
            }
        }
    }
}

TEST_F (BlockFixture, GrittlessDriveIsAPlainGain)
{
    // grit 0 and power 0.55: the DC-blocked input times 0.974.
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    buffer.setSample (0, 1, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    EXPECT_NEAR (buffer.getSample (0, 0), 0.5f * 0.974f, 1.0e-6f);
    // Sample 0 gives y = 0.5. Sample 1 gives y = 0.5 - 0.5 + 0.992*0.5 = 0.496. The envelope of
    // 0.5 is far above the gate level, so both samples are only scaled by 0.974.
    EXPECT_NEAR (buffer.getSample (0, 1), (0.5f - 0.5f + 0.992f * 0.5f) * 0.974f, 1.0e-6f);
}

TEST_F (BlockFixture, GateAttenuatesOnceTheEnvelopeFallsToTheGateLevel)
{
    // A step of 0.01 opens the gate; silence afterwards lets the envelope fall
    // by 0.9985 per sample while the DC blocker's tail decays by 0.992.
    setRaw (*processor, "gate", -40.0f); // 0.01
    juce::AudioBuffer<float> buffer (1, 2000);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    LiveReference reference;
    // -1 means the reference gate has not closed yet.
    int firstClosed = -1;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = i == 0 ? 0.5f : 0.0f;
        const auto expected = reference.process (x, -40.0f, 0.0f, 0.55f, 0.8f);
        ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-6f) << i;
        if (firstClosed < 0 && ! (reference.envelope > 0.01f))
            firstClosed = i;
    }

    // 0.5 x 0.9985^n <= 0.01 from n = ln(0.02) / ln(0.9985) = 2606 on: past this block;
    // the DC-blocked tail itself shrinks far faster, so the gate stays open here.
    EXPECT_EQ (firstClosed, -1);

    // A second block of silence continues the same processor and reference state past sample 2606.
    juce::AudioBuffer<float> more (1, 1000);
    more.clear();
    processor->processBlock (more, midi);
    for (int i = 0; i < 1000; ++i)
    {
        const auto expected = reference.process (0.0f, -40.0f, 0.0f, 0.55f, 0.8f);
        if (firstClosed < 0 && ! (reference.envelope > 0.01f))
            firstClosed = 2000 + i;
        ASSERT_NEAR (more.getSample (0, i), expected, 1.0e-9f);
    }
    // The margin of 2 samples allows for float rounding of the decaying envelope near the
    // threshold.
    EXPECT_NEAR (firstClosed, 2606, 2);
}

TEST_F (BlockFixture, MonoBufferIsProcessedOnItsOneChannel)
{
    juce::AudioBuffer<float> buffer (1, 512);
    fillSine (buffer, 110.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    LiveReference reference;
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), reference.process (input.getSample (0, i), -62.0f, 0.0f, 0.55f, 0.8f), 2.0e-5f);
}

// A signal on the right channel only, with silence on the left, must give exact zeros on both
// outputs.
TEST_F (BlockFixture, OnlyTheLeftInputIsPlayedInLive)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    for (int i = 0; i < 512; ++i)
        buffer.setSample (1, i, 0.8f * (float) std::sin (0.05 * i));

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (peak (buffer), 0.0f);
}

TEST_F (BlockFixture, HybridAddsTheSynthesiserToTheDrivenBass)
{
    // Each render uses a fresh processor: mode 2 with input and note, mode 2 with input only, and
    // mode 1 with note only.
    auto render = [] (int mode, bool withInput, bool withNote) {
        auto p = makePrepared (48000.0, 512);
        setRaw (*p, "output", 0.0f);
        setRaw (*p, "blend", 0.0f);
        setRaw (*p, "mode", (float) mode);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        if (withInput)
            fillSine (buffer, 110.0, 48000.0, 0.5f);
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
        p->processBlock (buffer, midi);
        return buffer;
    };

    const auto hybrid = render (2, true, true);
    const auto bassOnly = render (2, true, false);
    const auto synthOnly = render (1, false, true);

    // The voices' noise differs from run to run, so compare within a margin
    // that the noise (at most 0.035 x 0.18 of the tone) cannot exceed.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (hybrid.getSample (0, i), bassOnly.getSample (0, i) + synthOnly.getSample (0, i), 0.02f) << i;

    // Without this check, a silent synthesiser would let the sum comparison pass trivially.
    EXPECT_GT (peak (synthOnly), 0.05f);
}

// NaN and Inf from the host count as silence all the way through: a run
// whose input carries them gives exactly what a run with zeros in their place
// gives, block after block (the whole chain at its defaults).
TEST (BlockProcessing, NonFiniteInputCountsAsSilence)
{
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    // Two processors run in lockstep, one fed the bad values and one fed zeros at the same
    // positions.
    auto poisoned = makePrepared (48000.0, 512);
    auto clean = makePrepared (48000.0, 512);
    juce::MidiBuffer midi;
    auto lastPeak = 0.0f;

    for (int block = 0; block < 24; ++block)
    {
        juce::AudioBuffer<float> dirty (2, 512);
        fillSine (dirty, 110.0, 48000.0, 0.5f, block * 512);
        auto zeroed = dirty;

        // Only the first 4 of 24 blocks are poisoned; the 20 clean blocks after them show that no
        // state stays corrupted.
        if (block < 4)
        {
            // Positions 10, 71, 132 and so on alternate channel by i % 2 and cycle through NaN,
            // +Inf and -Inf by i % 3.
            for (int i = 10; i < 512; i += 61)
            {
                dirty.setSample (i % 2, i, badValues[(size_t) (i % 3)]);
                zeroed.setSample (i % 2, i, 0.0f);
            }
        }

        poisoned->processBlock (dirty, midi);
        clean->processBlock (zeroed, midi);
        ASSERT_TRUE (allFinite (dirty)) << "block " << block;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (dirty.getSample (c, i), zeroed.getSample (c, i)) << "block " << block << " channel " << c << " sample " << i;

        lastPeak = peak (dirty);
    }

    // A silent output from both runs would also compare equal, so this check asks for real sound
    // at the end.
    EXPECT_GT (lastPeak, 0.1f) << "the bass should sound again";
}

TEST_F (BlockFixture, AbsurdlyLargeInputDoesNotBreakTheBassPath)
{
    // Finite samples near the float limit would overflow the DC blocker and
    // the gate envelope into Inf for good.
    setRaw (*processor, "input", 18.0f);
    setRaw (*processor, "grit", 0.5f);
    setRaw (*processor, "blend", 0.8f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> huge (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            huge.setSample (c, i, (i % 2 == 0 ? 3.0e38f : -3.0e38f));
    processor->processBlock (huge, midi);

    // After the single huge block, 40 ordinary blocks must all come out finite.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillSine (buffer, 110.0, 48000.0, 0.5f, block * 512);
        processor->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << block;
    }
}

// One rate per case (the heaviest test of the suite: split by rate, the
// sanitized suite's parts share it out).
class EveryBlockSize : public ::testing::TestWithParam<double> {};

TEST_P (EveryBlockSize, GivesFiniteOutputInEveryMode)
{
    const auto rate = GetParam();
    // The sizes include 1, an odd 7, the non-power-of-two 441, and the large 8192.
    const int blockSizes[] { 1, 7, 64, 441, 512, 4096, 8192 };

    for (auto blockSize : blockSizes)
        for (int mode = 0; mode < 3; ++mode)
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, " << blockSize << " samples, mode " << mode);
            auto processor = makePrepared (rate, blockSize);
            setRaw (*processor, "mode", (float) mode);
            // Both outer EQ bands are boosted by 12 dB to stress the filters near their limits.
            setRaw (*processor, "eqair", 12.0f);
            setRaw (*processor, "eqsub", 12.0f);

            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 110), 0);
            long position = 0;

            // Each run covers rate/10 samples, that is 0.1 s. At 48 kHz the loop runs 10 blocks of
            // 512 (totals 0 to 4608 are below 4800); at 8192 it is a single block.
            for (int total = 0; total < (int) rate / 10; total += blockSize)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                fillSine (buffer, 55.0, rate, 0.9f, position);
                position += blockSize;
                processor->processBlock (buffer, midi);
                // The note-on is sent in the first block only.
                midi.clear();
                ASSERT_TRUE (allFinite (buffer));
                ASSERT_LT (peak (buffer), 16.0f);
            }
        }
}

// The name generator turns each rate into a case name such as "44100Hz".
INSTANTIATE_TEST_SUITE_P (Rates, EveryBlockSize,
                          ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& row) { return std::to_string ((int) row.param) + "Hz"; });

TEST (BlockProcessing, ProcessingAllocatesNothing)
{
    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    {
        // Growing a buffer must allocate, which proves the counter works before any zero count is
        // trusted.
        allocation_counter::Scope scope;
        juce::AudioBuffer<float> grown (2, 64);
        grown.setSize (2, 4096);
        EXPECT_GE (scope.allocations(), 1) << "the counter itself must see a heap allocation";
    }

    auto processor = makePrepared (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (int mode = 0; mode < 3; ++mode)
    {
        setRaw (*processor, "mode", (float) mode);

        for (int block = 0; block < 50; ++block)
        {
            fillSine (buffer, 55.0, 48000.0, 0.7f, block * 512);
            midi.clear();
            // A note-on comes every 10th block at sample offset block. The note-off at block%10 ==
            // 5 releases the same note, for example 28 on at block 0 and off at block 5. Every
            // offset stays inside its block's size.
            if (block % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 28 + block / 10, (juce::uint8) 100), block);
            if (block % 10 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 28 + block / 10), 3);

            // Sizes range from 1 to 512, for example 1 at block 0, 38 at block 1 and 7 at block
            // 14.
            const auto blockSize = 1 + (block * 37) % 512;
            // The shorter view and the MIDI events are set up before the counted scope opens, so
            // only processBlock is measured.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, blockSize);

            allocation_counter::Scope scope;
            processor->processBlock (view, midi);
            ASSERT_EQ (scope.allocations(), 0) << "mode " << mode << " block " << block;
            ASSERT_EQ (scope.frees(), 0) << "mode " << mode << " block " << block;
        }
    }
}
