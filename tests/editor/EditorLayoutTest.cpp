// The editor's layout: the rectangles at the opening size worked out by hand,
// and at the two size limits no two children overlapping except the learn
// button over the instrument profile and the DNA Lab over body and bottom row;
// the panels' own children in a freshly made editor where the panels put them.

#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/panels/DnaLabTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using editor_testing::ShownEditor;

namespace
{
// Expected bounds at the opening size of 1380 x 900, keyed by the names
// EditorTestAccess::namedChildren gives. The last caption column takes the remainder: the labels
// start at x 24 and step by 150, so label5 starts at 774 and is 929 - 774 = 155 wide, ending at
// 929, the same right edge as engineSelector (24 + 905).
const std::map<juce::String, juce::Rectangle<int>> openingLayout {
    { "topNavigation", { 12, 12, 1356, 93 } },
    { "tipsButton", { 1289, 42, 64, 33 } },
    { "languageBox", { 1221, 42, 57, 33 } },
    { "loadButton", { 1171, 42, 40, 33 } },
    { "saveButton", { 1121, 42, 40, 33 } },
    { "sceneBox", { 900, 42, 210, 33 } },
    { "LIVE", { 424, 34, 229, 49 } },
    { "HYBRID", { 659, 34, 229, 49 } },
    { "footer", { 12, 846, 1356, 42 } },
    { "bassVision", { 12, 112, 366, 502 } },
    { "vaskifyCore", { 385, 112, 642, 502 } },
    { "instrumentProfile", { 1034, 112, 334, 412 } },
    { "tuner", { 1034, 531, 334, 83 } },
    { "learnButton", { 1045, 473, 312, 39 } },
    { "soundControlsSection", { 12, 621, 929, 218 } },
    { "cognitiveSnapshots", { 948, 621, 420, 218 } },
    { "engineSelector", { 24, 666, 905, 47 } },
    { "label0", { 24, 717, 150, 17 } },
    { "label1", { 174, 717, 150, 17 } },
    { "label2", { 324, 717, 150, 17 } },
    { "label3", { 474, 717, 150, 17 } },
    { "label4", { 624, 717, 150, 17 } },
    { "label5", { 774, 717, 155, 17 } },
    { "knob0", { 26, 736, 146, 89 } },
    { "knob1", { 176, 736, 146, 89 } },
    { "knob2", { 326, 736, 146, 89 } },
    { "knob3", { 476, 736, 146, 89 } },
    { "knob4", { 626, 736, 146, 89 } },
    { "knob5", { 776, 736, 151, 89 } },
    { "advancedPanel", { 12, 112, 1356, 727 } },
};

/** The frame a child sits on by design (the header strip, the sound-controls
    frame, the instrument profile under the learn button), or empty. */
juce::String frameOf (const juce::String& name)
{
    // Every header control must lie inside the top navigation strip rather than merely not overlap
    // it.
    for (const auto* header : { "tipsButton", "languageBox", "loadButton", "saveButton", "sceneBox", "LIVE", "HYBRID" })
        if (name == header)
            return "topNavigation";

    // Matches any name starting with these prefixes, which covers all six labels and all six
    // knobs.
    if (name == "engineSelector" || name.startsWith ("label") || name.startsWith ("knob"))
        return "soundControlsSection";

    // Any other name has no frame, so the overlap test requires it to stay clear of every other
    // child.
    return name == "learnButton" ? "instrumentProfile" : juce::String();
}
} // namespace

TEST (EditorLayout, OpeningSizeMatchesTheHandWorkedRectangles)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    // The hand-worked rectangles are valid only at this opening size, so the test stops here if
    // the editor opens at any other size.
    ASSERT_EQ (editor.getWidth(), 1380);
    ASSERT_EQ (editor.getHeight(), 900);

    // Every named child must have an entry in openingLayout; ASSERT_NE ends the test at the first
    // name that is missing from the map.
    for (const auto& [name, component] : EditorTestAccess::namedChildren (editor))
    {
        const auto expected = openingLayout.find (name);
        ASSERT_NE (expected, openingLayout.end()) << name;
        EXPECT_EQ (component->getBounds(), expected->second) << name << " is " << component->getBounds().toString();
    }

    // The mode button at index 2 is not among the named children; at the opening size it is laid
    // out with empty bounds and kept hidden.
    EXPECT_TRUE (EditorTestAccess::modeButton (editor, 2).getBounds().isEmpty());
    EXPECT_FALSE (EditorTestAccess::modeButton (editor, 2).isVisible());
}

TEST (EditorLayout, NothingOverlapsAtTheSizeLimitsBeyondTheTwoPlannedOverlaps)
{
    ShownEditor shown;
    auto& editor = *shown.editor;

    // These two sizes are the constrainer's minimum and maximum, which
    // SizeLimitsAndBackgroundFollowTheSize checks.
    for (const auto size : { juce::Point<int> (1060, 720), juce::Point<int> (1800, 1180) })
    {
        editor.setSize (size.x, size.y);
        const auto children = EditorTestAccess::namedChildren (editor);

        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto boundsA = children[i].second->getBounds();
            // Each child must lie fully inside the editor and must not collapse to an empty
            // rectangle at either limit.
            EXPECT_TRUE (editor.getLocalBounds().contains (boundsA)) << children[i].first << " at " << size.toString();
            EXPECT_FALSE (boundsA.isEmpty()) << children[i].first << " at " << size.toString();

            // Starting at k = i + 1 visits each unordered pair exactly once, so frameOf is checked
            // in both directions below.
            for (size_t k = i + 1; k < children.size(); ++k)
            {
                const auto& nameA = children[i].first;
                const auto& nameB = children[k].first;
                const auto boundsB = children[k].second->getBounds();

                // The DNA Lab covers the body by design, so it is left out of the pairwise checks
                // and tested on its own after the loop.
                if (nameA == "advancedPanel" || nameB == "advancedPanel")
                    continue;

                // A child and its frame must nest, whichever of the two comes first in the list.
                // Every other pair must not intersect.
                if (frameOf (nameB) == nameA)
                    EXPECT_TRUE (boundsA.contains (boundsB)) << nameB << " outside " << nameA << " at " << size.toString();
                else if (frameOf (nameA) == nameB)
                    EXPECT_TRUE (boundsB.contains (boundsA)) << nameA << " outside " << nameB << " at " << size.toString();
                else
                    EXPECT_FALSE (boundsA.intersects (boundsB)) << nameA << " and " << nameB << " at " << size.toString();
            }
        }

        // The two planned overlaps are really there.
        const auto find = [&children] (const char* name)
        {
            // The lambda returns an empty rectangle for a name that is not in the list.
            for (const auto& [n, c] : children)
                if (n == name)
                    return c->getBounds();
            return juce::Rectangle<int>();
        };

        // The learn button must stay inside the instrument profile.
        EXPECT_TRUE (find ("instrumentProfile").contains (find ("learnButton")));
        // At the opening size, the union of bassVision (from 12, 112) and cognitiveSnapshots (to
        // 1368, 839) is exactly the advancedPanel rectangle 12, 112, 1356, 727.
        EXPECT_TRUE (find ("advancedPanel").contains (find ("bassVision").getUnion (find ("cognitiveSnapshots"))));
        // The DNA Lab must cover the body and the bottom row but leave the footer and the header
        // strip uncovered.
        EXPECT_FALSE (find ("advancedPanel").intersects (find ("footer")));
        EXPECT_FALSE (find ("advancedPanel").intersects (find ("topNavigation")));
    }
}

TEST (EditorLayout, SizeLimitsAndBackgroundFollowTheSize)
{
    ShownEditor shown;
    auto& editor = *shown.editor;

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These limits are the two sizes the overlap test lays out.
    EXPECT_EQ (constrainer->getMinimumWidth(), 1060);
    EXPECT_EQ (constrainer->getMinimumHeight(), 720);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1180);

    // 1200 x 800 lies between the limits, so the painted background must follow a size other than
    // the opening one.
    editor.setSize (1200, 800);
    const auto background = EditorTestAccess::background (editor);
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));

    // Top left is lighter than bottom right (the gradient runs to the editor background).
    const auto topLeft = background.getPixelAt (30, 30).getBrightness();
    // The two samples sit 30 px in from opposite corners of the 1200 x 800 image.
    const auto bottomRight = background.getPixelAt (1170, 770).getBrightness();
    EXPECT_GT (topLeft, bottomRight);

    // The DNA Lab and the help bubble lie above the other children.
    editor.setAdvancedPanelVisible (true);
    editor.resized();
    // depthFromTop skips always-on-top children, so 0 means the help bubble is the topmost
    // ordinary child and 1 means the DNA Lab lies directly beneath it.
    EXPECT_EQ (EditorTestAccess::depthFromTop (editor, EditorTestAccess::bubble (editor)), 0);
    EXPECT_EQ (EditorTestAccess::depthFromTop (editor, EditorTestAccess::dnaLab (editor)), 1);
}

//==============================================================================
namespace
{
using Rect = juce::Rectangle<int>;

/** The panels' own children in an editor of one size, worked out by hand
    from the editor's layout and each panel's rules at the panel scale
    width / 1380 (1, 0.7681 and 1.3043). */
struct PanelChildrenCase
{
    // The editor size this row applies to. The rectangles below are in each panel's own
    // coordinates, because getBounds is relative to the parent.
    int width, height;
    // The first four children of the snapshots panel, in child order. The capture and advanced
    // rectangles are its children 4 and 5.
    std::array<Rect, 4> slots;
    Rect capture, advanced;
    // The engine selector's five children, followed by the tuner's only child and the DNA Lab's
    // close button.
    std::array<Rect, 5> engines;
    Rect power, dnaLabClose;
};

// One row each for the opening size, the minimum and the maximum. Offsets scale with the size: the
// slot x of 12 becomes 12 * 0.7681 ≈ 9 at the minimum and 12 * 1.3043 ≈ 16 at the maximum.
const PanelChildrenCase panelChildrenCases[] {
    { 1380, 900,
      { Rect (12, 58, 95, 104), Rect (112, 58, 95, 104), Rect (212, 58, 95, 104), Rect (312, 58, 96, 104) },
      { 12, 168, 195, 38 }, { 212, 168, 196, 38 },
      { Rect (7, 16, 175, 27), Rect (186, 16, 175, 27), Rect (365, 16, 175, 27), Rect (544, 16, 175, 27), Rect (723, 16, 175, 27) },
      { 300, 8, 25, 25 }, { 1262, 19, 82, 34 } },
    { 1060, 720,
      { Rect (9, 44, 73, 84), Rect (86, 44, 73, 84), Rect (163, 44, 73, 84), Rect (240, 44, 74, 84) },
      { 9, 133, 150, 29 }, { 163, 133, 151, 29 },
      { Rect (7, 13, 133, 20), Rect (143, 13, 133, 20), Rect (279, 13, 133, 20), Rect (415, 13, 133, 20), Rect (551, 13, 136, 20) },
      { 228, 6, 22, 22 }, { 970, 14, 63, 27 } },
    { 1800, 1180,
      { Rect (16, 76, 124, 136), Rect (147, 76, 124, 136), Rect (278, 76, 124, 136), Rect (409, 76, 124, 136) },
      { 16, 220, 255, 50 }, { 278, 220, 255, 50 },
      { Rect (7, 20, 229, 38), Rect (241, 20, 229, 38), Rect (475, 20, 229, 38), Rect (709, 20, 229, 38), Rect (943, 20, 230, 38) },
      { 396, 10, 28, 28 }, { 1647, 25, 107, 45 } },
};

/** The bounds of every component inside a parent, at any depth. */
void collectLayout (juce::Component& parent, std::map<const juce::Component*, Rect>& bounds)
{
    // Walks the tree depth first and keys each component by its address, so two layouts of the
    // same editor can be compared component by component.
    for (auto* child : parent.getChildren())
    {
        bounds[child] = child->getBounds();
        collectLayout (*child, bounds);
    }
}

std::map<const juce::Component*, Rect> layoutOf (juce::Component& parent)
{
    std::map<const juce::Component*, Rect> bounds;
    collectLayout (parent, bounds);
    return bounds;
}

// Sizes the editor only when its size differs from the requested one, so the opening-size row
// checks the layout from construction alone, as a host that sets the size once would see it.
std::unique_ptr<TovakAudioProcessorEditor> freshEditor (TovakAudioProcessor& processor, int width, int height)
{
    auto editor = std::make_unique<TovakAudioProcessorEditor> (processor);

    if (editor->getWidth() != width || editor->getHeight() != height)
        editor->setSize (width, height);

    return editor;
}

class FreshEditorPanels : public ::testing::TestWithParam<PanelChildrenCase> {};
} // namespace

TEST_P (FreshEditorPanels, SitWhereThePanelsPutThem)
{
    const auto& expected = GetParam();
    auto processor = testing_helpers::makePrepared();
    auto editor = freshEditor (*processor, expected.width, expected.height);

    auto& snapshots = EditorTestAccess::snapshots (*editor);
    // Six children are expected in this order: four slots, then capture, then advanced; the
    // indexes below rely on that order.
    ASSERT_EQ (snapshots.getNumChildComponents(), 6);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (snapshots.getChildComponent (i)->getBounds(), expected.slots[(size_t) i]) << "slot " << i << " is " << snapshots.getChildComponent (i)->getBounds().toString();

    EXPECT_EQ (snapshots.getChildComponent (4)->getBounds(), expected.capture) << snapshots.getChildComponent (4)->getBounds().toString();
    EXPECT_EQ (snapshots.getChildComponent (5)->getBounds(), expected.advanced) << snapshots.getChildComponent (5)->getBounds().toString();

    auto& engines = EditorTestAccess::engineSelector (*editor);
    ASSERT_EQ (engines.getNumChildComponents(), 5);

    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (engines.getChildComponent (k)->getBounds(), expected.engines[(size_t) k]) << "engine " << k << " is " << engines.getChildComponent (k)->getBounds().toString();

    auto& tuner = EditorTestAccess::tuner (*editor);
    ASSERT_EQ (tuner.getNumChildComponents(), 1);
    EXPECT_EQ (tuner.getChildComponent (0)->getBounds(), expected.power) << tuner.getChildComponent (0)->getBounds().toString();

    auto& dnaLab = EditorTestAccess::dnaLab (*editor);
    // The close button belongs to the DNA Lab and is reached through its own test access. Its
    // bounds are checked even though the lab is not shown.
    EXPECT_EQ (AdvancedDnaComponentTestAccess::closeButton (dnaLab).getBounds(), expected.dnaLabClose);
}

TEST_P (FreshEditorPanels, LayOutAsAfterAResizeRoundTrip)
{
    const auto& size = GetParam();
    auto processor = testing_helpers::makePrepared();
    auto editor = freshEditor (*processor, size.width, size.height);
    const auto fresh = layoutOf (*editor);

    // Growing the editor by one pixel and then shrinking it back forces two layout passes. The
    // final layout must equal the one the fresh editor got.
    editor->setSize (size.width + 1, size.height + 1);
    editor->setSize (size.width, size.height);
    const auto roundTrip = layoutOf (*editor);

    // Resizing must neither add nor remove components. at() throws if a fresh component is missing
    // after the round trip.
    ASSERT_EQ (fresh.size(), roundTrip.size());

    for (const auto& [component, bounds] : fresh)
        EXPECT_EQ (bounds, roundTrip.at (component)) << bounds.toString() << " then " << roundTrip.at (component).toString() << " " << component->getName() << " in " << component->getParentComponent()->getName()
                                                     << " at " << size.width << " x " << size.height;
}

// Names each instance after its size, for example 1380x900.
INSTANTIATE_TEST_SUITE_P (EditorSizes, FreshEditorPanels, ::testing::ValuesIn (panelChildrenCases),
                          [] (const ::testing::TestParamInfo<PanelChildrenCase>& row)
                          { return std::to_string (row.param.width) + "x" + std::to_string (row.param.height); });
