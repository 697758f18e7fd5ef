#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace concurrency_testing
{
/** Closes an editor as JUCE's wrappers do: the processor hears that its
    editor goes, then the editor goes. */
inline void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    if (editor != nullptr)
        editor->processor.editorBeingDeleted (editor.get());

    editor.reset();
}

/** A short decaying impulse file in WAV or AIFF. */
inline juce::File writeImpulseFile (const juce::File& folder, const juce::String& name, bool aiff, int length)
{
    auto file = folder.getChildFile (name);
    file.deleteFile();

    std::unique_ptr<juce::AudioFormat> format;

    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    juce::AudioBuffer<float> impulse (2, length);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            impulse.setSample (c, i, (i == 0 ? 0.9f : 0.0f) + 0.3f * std::exp (-0.01f * (float) i) * std::sin (0.05f * (float) (i + c)));

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (file.createOutputStream().release(),
                                                                              48000.0, 2, 16, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (impulse, 0, length))
        ADD_FAILURE() << "could not write " << name;

    return file;
}
} // namespace concurrency_testing
