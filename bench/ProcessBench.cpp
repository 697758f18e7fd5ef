// Cost of the whole processBlock as a fraction of real time: the counter
// "realtime" is processing time divided by the duration of the audio processed
// (0.01 means 1 % of one core). The input is the bass recordings of the tests
// (44.1 kHz notes, played here at 48 kHz, or 96 and 192 kHz for the "highRate"
// cases and the cabinet alone: out of tune, which does not matter for cost).
#include "bench/BassRecordings.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <juce_audio_formats/juce_audio_formats.h>
#include <thread>
#include <vector>

// An older tree (the baseline of bench/compare.sh) has no spectrum class of its own.
#if __has_include("engine/dsp/RealSpectrum.h")
 #include "engine/dsp/RealSpectrum.h"
 #define VELMORA_HAS_REAL_SPECTRUM 1
#endif

namespace
{
constexpr double sampleRate = 48000.0;

void setRaw (TovakAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

constexpr int longestBlock = 512;

/** The bass line followed by its own first samples, so that any block of up
    to longestBlock samples from any position is one plain copy. */
const juce::AudioBuffer<float>& loopedBassLine()
{
    static const auto looped = []
    {
        const auto line = loadBassLine();
        const auto length = line.getNumSamples();
        juce::AudioBuffer<float> result (1, length + longestBlock);

        for (int i = 0; i < result.getNumSamples(); ++i)
            result.setSample (0, i, line.getSample (0, i % length));

        return result;
    }();

    return looped;
}

int bassLineLength()
{
    return loopedBassLine().getNumSamples() - longestBlock;
}

/** Both channels of the buffer from the bass line, starting at a position (wrapping around). */
void fillFromBassLine (juce::AudioBuffer<float>& buffer, int position)
{
    jassert (buffer.getNumSamples() <= longestBlock);
    const auto* source = loopedBassLine().getReadPointer (0, position % bassLineLength());

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, source, buffer.getNumSamples());
}

/** Arguments: mode, engine, block size, module (-1: all modules on; 0..6:
    that module alone), sample rate in Hz. */
void processBlockCost (benchmark::State& state)
{
    const auto mode = (int) state.range (0);
    const auto engine = (int) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto soloModule = (int) state.range (3);
    const auto rate = (double) state.range (4);

    juce::ScopedJuceInitialiser_GUI juce;
    loopedBassLine(); // read before the timing starts
    TovakAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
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
        fillFromBassLine (buffer, position);
        position = (position + blockSize) % bassLineLength();
        midi.clear();
        if (first && mode == 2)
            midi = heldNotes;
        first = false;

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["realtime"] = elapsed.count() / audioSeconds;
}

void allModes (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "mode", "engine", "block", "module", "rate" });

    for (int mode : { 0, 2 })
        for (int engine = 0; engine < 5; ++engine)
            for (int block : { 32, 128, 512 })
                bench->Args ({ mode, engine, block, -1, (int) sampleRate });
}

/** HYBRID with every module on at the high rates of studio sessions, where
    every module has more samples to process and the cabinet's impulse is longer. */
void highRates (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "mode", "engine", "block", "module", "rate" });

    for (int rate : { 96000, 192000 })
        for (int engine = 0; engine < 5; ++engine)
            bench->Args ({ 2, engine, 128, -1, rate });
}

void eachModuleAlone (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "mode", "engine", "block", "module", "rate" });

    for (int module = 0; module < 7; ++module)
        bench->Args ({ 0, 0, 128, module, (int) sampleRate });

    for (int rate : { 96000, 192000 })
        bench->Args ({ 0, 0, 128, 6, rate }); // the cabinet
}

/** A two-second custom cabinet impulse (decaying noise, fixed seed) written once to a temporary WAV file. */
juce::File customImpulseFile()
{
    static const auto file = []
    {
        auto result = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmora-bench-2s-impulse.wav");
        juce::AudioBuffer<float> impulse (2, (int) (2.0 * sampleRate));
        juce::Random random (17);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < impulse.getNumSamples(); ++i)
                impulse.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-3.0f * (float) i / (float) impulse.getNumSamples()));

        result.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (result.createOutputStream().release(), sampleRate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (impulse, 0, impulse.getNumSamples());
        return result;
    }();

    return file;
}

/** Argument: 1 with the custom two-second cabinet alone, 0 with every module off
    (the difference is the cabinet's own cost). LIVE, 128-sample blocks. */
void customCabinetCost (benchmark::State& state)
{
    constexpr int blockSize = 128;
    const auto withCabinet = state.range (0) != 0;

    juce::ScopedJuceInitialiser_GUI juce;
    loopedBassLine(); // read before the timing starts
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const char* modules[] { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" };
    for (int i = 0; i < 7; ++i)
        setRaw (processor, modules[i], withCabinet && i == 6 ? 1.0f : 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    if (withCabinet)
    {
        processor.loadCustomCabinet (customImpulseFile());

        // The impulse is installed by a background thread: wait for it, and for the crossfade.
        for (int attempt = 0; attempt < 5000 && processor.getCabModule().getCustomImpulseSize() < (int) sampleRate; ++attempt)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        if (processor.getCabModule().getCustomImpulseSize() < (int) sampleRate)
            state.SkipWithError ("the custom impulse was not installed");
    }

    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    int position = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        fillFromBassLine (buffer, position);
        position = (position + blockSize) % bassLineLength();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["realtime"] = elapsed.count() / ((double) state.iterations() * blockSize / sampleRate);
}

#if VELMORA_HAS_REAL_SPECTRUM
/** One analysis frame's spectrum (2048 samples): argument 0 our real FFT,
    1 the library's frequency-only transform. */
void spectrumFrameCost (benchmark::State& state)
{
    constexpr int order = 11;
    std::vector<float> frame (1 << order), work (2 << order);
    juce::Random random (3);
    for (auto& x : frame)
        x = random.nextFloat() * 2.0f - 1.0f;

    RealSpectrum ours (order);
    juce::dsp::FFT library (order);

    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            ours.magnitudes (frame.data(), work.data());
        }
        else
        {
            std::copy (frame.begin(), frame.end(), work.begin());
            library.performFrequencyOnlyForwardTransform (work.data(), true);
        }

        benchmark::DoNotOptimize (work.data());
    }
}
#endif

/** The synthesiser alone: four held notes rendered into a block that already
    holds the bass (as in HYBRID). Arguments: block size, voice personality
    ("character" 0..3). */
void synthVoicesCost (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);

    juce::ScopedJuceInitialiser_GUI juce;
    TovakAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    setRaw (processor, "character", (float) state.range (1));

    auto& synth = processor.getSynth();
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillFromBassLine (buffer, 0);
    juce::MidiBuffer midi;
    for (int note : { 28, 35, 40, 47 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    synth.renderNextBlock (buffer, midi, 0, blockSize);
    midi.clear();

    for (auto _ : state)
    {
        synth.renderNextBlock (buffer, midi, 0, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** HYBRID, every module on, four held notes, 64-sample blocks: each iteration
    runs four seconds of the bass line through a fresh processor, timing every
    block on its own. A block's time is its least over the iterations (the
    machine only ever adds time, and every iteration does the same work in the
    same block), and the report gives the most expensive block against the
    median one and against the block's duration. */
/** The least time of each block over the iterations: every iteration runs
    numBlocks blocks of the bass line through a fresh processor in HYBRID with
    every module on and four held notes; 'beforeBlock' (processor, block)
    runs before each block, outside the timing. */
template <typename BeforeBlock>
std::vector<double> leastBlockTimes (benchmark::State& state, int blockSize, int numBlocks, BeforeBlock&& beforeBlock)
{
    juce::ScopedJuceInitialiser_GUI juce;
    loopedBassLine(); // read before the timing starts
    std::vector<double> least ((size_t) numBlocks, 1.0e9);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        TovakAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        setRaw (processor, "mode", 2.0f);

        juce::MidiBuffer midi;
        for (int note : { 28, 35, 40, 47 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        for (int block = 0; block < numBlocks; ++block)
        {
            beforeBlock (processor, block);
            fillFromBassLine (buffer, block * blockSize);

            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const auto time = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            least[(size_t) block] = std::min (least[(size_t) block], time);
            midi.clear();
        }
    }

    return least;
}

void blockSpread (benchmark::State& state)
{
    constexpr int blockSize = 64;
    constexpr int numBlocks = (int) (4.0 * sampleRate) / blockSize;
    const auto least = leastBlockTimes (state, blockSize, numBlocks, [] (TovakAudioProcessor&, int) {});

    // The first blocks start the notes and fill the trackers: the steady state is measured.
    std::vector<double> times (least.begin() + numBlocks / 8, least.end());
    std::sort (times.begin(), times.end());
    const auto worst = times.back();
    const auto median = times[times.size() / 2];

    state.counters["worst_us"] = worst * 1.0e6;
    state.counters["median_us"] = median * 1.0e6;
    state.counters["worst_over_median"] = worst / median;
    state.counters["worst_of_block"] = worst / (blockSize / sampleRate);
    state.counters["worst_start_us"] = *std::max_element (least.begin(), least.begin() + numBlocks / 8) * 1.0e6;
}

/** HYBRID, every module on, four held notes, as blockSpread, in blocks of 64,
    128 or 512 samples, with a crossfade every half second: another engine,
    another cabinet, LIVE, engine and cabinet at once, HYBRID again, another
    engine. The report gives the most expensive block of the 100 ms after
    each change (the cabinet's warm-up and every crossfade lie within them)
    against the median block of the run, and against the most expensive
    block of the rest (one with an analysis frame), once every engine,
    cabinet and mode has played: in its first second the run makes the same
    changes, so that none of them meets code the processor has not run for
    seconds (the first crossfade to a sound costs up to a few microseconds
    more, in fetching its code). */
void crossfadeSpread (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto blocksPerChange = (int) (0.5 * sampleRate) / blockSize;
    const auto fadeBlocks = (int) (0.1 * sampleRate) / blockSize;

    struct Change
    {
        const char* id;
        float value;
    };

    const std::vector<std::vector<Change>> changes {
        { { "engine", 3.0f } }, { { "cabType", 2.0f } }, { { "mode", 0.0f } },
        { { "engine", 4.0f }, { "cabType", 4.0f } }, { { "mode", 2.0f } }, { { "engine", 0.0f }, { "cabType", 0.0f } },
    };

    // The warm-up makes the changes 50 ms apart, from 0.3 s on.
    const auto warmUpStart = (int) (0.3 * sampleRate) / blockSize;
    const auto warmUpStep = (int) (0.05 * sampleRate) / blockSize;
    const auto firstChange = (int) (1.0 * sampleRate) / blockSize;
    const auto numBlocks = firstChange + (int) (changes.size() + 1) * blocksPerChange;

    const auto least = leastBlockTimes (state, blockSize, numBlocks, [&] (TovakAudioProcessor& processor, int block)
    {
        const auto warmUp = (block - warmUpStart) / warmUpStep;
        const auto change = (block - firstChange) / blocksPerChange;

        if (block >= warmUpStart && (block - warmUpStart) % warmUpStep == 0 && warmUp < (int) changes.size())
            for (auto& c : changes[(size_t) warmUp])
                setRaw (processor, c.id, c.value);

        if (block >= firstChange && (block - firstChange) % blocksPerChange == 0 && change < (int) changes.size())
            for (auto& c : changes[(size_t) change])
                setRaw (processor, c.id, c.value);
    });

    std::vector<double> measured (least.begin() + firstChange, least.end());
    std::sort (measured.begin(), measured.end());
    const auto median = measured[measured.size() / 2];
    auto worstFade = 0.0, worstHeld = 0.0;

    for (int block = firstChange; block < numBlocks; ++block)
    {
        const auto sinceChange = (block - firstChange) % blocksPerChange;
        const auto afterChange = sinceChange < fadeBlocks && (block - firstChange) / blocksPerChange < (int) changes.size();
        auto& worst = afterChange ? worstFade : worstHeld;
        worst = std::max (worst, least[(size_t) block]);
    }

    state.counters["worst_fade_us"] = worstFade * 1.0e6;
    state.counters["worst_held_us"] = worstHeld * 1.0e6;
    state.counters["median_us"] = median * 1.0e6;
    state.counters["worst_fade_over_median"] = worstFade / median;
    state.counters["worst_fade_over_worst_held"] = worstFade / worstHeld;
}
} // namespace

BENCHMARK (processBlockCost)->Apply (allModes)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockCost)->Name ("highRate")->Apply (highRates)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockCost)->Name ("moduleAlone")->Apply (eachModuleAlone)->Unit (benchmark::kMicrosecond);

BENCHMARK (synthVoicesCost)->ArgNames ({ "block", "character" })->ArgsProduct ({ { 32, 128 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMicrosecond);

BENCHMARK (customCabinetCost)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
#if VELMORA_HAS_REAL_SPECTRUM
BENCHMARK (spectrumFrameCost)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
#endif
BENCHMARK (blockSpread)->Unit (benchmark::kMillisecond)->Iterations (7);
BENCHMARK (crossfadeSpread)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512)->Unit (benchmark::kMillisecond)->Iterations (7);

BENCHMARK_MAIN();
