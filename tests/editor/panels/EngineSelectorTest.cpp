/*
 * Tests the engine selector panel on one processor per test. It checks the five engine buttons and
 * their names, clicks that set the "engine" parameter as one begin-value-end gesture, and host
 * changes that reach the buttons only at refresh(). It also checks the selected button's colours,
 * the layout as the scale follows the window width, titles and tooltips in both languages, and
 * rendered pixels and PNGs at the editor sizes. Each test builds its own panel. Pixel checks go
 * through renderEnginePixels, which sets the engine, refreshes and snapshots.
 */
#include "editor/kit/Palette.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/panels/EngineSelectorComponent.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

using render_helpers::ScopedUiLanguage;

namespace
{
/** Records what the host would see of the "engine" parameter. */
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // The listener is added in the constructor and removed in the destructor, so a recorder made
    // inside a loop body hears only that iteration's events.
    explicit GestureRecorder (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override
    {
        // The host sees a normalised value. Converting it back through the parameter's range and
        // rounding turns it into the engine index the tests expect.
        events.push_back ("value " + juce::String (juce::roundToInt (parameter.convertFrom0to1 (newValue))));
    }

    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::RangedAudioParameter& parameter;
    std::vector<juce::String> events;
};

class EngineSelector : public ::testing::Test
{
protected:
    // The pointer is dereferenced without a check, so the processor must define an "engine"
    // parameter.
    juce::RangedAudioParameter& engineParameter() { return *processor.getValueTreeState().getParameter ("engine"); }
    // This reads the stored value in the parameter's own units, so it compares directly with a
    // button index.
    float rawEngine() { return processor.getValueTreeState().getRawParameterValue ("engine")->load(); }

    juce::TextButton& button (EngineSelectorComponent& panel, int k)
    {
        // The five engine buttons are the panel's only children; the bound box is never shown.
        return *dynamic_cast<juce::TextButton*> (panel.getChildComponent (k));
    }

    // This is a plain value change with no gesture around it, as host automation sends.
    void setEngineAsHost (int index) { engineParameter().setValueNotifyingHost (engineParameter().convertTo0to1 ((float) index)); }

    TovakAudioProcessor processor;
};

const char* const engineNames[] = { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };

TEST_F (EngineSelector, ShowsFiveNamedButtonsAndNoBox)
{
    EngineSelectorComponent panel (processor);
    // Exactly five children means button() indexes 0 to 4 land on the engine buttons.
    ASSERT_EQ (panel.getNumChildComponents(), 5);

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (button (panel, k).getButtonText(), engineNames[k]);
        // The buttons do not flip themselves when clicked; the panel sets the toggle state from
        // the parameter.
        EXPECT_FALSE (button (panel, k).getClickingTogglesState());
        EXPECT_EQ (button (panel, k).getToggleState(), k == 0) << k; // the default engine is SARDONA
    }
}

TEST_F (EngineSelector, EachClickSetsTheEngineAsOneGesture)
{
    EngineSelectorComponent panel (processor);

    // The order ends on 0, the default, so every step changes the value.
    for (const int k : { 1, 2, 3, 4, 0 })
    {
        GestureRecorder recorder (engineParameter());
        // Calling onClick skips the mouse path and tests only what the click handler sends.
        button (panel, k).onClick();

        // For button 3, for example, the host must see "begin", "value 3", "end" in that order and
        // nothing more.
        const std::vector<juce::String> expected { "begin", "value " + juce::String (k), "end" };
        EXPECT_EQ (recorder.events, expected) << "button " << k;
        EXPECT_EQ (rawEngine(), (float) k);

        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (button (panel, j).getToggleState(), j == k) << "after button " << k << ", button " << j;
    }
}

TEST_F (EngineSelector, ClickingTheActiveEngineSendsNothing)
{
    EngineSelectorComponent panel (processor);
    button (panel, 4).onClick();
    ASSERT_EQ (rawEngine(), 4.0f);

    // The recorder starts after the first click, so only the repeated click is observed.
    GestureRecorder recorder (engineParameter());
    button (panel, 4).onClick();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (button (panel, 4).getToggleState());
}

TEST_F (EngineSelector, HostChangeShowsAtTheNextRefresh)
{
    EngineSelectorComponent panel (processor);
    // A value set as the host would set it leaves the buttons untouched until refresh() reads it
    // back.
    setEngineAsHost (3);

    EXPECT_TRUE (button (panel, 0).getToggleState()) << "the buttons follow only at a refresh";
    panel.refresh();
    EXPECT_FALSE (button (panel, 0).getToggleState());
    EXPECT_TRUE (button (panel, 3).getToggleState());
    // A non-ZANDER selection colours its text with Palette::accent; ZANDER, below, uses
    // Palette::hot.
    EXPECT_EQ (button (panel, 3).findColour (juce::TextButton::textColourOffId), Palette::accent);

    // A change from another thread, as a host's automation would make it.
    std::thread host ([this] { setEngineAsHost (2); });
    // Joining before refresh() ensures the value written on the other thread is stored before the
    // panel reads it.
    host.join();
    panel.refresh();
    EXPECT_TRUE (button (panel, 2).getToggleState());
    EXPECT_EQ (button (panel, 2).findColour (juce::TextButton::textColourOffId), Palette::hot);
}

// Each case holds the engine to select and the ARGB values expected for the selected button's body
// and text. Unselected buttons take the fixed colours written in the test.
struct ColourCase
{
    int engine;
    juce::uint32 selectedBody, selectedText;
};

class EngineSelectorColours : public EngineSelector, public ::testing::WithParamInterface<ColourCase> {};

TEST_P (EngineSelectorColours, SelectedButtonTakesTheActiveColour)
{
    EngineSelectorComponent panel (processor);
    setEngineAsHost (GetParam().engine);
    panel.refresh();

    for (int k = 0; k < 5; ++k)
    {
        const auto& b = button (panel, k);
        const auto selected = k == GetParam().engine;
        const auto body = selected ? juce::Colour (GetParam().selectedBody) : juce::Colour (0xff141a20);
        EXPECT_EQ (b.findColour (juce::TextButton::buttonColourId), body) << k;
        // The body is checked in both the off and on colour slots, since the selected button is
        // toggled on.
        EXPECT_EQ (b.findColour (juce::TextButton::buttonOnColourId), body) << k;
        EXPECT_EQ (b.findColour (juce::TextButton::textColourOffId),
                   selected ? juce::Colour (GetParam().selectedText) : juce::Colour (0xff61767b)) << k;
        EXPECT_TRUE (b.isEnabled());
    }
}

// Engines 0, 1 and 4 share one pair of colours, and ZANDER, engine 2, has its own.
INSTANTIATE_TEST_SUITE_P (Engines, EngineSelectorColours, ::testing::Values (
    ColourCase { 0, 0x2448f5c5, 0xff48f5c5 },
    ColourCase { 1, 0x2448f5c5, 0xff48f5c5 },
    ColourCase { 2, 0x24ff477e, 0xffff477e },
    ColourCase { 4, 0x2448f5c5, 0xff48f5c5 }));

//==============================================================================
struct ButtonLayoutCase
{
    // The window width sets the scale against 1380. x and width hold each button's expected left
    // edge and width in panel coordinates, and top holds their shared y.
    int windowWidth, panelWidth, top;
    int x[5], width[5];
};

class EngineSelectorLayout : public EngineSelector, public ::testing::WithParamInterface<ButtonLayoutCase> {};

TEST_P (EngineSelectorLayout, ButtonsShareTheInnerWidth)
{
    EngineSelectorComponent panel (processor);
    // The window height does not enter the expectations; only the width changes the scale.
    panel_test::Window window (panel, GetParam().windowWidth, 600, { 0, 0, GetParam().panelWidth, 47 });

    for (int k = 0; k < 5; ++k)
    {
        const auto bounds = button (panel, k).getBounds();
        EXPECT_EQ (bounds.getX(), GetParam().x[k]) << k;
        EXPECT_EQ (bounds.getWidth(), GetParam().width[k]) << k;
        EXPECT_EQ (bounds.getY(), GetParam().top) << k; // 4 of margin and the title strip of round (12 s)
        // This is 47 - 4, the same at both scales.
        EXPECT_EQ (bounds.getBottom(), 43) << k; // 4 of margin at the bottom
    }
}

// Left edges step by width plus gap from 7, e.g. 7 + 38 k at scale 1. The last button takes what
// is left of the inner width, 189 - 4 x 38 = 37, so the row ends at 196 at both scales.
INSTANTIATE_TEST_SUITE_P (Widths, EngineSelectorLayout, ::testing::Values (
    // Scale 1: inner width 189, gap 4, button width (189 - 16) / 5 = 34, the last takes the rest.
    ButtonLayoutCase { 1380, 203, 16, { 7, 45, 83, 121, 159 }, { 34, 34, 34, 34, 37 } },
    // Scale 2: inner width 189, gap 8, button width (189 - 32) / 5 = 31.
    ButtonLayoutCase { 2760, 203, 28, { 7, 46, 85, 124, 163 }, { 31, 31, 31, 31, 33 } }));

TEST_F (EngineSelector, SmallestScaleKeepsAGapOfTwo)
{
    EngineSelectorComponent panel (processor);
    // Scale 0.55: round (2.2) = 2 and the title strip round (6.6) = 7; inner width 186, button width 35.
    panel_test::Window window (panel, 690, 600, { 0, 0, 200, 47 });

    // These are steps of 35 + 2 = 37 from 7. 690 / 1380 is 0.5, yet these positions are those of
    // the 0.55 worked out above.
    const int x[] = { 7, 44, 81, 118, 155 };

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (button (panel, k).getX(), x[k]) << k;
        // This is 4 of margin plus the 7 of the title strip.
        EXPECT_EQ (button (panel, k).getY(), 11) << k;
    }

    // The last button takes the rest: 186 - 4 x 37 = 38.
    EXPECT_EQ (button (panel, 4).getWidth(), 38);
}

TEST_F (EngineSelector, TinyPanelPlacesButtonsWithoutNegativeSizes)
{
    EngineSelectorComponent panel (processor);
    // A 20 x 6 panel leaves 6 of inner width, less than the four gaps alone. So the checks ask
    // only for non-negative sizes and for no button past 13, the inner right edge at 20 - 7.
    panel_test::Window window (panel, 1380, 600, { 0, 0, 20, 6 });

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_GE (button (panel, k).getWidth(), 0) << k;
        EXPECT_GE (button (panel, k).getHeight(), 0) << k;
        EXPECT_LE (button (panel, k).getRight(), 13) << k;
    }
}

//==============================================================================
TEST_F (EngineSelector, TitleTextsInBothLanguages)
{
    {
        ScopedUiLanguage english (0);
        // Engines other than ZANDER share the matrix title, so 0 and 4 give the same text.
        EXPECT_EQ (EngineSelectorComponent::titleFor (0), "VASK ENGINE MATRIX");
        EXPECT_EQ (EngineSelectorComponent::titleFor (2), "ZANDER / GESTURE ENGINE");
        EXPECT_EQ (EngineSelectorComponent::titleFor (4), "VASK ENGINE MATRIX");
    }
    {
        ScopedUiLanguage portuguese (1);
        EXPECT_EQ (EngineSelectorComponent::titleFor (1), "MATRIZ DOS MOTORES VASK");
        EXPECT_EQ (EngineSelectorComponent::titleFor (2), "ZANDER / MOTOR DE GESTOS");
    }
}

TEST_F (EngineSelector, LanguageSwitchKeepsNamesAndRenewsTooltips)
{
    ScopedUiLanguage portuguese (1);
    EngineSelectorComponent panel (processor);
    // fromUTF8 is needed because the expected Portuguese text has non-ASCII letters.
    EXPECT_TRUE (button (panel, 0).getTooltip().startsWith (juce::String::fromUTF8 ("SARDONA / Calor orgânico\nO QUE É: ")));

    setEngineAsHost (2);
    // The language is changed directly while the scoped guard is alive. refreshLanguage() is what
    // carries the change into the tooltips.
    UiLanguage = 0;
    panel.refreshLanguage();

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (button (panel, k).getButtonText(), engineNames[k]);

    EXPECT_TRUE (button (panel, 2).getTooltip().startsWith ("ZANDER / Controlled chaos\nWHAT IT IS: "));
    EXPECT_TRUE (button (panel, 2).getToggleState()) << "refreshLanguage reselects the current engine";
}

//==============================================================================
/** Pixels of the card's accent line and of the selected and another button's body. */
struct EnginePixels
{
    juce::Colour accentLine, selectedBody, otherBody;
    juce::Image image;
};

/** Renders the selector laid out as in an editor of the given width and
    probes it where the drawing is certain: the card's accent line along the
    top edge (the most coloured of the top three rows in the middle), and the
    buttons sharing the inner width from x = 7 below a title strip of
    round (12 s), with gaps of max (2, round (4 s)). */
EnginePixels renderEnginePixels (TovakAudioProcessor& processor, EngineSelectorComponent& panel, int engine,
                                 int windowWidth, int windowHeight, juce::Rectangle<int> bounds, const juce::String& pngName)
{
    TovakLookAndFeel lookAndFeel;
    panel_test::Window window (panel, windowWidth, windowHeight, bounds);
    window.setLookAndFeel (&lookAndFeel);

    auto& parameter = *processor.getValueTreeState().getParameter ("engine");
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) engine));
    panel.refresh();

    const auto image = panel_test::snapshot (panel);
    panel_test::writePng (image, pngName);
    window.setLookAndFeel (nullptr);

    // The scale is the window width over the 1380 reference width.
    const auto s = (float) windowWidth / 1380.0f;
    // The scan starts at the top row in the middle column and keeps whichever of rows 0 to 2 has
    // the largest absolute greenOverRed, so a line drawn a row lower still counts.
    auto line = image.getPixelAt (bounds.getWidth() / 2, 0);

    for (int y = 1; y < 3; ++y)
        if (std::abs (panel_test::greenOverRed (image.getPixelAt (bounds.getWidth() / 2, y))) > std::abs (panel_test::greenOverRed (line)))
            line = image.getPixelAt (bounds.getWidth() / 2, y);

    const auto strip = juce::roundToInt (12.0f * s);
    const auto gap = std::max (2, juce::roundToInt (4.0f * s));
    // The inner width is the panel width less 7 on each side and the four gaps. At scale 1 and 905
    // wide this is (905 - 14 - 16) / 5 = 175.
    const auto width = (bounds.getWidth() - 14 - 4 * gap) / 5;
    const auto bodyY = 4 + strip + 3; // inside the body, above the centred name
    // The probe sits one eighth into button k from its left edge. For ZANDER at scale 1 that is 7
    // + 2 x 179 + 21 = 386, at bodyY = 4 + 12 + 3 = 19.
    const auto bodyX = [&] (int k) { return 7 + k * (width + gap) + width / 8; };
    // The comparison button is 1 when engine 0 is selected and 0 otherwise, so it is never the
    // selected one.
    const auto other = engine == 0 ? 1 : 0;
    return { line, image.getPixelAt (bodyX (engine), bodyY), image.getPixelAt (bodyX (other), bodyY), image };
}

/** The accent line and the selected body take ZANDER's magenta or the others' mint. */
void expectEngineColours (const EnginePixels& p, bool zander)
{
    using panel_test::greenOverRed;

    // Both branches require a greenOverRed of at least 40 in size on the accent line, negative for
    // ZANDER and positive for the rest. They also require a margin of 6 between the selected and
    // the other body.
    if (zander)
    {
        EXPECT_LT (greenOverRed (p.accentLine), -40) << p.accentLine.toDisplayString (true);
        EXPECT_GT (p.selectedBody.getRed(), p.otherBody.getRed() + 6) << p.selectedBody.toDisplayString (true);
        EXPECT_LT (greenOverRed (p.selectedBody), greenOverRed (p.otherBody) - 6) << p.selectedBody.toDisplayString (true);
    }
    else
    {
        EXPECT_GT (greenOverRed (p.accentLine), 40) << p.accentLine.toDisplayString (true);
        EXPECT_GT (greenOverRed (p.selectedBody), greenOverRed (p.otherBody) + 6) << p.selectedBody.toDisplayString (true);
    }
}

TEST_F (EngineSelector, ZanderCardAndButtonAreMagentaOthersMint)
{
    // At 1380 x 900 the editor lays the selector 905 x 47; in a window 1380 wide the scale is 1.
    EngineSelectorComponent panel (processor);
    const juce::Rectangle<int> bounds (0, 0, 905, 47);
    expectEngineColours (renderEnginePixels (processor, panel, 2, 1380, 900, bounds, "engine_selector_zander"), true);
    expectEngineColours (renderEnginePixels (processor, panel, 0, 1380, 900, bounds, "engine_selector_sardona"), false);
    expectEngineColours (renderEnginePixels (processor, panel, 4, 1380, 900, bounds, "engine_selector_doriel"), false);
}

/** Whether the small, dim titles of two renders differ. */
bool titlesDiffer (const juce::Image& a, const juce::Image& b, float s)
{
    // The area is a strip 15 s high along the top, trimmed by 10 s on the left and 70 s on the
    // right. At scale 1 that is 15 high, from x = 10 to 70 short of the right edge.
    const auto titleArea = juce::Rectangle<int> (0, 0, a.getWidth(), juce::roundToInt (15.0f * s))
                               .withTrimmedLeft (juce::roundToInt (10.0f * s))
                               .withTrimmedRight (juce::roundToInt (70.0f * s));
    // A largest channel difference of 24 or less counts as the same title.
    return render_helpers::largestChannelDifference (a.getClippedImage (titleArea), b.getClippedImage (titleArea)) > 24;
}

TEST_F (EngineSelector, WritesPngsAtTheEditorSizes)
{
    for (const auto& size : panel_test::editorSizes)
    {
        const auto bounds = panel_test::editorPanelBounds (size.width, size.height).engineSelector;
        juce::Image titles[2];

        for (const int language : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (size.name) + (language == 0 ? " en" : " pt"));
            ScopedUiLanguage scoped (language);
            // A new panel is built per language, so it is constructed with that language's texts.
            EngineSelectorComponent panel (processor);
            // English renders ZANDER and Portuguese renders OLVANTE, so both colour branches run
            // at every size.
            const auto engine = language == 0 ? 2 : 3;
            const auto name = juce::String ("engine_selector_") + size.name + (language == 0 ? "_en" : "_pt");
            expectEngineColours (renderEnginePixels (processor, panel, engine, size.width, size.height, bounds, name), engine == 2);

            // OLVANTE in both languages, for the titles alone.
            titles[language] = renderEnginePixels (processor, panel, 3, size.width, size.height, bounds, name + "_olvante").image;
        }

        // The scale is computed as in renderEnginePixels and sizes the compared title strip.
        EXPECT_TRUE (titlesDiffer (titles[0], titles[1], (float) size.width / 1380.0f)) << size.name;
    }
}
} // namespace
