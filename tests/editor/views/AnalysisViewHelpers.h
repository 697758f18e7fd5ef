#pragma once

// Shared pieces of the analysis view tests: a stand-in editor window that
// gives a panel its scale, a processor fed a bass recording tick by tick, and
// the PNG output.

#include "tests/TestHelpers.h"
#include "tests/editor/RenderHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace analysis_views
{
/** A window of the editor's width holding one panel at the editor's place for
    it, so that the panel's metrics scale as in the editor. */
struct Mount
{
    Mount (juce::Component& panel, int windowWidth, int windowHeight, juce::Rectangle<int> panelBounds)
    {
        window.setSize (windowWidth, windowHeight);
        window.addAndMakeVisible (panel);
        panel.setBounds (panelBounds);
    }

    ~Mount() { window.removeAllChildren(); }

    juce::Component window;
};

/** Where the editor puts the two panels at its initial size and at its limits. */
struct EditorSize
{
    const char* name;
    int width, height;
    juce::Rectangle<int> bassVision, vaskifyCore;
};

inline const EditorSize editorSizes[] {
    { "initial", 1380, 900, { 12, 112, 366, 502 }, { 385, 112, 642, 502 } },
    { "smallest", 1060, 720, { 9, 87, 281, 410 }, { 295, 87, 494, 410 } },
    { "largest", 1800, 1180, { 15, 146, 478, 660 }, { 502, 146, 838, 660 } },
};

/** A prepared processor and a bass recording played into it one editor tick
    (33 ms of audio) at a time. */
struct PlayedBass
{
    explicit PlayedBass (const char* recording = "e1_finger.wav")
    {
        audio = testing_helpers::readBassRecording (recording, sampleRate);
        processor = testing_helpers::makePrepared (sampleRate, blockSize);
    }

    bool loaded() const { return audio.getNumSamples() > 0; }

    /** Plays the next 33 ms (or silence once the recording has ended, or
        always when silent is set). */
    void playTick (bool silent = false)
    {
        const auto samplesPerTick = (int) std::lround (0.033 * sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < samplesPerTick; done += blockSize)
        {
            const auto n = std::min (blockSize, samplesPerTick - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();

            for (int i = 0; ! silent && i < n; ++i)
            {
                const auto index = position + i;
                const auto v = index < audio.getNumSamples() ? audio.getSample (0, index) : 0.0f;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            position += n;
            processor->processBlock (buffer, midi);
        }
    }

    static constexpr int blockSize = 490;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> audio;
    std::unique_ptr<TovakAudioProcessor> processor;
    int position = 0;
};

/** The image of a panel's own paint at its current size. */
inline juce::Image renderPanel (juce::Component& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    panel.paint (g);
    return image;
}
} // namespace analysis_views
