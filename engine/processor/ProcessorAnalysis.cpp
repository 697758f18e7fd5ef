#include "engine/processor/TovakAudioProcessor.h"

#include <cstring>

// The learn sums are shared with the message thread; they must never fall
// back to a hidden lock on the audio thread.
static_assert (std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free);

namespace
{
constexpr float silenceDb = -90.0f;
constexpr float noiseFloorGateDb = -42.0f;
constexpr float bandEdgesHz[TovakAudioProcessor::numBands][2] {
    { 25.0f, 80.0f }, { 80.0f, 180.0f }, { 180.0f, 600.0f }, { 600.0f, 2500.0f }, { 2500.0f, 8000.0f }
};

/** 20 log10 (value) floored at -90 dB; -90 for zero, negative and NaN values. */
float flooredDecibels (double value) noexcept
{
    if (! (value > 0.0))
        return silenceDb;

    return juce::jmax (silenceDb, (float) (20.0 * std::log10 (value)));
}

float finiteOrZero (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

/** The largest magnitude among the samples, non-finite ones counting as 0.
    The magnitudes are finite and not negative, so their bit patterns order as
    they do: the search runs on integers, which the compiler vectorises. */
float largestMagnitude (const float* samples, int numSamples) noexcept
{
    std::int32_t largest = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (finiteOrZero (samples[i]));
        std::int32_t bits;
        std::memcpy (&bits, &magnitude, sizeof (bits));
        largest = bits > largest ? bits : largest;
    }

    float result;
    std::memcpy (&result, &largest, sizeof (result));
    return result;
}

/** Adds to an atomic double without losing a concurrent store from another thread. */
double atomicAdd (std::atomic<double>& target, double amount) noexcept
{
    auto expected = target.load();

    while (! target.compare_exchange_weak (expected, expected + amount))
    {
    }

    return expected + amount;
}

/** The Hann window of an analysis frame, made once when the program loads. */
const std::array<float, TovakAudioProcessor::fftSize> hannWindow = []
{
    std::array<float, TovakAudioProcessor::fftSize> window {};

    for (int i = 0; i < TovakAudioProcessor::fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (TovakAudioProcessor::fftSize - 1)));

    return window;
}();

/** The FFT bin that each display bin reads, worked out once when the program loads. */
const std::array<int, TovakAudioProcessor::numSpectrumBins> displayBins = []
{
    std::array<int, TovakAudioProcessor::numSpectrumBins> bins {};

    for (int i = 0; i < TovakAudioProcessor::numSpectrumBins; ++i)
        bins[(size_t) i] = TovakAudioProcessor::spectrumDisplayBin (i);

    return bins;
}();

template <size_t size>
std::array<float, size> loadAll (const std::array<std::atomic<float>, size>& source) noexcept
{
    std::array<float, size> result {};

    for (size_t i = 0; i < size; ++i)
        result[i] = source[i].load();

    return result;
}
} // namespace

//==============================================================================
TovakAudioProcessor::BinRange TovakAudioProcessor::analysisBandBins (int band, double sampleRate) noexcept
{
    band = juce::jlimit (0, numBands - 1, band);
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto nyquistBin = fftSize / 2;

    BinRange range;
    range.first = juce::jlimit (1, nyquistBin - 1, (int) (bandEdgesHz[band][0] * fftSize / rate));
    const auto last = (int) (bandEdgesHz[band][1] * fftSize / rate);
    range.end = last >= range.first + 1 ? juce::jmin (last, nyquistBin) : range.first + 1;
    return range;
}

int TovakAudioProcessor::spectrumDisplayBin (int displayIndex) noexcept
{
    const auto position = (double) juce::jlimit (0, numSpectrumBins - 1, displayIndex) / (double) (numSpectrumBins - 1);
    const auto bin = 1 + (int) std::floor (1022.0 * std::pow (position, 2.25));
    return juce::jlimit (1, fftSize / 2 - 1, bin);
}

//==============================================================================
void TovakAudioProcessor::analyseInputBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples < 0)
        return;

    const auto m = juce::jmin (buffer.getNumSamples(), numSamples);

    if (m == 0 || buffer.getNumChannels() == 0)
        return;

    const auto isClear = buffer.hasBeenCleared();
    const auto* first = buffer.getReadPointer (0);

    double sumOfSquares = 0.0;
    float peak = 0.0f;

    if (! isClear)
    {
        for (int i = 0; i < m; ++i)
        {
            const auto x = (double) finiteOrZero (first[i]);
            sumOfSquares += x * x;
        }

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax (peak, largestMagnitude (buffer.getReadPointer (channel), m));
    }

    const auto rmsDb = flooredDecibels (std::sqrt (sumOfSquares / (double) m));
    inputLevelDb = rmsDb;

    const auto peakDb = juce::jmax (-100.0f, (float) (20.0 * std::log10 ((double) peak + 1.0e-7)));
    dynamicRangeDb = juce::jlimit (0.0f, 30.0f, peakDb - rmsDb);

    if (rmsDb < noiseFloorGateDb)
        noiseFloorDb = noiseFloorDb.load() * 0.96f + rmsDb * 0.04f;

    for (int i = 0; i < numWaveformPoints; ++i)
    {
        const auto index = juce::jmin ((int) ((juce::int64) m * i / numWaveformPoints), m - 1);
        waveformPoints[(size_t) i].store (isClear ? 0.0f : finiteOrZero (first[index]), std::memory_order_relaxed);
    }

    // The FFT collects channel 0 across blocks: one frame per 2048 input samples.
    auto* collected = fftInput.getWritePointer (0);

    for (int i = 0; i < m;)
    {
        const auto length = juce::jmin (m - i, fftSize - fftFill);
        auto* destination = collected + fftFill;

        for (int j = 0; j < length; ++j)
            destination[j] = isClear ? 0.0f : finiteOrZero (first[i + j]);

        i += length;
        fftFill += length;

        if (fftFill >= fftSize)
        {
            // A frame still waiting (the one before, in a long block) goes first.
            if (fftFramePending)
                analyseFftFrame();

            for (int j = 0; j < fftSize; ++j)
                fftFrame[(size_t) j] = hannWindow[(size_t) j] * collected[j];

            fftFramePending = true;
            fftFrameWaited = false;
            fftFill = 0;
        }
    }

    if (learning.load() && rmsDb > juce::jmax (noiseFloorDb.load() + 9.0f, -58.0f))
        accumulateLearn ((double) m);
}

void TovakAudioProcessor::finishFftFrame (int numSamples, bool pitchDetected) noexcept
{
    if (! fftFramePending)
        return;

    // A detection and a frame each cost about as much as a whole short block:
    // together in one block they would double the most expensive block a host
    // must allow for. Blocks longer than a hop run detections in every block,
    // and waiting would gain nothing there.
    const auto hopSamples = pitchHopLength (trackingParameter->load()) * pitchDecimation;

    if (pitchDetected && numSamples < hopSamples && ! fftFrameWaited)
    {
        fftFrameWaited = true;
        return;
    }

    analyseFftFrame();
}

void TovakAudioProcessor::analyseFftFrame() noexcept
{
    std::array<float, fftSize / 2 + 1> work;
    fftFramePending = false;
    spectrum.magnitudes (fftFrame.data(), work.data());

    // A magnitude is normalised by the frame length before it becomes dB; a
    // NaN magnitude counts as silence, so the recursive bins cannot latch on it.
    const auto normalisedDb = [] (float magnitude) { return flooredDecibels ((double) magnitude / fftSize); };

    for (int i = 0; i < numSpectrumBins; ++i)
    {
        const auto target = juce::jlimit (0.0f, 1.0f, (normalisedDb (work[(size_t) displayBins[(size_t) i]]) + 78.0f) / 66.0f);
        spectrumBins[(size_t) i] = spectrumBins[(size_t) i].load() * 0.74f + target * 0.26f;
    }

    for (int band = 0; band < numBands; ++band)
    {
        const auto bins = analysisBandBins (band, currentSampleRate);
        double sum = 0.0;

        for (int k = bins.first; k < bins.end; ++k)
            sum += work[(size_t) k];

        const auto target = juce::jlimit (0.0f, 1.0f, (normalisedDb ((float) (sum / (bins.end - bins.first))) + 72.0f) / 60.0f);
        liveBands[(size_t) band] = target * 0.28f + liveBands[(size_t) band].load() * 0.72f;
    }
}

void TovakAudioProcessor::accumulateLearn (double weight) noexcept
{
    for (int band = 0; band < numBands; ++band)
        atomicAdd (learnBandSums[(size_t) band], (double) liveBands[(size_t) band].load() * weight);

    atomicAdd (learnDynamicRangeSum, (double) dynamicRangeDb.load() * weight);
    atomicAdd (learnNoiseFloorSum, (double) noiseFloorDb.load() * weight);
    const auto total = atomicAdd (learnWeight, weight);

    const auto progress = (float) juce::jlimit (0.0, 1.0, total / (currentSampleRate * learnSeconds));
    learnProgress = progress;

    if (progress < 1.0f)
        return;

    const auto divisor = juce::jmax (total, 1.0);

    for (int band = 0; band < numBands; ++band)
        learnedBands[(size_t) band] = (float) juce::jlimit (0.0, 1.0, learnBandSums[(size_t) band].load() / divisor);

    learnedDynamicRangeDb = (float) juce::jlimit (0.0, 48.0, learnDynamicRangeSum.load() / divisor);
    learnedNoiseFloorDb = (float) juce::jlimit (-120.0, 0.0, learnNoiseFloorSum.load() / divisor);
    learning = false;
    profileReady = true;
}

//==============================================================================
void TovakAudioProcessor::startLearnTone()
{
    learnWeight = 0.0;
    learnProgress = 0.0f;
    learnDynamicRangeSum = 0.0;
    learnNoiseFloorSum = 0.0;

    for (auto& sum : learnBandSums)
        sum = 0.0;

    for (auto& band : learnedBands)
        band = 0.0f;

    learnedDynamicRangeDb = 0.0f;
    learnedNoiseFloorDb = -90.0f;
    profileReady = false;
    learning = true;
}

std::array<float, TovakAudioProcessor::numWaveformPoints> TovakAudioProcessor::getWaveformSnapshot() const
{
    return loadAll (waveformPoints);
}

std::array<float, TovakAudioProcessor::numSpectrumBins> TovakAudioProcessor::getSpectrumSnapshot() const
{
    return loadAll (spectrumBins);
}

std::array<float, TovakAudioProcessor::numBands> TovakAudioProcessor::getLiveBands() const
{
    return loadAll (liveBands);
}

std::array<float, TovakAudioProcessor::numBands> TovakAudioProcessor::getLearnedBands() const
{
    return loadAll (learnedBands);
}
