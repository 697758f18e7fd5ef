// Cost of one instance when several run at once, each on its own thread, the
// way a DAW processes its tracks: every instance plays the same second of a
// bass line in HYBRID mode with held notes. The counter "realtime" is each
// instance's processing time over the duration of the audio it processed,
// averaged over the instances (0.01 means 1 % of one core); compare the
// instance counts within one run. The time per iteration is the wall time for
// all instances to play their second.
#include "engine/processor/TovakAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int blocksPerIteration = 375; // one second

void setPlain (TovakAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One instance with its own buffers; play() runs on the instance's thread. */
struct Track
{
    Track()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        setPlain (processor, "mode", 2.0f); // HYBRID

        for (int note : { 28, 35, 40, 47 })
            heldNotes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    }

    /** Plays one second; returns the seconds it took. */
    double play()
    {
        const auto start = std::chrono::steady_clock::now();

        for (int block = 0; block < blocksPerIteration; ++block, position += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * (double) (position + i) / sampleRate);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            midi.clear();

            if (position == 0)
                midi = heldNotes;

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    TovakAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi, heldNotes;
    long position = 0;
};

/** Argument: the number of instances playing at once. */
void instancesSideBySide (benchmark::State& state)
{
    const auto numInstances = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<Track>> tracks;

    for (int i = 0; i < numInstances; ++i)
        tracks.push_back (std::make_unique<Track>());

    std::vector<double> seconds ((size_t) numInstances);
    auto processingSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;

        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] { seconds[(size_t) i] = tracks[(size_t) i]->play(); });

        for (auto& thread : threads)
            thread.join();

        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());

        for (auto s : seconds)
            processingSeconds += s;
    }

    const auto audioSeconds = (double) state.iterations() * numInstances * blocksPerIteration * blockSize / sampleRate;
    state.counters["realtime"] = processingSeconds / audioSeconds;
}
} // namespace

BENCHMARK (instancesSideBySide)->ArgName ("instances")->Arg (1)->Arg (2)->Arg (4)->Arg (8)
    ->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
