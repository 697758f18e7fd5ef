#pragma once

#include "engine/processor/TovakAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace testing_helpers
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** How much of its thread's processor time a hostile input may take before
    it is decided: several times what the largest honest one takes in the
    sanitized Debug build, and far below the seconds such inputs once
    stalled the reader for. */
constexpr double quickDecisionCpuMs = 250.0;

/** The processor time that the calling thread spends on a piece of work, in
    milliseconds. Unlike the wall clock, it does not grow while other
    programs take turns on the cores: it bounds the work itself. */
inline double cpuMillisecondsToRun (const std::function<void()>& work)
{
    const auto threadTimeMs = []
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    };

    const auto started = threadTimeMs();
    work();
    return threadTimeMs() - started;
}

/** Names the cases of a table-driven test after the 'name' field of each row. */
struct RowName
{
    template <typename Row>
    std::string operator() (const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

/** Sets a parameter from its raw (plain) value, as the host would. */
inline void setRaw (TovakAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getRaw (TovakAudioProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

inline std::unique_ptr<TovakAudioProcessor> makePrepared (double sampleRate = 48000.0, int blockSize = 512)
{
    auto processor = std::make_unique<TovakAudioProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Fills every channel with a sine starting at sample index 'start'. */
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, long start = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / sampleRate);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, value);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

inline juce::MemoryBlock saveState (TovakAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

inline void restoreState (TovakAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

/** The state tree inside a blob (invalid when the blob holds none). */
inline juce::ValueTree treeFromBlob (const juce::MemoryBlock& blob)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

inline juce::MemoryBlock blobFromTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    return blob;
}

/** The XML text of a state blob: what follows its 8-byte header, without
    the closing zero. Comparing texts makes a failure readable. */
inline std::string stateText (const juce::MemoryBlock& blob)
{
    if (blob.getSize() <= 8)
        return {};

    std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 8);

    if (! text.empty() && text.back() == '\0')
        text.pop_back();

    return text;
}

/** 'count' copies of a piece of text. */
inline std::string repeated (const std::string& piece, int count)
{
    std::string text;
    text.reserve (piece.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
        text += piece;

    return text;
}

/** 'count' attributes named a0, a1, ... with empty values. */
inline std::string attributes (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";

    return text;
}

/** The "PARAM" child of a state tree that holds the parameter's value. */
inline juce::ValueTree findParameterChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == id)
            return child;

    return {};
}

inline float peak (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::max (result, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return result;
}

/** One of the bass recordings in tests/data/bass (mono WAV); empty when missing. */
inline juce::AudioBuffer<float> readWavFile (const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        return {};

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

inline juce::AudioBuffer<float> readBassRecording (const char* name, double& sampleRate)
{
    return readWavFile (juce::File (VELMORA_TEST_DATA_DIR).getChildFile ("bass").getChildFile (name), sampleRate);
}
} // namespace testing_helpers
