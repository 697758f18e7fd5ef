// The editor opened, ticked, painted and closed again and again while another
// thread runs processBlock without pause, the way a host opens and closes the
// plug-in's window during playback. Built with ThreadSanitizer and
// AddressSanitizer in their own configurations, this is where a race between
// the editor's reads and the audio thread, or a use after the editor is gone,
// shows.

#include "editor/TovakAudioProcessorEditor.h"
#include "editor/texts/UiLanguage.h"
#include "tests/TestHelpers.h"
#include "tests/concurrency/ConcurrencyTestSupport.h"
#include "tests/editor/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_helpers;

TEST (EditorLifeCycle, OpenedAndClosedAHundredTimesWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    auto processor = makePrepared (rate, blockSize);
    setRaw (*processor, "mode", 2.0f);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (long position = 0; ! stop.load(); position += blockSize)
        {
            fillSine (buffer, 55.0, rate, 0.5f, position);
            processor->processBlock (buffer, midi);

            if (! allFinite (buffer))
                finite = false;

            ++blocks;
        }
    });

    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<TovakAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor->getActiveEditor(), editor.get());

        // Every few rounds the window is really shown, ticked and painted.
        if (round % 10 == 0)
        {
            auto& shell = static_cast<TovakAudioProcessorEditor&> (*editor);
            shell.readPointer = [] { return TovakAudioProcessorEditor::PointerSample(); };
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);

            for (int tick = 0; tick < 3; ++tick)
            {
                shell.timerCallback();
                juce::ignoreUnused (editor->createComponentSnapshot (editor->getLocalBounds()));
            }
        }

        // Let the audio thread run a block while this editor lives.
        for (const auto before = blocks.load(); blocks.load() == before;)
            std::this_thread::yield();

        concurrency_testing::closeEditor (editor);
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 100);
    UiLanguage = 0;
}
