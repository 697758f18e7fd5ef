/*
 * Checks the editor's frame panels (top bar, footer status and section frame) against the layout
 * helper, their text builders in both languages, the footer's meter mapping and probed pixels of
 * rendered snapshots. Static text and number functions are called directly; drawn checks host a
 * panel in a panel_test::Window at an editor size, snapshot it and compare brightness or
 * green-over-red at positions worked out in the comments from the layout arithmetic. The language
 * comes from ScopedUiLanguage, and a few tests set UiLanguage back to 0 right after building a
 * panel to show it keeps its text until refreshLanguage. The last test writes PNGs at each editor
 * size in both languages and checks which regions must and must not differ between the two.
 */
#include "editor/frame/FooterStatusComponent.h"
#include "editor/frame/PremiumSectionComponent.h"
#include "editor/frame/TopNavigationComponent.h"
#include "editor/kit/Palette.h"
#include "editor/panels/EngineSelectorComponent.h"
#include "editor/panels/InstrumentProfileComponent.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using render_helpers::ScopedUiLanguage;
using panel_test::brightness;
using panel_test::greenOverRed;

namespace
{
//==============================================================================
// The panel tests lay each panel where this helper says the editor lays it;
// the real editor, resized to each of its three sizes, must agree.
TEST (EditorPanelLayout, MatchesTheEditorAtItsThreeSizes)
{
    // The real editor, shown, whose children are looked up by name so the helper's rectangles can
    // be compared with them.
    editor_testing::ShownEditor shown;
    auto& editor = *shown.editor;
    std::map<juce::String, juce::Component*> children;

    // The names become map keys, so each panel below is found by name whatever order the editor
    // holds its children in.
    for (const auto& [name, component] : EditorTestAccess::namedChildren (editor))
        children[name] = component;

    // setSize runs the editor's resized at once, so the bounds read right after it belong to the
    // size just set.
    for (const auto& size : panel_test::editorSizes)
    {
        editor.setSize (size.width, size.height);
        const auto b = panel_test::editorPanelBounds (size.width, size.height);
        EXPECT_EQ (children["topNavigation"]->getBounds(), b.topNavigation) << size.name;
        EXPECT_EQ (children["footer"]->getBounds(), b.footer) << size.name;
        EXPECT_EQ (children["instrumentProfile"]->getBounds(), b.instrumentProfile) << size.name;
        EXPECT_EQ (children["soundControlsSection"]->getBounds(), b.soundControlsSection) << size.name;
        EXPECT_EQ (children["engineSelector"]->getBounds(), b.engineSelector) << size.name;
    }
}

//==============================================================================
struct StripCase
{
    // 0 is English and 1 is Portuguese, as the expected strings of the cases show.
    int language;
    double sampleRate;
    const char* expected;
};

class TopBarStrip : public ::testing::TestWithParam<StripCase> {};

// A rate of 0 gives "AUDIO OFFLINE"; other rates are shown in kHz with one decimal, so 44100 reads
// "44.1 kHz" and 192000 reads "192.0 kHz".
TEST_P (TopBarStrip, NamesTheRateOrOffline)
{
    ScopedUiLanguage scoped (GetParam().language);
    EXPECT_EQ (TopNavigationComponent::informationStripText (GetParam().sampleRate), juce::String::fromUTF8 (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Rates, TopBarStrip, ::testing::Values (
    StripCase { 0, 48000.0, "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  48.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVE" },
    StripCase { 0, 44100.0, "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  44.1 kHz  |  32-BIT FLOAT  |  LINUX NATIVE" },
    StripCase { 0, 96000.0, "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  96.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVE" },
    StripCase { 0, 0.0, "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  AUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVE" },
    StripCase { 1, 0.0, "MOTOR DE PROCESSAMENTO ADAPTATIVO  |  V0.1.0  |  ÁUDIO OFFLINE  |  32-BIT FLOAT  |  LINUX NATIVO" },
    StripCase { 1, 192000.0, "MOTOR DE PROCESSAMENTO ADAPTATIVO  |  V0.1.0  |  192.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVO" }));

TEST (TopBar, HelpTextFollowsTheLanguagePass)
{
    // The bar is built while Portuguese is set and UiLanguage is put back to 0 straight after. A
    // Portuguese tooltip then shows the text was taken at construction, and refreshLanguage must
    // switch it to the English overview text.
    TovakAudioProcessor processor;
    ScopedUiLanguage portuguese (1);
    TopNavigationComponent bar (processor);
    UiLanguage = 0;

    EXPECT_TRUE (bar.getTooltip().startsWith (juce::String::fromUTF8 ("VELMORA / Visão geral\nO QUE É: Um processador")));
    EXPECT_TRUE (TopNavigationComponent::overviewHelpText().startsWith ("VELMORA / Overview\nWHAT IT IS: A hybrid processor"));
    bar.refreshLanguage();
    EXPECT_EQ (bar.getTooltip(), TopNavigationComponent::overviewHelpText());
    EXPECT_FALSE (bar.isOpaque());
}

TEST (TopBar, SeparatorAndLogoRule)
{
    TovakAudioProcessor processor;
    TopNavigationComponent bar (processor);
    // The bar at 1356 x 93 inside a window of the 1380 x 900 editor, so the probes below use the
    // arithmetic of that size.
    panel_test::Window window (bar, 1380, 900, { 0, 0, 1356, 93 });
    const auto image = panel_test::snapshot (bar);

    // Separator at x = 0.29 x 1356 = 393, from y = 10 to 83.
    EXPECT_GT (brightness (image.getPixelAt (393, 50)), brightness (image.getPixelAt (396, 50)) + 4);
    // A second probe near the lower end of the separator, which stops at y = 83: the column at 393
    // must be brighter than three pixels to its right by more than 4 levels.
    EXPECT_GT (brightness (image.getPixelAt (393, 80)), brightness (image.getPixelAt (396, 80)) + 4);

    // The accent rule under the logo: y = 10 + 35 - 1 = 44, from x = 18 to
    // 18 + 0.42 x (0.285 x 1356) = 180.
    EXPECT_GT (greenOverRed (image.getPixelAt (100, 44)), 30);
    // At x = 200 the rule (ending at 180) is gone, so little green remains there.
    EXPECT_LT (greenOverRed (image.getPixelAt (200, 44)), 15);
}

TEST (TopBar, LowBarDrawsNoSeparator)
{
    TovakAudioProcessor processor;
    TopNavigationComponent bar (processor);
    // A bar only 20 high: by the same rule the separator would stand at 0.29 x 400 = 116.
    panel_test::Window window (bar, 1380, 900, { 0, 0, 400, 20 });
    const auto image = panel_test::snapshot (bar);

    // Columns 116 and 118 stay within 3 levels of each other on every row, so no vertical line is
    // drawn at this height.
    for (int y = 0; y < 20; ++y)
        EXPECT_LE (std::abs (brightness (image.getPixelAt (116, y)) - brightness (image.getPixelAt (118, y))), 3) << y;
}

//==============================================================================
struct StatusCase
{
    int language;
    double sampleRate;
    float levelDb;
    const char* expected;
};

class FooterStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P (FooterStatus, RateAndActivity)
{
    ScopedUiLanguage scoped (GetParam().language);
    // -72 dB reads WAITING and -71.9 dB reads ACTIVE, which puts the switch between the two; a
    // rate of 0 still prints "0.0 kHz" here, unlike the top bar.
    EXPECT_EQ (FooterStatusComponent::statusText (GetParam().sampleRate, GetParam().levelDb), juce::String::fromUTF8 (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (Levels, FooterStatus, ::testing::Values (
    StatusCase { 0, 48000.0, -20.0f, "NATIVE DSP  /  48.0 kHz  /  AUDIO IN  ACTIVE" },
    StatusCase { 0, 48000.0, -72.0f, "NATIVE DSP  /  48.0 kHz  /  AUDIO IN  WAITING" },
    StatusCase { 0, 44100.0, -71.9f, "NATIVE DSP  /  44.1 kHz  /  AUDIO IN  ACTIVE" },
    StatusCase { 0, 0.0, -90.0f, "NATIVE DSP  /  0.0 kHz  /  AUDIO IN  WAITING" },
    StatusCase { 1, 96000.0, -71.9f, "DSP NATIVO  /  96.0 kHz  /  ENTRADA DE ÁUDIO  ATIVA" },
    StatusCase { 1, 0.0, -72.0f, "DSP NATIVO  /  0.0 kHz  /  ENTRADA DE ÁUDIO  AGUARDANDO" }));

struct NeedleCase
{
    float levelDb, fraction;
    bool hot;
};

class FooterNeedle : public ::testing::TestWithParam<NeedleCase> {};

TEST_P (FooterNeedle, PositionAndColour)
{
    // The cases fit (level + 60) / 63 clamped to 0..1: -28.5 dB gives 31.5 / 63 = 0.5, anything at
    // or below -60 gives 0 and 3 dB or more gives 1. The colour turns hot between 54.1 / 63 (about
    // 0.8587) and 54.2 / 63 (about 0.8603).
    const auto v = FooterStatusComponent::vuFraction (GetParam().levelDb);
    EXPECT_NEAR (v, GetParam().fraction, 1.0e-5f) << GetParam().levelDb;
    EXPECT_EQ (FooterStatusComponent::needleColour (v), GetParam().hot ? Palette::hot : Palette::accent) << GetParam().levelDb;
}

INSTANTIATE_TEST_SUITE_P (Levels, FooterNeedle, ::testing::Values (
    NeedleCase { -90.0f, 0.0f, false },
    NeedleCase { -60.0f, 0.0f, false },
    NeedleCase { -44.25f, 0.25f, false },
    NeedleCase { -28.5f, 0.5f, false },
    NeedleCase { -12.75f, 0.75f, false },
    NeedleCase { -5.9f, 54.1f / 63.0f, false },
    NeedleCase { -5.8f, 54.2f / 63.0f, true },
    NeedleCase { 3.0f, 1.0f, true },
    NeedleCase { 12.0f, 1.0f, true }));

TEST (FooterNeedle, FanRunsFromUpperLeftThroughUpToUpperRight)
{
    // The fan spans 1.70 radians; its middle, (-2.42 - 0.72) / 2 = -1.57, is checked next.
    EXPECT_FLOAT_EQ (FooterStatusComponent::vuAngle (0.0f), -2.42f);
    EXPECT_FLOAT_EQ (FooterStatusComponent::vuAngle (1.0f), -0.72f);
    // The middle of the fan points nearly straight up (-pi / 2).
    EXPECT_NEAR (FooterStatusComponent::vuAngle (0.5f), -1.5708f, 0.001f);
}

TEST (FooterReadout, LevelWithOneDecimal)
{
    // One decimal, rounded: -12.75 becomes "-12.8 dB", and positive levels carry no plus sign.
    EXPECT_EQ (FooterStatusComponent::levelReadoutText (-90.0f), "-90.0 dB");
    EXPECT_EQ (FooterStatusComponent::levelReadoutText (-12.75f), "-12.8 dB");
    EXPECT_EQ (FooterStatusComponent::levelReadoutText (3.0f), "3.0 dB");
}

TEST (Footer, HelpTextInBothLanguages)
{
    TovakAudioProcessor processor;
    {
        ScopedUiLanguage english (0);
        FooterStatusComponent footer (processor);
        const auto lines = juce::StringArray::fromLines (footer.getTooltip());
        // The English tooltip has exactly four lines: a title, then the line whose start is
        // checked at index 2.
        ASSERT_EQ (lines.size(), 4);
        EXPECT_EQ (lines[0], "AUDIO STATUS / Diagnostics");
        EXPECT_TRUE (lines[2].startsWith ("IN THE SOUND: AUDIO IN ACTIVE confirms activity"));
        EXPECT_FALSE (footer.isOpaque());
    }
    {
        ScopedUiLanguage portuguese (1);
        FooterStatusComponent footer (processor);
        // As with the top bar, UiLanguage goes back to 0 after construction, and the tooltip must
        // still be the Portuguese text taken when the footer was built.
        UiLanguage = 0;
        EXPECT_TRUE (footer.getTooltip().startsWith (juce::String::fromUTF8 ("AUDIO STATUS / Diagnóstico rápido\nO QUE É: Mostra")));
    }
}

/** The footer of the 1380 x 900 editor (1356 x 42, scale 1) at an input level. */
juce::Image renderFooter (TovakAudioProcessor& processor, float levelDb)
{
    // The level is set before the footer is built and shown, so the snapshot draws that level.
    processor.inputLevelDb = levelDb;
    FooterStatusComponent footer (processor);
    panel_test::Window window (footer, 1380, 900, { 0, 0, 1356, 42 });
    return panel_test::snapshot (footer);
}

TEST (Footer, LampAndNeedleFollowTheInput)
{
    TovakAudioProcessor processor;
    const auto silent = renderFooter (processor, -90.0f);
    const auto loud = renderFooter (processor, 6.0f);

    // Lamp: centred in the 15-wide strip left of the 36-wide free strip:
    // x = 16 + 1324 - 36 - 7.5 = 1296.5, y = 5 + 32 / 2 = 21.
    EXPECT_GT (greenOverRed (loud.getPixelAt (1296, 21)), 120);
    // The unlit lamp keeps a green-over-red close to 0x76 - 0x61 = 21, within 12 levels either
    // way.
    EXPECT_LT (std::abs (greenOverRed (silent.getPixelAt (1296, 21)) - (0x76 - 0x61)), 12);
    // Even at 6 dB the lamp's green stays below full, so it is not drawn saturated.
    EXPECT_LT (loud.getPixelAt (1296, 21).getGreen(), 255);

    // Needle: meter 193 x 19 at (127, 16), pivot (223.5, 37.5). Nine pixels out
    // along the left end of the fan (angle -2.42) lies (216.7, 31.6); along
    // the right end (-0.72), (230.3, 31.6).
    const auto brightest = [] (const juce::Image& image, int cx, int cy, auto score)
    {
        // The best score over the 3 x 3 pixels around the probe, so a needle that misses the exact
        // pixel by one still counts.
        int best = -1000;
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                best = std::max (best, score (image.getPixelAt (x, y)));
        return best;
    };
    const auto green = [] (juce::Colour c) { return greenOverRed (c); };
    // The hot needle is scored by red over green, the mint one by green over red.
    const auto magenta = [] (juce::Colour c) { return (int) c.getRed() - (int) c.getGreen(); };

    // -90 dB gives fraction 0 and angle -2.42, a mint needle on the left; 6 dB gives fraction 1,
    // angle -0.72 and the hot colour on the right.
    EXPECT_GT (brightest (silent, 216, 31, green), 60) << "needle at rest on the left";
    EXPECT_LT (brightest (silent, 230, 31, magenta), 20) << "no needle on the right";
    EXPECT_GT (brightest (loud, 230, 31, magenta), 60) << "pinned hot needle on the right";
    EXPECT_LT (brightest (loud, 216, 31, green), 30) << "no needle on the left";
}

//==============================================================================
TEST (SectionFrame, DotInTheAccentAndNoTextWhenEmpty)
{
    // At 1380 x 900 the sound-control section is 929 x 218.
    PremiumSectionComponent mint ("SOUND CONTROLS / PERSONALITY", Palette::accent);
    // A hot frame with no title, and an accent frame with no title to compare against the titled
    // one.
    PremiumSectionComponent magenta ("", Palette::hot);
    PremiumSectionComponent blank ("", Palette::accent);
    juce::Image images[3];
    PremiumSectionComponent* frames[] = { &mint, &magenta, &blank };

    for (int i = 0; i < 3; ++i)
    {
        panel_test::Window window (*frames[i], 1380, 900, { 0, 0, 929, 218 });
        images[i] = panel_test::snapshot (*frames[i]);
    }

    // The marker dot: 4 across, box at (12, 19); probe right of its highlight.
    EXPECT_GT (greenOverRed (images[0].getPixelAt (15, 21)), 100);
    // The same probe on the hot frame gives a strongly negative green-over-red, the dot in the hot
    // colour; the untitled accent frame still draws its mint dot.
    EXPECT_LT (greenOverRed (images[1].getPixelAt (15, 21)), -100);
    EXPECT_GT (greenOverRed (images[2].getPixelAt (15, 21)), 100);

    // The title text sits right of the dot: an empty title leaves that part
    // of the band the same as the same band of a frame without title text;
    // with a title some pixels there differ.
    int differing = 0;
    // Rows 10 to 31 and columns 30 to 299 lie right of the dot inside the band; the titled and
    // untitled frames are counted pixel by pixel there, and more than 50 differing pixels show
    // text drawn.
    for (int y = 10; y < 32; ++y)
        for (int x = 30; x < 300; ++x)
            differing += images[0].getPixelAt (x, y) != images[2].getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 50);

    // The band's bottom rule at y = 41 is darker than the band above it.
    EXPECT_LT (brightness (images[2].getPixelAt (400, 41)), brightness (images[2].getPixelAt (400, 38)));
}

TEST (SectionFrame, TitleFollowsTheEditor)
{
    editor_testing::ShownEditor shown;
    auto& editorFrame = EditorTestAccess::soundControls (*shown.editor);
    EXPECT_FALSE (editorFrame.isOpaque());
    // The editor switches to Portuguese; its frame is snapshotted and compared with frames built
    // with each title at the same bounds.
    shown.editor->setUiLanguage (1, false);
    const auto switched = panel_test::snapshot (editorFrame);

    // A frame built with each title where the editor lays its own.
    const auto frameWith = [&] (const juce::String& title)
    {
        PremiumSectionComponent frame (title, Palette::accent);
        panel_test::Window window (frame, 1380, 900, editorFrame.getBounds());
        return panel_test::snapshot (frame);
    };

    // Within 2 levels of the Portuguese frame and more than 60 from the English one: the editor's
    // frame shows the new title.
    EXPECT_LE (render_helpers::largestChannelDifference (switched, frameWith (juce::String::fromUTF8 ("CONTROLES DE SOM / PERSONALIDADE"))), 2);
    EXPECT_GT (render_helpers::largestChannelDifference (switched, frameWith ("SOUND CONTROLS / PERSONALITY")), 60);
}

//==============================================================================
TEST (PanelSizes, DegenerateSizesPaintAndLayOutSafely)
{
    TovakAudioProcessor processor;
    processor.inputLevelDb = 2.0f;
    processor.detectedPitchHz = 41.2f;

    TopNavigationComponent bar (processor);
    FooterStatusComponent footer (processor);
    PremiumSectionComponent section ("SOUND CONTROLS / PERSONALITY", Palette::accent);
    InstrumentProfileComponent profile (processor);
    EngineSelectorComponent selector (processor);
    juce::Component* panels[] = { &bar, &footer, &section, &profile, &selector };

    // Each panel is tried at 0 x 0, 1 x 1, 40 x 12 and 120 x 42, in windows 600 and 3000 wide, the
    // smallest and largest editor scale.
    for (auto* panel : panels)
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (40, 12), juce::Point<int> (120, 42) })
        {
            // A window of the smallest scale and one of the largest.
            for (const int windowWidth : { 600, 3000 })
            {
                // The window lays the panel out even at zero size; only the snapshot is skipped
                // then.
                panel_test::Window window (*panel, windowWidth, 900, { 0, 0, size.x, size.y });

                if (size.x == 0)
                    continue;

                const auto image = panel_test::snapshot (*panel);
                EXPECT_EQ (image.getWidth(), size.x);

                // Whatever the size, layout must leave no child with a negative width or height.
                for (int i = 0; i < panel->getNumChildComponents(); ++i)
                {
                    EXPECT_GE (panel->getChildComponent (i)->getWidth(), 0);
                    EXPECT_GE (panel->getChildComponent (i)->getHeight(), 0);
                }
            }
        }
}

//==============================================================================
/** What the bar, the footer and the section frame draw for certain at an
    editor size, in one language: probes in the panels' own coordinates. */
struct HeaderFooterImages
{
    juce::Image bar, footer, section;
};

HeaderFooterImages renderHeaderFooter (TovakAudioProcessor& processor, const panel_test::EditorSize& size, int language)
{
    // The language holds for the whole function, so all three panels are built and painted in it.
    ScopedUiLanguage scoped (language);
    const auto bounds = panel_test::editorPanelBounds (size.width, size.height);
    const auto suffix = juce::String (size.name) + (language == 0 ? "_en" : "_pt");

    TopNavigationComponent bar (processor);
    FooterStatusComponent footer (processor);
    PremiumSectionComponent section (language == 0 ? "SOUND CONTROLS / PERSONALITY" : juce::String::fromUTF8 ("CONTROLES DE SOM / PERSONALIDADE"),
                                     Palette::accent);
    // Each window sits in its own block, so it is gone before the next panel is placed.
    HeaderFooterImages images;
    {
        panel_test::Window window (bar, size.width, size.height, bounds.topNavigation);
        images.bar = panel_test::snapshot (bar);
    }
    {
        panel_test::Window window (footer, size.width, size.height, bounds.footer);
        images.footer = panel_test::snapshot (footer);
    }
    {
        panel_test::Window window (section, size.width, size.height, bounds.soundControlsSection);
        images.section = panel_test::snapshot (section);
    }
    // One PNG per panel, named by editor size and language, for example "footer_" + size name +
    // "_pt".
    panel_test::writePng (images.bar, "top_navigation_" + suffix);
    panel_test::writePng (images.footer, "footer_" + suffix);
    panel_test::writePng (images.section, "sound_controls_section_" + suffix);
    return images;
}

TEST (HeaderFooterPngs, AtTheEditorSizes)
{
    using panel_test::anyPixel;
    using panel_test::differIn;
    using R = juce::Rectangle<float>;

    TovakAudioProcessor processor;
    processor.inputLevelDb = -14.0f; // active; the needle at v = 46 / 63, below the hot 0.86

    // Mint means green above 110 and green over red above 60.
    const auto mint = [] (juce::Colour c) { return c.getGreen() > 110 && greenOverRed (c) > 60; };
    const auto white = [] (juce::Colour c) { return brightness (c) > 690; };

    for (const auto& size : panel_test::editorSizes)
    {
        SCOPED_TRACE (size.name);
        const auto en = renderHeaderFooter (processor, size, 0);
        const auto pt = renderHeaderFooter (processor, size, 1);
        // The editor scale relative to the 1380-wide size: 1380 gives s = 1.
        const auto s = (float) size.width / 1380.0f;

        // Top bar: logo row of 35 s below a margin of 10 s, then the subtitle
        // (17 s, mint) and the byline (15 s); the information strip below
        // them and the caption of the right-hand group follow the language.
        const auto w = (float) en.bar.getWidth(), h = (float) en.bar.getHeight();
        // The logo column is the smaller of the bar less 36 s of margins and 0.285 of the bar; at
        // 1356 wide that is 386.5.
        const auto x0 = 18.0f * s, lw = std::min (w - 36.0f * s, 0.285f * w);
        const auto logo = R (x0, 10.0f * s, lw, 35.0f * s);
        const auto subtitle = R (x0, logo.getBottom(), lw, 17.0f * s);
        // The strip takes the rest of the bar's height below the byline, less a bottom margin of
        // 10 s.
        const auto strip = R (x0, subtitle.getBottom() + 15.0f * s, lw, h - 10.0f * s - subtitle.getBottom() - 15.0f * s);
        const auto caption = R (0.66f * w + 20.0f * s, 10.0f * s, 0.34f * w - 40.0f * s, 15.0f * s);

        for (const auto* image : { &en.bar, &pt.bar })
        {
            EXPECT_TRUE (anyPixel (*image, logo.toNearestInt(), white)) << "the logo's light face";
            EXPECT_FALSE (anyPixel (*image, logo.withX (0.5f * w).toNearestInt(), white)) << "no logo in the middle";
            EXPECT_TRUE (anyPixel (*image, subtitle.toNearestInt(), mint)) << "the mint subtitle";
        }

        // The logo is the same in both languages within 2 levels, while the strip and the caption
        // differ by more than 60.
        EXPECT_FALSE (differIn (en.bar, pt.bar, logo.toNearestInt(), 2));
        EXPECT_TRUE (differIn (en.bar, pt.bar, strip.toNearestInt(), 60)) << "the information strip";
        EXPECT_TRUE (differIn (en.bar, pt.bar, caption.toNearestInt(), 60)) << "the caption";

        // Footer: content from (16 s, 5 s), a free right strip of max (36 s, 30)
        // and left of it the lamp strip of 15 s, the lamp lit mint in the middle
        // of the content height; the mark "VELMORA" in mint in the first 105 s.
        const auto fw = (float) en.footer.getWidth(), fh = (float) en.footer.getHeight();
        // At s = 1 and a footer 1356 wide this is 1356 - 16 - 36 - 7.5 = 1296.5, the lamp probed
        // in the footer test; the free strip never narrows below 30.
        const auto lampX = fw - 16.0f * s - std::max (36.0f * s, 30.0f) - 7.5f * s;
        const auto lampY = 5.0f * s + (fh - 10.0f * s) / 2.0f;
        const auto mark = R (16.0f * s, 5.0f * s, 105.0f * s, fh - 10.0f * s);
        // The status line starts 205 s right of the mark and stops 7.5 s left of the lamp's
        // centre, that is at the lamp strip's left edge.
        const auto status = R (mark.getRight() + 205.0f * s, 5.0f * s, lampX - 7.5f * s - mark.getRight() - 205.0f * s, fh - 10.0f * s);

        for (const auto* image : { &en.footer, &pt.footer })
        {
            const auto lamp = image->getPixelAt ((int) lampX, (int) lampY);
            EXPECT_TRUE (mint (lamp)) << "lamp " << lamp.toDisplayString (true);
            EXPECT_TRUE (anyPixel (*image, mark.toNearestInt(), mint)) << "the mark";
        }

        EXPECT_TRUE (differIn (en.footer, pt.footer, status.toNearestInt(), 60)) << "the status line";
        EXPECT_FALSE (differIn (en.footer, pt.footer, mark.toNearestInt(), 2));

        // Section frame: the mint marker dot of clamp (4 s, 3, 6) at x = 12 s
        // in the middle of the 42 s band, the title right of it.
        const auto d = juce::jlimit (3.0f, 6.0f, 4.0f * s);
        const auto band = std::min ((float) en.section.getHeight(), 42.0f * s);
        // The probe lies 0.75 of the dot into it from its left edge at 12 s, at half the band's
        // height.
        const auto dot = en.section.getPixelAt ((int) (12.0f * s + 0.75f * d), (int) (band / 2.0f));
        EXPECT_TRUE (mint (dot)) << "dot " << dot.toDisplayString (true);
        // The title region begins 8 s past the dot's right edge and runs 300 s.
        const auto title = R (12.0f * s + 8.0f * s + d, 0.0f, 300.0f * s, band);
        EXPECT_TRUE (differIn (en.section, pt.section, title.toNearestInt(), 60)) << "the title";
        // The same region moved to 4 pixels below the band: the two languages must agree there
        // within 2 levels.
        EXPECT_FALSE (differIn (en.section, pt.section, title.withY (band + 4.0f).toNearestInt(), 2)) << "nothing below the band";
    }
}
} // namespace
