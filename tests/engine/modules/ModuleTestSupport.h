#pragma once

#include "engine/cabinet/CabModule.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace module_testing
{
inline juce::dsp::ProcessSpec makeSpec (double sampleRate, int maximumBlock, int channels = 2)
{
    return { sampleRate, (juce::uint32) maximumBlock, (juce::uint32) channels };
}

/** How long a test waits for JUCE's convolution loader, which builds a new
    impulse on its own thread, before it gives up: a few milliseconds on an
    idle machine, far longer than a busy one ever takes. */
constexpr auto loaderDeadline = std::chrono::seconds (60);

/** Calls 'step' every few milliseconds until 'ready' holds or the loader's
    deadline has passed; returns whether it held. */
template <typename Predicate, typename Step>
bool pollUntil (Predicate&& ready, Step&& step)
{
    const auto deadline = std::chrono::steady_clock::now() + loaderDeadline;

    while (! ready())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        step();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

/** Processes silent blocks until 'ready' holds or the loader's deadline has
    passed; returns whether it held. */
template <typename Module, typename Predicate>
bool processUntil (Module& module, int channels, int blockSize, Predicate&& ready)
{
    juce::AudioBuffer<float> silence (channels, blockSize);

    return pollUntil (ready, [&]
    {
        silence.clear();
        module.process (silence);
    });
}

/** Runs 'seconds' of silence through the module (lets crossfades and tails end). */
template <typename Module>
void processSilence (Module& module, int channels, int blockSize, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> silence (channels, blockSize);

    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        silence.clear();
        module.process (silence);
    }
}

/** After a prepare: selects each built-in type in turn and waits until its
    impulse is installed and the crossfade to it is over. The
    module is left at type 'finalType' and its own mix. */
inline bool waitForBuiltInImpulses (CabModule& cab, int channels, int blockSize, int finalType = 0)
{
    const auto rate = cab.getSampleRate();
    const auto mix = cab.getMix();
    cab.setMix (1.0f); // the convolutions only run (and take new impulses) with some mix

    for (int type = 0; type < CabModule::numBuiltInTypes; ++type)
    {
        cab.setType (type);

        if (! processUntil (cab, channels, blockSize, [&] { return cab.getBuiltInImpulseSize (type) > 1; }))
            return false;

        processSilence (cab, channels, blockSize, rate, 0.1);
    }

    cab.setType (finalType);
    cab.setMix (mix);
    return true;
}

//==============================================================================
// Impulse files written byte by byte, independent of JUCE's writers.

inline void appendLittle (juce::MemoryBlock& data, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        const auto byte = (char) ((value >> (8 * i)) & 0xff);
        data.append (&byte, 1);
    }
}

inline void appendBig (juce::MemoryBlock& data, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
    {
        const auto byte = (char) ((value >> (8 * i)) & 0xff);
        data.append (&byte, 1);
    }
}

inline void appendText (juce::MemoryBlock& data, const char* fourCharacters)
{
    data.append (fourCharacters, 4);
}

/** 16-bit samples, appended in one piece (a memory block grows by exactly
    what is appended: two bytes at a time, long files take quadratic time). */
inline void appendSamples (juce::MemoryBlock& data, const std::vector<std::int16_t>& pcm, bool bigEndian)
{
    juce::MemoryBlock samples (pcm.size() * 2);
    auto* bytes = static_cast<unsigned char*> (samples.getData());

    for (size_t i = 0; i < pcm.size(); ++i)
    {
        const auto value = (std::uint16_t) pcm[i];
        bytes[2 * i + (bigEndian ? 1 : 0)] = (unsigned char) (value & 0xff);
        bytes[2 * i + (bigEndian ? 0 : 1)] = (unsigned char) (value >> 8);
    }

    data.append (samples.getData(), samples.getSize());
}

/** 16-bit PCM samples of a channel-interleaved frame list. */
inline std::vector<std::int16_t> toPcm16 (const std::vector<float>& interleaved)
{
    std::vector<std::int16_t> pcm;

    for (auto value : interleaved)
        pcm.push_back ((std::int16_t) juce::jlimit (-32768.0f, 32767.0f, std::round (value * 32768.0f)));

    return pcm;
}

/** Writes a 16-bit PCM WAV file; 'interleaved' holds frames x channels values. */
inline void writeWav (const juce::File& file, const std::vector<float>& interleaved, int channels, int sampleRate)
{
    const auto pcm = toPcm16 (interleaved);
    const auto dataBytes = (std::uint32_t) (pcm.size() * 2);
    juce::MemoryBlock data;

    appendText (data, "RIFF");
    appendLittle (data, 36 + dataBytes, 4);
    appendText (data, "WAVE");
    appendText (data, "fmt ");
    appendLittle (data, 16, 4);
    appendLittle (data, 1, 2); // PCM
    appendLittle (data, (std::uint32_t) channels, 2);
    appendLittle (data, (std::uint32_t) sampleRate, 4);
    appendLittle (data, (std::uint32_t) (sampleRate * channels * 2), 4);
    appendLittle (data, (std::uint32_t) (channels * 2), 2);
    appendLittle (data, 16, 2);
    appendText (data, "data");
    appendLittle (data, dataBytes, 4);

    appendSamples (data, pcm, false);

    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

/** Writes a 16-bit AIFF file (big-endian samples, 80-bit extended sample rate). */
inline void writeAiff (const juce::File& file, const std::vector<float>& interleaved, int channels, int sampleRate)
{
    const auto pcm = toPcm16 (interleaved);
    const auto frames = (std::uint32_t) (pcm.size() / (size_t) channels);
    const auto soundBytes = (std::uint32_t) (pcm.size() * 2);
    juce::MemoryBlock data;

    appendText (data, "FORM");
    appendBig (data, 4 + (8 + 18) + (8 + 8 + soundBytes), 4);
    appendText (data, "AIFF");
    appendText (data, "COMM");
    appendBig (data, 18, 4);
    appendBig (data, (std::uint32_t) channels, 2);
    appendBig (data, frames, 4);
    appendBig (data, 16, 2);

    // Sample rate as an 80-bit extended float: exponent, then a 64-bit mantissa
    // with the leading one at its top bit.
    auto exponent = 0;
    auto mantissa = (std::uint64_t) sampleRate;

    while ((mantissa & 0x8000000000000000ull) == 0)
    {
        mantissa <<= 1;
        ++exponent;
    }

    appendBig (data, (std::uint32_t) (16383 + 63 - exponent), 2);
    appendBig (data, (std::uint32_t) (mantissa >> 32), 4);
    appendBig (data, (std::uint32_t) (mantissa & 0xffffffffu), 4);

    appendText (data, "SSND");
    appendBig (data, 8 + soundBytes, 4);
    appendBig (data, 0, 4);
    appendBig (data, 0, 4);

    appendSamples (data, pcm, true);

    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

/** A cabinet-like impulse file of 60 ms: a unit impulse through a high-pass
    at 60 Hz, a 6 dB bump at 110 Hz, a 4 dB dip at 700 Hz and a steep low-pass
    at 4.5 kHz, scaled to a peak of 0.8. */
inline juce::File writeCabinetFile (const juce::File& folder, double rate)
{
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    juce::dsp::IIR::Filter<double> stages[] {
        { Coefficients::makeHighPass (rate, 60.0) },
        { Coefficients::makePeakFilter (rate, 110.0, 1.2, 2.0) },
        { Coefficients::makePeakFilter (rate, 700.0, 1.0, 0.63) },
        { Coefficients::makeLowPass (rate, 4500.0) },
        { Coefficients::makeLowPass (rate, 4500.0) },
    };

    std::vector<float> samples ((size_t) (0.06 * rate));
    auto peak = 0.0f;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        auto sample = i == 0 ? 1.0 : 0.0;

        for (auto& stage : stages)
            sample = stage.processSample (sample);

        samples[i] = (float) sample;
        peak = juce::jmax (peak, std::abs (samples[i]));
    }

    for (auto& sample : samples)
        sample *= 0.8f / peak;

    auto file = folder.getChildFile ("cabinet-" + juce::String ((int) rate) + ".wav");
    module_testing::writeWav (file, samples, 1, (int) rate);
    return file;
}

/** A fresh directory under the system's temporary folder, deleted with the object;
    its name is unique, so test programs running side by side never share one. */
struct ScratchDirectory
{
    ScratchDirectory()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("velmora-cabinet-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScratchDirectory() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace module_testing
