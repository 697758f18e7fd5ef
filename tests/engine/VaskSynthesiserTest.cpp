#include "AllocationCounter.h"
#include "TestHelpers.h"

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
