/*
 * Checks that each editor part that keeps painted images looks the same drawn from those images as
 * when painted directly, at display scales 1 to 2 and at two origins. Each case builds its
 * component from a processor, places it in a Window at its editor size and takes three snapshots:
 * one that fills the kept images, one that reuses them, and one taken while a
 * CachedPaintLayer::ScopedDirectPainting is alive. differenceOf counts pixels more than eight
 * levels apart. When any are found, the test writes the kept, direct and difference images as PNG
 * files; it also writes sample kept images at two scales.
 */
#include "editor/TovakAudioProcessorEditor.h"
#include "editor/frame/FooterStatusComponent.h"
#include "editor/frame/PremiumSectionComponent.h"
#include "editor/frame/TopNavigationComponent.h"
#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/Palette.h"
#include "editor/lookandfeel/TovakLookAndFeel.h"
#include "editor/panels/AdvancedDnaComponent.h"
#include "editor/panels/ChromaticTunerComponent.h"
#include "editor/panels/CognitiveSnapshotComponent.h"
#include "editor/panels/EngineSelectorComponent.h"
#include "editor/panels/InstrumentProfileComponent.h"
#include "editor/views/BassVisionComponent.h"
#include "editor/views/VaskifyCoreComponent.h"
#include "engine/dsp/FloatCompare.h"
#include "engine/processor/TovakAudioProcessor.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <memory>

// Every kept image (the window's background, panel cards, knob layers, the
// core's and bass vision's layers) must look like the painting it keeps at the display scales laptops
// use, with the panel at an origin that falls between physical pixels.

namespace
{
/** The editor's window stand-in: 1380 wide, so panels lay out at scale 1,
    with the editor's background colour and look-and-feel. */
class Window : public juce::Component
{
public:
    Window()
    {
        setLookAndFeel (&lookAndFeel);
        setSize (1380, 900);
    }

    // Children are removed and the look-and-feel is cleared before the lookAndFeel member is
    // destroyed, so no component is left pointing at it.
    ~Window() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }

private:
    TovakLookAndFeel lookAndFeel;
};

juce::Component* makeKnob (const juce::String& componentId)
{
    // The caller owns the returned slider; its value is set without notifying listeners.
    auto* knob = new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob->setComponentID (componentId);
    knob->setColour (juce::Slider::rotarySliderFillColourId, Palette::hot);
    knob->setRange (0.0, 1.0);
    knob->setValue (0.42, juce::dontSendNotification);
    return knob;
}

struct KeptLayerCase
{
    const char* name;
    int width, height; // the panel's size in the editor at 1380 x 900
    // Builds a new component that the test then owns. Cases that need readings set them on the
    // processor before construction.
    std::function<juce::Component* (TovakAudioProcessor&)> make;
};

const KeptLayerCase keptLayerCases[] {
    { "TopNavigation", 1365, 106, [] (auto& p) { return new TopNavigationComponent (p); } },
    { "FooterStatus", 1365, 48, [] (auto& p)
      {
          p.inputLevelDb = -9.0f; // the needle across the ticks, the glow between the kept arc and scale
          return new FooterStatusComponent (p);
      } },
    { "ChromaticTuner", 334, 94, [] (auto& p) { return new ChromaticTunerComponent (p); } },
    { "EngineSelector", 906, 54, [] (auto& p) { return new EngineSelectorComponent (p); } },
    { "LargeKnob", 148, 168, [] (auto&) { return makeKnob ("macroKnob1"); } },
    { "SmallKnob", 92, 110, [] (auto&) { return makeKnob ("mixKnob"); } },
    { "Editor", 1380, 900, [] (auto& p) { return new TovakAudioProcessorEditor (p); } },
    { "BassVision", 366, 502, [] (auto& p) { return new BassVisionComponent (p); } },
    { "VaskifyCore", 642, 502, [] (auto& p) { return new VaskifyCoreComponent (p); } },
    { "InstrumentProfile", 334, 400, [] (auto& p)
      {
          // Readings that fill the bars: their ends cross the rules kept with the card.
          p.inputLevelDb = -21.0f;
          p.dynamicRangeDb = 17.0f;
          p.noiseFloorDb = -63.0f;
          p.trackingStability = 88.0f;
          p.detectedPitchHz = 55.0f;
          return new InstrumentProfileComponent (p);
      } },
    { "CognitiveSnapshot", 423, 248, [] (auto& p) { return new CognitiveSnapshotComponent (p); } },
    { "PremiumSection", 934, 248, [] (auto&) { return new PremiumSectionComponent ("SOUND CONTROLS", Palette::accent); } },
    { "AdvancedDna", 1365, 766, [] (auto& p) { return new AdvancedDnaComponent (p); } },
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo (const KeptLayerCase& c, std::ostream* os)
{
    *os << c.name;
}

/** Where kept and direct painting differ by more than eight levels in a channel. */
struct Difference
{
    // pixels counts pixels over the eight-level limit, largest is the biggest difference anywhere,
    // and where bounds the pixels over the limit.
    int pixels = 0, largest = 0;
    juce::Rectangle<int> where;
};

// The loop walks a's size, so b must be at least as large; here both are snapshots of the same
// area.
Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
            const auto most = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            d.largest = std::max (d.largest, most);
            if (most > 8)
            {
                ++d.pixels;
                // The first differing pixel starts the box, and each later one grows it by union.
                d.where = d.where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.where.getUnion ({ x, y, 1, 1 });
            }
        }

    return d;
}

class KeptLayerAtDisplayScales : public ::testing::TestWithParam<KeptLayerCase> {};

TEST_P (KeptLayerAtDisplayScales, MatchesDirectPaintingAtOddOrigins)
{
    const auto& c = GetParam();
    TovakAudioProcessor processor;
    Window window;
    // The panel is declared after the window, so it is destroyed first.
    std::unique_ptr<juce::Component> panel (c.make (processor));
    window.addAndMakeVisible (*panel);

    for (const auto origin : { juce::Point<int> (13, 7), juce::Point<int> (6, 11) })
    {
        // The snapshot area reaches 4 px past the panel's far edges; TopNavigation at origin (13,
        // 7) gives 1382 x 117.
        const juce::Rectangle<int> area (origin.x + c.width + 4, origin.y + c.height + 4);
        // The window grows only when the area goes past 1380 x 900, as the full-size Editor case
        // does (13 + 1380 + 4 = 1397).
        window.setSize (std::max (1380, area.getWidth()), std::max (900, area.getHeight()));
        panel->setBounds ({ origin.x, origin.y, c.width, c.height });

        for (const auto scale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
        {
            // Twice through the kept images: the second paint draws them back without repainting them.
            window.createComponentSnapshot (area, true, scale);
            const auto kept = window.createComponentSnapshot (area, true, scale);

            juce::Image direct;
            {
                // Direct painting lasts only for this block, so the next scale's snapshots use the
                // kept images again.
                const CachedPaintLayer::ScopedDirectPainting directly;
                direct = window.createComponentSnapshot (area, true, scale);
            }

            const auto d = differenceOf (kept, direct);
            EXPECT_EQ (d.pixels, 0) << c.name << " at scale " << scale << ", origin " << origin.toString()
                                    << ": largest difference " << d.largest << " in " << d.where.toString();

            // Where they differ: kept, direct, and a map of the difference
            // (red to yellow over eight levels, blue for three to eight).
            if (d.pixels > 0)
            {
                juce::Image diff (juce::Image::RGB, kept.getWidth(), kept.getHeight(), true);
                for (int y = 0; y < kept.getHeight(); ++y)
                    for (int x = 0; x < kept.getWidth(); ++x)
                    {
                        const auto p = kept.getPixelAt (x, y), q = direct.getPixelAt (x, y);
                        const auto m = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
                        // A difference over eight levels shows red turning yellow as green climbs
                        // 4 per level, three to eight shows dark blue, and anything else is the
                        // kept pixel dimmed to 30 %.
                        diff.setPixelAt (x, y, m > 8 ? juce::Colour ((juce::uint8) 255, (juce::uint8) std::min (255, m * 4), 0) : (m > 2 ? juce::Colour (0xff303060) : p.withMultipliedBrightness (0.3f)));
                    }
                // The stem holds the case name, scale and origin x, so each failing combination
                // writes its own files.
                const auto stem = juce::String ("diag_") + c.name + "_" + juce::String (scale) + "_" + juce::String (origin.x);
                render_helpers::writePng (kept, stem + "_kept.png");
                render_helpers::writePng (direct, stem + "_direct.png");
                render_helpers::writePng (diff, stem + "_diff.png");
            }

            // Sample kept images are written for origin (13, 7) at scales 1.25 and 1.5, whether
            // the case passes or not.
            if (origin.x == 13 && (float_compare::exactlyEqual (scale, 1.25f) || float_compare::exactlyEqual (scale, 1.5f)))
                render_helpers::writePng (kept, juce::String ("kept_layer_") + c.name + "_" + juce::String (scale) + ".png");
        }
    }
}

// Each case is named by its name field, and those names hold only letters, which GoogleTest
// accepts as test names.
INSTANTIATE_TEST_SUITE_P (EveryKeptLayer, KeptLayerAtDisplayScales, ::testing::ValuesIn (keptLayerCases),
                          [] (const auto& row) { return std::string (row.param.name); });
} // namespace
