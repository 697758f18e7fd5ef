/*
 * Tests the processor's input analysis by feeding hand-built buffers through
 * AnalysisTestAccess::analyse and reading back its atomics and snapshots: level, dynamic range and
 * noise floor, the 128-point waveform, the band and display bin maps, and the 2048-sample FFT
 * frame cadence with its recursive smoothing. One test drives processBlock instead, to check when
 * frames are analysed next to pitch detections. Another checks that NaN and Inf read as silence.
 * Every case builds a fresh prepared processor with makePrepared. FftCadence keeps an absolute
 * sample position across feed calls, so successive blocks continue one unbroken sine.
 */
#include "engine/dsp/FloatCompare.h"
#include "tests/TestHelpers.h"
#include "tests/engine/processor/AnalysisTestAccess.h"

#include <gtest/gtest.h>

using testing_helpers::makePrepared;

namespace
{
using testing_helpers::twoPi;

/** Sine on channel 0 and (optionally another amplitude) on channel 1, by absolute sample index. */
juce::AudioBuffer<float> makeSine (int numSamples, double frequency, double sampleRate,
                                   float amplitude, float secondChannelAmplitude, long start = 0)
{
    // The phase comes from the absolute index start + i, so a call whose start is the previous
    // call's end continues the same sine with no jump.
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels share this one value, so they differ only by their amplitudes.
        const auto s = std::sin (twoPi * frequency * (double) (start + i) / sampleRate);
        buffer.setSample (0, i, (float) (amplitude * s));
        buffer.setSample (1, i, (float) (secondChannelAmplitude * s));
    }

    return buffer;
}

// For example, -43 dB gives 10^-2.15 ≈ 0.00708. The cases multiply this by sqrt 2 to get the peak
// of a sine whose RMS is -43 dBFS.
float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

//==============================================================================
struct LevelCase
{
    const char* name;
    float amplitude;       // sine peak on channel 0 (1 kHz, 48 kHz, 480 samples = 10 periods)
    float rightAmplitude;  // sine peak on channel 1
    // When set, the filled buffer is cleared before analysis, so the case measures zeros.
    bool flaggedClear;
    // Written into noiseFloorDb before the call, so the floor update starts from this value.
    float startFloorDb;
    float expectedLevelDb;
    // The expected numbers fit a level taken from channel 0's RMS and a range equal to the peak
    // over both channels minus that level. For example, with 0.5 and 1.0 the level is -9.03 dB and
    // the range is 0 - (-9.03).
    float expectedRangeDb;
    float expectedFloorDb;
};

// A sine's RMS is its peak over sqrt 2 (-3.0103 dB); the floor follows
// floor x 0.96 + level x 0.04 only for blocks below -42 dBFS.
const LevelCase levelCases[] {
    { "fullScaleSine", 1.0f, 1.0f, false, -90.0f, -3.0103f, 3.0103f, -90.0f },
    { "silence", 0.0f, 0.0f, false, -90.0f, -90.0f, 0.0f, -90.0f },
    { "sineAtMinus60FromInitialFloor", 0.001f * 1.41421356f, 0.0f, false, -90.0f, -60.0f, 3.0103f, -88.8f },
    { "sineAtMinus60FromFloorMinus50", 0.001f * 1.41421356f, 0.0f, false, -50.0f, -60.0f, 3.0103f, -50.4f },
    { "sineJustBelowFloorGate", dbToGain (-43.0f) * 1.41421356f, 0.0f, false, -90.0f, -43.0f, 3.0103f, -88.12f },
    { "sineJustAboveFloorGateLeavesFloor", dbToGain (-41.0f) * 1.41421356f, 0.0f, false, -70.0f, -41.0f, 3.0103f, -70.0f },
    { "loudBlockLeavesFloor", 0.1f, 0.1f, false, -50.0f, -23.0103f, 3.0103f, -50.0f },
    { "louderRightChannelWidensRangeOnly", 0.5f, 1.0f, false, -90.0f, -9.0309f, 9.0309f, -90.0f },
    { "clearedBufferIsSilence", 1.0f, 1.0f, true, -50.0f, -90.0f, 0.0f, -51.6f },
};

// Worked floors: -90 x 0.96 + -60 x 0.04 = -88.8. From -50 the same block gives -50.4. The cleared
// buffer reads as -90, which pulls a -50 floor to -51.6.
class LevelsAndFloor : public ::testing::TestWithParam<LevelCase> {};

TEST_P (LevelsAndFloor, MatchHandWorkedValues)
{
    const auto& c = GetParam();
    // The block size matches the 480-sample buffer, so one call covers exactly ten periods.
    auto processor = makePrepared (48000.0, 480);
    processor->noiseFloorDb = c.startFloorDb;

    auto buffer = makeSine (480, 1000.0, 48000.0, c.amplitude, c.rightAmplitude);

    if (c.flaggedClear)
        buffer.clear();

    AnalysisTestAccess::analyse (*processor, buffer, 480);

    EXPECT_NEAR (processor->inputLevelDb.load(), c.expectedLevelDb, 0.01f);
    EXPECT_NEAR (processor->dynamicRangeDb.load(), c.expectedRangeDb, 0.01f);
    EXPECT_NEAR (processor->noiseFloorDb.load(), c.expectedFloorDb, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Analysis, LevelsAndFloor, ::testing::ValuesIn (levelCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The RMS of one 1.0 sample in 4096 is 1/64, or -36.12 dBFS. The uncapped range would then be
// 36.12 dB, so the 30 dB expectation shows the cap.
TEST (Analysis, DynamicRangeIsCappedAt30Decibels)
{
    // One full-scale click in 4096 samples: RMS -36.1 dBFS, peak 0 dBFS.
    auto processor = makePrepared (48000.0, 4096);
    juce::AudioBuffer<float> buffer (1, 4096);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);

    AnalysisTestAccess::analyse (*processor, buffer, 4096);

    EXPECT_NEAR (processor->inputLevelDb.load(), -36.12f, 0.01f);
    EXPECT_FLOAT_EQ (processor->dynamicRangeDb.load(), 30.0f);
}

TEST (Analysis, BlocksWithoutSamplesOrChannelsChangeNothing)
{
    struct Case { int channels; int bufferSamples; int numSamples; };
    // The cases are a zero count, a negative count, a buffer with no channels, and a count larger
    // than an empty buffer.
    const Case cases[] { { 2, 512, 0 }, { 2, 512, -1 }, { 0, 512, 512 }, { 2, 0, 512 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, " << c.bufferSamples << " samples, n = " << c.numSamples);
        auto processor = makePrepared (48000.0, 512);
        // Sentinel values that no real analysis would leave, so any write by the call is seen.
        processor->inputLevelDb = 7.0f;
        processor->noiseFloorDb = -50.0f;
        processor->waveformPoints[3] = 0.25f;

        juce::AudioBuffer<float> buffer (c.channels, c.bufferSamples);
        buffer.clear();
        AnalysisTestAccess::analyse (*processor, buffer, c.numSamples);

        EXPECT_EQ (processor->inputLevelDb.load(), 7.0f);
        EXPECT_EQ (processor->noiseFloorDb.load(), -50.0f);
        EXPECT_EQ (processor->waveformPoints[3].load(), 0.25f);
        // A fill of 0 shows that no sample entered the FFT buffer either.
        EXPECT_EQ (AnalysisTestAccess::fftFill (*processor), 0);
    }
}

TEST (Analysis, MeasuresOnlyTheSamplesItIsToldAbout)
{
    // Two periods of a full-scale sine followed by silence; the call covers only the sine.
    auto processor = makePrepared (48000.0, 512);
    // At 48 kHz a 1 kHz period is 48 samples, so the first 96 samples hold two whole periods. The
    // clears zero samples 96 to 511 on both channels.
    auto buffer = makeSine (512, 1000.0, 48000.0, 1.0f, 1.0f);
    buffer.clear (0, 96, 416);
    buffer.clear (1, 96, 416);

    // A reading of -3.01 dB holds only if the silent tail is left out of the RMS.
    AnalysisTestAccess::analyse (*processor, buffer, 96);
    EXPECT_NEAR (processor->inputLevelDb.load(), -3.0103f, 0.01f);
    EXPECT_EQ (AnalysisTestAccess::fftFill (*processor), 96);

    // A count beyond the buffer measures the whole buffer.
    auto longer = makeSine (300, 1000.0, 48000.0, 1.0f, 1.0f);
    // The count is cut to the buffer's 300 samples, and these join the 96 already held: 96 + 300 =
    // 396.
    AnalysisTestAccess::analyse (*processor, longer, 1000);
    EXPECT_EQ (AnalysisTestAccess::fftFill (*processor), 396);
}

//==============================================================================
TEST (Analysis, WaveformTakes128EvenlySpacedSamplesOfChannelZero)
{
    // Each case gives the block length m, a waveform point, and the channel 0 sample index that
    // point should hold.
    struct Case { int m; int point; int sampleIndex; };
    // sample index = floor (m x point / 128), at most m - 1
    const Case cases[] {
        { 1, 0, 0 }, { 1, 127, 0 },
        { 100, 1, 0 }, { 100, 2, 1 }, { 100, 64, 50 }, { 100, 127, 99 },
        { 128, 5, 5 }, { 128, 127, 127 },
        { 1000, 1, 7 }, { 1000, 64, 500 }, { 1000, 127, 992 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "m = " << c.m << ", point " << c.point);
        auto processor = makePrepared (48000.0, 1024);
        juce::AudioBuffer<float> buffer (2, c.m);

        for (int i = 0; i < c.m; ++i)
        {
            // Channel 0 is a ramp, so each value names its own index. Channel 1 is a constant -1,
            // so reading it by mistake would fail every case.
            buffer.setSample (0, i, (float) (i + 1) / 1024.0f);
            buffer.setSample (1, i, -1.0f);
        }

        AnalysisTestAccess::analyse (*processor, buffer, c.m);
        // For example, m = 1000 and point 127 give floor (127000 / 128) = 992, which holds the
        // value 993 / 1024.
        EXPECT_FLOAT_EQ (processor->getWaveformSnapshot()[(size_t) c.point], (float) (c.sampleIndex + 1) / 1024.0f);
    }
}

//==============================================================================
TEST (Analysis, BandBinsAtCommonSampleRates)
{
    struct Case { double sampleRate; int band; int first; int last; };
    const Case cases[] {
        { 44100.0, 0, 1, 2 }, { 44100.0, 1, 3, 7 }, { 44100.0, 2, 8, 26 }, { 44100.0, 3, 27, 115 }, { 44100.0, 4, 116, 370 },
        { 48000.0, 0, 1, 2 }, { 48000.0, 1, 3, 6 }, { 48000.0, 2, 7, 24 }, { 48000.0, 3, 25, 105 }, { 48000.0, 4, 106, 340 },
        { 96000.0, 0, 1, 1 }, { 96000.0, 1, 1, 2 }, { 96000.0, 2, 3, 11 }, { 96000.0, 3, 12, 52 }, { 96000.0, 4, 53, 169 },
        // At 8 kHz the air band reaches past Nyquist and stops at bin 1023.
        { 8000.0, 0, 6, 19 }, { 8000.0, 4, 640, 1023 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, band " << c.band);
        // The returned range is half-open, which is why the test compares end - 1 with the last
        // bin.
        const auto bins = TovakAudioProcessor::analysisBandBins (c.band, c.sampleRate);
        EXPECT_EQ (bins.first, c.first);
        EXPECT_EQ (bins.end - 1, c.last);
    }
}

TEST (Analysis, DisplayBinsFollowTheWarpedAxis)
{
    // Display indices 0 and 1 both map to bin 1, so the axis need not rise strictly. The loop
    // below demands only that it never falls.
    const std::pair<int, int> cases[] { { 0, 1 }, { 1, 1 }, { 8, 10 }, { 16, 47 }, { 32, 223 }, { 48, 555 }, { 63, 1023 } };

    for (const auto& [displayIndex, bin] : cases)
        EXPECT_EQ (TovakAudioProcessor::spectrumDisplayBin (displayIndex), bin) << "display bin " << displayIndex;

    for (int i = 1; i < TovakAudioProcessor::numSpectrumBins; ++i)
        EXPECT_GE (TovakAudioProcessor::spectrumDisplayBin (i), TovakAudioProcessor::spectrumDisplayBin (i - 1));
}

//==============================================================================
// A sine of exactly 20 periods per 2048 samples (430.66 Hz at 44.1 kHz) makes
// every FFT frame identical, so the recursive bins count the frames: after
// one frame a band holds 0.28 x target, after two 0.28 x (1 + 0.72), after
// three 0.28 x (1 + 0.72 + 0.72^2); the display bins use 0.26 and 0.74.
class FftCadence : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    // This is 20 x 44100 / 2048 ≈ 430.66 Hz, which sits exactly on bin 20, so every 2048-sample
    // frame holds whole periods.
    static constexpr double frequency = 20.0 * sampleRate / 2048.0;

    void feed (TovakAudioProcessor& processor, int numSamples)
    {
        auto buffer = makeSine (numSamples, frequency, sampleRate, 0.5f, 0.5f, position);
        AnalysisTestAccess::analyse (processor, buffer, numSamples);
        // The position advances by each block's length, so the next feed picks up the sine where
        // this one stopped.
        position += numSamples;
    }

    static float loudestSpectrumBin (const TovakAudioProcessor& processor)
    {
        const auto bins = processor.getSpectrumSnapshot();
        return *std::max_element (bins.begin(), bins.end());
    }

    // The exact zero comparisons make this true only while no frame has yet reached the spectrum
    // or the bands.
    static bool allZero (const TovakAudioProcessor& processor)
    {
        for (auto v : processor.getSpectrumSnapshot())
            if (! float_compare::exactlyEqual (v, 0.0f))
                return false;

        for (auto v : processor.getLiveBands())
            if (! float_compare::exactlyEqual (v, 0.0f))
                return false;

        return true;
    }

    long position = 0;
};

TEST_F (FftCadence, FirstFrameComesWithThe2048thSample)
{
    auto processor = makePrepared (sampleRate, 1024);
    // 1000 + 1000 + 47 = 2047 samples, one short of a frame.
    feed (*processor, 1000);
    feed (*processor, 1000);
    feed (*processor, 47);
    EXPECT_TRUE (allZero (*processor));
    EXPECT_EQ (AnalysisTestAccess::fftFill (*processor), 2047);

    feed (*processor, 1);
    EXPECT_FALSE (allZero (*processor));
    EXPECT_EQ (AnalysisTestAccess::fftFill (*processor), 0);
    // At 44.1 kHz band 2 spans bins 8 to 26, and the tone sits on bin 20.
    EXPECT_GT (processor->getLiveBands()[2], 0.0f); // 430 Hz lies in the low mid band
}

TEST_F (FftCadence, OneLongBlockRunsTwoFramesAndCarriesTheRest)
{
    // A single exact frame gives the one-frame values that the long block is measured against.
    auto reference = makePrepared (sampleRate, 2048);
    feed (*reference, 2048);
    const auto oneFrameBand = reference->getLiveBands()[2];
    const auto oneFrameSpectrum = loudestSpectrumBin (*reference);
    ASSERT_GT (oneFrameBand, 0.0f);
    ASSERT_GT (oneFrameSpectrum, 0.0f);

    // Resetting the position makes the second processor see the same phases as the reference.
    position = 0;
    auto processor = makePrepared (sampleRate, 8192);
    // 5000 = 2 x 2048 + 904, so this block runs two frames. The bands then read 1 + 0.72 times one
    // frame, and the display bins read 1 + 0.74 times one frame.
    feed (*processor, 5000);
    EXPECT_NEAR (processor->getLiveBands()[2], oneFrameBand * 1.72f, 1.0e-5f);
    EXPECT_NEAR (loudestSpectrumBin (*processor), oneFrameSpectrum * 1.74f, 1.0e-5f);

    // 904 samples are held over: 1143 more do not complete a frame, one more does.
    feed (*processor, 1143);
    EXPECT_NEAR (processor->getLiveBands()[2], oneFrameBand * 1.72f, 1.0e-5f);
    feed (*processor, 1);
    EXPECT_NEAR (processor->getLiveBands()[2], oneFrameBand * (1.0f + 0.72f + 0.72f * 0.72f), 1.0e-5f);
    EXPECT_NEAR (loudestSpectrumBin (*processor), oneFrameSpectrum * (1.0f + 0.74f + 0.74f * 0.74f), 1.0e-5f);
}

// A pitch detection and a frame's analysis each cost about as much as the
// rest of a short block. In blocks shorter than a detection hop, a frame that
// completes in a block with a detection is analysed in the next block; longer
// blocks run detections in every block and analyse each frame at once. The
// detections are those of a second processor's tracker fed the same input.
TEST (FftFrameScheduling, ShortBlocksNeverRunADetectionAndAFrameTogether)
{
    constexpr double rate = 48000.0;

    for (const int blockSize : { 64, 2048 })
    {
        SCOPED_TRACE (blockSize);
        auto processor = makePrepared (rate, blockSize);
        // The tracker is a second processor used only through pushBlock. Its return value tells
        // whether a pitch detection ran on the same samples.
        auto tracker = makePrepared (rate, blockSize);
        // The fixed seed makes the noise, and so the pattern of detections, the same on every run.
        juce::Random random (5);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto bands = processor->getLiveBands();
        auto waiting = false;
        auto waits = 0;

        // Six seconds at 48 kHz give 4500 blocks of 64, or 140 blocks of 2048 after the integer
        // division.
        for (int block = 0; block < (int) (6.0 * rate) / blockSize; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, (random.nextFloat() - 0.5f) * 0.6f);

            buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
            const auto detected = AnalysisTestAccess::pushBlock (*tracker, buffer.getReadPointer (0), blockSize);
            // With 64-sample blocks a frame completes on every 32nd block. With 2048-sample blocks
            // it completes on every block.
            const auto frameCompleted = (block + 1) * blockSize % 2048 == 0;

            processor->processBlock (buffer, midi);
            // A changed band array is taken as proof that a frame was analysed in this block,
            // since fresh noise changes every frame.
            const auto analysed = processor->getLiveBands() != bands;
            bands = processor->getLiveBands();

            if (waiting)
            {
                EXPECT_TRUE (analysed) << "block " << block << ": a frame waits one block at most";
            }
            else if (frameCompleted)
            {
                // With 64-sample blocks, a frame that completes alongside a detection must be held
                // back. With 2048-sample blocks it is always analysed at once.
                EXPECT_EQ (analysed, ! (detected && blockSize == 64)) << "block " << block;
            }
            else
            {
                EXPECT_FALSE (analysed) << "block " << block;
            }

            // A held-back frame sets waiting, and the next block must then analyse it.
            waiting = frameCompleted && ! analysed;
            waits += waiting ? 1 : 0;
        }

        if (blockSize == 64)
        {
            EXPECT_GT (waits, 0) << "the input must make some frames wait";
        }
    }
}

TEST (Analysis, ATonesOwnBandIsTheLoudest)
{
    struct Case { double sampleRate; double frequency; int band; };
    const Case cases[] {
        { 44100.0, 50.0, 0 }, { 44100.0, 130.0, 1 }, { 44100.0, 350.0, 2 }, { 44100.0, 1200.0, 3 }, { 44100.0, 4500.0, 4 },
        { 96000.0, 50.0, 0 }, { 96000.0, 130.0, 1 }, { 96000.0, 350.0, 2 }, { 96000.0, 1200.0, 3 }, { 96000.0, 4500.0, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate << " Hz");
        auto processor = makePrepared (c.sampleRate, 2048);
        // 2048 samples make exactly one frame, so the bands hold a single frame's weight.
        auto buffer = makeSine (2048, c.frequency, c.sampleRate, 0.9f, 0.9f);
        AnalysisTestAccess::analyse (*processor, buffer, 2048);

        const auto bands = processor->getLiveBands();
        const auto loudest = std::max_element (bands.begin(), bands.end()) - bands.begin();
        EXPECT_EQ (loudest, c.band);
        EXPECT_LT (bands[(size_t) c.band], 0.28f); // one frame, target below the clamp
    }
}

//==============================================================================
// Non-finite samples count as silence in every measurement: a block carrying
// NaN and Inf leaves exactly the readings that zeros in their place leave.
TEST (Analysis, NonFiniteSamplesCountAsSilence)
{
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    auto poisoned = makePrepared (44100.0, 1024);
    auto clean = makePrepared (44100.0, 1024);

    // Only the first three blocks are poisoned. The later clean blocks carry the smoothed readings
    // forward, so any trace left by a bad sample would still show at the end.
    for (int block = 0; block < 6; ++block)
    {
        // Each block starts at block x 1000, so the six blocks form one continuous 220 Hz sine.
        auto dirty = makeSine (1000, 220.0, 44100.0, 0.3f, 0.3f, block * 1000L);
        auto zeroed = dirty;

        if (block < 3)
        {
            // The indices run 7, 104, 201 and so on. The value uses i % 3 and the channel uses i %
            // 2, so all three bad values land on both channels.
            for (int i = 7; i < 1000; i += 97)
            {
                const auto bad = badValues[(size_t) (i % 3)];
                dirty.setSample (i % 2, i, bad);
                // The clean twin gets a zero at the same channel and index, which is the reading
                // the poisoned one must match.
                zeroed.setSample (i % 2, i, 0.0f);
            }
        }

        AnalysisTestAccess::analyse (*poisoned, dirty, 1000);
        AnalysisTestAccess::analyse (*clean, zeroed, 1000);
    }

    // Exact equality is used: a bad sample must leave no difference at all, not merely a small
    // one.
    EXPECT_EQ (poisoned->inputLevelDb.load(), clean->inputLevelDb.load());
    EXPECT_EQ (poisoned->dynamicRangeDb.load(), clean->dynamicRangeDb.load());
    EXPECT_EQ (poisoned->noiseFloorDb.load(), clean->noiseFloorDb.load());
    EXPECT_EQ (poisoned->getSpectrumSnapshot(), clean->getSpectrumSnapshot());
    EXPECT_EQ (poisoned->getLiveBands(), clean->getLiveBands());
    EXPECT_EQ (poisoned->getWaveformSnapshot(), clean->getWaveformSnapshot());

    for (auto v : poisoned->getSpectrumSnapshot())
        EXPECT_TRUE (std::isfinite (v));
}
} // namespace
