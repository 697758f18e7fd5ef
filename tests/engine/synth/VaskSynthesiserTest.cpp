#include "engine/synth/VaskSound.h"
#include "engine/synth/VaskVoice.h"
#include "tests/AllocationCounter.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace testing_helpers;

namespace
{
/** One MIDI event, then the notes the twelve voices hold afterwards. */
struct StealStep
{
    const char* what;
    juce::MidiMessage message;
    std::set<int> expectedNotes;
};

std::set<int> range (int first, int last, std::initializer_list<int> extra = {}, std::initializer_list<int> without = {})
{
    std::set<int> notes (extra);

    for (int note = first; note <= last; ++note)
        notes.insert (note);

    for (auto note : without)
        notes.erase (note);

    return notes;
}

std::set<int> playingNotes (juce::Synthesiser& synth)
{
    std::set<int> notes;

    for (int v = 0; v < synth.getNumVoices(); ++v)
        if (synth.getVoice (v)->isVoiceActive())
            notes.insert (synth.getVoice (v)->getCurrentlyPlayingNote());

    return notes;
}

struct StealingSynth : ::testing::Test
{
    void SetUp() override
    {
        processor = makePrepared (48000.0, 512);
        setRaw (*processor, "mode", 1.0f); // SYNTH
        midi.ensureSize (1024);

        // Twelve held notes, 30 (oldest) to 41: every voice busy.
        for (int note = 30; note <= 41; ++note)
            play (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    }

    /** One 64-sample block with the event at its start; returns the heap
        allocations plus frees made inside processBlock. */
    long play (const juce::MidiMessage& message)
    {
        midi.clear();
        midi.addEvent (message, 0);
        buffer.clear();
        allocation_counter::Scope heap;
        processor->processBlock (buffer, midi);
        return heap.allocations() + heap.frees();
    }

    std::unique_ptr<TovakAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;
};
} // namespace

// With every voice busy, a new note takes the oldest voice that is released,
// else the oldest one that is neither the lowest nor the highest held note.
TEST_F (StealingSynth, StealsTheOldestVoiceButKeepsTheOuterNotes)
{
    const StealStep steps[] {
        { "13th note: the oldest inner note (31) goes", juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), range (30, 41, { 50 }, { 31 }) },
        { "35 released, still sounding", juce::MidiMessage::noteOff (1, 35), range (30, 41, { 50 }, { 31 }) },
        { "a released voice goes before older held ones", juce::MidiMessage::noteOn (1, 51, (juce::uint8) 100), range (30, 41, { 50, 51 }, { 31, 35 }) },
        { "the lowest note (30) outlives older inner ones", juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), range (30, 41, { 50, 51, 52 }, { 31, 32, 35 }) },
    };

    ASSERT_EQ (playingNotes (processor->getSynth()), range (30, 41));

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        play (step.message);
        EXPECT_EQ (playingNotes (processor->getSynth()), step.expectedNotes);
    }
}

TEST_F (StealingSynth, StealingAVoiceTouchesNoHeap)
{
    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    for (int note = 60; note < 100; ++note)
        EXPECT_EQ (play (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90)), 0) << "note " << note;
}

namespace
{
/** A voice setting and a way of cutting the render into blocks. */
struct SideBySideCase
{
    std::string name;
    double rate;
    float character, grit, chaos;
    std::vector<int> blockSizes; // used in turn
};

void PrintTo (const SideBySideCase& row, std::ostream* os) { *os << row.name; }

const SideBySideCase sideBySideCases[] {
    { "SardonaEvenBlocks", 48000.0, 0.0f, 0.0f, 0.55f, { 512 } },
    { "QuorvenOddBlocks", 44100.0, 1.0f, 0.6f, 0.0f, { 1, 7, 100, 33, 64 } },
    { "ZanderLongAndShortBlocks", 48000.0, 2.0f, 1.0f, 1.0f, { 4096, 31, 97, 13, 640 } },
    { "OlvanteLowRate", 8000.0, 3.0f, 0.3f, 0.8f, { 65, 127, 3, 256, 1 } },
    { "SardonaHighRate", 192000.0, 0.0f, 1.0f, 1.0f, { 63, 64, 65, 128 } },
};

class VoicesSideBySide : public ::testing::TestWithParam<SideBySideCase>
{
};
} // namespace

// The synthesiser renders its sounding voices together (their low-passes side
// by side) instead of one after another. Against JUCE's synthesiser, which
// renders each voice alone, with the same voices, notes and blocks: the same
// samples to the last bit. The notes overlap (up to six at once), end inside
// blocks and chunks, and one is bent.
TEST_P (VoicesSideBySide, RenderTheSameAsOneAfterAnother)
{
    const auto& row = GetParam();
    auto processor = makePrepared (row.rate, 512);
    setRaw (*processor, "character", row.character);
    setRaw (*processor, "grit", row.grit);
    setRaw (*processor, "chaos", row.chaos);

    VaskSynthesiser together;
    juce::Synthesiser alone;

    for (juce::Synthesiser* synth : { (juce::Synthesiser*) &together, &alone })
    {
        synth->addSound (new VaskSound());

        for (int i = 0; i < 8; ++i)
        {
            auto* voice = new VaskVoice (processor->getValueTreeState());
            voice->prepare (row.rate, 512);
            synth->addVoice (voice);
        }

        synth->setCurrentPlaybackSampleRate (row.rate);
    }

    const auto at = [&] (double seconds) { return (int) (seconds * row.rate); };
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 60), at (0.02));
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), at (0.04));
    midi.addEvent (juce::MidiMessage::noteOff (1, 52), at (0.1));
    midi.addEvent (juce::MidiMessage::noteOff (1, 40), at (0.2));
    midi.addEvent (juce::MidiMessage::noteOn (1, 88, (juce::uint8) 127), at (0.3));
    midi.addEvent (juce::MidiMessage::noteOff (1, 88), at (0.31));
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 127), at (0.35));

    for (int k = 0; k < 5; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + k * 5, (juce::uint8) (40 + k * 20)), at (0.55) + k * 7);

    midi.addEvent (juce::MidiMessage::noteOff (1, 35), at (0.6));
    midi.addEvent (juce::MidiMessage::noteOff (1, 52), at (0.62));

    // Something already in the buffer, as the bass is in HYBRID.
    const auto total = at (0.8);
    juce::AudioBuffer<float> outTogether (2, total), outAlone (2, total);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            outTogether.setSample (c, i, 0.3f * (float) std::sin (i * 0.01 + c));

    outAlone.makeCopyOf (outTogether);

    for (int position = 0, step = 0; position < total; ++step)
    {
        const auto n = juce::jmin (row.blockSizes[(size_t) step % row.blockSizes.size()], total - position);
        juce::MidiBuffer part;

        for (const auto event : midi)
            if (event.samplePosition >= position && event.samplePosition < position + n)
                part.addEvent (event.getMessage(), event.samplePosition - position);

        juce::AudioBuffer<float> blockTogether (outTogether.getArrayOfWritePointers(), 2, position, n);
        juce::AudioBuffer<float> blockAlone (outAlone.getArrayOfWritePointers(), 2, position, n);
        together.renderNextBlock (blockTogether, part, 0, n);
        alone.renderNextBlock (blockAlone, part, 0, n);

        for (int v = 0; v < together.getNumVoices(); ++v)
            ASSERT_EQ (together.getVoice (v)->isVoiceActive(), alone.getVoice (v)->isVoiceActive()) << "voice " << v << " at " << position;

        position += n;
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (outTogether.getSample (c, i), outAlone.getSample (c, i)) << "channel " << c << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Voices, VoicesSideBySide, ::testing::ValuesIn (sideBySideCases), RowName());
