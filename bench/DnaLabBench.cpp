// The editor window with the DNA Lab open: the panel's share of each 33 ms
// tick (its module restyle) and the paint of the whole window with the panel
// over the body. Runs under a display (a virtual one on build machines).

#include "editor/TovakAudioProcessorEditor.h"
#include "editor/panels/AdvancedDnaComponent.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace
{
AdvancedDnaComponent& findDnaLab (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<AdvancedDnaComponent*> (child))
            return *panel;

    throw std::runtime_error ("the editor holds no DNA Lab");
}

/** Arguments: 0 the panel's tick (module restyle, switches flipping every
    tick), 1 a paint of the whole window, 2 a paint of the panel alone (what
    the repaint at the end of each restyle costs); the window's width and height. */
void editorWithDnaLabOpen (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TovakAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    TovakAudioProcessorEditor editor (processor);
    editor.setSize ((int) state.range (1), (int) state.range (2));
    editor.setAdvancedPanelVisible (true);
    auto& panel = findDnaLab (editor);
    auto* driveOn = processor.getValueTreeState().getParameter ("driveOn");

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    bool on = true;

    for (auto _ : state)
    {
        if (state.range (0) == 0)
        {
            on = ! on;
            driveOn->setValueNotifyingHost (on ? 1.0f : 0.0f);
            panel.refreshModuleStates();
        }
        else if (state.range (0) == 1)
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        }
        else
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }

        benchmark::ClobberMemory();
    }
}

void ticksAndPaints (benchmark::internal::Benchmark* bench)
{
    bench->ArgNames ({ "paint", "width", "height" });

    for (int paint : { 0, 1, 2 })
        for (auto [width, height] : { std::pair { 1060, 720 }, std::pair { 1380, 900 }, std::pair { 1800, 1180 } })
            bench->Args ({ paint, width, height });
}
} // namespace

BENCHMARK (editorWithDnaLabOpen)->Apply (ticksAndPaints)->Unit (benchmark::kMicrosecond);
