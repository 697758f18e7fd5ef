/*
 * Tests the instrument profile panel in two parts. Static helpers turn a Readings value into row
 * texts, bar fractions, labels, titles and help text, and are checked in both languages. A painted
 * panel records its row bounds when it paints; helpTextAt uses those bounds, and pixel probes show
 * the bars, the learned accent line and the note. The processor's telemetry fields are written
 * directly before each snapshot, and each snapshot repaints with the values of that moment.
 */
#include "editor/panels/InstrumentProfileComponent.h"
#include "editor/texts/HelpTexts.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using render_helpers::ScopedUiLanguage;
using Readings = InstrumentProfileComponent::Readings;

namespace
{
// The arguments follow the row order: level, range, noise floor, stability, pitch.
Readings reading (float level, float range, float noise, float stability, float pitch)
{
    Readings r;
    r.inputLevelDb = level;
    r.dynamicRangeDb = range;
    r.noiseFloorDb = noise;
    r.trackingStability = stability;
    r.detectedPitchHz = pitch;
    return r;
}

//==============================================================================
struct ValueCase
{
    Readings readings;
    // There are five texts, one per row; bars holds only the first four, since the note row has no
    // bar.
    const char* values[5]; // English
    float bars[4];
};

class ProfileReadouts : public ::testing::TestWithParam<ValueCase> {};

TEST_P (ProfileReadouts, ValuesAndBars)
{
    ScopedUiLanguage english (0);

    // The cases fit these rules, each clamped to 0..1. The level bar is (level + 90) / 72, the
    // range bar is range / 30, the noise bar is (noise + 90) / 50 and the stability bar is
    // stability / 100. For example, -23.4 dB gives 66.6 / 72.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ (InstrumentProfileComponent::rowValueText (row, GetParam().readings), juce::String::fromUTF8 (GetParam().values[row])) << "row " << row;

    for (int row = 0; row < 4; ++row)
        EXPECT_NEAR (InstrumentProfileComponent::rowBarFraction (row, GetParam().readings), GetParam().bars[row], 1.0e-5f) << "row " << row;

    // Row 4 is the note, which never gets a bar.
    EXPECT_EQ (InstrumentProfileComponent::rowBarFraction (4, GetParam().readings), 0.0f);
}

// At or below -72 dB the stability shows "--" with a zero bar and the note waits. A pitch must be
// above 20 Hz to be named. The names put 55 Hz at A0 and 440 Hz at A3.
INSTANTIATE_TEST_SUITE_P (Readings, ProfileReadouts, ::testing::Values (
    // Silence: level bar empty, stability "--" with an empty bar, the note waits; range and noise still shown.
    ValueCase { reading (-90.0f, 12.0f, -65.0f, 80.0f, 55.0f), { "-90.0 dB", "12.0 dB", "-65.0 dB", "--", "WAITING" }, { 0.0f, 0.4f, 0.5f, 0.0f } },
    // -72 dBFS is still silence.
    ValueCase { reading (-72.0f, 0.0f, -90.0f, 87.5f, 55.0f), { "-72.0 dB", "0.0 dB", "-90.0 dB", "--", "WAITING" }, { 0.25f, 0.0f, 0.0f, 0.0f } },
    // Just above: the stability and the note show.
    ValueCase { reading (-71.9f, 6.0f, -80.0f, 87.5f, 55.0f), { "-71.9 dB", "6.0 dB", "-80.0 dB", "87.5%", "A0  55.0 Hz" }, { 18.1f / 72.0f, 0.2f, 0.2f, 0.875f } },
    ValueCase { reading (-23.4f, 30.0f, -40.0f, 100.0f, 41.2f), { "-23.4 dB", "30.0 dB", "-40.0 dB", "100.0%", "E0  41.2 Hz" }, { 66.6f / 72.0f, 1.0f, 1.0f, 1.0f } },
    // -18 dBFS fills the level bar; beyond the ends every bar stays in 0..1.
    ValueCase { reading (-18.0f, 45.0f, -20.0f, 130.0f, 440.0f), { "-18.0 dB", "45.0 dB", "-20.0 dB", "130.0%", "A3  440.0 Hz" }, { 1.0f, 1.0f, 1.0f, 1.0f } },
    ValueCase { reading (0.0f, -3.0f, -99.0f, -5.0f, 20.0f), { "0.0 dB", "-3.0 dB", "-99.0 dB", "-5.0%", "WAITING" }, { 1.0f, 0.0f, 0.0f, 0.0f } },
    // Active without a pitch, or with one at or below 20 Hz, waits; just above names the note.
    ValueCase { reading (-30.0f, 10.0f, -70.0f, 50.0f, 0.0f), { "-30.0 dB", "10.0 dB", "-70.0 dB", "50.0%", "WAITING" }, { 60.0f / 72.0f, 1.0f / 3.0f, 0.4f, 0.5f } },
    ValueCase { reading (-30.0f, 10.0f, -70.0f, 50.0f, 20.5f), { "-30.0 dB", "10.0 dB", "-70.0 dB", "50.0%", "E-1  20.5 Hz" }, { 60.0f / 72.0f, 1.0f / 3.0f, 0.4f, 0.5f } }));

TEST (ProfileReadouts, PortugueseWords)
{
    ScopedUiLanguage portuguese (1);
    // Only the waiting word changes with the language; the note name and "--" stay the same.
    EXPECT_EQ (InstrumentProfileComponent::rowValueText (4, reading (-90.0f, 0.0f, -90.0f, 0.0f, 0.0f)), "AGUARDANDO");
    EXPECT_EQ (InstrumentProfileComponent::rowValueText (4, reading (-20.0f, 0.0f, -90.0f, 0.0f, 55.0f)), "A0  55.0 Hz");
    EXPECT_EQ (InstrumentProfileComponent::rowValueText (3, reading (-90.0f, 0.0f, -90.0f, 50.0f, 0.0f)), "--");
}

TEST (ProfileReadouts, LabelsAndTitlesInBothLanguages)
{
    const char* english[] = { "INPUT LEVEL", "DYNAMIC RANGE", "NOISE FLOOR", "TRACKING STABILITY", "DETECTED NOTE" };
    const char* portuguese[] = { "NÍVEL DE ENTRADA", "FAIXA DINÂMICA", "PISO DE RUÍDO", "ESTABILIDADE DO RASTREAMENTO", "NOTA DETECTADA" };

    {
        ScopedUiLanguage scoped (0);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ (InstrumentProfileComponent::rowLabel (row), english[row]);

        EXPECT_EQ (InstrumentProfileComponent::titleText (false), "INSTRUMENT PROFILE");
        EXPECT_EQ (InstrumentProfileComponent::titleText (true), "INSTRUMENT PROFILE / LEARNED");
        EXPECT_TRUE (InstrumentProfileComponent::panelHelpText().startsWith ("INSTRUMENT PROFILE / Telemetry\nWHAT IT IS: Summarises"));
    }
    {
        ScopedUiLanguage scoped (1);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ (InstrumentProfileComponent::rowLabel (row), juce::String::fromUTF8 (portuguese[row]));

        EXPECT_EQ (InstrumentProfileComponent::titleText (false), "PERFIL DO INSTRUMENTO");
        EXPECT_EQ (InstrumentProfileComponent::titleText (true), "PERFIL DO INSTRUMENTO / APRENDIDO");

        const auto help = InstrumentProfileComponent::panelHelpText();
        EXPECT_TRUE (help.startsWith (juce::String::fromUTF8 ("INSTRUMENT PROFILE / Telemetria\nO QUE É: Resume")));
        // The Portuguese help text spans exactly four lines.
        EXPECT_EQ (juce::StringArray::fromLines (help).size(), 4);
    }
}

//==============================================================================
class ProfilePanel : public ::testing::Test
{
protected:
    TovakAudioProcessor processor;
    // The panel is declared after the processor, so it is built with an existing processor and
    // destroyed before it.
    InstrumentProfileComponent panel { processor };
};

TEST_F (ProfilePanel, HelpTextFollowsTheRowsOfTheLastPaint)
{
    ScopedUiLanguage english (0);
    const auto panelHelp = InstrumentProfileComponent::panelHelpText();

    // At 1380 x 900 the panel is 334 x 412, at scale 1 in a window 1380 wide.
    panel_test::Window window (panel, 1380, 900, { 0, 0, 334, 412 });
    // Before any paint the row bounds are empty, so every point falls to the panel's own text.
    EXPECT_EQ (panel.helpTextAt ({ 20, 70 }), panelHelp) << "nothing painted yet";

    // The snapshot paints the panel, which records the row bounds that helpTextAt then uses.
    panel_test::snapshot (panel);

    // Content 15 in from each side, a header strip of 47 and a free strip of
    // 75 at the bottom: five rows of (412 - 30 - 47 - 75) / 5 = 52 from y = 62.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panel.getRowBounds()[(size_t) i], juce::Rectangle<int> (15, 62 + 52 * i, 304, 52)) << i;

    // Each row covers x 15 to 318 and y top to top + 51, so both corners belong to row i.
    for (size_t i = 0; i < 5; ++i)
    {
        const auto top = 62 + 52 * (int) i;
        EXPECT_EQ (panel.helpTextAt ({ 15, top }), getAnalysisReadoutHelpText (i)) << i;
        EXPECT_EQ (panel.helpTextAt ({ 318, top + 51 }), getAnalysisReadoutHelpText (i)) << i;
    }

    EXPECT_TRUE (panel.helpTextAt ({ 15, 62 }).startsWith ("INPUT LEVEL / Measured level\n"));
    // 319 is 15 + 304, one past the last column, and 322 is 62 + 5 x 52, one past the last row.
    EXPECT_EQ (panel.helpTextAt ({ 319, 62 }), panelHelp) << "the right edge belongs to the panel";
    EXPECT_EQ (panel.helpTextAt ({ 15, 322 }), panelHelp) << "the bottom edge of the last row belongs to the panel";
    EXPECT_EQ (panel.helpTextAt ({ 14, 100 }), panelHelp);
    EXPECT_EQ (panel.helpTextAt ({ 100, 30 }), panelHelp) << "header";

    // The help text follows the language at each request.
    UiLanguage = 1;
    EXPECT_TRUE (panel.helpTextAt ({ 100, 30 }).startsWith ("INSTRUMENT PROFILE / Telemetria"));
    EXPECT_TRUE (panel.helpTextAt ({ 15, 62 }).startsWith (juce::String::fromUTF8 ("INPUT LEVEL / Nível medido")));
}

TEST_F (ProfilePanel, ShortPanelHasNoRows)
{
    // At a height of 100, the margins, header and bottom strip (30 + 47 + 75 = 152) leave a
    // negative row height, so every row stays empty.
    panel_test::Window window (panel, 1380, 900, { 0, 0, 334, 100 });
    panel_test::snapshot (panel);

    for (const auto& row : panel.getRowBounds())
        EXPECT_TRUE (row.isEmpty());

    EXPECT_EQ (panel.helpTextAt ({ 15, 62 }), InstrumentProfileComponent::panelHelpText());
}

TEST_F (ProfilePanel, LevelBarFillsWithTheInputAndTheCardLightsWhenLearned)
{
    using panel_test::greenOverRed;
    panel_test::Window window (panel, 1380, 900, { 0, 0, 334, 412 });

    // Row 0 ends at y = 114; its bar box is 2.4 high from x = 15 + 0.57 x 304 =
    // 188.3, 128.7 wide. Probe near its right end, above the row rule.
    const auto barPixel = [this] { return panel_test::snapshot (panel).getPixelAt (304, 113); };
    // Column 167 is the middle of the 334-wide panel, and row 1 lies inside the accent line.
    const auto cardLine = [this] { return panel_test::snapshot (panel).getPixelAt (167, 1); };

    // Values are written into the processor directly, and the panel reads them when it paints.
    processor.inputLevelDb = -90.0f;
    const auto empty = barPixel();
    const auto plainLine = cardLine();

    // -18 dB fills the bar, so the probe near its right end turns mint.
    processor.inputLevelDb = -18.0f;
    const auto full = barPixel();

    processor.profileReady = true;
    const auto learnedLine = cardLine();

    EXPECT_LT (greenOverRed (empty), 20);
    EXPECT_GT (greenOverRed (full), 40);
    EXPECT_GT (learnedLine.getGreen(), plainLine.getGreen() + 5) << "the highlighted accent line shows through the header band";
}

TEST_F (ProfilePanel, WritesPngsAtTheEditorSizes)
{
    using panel_test::greenOverRed;

    processor.inputLevelDb = -23.4f;
    processor.dynamicRangeDb = 18.2f;
    processor.noiseFloorDb = -68.0f;
    processor.trackingStability = 87.5f;
    processor.detectedPitchHz = 41.2f;
    // These follow the rules of the readout cases: (-23.4 + 90) / 72, 18.2 / 30, (-68 + 90) / 50
    // and 87.5 / 100.
    const float fractions[] = { 66.6f / 72.0f, 18.2f / 30.0f, 22.0f / 50.0f, 0.875f };

    for (const auto& size : panel_test::editorSizes)
    {
        juce::Image images[2];
        const auto bounds = panel_test::editorPanelBounds (size.width, size.height).instrumentProfile;
        const auto s = (float) size.width / 1380.0f;

        // Rows of a fifth of what the 15 s margins, the 47 s header strip and
        // the free 75 s strip at the bottom leave, from y = 62 s.
        const auto x0 = 15.0f * s, cw = (float) bounds.getWidth() - 30.0f * s;
        // At 1380 x 900 with the 334 x 412 panel this gives 52, as in the help-text test.
        const auto rh = ((float) bounds.getHeight() - 30.0f * s - 47.0f * s - 75.0f * s) / 5.0f;
        const auto rowTop = [&] (int i) { return 62.0f * s + rh * (float) i; };

        for (const int language : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (size.name) + (language == 0 ? " en" : " pt"));
            ScopedUiLanguage scoped (language);
            // English renders the plain card and Portuguese the learned one.
            processor.profileReady = language == 1;
            panel_test::Window window (panel, size.width, size.height, bounds);
            // The same panel is reused across languages and sizes, each time in a new window.
            const auto image = images[language] = panel_test::snapshot (panel);
            panel_test::writePng (image, juce::String ("instrument_profile_") + size.name + (language == 0 ? "_en" : "_pt"));
            // Detaching the panel before the window leaves scope keeps the fixture's panel
            // unparented and ready for the next window.
            window.removeChildComponent (&panel);

            for (int i = 0; i < 5; ++i)
            {
                const auto row = panel.getRowBounds()[(size_t) i];
                EXPECT_NEAR (row.getY(), rowTop (i), 1.0f) << i;
                EXPECT_NEAR (row.getBottom(), rowTop (i + 1), 1.0f) << i;
                EXPECT_NEAR (row.getX(), x0, 1.0f) << i;
                EXPECT_NEAR (row.getWidth(), cw, 1.0f) << i;
            }

            // Each bar, 2.4 s high on its row's bottom edge from 0.57 of the
            // content width, is mint to its fraction and a dark track after it.
            const auto bh = 2.4f * s;
            const auto boxX = x0 + 0.57f * cw, boxW = 0.43f * cw - 2.0f * s;

            for (int i = 0; i < 4; ++i)
            {
                // The probe row is 0.6 of the bar height above the row's bottom edge, inside the
                // 2.4 s bar, floored to a pixel row.
                const auto y = (int) std::floor (rowTop (i + 1) - 0.6f * bh);
                // The probe sits at 0.3 of the filled part, well inside it.
                const auto filled = image.getPixelAt ((int) (boxX + 0.3f * fractions[i] * boxW), y);
                EXPECT_GT (greenOverRed (filled), 30) << "bar " << i << " " << filled.toDisplayString (true);

                // Only bars below 0.7 leave room for a probe 0.2 past their fill inside the box.
                // Here those are the range and noise bars, at 0.61 and 0.44.
                if (fractions[i] < 0.7f)
                {
                    const auto empty = image.getPixelAt ((int) (boxX + (fractions[i] + 0.2f) * boxW), y);
                    EXPECT_LT (greenOverRed (empty), 20) << "bar " << i << " " << empty.toDisplayString (true);
                }
            }

            // The note of the active input, right-aligned in the last row, in magenta.
            const auto noteRow = juce::Rectangle<float> (x0 + 0.5f * cw, rowTop (4), 0.5f * cw, rh).toNearestInt();
            // The note is sought in the right half of the last row as any pixel with red above 110
            // and more than 60 over green.
            EXPECT_TRUE (panel_test::anyPixel (image, noteRow, [] (juce::Colour c) { return c.getRed() > 110 && c.getRed() > c.getGreen() + 60; }));
        }

        // The labels follow the language.
        const auto labels = juce::Rectangle<float> (x0, rowTop (0), 0.3f * cw, 5.0f * rh).toNearestInt();
        // The labels sit in the left 0.3 of the content across all five rows, and the two
        // languages must differ there at a threshold of 60.
        EXPECT_TRUE (panel_test::differIn (images[0], images[1], labels, 60)) << size.name;
    }
}
} // namespace
