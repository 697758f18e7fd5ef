#include "editor/kit/DrawingKit.h"
#include "editor/kit/MeterDrawing.h"
#include "editor/views/BassVisionComponent.h"
#include "tests/editor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using render_helpers::render;

namespace
{
const juce::Colour meterRed { 0xffff2020 };

juce::Image meter (juce::Rectangle<float> area, float level, int segments, int width = 320, int height = 40)
{
    return render (width, height, [=] (juce::Graphics& g) { drawSegmentMeter (g, area, level, segments, meterRed); },
                   juce::Colours::black);
}

/** Counts the lit and the unlit segments met along one row or column of a
    meter: a lit segment is red, an unlit one the dark grey-green track. */
struct SegmentRuns
{
    int lit = 0, unlit = 0;
    juce::String order; // 'L' and 'U' in the order met
};

enum class PixelKind { lit, unlit, other };

PixelKind classify (juce::Colour c)
{
    if (c.getRed() > 150 && c.getGreen() < 120)
        return PixelKind::lit;

    if (std::abs ((int) c.getRed() - 0x17) <= 3 && std::abs ((int) c.getGreen() - 0x21) <= 3 && std::abs ((int) c.getBlue() - 0x27) <= 3)
        return PixelKind::unlit;

    return PixelKind::other;
}

SegmentRuns countRuns (const juce::Image& image, juce::Point<int> start, juce::Point<int> step, int count)
{
    SegmentRuns runs;
    auto previous = PixelKind::other;

    for (int i = 0; i < count; ++i)
    {
        const auto p = start + step * i;
        const auto kind = classify (image.getPixelAt (p.x, p.y));

        if (kind != previous && kind != PixelKind::other)
        {
            (kind == PixelKind::lit ? runs.lit : runs.unlit)++;
            runs.order << (kind == PixelKind::lit ? "L" : "U");
        }

        previous = kind;
    }

    return runs;
}

//==============================================================================
struct MeterCase
{
    float level;
    int segments;
    int expectedLit;
};

class SegmentMeter : public ::testing::TestWithParam<MeterCase> {};

TEST_P (SegmentMeter, LightsTheRoundedShareFromTheLeft)
{
    const auto& c = GetParam();
    const auto image = meter ({ 10.0f, 10.0f, 300.0f, 20.0f }, c.level, c.segments);
    const auto runs = countRuns (image, { 10, 20 }, { 1, 0 }, 300);
    const auto expectedSegments = juce::jlimit (1, 256, c.segments);

    EXPECT_EQ (runs.lit, c.expectedLit) << c.level << " x " << c.segments;
    EXPECT_EQ (runs.lit + runs.unlit, expectedSegments);
    EXPECT_EQ (runs.order, juce::String::repeatedString ("L", c.expectedLit) + juce::String::repeatedString ("U", expectedSegments - c.expectedLit));
}

INSTANTIATE_TEST_SUITE_P (Levels, SegmentMeter, ::testing::Values (
    MeterCase { 0.0f, 10, 0 },
    MeterCase { 1.0f, 10, 10 },
    MeterCase { 0.5f, 5, 2 },    // 2.5 rounds to the even 2
    MeterCase { 0.7f, 5, 4 },    // 3.5 rounds to the even 4
    MeterCase { 0.3f, 5, 2 },    // 1.5 rounds to the even 2
    MeterCase { 0.62f, 10, 6 },
    MeterCase { 2.0f, 8, 8 },    // level clamped to 1
    MeterCase { -1.0f, 8, 0 },   // level clamped to 0
    MeterCase { 1.0f, 0, 1 },    // at least one segment
    MeterCase { 1.0f, -4, 1 }));

TEST (SegmentMeter, VerticalMetersFillFromTheBottom)
{
    const auto image = meter ({ 10.0f, 10.0f, 20.0f, 300.0f }, 0.5f, 5, 40, 320);
    const auto runs = countRuns (image, { 20, 309 }, { 0, -1 }, 300);

    EXPECT_EQ (runs.order, "LLUUU");
}

TEST (SegmentMeter, SegmentCountIsCappedAt256)
{
    const juce::Rectangle<float> wide (4.0f, 10.0f, 1300.0f, 20.0f);
    EXPECT_TRUE (render_helpers::identical (meter (wide, 0.4f, 1000, 1310), meter (wide, 0.4f, 256, 1310)));
}

TEST (SegmentMeter, NoRoomForTheGapsDrawsNothing)
{
    // 256 segments need at least 255 one-pixel gaps; 200 pixels leave no room.
    const auto image = render (220, 40, [] (juce::Graphics& g) { drawSegmentMeter (g, { 10.0f, 10.0f, 200.0f, 20.0f }, 1.0f, 256, meterRed); });
    EXPECT_TRUE (render_helpers::fullyTransparent (image));

    const auto empty = render (220, 40, [] (juce::Graphics& g) { drawSegmentMeter (g, { 10.0f, 10.0f, 0.0f, 20.0f }, 1.0f, 8, meterRed); });
    EXPECT_TRUE (render_helpers::fullyTransparent (empty));
}

//==============================================================================
class TickArc : public ::testing::Test
{
protected:
    static constexpr float start = -2.35619449f, end = 2.35619449f;
    const juce::Point<float> centre { 110.0f, 110.0f };
    const juce::Colour green { 0xff00ff00 };

    juce::Image arc (int ticks, float level) const
    {
        return render (220, 220, [=] (juce::Graphics& g) { drawTickArc (g, centre, 60.0f, 90.0f, start, end, ticks, level, green); },
                       juce::Colours::black);
    }

    /** The strongest pixel near the point at this angle and radius. */
    static juce::Colour strongestNear (const juce::Image& image, juce::Point<float> p)
    {
        juce::Colour best (0xff000000);

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto c = image.getPixelAt ((int) std::floor (p.x) + dx, (int) std::floor (p.y) + dy);

                if (c.getBrightness() > best.getBrightness())
                    best = c;
            }

        return best;
    }

    juce::Point<float> at (float angle, float radius) const
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    static float tickAngle (int i, int n) { return start + (float) i / (float) (n - 1) * (end - start); }
};

TEST_F (TickArc, TicksUpToTheLevelAreLitInTheirColour)
{
    const auto image = arc (11, 0.5f); // last lit tick: (11 - 1) x 0.5 = 5

    for (int i = 0; i < 11; ++i)
    {
        const auto c = strongestNear (image, at (tickAngle (i, 11), 80.0f));
        const auto lit = c.getGreen() > c.getRed() + 120;
        EXPECT_EQ (lit, i <= 5) << "tick " << i;
        EXPECT_GT (c.getBrightness(), 0.05f) << "tick " << i << " is drawn";
    }
}

TEST_F (TickArc, MajorTicksReachFurtherIn)
{
    // Majors start at 60 - 0.32 x 30 = 50.4; at radius 54 only they are drawn.
    const auto image = arc (11, 1.0f);

    for (int i = 0; i < 11; ++i)
    {
        const auto drawn = strongestNear (image, at (tickAngle (i, 11), 54.0f)).getBrightness() > 0.05f;
        EXPECT_EQ (drawn, i == 0 || i == 5 || i == 10) << "tick " << i;
    }
}

TEST_F (TickArc, LevelZeroLightsOnlyTheFirstTick)
{
    const auto image = arc (11, 0.0f);

    for (int i = 0; i < 11; ++i)
    {
        const auto c = strongestNear (image, at (tickAngle (i, 11), 80.0f));
        EXPECT_EQ (c.getGreen() > c.getRed() + 120, i == 0) << "tick " << i;
    }
}

TEST_F (TickArc, FewerThanTwoTicksDrawTwoMajors)
{
    EXPECT_TRUE (render_helpers::identical (arc (1, 0.3f), arc (2, 0.3f)));
    EXPECT_TRUE (render_helpers::identical (arc (-6, 0.3f), arc (2, 0.3f)));

    const auto image = arc (2, 1.0f);
    EXPECT_GT (strongestNear (image, at (start, 54.0f)).getBrightness(), 0.05f);
    EXPECT_GT (strongestNear (image, at (end, 54.0f)).getBrightness(), 0.05f);
}

//==============================================================================
TEST (ScrewHead, DarkDiscWithARingAndASlot)
{
    const auto image = render (100, 100, [] (juce::Graphics& g) { drawScrewHead (g, { 50.0f, 50.0f }, 2.0f); });

    // Diameter 14: inside, clear of the ring (radius 5.88) and the slot, the disc is pure shade.
    EXPECT_EQ (image.getPixelAt (50, 53), Palette::shade);
    EXPECT_EQ (image.getPixelAt (50, 58).getAlpha(), 0);
    EXPECT_NE (image.getPixelAt (52, 49), Palette::shade); // the slot crosses the centre
}

TEST (BandIcon, FiveGlyphsEachWhereItsBandDrawsItAndAirForAnyOtherIndex)
{
    const auto icon = [] (int band)
    {
        return render (80, 80, [=] (juce::Graphics& g)
        {
            BassVisionComponent::drawBandIcon (g, { 10.0f, 10.0f, 56.0f, 56.0f }, band, Palette::accent, 1.5f);
        });
    };

    juce::Image icons[5];

    for (int band = 0; band < 5; ++band)
        icons[band] = icon (band);

    // Scale 1.5 in a 56 square at (10, 10): the badge Q is (11.5, 11.5, 53, 53)
    // and the glyph box G is Q less 0.23 x 56 on every side, (24.4, 24.4, 27.2,
    // 27.2), stroked 1.875 wide. A pixel each glyph alone covers:
    const juce::Point<int> own[5] = {
        { 32, 27 }, // SUB: the top of the wave's first hump, (32.0, 27.8)
        { 53, 37 }, // BODY: the right side tick, x 50.1..53.9 at y 38
        { 28, 53 }, // LOW MID: the base line under the bell, y 53.9
        { 47, 37 }, // PRESENCE: the flat right end of the pulse, y 38
        { 51, 23 }, // AIR: the spark centred at (51.3, 23.8)
    };
    const auto lit = [] (juce::Colour c) { return c.getGreen() > 100; };

    for (int band = 0; band < 5; ++band)
        for (int probe = 0; probe < 5; ++probe)
        {
            const auto c = icons[band].getPixelAt (own[probe].x, own[probe].y);
            EXPECT_EQ (lit (c), band == probe) << "glyph " << band << " at the probe of " << probe << ": " << c.toDisplayString (true);
        }

    EXPECT_TRUE (render_helpers::identical (icon (7), icons[4]));
    EXPECT_TRUE (render_helpers::identical (icon (-1), icons[4]));

    // The badge is centred in its square: nothing drawn left of it or above it.
    for (int band = 0; band < 5; ++band)
        for (int i = 0; i < 80; ++i)
        {
            ASSERT_EQ (icons[band].getPixelAt (i, 8).getAlpha(), 0) << band;
            ASSERT_EQ (icons[band].getPixelAt (8, i).getAlpha(), 0) << band;
        }
}
} // namespace
