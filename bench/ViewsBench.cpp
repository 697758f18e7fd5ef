// Cost of one editor tick of the two analysis views at the editor's initial
// size (1380 x 900): the view's own step (tick or updateFromProcessor) and a
// paint into a software image, as the editor's 33 ms timer drives them.
// Between ticks the processor plays the next 33 ms of the bass recordings
// (not timed). Each case reports the median and the worst tick in ms of the
// thread's CPU time (other programs sharing the cores do not count), and the
// median in wall-clock time.
//
// The idle case paints on every tick; the editor repaints an idle core only
// on every sixth tick, so the figure is that paint's cost, an upper bound.
#include "bench/BassRecordings.h"
#include "bench/ThreadClock.h"
#include "editor/views/BassVisionComponent.h"
#include "editor/views/VaskifyCoreComponent.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 490;      // three blocks make one 33 ms tick
constexpr int ticksPerRun = 300;    // ten seconds of editor time

enum class Input { playing, silent, learning };

/** Plays 33 ms of the bass line (or of silence) into the processor. */
struct Player
{
    void playTick (TovakAudioProcessor& processor, bool silent)
    {
        static const auto bassLine = loadBassLine();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = silent ? 0.0f : bassLine.getSample (0, (position + i) % bassLine.getNumSamples());
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            position += blockSize;
            processor.processBlock (buffer, midi);
        }
    }

    int position = 0;
};

double median (std::vector<double>& values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void reportTicks (benchmark::State& state, std::vector<double>& cpuMilliseconds, std::vector<double>& wallMilliseconds)
{
    state.counters["median_ms"] = median (cpuMilliseconds);
    state.counters["worst_ms"] = cpuMilliseconds.empty() ? 0.0 : cpuMilliseconds.back();
    state.counters["wall_median_ms"] = median (wallMilliseconds);
}

/** Runs the ticks of one case: view steps and paints are timed, the audio is not. */
template <typename View, typename Step>
void runTicks (benchmark::State& state, juce::Rectangle<int> bounds, Input input, Step&& step)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Component window;
    window.setSize (1380, 900);
    View view (processor);
    window.addAndMakeVisible (view);
    view.setBounds (bounds);

    if (input == Input::learning)
        processor.startLearnTone();

    Player player;
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> cpuMilliseconds, wallMilliseconds;
    cpuMilliseconds.reserve ((size_t) ticksPerRun * 4);
    wallMilliseconds.reserve ((size_t) ticksPerRun * 4);

    const auto paint = [&]
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    };

    // Let the followers settle on the input first (two seconds); the first
    // paints also load the glyphs and fill the views' kept images.
    for (int n = 0; n < 60; ++n)
    {
        player.playTick (processor, input == Input::silent);
        step (view);
        paint();
    }

    for (auto _ : state)
    {
        for (int n = 0; n < ticksPerRun; ++n)
        {
            player.playTick (processor, input == Input::silent);

            const auto start = std::chrono::steady_clock::now();
            const auto cpuStart = threadMilliseconds();
            step (view);
            paint();
            cpuMilliseconds.push_back (threadMilliseconds() - cpuStart);
            wallMilliseconds.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
    }

    reportTicks (state, cpuMilliseconds, wallMilliseconds);
    window.removeAllChildren();
}

void vaskifyCoreTick (benchmark::State& state)
{
    runTicks<VaskifyCoreComponent> (state, { 385, 112, 642, 502 }, (Input) state.range (0),
                                    [] (VaskifyCoreComponent& core) { core.tick (0.033f); });
}

void bassVisionTick (benchmark::State& state)
{
    runTicks<BassVisionComponent> (state, { 12, 112, 366, 502 }, (Input) state.range (0),
                                   [] (BassVisionComponent& vision) { vision.updateFromProcessor(); });
}
} // namespace

BENCHMARK (vaskifyCoreTick)->ArgName ("input")->Arg ((int) Input::playing)->Arg ((int) Input::silent)->Arg ((int) Input::learning)
    ->Iterations (1)->Repetitions (3)->Unit (benchmark::kMillisecond);
BENCHMARK (bassVisionTick)->ArgName ("input")->Arg ((int) Input::playing)->Arg ((int) Input::silent)
    ->Iterations (1)->Repetitions (3)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
