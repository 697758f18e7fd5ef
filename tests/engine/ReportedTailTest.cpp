// Hosts stop calling a plug-in once the tail it reports has passed after the
// input stopped: whatever the processor still had to say by then is cut. The
// reported tail must cover the longest decay to -60 dBFS at any setting.

#include "tests/engine/StressTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_helpers;
using namespace stress_testing;

namespace
{
/** -60 dBFS. */
const float tailFloor = juce::Decibels::decibelsToGain (-60.0f);

/** The settings that ring longest, each applied on top of the defaults. */
enum class Ringing
{
    longSpace,      // space and space mix at 1: the longest, most fed-back echoes
    everythingOn,   // every module on at full mix, long space, full motion, blend, texture and weight
    everythingMax,  // every parameter at its maximum, the trims back at 0 dB
    crystalMax,     // the same with the DNA type that feeds the echoes most (CRYSTAL)
};

const char* ringingName (Ringing ringing)
{
    switch (ringing)
    {
        case Ringing::longSpace: return "longSpace";
        case Ringing::everythingOn: return "everythingOn";
        case Ringing::everythingMax: return "everythingMax";
        case Ringing::crystalMax: break;
    }

    return "crystalMax";
}

void applyRinging (TovakAudioProcessor& processor, Ringing ringing, int engine, int mode)
{
    if (ringing == Ringing::everythingMax || ringing == Ringing::crystalMax)
    {
        setEveryParameterTo (processor, 1.0f); // the last DNA type, ORGANIC, shortens the echoes
        setRaw (processor, "input", 0.0f);
        setRaw (processor, "output", 0.0f);

        if (ringing == Ringing::crystalMax)
            setRaw (processor, "dnaType", 7.0f);
    }
    else if (ringing == Ringing::everythingOn)
    {
        allModulesOn (processor);
        for (auto* id : { "space", "motion", "blend", "texture", "weight" })
            setRaw (processor, id, 1.0f);
    }
    else
    {
        setRaw (processor, "spaceOn", 1.0f);
        for (auto* id : { "space", "spaceMix", "chaos" }) // ZANDER's echoes feed back more with chaos
            setRaw (processor, id, 1.0f);
    }

    setRaw (processor, "engine", (float) engine);
    setRaw (processor, "mode", (float) mode);
}

struct TailCase
{
    std::string name;
    double sampleRate;
    int engine;
    int mode;
    Ringing ringing;
};

std::vector<TailCase> tailCases()
{
    std::vector<TailCase> cases;

    // Delay times are set in milliseconds: a low rate holds fewer samples of
    // the same echo, not a shorter one; the damping stops at 0.45 x the rate.
    // The decays still grow a little with the rate (3.5 s at 8 kHz, 4.4 s at
    // 192 kHz for the worst settings).
    for (auto rate : { 8000.0, 48000.0, 192000.0 })
        for (auto ringing : { Ringing::longSpace, Ringing::everythingOn, Ringing::everythingMax, Ringing::crystalMax })
            for (int engine = 0; engine < numEngines; ++engine)
                for (int mode : { 0, 2 })
                    cases.push_back ({ std::string (ringingName (ringing)) + "_" + engineNames[engine] + "_" + modeNames[mode]
                                           + "_" + std::to_string ((int) rate) + "Hz",
                                       rate, engine, mode, ringing });

    return cases;
}

void PrintTo (const TailCase& row, std::ostream* os) { *os << row.name; }

class ReportedTail : public ::testing::TestWithParam<TailCase>
{
};
} // namespace

// Two seconds of the full-scale bass line (with a held MIDI note that ends
// with the input), then silence: the last block above -60 dBFS ends within
// the reported tail.
TEST_P (ReportedTail, CoversTheDecayToMinus60dBFS)
{
    const auto& row = GetParam();
    constexpr int blockSize = 256;
    auto processor = makePrepared (row.sampleRate, blockSize);
    applyRinging (*processor, row.ringing, row.engine, row.mode);

    const auto reported = processor->getTailLengthSeconds();
    HostPlayer player (*processor, fullScaleBassLine (row.sampleRate), blockSize);
    player.midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 110), 0);

    const auto playedSamples = (int) (2.0 * row.sampleRate);
    const auto silentSamples = (int) ((reported + 1.0) * row.sampleRate);
    auto loudestWhilePlaying = 0.0f;
    auto lastLoudSample = -1; // counted from the end of the input

    for (int done = 0; done < playedSamples; done += blockSize)
    {
        auto& block = player.fill (blockSize);
        player.process (block);
        loudestWhilePlaying = juce::jmax (loudestWhilePlaying, peak (block));
    }

    player.midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

    for (int done = 0; done < silentSamples; done += blockSize)
    {
        auto& block = player.fill (blockSize, true);
        player.process (block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (block.getSample (c, i)) > tailFloor)
                    lastLoudSample = juce::jmax (lastLoudSample, done + i);
    }

    const auto decaySeconds = (lastLoudSample + 1) / row.sampleRate;
    RecordProperty ("decaySeconds", std::to_string (decaySeconds));

    ASSERT_GT (loudestWhilePlaying, 0.1f) << "the settings should sound";
    EXPECT_LT (decaySeconds, reported) << "output above -60 dBFS " << decaySeconds << " s after the input stopped";
}

INSTANTIATE_TEST_SUITE_P (LongestRinging, ReportedTail, ::testing::ValuesIn (tailCases()), RowName());
