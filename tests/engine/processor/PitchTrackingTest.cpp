/*
 * Checks the processor's pitch tracker at three depths: the pure helpers that turn the tracking
 * control and the decimated rate into hop, windows, smoothing factors and lag range; the feed
 * path, where samples go through the decimator into the ring and a detection runs once the ring is
 * full and then every hop; and the detector alone, run by AnalysisTestAccess::detect on a ring
 * written directly with fillRing, with no decimation or hop wait. Results are read from the
 * published atomics detectedPitchHz and trackingStability and, through AnalysisTestAccess, from
 * the candidate, counter and smoothing state. Each case that calls SetUp again starts from a new
 * processor.
 */
#include "engine/dsp/FloatCompare.h"
#include "tests/TestHelpers.h"
#include "tests/engine/processor/AnalysisTestAccess.h"
#include "tests/engine/processor/PitchMeasure.h"

#include <gtest/gtest.h>

using testing_helpers::makePrepared;
using testing_helpers::setRaw;

namespace
{
using testing_helpers::twoPi;

using pitch_measure::centsOff;

//==============================================================================
TEST (PitchTracking, TrackingConstants)
{
    // The 0.68 row lies on a straight line between the other two, e.g. hop 128 + 0.68 x (288 -
    // 128) = 236.8, rounded to 237, and jump 0.84 - 0.68 x 0.22 = 0.6904.
    struct Case { float tracking; int hop; float windowCents; float near; float jump; };
    const Case cases[] {
        { 0.0f, 128, 42.0f, 0.34f, 0.84f },
        { 0.68f, 237, 31.12f, 0.2312f, 0.6904f },
        { 1.0f, 288, 26.0f, 0.18f, 0.62f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tracking " << c.tracking);
        EXPECT_EQ (TovakAudioProcessor::pitchHopLength (c.tracking), c.hop);
        EXPECT_NEAR (TovakAudioProcessor::pitchAcceptWindowCents (c.tracking), c.windowCents, 1.0e-4f);
        EXPECT_NEAR (TovakAudioProcessor::pitchSmoothingNear (c.tracking), c.near, 1.0e-6f);
        EXPECT_NEAR (TovakAudioProcessor::pitchSmoothingJump (c.tracking), c.jump, 1.0e-6f);
    }
}

TEST (PitchTracking, LagRangeCoversTheBassAndIsNeverEmpty)
{
    struct Case { float rate; int minLag; int maxLag; int windowLength; };
    // minLag is floor(rate / 420) and maxLag is ceil(rate / 28) where that fits: 11025 / 420 =
    // 26.25 gives 26 and 11025 / 28 = 393.75 gives 394. At 100 and 50 Hz both bounds would fall to
    // 0 or 1, so the expected 2 and 4 come from the floors the next two checks demand. At 15625 Hz
    // the ceiling would be 559, so 509 is the table limit.
    const Case cases[] {
        { 11025.0f, 26, 394, 315 }, // 44.1 kHz / 4
        { 12000.0f, 28, 429, 297 }, // 48 and 96 kHz
        { 4000.0f, 9, 143, 440 },   // 8 kHz / 2
        { 100.0f, 2, 4, 510 },      // shortest possible range
        { 50.0f, 2, 4, 510 },
        { 15625.0f, 37, 509, 257 }, // 1 MHz / 64: the longest lag stays inside the table
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate);
        const auto range = TovakAudioProcessor::pitchLagRange (c.rate);
        EXPECT_EQ (range.minLag, c.minLag);
        EXPECT_EQ (range.maxLag, c.maxLag);
        EXPECT_EQ (range.windowLength, c.windowLength);
        // At least three lags, so the lags on either side of any chosen one exist for the
        // parabolic fit.
        EXPECT_GE (range.maxLag, range.minLag + 2);
        // The lag one past maxLag is also computed, so it must still index inside the table.
        EXPECT_LT (range.maxLag + 1, TovakAudioProcessor::pitchMaxLag);
    }
}

TEST (PitchTracking, RingIsReadOldestFirst)
{
    // At 44.1 kHz the decimation is 4, so the 12 pushes below become three decimated zeros.
    auto processor = makePrepared (44100.0, 512);

    // Ring values 0..1023, then three decimated zeros overwrite the three oldest.
    AnalysisTestAccess::fillRing (*processor, [] (int j) { return (float) j; });

    for (int i = 0; i < 3 * processor->getPitchDecimation(); ++i)
        AnalysisTestAccess::push (*processor, 0.0f);

    struct Case { int position; float value; };
    // Positions count from the oldest sample and wrap modulo 1024: 1024 reads position 0 (value
    // 3), -1 reads the newest zero, and -4 reads position 1020, which holds the old 1023.
    const Case cases[] { { 0, 3.0f }, { 1, 4.0f }, { 1020, 1023.0f }, { 1021, 0.0f }, { 1023, 0.0f },
                         { 1024, 3.0f }, { -1, 0.0f }, { -4, 1023.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (AnalysisTestAccess::ringSample (*processor, c.position), c.value) << "position " << c.position;
}

//==============================================================================
// Detection cadence, seen from outside: with no signal every detection takes
// the silence path and multiplies the published stability by 0.72.
struct CadenceCase
{
    double sampleRate;
    float tracking;
    // At the default tracking this is 1024 + 237 - 1 = 1260 decimated samples, so 5040 input
    // samples at 44.1 kHz.
    int firstDetection; // input samples: (1024 + hop - 1) x D
    int interval;       // hop x D
};

class DetectionCadence : public ::testing::TestWithParam<CadenceCase> {};

TEST_P (DetectionCadence, FirstDetectionWhenTheRingIsFullThenEveryHop)
{
    const auto& c = GetParam();
    auto processor = makePrepared (c.sampleRate, 512);
    setRaw (*processor, "tracking", c.tracking);
    // Starting at 100 makes every silent detection visible as a drop to 72, 51.84 and so on;
    // between detections the value stays unchanged.
    processor->trackingStability = 100.0f;

    std::vector<int> detections;

    for (int n = 1; detections.size() < 3; ++n)
    {
        const auto before = processor->trackingStability.load();
        AnalysisTestAccess::push (*processor, 0.0f);

        // An exact comparison is enough, since only a detection changes the value and x 0.72 never
        // leaves a nonzero value equal to itself.
        if (! float_compare::exactlyEqual (processor->trackingStability.load(), before))
        {
            EXPECT_FLOAT_EQ (processor->trackingStability.load(), before * 0.72f);
            detections.push_back (n);
        }

        // Bounds the loop if detections stop happening, instead of spinning forever.
        ASSERT_LT (n, 100000);
    }

    EXPECT_EQ (detections[0], c.firstDetection);
    EXPECT_EQ (detections[1] - detections[0], c.interval);
    EXPECT_EQ (detections[2] - detections[1], c.interval);
}

// The decimation is 4 at 44.1 kHz, 8 at 96 kHz, 2 at 8 kHz and 16 at 192 kHz. Only the multiplier
// changes, so the ring and hop are counted in decimated samples at every rate.
INSTANTIATE_TEST_SUITE_P (PitchTracking, DetectionCadence,
                          ::testing::Values (CadenceCase { 44100.0, 0.68f, 1260 * 4, 237 * 4 },
                                             CadenceCase { 44100.0, 0.0f, 1151 * 4, 128 * 4 },
                                             CadenceCase { 44100.0, 1.0f, 1311 * 4, 288 * 4 },
                                             CadenceCase { 96000.0, 0.68f, 1260 * 8, 237 * 8 },
                                             CadenceCase { 8000.0, 0.68f, 1260 * 2, 237 * 2 },
                                             CadenceCase { 192000.0, 0.68f, 1260 * 16, 237 * 16 }));

TEST (PitchTracking, LoweringTrackingMidHopKeepsDetecting)
{
    // Tracking at 1 (hop 288); 200 decimated samples after a detection the
    // hop drops to 128, below the count: the next decimated sample detects.
    auto processor = makePrepared (44100.0, 512);
    setRaw (*processor, "tracking", 1.0f);
    processor->trackingStability = 100.0f;

    int n = 0;
    const auto pushUntilDetection = [&]
    {
        for (int guard = 0; guard < 100000; ++guard)
        {
            const auto before = processor->trackingStability.load();
            AnalysisTestAccess::push (*processor, 0.0f);
            ++n;

            if (! float_compare::exactlyEqual (processor->trackingStability.load(), before))
                return n;
        }

        return -1;
    };

    const auto first = pushUntilDetection();
    // 1311 = 1024 + 288 - 1 decimated samples at the tracking of 1.
    ASSERT_EQ (first, 1311 * 4);

    // n advances here too, so the counts returned by the lambda stay absolute input-sample
    // numbers.
    for (int i = 0; i < 200 * 4; ++i, ++n)
        AnalysisTestAccess::push (*processor, 0.0f);

    setRaw (*processor, "tracking", 0.0f);
    // Worked through: 200 decimated samples have passed since the detection, already past the new
    // hop of 128, so the detection falls on decimated sample 201 rather than waiting for 288.
    EXPECT_EQ (pushUntilDetection(), first + 201 * 4);
    // After that the new hop applies in full: 128 decimated samples, 512 input samples.
    EXPECT_EQ (pushUntilDetection(), first + 201 * 4 + 128 * 4);
}

//==============================================================================
// The whole path: a steady low E (41.2 Hz) at -20 dBFS through processBlock at
// 44.1 kHz in blocks of 256. The first detection runs at input sample 5040
// (block 20) and only makes a candidate; the second, at sample 5988 (block
// 24), publishes the pitch.
TEST (PitchTracking, LowEFromTheFirstCandidateToASettledPitch)
{
    constexpr double sampleRate = 44100.0;
    constexpr double lowE = 41.2034;
    auto processor = makePrepared (sampleRate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 1; block <= 200; ++block)
    {
        // Amplitude 0.1 is the -20 dBFS of the comment; the start offset keeps the sine's phase
        // continuous across blocks. The second detection at 5988 = 5040 + 237 x 4 falls inside
        // block 24, samples 5888 to 6143.
        testing_helpers::fillSine (buffer, lowE, sampleRate, 0.1f, (block - 1) * 256L);
        processor->processBlock (buffer, midi);
        const auto published = processor->detectedPitchHz.load();

        if (block < 24)
        {
            // Only the first detection has run by block 20 and it makes only a candidate, so
            // nothing is published before the confirming detection in block 24.
            ASSERT_EQ (published, 0.0f) << "block " << block;
        }

        if (block == 20)
        {
            EXPECT_NEAR (AnalysisTestAccess::candidatePitchHz (*processor), lowE, 0.1);
            EXPECT_EQ (AnalysisTestAccess::candidateCount (*processor), 1);
        }

        if (block == 24)
        {
            EXPECT_LT (centsOff (published, lowE), 5.0);
            EXPECT_EQ (AnalysisTestAccess::validPitchCount (*processor), 2);
        }
    }

    // 1.16 s in: settled, and the stability close to full.
    EXPECT_LT (centsOff (processor->detectedPitchHz.load(), lowE), 3.0);
    // 200 blocks are 51200 samples, which is the 1.16 s; detections have run every 948 samples
    // from 5040, 49 in all.
    EXPECT_GT (processor->trackingStability.load(), 95.0f);
    EXPECT_EQ (AnalysisTestAccess::validPitchCount (*processor), 20);
}

TEST (PitchTracking, SyntheticTonesAcrossRatesAndBlockSizes)
{
    struct Case { double sampleRate; int blockSize; double frequency; };
    const Case cases[] {
        { 44100.0, 64, 55.0 }, { 48000.0, 512, 98.0 }, { 96000.0, 1024, 196.0 },
        { 8000.0, 128, 41.2 }, { 192000.0, 4096, 73.4 }, { 48000.0, 1, 130.8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate << " Hz, blocks of " << c.blockSize);
        auto processor = makePrepared (c.sampleRate, c.blockSize);
        juce::AudioBuffer<float> buffer (1, c.blockSize);
        juce::MidiBuffer midi;
        // The loop feeds whole blocks, so at 48 kHz with one-sample blocks this is 48000 calls of
        // processBlock.
        const auto total = (long) c.sampleRate; // one second

        for (long start = 0; start < total; start += c.blockSize)
        {
            testing_helpers::fillSine (buffer, c.frequency, c.sampleRate, 0.3f, start);
            processor->processBlock (buffer, midi);
        }

        EXPECT_LT (centsOff (processor->detectedPitchHz.load(), c.frequency), 5.0);
    }
}

//==============================================================================
// Detector-level cases on a hand-written ring at 44.1 kHz (decimated rate 11025 Hz).
class Detector : public ::testing::Test
{
public:
    // 44.1 kHz divided by the decimation of 4, matching the processor prepared in SetUp.
    static constexpr float rate = 11025.0f;

    void SetUp() override
    {
        processor = makePrepared (44100.0, 512);
        // The silence test further down shows that this level does not decide silence.
        processor->inputLevelDb = -20.0f;
    }

    void detectTone (double frequency, float amplitude = 0.3f)
    {
        AnalysisTestAccess::fillRing (*processor, [=] (int j) { return amplitude * (float) std::sin (twoPi * frequency * j / rate); });
        AnalysisTestAccess::detect (*processor);
    }

    void detectNoise()
    {
        // A different seed on each call gives new noise each time while keeping every run
        // repeatable.
        juce::Random random (1234 + noiseRound++);
        AnalysisTestAccess::fillRing (*processor, [&] (int) { return random.nextFloat() - 0.5f; });
        AnalysisTestAccess::detect (*processor);
    }

    /** Two detections of a fresh note: a candidate, then the accepted note (counter 2). */
    void startNote (double frequency)
    {
        // The first detection of a fresh pitch only makes a candidate, so the published value must
        // still be 0.
        detectTone (frequency);
        ASSERT_EQ (processor->detectedPitchHz.load(), 0.0f);
        detectTone (frequency);
        ASSERT_EQ (AnalysisTestAccess::validPitchCount (*processor), 2);
        ASSERT_LT (centsOff (processor->detectedPitchHz.load(), frequency), 3.0);
    }

    int valid() const { return AnalysisTestAccess::validPitchCount (*processor); }
    float published() const { return processor->detectedPitchHz.load(); }

    std::unique_ptr<TovakAudioProcessor> processor;
    int noiseRound = 0;
};

TEST_F (Detector, SilenceClearsEverythingAtOnce)
{
    // The three rings are silent in different ways: a tone far below -72 dB, all zeros, and a
    // constant with no variation. Each must be treated as silence at once, without the countdown
    // that rejections use.
    struct Case { const char* name; float levelDb; std::function<float (int)> ring; };
    const Case cases[] {
        { "levelBelowMinus72", -80.0f, [] (int j) { return 1.0e-4f * (float) std::sin (twoPi * 41.2 * j / rate); } },
        { "emptyRing", -20.0f, [] (int) { return 0.0f; } },
        { "constantOffsetOnly", -20.0f, [] (int) { return 0.5f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Calling SetUp again replaces the processor, so each case starts with no note, candidate
        // or stability left from the one before.
        SetUp();
        startNote (82.4);
        for (int i = 0; i < 4; ++i)
            detectTone (82.4);
        // With more than two confirmations, a clear in a single detection shows that silence skips
        // the counter rather than stepping it down.
        ASSERT_GT (valid(), 2);

        processor->inputLevelDb = c.levelDb;
        AnalysisTestAccess::fillRing (*processor, c.ring);

        for (int round = 0; round < 3; ++round)
        {
            const auto stability = processor->trackingStability.load();
            AnalysisTestAccess::detect (*processor);
            EXPECT_EQ (published(), 0.0f);
            EXPECT_EQ (valid(), 0);
            EXPECT_EQ (AnalysisTestAccess::lastPitchHz (*processor), 0.0f);
            EXPECT_EQ (AnalysisTestAccess::smoothedPitchHz (*processor), 0.0f);
            // The factor applies on every round, including rounds where nothing is left to clear.
            EXPECT_FLOAT_EQ (processor->trackingStability.load(), stability * 0.72f);
        }
    }
}

TEST_F (Detector, RejectionsCountDownBeforeThePitchIsCleared)
{
    // Each rejected detection lowers the counter by one and the stability by
    // 0.86; the published pitch goes only when the counter reaches 0.
    struct Case { const char* name; std::function<void (Detector&)> reject; };
    // 20 Hz has a period of 11025 / 20 = 551 lags and 27.8 Hz one of 396.6, both beyond maxLag
    // 394, so neither tone can be detected as itself.
    const Case cases[] {
        { "noiseHasNoStrongLag", [] (Detector& d) { d.detectNoise(); } },
        { "twentyHertzReadsAbove420", [] (Detector& d) { d.detectTone (20.0); } },
        { "justBelow28Hertz", [] (Detector& d) { d.detectTone (27.8); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        startNote (110.0);
        const auto note = published();

        auto stability = processor->trackingStability.load();
        c.reject (*this);
        // startNote left the counter at 2; one rejection gives 1, and the note stays published.
        EXPECT_EQ (valid(), 1);
        EXPECT_EQ (published(), note);
        EXPECT_FLOAT_EQ (processor->trackingStability.load(), stability * 0.86f);

        stability = processor->trackingStability.load();
        c.reject (*this);
        EXPECT_EQ (valid(), 0);
        EXPECT_EQ (published(), 0.0f);
        EXPECT_EQ (AnalysisTestAccess::lastPitchHz (*processor), 0.0f);
        EXPECT_FLOAT_EQ (processor->trackingStability.load(), stability * 0.86f);

        // Further rejections keep the counter at 0.
        c.reject (*this);
        EXPECT_EQ (valid(), 0);
    }
}

TEST_F (Detector, JumpsNeedTwoConsistentDetections)
{
    // A confirmed jump of less than an octave moves the published pitch by the
    // jump's smoothing factor (0.6904 at the default tracking), then settles;
    // an octave or more is a new note, published at once.
    struct Case { const char* name; double from; double to; int settleDetections; bool atOnce; };
    // The octave and twelfth cases (ratios 2 and about 3) publish at once. Worked for the smoothed
    // ones: 98 to 92.5 expects 98 - 5.5 x 0.6904 = 94.20 Hz, and 65.4 to 98 expects 65.4 + 32.6 x
    // 0.6904 = 87.91 Hz, each within 1 % of the jump.
    const Case cases[] {
        { "octaveDownAfterAStableNote", 110.0, 55.0, 10, true },
        { "semitoneDownAfterAStableNote", 98.0, 92.5, 10, false },
        { "octaveUpOnAFreshNote", 55.0, 110.0, 0, true },
        { "fifthUpOnAFreshNote", 65.4, 98.0, 0, false },
        { "twelfthUpAfterAStableNote", 36.7, 110.0, 10, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        startNote (c.from);

        // Ten more detections push the counter above 2, so the drop of one on the first detection
        // of the new pitch is visible; the fresh-note cases start from 2 and drop to 1.
        for (int i = 0; i < c.settleDetections; ++i)
            detectTone (c.from);

        const auto before = published();
        const auto countBefore = valid();

        detectTone (c.to);
        EXPECT_EQ (published(), before) << "one detection must not move the pitch";
        // A single detection of the new pitch counts as a rejection of the note: the counter falls
        // by one, not below 0, and the new pitch waits as a candidate.
        EXPECT_EQ (valid(), juce::jmax (countBefore - 1, 0));
        EXPECT_EQ (AnalysisTestAccess::candidateCount (*processor), 1);

        detectTone (c.to);
        // The confirming detection resets the counter to 2, whatever it had reached before.
        EXPECT_EQ (valid(), 2);
        EXPECT_NE (published(), before);

        if (c.atOnce)
            EXPECT_LT (centsOff (published(), c.to), 3.0);
        else
            EXPECT_NEAR (published(), before + (c.to - before) * 0.6904, std::abs (c.to - before) * 0.01);

        for (int i = 0; i < 30; ++i)
            detectTone (c.to);

        EXPECT_LT (centsOff (published(), c.to), 2.0);
    }
}

TEST_F (Detector, AnUnconfirmedJumpLeavesTheNote)
{
    startNote (73.4);

    for (int i = 0; i < 10; ++i)
        detectTone (73.4);

    const auto note = published();
    detectTone (110.0); // a stray detection a fifth up
    detectTone (73.4);
    // The tolerance allows for the smoothing, which keeps moving slightly toward the returning
    // detections of the same note.
    EXPECT_NEAR (published(), note, 0.05f);
    // The matching detection drops the pending candidate, so a later 110 Hz would have to start a
    // new confirmation.
    EXPECT_EQ (AnalysisTestAccess::candidatePitchHz (*processor), 0.0f);
}

TEST_F (Detector, ADifferentJumpStartsANewCandidate)
{
    startNote (73.4);
    const auto note = published();

    detectTone (110.0);
    // 164.8 / 110 is about 1.498, some 700 cents, well outside the acceptance window, so it
    // replaces the candidate rather than confirming it.
    detectTone (164.8); // seven semitones from the pending jump: not a confirmation
    EXPECT_EQ (published(), note);
    EXPECT_EQ (AnalysisTestAccess::candidateCount (*processor), 1);
    EXPECT_NEAR (AnalysisTestAccess::candidatePitchHz (*processor), 164.8f, 0.2f);

    detectTone (164.8);
    // 73.4 to 164.8 is more than an octave (ratio 2.25), so the confirmed value is taken at once
    // instead of being smoothed.
    EXPECT_LT (centsOff (AnalysisTestAccess::lastPitchHz (*processor), 164.8), 3.0);
    EXPECT_EQ (valid(), 2);
}

TEST_F (Detector, StabilityRisesTowardFullOnASteadyNote)
{
    startNote (61.7);
    auto previous = processor->trackingStability.load();

    for (int i = 0; i < 40; ++i)
    {
        detectTone (61.7);
        const auto stability = processor->trackingStability.load();
        EXPECT_GE (stability, previous);
        previous = stability;
    }

    EXPECT_GT (previous, 99.0f);
    // The value is bounded at 100 and rises monotonically over the 40 detections.
    EXPECT_LE (previous, 100.0f);
}

// A tone whose waveform repeats every period but which also carries a weak
// component at a half or a third of its frequency correlates best at two or
// three periods. The period must win, on a fresh note and when continuity
// holds a note at the subharmonic.
TEST_F (Detector, ASubharmonicNeverBeatsThePeriodItContains)
{
    struct Case { const char* name; double note; int divisor; float subLevel; bool fromLockedNote; };
    // The subharmonics are 49 Hz and 29.1 Hz, lags of 225 and 379, both inside the 26..394 range,
    // so they really compete with the note's own period.
    const Case cases[] {
        { "halfOnAFreshNote", 98.0, 2, 0.217f, false },
        { "thirdOnAFreshNote", 87.3, 3, 0.253f, false },
        { "halfWhileContinuityHoldsIt", 98.0, 2, 0.217f, true },
        { "thirdWhileContinuityHoldsIt", 87.3, 3, 0.253f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        const auto sub = c.note / c.divisor;

        // The step from the held subharmonic to the note is an octave or a twelfth, so when the
        // note wins it is published at once.
        if (c.fromLockedNote)
        {
            // The subharmonic alone first: a settled note there.
            startNote (sub);

            for (int i = 0; i < 10; ++i)
                detectTone (sub);

            ASSERT_GE (valid(), 3);
            ASSERT_GE (processor->trackingStability.load(), 50.0f);
        }

        // A sine at the note plus s times one at the subharmonic correlates
        // (1 + s^2 cos(2 pi / divisor)) / (1 + s^2) at one period: 0.91 with
        // these levels, below the fresh-note threshold of 0.92 x the best, and
        // 1 at the subharmonic's period.
        AnalysisTestAccess::fillRing (*processor, [&] (int j)
        {
            // Worked: for the half, s^2 = 0.047 and cos(pi) = -1, giving 0.953 / 1.047 = 0.91; for
            // the third, s^2 = 0.064 and cos(2 pi / 3) = -0.5, giving 0.968 / 1.064 = 0.91. The
            // phase of 0.3 keeps the two sines from starting together.
            return 0.3f * (float) (std::sin (twoPi * c.note * j / rate) + c.subLevel * std::sin (twoPi * sub * j / rate + 0.3));
        });

        // Two detections on the same ring: the first makes the candidate, the second confirms it
        // and sets the counter to 2.
        for (int i = 0; i < 2; ++i)
            AnalysisTestAccess::detect (*processor);

        EXPECT_LT (centsOff (published(), c.note), 5.0) << "published " << published();
        EXPECT_EQ (valid(), 2);
    }
}

TEST_F (Detector, SilenceIsDecidedOnTheNewestFiftyMilliseconds)
{
    // 50 ms of the newest decimated samples: 551 at 11025 Hz.
    EXPECT_EQ (TovakAudioProcessor::pitchSilenceSpan (11025.0f), 551);
    // 12000 x 0.05 = 600 and 4000 x 0.05 = 200, with the fraction dropped (11025 x 0.05 = 551.25
    // gives 551).
    EXPECT_EQ (TovakAudioProcessor::pitchSilenceSpan (12000.0f), 600);
    EXPECT_EQ (TovakAudioProcessor::pitchSilenceSpan (4000.0f), 200);

    // The level published for the host's last block plays no part.
    const auto toneUntil = [] (int lastLoud, float quiet)
    {
        // fillRing's index 1023 is the newest sample, so samples after lastLoud form the quiet
        // tail at the new end of the ring.
        return [=] (int j) { return (j <= lastLoud ? 0.1f : quiet) * (float) std::sin (twoPi * 41.2 * j / rate); };
    };

    struct Case { const char* name; int lastLoud; float quiet; float blockLevelDb; bool silent; };
    // With 32 quiet samples the 551-sample span is still mostly loud; with 600 it is all quiet.
    // The dB figures are the RMS of the quiet sine: 3e-4 / sqrt(2) is -73.5 dB and 4e-4 / sqrt(2)
    // is -71.0 dB.
    const Case cases[] {
        { "aQuietLastBlockInsideALoudSpan", 1023 - 32, 1.0e-5f, -90.0f, false },
        { "aLoudLastBlockAfterAQuietSpan", 1023 - 600, 1.0e-5f, -10.0f, true },
        { "aSpanJustBelowMinus72", 1023 - 600, 3.0e-4f, -10.0f, true },  // -73.5 dB
        { "aSpanJustAboveMinus72", 1023 - 600, 4.0e-4f, -90.0f, false }, // -71.0 dB
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        startNote (41.2);
        // The block level is set against the ring in the failing direction each time, so the
        // outcome can come only from the ring.
        processor->inputLevelDb = c.blockLevelDb;
        AnalysisTestAccess::fillRing (*processor, toneUntil (c.lastLoud, c.quiet));
        AnalysisTestAccess::detect (*processor);

        if (c.silent)
        {
            EXPECT_EQ (published(), 0.0f);
            EXPECT_EQ (valid(), 0);
        }
        else
        {
            EXPECT_GT (published(), 0.0f);
        }
    }
}

//==============================================================================
// Non-finite input counts as silence in the decimator: a stream with NaN and
// Inf leaves the tracker exactly where zeros in their place leave it.
TEST (PitchTracking, NonFiniteSamplesCountAsSilence)
{
    auto poisoned = makePrepared (44100.0, 512);
    auto clean = makePrepared (44100.0, 512);
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (auto* p : { poisoned.get(), clean.get() })
        p->inputLevelDb = -20.0f;

    for (int n = 0; n < 44100; ++n)
    {
        const auto x = 0.2f * (float) std::sin (twoPi * 55.0 * n / 44100.0);
        // Bad samples fall every 501st input sample inside the window, cycling among NaN, +Inf and
        // -Inf by n % 3.
        const auto bad = n > 3000 && n < 20000 && n % 501 == 0;
        AnalysisTestAccess::push (*poisoned, bad ? badValues[(size_t) (n % 3)] : x);
        AnalysisTestAccess::push (*clean, bad ? 0.0f : x);
    }

    // Exact equality: replacing a non-finite sample with zero must give the same decimated values
    // bit for bit, not just a close pitch.
    EXPECT_EQ (poisoned->detectedPitchHz.load(), clean->detectedPitchHz.load());
    EXPECT_EQ (poisoned->trackingStability.load(), clean->trackingStability.load());
    EXPECT_LT (centsOff (poisoned->detectedPitchHz.load(), 55.0), 5.0);

    for (int j = 0; j < TovakAudioProcessor::pitchRingSize; ++j)
        ASSERT_EQ (AnalysisTestAccess::ringSample (*poisoned, j), AnalysisTestAccess::ringSample (*clean, j));
}

TEST (PitchTracking, ExtremeInputNeverLeavesNonFiniteState)
{
    auto processor = makePrepared (44100.0, 512);
    processor->inputLevelDb = 0.0f;

    for (int n = 0; n < 20000; ++n)
        AnalysisTestAccess::push (*processor, (n % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max());

    for (int n = 0; n < 44100; ++n)
        AnalysisTestAccess::push (*processor, 0.2f * (float) std::sin (twoPi * 55.0 * n / 44100.0));

    // After a second of clean tone no trace of the extreme input may remain in the ring or the
    // stability, and the tracker must find 55 Hz again.
    for (int j = 0; j < TovakAudioProcessor::pitchRingSize; ++j)
        ASSERT_TRUE (std::isfinite (AnalysisTestAccess::ringSample (*processor, j))) << j;

    EXPECT_TRUE (std::isfinite (processor->trackingStability.load()));
    EXPECT_LT (centsOff (processor->detectedPitchHz.load(), 55.0), 5.0);
}

//==============================================================================
// The decimator takes a block at once as it takes its samples one by one,
// whatever the block length against the decimation group, including blocks
// whose groups carry non-finite or overflowing samples.
TEST (PitchTracking, BlocksFeedTheTrackerAsSamplesOneByOneDo)
{
    constexpr int length = 30000;
    std::vector<float> stream ((size_t) length);

    for (int n = 0; n < length; ++n)
    {
        auto x = 0.3f * (float) std::sin (twoPi * 82.4 * n / 48000.0);

        // NaN on even and -Inf on odd indices every 613th sample, then six alternating +/-FLT_MAX
        // samples from 12001, which span decimation groups of 4 at 48 kHz.
        if (n > 4000 && n < 9000 && n % 613 == 0)
            x = n % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();

        if (n >= 12001 && n < 12007)
            x = (n % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max();

        stream[(size_t) n] = x;
    }

    // 3 and 7 do not divide the decimation of 4, so groups straddle block edges; 4 and 64 align
    // with them, and the full length is a single block.
    for (auto blockLength : { 3, 4, 7, 64, 1000, length })
    {
        SCOPED_TRACE (blockLength);
        auto oneByOne = makePrepared (48000.0, 512);
        auto blockwise = makePrepared (48000.0, 512);

        for (auto* p : { oneByOne.get(), blockwise.get() })
            p->inputLevelDb = -20.0f;

        for (int start = 0; start < length; start += blockLength)
        {
            const auto count = juce::jmin (blockLength, length - start);

            for (int n = start; n < start + count; ++n)
                AnalysisTestAccess::push (*oneByOne, stream[(size_t) n]);

            AnalysisTestAccess::pushBlock (*blockwise, stream.data() + start, count);

            // Checked after every block, not only at the end, so a block that finishes a detection
            // early or late fails at the first block where they differ.
            ASSERT_EQ (blockwise->detectedPitchHz.load(), oneByOne->detectedPitchHz.load()) << start;
            ASSERT_EQ (blockwise->trackingStability.load(), oneByOne->trackingStability.load()) << start;
        }

        for (int j = 0; j < TovakAudioProcessor::pitchRingSize; ++j)
            ASSERT_EQ (AnalysisTestAccess::ringSample (*blockwise, j), AnalysisTestAccess::ringSample (*oneByOne, j)) << j;

        EXPECT_LT (centsOff (blockwise->detectedPitchHz.load(), 82.4), 5.0);
    }
}
} // namespace
