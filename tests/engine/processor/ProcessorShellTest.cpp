/*
 * Checks the processor's fixed answers to a host, its buses and accepted layouts, the one sound
 * and twelve voices of its synth, what prepareToPlay sizes for each sample rate, and that blocks
 * it cannot process come out unchanged. The answers are checked both before and after prepare, so
 * none of them may depend on preparation. The VaskSound and VaskVoice headers are needed only for
 * the dynamic_casts that check the synth's sound and voice types.
 */
#include "engine/synth/VaskSound.h"
#include "engine/synth/VaskVoice.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// Called once before and once after prepareToPlay with the same expectations.
void expectHostAnswers (TovakAudioProcessor& processor)
{
    EXPECT_EQ (processor.getName(), "VELMORA");
    // Longer than the 4.4 s of the longest echo decay (ReportedTail checks it
    // at the worst settings), short enough for a host to stop at some point.
    EXPECT_GT (processor.getTailLengthSeconds(), 4.4);
    EXPECT_LE (processor.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_TRUE (processor.hasEditor());
    // There is a single program named "Default", so the current program is always reported as 0.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}
} // namespace

TEST (ProcessorShell, HostAnswersBeforeAndAfterPrepare)
{
    TovakAudioProcessor processor;
    expectHostAnswers (processor);

    processor.prepareToPlay (48000.0, 512);
    expectHostAnswers (processor);

    // A request for a program that does not exist is ignored, leaving program 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorShell, BusesAndLayouts)
{
    TovakAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Bass Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // The input bus defaults to stereo and is enabled by default.
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());

    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool supported; };
    // Only a stereo output is accepted, fed by a mono or stereo input; a disabled input, a mono
    // output and a 5.1 bus on either side are all refused.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
    };

    for (auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (ProcessorShell, OneSoundAndTwelveVoices)
{
    TovakAudioProcessor processor;
    auto& synth = processor.getSynth();
    ASSERT_EQ (synth.getNumSounds(), 1);
    // The single sound must be a VaskSound; a null or a different type fails the dynamic_cast.
    EXPECT_NE (dynamic_cast<VaskSound*> (synth.getSound (0).get()), nullptr);
    // Twelve voices, each checked to be a VaskVoice.
    ASSERT_EQ (synth.getNumVoices(), 12);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        EXPECT_NE (dynamic_cast<VaskVoice*> (synth.getVoice (i)), nullptr);
}

TEST (ProcessorShell, PrepareSizesBuffersAndDecimation)
{
    struct Case { double rate; int block; int bufferSamples; int decimation; };
    // The dry buffer holds 8192 samples unless the block is longer (16384 at 96 kHz). In every row
    // the rate divided by the decimation stays at or below 12 kHz, and the decimation is never
    // below 2: 176400 / 15 = 11760 where 14 would give 12600, while 8000 Hz still gets 2.
    const Case cases[] {
        { 8000.0, 64, 8192, 2 },
        { 22050.0, 64, 8192, 2 },
        { 24000.0, 64, 8192, 2 },
        { 44100.0, 512, 8192, 4 },
        { 48000.0, 64, 8192, 4 },
        { 88200.0, 1024, 8192, 8 },
        { 96000.0, 16384, 16384, 8 },
        { 176400.0, 128, 8192, 15 },
        { 192000.0, 128, 8192, 16 },
    };

    for (auto& c : cases)
    {
        // Traces the sample rate so a failure shows which row it came from.
        SCOPED_TRACE (c.rate);
        TovakAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.getDryBufferSamples(), c.bufferSamples);
        EXPECT_EQ (processor.getPitchDecimation(), c.decimation);
        EXPECT_DOUBLE_EQ (processor.getCurrentSampleRate(), c.rate);
    }
}

TEST (ProcessorShell, BlocksBeforePrepareOrTooLongPassThrough)
{
    TovakAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, 110.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    // Before prepareToPlay a block must come out identical, sample for sample, on both channels.
    processor.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));

    processor.prepareToPlay (48000.0, 256);
    // 8193 samples is one more than the 8192-sample dry buffer sized for a 256-sample block, so
    // this block is too long and must pass through; only channel 0 is compared.
    juce::AudioBuffer<float> tooLong (2, 8193);
    fillSine (tooLong, 110.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> tooLongOriginal (tooLong);
    processor.processBlock (tooLong, midi);
    for (int i = 0; i < 8193; ++i)
        ASSERT_EQ (tooLong.getSample (0, i), tooLongOriginal.getSample (0, i));

    // A zero-sample block is processed with no expectation beyond the call returning.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
}
