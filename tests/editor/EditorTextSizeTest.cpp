// Every button and box text of the editor, the DNA Lab's included, at sizes
// from the smallest up and in both languages: each line of a text drawn as
// one line, and capitals at least 7 pixels tall.

#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/panels/DnaLabTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
/** What a laid-out text shows: its lines, its lowest capital letter, and
    whether every word stayed on one line. */
struct DrawnText
{
    int lines = 0;
    float lowestCapital = 1000.0f;
    bool wordsWhole = true;
};

DrawnText measure (juce::GlyphArrangement glyphs)
{
    DrawnText drawn;
    std::set<int> baselines;
    int wordBaseline = -1;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        const auto baseline = juce::roundToInt (glyph.getBaselineY() * 10.0f);
        const auto c = glyph.getCharacter();

        if (glyph.isWhitespace())
        {
            wordBaseline = -1;
            continue;
        }

        baselines.insert (baseline);

        if (wordBaseline >= 0 && wordBaseline != baseline)
            drawn.wordsWhole = false;

        wordBaseline = baseline;

        // Capitals without accents, descenders or round overshoot.
        if (juce::String ("EFHIKLMNTVWXYZ").containsChar (c))
        {
            juce::Path outline;
            glyph.createPath (outline);
            drawn.lowestCapital = std::min (drawn.lowestCapital, outline.getBounds().getHeight());
        }
    }

    drawn.lines = (int) baselines.size();
    return drawn;
}

/** A button's text as the look-and-feel lays it out in the button. */
DrawnText measureButton (const juce::TextButton& button, const juce::String& text)
{
    const auto area = juce::Rectangle<int> (8, 8, std::max (button.getWidth() - 16, 0), std::max (button.getHeight() - 16, 0));
    return measure (TovakLookAndFeel::layOutButtonText (text, area.toFloat()).glyphs);
}

/** A combo box item as its label draws it (the label's font, border,
    justification, squeeze and as many lines as its height holds). */
DrawnText measureComboItem (juce::ComboBox& box, const juce::String& text)
{
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));

    if (label == nullptr)
        return {};

    const auto font = label->getFont();
    const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
    const auto lines = std::max (1, (int) (area.getHeight() / std::max (font.getHeight(), 1.0f)));

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), label->getJustificationType(),
                          lines, label->getMinimumHorizontalScale());
    return measure (glyphs);
}

/** The texts a button shows besides its present one. */
juce::StringArray otherTexts (TovakAudioProcessorEditor& editor, juce::Component& button)
{
    if (&button == &EditorTestAccess::learnButton (editor))
        return { "START LEARN / 30 SECONDS", "PROFILE CAPTURED", "LEARNING / 27s", "APRENDENDO / 27s", "LEARN TONE - 30s", "APRENDER TIMBRE - 30s" };

    if (&button == &EditorTestAccess::tipsButton (editor))
        return { "TIPS ON", "TIPS OFF" };

    if (&button == EditorTestAccess::snapshots (editor).getChildComponent (4))
        return { "CONFIRM / D", "CONFIRMAR / D" };

    if (&button == &AdvancedDnaComponentTestAccess::loadWavButton (EditorTestAccess::dnaLab (editor)))
        return { "IR LOADED", "IR CARREGADO" };

    return {};
}

void collect (juce::Component& parent, std::vector<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::TextButton*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            found.push_back (child);
        else
            collect (*child, found);
    }
}

void expectReadable (TovakAudioProcessorEditor& editor, const juce::String& where)
{
    std::vector<juce::Component*> controls;
    collect (editor, controls);
    ASSERT_GT (controls.size(), 30u);

    const auto check = [&where, &editor] (const juce::Component& control, const juce::String& text, const DrawnText& drawn)
    {
        const auto isSlot = control.getParentComponent() == &EditorTestAccess::snapshots (editor) && text.containsChar ('\n');
        const auto textLines = juce::StringArray::fromLines (text).size();
        const auto what = where + ": \"" + text + "\" in " + control.getBounds().toString();

        // Each line of a text stays one line, except that a slot's name,
        // under its letter, goes on between words in a narrow slot.
        if (isSlot)
            EXPECT_GE (drawn.lines, textLines) << what;
        else
            EXPECT_EQ (drawn.lines, textLines) << what;

        EXPECT_TRUE (drawn.wordsWhole) << what;

        if (drawn.lowestCapital < 1000.0f)
        {
            EXPECT_GE (drawn.lowestCapital, TovakLookAndFeel::minimumCapitalHeight - 0.01f) << what;
        }
    };

    for (auto* control : controls)
    {
        if (control->getBounds().isEmpty())
            continue;

        if (auto* button = dynamic_cast<juce::TextButton*> (control))
        {
            auto texts = otherTexts (editor, *button);
            texts.add (button->getButtonText());

            for (const auto& text : texts)
                check (*button, text, measureButton (*button, text));
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        {
            for (int i = 0; i < box->getNumItems(); ++i)
                check (*box, box->getItemText (i), measureComboItem (*box, box->getItemText (i)));
        }
    }
}

const juce::Point<int> textSizes[] { { 1060, 720 }, { 1060, 1180 }, { 1800, 720 }, { 1200, 800 },
                                     { 1380, 900 }, { 1550, 1000 }, { 1800, 1180 } };
} // namespace

TEST (EditorTexts, ReadableOnTheirOwnLinesAtEverySizeInBothLanguages)
{
    for (const auto size : textSizes)
    {
        for (const auto* stored : { "en", "pt-BR" })
        {
            editor_testing::ShownEditor shown (stored);
            auto& editor = *shown.editor;
            editor.setSize (size.x, size.y);
            expectReadable (editor, size.toString() + " " + stored);

            // The header follows a language switch without a resize.
            editor.setUiLanguage (juce::String (stored) == "en" ? 1 : 0, false);
            expectReadable (editor, size.toString() + " switched from " + stored);
        }
    }
}
