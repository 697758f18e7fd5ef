/*
 * Reads every WAV file in the test data's bass folder, in sorted order, and appends each one's
 * left channel to one mono buffer for the benchmarks to play.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The bass recordings of the test data, one after the other, as one line. */
inline juce::AudioBuffer<float> loadBassLine()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto files = juce::File (juce::String (VELMORA_TEST_DATA_DIR) + "/bass").findChildFiles (juce::File::findFiles, false, "*.wav");
    /* Sorting fixes the order, so each run plays the same line. */
    files.sort();

    juce::AudioBuffer<float> line (1, 0);

    for (auto& file : files)
        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
        {
            const auto start = line.getNumSamples();
            /* Grows the buffer by the file's length and keeps the samples already appended. */
            line.setSize (1, start + (int) reader->lengthInSamples, true);
            /* Reads only the left channel into the new tail. */
            reader->read (&line, start, (int) reader->lengthInSamples, 0, true, false);
        }

    jassert (line.getNumSamples() > 0);
    return line;
}
