#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
juce::AudioBuffer<float> bassLine()
{
    double rate = 0;
    auto recording = readBassRecording ("a1_finger.wav", rate);
    juce::AudioBuffer<float> stereo (2, recording.getNumSamples());
    stereo.copyFrom (0, 0, recording, 0, 0, recording.getNumSamples());
    stereo.copyFrom (1, 0, recording, 0, 0, recording.getNumSamples());
    return stereo;
}
} // namespace

TEST (ModuleChain, BlendLaw)
{
    struct Case { float dry, wet, blend, makeup, expected; };
    const Case cases[] {
        { 0.3f, -0.9f, 0.0f, 0.40f, 0.3f },     // blend 0: the dry signal, no makeup
        { 0.3f, -0.9f, 1.0f, 0.40f, -0.36f },   // blend 1 with ZANDER: wet x 0.40
        { 0.3f, -0.9f, 1.0f, 1.22f, -1.098f },  // QUORVEN: wet x 1.22
        { 0.2f, 0.6f, 0.5f, 0.91f, 0.4f * 0.955f },
        { 0.0f, 1.0f, 0.8f, 0.91f, 0.8f * 0.928f },
    };

    for (auto& c : cases)
        EXPECT_NEAR (TovakAudioProcessor::blendSample (c.dry, c.wet, c.blend, c.makeup), c.expected, 1.0e-6f)
            << c.dry << " " << c.wet << " " << c.blend << " " << c.makeup;
}

TEST (ModuleChain, PitchConfidence)
{
    struct Case { float tracking, stability, expected; };
    const Case cases[] {
        { 1.0f, 100.0f, 1.0f },
        { 0.0f, 100.0f, 0.72f },
        { 0.0f, 250.0f, 0.72f },  // stability above 100 % counts as 100 %
        { 0.68f, 50.0f, 0.4552f },
        { 1.0f, 0.0f, 0.0f },
        { 1.0f, -20.0f, 0.0f },
    };

    for (auto& c : cases)
        EXPECT_NEAR (TovakAudioProcessor::pitchConfidence (c.tracking, c.stability), c.expected, 1.0e-6f);
}

TEST (ModuleChain, FilterShapingOpensAboveFiftyEightPercent)
{
    struct Case { float amount, shape; };
    const Case cases[] { { 0.0f, 0.0f }, { 0.58f, 0.0f }, { 0.685f, 0.15625f }, { 0.79f, 0.5f }, { 1.0f, 1.0f }, { 1.5f, 1.0f } };

    for (auto& c : cases)
        EXPECT_NEAR (TovakAudioProcessor::filterShape (c.amount), c.shape, 1.0e-6f) << c.amount;
}

TEST (ModuleChain, BlendZeroReturnsTheChainInputBitForBit)
{
    const auto input = bassLine();
    ASSERT_GT (input.getNumSamples(), 0);

    for (int engine = 0; engine < 5; ++engine)
        for (int dna = 0; dna < 10; ++dna)
        {
            auto processor = makePrepared (44100.0, 512);
            setRaw (*processor, "engine", (float) engine);
            setRaw (*processor, "dnaType", (float) dna);
            setRaw (*processor, "blend", 0.0f);

            for (int start = 0; start + 512 <= 8192; start += 512)
            {
                juce::AudioBuffer<float> block (2, 512);
                block.copyFrom (0, 0, input, 0, start, 512);
                block.copyFrom (1, 0, input, 1, start, 512);
                const juce::AudioBuffer<float> original (block);

                auto settings = processor->computeModuleSettings (512);
                processor->processModuleChain (block, settings);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (block.getSample (c, i), original.getSample (c, i))
                            << "engine " << engine << " dna " << dna << " sample " << start + i;
            }
        }
}

TEST (ModuleChain, BlocksLongerThanPreparedRunInPieces)
{
    // A host announcing 32 samples and then sending 8192: every module still
    // sees at most 32 at a time, and the result is sane.
    const auto input = bassLine();
    auto processor = makePrepared (44100.0, 32);
    juce::MidiBuffer midi;

    for (int start = 0; start + 8192 <= input.getNumSamples(); start += 8192)
    {
        juce::AudioBuffer<float> block (2, 8192);
        block.copyFrom (0, 0, input, 0, start, 8192);
        block.copyFrom (1, 0, input, 1, start, 8192);
        processor->processBlock (block, midi);
        ASSERT_TRUE (allFinite (block));
        EXPECT_GT (peak (block), 0.01f);
        EXPECT_LT (peak (block), 4.0f);
    }
}

TEST (ModuleChain, EachPieceOfALongBlockGetsTheSettingsOfItsMoment)
{
    // The pieces seen from outside: after prepare the blend rises from 0 by
    // 1 - exp (-32 / 2425.5) = 1.3 % of the way to 0.8 per piece of 32, so
    // the first piece is the chain input within about 1 % of what the chain
    // adds, while a chain run in one piece of 8192 would blend at 0.77 from
    // the first sample on. The chain input is what a twin with the blend at
    // 0 gives; a steady tone makes the chain add the same all through.
    auto processor = makePrepared (44100.0, 32);
    auto chainInput = makePrepared (44100.0, 32);
    setRaw (*chainInput, "blend", 0.0f);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> block (2, 8192);
    fillSine (block, 110.0, 44100.0, 0.5f);
    auto unblended = block;
    processor->processBlock (block, midi);
    chainInput->processBlock (unblended, midi);

    const auto added = [&] (int from, int length)
    {
        auto largest = 0.0f;
        for (int i = from; i < from + length; ++i)
            largest = std::max (largest, std::abs (block.getSample (0, i) - unblended.getSample (0, i)));
        return largest;
    };

    const auto firstPiece = added (0, 32);
    const auto blockEnd = added (8192 - 2048, 2048);
    ASSERT_GT (blockEnd, 0.01f) << "the chain should add something by the end of the block";
    EXPECT_LT (firstPiece, 0.03f * blockEnd) << "the first 32 samples were blended as if the chain ran the block at once";
}
