// The DNA Lab mounted in the editor window: opened and closed by key, its
// bounds at the editor's sizes, the editor's tick and language switch
// reaching it.

#include "editor/TovakAudioProcessorEditor.h"
#include "editor/kit/Palette.h"
#include "tests/TestHelpers.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/DnaLabTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using DnaAccess = AdvancedDnaComponentTestAccess;
using dnalab_testing::allParameterValues;
using render_helpers::ScopedUiLanguage;
using testing_helpers::getRaw;
using testing_helpers::setRaw;

namespace
{
template <typename ComponentType>
ComponentType& findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return *found;

    throw std::runtime_error ("child not found");
}

/** A key press as JUCE delivers it: to the first component, then up its
    parents until one takes it. Returns whether one did. */
bool deliverKey (juce::Component& first, const juce::KeyPress& key)
{
    for (auto* target = &first; target != nullptr; target = target->getParentComponent())
        if (target->keyPressed (key))
            return true;

    return false;
}

const juce::KeyPress ctrlD ('d', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress escape (juce::KeyPress::escapeKey);
const juce::KeyPress shiftEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);

struct DnaLabInEditor : ::testing::Test
{
    ScopedUiLanguage english { 0 };
    TovakAudioProcessor processor;
    TovakAudioProcessorEditor editor { processor };
    AdvancedDnaComponent& panel = findChild<AdvancedDnaComponent> (editor);
};

TEST_F (DnaLabInEditor, CtrlDOpensAndClosesThePanel)
{
    EXPECT_FALSE (panel.isVisible());

    EXPECT_TRUE (deliverKey (editor, ctrlD));
    EXPECT_TRUE (panel.isVisible());

    // With the panel open the key reaches it first and passes on to the editor.
    EXPECT_TRUE (deliverKey (panel, juce::KeyPress ('D', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (DnaLabInEditor, EscapeClosesWithOrWithoutShiftAndChangesNothing)
{
    for (const auto& key : { escape, shiftEscape })
    {
        deliverKey (editor, ctrlD);
        ASSERT_TRUE (panel.isVisible());
        const auto before = allParameterValues (processor);

        EXPECT_TRUE (deliverKey (panel, key));

        EXPECT_FALSE (panel.isVisible());
        EXPECT_EQ (allParameterValues (processor), before);
    }
}

TEST_F (DnaLabInEditor, AfterEscapeReturnRecallsNothing)
{
    processor.captureCognitiveSnapshot (0);
    setRaw (processor, "driveMix", 0.11f);
    deliverKey (editor, ctrlD);
    deliverKey (panel, escape);
    const auto before = allParameterValues (processor);

    // Closed, the editor hands key presses to the snapshot panel.
    deliverKey (findChild<CognitiveSnapshotComponent> (editor), returnKey);
    deliverKey (editor, returnKey);

    EXPECT_EQ (allParameterValues (processor), before);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (DnaLabInEditor, CloseButtonHidesThePanel)
{
    deliverKey (editor, ctrlD);
    dnalab_testing::click (DnaAccess::closeButton (panel));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (DnaLabInEditor, EscapeWithThePanelClosedIsNotTheEditors)
{
    EXPECT_FALSE (deliverKey (editor, escape));
}

TEST_F (DnaLabInEditor, ThePanelCoversTheBodyAtEverySize)
{
    const std::tuple<int, int, juce::Rectangle<int>> sizes[] {
        { 1060, 720, { 9, 87, 1042, 586 } },
        { 1380, 900, { 12, 112, 1356, 727 } },
        { 1800, 1180, { 15, 146, 1770, 955 } },
    };

    for (const auto& [width, height, bounds] : sizes)
    {
        editor.setSize (width, height);
        EXPECT_EQ (panel.getBounds(), bounds) << width << "x" << height;
    }
}

TEST_F (DnaLabInEditor, AutomatedModuleSwitchesRestyleTheOpenPanel)
{
    // Host automation reaches the module button through its attachment, and
    // the button's restyle follows without waiting for the editor's tick.
    deliverKey (editor, ctrlD);
    setRaw (processor, "chorusOn", 0.0f);

    EXPECT_FALSE (DnaAccess::mixKnob (panel, 3).isEnabled());
    EXPECT_EQ (DnaAccess::moduleToggle (panel, 3).findColour (juce::TextButton::textColourOffId), Palette::dimText);

    setRaw (processor, "chorusOn", 1.0f);
    EXPECT_TRUE (DnaAccess::mixKnob (panel, 3).isEnabled());
}

TEST_F (DnaLabInEditor, TheEditorsLanguageSwitchRelabelsThePanel)
{
    editor.setUiLanguage (1, false);
    EXPECT_EQ (DnaAccess::closeButton (panel).getButtonText(), "FECHAR");
    EXPECT_EQ (DnaAccess::octaveLabel (panel).getText(), "OITAVA");

    editor.setUiLanguage (0, false);
    EXPECT_EQ (DnaAccess::closeButton (panel).getButtonText(), "CLOSE");
    EXPECT_EQ (DnaAccess::cabTypeLabel (panel).getText(), "CABINET IR");
}
} // namespace
