// A language switch against a fresh editor: after switching, every text, item
// and help text of every component of the window, and every drawn pixel, is
// what a new editor opened in that language shows.

#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

using Access = EditorTestAccess;

namespace
{
/** One line per text a component holds, named by the component's place in the tree. */
void describeTexts (juce::Component& component, const juce::String& path, juce::StringArray& lines)
{
    // Each line begins with the component's path in the tree, so the two walks line up only when
    // both trees hold the same components in the same order.
    const auto add = [&] (const char* what, const juce::String& text) { lines.add (path + " " + what + ": " + text.quoted()); };

    // These checks are not exclusive: a component that is both a button and a tooltip client, for
    // example, gives one line for each.
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        add ("button text", button->getButtonText());

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        add ("label text", label->getText());

    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
    {
        // Item IDs are recorded with the texts, so a renumbered or reordered list differs even
        // when its words match.
        for (int i = 0; i < box->getNumItems(); ++i)
            add ("item", juce::String (box->getItemId (i)) + " " + box->getItemText (i));

        add ("selected text", box->getText());
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        add ("suffix", slider->getTextValueSuffix());
        // This is the text the slider would show for its present value, so any formatting that
        // follows the language is compared too.
        add ("value text", slider->getTextFromValue (slider->getValue()));
    }

    if (auto* section = dynamic_cast<PremiumSectionComponent*> (&component))
        add ("title", section->title);

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        add ("help", client->getTooltip());

    for (int i = 0; i < component.getNumChildComponents(); ++i)
    {
        auto* child = component.getChildComponent (i);
        // The child's index and dynamic type name extend the path, giving paths such as
        // "editor/2:<type>/0:<type>"; typeid on the dereferenced child names its most derived
        // type.
        describeTexts (*child, path + "/" + juce::String (i) + ":" + typeid (*child).name(), lines);
    }
}

juce::StringArray textsOf (TovakAudioProcessorEditor& editor)
{
    juce::StringArray lines;
    describeTexts (editor, "editor", lines);
    return lines;
}

juce::Image snapshotOf (TovakAudioProcessorEditor& editor)
{
    // The snapshot includes children, at scale 1, and is converted to ARGB so that both editors'
    // images are compared in one pixel format.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f)
                 .convertedToFormat (juce::Image::ARGB);
}

/** The lines of 'actual' that differ from 'expected', side by side. */
juce::String differences (const juce::StringArray& actual, const juce::StringArray& expected)
{
    juce::String report;

    // The loop runs to the longer list, and StringArray's operator[] gives an empty string past
    // the end, so an extra line is shown against an empty one.
    for (int i = 0; i < std::max (actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i])
            report << "\n  switched: " << actual[i] << "\n  fresh:    " << expected[i];

    return report;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    // Only a's width and height are walked.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

struct SwitchCase
{
    int from, to;
    const char* name;
};

class LanguageSwitch : public ::testing::TestWithParam<SwitchCase>
{
protected:
    // UiLanguage is a global that both editors read; putting it back to 0 after each case keeps
    // later tests from starting in the language this one left.
    ~LanguageSwitch() override { UiLanguage = 0; }
};

TEST_P (LanguageSwitch, LeavesTheWindowAsAFreshEditorInTheNewLanguage)
{
    const auto [from, to, name] = GetParam();
    const auto processor = testing_helpers::makePrepared (48000.0, 512);
    // This sets the first editor's starting language: 1 stores "pt-BR" and any other value stores
    // "en".
    processor->getValueTreeState().state.setProperty ("uiLanguage", from == 1 ? "pt-BR" : "en", nullptr);

    TovakAudioProcessorEditor switched (*processor);
    const auto beforeSwitch = textsOf (switched);

    // The player's path: the language box, which stores the choice.
    Access::languageBox (switched).setSelectedId (to + 1, juce::sendNotificationSync);
    // Combo IDs are one above the language index, so to = 1 selects ID 2. The selection is
    // expected to write the global at once.
    ASSERT_EQ (UiLanguage, to);

    // The fresh editor is built after the switch, from the same processor, so it opens in the
    // language just chosen; the next check shows that building it left the global unchanged.
    TovakAudioProcessorEditor fresh (*processor);
    ASSERT_EQ (UiLanguage, to);

    const auto switchedTexts = textsOf (switched);
    const auto freshTexts = textsOf (fresh);
    ASSERT_GT (freshTexts.size(), 200) << "the walk reaches the panels' controls";
    EXPECT_NE (beforeSwitch, switchedTexts) << "the walk reads texts that change with the language";
    EXPECT_EQ (switchedTexts, freshTexts) << differences (switchedTexts, freshTexts);

    const auto switchedImage = snapshotOf (switched);
    const auto freshImage = snapshotOf (fresh);
    EXPECT_EQ (differingPixels (switchedImage, freshImage), 0) << "whatever the panels draw follows the switch";
    // The image is written whatever the outcome, one file per direction, named after the case.
    render_helpers::writePng (switchedImage, juce::String ("language_switch_") + name + ".png");

    // The DNA Lab shown over the body.
    switched.setAdvancedPanelVisible (true);
    // Both editors show the lab before their trees are walked again, because showing it changes
    // what the walk reaches.
    fresh.setAdvancedPanelVisible (true);
    const auto switchedLab = textsOf (switched);
    const auto freshLab = textsOf (fresh);
    EXPECT_EQ (switchedLab, freshLab) << differences (switchedLab, freshLab);

    const auto switchedLabImage = snapshotOf (switched);
    EXPECT_EQ (differingPixels (switchedLabImage, snapshotOf (fresh)), 0) << "the DNA Lab draws in the new language";
    render_helpers::writePng (switchedLabImage, juce::String ("language_switch_") + name + "_dna_lab.png");
}

INSTANTIATE_TEST_SUITE_P (BothWays, LanguageSwitch,
                          ::testing::Values (SwitchCase { 0, 1, "en_to_pt" }, SwitchCase { 1, 0, "pt_to_en" }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (LanguageSwitchHelp, TheTimbreKnobExplainsItselfInPortuguese)
{
    editor_testing::ShownEditor shown ("en");
    // ID 2 is index 1, Portuguese, chosen after the editor has been shown in English.
    Access::languageBox (*shown.editor).setSelectedId (2, juce::sendNotificationSync);

    // Resting on the knob shows its help in the bubble.
    auto& knob = Access::knob (*shown.editor, 0);
    shown.restOn (knob, 1000);
    const auto& bubble = Access::bubble (*shown.editor);
    ASSERT_TRUE (bubble.isVisible());
    // fromUTF8 is used because the expected text contains accented letters.
    EXPECT_TRUE (bubble.tipText.startsWith (juce::String::fromUTF8 ("TIMBRE / Superfície harmônica\nO QUE É: "))) << bubble.tipText;
}
} // namespace
