#include "editor/TovakAudioProcessorEditor.h"
#include "editor/frame/StandaloneWindowFit.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/VirtualDisplay.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using Size = StandaloneWindowFit::Size;

constexpr Size minimumEditor { 1060, 720 };
constexpr Size maximumEditor { 1800, 1180 };
constexpr Size defaultEditor { 1380, 900 };

//==============================================================================
/** A window that adds 8 x 64 around the editor (JUCE's title bar, borders and
    the muted-input note of the standalone window). */
struct PlacementCase
{
    const char* name;
    juce::Rectangle<int> window;
    Size editor;
    juce::Rectangle<int> userArea;
    Size expectedEditor;
    Size expectedMaximum;
    juce::Point<int> expectedTopLeft;
};

const PlacementCase placementCases[] {
    // 1388 x 964 fits 1920 x 1200 where it stands; the maximum is what the
    // user area leaves: 1920 - 8 is above 1800, 1200 - 64 = 1136.
    { "defaultFits", { 266, 118, 1388, 964 }, defaultEditor, { 0, 0, 1920, 1200 }, defaultEditor, { 1800, 1136 }, { 266, 118 } },
    // The largest editor is too tall: 1136 high, the window moved up to 0.
    { "largestOnWideDisplay", { 50, 40, 1808, 1244 }, maximumEditor, { 0, 0, 1920, 1200 }, { 1800, 1136 }, { 1800, 1136 }, { 50, 0 } },
    // 1280 x 800: the editor takes 1272 x 736, the window the whole user area.
    { "smallDisplay", { -54, -82, 1388, 964 }, defaultEditor, { 0, 0, 1280, 800 }, { 1272, 736 }, { 1272, 736 }, { 0, 0 } },
    // 960 x 600 is below the minimum window of 1068 x 784: the minimum, top left on the user area.
    { "belowMinimum", { -214, -182, 1388, 964 }, defaultEditor, { 0, 0, 960, 600 }, minimumEditor, minimumEditor, { 0, 0 } },
    // Wide but low: the width stays, the height goes to its minimum.
    { "lowDisplay", { 500, 300, 1388, 964 }, defaultEditor, { 0, 0, 2560, 700 }, { 1380, 720 }, { 1800, 720 }, { 500, 0 } },
    // A second display right of the first, with a panel at its top: a window
    // far below and left of it comes back to its corner.
    { "offsetDisplay", { 1000, 3000, 1388, 964 }, defaultEditor, { 1920, 30, 1600, 1000 }, { 1380, 900 }, { 1592, 936 }, { 1920, 66 } },
    // A window only partly off the right edge moves left just enough.
    { "partlyOffRight", { 700, 100, 1388, 964 }, defaultEditor, { 0, 0, 1920, 1200 }, defaultEditor, { 1800, 1136 }, { 532, 100 } },
};

class StandaloneWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P (StandaloneWindowPlacement, KeepsTheWindowOnTheUserAreaWithinTheEditorLimits)
{
    const auto& c = GetParam();
    const auto placement = StandaloneWindowFit::place (c.window, c.editor, c.userArea, minimumEditor, maximumEditor);

    EXPECT_EQ (placement.editorSize.width, c.expectedEditor.width);
    EXPECT_EQ (placement.editorSize.height, c.expectedEditor.height);
    EXPECT_EQ (placement.maximumEditorSize.width, c.expectedMaximum.width);
    EXPECT_EQ (placement.maximumEditorSize.height, c.expectedMaximum.height);
    EXPECT_EQ (placement.windowTopLeft, c.expectedTopLeft);
}

INSTANTIATE_TEST_SUITE_P (Cases, StandaloneWindowPlacement, ::testing::ValuesIn (placementCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

/** The desktop seen through a scale for as long as it lives. */
struct ScopedDesktopScale
{
    explicit ScopedDesktopScale (float scale) { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
    ~ScopedDesktopScale() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
};

//==============================================================================
/** JUCE's standalone window, as the application opens it, on the virtual
    display (1920 x 1200) seen through a desktop scale: 1.5 leaves 1280 x 800
    to the window, 2 leaves 960 x 600. The wrapper's settings live in memory. */
struct OpenedStandaloneWindow
{
    explicit OpenedStandaloneWindow (float desktopScale, std::optional<juce::Point<int>> savedPosition = {})
        : scale (desktopScale)
    {
        if (savedPosition.has_value())
        {
            settings.setValue ("windowX", savedPosition->x);
            settings.setValue ("windowY", savedPosition->y);
        }

        // JUCE's window centres itself on the primary display, which it
        // takes to exist: a test on a desktop without one fails here.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            ADD_FAILURE() << "JUCE sees no display";
            return;
        }

        window = std::make_unique<juce::StandaloneFilterWindow> ("VELMORA", juce::Colours::black, &settings, false);
        window->setVisible (true);
    }

    ~OpenedStandaloneWindow()
    {
        window.reset();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    juce::AudioProcessorEditor& editor() const { return *window->getAudioProcessor()->getActiveEditor(); }

    static juce::Rectangle<int> userArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    /** Resizes the window as a drag of its bottom right corner to this size does. */
    void dragCornerTo (int width, int height)
    {
        window->getConstrainer()->setBoundsForComponent (window.get(), window->getBounds().withSize (width, height),
                                                         false, false, true, true);
    }

    /** Resizes the window as a drag of its top left corner to this point does. */
    void dragTopLeftCornerTo (juce::Point<int> corner)
    {
        window->getConstrainer()->setBoundsForComponent (window.get(), window->getBounds().withLeft (corner.x).withTop (corner.y),
                                                         true, true, false, false);
    }

    ScopedDesktopScale scale;
    juce::PropertySet settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};

/** How the editor's size along one side comes out of the display. */
enum class Side
{
    keepsDefault,    // the default window fits
    fillsUserArea,   // the window is as long as the user area
    atMinimum        // the user area is shorter than the minimum window
};

struct DesktopCase
{
    const char* name;
    float scale;
    Side width, height;
};

const DesktopCase desktopCases[] {
    { "scale1", 1.0f, Side::keepsDefault, Side::keepsDefault },     // 1920 x 1200
    { "scale1_25", 1.25f, Side::keepsDefault, Side::fillsUserArea }, // 1536 x 960
    { "scale1_5", 1.5f, Side::fillsUserArea, Side::fillsUserArea },  // 1280 x 800
    { "scale2", 2.0f, Side::atMinimum, Side::atMinimum },            // 960 x 600
};

void expectSide (Side side, int editorLength, int windowLength, int userLength, int defaultLength, int minimumLength)
{
    switch (side)
    {
        case Side::keepsDefault:  EXPECT_EQ (editorLength, defaultLength); break;
        case Side::fillsUserArea: EXPECT_EQ (windowLength, userLength); break;
        case Side::atMinimum:     EXPECT_EQ (editorLength, minimumLength); break;
    }
}

/** The window's title bar and the editor's header are on the user area; the
    whole window is, where the user area has room for its minimum. */
void expectOnUserArea (const juce::Component& window, const juce::Component& editor, juce::Rectangle<int> userArea)
{
    const auto bounds = window.getScreenBounds();
    EXPECT_TRUE (userArea.contains (bounds.getTopLeft())) << bounds.toString() << " on " << userArea.toString();
    EXPECT_TRUE (userArea.contains (editor.getScreenBounds().getTopLeft())) << editor.getScreenBounds().toString();

    if (window.getWidth() - editor.getWidth() + minimumEditor.width <= userArea.getWidth())
    {
        EXPECT_LE (bounds.getRight(), userArea.getRight()) << bounds.toString() << " on " << userArea.toString();
    }

    if (window.getHeight() - editor.getHeight() + minimumEditor.height <= userArea.getHeight())
    {
        EXPECT_LE (bounds.getBottom(), userArea.getBottom()) << bounds.toString() << " on " << userArea.toString();
    }
}

class StandaloneWindowOnDesktop : public ::testing::TestWithParam<DesktopCase> {};

TEST_P (StandaloneWindowOnDesktop, OpensOnTheUserAreaAtTheLargestSizeThatFits)
{
    const auto& c = GetParam();
    OpenedStandaloneWindow opened (c.scale);
    ASSERT_NE (opened.window, nullptr);
    const auto& window = *opened.window;
    const auto& editor = opened.editor();
    const auto userArea = OpenedStandaloneWindow::userArea();

    expectOnUserArea (window, editor, userArea);
    expectSide (c.width, editor.getWidth(), window.getWidth(), userArea.getWidth(), defaultEditor.width, minimumEditor.width);
    expectSide (c.height, editor.getHeight(), window.getHeight(), userArea.getHeight(), defaultEditor.height, minimumEditor.height);
}

TEST_P (StandaloneWindowOnDesktop, ResizingStopsAtTheUserAreaAndAtTheMinimum)
{
    const auto& c = GetParam();
    OpenedStandaloneWindow opened (c.scale);
    ASSERT_NE (opened.window, nullptr);
    const auto& editor = opened.editor();
    const auto userArea = OpenedStandaloneWindow::userArea();

    opened.dragCornerTo (4000, 4000);
    expectOnUserArea (*opened.window, editor, userArea);
    EXPECT_LE (editor.getWidth(), maximumEditor.width);
    EXPECT_LE (editor.getHeight(), maximumEditor.height);
    EXPECT_GE (editor.getWidth(), minimumEditor.width);
    EXPECT_GE (editor.getHeight(), minimumEditor.height);

    opened.dragCornerTo (100, 100);
    EXPECT_EQ (editor.getWidth(), minimumEditor.width);
    EXPECT_EQ (editor.getHeight(), minimumEditor.height);

    opened.dragTopLeftCornerTo (userArea.getTopLeft() - juce::Point<int> (3000, 3000));
    expectOnUserArea (*opened.window, editor, userArea);
    EXPECT_LE (editor.getWidth(), maximumEditor.width);
    EXPECT_LE (editor.getHeight(), maximumEditor.height);
}

TEST_P (StandaloneWindowOnDesktop, ASavedPositionOffTheDisplayComesBack)
{
    const auto& c = GetParam();

    for (const auto saved : { juce::Point<int> (-3000, 5000), juce::Point<int> (6000, -4000), juce::Point<int> (1900, 1190) })
    {
        SCOPED_TRACE (saved.toString());
        OpenedStandaloneWindow opened (c.scale, saved);
        ASSERT_NE (opened.window, nullptr);
        expectOnUserArea (*opened.window, opened.editor(), OpenedStandaloneWindow::userArea());
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, StandaloneWindowOnDesktop, ::testing::ValuesIn (desktopCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// The application's window takes the keyboard focus itself when the system
// first focuses it: the editor's keys must work from there, with no click.
TEST (StandaloneWindowKeys, TheEditorsKeysWorkFromTheFirstOpen)
{
    OpenedStandaloneWindow opened (1.0f);
    ASSERT_NE (opened.window, nullptr);
    ASSERT_TRUE (editor_testing::focusAsTheSystemDoes (*opened.window));
    editor_testing::expectTheEditorsKeysWork (dynamic_cast<TovakAudioProcessorEditor&> (opened.editor()));
}

TEST (PluginEditorInAHostWindow, KeepsItsSizeAndLimitsOnASmallDisplay)
{
    const ScopedDesktopScale scale (2.0f);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    TovakAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.prepareToPlay (48000.0, 512);

    TovakAudioProcessorEditor editor (processor);
    juce::DocumentWindow window ("host", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned (&editor, true);
    window.setTopLeftPosition (-200, -200);
    window.setVisible (true);

    EXPECT_EQ (editor.getWidth(), defaultEditor.width);
    EXPECT_EQ (editor.getHeight(), defaultEditor.height);
    EXPECT_EQ (window.getPosition(), juce::Point<int> (-200, -200));

    const auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), minimumEditor.width);
    EXPECT_EQ (constrainer->getMinimumHeight(), minimumEditor.height);
    EXPECT_EQ (constrainer->getMaximumWidth(), maximumEditor.width);
    EXPECT_EQ (constrainer->getMaximumHeight(), maximumEditor.height);
}
} // namespace
