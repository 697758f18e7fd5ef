#include "engine/core/EngineCore.h"
#include "engine/core/EnginePersonalities.h"
#include "tests/AllocationCounter.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace ep = EnginePersonalities;

constexpr const char* typeNames[] { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };

juce::dsp::ProcessSpec makeProcessSetup (double sampleRate, int blockSize = 512)
{
    return { sampleRate, (juce::uint32) blockSize, 2 };
}

/** A core prepared at the given rate with the personality selected. */
struct PreparedCore
{
    explicit PreparedCore (int type, double sampleRate = 48000.0, int blockSize = 512)
    {
        core.prepare (makeProcessSetup (sampleRate, blockSize));
        params.type = type;
        core.setParameters (params);
    }

    EngineCore core;
    EngineCoreParameters params;
};

/** Seconds of a test signal: a bass-like tone with attacks, pauses and noise. */
std::vector<float> makeBassLine (double sampleRate, double seconds, float amplitude)
{
    juce::Random random (1234);
    const auto length = (int) (sampleRate * seconds);
    std::vector<float> samples ((size_t) length);
    const auto noteLength = (int) (0.25 * sampleRate);

    for (int i = 0; i < length; ++i)
    {
        const auto noteIndex = i / noteLength;
        const auto position = i % noteLength;
        const auto frequency = 41.2 * std::pow (2.0, (noteIndex % 7) / 12.0);
        const auto decay = std::exp (-(double) position / (0.08 * sampleRate));
        const auto gap = (noteIndex % 5 == 4) ? 0.0 : 1.0;
        const auto tone = std::sin (juce::MathConstants<double>::twoPi * frequency * position / sampleRate)
                          + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * frequency * position / sampleRate);
        samples[(size_t) i] = (float) (amplitude * gap * decay * tone) + 0.001f * (random.nextFloat() - 0.5f);
    }

    return samples;
}

/** Runs the core over the signal (same on every channel) in blocks whose lengths
    cycle through the list, and returns the processed channels one after another. */
std::vector<float> runInBlocks (EngineCore& core, const std::vector<float>& signal, int numChannels,
                                const std::vector<int>& blockLengths)
{
    std::vector<float> result (signal.size() * (size_t) numChannels);
    juce::AudioBuffer<float> buffer (numChannels, 512);
    size_t position = 0;
    size_t lengthIndex = 0;

    while (position < signal.size())
    {
        const auto length = (int) std::min ((size_t) blockLengths[lengthIndex++ % blockLengths.size()], signal.size() - position);
        buffer.setSize (numChannels, length, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, signal[position + (size_t) i]);

        core.process (buffer);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < length; ++i)
                result[(size_t) c * signal.size() + position + (size_t) i] = buffer.getSample (c, i);

        position += (size_t) length;
    }

    return result;
}

/** A core that is only ever triggered by hand: the seed and gesture that a
    detector-driven core must show after the same triggers. */
struct TriggeredByHand
{
    TriggeredByHand() { core.prepare (makeProcessSetup (48000.0)); }

    void expectSameAs (const EngineCore& other) const
    {
        EXPECT_EQ (other.getTriggerSeed(), core.getTriggerSeed());
        EXPECT_EQ (other.gestureIndex.load(), core.gestureIndex.load());
    }

    EngineCore core;
};
} // namespace

//==============================================================================
TEST (EngineCore, RingLengthFollowsTheSampleRate)
{
    struct Case { double sampleRate; int length; };

    // max (64, round (0.02 fs) + 8); one core re-prepared in turn, so the ring is resized.
    const Case cases[] { { 44100.0, 890 }, { 48000.0, 968 }, { 8000.0, 168 }, { 192000.0, 3848 },
                         { 44100.0, 890 }, { 2000.0, 64 }, { 0.0, 64 },
                         { std::numeric_limits<double>::quiet_NaN(), 64 } };

    EngineCore core;

    for (const auto& c : cases)
    {
        core.prepare (makeProcessSetup (c.sampleRate));
        EXPECT_EQ (core.getRingLength(), c.length) << c.sampleRate;
        EXPECT_GE (core.getSampleRate(), 1.0);
    }
}

TEST (EngineCore, GestureSequenceFromResetIsFixed)
{
    // The generator starts from 'ZNDR' after every prepare; seeds follow
    // seed * 1664525 - note * 2048144777 - 1034240554 modulo 2^32, gesture = top two bits,
    // moved on by one or two when it would repeat.
    struct GestureStep { int note; juce::uint32 seed; int gesture; };
    const GestureStep steps[] { { 40, 0x20668498u, 2 }, { 40, 0x2013ac26u, 3 }, { 40, 0xf67f425cu, 1 },
                                { 43, 0xf4d8c67fu, 3 }, { 45, 0x7d4d0334u, 0 }, { -1, 0x1e9e9f7au, 1 },
                                { 28, 0xbca7980cu, 3 }, { 52, 0x2a835e9eu, 2 }, { 33, 0xc38c9933u, 0 },
                                { 40, 0x985b7a05u, 1 } };

    EngineCore core;

    for (int round = 0; round < 2; ++round)
    {
        core.prepare (makeProcessSetup (48000.0));
        EXPECT_EQ (core.getTriggerSeed(), 0x5A4E4452u);
        EXPECT_EQ (core.gestureIndex.load(), 0);

        for (const auto& step : steps)
        {
            core.triggerGesture (step.note);
            EXPECT_EQ (core.getTriggerSeed(), step.seed) << "note " << step.note;
            EXPECT_EQ (core.gestureIndex.load(), step.gesture) << "note " << step.note;
            EXPECT_EQ (core.getGestureEnvelope(), 1.0f);
            EXPECT_EQ (core.getGestureAge(), 0);
        }
    }
}

TEST (EngineCore, NoGestureRepeatsImmediately)
{
    EngineCore core;
    core.prepare (makeProcessSetup (44100.0));
    juce::Random random (99);
    int previous = core.gestureIndex.load();
    std::array<int, 4> seen {};

    for (int i = 0; i < 20000; ++i)
    {
        // Mostly the same few notes, as a repeated riff would give.
        core.triggerGesture (i % 3 == 0 ? random.nextInt ({ -2, 128 }) : 40);
        const auto current = core.gestureIndex.load();
        ASSERT_NE (current, previous) << "trigger " << i;
        ASSERT_GE (current, 0);
        ASSERT_LE (current, 3);
        ++seen[(size_t) current];
        previous = current;
    }

    for (auto count : seen)
        EXPECT_GT (count, 2000);
}

//==============================================================================
TEST (EngineCore, ProcessWidthScalesTheSide)
{
    // motion 0.5, space 0.5; input L 0.6, R 0.2: mid 0.4, side 0.2.
    struct Case { int type; float width; };
    const Case cases[] { { ep::sardona, 0.49f }, { ep::quorven, 0.63f }, { ep::doriel, 0.96f } };

    for (const auto& c : cases)
    {
        PreparedCore fixture (c.type);
        fixture.params.motion = 0.5f;
        fixture.params.space = 0.5f;
        fixture.core.setParameters (fixture.params);

        juce::AudioBuffer<float> buffer (2, 256);

        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.6f);
            buffer.setSample (1, i, 0.2f);
        }

        fixture.core.processWidth (buffer);

        // The plain side is used, so a steady input keeps a steady output.
        for (int i : { 0, 1, 100, 255 })
        {
            EXPECT_NEAR (buffer.getSample (0, i), 0.4f + 0.2f * c.width, 1.0e-6f) << typeNames[c.type] << " sample " << i;
            EXPECT_NEAR (buffer.getSample (1, i), 0.4f - 0.2f * c.width, 1.0e-6f) << typeNames[c.type] << " sample " << i;
        }
    }
}

TEST (EngineCore, ProcessWidthHighPassesTheOlvanteSide)
{
    PreparedCore fixture (ep::olvante);
    fixture.params.motion = 0.5f;
    fixture.params.space = 0.5f;
    fixture.core.setParameters (fixture.params);

    juce::AudioBuffer<float> buffer (2, 48000);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, 0.6f);
        buffer.setSample (1, i, 0.2f);
    }

    fixture.core.processWidth (buffer);

    // First sample: side 0.2 x (1 - kf (220 Hz))^2 = 0.2 x 0.971612776^2 = 0.188806277,
    // width 0.5 x 0.32 + 1.18 + 0.5 x 0.45 = 1.565.
    EXPECT_NEAR (buffer.getSample (0, 0), 0.695481824f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 0), 0.104518176f, 1.0e-5f);

    // A steady difference is no side at all once the two high-passes settle.
    EXPECT_NEAR (buffer.getSample (0, 47999), 0.4f, 1.0e-4f);
    EXPECT_NEAR (buffer.getSample (1, 47999), 0.4f, 1.0e-4f);
}

TEST (EngineCore, ProcessWidthLeavesZanderAndMonoUntouched)
{
    struct Case { int type; int channels; };
    const Case cases[] { { ep::zander, 2 }, { ep::sardona, 1 }, { ep::olvante, 1 }, { ep::doriel, 1 } };

    for (const auto& c : cases)
    {
        PreparedCore fixture (c.type);
        juce::AudioBuffer<float> buffer (c.channels, 64);
        testing_helpers::fillSine (buffer, 440.0, 48000.0, 0.5f);

        if (c.channels > 1)
            buffer.applyGain (1, 0, 64, -0.3f);

        juce::AudioBuffer<float> original (buffer);
        fixture.core.processWidth (buffer);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << typeNames[c.type];
    }
}

//==============================================================================
TEST (EngineCore, EmptyBuffersChangeNothing)
{
    const auto signal = makeBassLine (48000.0, 0.5, 0.4f);

    for (int type = 0; type < ep::numTypes; ++type)
    {
        PreparedCore touched (type), untouched (type);

        // Both run the same first half second, so there is state to disturb.
        runInBlocks (touched.core, signal, 2, { 512 });
        runInBlocks (untouched.core, signal, 2, { 512 });
        const auto activity = touched.core.activityLevel.load();
        const auto gesture = touched.core.gestureIndex.load();

        juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
        touched.core.process (noSamples);
        touched.core.process (noChannels);
        touched.core.processWidth (noSamples);
        touched.core.processWidth (noChannels);

        EXPECT_EQ (touched.core.activityLevel.load(), activity) << typeNames[type];
        EXPECT_EQ (touched.core.gestureIndex.load(), gesture) << typeNames[type];

        EXPECT_EQ (runInBlocks (touched.core, signal, 2, { 512 }), runInBlocks (untouched.core, signal, 2, { 512 }))
            << typeNames[type];
    }
}

//==============================================================================
class EngineCorePersonality : public ::testing::TestWithParam<int>
{
};

TEST_P (EngineCorePersonality, OutputStaysWithinTwoForHugeInputs)
{
    const auto type = GetParam();

    for (int channels : { 1, 2 })
    {
        PreparedCore fixture (type);
        fixture.params.texture = 1.0f;
        fixture.params.weight = 1.0f;
        fixture.params.chaos = 1.0f;
        fixture.params.noteValid = true;
        fixture.params.pitchHz = 55.0f;
        fixture.core.setParameters (fixture.params);

        juce::Random random (7);
        juce::AudioBuffer<float> buffer (channels, 512);

        for (int block = 0; block < 200; ++block)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    // Square waves of +-100 alternating with full-scale noise of +-100.
                    const auto square = ((block * 512 + i) / 200) % 2 == 0 ? 100.0f : -100.0f;
                    const auto noise = (random.nextFloat() * 2.0f - 1.0f) * 100.0f;
                    buffer.setSample (c, i, (block / 10) % 2 == 0 ? square : noise);
                }

            fixture.core.process (buffer);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const auto y = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (y)) << typeNames[type] << " block " << block;
                    ASSERT_LE (std::abs (y), 2.0f) << typeNames[type] << " block " << block;
                }

            fixture.core.processWidth (buffer);
            ASSERT_TRUE (testing_helpers::allFinite (buffer));
        }

        const auto activity = fixture.core.activityLevel.load();
        EXPECT_GE (activity, 0.0f);
        EXPECT_LE (activity, 1.0f);
    }
}

TEST_P (EngineCorePersonality, NonFiniteInputCountsAsSilence)
{
    const auto type = GetParam();
    PreparedCore fixture (type);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 30, -std::numeric_limits<float>::infinity());

    fixture.core.process (buffer);
    EXPECT_TRUE (testing_helpers::allFinite (buffer)) << typeNames[type];

    // Afterwards the state carries on as if those samples had been silence.
    PreparedCore reference (type);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    reference.core.process (silence);

    const auto signal = makeBassLine (48000.0, 0.2, 0.3f);
    EXPECT_EQ (runInBlocks (fixture.core, signal, 2, { 512 }), runInBlocks (reference.core, signal, 2, { 512 }));
}

TEST_P (EngineCorePersonality, ProcessAllocatesNothing)
{
    const auto type = GetParam();
    PreparedCore fixture (type, 96000.0, 1024);
    fixture.params.noteValid = true;
    fixture.params.pitchHz = 98.0f;
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::AudioBuffer<float> mono (1, 1024);
    const auto signal = makeBassLine (96000.0, 0.5, 0.5f);

    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    allocation_counter::Scope scope;

    for (int block = 0; block < 40; ++block)
    {
        fixture.params.pitchHz = block % 8 < 4 ? 98.0f : 147.0f;
        fixture.core.setParameters (fixture.params);

        for (int i = 0; i < 1024; ++i)
        {
            const auto x = signal[(size_t) ((block * 1024 + i) % (int) signal.size())];
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
            mono.setSample (0, i, x);
        }

        fixture.core.process (buffer);
        fixture.core.processWidth (buffer);
        fixture.core.process (mono);
        fixture.core.processWidth (mono);
        fixture.core.triggerGesture (40 + block);
    }

    EXPECT_EQ (scope.allocations(), 0) << typeNames[type];
}

TEST_P (EngineCorePersonality, AnyBlockLengthGivesTheSameOutput)
{
    // With fixed parameters and no pitched note, nothing depends on where the
    // blocks start: single samples, odd lengths and the prepared size agree.
    const auto type = GetParam();
    const auto signal = makeBassLine (44100.0, 1.0, 0.5f);

    for (int channels : { 1, 2 })
    {
        PreparedCore reference (type, 44100.0, 512), chopped (type, 44100.0, 512);
        const auto expected = runInBlocks (reference.core, signal, channels, { 512 });
        const auto actual = runInBlocks (chopped.core, signal, channels, { 1, 3, 512, 17, 64, 1, 100, 511, 2 });

        ASSERT_EQ (expected.size(), actual.size());

        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ (actual[i], expected[i]) << typeNames[type] << ", " << channels << " channels, sample " << i;
    }
}

TEST_P (EngineCorePersonality, StereoWithEqualChannelsMatchesMono)
{
    // The detection works on the channel mean, so two equal channels must see
    // exactly what one channel sees; only OLVANTE's stereo stage tells them apart.
    const auto type = GetParam();
    const auto signal = makeBassLine (48000.0, 1.0, 0.4f);
    PreparedCore mono (type), stereo (type);
    const auto monoOut = runInBlocks (mono.core, signal, 1, { 480 });
    const auto stereoOut = runInBlocks (stereo.core, signal, 2, { 480 });
    const auto n = signal.size();

    if (type == ep::olvante)
    {
        float largestSide = 0.0f;

        for (size_t i = 0; i < n; ++i)
        {
            // The side signal is added to one channel and taken from the other.
            ASSERT_NEAR ((stereoOut[i] + stereoOut[n + i]) * 0.5f, monoOut[i], 1.0e-6f) << "sample " << i;
            largestSide = std::max (largestSide, std::abs (stereoOut[i] - stereoOut[n + i]));
        }

        EXPECT_GT (largestSide, 1.0e-3f);
        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_EQ (stereoOut[i], monoOut[i]) << typeNames[type] << " sample " << i;
        ASSERT_EQ (stereoOut[n + i], monoOut[i]) << typeNames[type] << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (AllPersonalities, EngineCorePersonality, ::testing::Range (0, ep::numTypes),
                          [] (const auto& paramInfo) { return std::string (typeNames[paramInfo.param]); });

//==============================================================================
TEST (EngineCore, DetectorEnvelopesFollowTheirTimeConstants)
{
    // A step of 0.5 held for T ms brings a follower with attack A to 0.5 (1 - exp (-T / A));
    // silence for T ms after that leaves e x exp (-T / R). 48 samples per ms.
    struct Case { int attackSamples, releaseSamples; float fast, slow; };

    const Case cases[] {
        { 67, 0, 0.5f * (1.0f - std::exp (-67.0f / 67.2f)), 0.5f * (1.0f - std::exp (-67.0f / 1152.0f)) },
        { 1152, 0, 0.5f * (1.0f - std::exp (-1152.0f / 67.2f)), 0.5f * (1.0f - std::exp (-1.0f)) },
        { 9600, 1536, 0.5f * std::exp (-1.0f), 0.5f * std::exp (-1536.0f / 9120.0f) },
        { 9600, 9120, 0.5f * std::exp (-9120.0f / 1536.0f), 0.5f * std::exp (-1.0f) },
    };

    for (const auto& c : cases)
    {
        PreparedCore fixture (ep::quorven);
        juce::AudioBuffer<float> buffer (1, 1);

        for (int i = 0; i < c.attackSamples + c.releaseSamples; ++i)
        {
            buffer.setSample (0, 0, i < c.attackSamples ? 0.5f : 0.0f);
            fixture.core.process (buffer);
        }

        EXPECT_NEAR (fixture.core.getFastEnvelope(), c.fast, c.fast * 2.0e-3f) << c.attackSamples << " / " << c.releaseSamples;
        EXPECT_NEAR (fixture.core.getSlowEnvelope(), c.slow, c.slow * 2.0e-3f) << c.attackSamples << " / " << c.releaseSamples;
    }
}

TEST (EngineCore, AntiPhaseStereoIsSilenceToTheDetector)
{
    // The detector and the echo ring take the channel mean, which is 0 here: no note,
    // no echo, no side signal, and every personality with an odd curve (all but
    // SARDONA, whose saturator is biased) gives exactly opposite channels.
    const auto signal = makeBassLine (48000.0, 0.5, 0.5f);

    for (int type : { ep::quorven, ep::zander, ep::olvante, ep::doriel })
    {
        PreparedCore fixture (type);
        juce::AudioBuffer<float> buffer (2, 500);

        for (size_t start = 0; start + 500 <= signal.size(); start += 500)
        {
            for (int i = 0; i < 500; ++i)
            {
                buffer.setSample (0, i, signal[start + (size_t) i]);
                buffer.setSample (1, i, -signal[start + (size_t) i]);
            }

            fixture.core.process (buffer);

            for (int i = 0; i < 500; ++i)
                ASSERT_EQ (buffer.getSample (1, i), -buffer.getSample (0, i)) << typeNames[type] << " sample " << start + (size_t) i;
        }

        EXPECT_FALSE (fixture.core.isNoteActive()) << typeNames[type];
        EXPECT_EQ (fixture.core.getSlowEnvelope(), 0.0f) << typeNames[type];
    }
}

TEST (EngineCore, OlvanteEchoesTheHighBandAfterTheRingDelay)
{
    // An impulse comes back 0.3 x g strong after round ((motion x 2.2 + 2.7 + space x 2.6) ms).
    struct Case { float motion, space; double sampleRate; int delay; };
    const Case cases[] { { 0.25f, 0.2f, 48000.0, 181 }, { 1.0f, 1.0f, 44100.0, 331 },
                         { 0.0f, 0.0f, 8000.0, 22 }, { 1.0f, 1.0f, 192000.0, 1440 } };

    for (const auto& c : cases)
    {
        PreparedCore fixture (ep::olvante, c.sampleRate, 2048);
        fixture.params.motion = c.motion;
        fixture.params.space = c.space;
        fixture.core.setParameters (fixture.params);

        juce::AudioBuffer<float> buffer (1, 2048);
        buffer.clear();
        buffer.setSample (0, 0, 0.2f);
        fixture.core.process (buffer);

        // After the impulse itself, the echo is the loudest sample of the tail.
        const auto* tail = buffer.getReadPointer (0);
        const auto loudest = (int) (std::max_element (tail + 2, tail + 2048) - tail);

        EXPECT_EQ (loudest, c.delay) << c.sampleRate;
        EXPECT_GT (buffer.getSample (0, c.delay) - buffer.getSample (0, c.delay - 1), 0.2f * 0.3f * 0.75f) << c.sampleRate;
    }
}

TEST (EngineCore, LouderReattackOfAHeldNoteRetriggersZander)
{
    struct Case { float laterAmplitude; int triggers; };
    const Case cases[] { { 0.1f, 1 }, { 0.12f, 1 }, { 1.0f, 2 } };

    for (const auto& c : cases)
    {
        PreparedCore fixture (ep::zander);
        TriggeredByHand expected;
        juce::AudioBuffer<float> buffer (1, 480);
        long position = 0;

        // 200 ms of a note at 0.1, then 200 ms at the later level, without a gap.
        for (int block = 0; block < 40; ++block, position += 480)
        {
            testing_helpers::fillSine (buffer, 82.4, 48000.0, block < 20 ? 0.1f : c.laterAmplitude, position);
            fixture.core.process (buffer);
            ASSERT_TRUE (fixture.core.isNoteActive()) << c.laterAmplitude << ", block " << block;
        }

        for (int i = 0; i < c.triggers; ++i)
            expected.core.triggerGesture (-1);

        expected.expectSameAs (fixture.core);
    }
}

TEST (EngineCore, ActivityFollowsTheBlockPeak)
{
    // On silence every candidate is constant: SARDONA 0.62 x 0.78, QUORVEN 0.38,
    // OLVANTE 0.72 x 0.79, DORIEL (0.82 x 0.72 + 0.48) x 0.8208 (brightness stays 0.5, G clamps
    // to -0.82). ZANDER's grows with the ramp to 0.505 + 0.375 x 0.48 x 0.6 once the
    // 17 ms quiet span and the 12 ms fade-in have passed (well inside 4096 samples).
    const float candidates[] { 0.4836f, 0.38f, 0.613f, 0.5688f, 0.87858432f };

    for (int type = 0; type < ep::numTypes; ++type)
    {
        PreparedCore fixture (type, 48000.0, 4096);
        EXPECT_EQ (fixture.core.activityLevel.load(), 0.0f);

        juce::AudioBuffer<float> buffer (2, 4096);
        buffer.clear();
        fixture.core.process (buffer);
        EXPECT_NEAR (fixture.core.activityLevel.load(), candidates[type] * 0.28f, 1.0e-5f) << typeNames[type];

        buffer.clear();
        fixture.core.process (buffer);
        EXPECT_NEAR (fixture.core.activityLevel.load(), candidates[type] * 0.28f * 1.72f, 1.0e-5f) << typeNames[type];
    }
}

TEST (EngineCore, SetParametersClampsTheRecord)
{
    EngineCoreParameters p;
    p.type = 9;
    p.texture = -1.0f;
    p.weight = 3.0f;
    p.motion = std::numeric_limits<float>::quiet_NaN();
    p.chaos = std::numeric_limits<float>::infinity();
    p.space = 1.5f;
    p.blend = -0.5f;
    p.pitchHz = 9000.0f;
    p.pitchConfidence = 2.0f;
    p.liveBands = { -1.0f, 0.5f, 2.0f, 0.0f, 1.0f };
    p.learnedBands = { 3.0f, -0.2f, 0.25f, 1.0f, std::numeric_limits<float>::quiet_NaN() };
    p.dynamicRangeDb = 60.0f;
    p.noiseFloorDb = -200.0f;
    p.inputLevelDb = 40.0f;
    p.stability = -3.0f;

    EngineCore core;
    core.prepare (makeProcessSetup (48000.0));
    core.setParameters (p);

    for (const auto* record : std::initializer_list<const EngineCoreParameters*> { &p, &core.getParameters() })
    {
        EXPECT_EQ (record->type, 4);
        EXPECT_EQ (record->texture, 0.0f);
        EXPECT_EQ (record->weight, 1.0f);
        EXPECT_EQ (record->motion, 0.0f);
        EXPECT_EQ (record->chaos, 1.0f);
        EXPECT_EQ (record->space, 1.0f);
        EXPECT_EQ (record->blend, 0.0f);
        EXPECT_EQ (record->pitchHz, 4000.0f);
        EXPECT_EQ (record->pitchConfidence, 1.0f);
        EXPECT_EQ (record->liveBands, (std::array<float, 5> { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f }));
        EXPECT_EQ (record->learnedBands, (std::array<float, 5> { 1.0f, 0.0f, 0.25f, 1.0f, 0.0f }));
        EXPECT_EQ (record->dynamicRangeDb, 48.0f);
        EXPECT_EQ (record->noiseFloorDb, -120.0f);
        EXPECT_EQ (record->inputLevelDb, 24.0f);
        EXPECT_EQ (record->stability, 0.0f);
    }

    p.type = -3;
    core.setParameters (p);
    EXPECT_EQ (core.getParameters().type, 0);
}

TEST (EngineCore, SwitchingToZanderSilencesTheGesture)
{
    PreparedCore fixture (ep::sardona);
    fixture.core.triggerGesture (40);
    const auto gesture = fixture.core.gestureIndex.load();

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    fixture.core.process (buffer);
    ASSERT_EQ (fixture.core.getGestureEnvelope(), 1.0f); // only ZANDER lets the gesture decay

    fixture.params.type = ep::zander;
    fixture.core.setParameters (fixture.params);
    EXPECT_EQ (fixture.core.getGestureEnvelope(), 0.0f);
    EXPECT_EQ (fixture.core.getGestureAge(), 0);
    EXPECT_EQ (fixture.core.gestureIndex.load(), gesture);

    // Staying on ZANDER or leaving it keeps the running gesture.
    fixture.core.triggerGesture (45);
    fixture.core.process (buffer);
    fixture.core.setParameters (fixture.params);
    EXPECT_EQ (fixture.core.getGestureAge(), 64);
    fixture.params.type = ep::doriel;
    fixture.core.setParameters (fixture.params);
    EXPECT_EQ (fixture.core.getGestureAge(), 64);
    EXPECT_GT (fixture.core.getGestureEnvelope(), 0.9f);
}

TEST (EngineCore, GestureAgeStopsOnceTheRampIsFull)
{
    for (double sampleRate : { 44100.0, 192000.0 })
    {
        PreparedCore fixture (ep::zander, sampleRate, 4096);
        juce::AudioBuffer<float> buffer (1, 4096);
        buffer.clear();
        fixture.core.triggerGesture (40);

        for (int block = 0; block < 100; ++block)
            fixture.core.process (buffer);

        const auto age = fixture.core.getGestureAge();

        // The ramp of the heaviest weight needs 26 ms + 12 ms to reach 1; after that the age
        // may stop, well short of the 409600 samples that have passed.
        EXPECT_GE (age, (int) std::ceil (0.038 * sampleRate));
        EXPECT_LT (age, 409600);
        EXPECT_EQ (ep::zanderRamp (age, 1.0f, sampleRate), 1.0f);

        for (int block = 0; block < 100; ++block)
            fixture.core.process (buffer);

        EXPECT_EQ (fixture.core.getGestureAge(), age);
    }
}

//==============================================================================
TEST (EngineCore, OnsetTriggersZanderOncePerAttack)
{
    PreparedCore fixture (ep::zander);
    TriggeredByHand expected;
    juce::AudioBuffer<float> buffer (1, 480);

    auto processSilence = [&] (int numBlocks)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();
            fixture.core.process (buffer);
        }
    };

    // Silence: no note.
    processSilence (20);

    EXPECT_FALSE (fixture.core.isNoteActive());
    expected.expectSameAs (fixture.core);

    // An attack without a tracked pitch triggers once with note 0.
    long position = 0;

    for (int block = 0; block < 20; ++block, position += 480)
    {
        testing_helpers::fillSine (buffer, 110.0, 48000.0, 0.3f, position);
        fixture.core.process (buffer);
    }

    EXPECT_TRUE (fixture.core.isNoteActive());
    expected.core.triggerGesture (-1);
    expected.expectSameAs (fixture.core);

    // The note fades to silence and is released; a second attack triggers again.
    processSilence (100);
    EXPECT_FALSE (fixture.core.isNoteActive());
    testing_helpers::fillSine (buffer, 110.0, 48000.0, 0.3f);
    fixture.core.process (buffer);

    expected.core.triggerGesture (-1);
    expected.expectSameAs (fixture.core);
}

TEST (EngineCore, OnsetDoesNotTriggerOtherPersonalities)
{
    for (int type : { ep::sardona, ep::quorven, ep::olvante, ep::doriel })
    {
        PreparedCore fixture (type);
        juce::AudioBuffer<float> buffer (2, 480);
        testing_helpers::fillSine (buffer, 110.0, 48000.0, 0.3f);
        fixture.core.process (buffer);

        EXPECT_TRUE (fixture.core.isNoteActive()) << typeNames[type];
        EXPECT_EQ (fixture.core.getTriggerSeed(), EngineCore::initialTriggerSeed) << typeNames[type];
    }
}

TEST (EngineCore, NewNoteNumbersTriggerAfterTheHoldoff)
{
    // Silent input, so only the block-level trigger of the tracked note acts.
    PreparedCore fixture (ep::zander);
    TriggeredByHand expected;
    juce::AudioBuffer<float> buffer (2, 64);

    auto runBlock = [&] (float pitchHz)
    {
        fixture.params.noteValid = true;
        fixture.params.pitchHz = pitchHz;
        fixture.core.setParameters (fixture.params);
        buffer.clear();
        fixture.core.process (buffer);
    };

    runBlock (110.0f); // note 45
    expected.core.triggerGesture (45);
    expected.expectSameAs (fixture.core);

    runBlock (110.0f); // the same note does not trigger again
    runBlock (123.5f); // note 47, but only 128 of the 2496 holdoff samples (52 ms) have passed
    expected.expectSameAs (fixture.core);

    // Blocks 4 to 39: the last of them starts 38 x 64 = 2432 samples after the trigger.
    for (int block = 4; block <= 39; ++block)
        runBlock (123.5f);

    expected.expectSameAs (fixture.core);

    runBlock (123.5f); // block 40 starts 2496 samples after the trigger: the holdoff is over
    expected.core.triggerGesture (47);
    expected.expectSameAs (fixture.core);

    // A pitch of 20 Hz or less is no note: nothing triggers, the oscillator still runs.
    for (int block = 0; block < 50; ++block)
        runBlock (20.0f);

    expected.expectSameAs (fixture.core);
}

//==============================================================================
namespace
{
struct SwitchCase
{
    std::string name;
    int from, to;
};

std::vector<SwitchCase> personalitySwitches()
{
    std::vector<SwitchCase> cases;

    // ZANDER's gestures follow its own history of attacks: it is left out as a
    // destination, where no two histories agree.
    for (int from = 0; from < ep::numTypes; ++from)
        for (int to = 0; to < ep::numTypes; ++to)
            if (from != to && to != ep::zander)
                cases.push_back ({ std::string (typeNames[from]) + "_to_" + typeNames[to], from, to });

    return cases;
}

class EngineCoreSwitch : public ::testing::TestWithParam<SwitchCase> {};
} // namespace

// A personality chosen while the bass plays crossfades in over the old one
// (both running, each on its own split of the input); the crossfade ends
// within 30 ms, and 100 ms after the switch the core sounds as one that had
// played the new personality all along.
TEST_P (EngineCoreSwitch, EndsAsIfTheNewOneHadPlayedAllAlong)
{
    const auto& row = GetParam();
    const auto rate = 48000.0;
    const auto signal = makeBassLine (rate, 1.0, 0.5f);
    const auto half = signal.size() / 2;
    const std::vector<float> first (signal.begin(), signal.begin() + (std::ptrdiff_t) half);
    const std::vector<float> second (signal.begin() + (std::ptrdiff_t) half, signal.end());

    PreparedCore switched (row.from), steady (row.to);
    runInBlocks (switched.core, first, 2, { 128 });
    runInBlocks (steady.core, first, 2, { 128 });

    switched.params.type = row.to;
    switched.core.setParameters (switched.params);
    EXPECT_TRUE (switched.core.isCrossfading());
    const auto fadeEnd = second.begin() + (std::ptrdiff_t) (0.03 * rate);
    const std::vector<float> fade (second.begin(), fadeEnd), rest (fadeEnd, second.end());
    runInBlocks (switched.core, fade, 2, { 128 });
    EXPECT_FALSE (switched.core.isCrossfading());
    EXPECT_EQ (switched.core.getPlayingType(), row.to);

    runInBlocks (steady.core, fade, 2, { 128 });
    const auto afterSwitch = runInBlocks (switched.core, rest, 2, { 128 });
    const auto reference = runInBlocks (steady.core, rest, 2, { 128 });

    double difference = 0.0, energy = 0.0;

    for (size_t c = 0; c < 2; ++c)
        for (auto i = (size_t) (0.07 * rate); i < rest.size(); ++i)
        {
            const auto index = c * rest.size() + i;
            difference += juce::square ((double) afterSwitch[index] - reference[index]);
            energy += juce::square ((double) reference[index]);
        }

    EXPECT_LT (difference, energy * 1.0e-10) << "the difference, relative to the output: "
                                               << 10.0 * std::log10 (difference / energy + 1.0e-30) << " dB";
}

INSTANTIATE_TEST_SUITE_P (EveryPair, EngineCoreSwitch, ::testing::ValuesIn (personalitySwitches()), testing_helpers::RowName());
