// Cost of the editor's refresh: one timer tick plus a full paint of the whole
// editor into an image, while the processor plays the bass recordings of the
// tests. Run under a display (build/tests/xvfb/velmora_xvfb_run -- ...):
// the editor is shown so that its tick runs. Counters: median_ms and
// worst_ms over the timed iterations.
//
// To time another part of the editor, add a case that builds an EditorRig,
// sets it up as it needs and passes a lambda to timeEditorSteps.
#include "bench/BassRecordings.h"
#include "bench/ThreadClock.h"
#include "editor/TovakAudioProcessorEditor.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/RepaintRecorder.h"
#include "tests/editor/VirtualDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr const char* noDisplay = "the editor needs a display (run under build/tests/xvfb/velmora_xvfb_run)";

/** A processor playing the bass line in a mode, and its editor shown at a size. */
struct EditorRig
{
    EditorRig (int mode, int width, int height)
    {
        processor.prepareToPlay (sampleRate, blockSize);

        if (auto* parameter = processor.getValueTreeState().getParameter ("mode"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));

        editor = std::make_unique<TovakAudioProcessorEditor> (processor);
        editor->readPointer = [] { return TovakAudioProcessorEditor::PointerSample(); };
        editor->setSize (width, height);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        recorder = new RepaintRecorder (*editor);
        editor->setCachedComponentImage (recorder);
        canvas = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    ~EditorRig() { editor.reset(); }

    /** About one tick's worth of audio (33 ms) through the processor: the
        bass line, or silence. */
    void playOneTick (bool silent = false)
    {
        static const auto bassLine = loadBassLine();
        const auto blocks = juce::jmax (1, juce::roundToInt (0.033 * sampleRate / blockSize));

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, silent ? 0.0f : bassLine.getSample (0, (position + i) % bassLine.getNumSamples()));

            position = (position + blockSize) % bassLine.getNumSamples();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    /** The tick, then a paint clipped to the children the tick refreshes
        (the panels, the knobs, the mode and learn buttons), as the window
        repaints them. */
    void tickAndPaintRefreshed()
    {
        editor->timerCallback();
        juce::RectangleList<int> refreshed;

        // Everything but the header strip, the section frame, the boxes and
        // the captions; the small header buttons count (a little too much).
        for (auto* child : editor->getChildren())
            if (child->isVisible() && dynamic_cast<TopNavigationComponent*> (child) == nullptr
                && dynamic_cast<PremiumSectionComponent*> (child) == nullptr
                && dynamic_cast<juce::ComboBox*> (child) == nullptr && dynamic_cast<juce::Label*> (child) == nullptr)
                refreshed.add (child->getBounds());

        juce::Graphics g (canvas);
        g.reduceClipRegion (refreshed);
        editor->paintEntireComponent (g, true);
    }

    /** The tick, then a paint clipped to the region the tick asked to
        repaint (what the window paints in its next frame), into an image
        that starts at the region's corner, as the window on Linux paints. */
    void tickAndPaintDirty()
    {
        recorder->dirty.clear();
        editor->timerCallback();
        lastDirtyArea = 0.0;

        if (recorder->dirty.isEmpty())
            return;

        for (auto& r : recorder->dirty)
            lastDirtyArea += (double) r.getWidth() * r.getHeight();

        const auto area = recorder->dirty.getBounds();

        if (frame.getWidth() < area.getWidth() || frame.getHeight() < area.getHeight())
            frame = juce::Image (canvas.getFormat(), area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());

        auto inFrame = recorder->dirty;
        inFrame.offsetAll (-area.getX(), -area.getY());
        juce::LowLevelGraphicsSoftwareRenderer context (frame, -area.getPosition(), inFrame);
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
    }

    void tickAndPaint()
    {
        editor->timerCallback();
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    }

    TovakAudioProcessor processor;
    std::unique_ptr<TovakAudioProcessorEditor> editor;
    juce::Image canvas, frame;
    RepaintRecorder* recorder = nullptr;   // owned by the editor
    double lastDirtyArea = 0.0;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int position = 0;
};

/** Times step() once per iteration (audio between iterations is not timed)
    and reports the median and the worst in milliseconds. */
void timeEditorSteps (benchmark::State& state, EditorRig& rig, const std::function<void()>& step)
{
    if (! rig.editor->isShowing())
    {
        state.SkipWithError (noDisplay);
        return;
    }

    std::vector<double> milliseconds;

    // A few untimed rounds first: caches, fonts and glyphs warm up.
    for (int i = 0; i < 5; ++i)
    {
        rig.playOneTick();
        step();
    }

    for (auto _ : state)
    {
        rig.playOneTick();
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (elapsed);
        milliseconds.push_back (elapsed * 1000.0);
    }

    if (milliseconds.empty())
        return;

    std::sort (milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["worst_ms"] = milliseconds.back();
}

/** Arguments: mode, width, height. */
void editorTickAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig ((int) state.range (0), (int) state.range (1), (int) state.range (2));
    timeEditorSteps (state, rig, [&rig] { rig.tickAndPaint(); });
}

/** The tick and a paint of what it refreshes (1380 x 900, HYBRID). */
void editorTickAndPaintRefreshed (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig (TovakAudioProcessor::hybrid, 1380, 900);
    timeEditorSteps (state, rig, [&rig] { rig.tickAndPaintRefreshed(); });
}

/** The tick and a paint of the region it asked to repaint, in CPU time of
    the thread. Arguments: mode, width, height, DNA Lab open (0/1). Counters:
    median and worst ms, wall-clock median, and the mean share of the window
    repainted per tick in percent. */
void editorTickAndPaintDirty (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig ((int) state.range (0), (int) state.range (1), (int) state.range (2));

    if (! rig.editor->isShowing())
    {
        state.SkipWithError (noDisplay);
        return;
    }

    if (state.range (3) != 0)
        rig.editor->setAdvancedPanelVisible (true);

    for (int i = 0; i < 30; ++i)
    {
        rig.playOneTick();
        rig.tickAndPaintDirty();
    }

    std::vector<double> cpu, wall;
    double dirtyShare = 0.0;

    for (auto _ : state)
    {
        rig.playOneTick();
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadMilliseconds();
        rig.tickAndPaintDirty();
        cpu.push_back (threadMilliseconds() - cpuStart);
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        wall.push_back (elapsed * 1000.0);
        state.SetIterationTime (elapsed);
        dirtyShare += rig.lastDirtyArea / ((double) rig.editor->getWidth() * rig.editor->getHeight());
    }

    if (cpu.empty())
        return;

    std::sort (cpu.begin(), cpu.end());
    std::sort (wall.begin(), wall.end());
    state.counters["median_ms"] = cpu[cpu.size() / 2];
    state.counters["worst_ms"] = cpu.back();
    state.counters["wall_median_ms"] = wall[wall.size() / 2];
    state.counters["dirty_pct"] = 100.0 * dirtyShare / (double) cpu.size();
}

/** Silence: no input, the core idle. The tick and a paint of the region it
    asked to repaint, in CPU time of the thread, after ten seconds of
    silence. Arguments: width, height, a learn waiting for input (0/1), and
    whether the timed ticks come 33 ms apart as the window's timer calls
    them (0/1; back to back, the animation's phases hardly move between
    ticks). Counters: the mean over the timed ticks (300), the worst, and
    the mean share of the window repainted per tick in percent. */
void editorSilenceTickAndPaintDirty (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig (TovakAudioProcessor::hybrid, (int) state.range (0), (int) state.range (1));

    if (! rig.editor->isShowing())
    {
        state.SkipWithError (noDisplay);
        return;
    }

    if (state.range (2) != 0)
        rig.processor.startLearnTone();

    for (int i = 0; i < 300; ++i)
    {
        rig.playOneTick (true);
        rig.tickAndPaintDirty();
    }

    double total = 0.0, worst = 0.0, dirtyShare = 0.0;
    int ticks = 0;

    const auto paced = state.range (3) != 0;
    auto nextTick = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        rig.playOneTick (true);

        if (paced)
        {
            nextTick += std::chrono::milliseconds (33);
            std::this_thread::sleep_until (nextTick);
        }

        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadMilliseconds();
        rig.tickAndPaintDirty();
        const auto cpu = threadMilliseconds() - cpuStart;
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        total += cpu;
        worst = std::max (worst, cpu);
        dirtyShare += rig.lastDirtyArea / ((double) rig.editor->getWidth() * rig.editor->getHeight());
        ++ticks;
    }

    if (ticks == 0)
        return;

    state.counters["mean_ms"] = total / ticks;
    state.counters["worst_ms"] = worst;
    state.counters["dirty_pct"] = 100.0 * dirtyShare / ticks;
}

/** The tick alone, without painting. */
void editorTickOnly (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig (TovakAudioProcessor::hybrid, 1380, 900);
    timeEditorSteps (state, rig, [&rig] { rig.editor->timerCallback(); });
}
/** The editor's own paint alone: the cached background blitted into the image. */
void editorBackgroundOnly (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditorRig rig (TovakAudioProcessor::hybrid, 1380, 900);
    timeEditorSteps (state, rig, [&rig]
    {
        juce::Graphics g (rig.canvas);
        rig.editor->paint (g);
    });
}
} // namespace

BENCHMARK (editorTickAndPaint)->Args ({ TovakAudioProcessor::hybrid, 1380, 900 })
                              ->Args ({ TovakAudioProcessor::hybrid, 1800, 1180 })
                              ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorTickAndPaintDirty)->ArgNames ({ "mode", "width", "height", "dnaLab" })
                                   ->Args ({ TovakAudioProcessor::hybrid, 1380, 900, 0 })
                                   ->Args ({ TovakAudioProcessor::hybrid, 1060, 720, 0 })
                                   ->Args ({ TovakAudioProcessor::hybrid, 1800, 1180, 0 })
                                   ->Args ({ TovakAudioProcessor::hybrid, 1380, 900, 1 })
                                   ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorSilenceTickAndPaintDirty)->ArgNames ({ "width", "height", "learning", "paced" })
                                          ->Args ({ 1380, 900, 0, 0 })->Args ({ 1800, 1180, 0, 0 })->Args ({ 1380, 900, 1, 0 })
                                          ->Args ({ 1380, 900, 1, 1 })
                                          ->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorTickAndPaintRefreshed)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorTickOnly)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
BENCHMARK (editorBackgroundOnly)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (300);
