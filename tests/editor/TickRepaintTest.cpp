// What one editor tick asks the window to repaint: only what changed.
#include "editor/kit/DrawingKit.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using Access = EditorTestAccess;
using editor_testing::ShownEditor;

/** Collects the editor's repaint requests (installed on the top-level
    editor, whose own painting never goes through a cached image). */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { everything = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return true; }
    void releaseResources() override {}

    bool touches (juce::Rectangle<int> area) const { return everything || dirty.intersects (area); }

    juce::RectangleList<int> dirty;
    bool everything = false;
};

template <typename Panel>
Panel& childOf (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return *panel;

    throw std::runtime_error ("no such panel");
}

/** A shown editor whose ticks are recorded: tick() runs one timer step, then
    paints the whole window, as the window would, so that the panels know
    what the screen shows before the next tick. */
struct RecordedEditor
{
    RecordedEditor()
    {
        recorder = new RepaintRecorder();
        shown.editor->setCachedComponentImage (recorder);
        shown.processor->inputLevelDb = -30.0f;
        paintAll();
    }

    void paintAll()
    {
        juce::Image image (juce::Image::ARGB, shown.editor->getWidth(), shown.editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        shown.editor->paintEntireComponent (g, true);
    }

    /** One tick; returns what it asked to repaint. */
    RepaintRecorder tick()
    {
        recorder->dirty.clear();
        recorder->everything = false;
        shown.editor->timerCallback();
        auto asked = *recorder;
        paintAll();
        return asked;
    }

    juce::Rectangle<int> boundsOf (juce::Component& c) const
    {
        return shown.editor->getLocalArea (&c, c.getLocalBounds());
    }

    ShownEditor shown;
    RepaintRecorder* recorder = nullptr;   // owned by the editor
};
} // namespace

TEST (TickRepaint, KnobsRepaintWhenTheLevelMovesTheirGlowVisibly)
{
    RecordedEditor rig;
    const auto knob = rig.boundsOf (Access::knob (*rig.shown.editor, 0));

    // The glow follows (level + 60) / 60: 0.06 dB is a step of 0.001, 6 dB one of 0.1.
    const struct { float fromDb, toDb; bool repainted; } rows[] = {
        { -30.0f, -30.06f, false },
        { -30.0f, -24.0f, true },
        { -30.0f, -36.0f, true },
        { -58.5f, -58.0f, true },    // 0.025 -> 0.033: the glow rings appear
    };

    for (const auto row : rows)
    {
        rig.shown.processor->inputLevelDb = row.fromDb;
        rig.tick();
        rig.tick();
        rig.shown.processor->inputLevelDb = row.toDb;
        EXPECT_EQ (rig.tick().touches (knob), row.repainted) << row.fromDb << " -> " << row.toDb;
    }
}

TEST (TickRepaint, FooterRepaintsItsMeterForANewLevelAndNothingForTheSame)
{
    RecordedEditor rig;
    auto& footer = childOf<FooterStatusComponent> (*rig.shown.editor);
    const auto bounds = rig.boundsOf (footer);
    const auto rightHalf = bounds.withTrimmedLeft (bounds.getWidth() / 2);

    rig.tick();
    EXPECT_FALSE (rig.tick().touches (bounds));

    // Still an active input: the meter moves, the status line stays.
    rig.shown.processor->inputLevelDb = -20.0f;
    const auto moved = rig.tick();
    EXPECT_TRUE (moved.touches (bounds));
    EXPECT_FALSE (moved.touches (rightHalf));

    // The input falls silent: the status line changes too.
    rig.shown.processor->inputLevelDb = -90.0f;
    EXPECT_TRUE (rig.tick().touches (rightHalf));
}

TEST (TickRepaint, InstrumentProfileRepaintsOnlyTheRowsThatChanged)
{
    RecordedEditor rig;
    auto& profile = childOf<InstrumentProfileComponent> (*rig.shown.editor);
    const auto panel = rig.boundsOf (profile);
    const auto rowArea = [&] (int row) { return profile.getRowBounds()[(size_t) row] + panel.getPosition(); };

    rig.tick();
    EXPECT_FALSE (rig.tick().touches (panel));

    rig.shown.processor->inputLevelDb = -20.0f;
    const auto levelMoved = rig.tick();
    EXPECT_TRUE (levelMoved.touches (rowArea (0)));

    for (int row = 1; row < InstrumentProfileComponent::numRows; ++row)
        EXPECT_FALSE (levelMoved.touches (rowArea (row).reduced (0, 2))) << row;

    rig.shown.processor->noiseFloorDb = -70.0f;
    const auto floorMoved = rig.tick();
    EXPECT_TRUE (floorMoved.touches (rowArea (2)));
    EXPECT_FALSE (floorMoved.touches (rowArea (0).reduced (0, 2)));

    // A learned profile changes the title and the card: the whole panel.
    rig.shown.processor->profileReady = true;
    const auto learned = rig.tick();
    EXPECT_TRUE (learned.touches (panel.withHeight (20)));
}

TEST (TickRepaint, TunerRepaintsWhenItsReadingChanges)
{
    RecordedEditor rig;
    auto& tunerPanel = childOf<ChromaticTunerComponent> (*rig.shown.editor);
    const auto tuner = rig.boundsOf (tunerPanel);
    const auto powerButton = rig.boundsOf (*tunerPanel.getChildComponent (0));
    const auto scaleLabels = juce::Rectangle<int> (110, 17, 160, 9) + tuner.getPosition();
    rig.shown.processor->detectedPitchHz = 110.0f;

    rig.tick();
    EXPECT_FALSE (rig.tick().touches (tuner));

    // A new pitch moves the frequency, the needle and the cents, nothing else.
    rig.shown.processor->detectedPitchHz = 112.0f;
    const auto moved = rig.tick();
    EXPECT_TRUE (moved.touches (tuner));
    EXPECT_FALSE (moved.touches (powerButton));
    EXPECT_FALSE (moved.touches (scaleLabels));

    rig.shown.processor->inputLevelDb = -90.0f;   // no signal: "NO SIGNAL"
    EXPECT_TRUE (rig.tick().touches (tuner));
}

TEST (TickRepaint, BassVisionRepaintsTheDecibelValueAloneWhileTheMeterStands)
{
    RecordedEditor rig;
    auto& vision = childOf<BassVisionComponent> (*rig.shown.editor);
    const auto panel = rig.boundsOf (vision);

    for (auto& band : rig.shown.processor->liveBands)
        band = 0.0f;

    // The sub row settles at 0.5 ("-42.0 dB", half its 26 segments lit, the
    // peak line in the middle of the meter); a level 0.002 higher reads
    // "-41.9 dB" and lights no other segment.
    rig.shown.processor->liveBands[0] = 0.5f;

    for (int n = 0; n < 30; ++n)
        rig.shown.editor->timerCallback();

    rig.tick();

    rig.shown.processor->liveBands[0] = 0.5f + 0.002f / 0.24f;
    const auto moved = rig.tick();

    // At 1380 x 900 the sub row spans y 61..119 of the panel; its meter x
    // 142..280, its dB value right of it.
    const auto inPanel = [&] (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, w, h) + panel.getPosition(); };
    EXPECT_TRUE (moved.touches (inPanel (300, 98, 30, 6)));
    EXPECT_FALSE (moved.touches (inPanel (0, 0, 136, panel.getHeight()))) << "glyphs and names";
    EXPECT_FALSE (moved.touches (inPanel (145, 61, 55, 58))) << "the meter's lit half";
    EXPECT_FALSE (moved.touches (inPanel (300, 64, 30, 20))) << "the level badge";
}

TEST (TickRepaint, OpenDnaLabRepaintsNothingUntilAModuleSwitches)
{
    RecordedEditor rig;
    rig.shown.editor->setAdvancedPanelVisible (true);
    auto& lab = Access::dnaLab (*rig.shown.editor);

    rig.tick();
    const auto still = rig.tick();
    EXPECT_TRUE (still.dirty.isEmpty() && ! still.everything);

    // Automation restyles the drive module's button and MIX knob at once:
    // repaints inside the panel, not all of it; the next tick adds nothing.
    rig.recorder->dirty.clear();
    auto* driveOn = rig.shown.processor->getValueTreeState().getParameter ("driveOn");
    driveOn->setValueNotifyingHost (driveOn->getValue() > 0.5f ? 0.0f : 1.0f);
    const auto switched = *rig.recorder;

    EXPECT_FALSE (switched.dirty.isEmpty());
    EXPECT_TRUE (rig.boundsOf (lab).contains (switched.dirty.getBounds()));
    EXPECT_FALSE (switched.dirty.containsRectangle (rig.boundsOf (lab)));

    rig.paintAll();
    EXPECT_TRUE (rig.tick().dirty.isEmpty());
}

TEST (KeptPanelCard, MatchesTheCardPaintedDirectly)
{
    // On a gradient, at two scales, with and without a title: the kept image
    // drawn back differs from direct painting only by blending rounding.
    for (const auto scale : { 1.0f, 1.3f })
        for (const auto titled : { false, true })
        {
            const auto metrics = UiMetrics::forScale (scale);
            const juce::Rectangle<float> card (6.0f, 5.0f, 300.0f * scale, 140.0f * scale);
            const auto width = juce::roundToInt (card.getRight()) + 10, height = juce::roundToInt (card.getBottom()) + 10;
            const auto backdrop = [&] (juce::Graphics& g)
            {
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff080a10),
                                                         (float) width, (float) height, false));
                g.fillAll();
            };

            const auto direct = render_helpers::render (width, height, [&] (juce::Graphics& g)
            {
                backdrop (g);
                drawPanelCard (g, card, metrics, Palette::accent, true, 0.3f);

                if (titled)
                    drawSectionTitle (g, card, "TITLE", metrics, Palette::accent);
            });

            CachedPaintLayer layer;
            const auto kept = render_helpers::render (width, height, [&] (juce::Graphics& g)
            {
                backdrop (g);

                if (titled)
                    drawCachedTitledPanelCard (layer, g, card, metrics, Palette::accent, true, 0.3f, "TITLE");
                else
                    drawCachedPanelCard (layer, g, card, metrics, Palette::accent, true, 0.3f);
            });

            EXPECT_LE (render_helpers::largestChannelDifference (direct, kept), 8) << scale << " " << titled;
        }
}
