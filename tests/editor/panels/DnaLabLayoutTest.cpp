// The DNA Lab's layout and painting: the worked example at the editor's
// initial size, the cards and controls at the editor's size limits, the
// narrow four-column module grid, the painted cards, and PNGs of the open
// panel in both languages for review.

#include "editor/kit/FontCompat.h"
#include "editor/kit/Palette.h"
#include "tests/TestHelpers.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/panels/DnaLabTestSupport.h"
#include "tests/editor/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

using DnaAccess = AdvancedDnaComponentTestAccess;
using dnalab_testing::PanelInWindow;
using render_helpers::ScopedUiLanguage;

namespace
{
using Rect = juce::Rectangle<int>;

/** A window size of the editor and the bounds it gives the DNA Lab there
    (worked out by hand from the editor's layout: padding, header, gaps and
    footer at the editor's scale). */
struct WindowCase
{
    // Only the text before the first space becomes the instantiated test's suffix ("smallest",
    // "initial", "largest"), so that first word must differ between rows.
    const char* name;
    // Editor window size handed to PanelInWindow; the width also sets the layout scale s = width /
    // 1380 used by the tests below.
    int width, height;
    // Expected panel bounds in editor coordinates, also passed to PanelInWindow as the bounds the
    // panel is placed at.
    Rect panel;
};

// Scales are about 0.768, 1.0 and 1.304 of the initial width, covering the editor's smallest,
// initial and largest sizes.
const WindowCase windowCases[] {
    { "smallest 1060x720", 1060, 720, { 9, 87, 1042, 586 } },
    { "initial 1380x900", 1380, 900, { 12, 112, 1356, 727 } },
    { "largest 1800x1180", 1800, 1180, { 15, 146, 1770, 955 } },
};

// Pairs a control with the name printed in failure messages, so an overlap report says which two
// controls collided.
struct NamedControl
{
    juce::String name;
    // Not owning: it points into the panel and is only valid while that panel is alive.
    juce::Component* component;
};

// The six controls of the header row, in no layout order; used for containment and overlap checks.
std::vector<NamedControl> headerControls (AdvancedDnaComponent& p)
{
    return { { "dnaTypeLabel", &DnaAccess::dnaTypeLabel (p) }, { "dnaTypeBox", &DnaAccess::dnaTypeBox (p) },
             { "cabTypeLabel", &DnaAccess::cabTypeLabel (p) }, { "cabTypeBox", &DnaAccess::cabTypeBox (p) },
             { "loadWavButton", &DnaAccess::loadWavButton (p) }, { "closeButton", &DnaAccess::closeButton (p) } };
}

// Three entries per module (toggle, MIX caption, knob), so the list holds 3 × numModules controls.
std::vector<NamedControl> moduleControls (AdvancedDnaComponent& p)
{
    std::vector<NamedControl> controls;

    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        // The index is cast to int for juce::String's constructor; the name only labels failures.
        controls.push_back ({ "moduleToggle " + juce::String ((int) i), &DnaAccess::moduleToggle (p, i) });
        controls.push_back ({ "mixLabel " + juce::String ((int) i), &DnaAccess::mixLabel (p, i) });
        controls.push_back ({ "mixKnob " + juce::String ((int) i), &DnaAccess::mixKnob (p, i) });
    }

    return controls;
}

// Label and slider per expert control, with the octave label and box appended last; they sit in
// the card's bottom row.
std::vector<NamedControl> expertControls (AdvancedDnaComponent& p)
{
    std::vector<NamedControl> controls;

    for (size_t j = 0; j < AdvancedDnaComponent::numExpertControls; ++j)
    {
        controls.push_back ({ "expertLabel " + juce::String ((int) j), &DnaAccess::expertLabel (p, j) });
        controls.push_back ({ "expertSlider " + juce::String ((int) j), &DnaAccess::expertSlider (p, j) });
    }

    controls.push_back ({ "octaveLabel", &DnaAccess::octaveLabel (p) });
    controls.push_back ({ "octaveBox", &DnaAccess::octaveBox (p) });
    return controls;
}

// Label and slider per EQ band, in band order.
std::vector<NamedControl> eqControls (AdvancedDnaComponent& p)
{
    std::vector<NamedControl> controls;

    for (size_t j = 0; j < AdvancedDnaComponent::numEqBands; ++j)
    {
        controls.push_back ({ "eqLabel " + juce::String ((int) j), &DnaAccess::eqLabel (p, j) });
        controls.push_back ({ "eqSlider " + juce::String ((int) j), &DnaAccess::eqSlider (p, j) });
    }

    return controls;
}

//==============================================================================
TEST (DnaLabLayout, WorkedExampleAtTheInitialEditorSize)
{
    TovakAudioProcessor processor;
    // The same window size and panel bounds as the "initial" row of windowCases.
    PanelInWindow open (processor, 1380, 900, { 12, 112, 1356, 727 });
    auto& p = open.panel;

    // The header is laid out right to left with 8 px gaps: close ends at 1344 = 1356 − 12, load
    // WAV ends at 1254, cab box at 1160, DNA box at 937; each caption sits flush against its box.
    EXPECT_EQ (DnaAccess::closeButton (p).getBounds(), Rect (1262, 19, 82, 34));
    EXPECT_EQ (DnaAccess::loadWavButton (p).getBounds(), Rect (1168, 19, 86, 34));
    EXPECT_EQ (DnaAccess::cabTypeBox (p).getBounds(), Rect (1010, 19, 150, 34));
    // Captions fill the 48 px header band from y 12, while boxes are 34 high, centred in it: 12 +
    // (48 − 34) / 2 = 19.
    EXPECT_EQ (DnaAccess::cabTypeLabel (p).getBounds(), Rect (945, 12, 65, 48));
    EXPECT_EQ (DnaAccess::dnaTypeBox (p).getBounds(), Rect (747, 19, 190, 34));
    EXPECT_EQ (DnaAccess::dnaTypeLabel (p).getBounds(), Rect (655, 12, 92, 48));

    // The modules card starts at 68 = 12 pad + 48 header + 8 gap and spans the inner width 1356 −
    // 24 = 1332.
    EXPECT_EQ (DnaAccess::modulesCard (p), juce::Rectangle<float> (12, 68, 1332, 292));
    // The lower cards start at 68 + 292 + 8 = 368 and end at 715 = 727 − 12; expert ends at 811,
    // EQ starts 8 px later at 819 and ends at 1344.
    EXPECT_EQ (DnaAccess::expertCard (p), juce::Rectangle<float> (12, 368, 799, 347));
    EXPECT_EQ (DnaAccess::eqCard (p), juce::Rectangle<float> (819, 368, 525, 347));

    // Six module columns 186 apart, each cell 176 wide; the knob is inset 2 px on each side (172)
    // and starts 2 px below the caption's bottom at 177.
    for (size_t i = 0; i < 6; ++i)
    {
        const auto dx = 186 * (int) i;
        EXPECT_EQ (DnaAccess::moduleToggle (p, i).getBounds(), Rect (29 + dx, 130, 176, 31)) << i;
        EXPECT_EQ (DnaAccess::mixLabel (p, i).getBounds(), Rect (29 + dx, 161, 176, 16)) << i;
        EXPECT_EQ (DnaAccess::mixKnob (p, i).getBounds(), Rect (31 + dx, 179, 172, 162)) << i;
    }

    // The seventh module starts at 29 + 6 × 186 = 1145 and is 182 wide, ending at 1327, so it
    // takes the 6 px remainder the others lack.
    EXPECT_EQ (DnaAccess::moduleToggle (p, 6).getBounds(), Rect (1145, 130, 182, 31));
    EXPECT_EQ (DnaAccess::mixKnob (p, 6).getBounds(), Rect (1147, 179, 178, 162));

    // Expert controls run in two columns on four rows 59 apart: even indices left (x 30, 375
    // wide), odd indices right (x 417, 376 wide).
    for (size_t row = 0; row < 4; ++row)
    {
        const auto dy = 59 * (int) row;
        EXPECT_EQ (DnaAccess::expertLabel (p, 2 * row).getBounds(), Rect (30, 428 + dy, 375, 15)) << row;
        EXPECT_EQ (DnaAccess::expertSlider (p, 2 * row).getBounds(), Rect (30, 443 + dy, 375, 40)) << row;
        EXPECT_EQ (DnaAccess::expertLabel (p, 2 * row + 1).getBounds(), Rect (417, 428 + dy, 376, 15)) << row;
    }

    // The octave row spans the expert card's inner width: caption 24..122, box 122..799.
    EXPECT_EQ (DnaAccess::octaveLabel (p).getBounds(), Rect (24, 669, 98, 34));
    EXPECT_EQ (DnaAccess::octaveBox (p).getBounds(), Rect (122, 669, 677, 34));

    // EQ bands are 100 apart and 96 wide from x 833 = 819 + 14.
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ (DnaAccess::eqLabel (p, j).getBounds(), Rect (833 + 100 * (int) j, 426, 96, 23)) << j;
        EXPECT_EQ (DnaAccess::eqSlider (p, j).getBounds(), Rect (833 + 100 * (int) j, 449, 96, 254)) << j;
    }

    // The fifth band is 1 px wider, ending at 1330 = 1344 − 14, taking the remainder.
    EXPECT_EQ (DnaAccess::eqSlider (p, 4).getBounds(), Rect (1233, 449, 97, 254));
}

//==============================================================================
void expectInside (const std::vector<NamedControl>& controls, Rect area, const juce::String& where)
{
    // Each control must be non-empty and lie wholly inside area; where names the region in the
    // message.
    for (const auto& c : controls)
    {
        const auto b = c.component->getBounds();
        EXPECT_FALSE (b.isEmpty()) << c.name;
        EXPECT_TRUE (area.contains (b)) << c.name << " " << b.toString() << " outside " << where << " " << area.toString();
    }
}

class DnaLabAtEditorSize : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (DnaLabAtEditorSize, CardsAndControlsFitWithoutOverlapping)
{
    const auto& size = GetParam();
    TovakAudioProcessor processor;
    PanelInWindow open (processor, size.width, size.height, size.panel);
    auto& p = open.panel;

    // Scale relative to the initial width: 1060 gives about 0.768, 1800 about 1.304.
    const auto s = (float) size.width / 1380.0f;
    // Rounded padding: 9, 12 and 16 px at the three sizes.
    const auto pad = juce::roundToInt (12.0f * s);
    const auto titleBand = juce::roundToInt (42.0f * s); // the painted header band of a card
    const auto panelArea = p.getLocalBounds().reduced (pad);

    // The cards are float rectangles; rounding them lets them be compared with integer bounds.
    const auto modules = DnaAccess::modulesCard (p).toNearestInt();
    const auto expert = DnaAccess::expertCard (p).toNearestInt();
    const auto eq = DnaAccess::eqCard (p).toNearestInt();

    for (auto card : { modules, expert, eq })
        EXPECT_TRUE (panelArea.contains (card)) << card.toString();

    EXPECT_FALSE (modules.intersects (expert));
    EXPECT_FALSE (modules.intersects (eq));
    EXPECT_FALSE (expert.intersects (eq));
    // Together these require the cards to fill the inner area: full width above, expert down to
    // the bottom, EQ out to the right edge.
    EXPECT_EQ (modules.getWidth(), panelArea.getWidth());
    EXPECT_EQ (expert.getBottom(), panelArea.getBottom());
    EXPECT_EQ (eq.getRight(), panelArea.getRight());

    const auto header = headerControls (p);
    // The header region is everything inside the padding above the modules card's top.
    expectInside (header, panelArea.withBottom (modules.getY()), "header row");
    // Controls must stay below each card's title band, where the card's title is painted.
    expectInside (moduleControls (p), modules.withTrimmedTop (titleBand), "modules card");
    expectInside (expertControls (p), expert.withTrimmedTop (titleBand), "expert card");
    expectInside (eqControls (p), eq.withTrimmedTop (titleBand), "EQ card");

    // Header copied first, then every other group appended, so all pairs across groups are
    // compared.
    std::vector<NamedControl> all = header;

    for (auto group : { moduleControls (p), expertControls (p), eqControls (p) })
        all.insert (all.end(), group.begin(), group.end());

    // b starts at a + 1, so each unordered pair is checked once and no control against itself.
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            EXPECT_FALSE (all[a].component->getBounds().intersects (all[b].component->getBounds()))
                << all[a].name << " overlaps " << all[b].name;

    // The panel's own title is painted left of the first caption of the row.
    // Its text starts about 24 s in, 10 s high (8..13 px).
    juce::GlyphArrangement title;
    // Font size clamped to 8..13: 10 × 0.768 gives 8 and 10 × 1.304 gives 13. The string is built
    // from UTF-8 because of its cedilla.
    title.addLineOfText (fontcompat::makeBoldFont (juce::jlimit (8.0f, 13.0f, 10.0f * s)),
                         juce::String::fromUTF8 ("CONTROLES AVANÇADOS"), 0.0f, 0.0f);
    // Width of all glyphs including trailing whitespace.
    const auto titleWidth = title.getBoundingBox (0, -1, true).getWidth();
    // The DNA caption must start past 26 s plus the title's width, 2 s beyond the title's start of
    // about 24 s; at s = 1 the caption's x is 655.
    EXPECT_GT ((float) DnaAccess::dnaTypeLabel (p).getX(), 26.0f * s + titleWidth);
}

TEST_P (DnaLabAtEditorSize, MixKnobRingsKeepClearOfTheirCaptionAndCell)
{
    // Each knob drawn unclipped, as its look-and-feel paints it at its
    // laid-out size with every ring segment lit and the input glow at full:
    // the ring and its glow reach a little beyond the disc, and must stay in
    // the module's cell below the text of its MIX caption.
    const auto& size = GetParam();
    TovakAudioProcessor processor;
    PanelInWindow open (processor, size.width, size.height, size.panel);
    // Full input level makes the glow as large as it gets, the worst case for overdraw.
    open.lookAndFeel.inputLevel = 1.0f;

    for (size_t i = 0; i < AdvancedDnaComponent::numModules; ++i)
    {
        auto& knob = DnaAccess::mixKnob (open.panel, i);
        const auto caption = DnaAccess::mixLabel (open.panel, i).getBounds();
        const auto toggle = DnaAccess::moduleToggle (open.panel, i).getBounds();
        // Cell = toggle united with the knob grown by 2 s rounded (2, 2 and 3 px at the three
        // sizes).
        const auto cell = toggle.getUnion (knob.getBounds().expanded (juce::roundToInt (2.0f * (float) size.width / 1380.0f)));
        // "MIX" has no descenders: its text ends on the baseline of the 9 px
        // caption font, centred in the caption.
        const auto captionFont = fontcompat::makeBoldFont (9.0f);
        // Centring the font's line box in the caption puts its top at centreY − height / 2; adding
        // the ascent gives the baseline.
        const auto captionTextBottom = (float) caption.getCentreY() - captionFont.getHeight() * 0.5f + captionFont.getAscent();

        // A 40 px border around the knob catches drawing beyond its bounds that painting inside
        // the component would clip.
        constexpr int margin = 40;
        const auto w = knob.getWidth(), h = knob.getHeight();
        const auto params = knob.getRotaryParameters();

        const auto image = render_helpers::render (w + 2 * margin, h + 2 * margin, [&] (juce::Graphics& g)
        {
            g.setOrigin (margin, margin);
            // Slider position 1.0 lights every ring segment.
            open.lookAndFeel.drawRotarySlider (g, 0, 0, w, h, 1.0f, params.startAngleRadians, params.endAngleRadians, knob);
        });

        auto drawn = juce::Rectangle<int>();

        // Every pixel is scanned; alpha above 8 counts as drawn, so only the faintest edge pixels
        // are ignored.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 8)
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });

        // Image coordinates map to panel coordinates by the knob's position less the margin.
        drawn = drawn.translated (knob.getX() - margin, knob.getY() - margin);
        EXPECT_TRUE (cell.contains (drawn)) << "knob " << i << " draws " << drawn.toString() << " in cell " << cell.toString();
        // The drawing's top must not rise above the bottom of the MIX text.
        EXPECT_GE ((float) drawn.getY(), captionTextBottom) << "knob " << i << " draws " << drawn.toString() << " caption " << caption.toString();
    }
}

// Suffixes instances with the first word of the case name.
INSTANTIATE_TEST_SUITE_P (EditorSizes, DnaLabAtEditorSize, ::testing::ValuesIn (windowCases),
                          [] (const ::testing::TestParamInfo<WindowCase>& row)
                          { return juce::String (row.param.name).upToFirstOccurrenceOf (" ", false, false).toStdString(); });

//==============================================================================
TEST (DnaLabLayout, ANarrowPanelPutsTheModulesInTwoRowsOfFour)
{
    // At scale 1 a modules card narrower than 1060 + 2 x 12 inner pixels holds
    // four columns: OCTAVE to CHORUS above, SYNTH LAYER to CAB IR below.
    TovakAudioProcessor processor;
    // The editor stays at scale 1 while the panel is 1000 wide, narrow enough to force the
    // four-column grid.
    PanelInWindow open (processor, 1380, 900, { 0, 0, 1000, 700 });
    auto& p = open.panel;

    const auto toggle = [&p] (size_t i) { return DnaAccess::moduleToggle (p, i).getBounds(); };

    // The first four toggles share one row.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (toggle (i).getY(), toggle (0).getY()) << i;

    // Indices 4 to 6 form the second row: three modules, each below the first row's knobs and
    // aligned with the column above.
    for (size_t i = 4; i < 7; ++i)
    {
        EXPECT_GT (toggle (i).getY(), DnaAccess::mixKnob (p, 0).getBottom()) << i;
        EXPECT_EQ (toggle (i).getX(), toggle (i - 4).getX()) << i;
        EXPECT_EQ (toggle (i).getWidth(), toggle (i - 4).getWidth()) << i;
    }

    // Inner width 1000 - 2 x 12 - 2 x 12 = 952: columns of 238, the cells 10 narrower.
    EXPECT_EQ (toggle (0).getWidth(), 228);
    // Column pitch 238 = 952 / 4.
    EXPECT_EQ (toggle (1).getX() - toggle (0).getX(), 238);
    // Even in the narrow grid every module control stays inside the card.
    expectInside (moduleControls (p), DnaAccess::modulesCard (p).toNearestInt(), "modules card");
}

TEST (DnaLabLayout, AVeryLowPanelGivesTheCardsWhatIsLeftAndNothingNegative)
{
    TovakAudioProcessor processor;

    // Heights down to 0 check that the layout clamps rather than producing negative sizes.
    for (int height : { 0, 20, 60, 150, 300 })
    {
        // A new panel per height; the processor is shared.
        PanelInWindow open (processor, 1380, 900, { 0, 0, 1356, height });
        auto& p = open.panel;

        for (auto card : { DnaAccess::modulesCard (p), DnaAccess::expertCard (p), DnaAccess::eqCard (p) })
        {
            EXPECT_GE (card.getHeight(), 0.0f) << height;
            // Card bottoms stay within the bottom padding; the max keeps the limit at 12 when
            // height − 12 would fall below it (height 0 gives −12, so 12).
            EXPECT_LE (card.getBottom(), (float) std::max (height - 12, 12)) << height;
        }

        for (auto group : { headerControls (p), moduleControls (p), expertControls (p), eqControls (p) })
            for (const auto& c : group)
            {
                // Controls may collapse to zero size but never negative.
                EXPECT_GE (c.component->getWidth(), 0) << c.name << " at " << height;
                EXPECT_GE (c.component->getHeight(), 0) << c.name << " at " << height;
            }
    }

    PanelInWindow low (processor, 1380, 900, { 0, 0, 1356, 300 });
    // 300 - 24 = 276 inner; header 48, gap 8: 220 free, less than 188 + the bottom cards.
    EXPECT_EQ (DnaAccess::modulesCard (low.panel).getHeight(), 188.0f);
    // The lower cards get what is left: 220 − 188 − 8 = 24 px.
    EXPECT_EQ (DnaAccess::expertCard (low.panel).getHeight(), 220.0f - 188.0f - 8.0f);
}

//==============================================================================
/** The panel's own paint, without its children. */
juce::Image paintOf (AdvancedDnaComponent& p)
{
    // Calls paint directly, so titles and marker dots are seen without child controls drawn over
    // them.
    return render_helpers::render (p.getWidth(), p.getHeight(), [&p] (juce::Graphics& g) { p.paint (g); });
}

/** The header band of a card 42 s high, where its title is painted. */
Rect titleBand (juce::Rectangle<float> card, float s)
{
    // The top 42 s of a card, rounded to integers.
    return card.withHeight (42.0f * s).toNearestInt();
}

/** The marker dot of a card's title: clamp (4 s, 3, 6) across at x = 12 s,
    centred in the 42 s band; probed right of its highlight. */
juce::Colour markerDot (const juce::Image& image, juce::Rectangle<float> card, float s)
{
    // Dot size clamped to 3..6: 4 at s = 1, about 3.07 at the smallest size, about 5.2 at the
    // largest.
    const auto d = juce::jlimit (3.0f, 6.0f, 4.0f * s);
    // Sampled 0.75 d right of x = 12 s at the band's vertical centre 21 s; the int casts truncate.
    return image.getPixelAt ((int) (card.getX() + 12.0f * s + 0.75f * d), (int) (card.getY() + 21.0f * s));
}

/** The whole panel and the modules card carry the magenta title, the expert and EQ cards the mint one. */
void expectCardDots (const juce::Image& image, AdvancedDnaComponent& p, float s)
{
    using panel_test::greenOverRed;
    // The panel's own title sits in the top band of its local bounds, probed like a card.
    const juce::Rectangle<float> whole (0.0f, 0.0f, (float) p.getWidth(), (float) p.getHeight());

    // Magenta means red exceeds green by over 100; mint means green exceeds red by over 100.
    for (const auto& card : { whole, DnaAccess::modulesCard (p) })
        EXPECT_LT (greenOverRed (markerDot (image, card, s)), -100) << card.toString() << " " << markerDot (image, card, s).toDisplayString (true);

    for (const auto& card : { DnaAccess::expertCard (p), DnaAccess::eqCard (p) })
        EXPECT_GT (greenOverRed (markerDot (image, card, s)), 100) << card.toString() << " " << markerDot (image, card, s).toDisplayString (true);
}

TEST (DnaLabPainting, PaintCoversEveryPixelOfTheOpaquePanel)
{
    TovakAudioProcessor processor;
    PanelInWindow open (processor, 1380, 900, { 12, 112, 1356, 727 });
    auto& p = open.panel;

    const auto image = paintOf (p);

    // Opaque everywhere, as the panel declares.
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << "," << y;

    // Scale 1 at the initial size.
    expectCardDots (image, p, 1.0f);

    // Between the cards (the 8 pixels of gap at x 811..819) lies the panel's body, not a card.
    const auto gap = image.getPixelAt (815, 500), expertBody = image.getPixelAt (700, 500);
    EXPECT_LT (panel_test::brightness (gap), panel_test::brightness (expertBody)) << gap.toDisplayString (true);
}

TEST (DnaLabPainting, TheTitlesFollowTheLanguageAtTheNextPaint)
{
    TovakAudioProcessor processor;
    PanelInWindow open (processor, 1380, 900, { 12, 112, 1356, 727 });
    auto& p = open.panel;

    const auto english = paintOf (p);
    juce::Image portuguese;
    {
        const ScopedUiLanguage pt (1);
        // Painted again without a layout, so a changed title shows the language is read at paint
        // time.
        portuguese = paintOf (p); // no layout in between
    }

    // Once the scope restores English, the paint matches the first one again.
    EXPECT_TRUE (render_helpers::identical (english, paintOf (p)));

    // Each of the four titles changes, in its header band and nowhere else.
    const Rect bands[] = { titleBand ({ 0.0f, 0.0f, 1356.0f, 727.0f }, 1.0f), titleBand (DnaAccess::modulesCard (p), 1.0f),
                           titleBand (DnaAccess::expertCard (p), 1.0f), titleBand (DnaAccess::eqCard (p), 1.0f) };

    for (const auto& band : bands)
        EXPECT_TRUE (panel_test::differIn (english, portuguese, band, 60)) << band.toString();

    // Outside the four bands the two paints must match exactly; ASSERT stops at the first
    // mismatch.
    for (int y = 0; y < english.getHeight(); ++y)
        for (int x = 0; x < english.getWidth(); ++x)
        {
            const auto inABand = std::any_of (std::begin (bands), std::end (bands), [x, y] (const Rect& b) { return b.contains (x, y); });
            ASSERT_TRUE (inABand || english.getPixelAt (x, y) == portuguese.getPixelAt (x, y)) << x << ", " << y;
        }
}

//==============================================================================
TEST (DnaLabPainting, RendersTheOpenPanelInBothLanguages)
{
    // Each window size is rendered in both languages and the two images compared after the inner
    // loop.
    for (const auto& size : windowCases)
    {
        juce::Image images[2];

        for (int language : { 0, 1 })
        {
            // Tags each failure with size and language.
            SCOPED_TRACE (juce::String (size.name) + (language == 1 ? " pt" : " en"));
            // The language is set before the processor and panel are built, so both start in it.
            const ScopedUiLanguage scoped (language);
            TovakAudioProcessor processor;
            // Two modules switched off and two EQ bands moved from zero give the images a mixed,
            // non-default state.
            testing_helpers::setRaw (processor, "driveOn", 0.0f);
            testing_helpers::setRaw (processor, "spaceOn", 0.0f);
            testing_helpers::setRaw (processor, "eqbody", 5.0f);
            testing_helpers::setRaw (processor, "eqair", -7.0f);
            PanelInWindow open (processor, size.width, size.height, size.panel);
            // Both refreshes run before the snapshot so the labels and module styling match the
            // language and parameters just set.
            open.panel.refreshLanguage();
            open.panel.refreshModuleStates();

            // The snapshot includes child controls; each image is kept for the comparison after
            // the language loop.
            const auto image = images[language] = open.panel.createComponentSnapshot (open.panel.getLocalBounds(), true, 1.0f);
            EXPECT_EQ (image.getWidth(), size.panel.getWidth());
            // Names the file by size and language, e.g. dna_lab_1380x900_en.png.
            render_helpers::writePng (image, juce::String ("dna_lab_") + juce::String (size.width) + "x" + juce::String (size.height)
                                 + (language == 1 ? "_pt" : "_en") + ".png");

            const auto s = (float) size.width / 1380.0f;
            expectCardDots (image, open.panel, s);

            // AMBIENCE (switched off) and CAB IR (on), both magenta modules:
            // the switched-off toggle's body is drawn apart from the switched-on one.
            const auto toggleBody = [&] (size_t i)
            {
                const auto b = DnaAccess::moduleToggle (open.panel, i).getBounds();
                // Sampled 6 s in from the toggle's left edge at its vertical centre, inside its
                // body.
                return image.getPixelAt (b.getX() + juce::roundToInt (6.0f * s), b.getCentreY());
            };
            // The two bodies' brightness must differ by more than 15, whichever is brighter.
            EXPECT_GT (std::abs (panel_test::brightness (toggleBody (6)) - panel_test::brightness (toggleBody (5))), 15)
                << toggleBody (6).toDisplayString (true) << " " << toggleBody (5).toDisplayString (true);
        }

        // The language changes the titles.
        const auto header = images[0].getBounds().withHeight (juce::roundToInt (42.0f * (float) size.width / 1380.0f));
        EXPECT_TRUE (panel_test::differIn (images[0], images[1], header, 60)) << size.name;
    }
}
} // namespace
