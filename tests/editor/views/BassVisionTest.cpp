/*
 * Tests the bass analysis panel. It checks how the band levels, peaks and spectrum move toward the
 * processor's published values on each update, the decibel labels of the level scale, and which
 * help text the tooltip gives over the rows, the spectrum and elsewhere. It also checks when the
 * meters turn magenta, when the waiting lines show, that the kept background matches a fresh
 * paint, and how many meter segments fit a width. VisionLayout and litSegments work out by hand
 * where rows and meters lie and count lit segments in a rendered image, so the paint is checked
 * against those numbers.
 */
#include "editor/texts/HelpTexts.h"
#include "editor/views/BassVisionComponent.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/editor/views/AnalysisViewHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Gives tests direct references to the panel's level, peak and spectrum arrays and its row and
// spectrum rectangles, so a test can set levels without the processor and read the smoothing
// results.
struct BassVisionTestAccess
{
    static std::array<float, 5>& levels (BassVisionComponent& c) { return c.bandLevels; }
    static std::array<float, 5>& peaks (BassVisionComponent& c) { return c.bandPeaks; }
    static std::array<float, 64>& spectrum (BassVisionComponent& c) { return c.spectrum; }
    static juce::Rectangle<int> row (const BassVisionComponent& c, size_t k) { return c.rowBounds[k]; }
    static juce::Rectangle<int> spectrumBox (const BassVisionComponent& c) { return c.spectrumBounds; }
};

namespace
{
using VisionAccess = BassVisionTestAccess;
using namespace analysis_views;

// A processor, a panel reading it, and a mount at the editor's initial 1380 x 900 size with the
// panel at its place there, which gives scale 1.
struct VisionFixture : ::testing::Test
{
    TovakAudioProcessor processor;
    BassVisionComponent vision { processor };
    Mount mount { vision, 1380, 900, { 12, 112, 366, 502 } };

    // Writes the values the panel takes as live band targets on its next updateFromProcessor.
    void publishBands (std::array<float, 5> live)
    {
        for (size_t k = 0; k < live.size(); ++k)
            processor.liveBands[k] = live[k];
    }
};

// Starting from zero, each update closes 24% of the gap to a band target and 30% of the gap to a
// spectrum target, so after n updates the remaining gap is 0.76^n or 0.7^n of the target. For
// example, band 0 after two updates is 0.8 x (1 - 0.5776) = 0.33792.
TEST_F (VisionFixture, LevelsAndSpectrumCloseTheirGapGeometrically)
{
    publishBands ({ 0.8f, 0.6f, 0.4f, 0.2f, 1.0f });

    for (auto& bin : processor.spectrumBins)
        bin = 0.5f;

    for (int n = 1; n <= 12; ++n)
    {
        vision.updateFromProcessor();
        const auto bandGap = std::pow (0.76f, (float) n);
        const auto spectrumGap = std::pow (0.7f, (float) n);

        EXPECT_NEAR (VisionAccess::levels (vision)[0], 0.8f * (1.0f - bandGap), 1.0e-5f) << n;
        EXPECT_NEAR (VisionAccess::levels (vision)[4], 1.0f - bandGap, 1.0e-5f) << n;
        EXPECT_NEAR (VisionAccess::spectrum (vision)[17], 0.5f * (1.0f - spectrumGap), 1.0e-5f) << n;
        EXPECT_EQ (VisionAccess::peaks (vision)[0], VisionAccess::levels (vision)[0]) << n; // rising: the peak rides the level
    }
}

TEST_F (VisionFixture, APeakFallsAFixedStepUntilItMeetsTheLevel)
{
    VisionAccess::levels (vision) = { 0.9f, 0.5f, 0.0f, 0.0f, 0.0f };
    VisionAccess::peaks (vision) = { 0.9f, 0.5f, 0.0f, 0.0f, 0.0f };
    publishBands ({ 0.0f, 0.5f, 0.0f, 0.0f, 0.0f });

    for (int n = 1; n <= 200; ++n)
    {
        vision.updateFromProcessor();
        const auto level = 0.9f * std::pow (0.76f, (float) n);
        const auto falling = 0.9f - 0.0055f * (float) n;

        EXPECT_NEAR (VisionAccess::levels (vision)[0], level, 1.0e-5f) << n;
        EXPECT_NEAR (VisionAccess::peaks (vision)[0], std::max (falling, level), 1.0e-4f) << n;
        EXPECT_GE (VisionAccess::peaks (vision)[0], VisionAccess::levels (vision)[0]);
        EXPECT_EQ (VisionAccess::peaks (vision)[1], 0.5f); // a steady band keeps its peak on its level
    }

    EXPECT_NEAR (VisionAccess::peaks (vision)[0], 0.0f, 1.0e-6f);
}

// The scale maps 0 to -72 dB and 1 to -12 dB linearly, so 0.84 gives -72 + 0.84 x 60 = -21.6 dB.
TEST (BassVisionTexts, DecibelValuesOfTheLevelScale)
{
    EXPECT_EQ (BassVisionComponent::levelDecibelText (0.0f), "-72.0 dB");
    EXPECT_EQ (BassVisionComponent::levelDecibelText (1.0f), "-12.0 dB");
    EXPECT_EQ (BassVisionComponent::levelDecibelText (0.5f), "-42.0 dB");
    EXPECT_EQ (BassVisionComponent::levelDecibelText (0.84f), "-21.6 dB");
}

TEST_F (VisionFixture, TooltipByRowSpectrumAndElsewhere)
{
    render_helpers::ScopedUiLanguage english (0);
    const auto panelText = vision.getTooltipAt ({ 5, 5 });
    EXPECT_TRUE (panelText.startsWith ("BASS VISION / Live analysis\nWHAT IT IS: Splits the bass"));

    // Before the first paint no row or spectrum is known.
    EXPECT_EQ (vision.getTooltipAt ({ 20, 70 }), panelText);

    // Painting lays out the rows and the spectrum box, which the tooltip lookups below depend on.
    renderPanel (vision);

    // At 366 x 502 and scale 1, worked by hand: rows of 61.634 px from y 59,
    // each reduced by 2 px vertically; the spectrum is the lower 0.27 of 429 px.
    EXPECT_EQ (VisionAccess::row (vision, 0), juce::Rectangle<int> (14, 61, 338, 58));
    EXPECT_EQ (VisionAccess::row (vision, 2), juce::Rectangle<int> (14, 184, 338, 58));
    EXPECT_EQ (VisionAccess::row (vision, 4), juce::Rectangle<int> (14, 308, 338, 58));
    EXPECT_EQ (VisionAccess::spectrumBox (vision), juce::Rectangle<int> (14, 372, 338, 116));

    // A row's top-left pixel and its last pixel inside, (351, 118) for row 0, both belong to that
    // row.
    const struct { juce::Point<int> at; int band; } rows[] {
        { { 14, 61 }, 0 }, { { 351, 118 }, 0 }, { { 200, 123 }, 1 }, { { 100, 200 }, 2 }, { { 30, 246 }, 3 }, { { 340, 365 }, 4 },
    };

    for (const auto& r : rows)
        EXPECT_EQ (vision.getTooltipAt (r.at), getAnalysisBandHelpText ((size_t) r.band)) << r.at.toString();

    const auto spectrumText = vision.getTooltipAt ({ 100, 400 });
    EXPECT_TRUE (spectrumText.startsWith ("SPECTRUM / Continuous map\nWHAT IT IS: Shows energy"));

    // Right and bottom edges lie outside a row; the gaps between rows give the panel text.
    EXPECT_EQ (vision.getTooltipAt ({ 352, 70 }), panelText);
    // y 119 is the first pixel below row 0 and y 121 lies above row 1, so both fall in the gap
    // between the rows.
    EXPECT_EQ (vision.getTooltipAt ({ 100, 119 }), panelText);
    EXPECT_EQ (vision.getTooltipAt ({ 100, 121 }), panelText);
    EXPECT_EQ (vision.getTooltipAt ({ 13, 200 }), panelText);

    // The language is read at each call.
    render_helpers::ScopedUiLanguage portuguese (1);
    EXPECT_TRUE (vision.getTooltipAt ({ 5, 5 }).startsWith (juce::String::fromUTF8 ("BASS VISION / Análise em tempo real\nO QUE É: ")));
    EXPECT_TRUE (vision.getTooltipAt ({ 100, 400 }).startsWith (juce::String::fromUTF8 ("SPECTRUM / Mapa contínuo\n")));
}

TEST_F (VisionFixture, MeterTurnsMagentaAboveTheHotThreshold)
{
    // Row 0's meter at scale 1 starts at x 14 + 8 + 32 + 6 + 76 + 6 = 142; its first segment is 4.3 px wide.
    const auto firstSegment = [this]
    {
        const auto image = renderPanel (vision);
        const auto row = VisionAccess::row (vision, 0);
        // x 144 lies inside the first segment, which spans x 142 to about 146.3.
        return image.getPixelAt (144, row.getCentreY());
    };

    // 0.84 is the threshold itself and still draws the segment mint; 0.85 lies above it and draws
    // it magenta.
    VisionAccess::levels (vision)[0] = 0.84f;
    const auto atThreshold = firstSegment();
    EXPECT_GT (atThreshold.getGreen(), atThreshold.getRed());

    VisionAccess::levels (vision)[0] = 0.85f;
    const auto above = firstSegment();
    EXPECT_GT (above.getRed(), above.getGreen());
}

TEST_F (VisionFixture, WaitingLinesOnlyWithoutInput)
{
    // The spectrum bins are filled so the plot has content; between the two renders only the input
    // level changes.
    for (auto& bin : processor.spectrumBins)
        bin = 0.3f;

    for (int n = 0; n < 10; ++n)
        vision.updateFromProcessor();

    processor.inputLevelDb = -72.0f; // at the threshold: not active
    const auto waiting = renderPanel (vision);
    processor.inputLevelDb = -71.9f;
    const auto playing = renderPanel (vision);

    // The plot is the spectrum box less 8 px on each side and 12 px more at the top. Every changed
    // pixel must lie inside it, so the input level affects only the waiting lines.
    const auto plot = VisionAccess::spectrumBox (vision).reduced (8).withTrimmedTop (12);
    int differentInPlot = 0, differentElsewhere = 0;

    for (int y = 0; y < 502; ++y)
        for (int x = 0; x < 366; ++x)
            if (waiting.getPixelAt (x, y) != playing.getPixelAt (x, y))
                (plot.contains (x, y) ? differentInPlot : differentElsewhere) += 1;

    EXPECT_GT (differentInPlot, 200);
    EXPECT_EQ (differentElsewhere, 0);
}

// The panel keeps pictures of its background and its meters. Each render must equal the paint of a
// freshly built panel with the same levels, peaks and bounds: after a repeat paint, a language
// switch, a resize and level changes.
TEST_F (VisionFixture, KeptBackgroundFollowsLanguageAndSize)
{
    VisionAccess::levels (vision) = { 0.1f, 0.5f, 0.7f, 0.9f, 0.3f };
    VisionAccess::peaks (vision) = { 0.4f, 0.6f, 0.8f, 0.95f, 0.5f };

    // Builds a new panel on the same processor and bounds and copies the levels and peaks, so its
    // paint starts with no kept pictures.
    const auto paintFresh = [this]
    {
        BassVisionComponent fresh (processor);
        Mount freshMount (fresh, 1380, 900, vision.getBounds());
        VisionAccess::levels (fresh) = VisionAccess::levels (vision);
        VisionAccess::peaks (fresh) = VisionAccess::peaks (vision);
        return renderPanel (fresh);
    };

    {
        render_helpers::ScopedUiLanguage english (0);
        const auto first = renderPanel (vision);
        EXPECT_TRUE (render_helpers::identical (renderPanel (vision), first));
        EXPECT_TRUE (render_helpers::identical (first, paintFresh()));
    }

    {
        render_helpers::ScopedUiLanguage portuguese (1);
        const auto switched = renderPanel (vision);
        EXPECT_TRUE (render_helpers::identical (switched, paintFresh()));
    }

    vision.setBounds (12, 112, 300, 460);
    EXPECT_TRUE (render_helpers::identical (renderPanel (vision), paintFresh()));

    // Levels that light other segments, or cross into the hot colour.
    VisionAccess::levels (vision) = { 0.6f, 0.2f, 0.86f, 0.5f, 0.31f };
    EXPECT_TRUE (render_helpers::identical (renderPanel (vision), paintFresh()));

    // Back to the levels before: the meters' kept pictures of them are drawn back.
    VisionAccess::levels (vision) = { 0.1f, 0.5f, 0.7f, 0.9f, 0.3f };
    EXPECT_TRUE (render_helpers::identical (renderPanel (vision), paintFresh()));
}

/** Where a panel's rows, meters and spectrum box lie, worked from its size
    and scale as the paint lays them out. */
struct VisionLayout
{
    // At scale 1 on the fixture's 366 x 502 panel, the 14 px insets leave 338 x 474, and the 45 px
    // header leaves 429 px of height. The spectrum takes 0.27 x 429 ≈ 115.8 px and a 5 px gap
    // follows. Five rows of (429 - 115.8 - 5) / 5 ≈ 61.6 px remain, each trimmed by 2 px at top
    // and bottom.
    VisionLayout (juce::Rectangle<int> panel, float s)
    {
        auto area = panel.withZeroOrigin().toFloat().reduced (14.0f * s);
        area.removeFromTop (45.0f * s);
        spectrum = area.removeFromBottom (0.27f * area.getHeight());
        area.removeFromBottom (5.0f * s);
        const auto h = area.getHeight() / 5.0f;

        for (auto& row : rows)
            row = area.removeFromTop (h).reduced (0.0f, 2.0f * s);
    }

    /** Meter k: between the glyph and name columns (128 s) and the right column (72 s). */
    juce::Rectangle<float> meter (size_t k, float s) const
    {
        // inner is the row less 8 s on each side and 3 s at top and bottom. The bar is inset
        // vertically by 3 s plus 0.31 of inner's height.
        const auto inner = rows[k].reduced (8.0f * s, 3.0f * s);
        return rows[k].withTrimmedLeft (128.0f * s).withTrimmedRight (72.0f * s).reduced (0.0f, 3.0f * s + 0.31f * inner.getHeight());
    }

    juce::Rectangle<float> rows[5], spectrum;
};

/** Lit segments along a meter's middle row: runs of bright coloured pixels
    (the white peak marker and the dark unlit segments are neither). */
int litSegments (const juce::Image& image, juce::Rectangle<float> meter)
{
    // Scans the meter's centre row from 2 px before it to 2 px past it and counts each start of a
    // run. A pixel counts when red + green + blue exceeds 250 and the spread between its largest
    // and smallest channel exceeds 80.
    const auto y = juce::roundToInt (meter.getCentreY());
    int runs = 0;
    bool inside = false;

    for (int x = (int) meter.getX() - 2; x <= (int) meter.getRight() + 2; ++x)
    {
        const auto c = image.getPixelAt (x, y);
        const auto saturation = std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) - std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
        const auto bright = panel_test::brightness (c) > 250 && saturation > 80;
        runs += bright && ! inside ? 1 : 0;
        inside = bright;
    }

    return runs;
}

struct SegmentCase
{
    // The window width sets the scale (width / 1380), the panel width sets the meter width, and
    // segments is the count expected on every row.
    int windowWidth, panelWidth, segments;
};

class BassVisionSegments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P (BassVisionSegments, CountIsTheMeterWidthOverFivePointTwoScaledWithinFourteenAndTwentySix)
{
    TovakAudioProcessor processor;
    BassVisionComponent vision (processor);
    Mount mount (vision, GetParam().windowWidth, 1000, { 0, 0, GetParam().panelWidth, 500 });
    const auto s = (float) GetParam().windowWidth / 1380.0f;
    // Every band is at full level, so each meter lights all of its segments.
    VisionAccess::levels (vision) = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };

    const auto image = renderPanel (vision);
    render_helpers::writePng (image, "bass_vision_segments_" + juce::String (GetParam().panelWidth) + ".png");
    const VisionLayout layout (vision.getLocalBounds(), s);

    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (litSegments (image, layout.meter (k, s)), GetParam().segments) << "row " << k;
}

INSTANTIATE_TEST_SUITE_P (Widths, BassVisionSegments, ::testing::Values (
    // Meter width W - 228 s, counted where the gaps are wider than a pixel:
    // 120 / 10.4 rounds to 12, raised to 14.
    SegmentCase { 2760, 576, 14 },
    // 198 / 10.4 = 19.04: 19 segments.
    SegmentCase { 2760, 654, 19 },
    // 272 / 5.2 = 52.3, cut to 26.
    SegmentCase { 1380, 500, 26 }));

TEST (BassVisionRender, NarrowPanelKeepsItsSegmentsInRange)
{
    TovakAudioProcessor processor;
    BassVisionComponent vision (processor);
    Mount mount (vision, 1380, 900, { 0, 0, 150, 400 });

    for (size_t k = 0; k < 5; ++k)
        VisionAccess::levels (vision)[k] = 0.2f * (float) (k + 1);

    // The glyph and name columns take all of the 106 inner pixels: no room is
    // left for a meter, and the rows keep the panel's width less 28.
    const auto image = renderPanel (vision);
    render_helpers::writePng (image, "bass_vision_narrow.png");
    EXPECT_FALSE (render_helpers::fullyTransparent (image));

    for (size_t k = 0; k < 5; ++k)
    {
        const auto row = VisionAccess::row (vision, k);
        EXPECT_EQ (row.getWidth(), 122) << k;
    }
}

// At each editor size, plays 30 ticks (about 1 s) of a recording, then checks the layout against
// VisionLayout and the lit segments against the levels. It then plays 150 silent ticks (about 5 s)
// and checks for dark meters and the mint waiting line.
TEST (BassVisionRender, PlayedBassBusyAndIdleToPng)
{
    PlayedBass bass ("d2_pick.wav");
    ASSERT_TRUE (bass.loaded());

    for (const auto& size : editorSizes)
    {
        SCOPED_TRACE (size.name);
        BassVisionComponent vision (*bass.processor);
        Mount mount (vision, size.width, size.height, size.bassVision);
        const auto s = (float) size.width / 1380.0f;
        const VisionLayout layout (size.bassVision, s);
        // The processor is shared by all sizes, so the recording restarts from its beginning for
        // each panel.
        bass.position = 0;

        for (int n = 0; n < 30; ++n)
        {
            bass.playTick();
            vision.updateFromProcessor();
        }

        const auto busy = renderPanel (vision);
        render_helpers::writePng (busy, juce::String ("bass_vision_busy_") + size.name + ".png");

        // The rows and the spectrum box lie where the layout puts them.
        for (size_t k = 0; k < 5; ++k)
            EXPECT_TRUE (VisionAccess::row (vision, k).toFloat().expanded (1.0f).contains (layout.rows[k])
                         && layout.rows[k].expanded (1.0f).contains (VisionAccess::row (vision, k).toFloat()))
                << k << ": " << VisionAccess::row (vision, k).toString() << " against " << layout.rows[k].toString();

        EXPECT_TRUE (VisionAccess::spectrumBox (vision).toFloat().expanded (1.0f).contains (layout.spectrum)) << VisionAccess::spectrumBox (vision).toString();

        // While the bass plays, each row lights the share of its meter its
        // level gives (within a segment), and the waiting lines are absent.
        const auto plot = layout.spectrum.reduced (8.0f * s).withTrimmedTop (12.0f * s);
        // The waiting line is looked for in a strip half the plot's width and 6 s high, centred in
        // the plot.
        const auto waitingLine = plot.withSizeKeepingCentre (plot.getWidth() * 0.5f, 6.0f * s).toNearestInt();
        const auto mintText = [] (juce::Colour c) { return c.getGreen() > 110 && c.getGreen() > c.getRed() + 60; };
        int rowsLit = 0;

        for (size_t k = 0; k < 5; ++k)
        {
            const auto meter = layout.meter (k, s);
            // The expected count is the meter width over a 5.2 s segment width (at least 4 px),
            // held within 14 to 26, and the lit count is the level times that count, rounded. For
            // example, a 272 px meter at scale 1 gives 52.3, cut to 26, and level 0.5 then lights
            // 13.
            const auto n = juce::jlimit (14, 26, juce::roundToInt (meter.getWidth() / std::max (5.2f * s, 4.0f)));
            const auto lit = (int) std::nearbyint (juce::jlimit (0.0f, 1.0f, VisionAccess::levels (vision)[k]) * (float) n);
            EXPECT_NEAR (litSegments (busy, meter), lit, 1) << "row " << k << " level " << VisionAccess::levels (vision)[k];
            rowsLit += lit > 0 ? 1 : 0;
        }

        EXPECT_GT (rowsLit, 0);
        EXPECT_FALSE (panel_test::anyPixel (busy, waitingLine, mintText)) << "no waiting line while playing";

        for (int n = 0; n < 150; ++n)
        {
            bass.playTick (true);
            vision.updateFromProcessor();
        }

        const auto idle = renderPanel (vision);
        render_helpers::writePng (idle, juce::String ("bass_vision_idle_") + size.name + ".png");

        // Silence: every meter dark, the mint waiting line in the middle of the plot.
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ (litSegments (idle, layout.meter (k, s)), 0) << "row " << k;

        EXPECT_TRUE (panel_test::anyPixel (idle, waitingLine, mintText)) << "the waiting line";
    }
}
} // namespace
