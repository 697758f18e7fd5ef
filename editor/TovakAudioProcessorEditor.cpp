/*
 * Builds the plugin's editor. It applies the stored language before any member composes a text,
 * creates the panels and header controls, routes the preset question and write-failure report to
 * asynchronous message boxes, and starts a 33 ms timer. resized scales every size by UiMetrics and
 * splits the padded width into header, body, bottom row and footer, with the DNA Lab laid over
 * body and bottom row; layOutHeaderControls widens the header controls to fit their texts. Each
 * tick is skipped while the window is hidden or minimised. Otherwise it syncs the tips setting
 * from the state, steps the help-bubble tracker, and refreshes either the DNA Lab or the main
 * panels.
 */
#include "editor/TovakAudioProcessorEditor.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/Palette.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/EditorTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"

#include <algorithm>
#include <limits>

namespace
{
/** The margin between the window's edge and its panels. */
int windowPadding (const UiMetrics& m)
{
    // Example: a spacing of 20 gives a padding of 11 px.
    return juce::roundToInt (0.55f * m.spacing);
}
} // namespace

namespace
{
/** Sets the process-wide language from the stored "uiLanguage" before any
    member composes a text, so that every text built during construction (the
    panels' own help texts included) is in the stored language. */
TovakAudioProcessor& applyStoredLanguage (TovakAudioProcessor& processor)
{
    // Defaults to "en" when the property is absent; a non-string value is passed on as an empty
    // string.
    const auto stored = processor.getValueTreeState().state.getProperty (StateKeys::uiLanguage, "en");
    UiLanguage = uiLanguageFromStoredValue (stored.isString() ? stored.toString() : juce::String());
    // Returning the processor lets this run inside the base-class initialiser, which runs before
    // any member is constructed.
    return processor;
}

TovakAudioProcessorEditor::PointerSample readDesktopPointer (const juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto& sources = desktop.getMouseSources();
    // A mouse counts only when the component under it is the editor or one of its descendants, so
    // components in other windows don't count.
    const auto overEditor = std::any_of (sources.begin(), sources.end(), [&editor] (const juce::MouseInputSource& source)
    {
        const auto* under = source.getComponentUnderMouse();
        return under != nullptr && (under == &editor || editor.isParentOf (under));
    });

    TovakAudioProcessorEditor::PointerSample sample;
    sample.touch = desktop.getMainMouseSource().isTouch();
    sample.nowMs = juce::Time::getMillisecondCounter();
    const auto buttons = overEditor ? juce::ModifierKeys::getCurrentModifiersRealtime() : juce::ModifierKeys::currentModifiers;
    sample.anyButtonDown = buttons.isLeftButtonDown() || buttons.isRightButtonDown() || buttons.isMiddleButtonDown();
    sample.screenPosition = overEditor ? desktop.getMousePosition()
                                       : juce::Point<int> (std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::min() / 4);
    return sample;
}
} // namespace

TovakAudioProcessorEditor::TovakAudioProcessorEditor (TovakAudioProcessor& p)
    : juce::AudioProcessorEditor (applyStoredLanguage (p)),
      readPointer ([this] { return readDesktopPointer (*this); }),
      audioProcessor (p),
      topNavigation (p),
      bassVision (p),
      vaskifyCore (p),
      instrumentProfile (p),
      tuner (p),
      soundControlsSection (editor_texts::soundControlsTitle(), Palette::accent),
      engineSelector (p),
      cognitiveSnapshots (p),
      advancedPanel (p),
      footer (p)
{
    // The bubble lets clicks through, so controls under it still receive them.
    tooltipOverlay.setInterceptsMouseClicks (false, false);
    tooltipOverlay.setOpaque (true);
    tooltipOverlay.setVisible (false);

    askToReplacePreset = [this] (const juce::String& question, std::function<void (bool)> answer)
    {
        // showOkCancelBox reports 1 for OK and 0 for Cancel, so the answer is true only for OK.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "VELMORA", question, {}, {}, this,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
    };

    reportPresetWriteFailure = [this] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "VELMORA", message, {}, this);
    };

    setLookAndFeel (&editorLookAndFeel);
    setWantsKeyboardFocus (true);
    setOpaque (true);

    for (auto* panel : std::initializer_list<juce::Component*> { &topNavigation, &bassVision, &vaskifyCore, &instrumentProfile, &tuner,
                                                                  &soundControlsSection, &engineSelector, &cognitiveSnapshots, &footer })
        addAndMakeVisible (panel);

    // The DNA Lab and the help bubble start hidden; setAdvancedPanelVisible and the tooltip
    // tracker show them.
    addChildComponent (advancedPanel);
    addChildComponent (tooltipOverlay);

    // Sized once the panels are in it: a panel laid out on its own takes its
    // own width for the window's and picks the wrong scale.
    setSize (1380, 900);
    setResizable (true, true);
    // Width 1060 to 1800, height 720 to 1180.
    setResizeLimits (1060, 720, 1800, 1180);

    // The application's window has no host to keep it on the screen.
    if (audioProcessor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        standaloneWindowFit = std::make_unique<StandaloneWindowFit> (*this);

    // Item IDs 1 to 3 in the order LIVE, SYNTH, HYBRID; the box stays hidden and carries the
    // attachment to the "mode" parameter, which maps choices by item index.
    modeBox.addItemList ({ "LIVE", "SYNTH", "HYBRID" }, 1);
    addChildComponent (modeBox);
    modeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*audioProcessor.getValueTreeState().getParameter ("mode"), modeBox);

    setUpHeaderControls();
    // Tips default to on when the property is absent; store is false because the value was just
    // read from the state.
    setTooltipsEnabled (audioProcessor.getValueTreeState().state.getProperty (StateKeys::uiTooltipsEnabled, true), false);
    setUpModeButtons();

    for (int j = 0; j < 6; ++j)
        setUpMacroKnob (j);

    setUpLearnButton();
    setUpPanelCallbacks();

    setAdvancedPanelVisible (false);
    // Runs after every control is set up, so each one gets its label in the current language.
    setUiLanguage (UiLanguage, false);

    // The reference point for the first tick's dt.
    lastTimerMs = juce::Time::getMillisecondCounterHiRes();
    // About 30 ticks per second.
    startTimer (33);
}

TovakAudioProcessorEditor::~TovakAudioProcessorEditor()
{
    // Detached before the members are destroyed, so the look and feel is not deleted while the
    // editor and its children still use it.
    setLookAndFeel (nullptr);
}

void TovakAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Opaque: drawing it back is a copy, not a blend.
    background.draw (g, getLocalBounds().toFloat(), juce::Image::RGB, {}, [this] (juce::Graphics& lg) { paintBackground (lg); });
}

void TovakAudioProcessorEditor::resized()
{
    const auto m = UiMetrics::forEditorBounds (getLocalBounds());
    const auto s = m.scale;
    // Scales a design size: with a scale of 1.2, r (106) gives 127 px.
    const auto r = [s] (float k) { return juce::roundToInt (k * s); };

    const auto P = windowPadding (m);
    const auto G = juce::roundToInt (0.65f * m.gap);
    auto area = getLocalBounds().reduced (P);
    // Proportional widths use the padded width A, not the full window.
    const auto A = (float) area.getWidth();

    topNavigation.setBounds (area.removeFromTop (r (106)));
    layOutHeaderControls();

    // Body, bottom row and footer; the DNA Lab covers body, gap and bottom row.
    area.removeFromTop (G);
    footer.setBounds (area.removeFromBottom (r (48)));
    area.removeFromBottom (G);
    // Captured before the bottom row is cut off, so the DNA Lab covers body, gap and bottom row.
    const auto advancedArea = area;

    auto bottom = area.removeFromBottom (r (248));
    area.removeFromBottom (G);
    auto body = area;

    // Example: A = 1350 gives the analysis view 365 px.
    bassVision.setBounds (body.removeFromLeft (juce::roundToInt (0.27f * A)));
    body.removeFromLeft (G);
    auto column = body.removeFromRight (juce::roundToInt (0.34f * (float) body.getWidth()));
    body.removeFromRight (G);
    vaskifyCore.setBounds (body);

    tuner.setBounds (column.removeFromBottom (r (94)));
    column.removeFromBottom (G);
    instrumentProfile.setBounds (column);
    // The profile already took the whole column, so the learn button lies over the profile's lower
    // 72 scaled px.
    learnButton.setBounds (column.removeFromBottom (r (72)).reduced (r (13), r (14)));

    cognitiveSnapshots.setBounds (bottom.removeFromRight (juce::roundToInt (0.31f * A)));
    bottom.removeFromRight (G);
    soundControlsSection.setBounds (bottom);

    auto sectionInner = bottom.reduced (r (14));
    sectionInner.removeFromTop (r (37));
    engineSelector.setBounds (sectionInner.removeFromTop (r (54)));
    sectionInner.removeFromTop (r (5));
    auto labels = sectionInner.removeFromTop (r (19));
    auto knobs = sectionInner;
    const auto columnWidth = sectionInner.getWidth() / 6;

    for (int i = 0; i < 6; ++i)
    {
        // The last column takes what is left: a width of 1001 gives five columns of 166 and a last
        // one of 171.
        const auto w = i == 5 ? labels.getWidth() : columnWidth;
        macroLabels[i].setBounds (labels.removeFromLeft (w));
        macroKnobs[i].setBounds (knobs.removeFromLeft (w).reduced (r (2)));
    }

    advancedPanel.setBounds (advancedArea);

    // Raised over the panels only while shown; toFront (true) also gives it the keyboard focus.
    if (advancedPanelVisible)
        advancedPanel.toFront (true);

    // The bubble stays above every panel, the DNA Lab included.
    tooltipOverlay.toFront (false);
}

void TovakAudioProcessorEditor::layOutHeaderControls()
{
    const auto m = UiMetrics::forEditorBounds (getLocalBounds());
    const auto r = [s = m.scale] (float k) { return juce::roundToInt (k * s); };
    // The same padded width that resized uses, so the header proportions match the body's.
    const auto A = (float) getLocalBounds().reduced (windowPadding (m)).getWidth();

    // The top bar draws its own logo in the left part of the strip.
    auto inner = topNavigation.getBounds().reduced (r (12));
    inner.removeFromLeft (juce::roundToInt (0.29f * A));

    // Each control keeps its slice unless its text needs more; the scene box
    // gives up its spare width first, then the strip widens into the mode
    // buttons' room (their texts need far less than they have).
    const auto slice = [&r] (float width, float inset, int neededWidth) { return std::max (r (width), neededWidth + 2 * r (inset)); };
    const auto tipsWidth = slice (82, 4, std::max (TovakLookAndFeel::buttonWidthForText ("TIPS ON"), TovakLookAndFeel::buttonWidthForText ("TIPS OFF")));
    const auto languageWidth = slice (72, 3, editorLookAndFeel.comboBoxWidthForItems (languageBox));
    const auto loadWidth = slice (52, 3, TovakLookAndFeel::buttonWidthForText (loadButton.getButtonText()));
    const auto saveWidth = slice (52, 3, TovakLookAndFeel::buttonWidthForText (saveButton.getButtonText()));
    // The scene box's text width only adds to the strip's needed width; its bounds take whatever
    // is left of right.
    const auto sceneWidth = editorLookAndFeel.comboBoxWidthForItems (sceneBox) + 2 * r (5);
    const auto needed = tipsWidth + languageWidth + loadWidth + saveWidth + sceneWidth + 2 * r (5) + 2 * r (4);

    // At least 34% of A, or more when the texts need it; mid keeps what remains for the mode
    // buttons.
    auto right = inner.removeFromRight (std::max (juce::roundToInt (0.34f * A), needed));
    auto mid = inner;

    const auto headerSlice = [&right, &r] (int width, float horizontalInset)
    {
        return right.removeFromRight (width).reduced (r (horizontalInset), r (22));
    };

    tipsButton.setBounds (headerSlice (tipsWidth, 4));
    right.removeFromRight (r (5));
    languageBox.setBounds (headerSlice (languageWidth, 3));
    right.removeFromRight (r (5));
    loadButton.setBounds (headerSlice (loadWidth, 3));
    right.removeFromRight (r (4));
    saveButton.setBounds (headerSlice (saveWidth, 3));
    right.removeFromRight (r (4));
    sceneBox.setBounds (right.reduced (r (5), r (22)));

    mid = mid.reduced (r (6), r (9));
    const auto half = mid.getWidth() / 2;
    modeButtons[0].setBounds (mid.removeFromLeft (half).reduced (r (3)));
    modeButtons[1].setBounds (mid.removeFromLeft (half).reduced (r (3)));
    // The third mode button gets empty bounds, so the header shows only the first two.
    modeButtons[2].setBounds ({});
}

void TovakAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    const auto W = getWidth();
    const auto H = getHeight();

    // A diagonal gradient from the top-left corner to the bottom-right, with a darker stop at 34%.
    juce::ColourGradient gradient (juce::Colour (0xff151b22), 0.0f, 0.0f, Palette::background, (float) W, (float) H, false);
    gradient.addColour (0.34, juce::Colour (0xff0d1218));
    g.setGradientFill (gradient);
    g.fillAll();

    const auto full = juce::Rectangle<float> (0.0f, 0.0f, (float) W, (float) H);
    drawGrainTexture (g, full, 0.42f);

    const auto s = UiMetrics::forEditorBounds ({ 0, 0, W, H }).scale;
    const auto inset = [&full] (float amount)
    {
        // Each inset is capped at half the width or height, so a tiny window never gets a negative
        // size.
        return full.reduced (juce::jmin (amount, full.getWidth() * 0.5f), juce::jmin (amount, full.getHeight() * 0.5f));
    };

    drawBevelFrame (g, inset (4.0f * s), 14.0f * s, 2.0f * s, Palette::muted, Palette::frameDark);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (inset (8.0f * s), 11.0f * s, 2.0f * s);
}

void TovakAudioProcessorEditor::refreshKnobGlow()
{
    // The glow's alphas and widths move by under one colour level per 0.01
    // of the level; smaller moves keep the glow the knobs show.
    constexpr float visibleStep = 0.01f;
    // Maps -60 dB to 0 and 0 dB to 1, clamped; for example -30 dB gives 0.5.
    const auto level = juce::jlimit (0.0f, 1.0f, (audioProcessor.inputLevelDb.load() + 60.0f) / 60.0f);
    const auto shown = editorLookAndFeel.inputLevel;

    // Skips the repaint for moves under 0.01, unless the level crossed the glow threshold; a
    // crossing always repaints, however small.
    if (std::abs (level - shown) < visibleStep && (level > TovakLookAndFeel::glowThreshold) == (shown > TovakLookAndFeel::glowThreshold))
        return;

    editorLookAndFeel.inputLevel = level;

    // Repaints only each knob's level area, not the whole knob.
    for (auto& knob : macroKnobs)
        knob.repaint (editorLookAndFeel.levelArea (knob));
}

bool TovakAudioProcessorEditor::showsOnScreen()
{
    // The editor and each of its parents must be visible.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    const auto* peer = getPeer();

    if (peer == nullptr)
        return false;

    constexpr juce::uint32 minimisedCheckMs = 500;
    const auto now = juce::Time::getMillisecondCounter();

    // Asks the window system again when the peer changed or 500 ms passed; unsigned subtraction
    // stays right when the millisecond counter wraps.
    if (peer != minimisedCheckedPeer || now - minimisedCheckedMs >= minimisedCheckMs)
    {
        minimised = peer->isMinimised();
        minimisedCheckedPeer = peer;
        minimisedCheckedMs = now;
    }

    return ! minimised;
}

void TovakAudioProcessorEditor::timerCallback()
{
    if (! showsOnScreen())
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // While the window was hidden, ticks returned before updating lastTimerMs, so the next gap can
    // be long; the clamp caps it, and 2 s hidden gives a dt of 0.1.
    const auto dt = juce::jlimit (0.0, 0.1, (now - lastTimerMs) / 1000.0);
    lastTimerMs = now;

    // Read on every tick so that a change made elsewhere in the state shows here; the current
    // value is the default, so an absent property changes nothing.
    const auto storedTips = (bool) audioProcessor.getValueTreeState().state.getProperty (StateKeys::uiTooltipsEnabled, tooltipsEnabled);

    if (storedTips != tooltipsEnabled)
        setTooltipsEnabled (storedTips, false);

    updateTooltipOverlay();
    footer.refresh();

    if (advancedPanelVisible)
    {
        // While the DNA Lab covers the body, only its module states refresh, and the panels under
        // it wait.
        advancedPanel.refreshModuleStates();
    }
    else
    {
        bassVision.updateFromProcessor();
        vaskifyCore.tick ((float) dt);
        instrumentProfile.refresh();
        tuner.syncFromState();
        engineSelector.refresh();
        cognitiveSnapshots.refreshSlots();
        refreshKnobGlow();
    }

    // The mode and learn buttons refresh in both cases.
    refreshModeButtons();
    refreshLearnButton();
}
