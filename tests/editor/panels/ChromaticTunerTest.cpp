// The chromatic tuner: its reading of known pitches, its layout, what it
// paints in each state, and its power button with the stored display switch.

#include "editor/panels/ChromaticTunerComponent.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"
#include "tests/TestHelpers.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/PanelTestSupport.h"
#include "tests/editor/panels/PanelWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using panel_window::looksMagenta;
using panel_window::looksMint;
using render_helpers::ScopedUiLanguage;

namespace
{
struct ReadingRow
{
    const char* name;
    bool displayOn;
    bool inputActive;
    float pitchHz;
    const char* note;
    const char* frequency;
    const char* cents;
    bool valid;
    bool inTune;
};

// Cents worked out as 1200 x log2 (f / nearest equal-tempered note), by hand.
const ReadingRow readingRows[] {
    { "LowE",            true,  true,  41.2f,       "E0",   "41.2 Hz",  "-0.1 cents", true,  true },
    { "A55",             true,  true,  55.0f,       "A0",   "55.0 Hz",  "0.0 cents",  true,  true },
    { "A440",            true,  true,  440.0f,      "A3",   "440.0 Hz", "0.0 cents",  true,  true },
    { "ThirtySharp",     true,  true,  111.92277f,  "A1",   "111.9 Hz", "30.0 cents", true,  false },
    { "ThirtyFlat",      true,  true,  54.055133f,  "A0",   "54.1 Hz",  "-30.0 cents", true, false },
    { "A445",            true,  true,  445.0f,      "A3",   "445.0 Hz", "19.6 cents", true,  false },
    { "JustInTune",      true,  true,  441.24712f,  "A3",   "441.2 Hz", "4.9 cents",  true,  true },
    { "JustOutOfTune",   true,  true,  441.29810f,  "A3",   "441.3 Hz", "5.1 cents",  true,  false },
    { "AlmostHalfSharp", true,  true,  452.86682f,  "A3",   "452.9 Hz", "49.9 cents", true,  false },
    { "JustAbove20Hz",   true,  true,  20.5f,       "E-1",  "20.5 Hz",  "-8.6 cents", true,  false },
    { "Exactly20Hz",     true,  true,  20.0f,       "--",   "NO SIGNAL", "PLAY A NOTE", false, false },
    { "NoPitch",         true,  true,  0.0f,        "--",   "NO SIGNAL", "PLAY A NOTE", false, false },
    { "QuietInput",      true,  false, 110.0f,      "--",   "NO SIGNAL", "PLAY A NOTE", false, false },
    { "DisplayOff",      false, true,  110.0f,      "OFF",  "DISPLAY",  "TRACKING REMAINS ACTIVE", false, false },
    { "NotANumber",      true,  true,  std::nanf (""), "--", "NO SIGNAL", "PLAY A NOTE", false, false },
};

class TunerReadingTest : public ::testing::TestWithParam<ReadingRow> {};

TEST_P (TunerReadingTest, TextsAndFlags)
{
    const ScopedUiLanguage english (0);
    const auto& row = GetParam();
    const auto reading = readTuner (row.displayOn, row.inputActive, row.pitchHz);

    EXPECT_EQ (tunerNoteText (reading), row.note);
    EXPECT_EQ (tunerFrequencyText (reading), row.frequency);
    EXPECT_EQ (tunerCentsText (reading), row.cents);
    EXPECT_EQ (reading.valid, row.valid);
    EXPECT_EQ (reading.inTune, row.inTune);

    if (! row.valid)
    {
        EXPECT_EQ (reading.cents, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Pitches, TunerReadingTest, ::testing::ValuesIn (readingRows), testing_helpers::RowName());

TEST (TunerReading, CentsStayWithinHalfASemitone)
{
    // Between two notes the reading flips from +50 to -50, never beyond.
    for (auto hz = 30.0f; hz < 420.0f; hz *= 1.0037f)
    {
        const auto reading = readTuner (true, true, hz);
        ASSERT_TRUE (reading.valid);
        EXPECT_LE (std::abs (reading.cents), 50.0f) << hz;
    }
}

TEST (TunerReading, PortugueseTexts)
{
    const ScopedUiLanguage portuguese (1);

    const auto off = readTuner (false, true, 110.0f);
    EXPECT_EQ (tunerNoteText (off), "OFF");
    EXPECT_EQ (tunerFrequencyText (off), "VISOR");
    EXPECT_EQ (tunerCentsText (off), "RASTREAMENTO CONTINUA ATIVO");

    const auto silent = readTuner (true, false, 110.0f);
    EXPECT_EQ (tunerNoteText (silent), "--");
    EXPECT_EQ (tunerFrequencyText (silent), "SEM SINAL");
    EXPECT_EQ (tunerCentsText (silent), "TOQUE UMA NOTA");

    const auto playing = readTuner (true, true, 445.0f);
    EXPECT_EQ (tunerNoteText (playing), "A3");
    EXPECT_EQ (tunerFrequencyText (playing), "445.0 Hz");
    EXPECT_EQ (tunerCentsText (playing), "19.6 cents");
}

//==============================================================================
TEST (TunerLayout, AreasOfTheEditorsTunerAtScaleOne)
{
    // 334 x 83: inner area (12, 12, 310, 59) less the 34-pixel button corner
    // is 276 wide; the note column takes 0.3 of it (82.8), the meter area the
    // rest, reduced by 5 on every side.
    const auto layout = layoutTuner (334.0f, 83.0f, 1.0f);

    EXPECT_NEAR (layout.noteRow.getX(), 12.0f, 1e-4f);
    EXPECT_NEAR (layout.noteRow.getWidth(), 82.8f, 1e-4f);
    EXPECT_NEAR (layout.noteRow.getHeight(), 37.17f, 1e-4f);
    EXPECT_NEAR (layout.frequencyRow.getY(), 49.17f, 1e-4f);
    EXPECT_NEAR (layout.frequencyRow.getHeight(), 21.83f, 1e-4f);
    EXPECT_NEAR (layout.labelRow.getX(), 99.8f, 1e-4f);
    EXPECT_NEAR (layout.labelRow.getY(), 17.0f, 1e-4f);
    EXPECT_NEAR (layout.labelRow.getHeight(), 10.0f, 1e-4f);
    EXPECT_NEAR (layout.meter.getX(), 99.8f, 1e-4f);
    EXPECT_NEAR (layout.meter.getY(), 25.0f, 1e-4f);
    EXPECT_NEAR (layout.meter.getWidth(), 183.2f, 1e-4f);
    EXPECT_NEAR (layout.meter.getHeight(), 41.0f, 1e-4f);
    EXPECT_NEAR (layout.meterCentreY(), 45.5f, 1e-4f);
}

TEST (TunerLayout, NeedlePositions)
{
    struct Row { float width, height, scale, cents, x; };

    // x = meter left + (cents + 50) x meter width / 100, meters worked out by hand:
    // 334 x 83 at scale 1: left 99.8, width 183.2; 668 x 166 at scale 2: left 199.6, width 366.4.
    const Row rows[] {
        { 334.0f, 83.0f, 1.0f, -50.0f, 99.8f },
        { 334.0f, 83.0f, 1.0f, -25.0f, 145.6f },
        { 334.0f, 83.0f, 1.0f, 0.0f, 191.4f },
        { 334.0f, 83.0f, 1.0f, 19.56217f, 227.237f },
        { 334.0f, 83.0f, 1.0f, 50.0f, 283.0f },
        { 668.0f, 166.0f, 2.0f, 0.0f, 382.8f },
        { 668.0f, 166.0f, 2.0f, -30.0f, 272.88f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (layoutTuner (row.width, row.height, row.scale).meterX (row.cents), row.x, 2e-3f)
            << row.width << " x " << row.height << ", " << row.cents << " cents";

    // The 445 Hz needle sits at 69.56 % of the meter's width.
    const auto layout = layoutTuner (334.0f, 83.0f, 1.0f);
    const auto cents = readTuner (true, true, 445.0f).cents;
    EXPECT_NEAR ((layout.meterX (cents) - layout.meter.getX()) / layout.meter.getWidth(), 0.6956f, 1e-4f);
}

TEST (TunerLayout, TinyPanelsGiveEmptyAreas)
{
    const auto layout = layoutTuner (10.0f, 10.0f, 1.0f);
    EXPECT_GE (layout.meter.getWidth(), 0.0f);
    EXPECT_GE (layout.meter.getHeight(), 0.0f);
    EXPECT_GE (layout.noteRow.getWidth(), 0.0f);
}

TEST (TunerLayout, PowerButtonSide)
{
    EXPECT_EQ (ChromaticTunerComponent::powerButtonSide (1.0f), 25);
    EXPECT_EQ (ChromaticTunerComponent::powerButtonSide (0.55f), 22);  // 13.75 clamped up
    EXPECT_EQ (ChromaticTunerComponent::powerButtonSide (2.0f), 28);   // 50 clamped down
    EXPECT_EQ (ChromaticTunerComponent::powerButtonSide (1.02f), 26);  // 25.5: halves go to even
}

//==============================================================================
/** A tuner at the editor's size for a scale, in a window of that scale. */
struct TunerFixture : public ::testing::Test
{
    void build (float scale)
    {
        window = std::make_unique<panel_window::ScaledWindow> (scale);
        tuner = std::make_unique<ChromaticTunerComponent> (processor);
        window->mount (*tuner, 334, 83, scale);
    }

    void SetUp() override { build (1.0f); }

    void TearDown() override
    {
        tuner.reset();
        window.reset();
    }

    juce::Button& powerButton()
    {
        auto* button = dynamic_cast<juce::Button*> (tuner->getChildComponent (0));
        jassert (button != nullptr);
        return *button;
    }

    void play (float levelDb, float pitchHz)
    {
        processor.inputLevelDb = levelDb;
        processor.detectedPitchHz = pitchHz;
    }

    juce::ValueTree state() { return processor.getValueTreeState().state; }

    juce::Image render() { return panel_window::snapshotOf (*tuner); }

    TovakAudioProcessor processor;
    std::unique_ptr<panel_window::ScaledWindow> window;
    std::unique_ptr<ChromaticTunerComponent> tuner;
};

/** Counts the host notifications of a processor that mark non-parameter state. */
struct HostDisplayCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    int count = 0;
};

/** Counts the changes of one property of a tree. */
struct PropertyChangeCounter : public juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == StateKeys::uiTunerDisplayEnabled)
            ++count;
    }

    int count = 0;
};

TEST_F (TunerFixture, PowerButtonShape)
{
    auto& button = powerButton();
    EXPECT_EQ (button.getName(), "Tuner display power");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (300, 8, 25, 25));
    EXPECT_TRUE (button.getToggleState()) << "a state without the property shows the display";
}

TEST_F (TunerFixture, PowerButtonStoresTheChoiceAndTellsTheHost)
{
    HostDisplayCounter host;
    processor.addListener (&host);
    PropertyChangeCounter changes;
    auto tree = state();
    tree.addListener (&changes);

    panel_window::click (powerButton());
    EXPECT_FALSE ((bool) state().getProperty (StateKeys::uiTunerDisplayEnabled, true));
    EXPECT_EQ (host.count, 1);

    panel_window::click (powerButton());
    EXPECT_TRUE ((bool) state().getProperty (StateKeys::uiTunerDisplayEnabled, false));
    EXPECT_EQ (host.count, 2);
    EXPECT_EQ (changes.count, 2);

    tree.removeListener (&changes);
    processor.removeListener (&host);
}

TEST_F (TunerFixture, ConstructionReadsTheStoredChoice)
{
    state().setProperty (StateKeys::uiTunerDisplayEnabled, false, nullptr);
    ChromaticTunerComponent another (processor);
    auto* button = dynamic_cast<juce::Button*> (another.getChildComponent (0));
    ASSERT_NE (button, nullptr);
    EXPECT_FALSE (button->getToggleState());
}

TEST_F (TunerFixture, SyncFollowsTheStateWithoutWritingIt)
{
    PropertyChangeCounter changes;
    auto tree = state();
    tree.addListener (&changes);

    state().setProperty (StateKeys::uiTunerDisplayEnabled, false, nullptr);
    ASSERT_EQ (changes.count, 1);
    tuner->syncFromState();
    EXPECT_FALSE (powerButton().getToggleState());

    // A missing property keeps what the button shows.
    state().removeProperty (StateKeys::uiTunerDisplayEnabled, nullptr);
    tuner->syncFromState();
    EXPECT_FALSE (powerButton().getToggleState());

    state().setProperty (StateKeys::uiTunerDisplayEnabled, true, nullptr);
    tuner->syncFromState();
    EXPECT_TRUE (powerButton().getToggleState());
    EXPECT_EQ (changes.count, 3) << "the sync itself never writes the property";

    tree.removeListener (&changes);
}

TEST_F (TunerFixture, SyncFollowsARestoredState)
{
    // A project saved with the display off, restored while the tuner is open.
    TovakAudioProcessor saved;
    saved.getValueTreeState().state.setProperty (StateKeys::uiTunerDisplayEnabled, false, nullptr);
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    ASSERT_TRUE (powerButton().getToggleState());
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    tuner->syncFromState();
    EXPECT_FALSE (powerButton().getToggleState());
}

TEST_F (TunerFixture, HelpTextsKeepTheLanguageOfConstruction)
{
    std::unique_ptr<ChromaticTunerComponent> portugueseTuner;
    {
        const ScopedUiLanguage portuguese (1);
        portugueseTuner = std::make_unique<ChromaticTunerComponent> (processor);
    }

    EXPECT_TRUE (tuner->getTooltip().startsWith ("CHROMATIC TUNER / A = 440 Hz\nWHAT IT IS: Compares detected pitch"));
    EXPECT_TRUE (powerButton().getTooltip().startsWith ("TUNER DISPLAY / On-Off\nWHAT IT IS: Shows or hides"));
    EXPECT_TRUE (powerButton().getTooltip().endsWith ("turn off for a calmer performance view."));

    EXPECT_TRUE (portugueseTuner->getTooltip().startsWith (juce::String::fromUTF8 ("CHROMATIC TUNER / Lá = 440 Hz\nO QUE É: Compara")));
    EXPECT_TRUE (portugueseTuner->getTooltip().endsWith (juce::String::fromUTF8 ("não o rastreamento usado pelo processamento.")));
    auto* portugueseButton = dynamic_cast<juce::Button*> (portugueseTuner->getChildComponent (0));
    ASSERT_NE (portugueseButton, nullptr);
    EXPECT_TRUE (portugueseButton->getTooltip().startsWith (juce::String::fromUTF8 ("TUNER DISPLAY / Liga-desliga\nO QUE É: Mostra")));
    EXPECT_TRUE (portugueseButton->getTooltip().contains (juce::String::fromUTF8 ("\nNO SOM: Não desliga o detector de altura")));
}

//==============================================================================
// Pixel probes at scale 1 (meter left 99.8, width 183.2, centre row 45).

TEST_F (TunerFixture, InTuneNeedleOnTheCentreInMint)
{
    play (-20.0f, 440.0f);
    const auto image = render();

    // Beside the 0 tick, inside the 6-pixel needle centred at (191.4, 45.5).
    EXPECT_TRUE (looksMint (image.getPixelAt (193, 44))) << image.getPixelAt (193, 44).toDisplayString (true);
    EXPECT_TRUE (looksMint (image.getPixelAt (189, 46)));
    // Far from the needle along the centre line only the dim line shows.
    EXPECT_FALSE (looksMint (image.getPixelAt (215, 44)));
}

TEST_F (TunerFixture, SharpNeedleInMagentaAtItsPlace)
{
    play (-20.0f, 445.0f);
    const auto image = render();

    EXPECT_TRUE (looksMagenta (image.getPixelAt (227, 45))) << image.getPixelAt (227, 45).toDisplayString (true);
    EXPECT_FALSE (looksMagenta (image.getPixelAt (236, 45)));
    EXPECT_FALSE (looksMagenta (image.getPixelAt (218, 45)));
    EXPECT_FALSE (looksMint (image.getPixelAt (193, 44))) << "no needle at the centre";
}

TEST_F (TunerFixture, NoNeedleWithoutSignalOrWithTheDisplayOff)
{
    play (-20.0f, 445.0f);
    const auto withNeedle = render();
    ASSERT_TRUE (looksMagenta (withNeedle.getPixelAt (227, 45)));

    play (-80.0f, 445.0f); // the processor still holds a pitch
    const auto quiet = render();

    play (-20.0f, 445.0f);
    panel_window::click (powerButton());
    const auto off = render();

    for (const auto* image : { &quiet, &off })
        for (int x = 100; x < 283; ++x)
            for (int y = 41; y <= 50; ++y)
                ASSERT_FALSE (looksMagenta (image->getPixelAt (x, y))) << x << ", " << y;
}

TEST_F (TunerFixture, DisplayOffDimsTheCentreTickAndTheHalo)
{
    play (-80.0f, 0.0f);
    const auto on = render();
    panel_window::click (powerButton());
    const auto off = render();

    // The 0 tick (x 191, 11 pixels above the centre row) is mint only while on.
    EXPECT_TRUE (looksMint (on.getPixelAt (191, 38))) << on.getPixelAt (191, 38).toDisplayString (true);
    EXPECT_FALSE (looksMint (off.getPixelAt (191, 38)));

    // The halo around the power button's disc (302, 10, 21, 21) shows only while on.
    const auto haloOn = on.getPixelAt (300, 20), haloOff = off.getPixelAt (300, 20);
    EXPECT_GT ((int) haloOn.getGreen() - (int) haloOn.getRed(), (int) haloOff.getGreen() - (int) haloOff.getRed() + 4);

    // The power symbol's stroke below the gap, at the disc's centre column.
    EXPECT_TRUE (looksMint (on.getPixelAt (312, 17))) << on.getPixelAt (312, 17).toDisplayString (true);
    EXPECT_FALSE (looksMint (off.getPixelAt (312, 17)));
}

//==============================================================================
// At the editor's default size and at its two size limits, each in the three
// states and both languages: written for a look by eye and probed where the
// drawing is certain.

/** Where the meter of a tuner of the editor's size lies at a scale: the inner
    area 12 s in, less the 34 s button corner, less the 0.3 note column, less
    5 s on every side and the 8 s label row. */
struct TunerMeter
{
    explicit TunerMeter (float s)
    {
        const auto w = (float) juce::roundToInt (334.0f * s) - 24.0f * s - 34.0f * s;
        left = 12.0f * s + 0.3f * w + 5.0f * s;
        width = 0.7f * w - 10.0f * s;
        centreY = 25.0f * s + ((float) juce::roundToInt (83.0f * s) - 42.0f * s) / 2.0f;
    }

    float x (float cents) const { return left + (cents + 50.0f) * width / 100.0f; }

    float left, width, centreY;
};

TEST (TunerRender, ScalesStatesAndLanguages)
{
    std::map<juce::String, juce::Image> sheets;

    panel_window::writeReviewSheets ("tuner", [&sheets] (float scale)
    {
        TovakAudioProcessor processor;
        panel_window::ScaledWindow window (scale);
        ChromaticTunerComponent tuner (processor);
        window.mount (tuner, 334, 83, scale);

        const auto height = tuner.getHeight();
        juce::Image sheet (juce::Image::ARGB, tuner.getWidth(), 3 * height + 8, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff05070a));

        const TunerMeter meter ((float) window.getWidth() / 1380.0f);
        const auto y = (int) meter.centreY;
        const auto sharpX = (int) meter.x (19.56217f), centreX = (int) meter.x (0.0f);
        const auto row = juce::Rectangle<int> ((int) meter.left + 2, y - 2, (int) meter.width - 4, 5);
        SCOPED_TRACE ("scale " + juce::String (scale) + (UiLanguage == 1 ? " pt" : " en"));

        // 445 Hz: the magenta needle 19.6 cents right of the centre, none elsewhere.
        processor.inputLevelDb = -20.0f;
        processor.detectedPitchHz = 445.0f;
        const auto playing = panel_window::snapshotOf (tuner);
        EXPECT_TRUE (looksMagenta (playing.getPixelAt (sharpX, y))) << playing.getPixelAt (sharpX, y).toDisplayString (true);
        EXPECT_FALSE (panel_test::anyPixel (playing, row.withRight (sharpX - (int) (5.0f * scale)), looksMagenta));
        EXPECT_TRUE (looksMint (playing.getPixelAt (centreX, y - (int) (8.0f * scale)))) << "the mint centre tick";
        g.drawImageAt (playing, 0, 0);

        // Too quiet: no needle although the processor still holds a pitch.
        processor.inputLevelDb = -80.0f;
        const auto quiet = panel_window::snapshotOf (tuner);
        EXPECT_FALSE (panel_test::anyPixel (quiet, row, looksMagenta));
        g.drawImageAt (quiet, 0, height + 4);

        // Off: the centre tick and the power symbol lose their mint.
        if (auto* button = dynamic_cast<juce::Button*> (tuner.getChildComponent (0)))
            panel_window::click (*button);

        const auto off = panel_window::snapshotOf (tuner);
        EXPECT_FALSE (looksMint (off.getPixelAt (centreX, y - (int) (8.0f * scale))));
        EXPECT_FALSE (panel_test::anyPixel (off, tuner.getChildComponent (0)->getBounds(), looksMint));
        EXPECT_TRUE (panel_test::anyPixel (quiet, tuner.getChildComponent (0)->getBounds(), looksMint));
        g.drawImageAt (off, 0, 2 * height + 8);

        sheets[juce::String (scale, 4) + (UiLanguage == 1 ? "pt" : "en")] = sheet;
        return sheet;
    });

    // The text under the quiet meter follows the language; the scale labels
    // are the same in both.
    for (const auto scale : { 1.0f, 0.6901f, 1.1523f })
    {
        const auto& en = sheets[juce::String (scale, 4) + "en"];
        const auto& pt = sheets[juce::String (scale, 4) + "pt"];
        const TunerMeter meter (scale);
        const auto height = juce::roundToInt (83.0f * scale);
        const auto quietMeter = juce::Rectangle<float> (meter.left, meter.centreY + 4.0f * scale, meter.width, 16.0f * scale)
                                    .translated (0.0f, (float) height + 4.0f).toNearestInt();
        const auto labels = juce::Rectangle<float> (meter.left, 17.0f * scale, meter.width, 9.0f * scale).toNearestInt();
        EXPECT_TRUE (panel_test::differIn (en, pt, quietMeter, 60)) << scale;
        EXPECT_FALSE (panel_test::differIn (en, pt, labels, 2)) << scale;
    }
}
} // namespace
