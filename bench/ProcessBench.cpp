// Cost of the whole processBlock as a fraction of real time: the counter
// "realtime" is processing time divided by the duration of the audio processed
// (0.01 means 1 % of one core). The input is the bass recordings of the tests
// (44.1 kHz notes, played here at 48 kHz: a little sharp, which does not matter for cost).
#include "BassRecordings.h"
#include "TovakAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double sampleRate = 48000.0;

void setRaw (TovakAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Arguments: mode, engine, block size, module (-1: all modules on; 0..6: that module alone). */
void processBlockCost (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto engine = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto soloModule = (int) state.range (3);
    static const auto bassLine = loadBassLine();

    juce::ScopedJuceInitialiser_GUI juce;
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setRaw (processor, "mode", (float) mode);
    setRaw (processor, "engine", (float) engine);

    const char* modules[] { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" };
    if (soloModule >= 0)
        for (int i = 0; i < 7; ++i)
            setRaw (processor, modules[i], i == soloModule ? 1.0f : 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::MidiBuffer heldNotes;
    for (int note : { 28, 35, 40, 47 })
        heldNotes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    int position = 0;
    bool first = true;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, bassLine.getSample (0, (position + i) % bassLine.getNumSamples()));

        position = (position + blockSize) % bassLine.getNumSamples();
        midi.clear();
        if (first && mode == 2)
            midi = heldNotes;
        first = false;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["realtime"] = elapsed.count() / audioSeconds;
}

void allModes (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "mode", "engine", "block", "module" });

    for (int mode : { 0, 2 })
        for (int engine = 0; engine < 5; ++engine)
            for (int block : { 32, 128, 512 })
                bench->Args ({ mode, engine, block, -1 });
}

void eachModuleAlone (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "mode", "engine", "block", "module" });

    for (int module = 0; module < 7; ++module)
        bench->Args ({ 0, 0, 128, module });
}
} // namespace

BENCHMARK (processBlockCost)->Apply (allModes)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockCost)->Name ("moduleAlone")->Apply (eachModuleAlone)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
