/*
 * Tests the Vaskify core panel end to end: how it smooths the processor's analysis into levels,
 * how often it redraws, its particle and star motion, its layout, its click and texts, and its
 * rendering. A friend-style access struct reads the core's internal state and calls its drawing
 * helpers directly, so the tests can check values without going through paint. Most tests use one
 * order of calls: write analysis values into the processor's public fields, then step the core
 * with updateFromProcessor or tick, then read its state or render it. The rendering tests compare
 * cached drawing with direct drawing, and compare runs fed with the same input, because the
 * animation is deterministic from fixed seeds.
 */
#include "editor/kit/MeterDrawing.h"
#include "editor/kit/Palette.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/UiLanguage.h"
#include "editor/views/VaskifyCoreComponent.h"
#include "engine/dsp/FloatCompare.h"
#include "tests/editor/EditorTestAccess.h"
#include "tests/editor/RenderHelpers.h"
#include "tests/editor/views/AnalysisViewHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Gives the tests read access to the core's fields and calls to its private drawing steps; each
// scalar getter returns the current value, taken after whichever update step ran last.
struct VaskifyCoreTestAccess
{
    using Core = VaskifyCoreComponent;

    static float energy (const Core& c) { return c.energy; }
    static float transient (const Core& c) { return c.transient; }
    static float body (const Core& c) { return c.body; }
    static float inputLevel (const Core& c) { return c.inputLevel; }
    static float waveformPeak (const Core& c) { return c.waveformPeak; }
    static float dynamics (const Core& c) { return c.dynamics; }
    static float noise (const Core& c) { return c.noise; }
    static float stability (const Core& c) { return c.stability; }
    static float pitchPosition (const Core& c) { return c.pitchPosition; }
    static float flux (const Core& c) { return c.flux; }
    static float lowFocus (const Core& c) { return c.lowFocus; }
    static float fastFollower (const Core& c) { return c.fastFollower; }
    static float slowFollower (const Core& c) { return c.slowFollower; }
    static double flowPhase (const Core& c) { return c.flowPhase; }
    static double energyFlow (const Core& c) { return c.energyFlow; }
    static bool inputActive (const Core& c) { return c.inputActive; }
    static int idleTicks (const Core& c) { return c.idleTicks; }
    static const juce::Path& outerWavePath (const Core& c) { return c.outerWavePath; }
    static const juce::Path& focusWavePath (const Core& c) { return c.focusWavePath; }
    // Returns a reference into the live core, so a test that needs the state before a tick must
    // copy it, as "const auto before = particles (core)" does, since auto deduces a by-value
    // array.
    static const std::array<Core::CoreParticle, Core::numParticles>& particles (const Core& c) { return c.particles; }
    static const std::array<Core::CoreStar, Core::numStars>& stars (const Core& c) { return c.stars; }
    static const std::array<float, 5>& bands (const Core& c) { return c.bands; }
    static const std::array<float, 64>& spectrum (const Core& c) { return c.spectrum; }
    static juce::Rectangle<float> coreArea (const Core& c) { return c.coreArea; }
    static juce::Rectangle<float> chainArea (const Core& c) { return c.chainArea; }
    static juce::Rectangle<float> outerRing (const Core& c) { return c.outerRing; }
    static juce::Rectangle<float> ring2 (const Core& c) { return c.ring2; }
    static juce::Rectangle<float> ring3 (const Core& c) { return c.ring3; }
    static juce::Rectangle<float> innerRing (const Core& c) { return c.innerRing; }
    static size_t markerCount (const Core& c) { return c.markerCount; }

    // Draws a full tick ring through the core's kept-image path in Palette::hot with a fixed
    // second argument of 0, so the result can be compared pixel by pixel with drawTickArc in the
    // same colour.
    static void drawCachedTickRing (Core& c, juce::Graphics& g, float innerRadius, float outerRadius, int ticks, float level)
    {
        c.drawCachedTickRing (g, 0, innerRadius, outerRadius, ticks, level, Palette::hot);
    }

    // Draws only the ring stack, with the component's own UiMetrics, so the haze test can inspect
    // it against a plain Palette::shade background.
    static void drawCoreRings (Core& c, juce::Graphics& g)
    {
        c.drawCoreRings (g, UiMetrics::forComponent (c), Palette::hot, Palette::accent);
    }

    static void drawFrame (Core& c, juce::Graphics& g)
    {
        // Chooses the frame colour from the core's learning flag, accent while learning and hot
        // otherwise, so the frame-only image is the reference for what an idle core shows outside
        // its rings.
        c.drawFrame (g, UiMetrics::forComponent (c), c.learning ? Palette::accent : Palette::hot);
    }

    /** An angle the animation draws, and the turn after which it looks the same. */
    struct DrawnAngle
    {
        // The angle as drawn, in radians, or for star travel a fraction of one lap.
        float value;
        // The period of value; two angles that differ by a whole multiple of it are drawn the
        // same, which is why the smoothness test measures steps with std::remainder against it.
        float turn;
    };

    /** Every angle the animation draws at the core's present state, as the
        drawing computes them: spokes, learn arc, spectrum dots, sparks, band
        arcs, the stars' travel, orbit and shimmer, the particles' twinkle. */
    static std::vector<DrawnAngle> drawnAngles (const Core& c)
    {
        // Builds the list in a fixed order: 16 spokes, one learn arc start, 24 spectrum dots, 48
        // sparks, 5 x 4 band arcs, three entries per star, then the twinkle turn. That is 110
        // fixed entries plus three per star, so index i refers to the same angle in every call and
        // two lists can be compared entry by entry.
        constexpr auto turn = juce::MathConstants<float>::twoPi;
        std::vector<DrawnAngle> angles;

        for (int k = 0; k < 16; ++k)
            angles.push_back ({ c.spokeAngle (k), turn });

        angles.push_back ({ c.learnArcStart(), turn });

        for (int k = 0; k < 24; ++k)
            angles.push_back ({ c.spectrumDotAngle (k), turn });

        for (int k = 0; k < 48; ++k)
            angles.push_back ({ c.sparkAngle (k), turn });

        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 4; ++j)
                angles.push_back ({ c.bandArcMiddle (k, j), turn });

        for (const auto& star : c.stars)
        {
            // Star travel repeats after 1.0 rather than after a full turn, so it is listed with a
            // turn of 1.
            angles.push_back ({ c.starTravel (star), 1.0f });
            angles.push_back ({ c.starOrbitTurn (star), turn });
            angles.push_back ({ c.starShimmer (star), turn });
        }

        angles.push_back ({ c.particleTwinkleTurn(), turn });
        return angles;
    }
};

namespace
{
using CoreAccess = VaskifyCoreTestAccess;
using namespace analysis_views;

// One display step of 33 ms; every expected exponential below uses it as dt. For example, the
// first fast-follower step toward level 1 gives 1 − e^(−0.033 / 0.028) = 0.69228.
constexpr float tickSeconds = 0.033f;

/** Sets the processor's analysis values as the audio thread would publish them. */
struct Analysis
{
    // The defaults describe silence: an input of −90 dBFS counts as inactive, as the release test
    // relies on, and all bands, waveform and spectrum points are 0.
    float inputDb = -90.0f;
    float dynamicDb = 0.0f;
    float noiseDb = -90.0f;
    float stabilityPercent = 0.0f;
    float pitch = 0.0f;
    std::array<float, 5> bands {};
    float waveformValue = 0.0f; // every waveform point
    float spectrumValue = 0.0f; // every spectrum point

    // Writes straight into the processor's fields with no smoothing. Because every waveform point
    // gets one value, the waveform's rms and peak both equal |waveformValue|, and each test can
    // work its expected numbers from that single value.
    void publish (TovakAudioProcessor& p) const
    {
        p.inputLevelDb = inputDb;
        p.dynamicRangeDb = dynamicDb;
        p.noiseFloorDb = noiseDb;
        p.trackingStability = stabilityPercent;
        p.detectedPitchHz = pitch;

        for (size_t k = 0; k < bands.size(); ++k)
            p.liveBands[k] = bands[k];

        for (auto& w : p.waveformPoints)
            w = waveformValue;

        for (auto& s : p.spectrumBins)
            s = spectrumValue;
    }
};

// Mounts the core at 642 x 502 inside a 1380 x 900 window. Its core area is then (12, 54, 618,
// 366), so the centre that the orbit and waveform tests use is (12 + 309, 54 + 183) = (321, 237).
struct CoreFixture : ::testing::Test
{
    /** Publishes the analysis and ticks the core, 'ticks' times. */
    void play (const Analysis& analysis, int ticks)
    {
        for (int n = 0; n < ticks; ++n)
        {
            analysis.publish (processor);
            core.tick (tickSeconds);
        }
    }

    TovakAudioProcessor processor;
    VaskifyCoreComponent core { processor };
    Mount mount { core, 1380, 900, { 385, 112, 642, 502 } };
};

//==============================================================================
// Display step

TEST_F (CoreFixture, FollowersRiseTowardAConstantInputAsExponentials)
{
    Analysis held;
    held.inputDb = -30.0f; // level (−30 + 72) / 60 = 0.7, above the waveform's 1.18 x rms of 0
    held.publish (processor);

    // The closed form 1 − e^(−t/τ) after n steps holds only if each step moves by k = 1 −
    // e^(−dt/τ), because (1 − k)^n then equals e^(−n dt/τ). The loop therefore checks the per-step
    // smoothing at every step, with time constants of 28 ms, 220 ms and 45 ms.
    for (int n = 1; n <= 20; ++n)
    {
        core.updateFromProcessor (tickSeconds);
        const auto t = (float) n * tickSeconds;

        EXPECT_NEAR (CoreAccess::inputLevel (core), 0.7f, 1.0e-6f);
        EXPECT_NEAR (CoreAccess::fastFollower (core), 0.7f * (1.0f - std::exp (-t / 0.028f)), 1.0e-5f) << n;
        EXPECT_NEAR (CoreAccess::slowFollower (core), 0.7f * (1.0f - std::exp (-t / 0.22f)), 1.0e-5f) << n;
        EXPECT_NEAR (CoreAccess::energy (core), 0.7f * (1.0f - std::exp (-t / 0.045f)), 1.0e-5f) << n;
    }

    // After 20 steps (0.66 s): slow = 0.7 (1 − e^−3) = 0.66515, body = slow x (1 − 0.46 x transient).
    const auto slow = 0.7f * (1.0f - std::exp (-0.66f / 0.22f));
    // Body is the slow follower reduced by up to 46 % of the transient; at 0.66 s the transient is
    // still read from the core rather than worked out here.
    EXPECT_NEAR (CoreAccess::body (core), (1.0f - 0.46f * CoreAccess::transient (core)) * slow, 1.0e-5f);
}

TEST_F (CoreFixture, AnInputStepHoldsTheTransientAndItDecaysAfterTheInputStops)
{
    Analysis on;
    on.inputDb = -12.0f; // level 1
    on.publish (processor);
    // One step from rest at level 1 makes the fast follower jump far ahead of the slow one, so the
    // transient saturates at its clamp of 1 on the very first step.
    core.updateFromProcessor (tickSeconds);

    // First step: fast = 1 − e^(−33/28) = 0.69228, slow = 1 − e^(−0.15) = 0.13929;
    // 3.4 x (0.69228 − 0.13929) = 1.88 clamps to 1.
    EXPECT_FLOAT_EQ (CoreAccess::transient (core), 1.0f);
    EXPECT_NEAR (CoreAccess::energy (core), 1.0f - std::exp (-tickSeconds / 0.045f), 1.0e-6f);

    // Thirty more steps (about 1 s) bring energy close to 1 and let the transient fall, so the
    // release below starts from values well away from zero.
    for (int n = 0; n < 30; ++n)
        core.updateFromProcessor (tickSeconds);

    const auto energyBefore = CoreAccess::energy (core);
    const auto transientBefore = CoreAccess::transient (core);

    Analysis off; // input at −90 dBFS: not active
    off.publish (processor);

    // On release the time constants change from the attack's 45 ms to 240 ms for energy and 160 ms
    // for the transient. Body and input level do not fade; they drop to 0 on the first inactive
    // step and stay there.
    for (int n = 1; n <= 10; ++n)
    {
        core.updateFromProcessor (tickSeconds);
        const auto t = (float) n * tickSeconds;
        EXPECT_NEAR (CoreAccess::energy (core), energyBefore * std::exp (-t / 0.24f), 1.0e-5f) << n;
        EXPECT_NEAR (CoreAccess::transient (core), transientBefore * std::exp (-t / 0.16f), 1.0e-5f) << n;
        EXPECT_FALSE (CoreAccess::inputActive (core));
        EXPECT_EQ (CoreAccess::body (core), 0.0f);
        EXPECT_EQ (CoreAccess::inputLevel (core), 0.0f);
    }
}

TEST_F (CoreFixture, TheWaveformSetsTheTargetThroughItsRmsAndPeak)
{
    Analysis quiet;
    quiet.inputDb = -71.0f; // level 1/60, below 1.18 x 0.5
    quiet.waveformValue = 0.5f;
    quiet.publish (processor);
    // Level (−71 + 72) / 60 = 1/60 is below 1.18 x rms 0.5 = 0.59, so the waveform sets the
    // follower target at 0.59 instead of the meter level.
    core.updateFromProcessor (tickSeconds);

    EXPECT_NEAR (CoreAccess::fastFollower (core), 0.59f * (1.0f - std::exp (-tickSeconds / 0.028f)), 1.0e-6f);
    EXPECT_FLOAT_EQ (CoreAccess::waveformPeak (core), 0.5f);

    // After the clamp every point is −1.5, yet the reported peak is 1.0, so the peak reading is
    // also limited to 1.
    quiet.waveformValue = -2.0f; // clamped to −1.5 before rms and peak
    quiet.publish (processor);
    core.updateFromProcessor (tickSeconds);
    EXPECT_FLOAT_EQ (CoreAccess::waveformPeak (core), 1.0f);
}

TEST_F (CoreFixture, DerivedReadingsFromTheAnalysisValues)
{
    Analysis a;
    a.inputDb = -40.0f;
    // dynamics = 9 / 18 = 0.5, noise = (−66 + 90) / 48 = 0.5, and stability 50 % = 0.5.
    a.dynamicDb = 9.0f;          // 9 / 18
    a.noiseDb = -66.0f;          // (−66 + 90) / 48
    a.stabilityPercent = 50.0f;
    // On a log scale from 28 to 420 Hz, position = ln(f / 28) / ln(15); with f = 28 x √15 that
    // gives 0.5 x ln 15 / ln 15 = 0.5.
    a.pitch = 28.0f * std::sqrt (15.0f); // halfway up the log scale 28..420 Hz
    a.bands = { 0.2f, 0.2f, 0.1f, 0.05f, 0.05f };
    a.publish (processor);
    core.updateFromProcessor (tickSeconds);

    EXPECT_NEAR (CoreAccess::dynamics (core), 0.5f, 1.0e-6f);
    EXPECT_NEAR (CoreAccess::noise (core), 0.5f, 1.0e-6f);
    EXPECT_NEAR (CoreAccess::stability (core), 0.5f, 1.0e-6f);
    EXPECT_NEAR (CoreAccess::pitchPosition (core), 0.5f, 1.0e-5f);
    // Low focus is the first two bands over the sum of all five: (0.2 + 0.2) / 0.6.
    EXPECT_NEAR (CoreAccess::lowFocus (core), 0.4f / 0.6f, 1.0e-6f);
    // Flux adds up only rises since the last step: from all zeros every band rose, by 0.6 in
    // total, scaled by 0.82.
    EXPECT_NEAR (CoreAccess::flux (core), 0.82f * 0.6f, 1.0e-6f); // every band rose from 0

    core.updateFromProcessor (tickSeconds);
    EXPECT_EQ (CoreAccess::flux (core), 0.0f); // nothing rose

    // Band 0 falls by 0.1 and band 1 rises by 0.3; the expected 0.82 x 0.3 shows that the fall is
    // not counted.
    a.bands = { 0.1f, 0.5f, 0.1f, 0.05f, 0.05f }; // only the body rose, by 0.3
    a.publish (processor);
    core.updateFromProcessor (tickSeconds);
    EXPECT_NEAR (CoreAccess::flux (core), 0.82f * 0.3f, 1.0e-6f);
}

TEST_F (CoreFixture, PitchPositionAtTheEndsOfItsScale)
{
    // The scale is clamped: 20 Hz and 10 Hz sit below 28 Hz and read 0, and 1000 Hz sits above 420
    // Hz and reads 1.
    const struct { float hz, position; } cases[] { { 28.0f, 0.0f }, { 420.0f, 1.0f }, { 20.0f, 0.0f }, { 10.0f, 0.0f }, { 1000.0f, 1.0f } };

    for (const auto& c : cases)
    {
        Analysis a;
        // The input is held at −30 dB so that each case is active and its pitch is actually read.
        a.inputDb = -30.0f;
        a.pitch = c.hz;
        a.publish (processor);
        core.updateFromProcessor (tickSeconds);
        EXPECT_NEAR (CoreAccess::pitchPosition (core), c.position, 1.0e-6f) << c.hz;
    }

    Analysis silent;
    // At −90 dB the core is inactive, so the position reads 0 whatever the detected pitch is.
    silent.pitch = 110.0f; // ignored while the input is not active
    silent.publish (processor);
    core.updateFromProcessor (tickSeconds);
    EXPECT_EQ (CoreAccess::pitchPosition (core), 0.0f);
}

//==============================================================================
// Tick rate

/** Changes the waveform before each tick and reports on which ticks the
    waveform path followed: it is rebuilt only on the ticks that redraw. */
std::vector<int> redrawnTicks (VaskifyCoreComponent& core, TovakAudioProcessor& processor, Analysis a, int ticks)
{
    std::vector<int> redrawn;

    for (int n = 1; n <= ticks; ++n)
    {
        a.waveformValue = 0.01f * (float) n;
        a.publish (processor);
        const auto before = CoreAccess::outerWavePath (core).getBounds();
        core.tick (tickSeconds);

        if (CoreAccess::outerWavePath (core).getBounds() != before)
            redrawn.push_back (n);
    }

    return redrawn;
}

TEST_F (CoreFixture, AnIdleCoreRedrawsOnEverySixthTick)
{
    Analysis silence;
    // A silent core redraws only when its idle count reaches a multiple of six: ticks 6, 12 and 18
    // of 18.
    EXPECT_EQ (redrawnTicks (core, processor, silence, 18), (std::vector<int> { 6, 12, 18 }));
}

TEST_F (CoreFixture, ABusyCoreRedrawsOnEveryTickAndInputEndsIdlingAtOnce)
{
    Analysis silence;
    // The first three silent ticks fall below the sixth-tick cadence, so nothing is rebuilt, but
    // the idle count has reached 3.
    EXPECT_EQ (redrawnTicks (core, processor, silence, 3), std::vector<int> {});
    EXPECT_EQ (CoreAccess::idleTicks (core), 3);

    Analysis playing;
    playing.inputDb = -30.0f;
    // As soon as input is active every tick redraws, starting with the first one, and the idle
    // count is reset to 0 rather than waiting for the next multiple of six.
    EXPECT_EQ (redrawnTicks (core, processor, playing, 4), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (CoreAccess::idleTicks (core), 0);
}

TEST_F (CoreFixture, ARunningLearnKeepsTheCoreBusy)
{
    Analysis silence;
    // The learning flag is set directly on the processor; it is cleared at the end so the
    // fixture's processor is left as it was found.
    processor.learning = true;
    EXPECT_EQ (redrawnTicks (core, processor, silence, 4), (std::vector<int> { 1, 2, 3, 4 }));
    processor.learning = false;
}

TEST_F (CoreFixture, ALateTickAdvancesByFiftyMillisecondsOnly)
{
    TovakAudioProcessor otherProcessor;
    VaskifyCoreComponent other (otherProcessor);
    Mount otherMount { other, 1380, 900, { 385, 112, 642, 502 } };

    Analysis a;
    a.inputDb = -24.0f; // level 0.8
    a.publish (processor);
    a.publish (otherProcessor);

    // A 250 ms tick must produce exactly the same state as a 50 ms tick on a twin core. The exact
    // equality checks show that dt is clamped to 0.05 s before any smoothing or phase advance, so
    // a stalled timer cannot make the animation leap.
    core.tick (0.25f);
    other.tick (0.05f);

    EXPECT_EQ (CoreAccess::energy (core), CoreAccess::energy (other));
    EXPECT_EQ (CoreAccess::flowPhase (core), CoreAccess::flowPhase (other));
    // Level (−24 + 72) / 60 = 0.8, so energy after one clamped step is 0.8 x (1 − e^(−0.05 /
    // 0.045)).
    EXPECT_NEAR (CoreAccess::energy (core), 0.8f * (1.0f - std::exp (-0.05f / 0.045f)), 1.0e-6f);
}

//==============================================================================
// Particles

TEST_F (CoreFixture, ParticlesStayBetweenTheirBoundsAndReverseOnThem)
{
    Analysis loud;
    loud.inputDb = -6.0f;
    loud.stabilityPercent = 20.0f;
    loud.noiseDb = -50.0f;
    loud.bands = { 0.9f, 0.8f, 0.6f, 0.4f, 0.3f };
    loud.spectrumValue = 0.7f;

    int reversals = 0;

    for (int n = 0; n < 400; ++n)
    {
        // A loud attack on every seventh tick keeps kicking the transient, which drives particles
        // to their radial bounds often enough to reverse.
        loud.waveformValue = (n % 7 == 0) ? 0.9f : 0.1f; // repeated attacks
        loud.publish (processor);
        const auto before = CoreAccess::particles (core);
        core.tick (tickSeconds);

        for (size_t i = 0; i < before.size(); ++i)
        {
            const auto& p = CoreAccess::particles (core)[i];

            // A particle whose direction flipped during this tick must sit exactly on the bound it
            // met: one now moving inward hit the outer bound 1.07, and one now moving outward hit
            // the inner bound 0.27.
            if (p.inward != before[i].inward)
            {
                ++reversals;
                EXPECT_EQ (p.radius, p.inward ? 1.07f : 0.27f) << "particle " << i;
            }
            else if (p.inward)
            {
                EXPECT_GT (p.radius, 0.27f) << "particle " << i;
            }
            else
            {
                EXPECT_LT (p.radius, 1.07f) << "particle " << i;
            }
        }
    }

    // Guards against the loop passing trivially because no particle ever reached a bound.
    EXPECT_GT (reversals, 0);
}

TEST_F (CoreFixture, ParticlesAndStarsStartFromTheirFixedSeeds)
{
    // Worked by hand from the golden-ratio and other irrational steps, b = i + 1.
    struct ParticleSeed { size_t i; float angle, radius, twinkle, speed, seed, threshold; int band, bin; bool inward; };
    // The expected bands follow i mod 5 (47 gives 2, 95 gives 0). Every particle starts at rest
    // with alpha 0 and size 1, and its previous angle and radius equal its current ones.
    const ParticleSeed particles[] {
        { 0, 3.88322f, 0.46526f, 0.41421f, 0.84834f, 0.34730f, 0.75488f, 0, 5, false },
        { 1, 1.48326f, 0.85632f, 0.82843f, 1.07667f, 0.69459f, 0.50976f, 1, 28, true },
        { 2, 5.36648f, 1.00448f, 0.24264f, 1.30501f, 0.04189f, 0.26463f, 2, 51, true },
        { 3, 2.96652f, 0.54104f, 0.65685f, 0.69334f, 0.38919f, 0.01951f, 3, 10, false },
        { 47, 4.18226f, 0.91161f, 0.88225f, 0.66011f, 0.67022f, 0.23413f, 2, 62, true },
        { 48, 1.78230f, 0.47769f, 0.29647f, 0.88845f, 0.01752f, 0.98901f, 3, 21, false },
        { 95, 2.08133f, 1.00321f, 0.76451f, 0.70023f, 0.34044f, 0.46826f, 0, 14, true },
    };

    for (const auto& e : particles)
    {
        const auto& p = CoreAccess::particles (core)[e.i];
        SCOPED_TRACE ("particle " + juce::String ((int) e.i));
        EXPECT_NEAR (p.angle, e.angle, 2e-4f);
        EXPECT_EQ (p.previousAngle, p.angle);
        EXPECT_NEAR (p.radius, e.radius, 2e-5f);
        EXPECT_EQ (p.previousRadius, p.radius);
        EXPECT_EQ (p.radialVelocity, 0.0f);
        EXPECT_NEAR (p.twinkle, e.twinkle, 2e-5f);
        EXPECT_NEAR (p.speed, e.speed, 2e-5f);
        EXPECT_NEAR (p.seed, e.seed, 2e-5f);
        EXPECT_NEAR (p.threshold, e.threshold, 2e-5f);
        EXPECT_EQ (p.alpha, 0.0f);
        EXPECT_EQ (p.size, 1.0f);
        EXPECT_EQ ((int) p.band, e.band);
        EXPECT_EQ ((int) p.bin, e.bin);
        EXPECT_EQ (p.inward, e.inward);
    }

    struct StarSeed { size_t i; float angle, radius, drift, weight; int band, bin; };
    // Stars 0 and 1 share their starting angles with particles 0 and 1, and their bands also
    // follow i mod 5.
    const StarSeed stars[] {
        { 0, 3.88322f, 0.96724f, 2.18213f, 0.56984f, 0, 7 },
        { 1, 1.48326f, 0.85449f, 4.36425f, 0.13968f, 1, 36 },
        { 255, 1.36143f, 0.73440f, 5.70421f, 0.87912f, 0, 42 },
        { 511, 2.72286f, 0.84880f, 5.12523f, 0.75823f, 1, 42 },
    };

    for (const auto& e : stars)
    {
        const auto& star = CoreAccess::stars (core)[e.i];
        SCOPED_TRACE ("star " + juce::String ((int) e.i));
        EXPECT_NEAR (star.angle, e.angle, 5e-4f);
        EXPECT_NEAR (star.radius, e.radius, 5e-5f);
        EXPECT_NEAR (star.drift, e.drift, 5e-4f);
        EXPECT_NEAR (star.weight, e.weight, 5e-5f);
        EXPECT_EQ ((int) star.band, e.band);
        EXPECT_EQ ((int) star.bin, e.bin);
    }

    // Every instance starts from the same picture.
    TovakAudioProcessor other;
    // A second core built on a different processor must place every particle identically, so the
    // seeds depend on nothing but the index.
    VaskifyCoreComponent second (other);

    for (size_t i = 0; i < VaskifyCoreComponent::numParticles; ++i)
        EXPECT_EQ (CoreAccess::particles (second)[i].angle, CoreAccess::particles (core)[i].angle);
}

TEST_F (CoreFixture, OneParticleStepFollowsItsFormulas)
{
    Analysis loud;
    loud.inputDb = -10.0f;
    loud.stabilityPercent = 40.0f;
    loud.noiseDb = -60.0f;
    loud.pitch = 110.0f;
    loud.bands = { 0.7f, 0.5f, 0.6f, 0.3f, 0.2f };
    loud.spectrumValue = 0.45f;
    loud.waveformValue = 0.4f;

    // Five steps move the followers and phases away from zero, so that every term of the particle
    // formulas is exercised with nonzero values.
    play (loud, 5); // followers and phases off zero

    // These are copies taken before the step; the flow phases are read before it too, because the
    // particle update uses the phases as they stood at the start of the step.
    const auto before = CoreAccess::particles (core);
    const auto flow = (float) CoreAccess::flowPhase (core);
    const auto energyFlow = (float) CoreAccess::energyFlow (core);
    play (loud, 1);

    // The values the step reads, as the display step left them.
    const auto dt = tickSeconds;
    const auto a = CoreAccess::energy (core), transient = CoreAccess::transient (core), body = CoreAccess::body (core);
    const auto noise = CoreAccess::noise (core), stability = CoreAccess::stability (core), pitch = CoreAccess::pitchPosition (core);
    const auto& bands = CoreAccess::bands (core);
    const auto& spectrum = CoreAccess::spectrum (core);
    ASSERT_TRUE (CoreAccess::inputActive (core));
    ASSERT_GT (a, 0.1f);

    // The visibility gate opens with energy: every particle whose threshold is at most 0.965 x
    // energy + 0.035 gets a nonzero alpha target.
    const auto gate = 0.965f * a + 0.035f;
    const auto wobble = (0.12f * noise + 0.035f) * (1.0f - stability) * a;
    // q scales the steady rotation between 0.18 at zero stability and 1.0 at full stability;
    // wobble is largest for a noisy, unstable, loud input.
    const auto q = 0.82f * stability + 0.18f;
    // The radial velocity eases toward its target with a 90 ms time constant: k = 1 − e^(−0.033 /
    // 0.09) ≈ 0.307 of the gap on each step.
    const auto k = 1.0f - std::exp (-dt / 0.09f);

    for (size_t i = 0; i < VaskifyCoreComponent::numParticles; ++i)
    {
        SCOPED_TRACE ("particle " + juce::String ((int) i));
        auto p = before[i];
        const auto e = juce::jlimit (0.0f, 1.0f, 0.44f * bands[p.band] + 0.26f * a + 0.3f * spectrum[p.bin]);
        // The radial push points along the particle's current direction: negative while it moves
        // inward, positive while it moves outward.
        const auto push = (0.105f * e + 0.018f) * (p.inward ? -a : a) * (0.28f * p.speed + 0.72f);
        p.radialVelocity += k * ((0.24f * bands[p.band] + 0.18f) * transient + push - p.radialVelocity);
        auto radius = p.radius + p.radialVelocity * dt;
        const auto w = (0.19f * bands[2] + 0.055f + 0.1f * pitch) * body;
        // Even and odd particles rotate in opposite directions at the same rate w x q.
        const auto sign = i % 2 == 0 ? 1.0f : -1.0f;
        const auto angle = p.angle + (std::sin ((0.31f * p.speed + 1.1f) * flow + 19.0f * p.seed + 3.0f * pitch) * wobble + sign * w * q) * dt;
        radius += std::cos (13.0f * p.seed + 0.73f * flow) * dt * wobble * 0.28f;

        const auto& after = CoreAccess::particles (core)[i];
        EXPECT_EQ (after.previousAngle, p.angle);
        EXPECT_EQ (after.previousRadius, p.radius);
        EXPECT_NEAR (after.angle, angle, 1e-5f);

        // A particle that met its bound this step sits on it; the others moved as worked out.
        if (after.inward != p.inward)
        {
            EXPECT_EQ (after.radius, p.inward ? 0.27f : 1.07f);
            continue;
        }

        EXPECT_NEAR (after.radialVelocity, p.radialVelocity, 1e-5f);
        EXPECT_NEAR (after.radius, radius, 1e-5f);

        const auto twinkle = std::sin (1.7f * angle + juce::MathConstants<float>::twoPi * p.seed + 0.16f * energyFlow) * 0.5f + 0.5f;
        EXPECT_NEAR (after.twinkle, twinkle, 1e-4f);
        EXPECT_NEAR (after.size, 1.72f * twinkle + 0.86f + 0.62f * bands[1] + 0.4f * transient, 2e-4f);

        // The alpha target is capped at 0.2 and is 0 while the gate is below the particle's
        // threshold; alpha rises toward it with a 55 ms time constant and falls with a 240 ms one.
        const auto target = gate >= p.threshold ? std::min ((0.21f * e + 0.042f) * (0.45f * twinkle + 0.55f) * (0.95f * a + 0.05f), 0.2f) : 0.0f;
        const auto tau = target > p.alpha ? 0.055f : 0.24f;
        EXPECT_NEAR (after.alpha, p.alpha + (1.0f - std::exp (-dt / tau)) * (target - p.alpha), 1e-5f);
    }
}

TEST_F (CoreFixture, DrawnAnglesTurnSmoothlyThroughMinutesOfPlaying)
{
    // A steady input turns every drawn angle by a steady step per tick.
    // Over 80 s of playing the spin goes round many times and the flow
    // passes many turns; no angle may jump anywhere on the way.
    Analysis steady;
    steady.inputDb = -30.0f;
    steady.stabilityPercent = 60.0f;
    steady.noiseDb = -70.0f;
    steady.dynamicDb = 9.0f;
    steady.pitch = 110.0f;
    steady.bands = { 0.5f, 0.4f, 0.3f, 0.2f, 0.1f };
    steady.spectrumValue = 0.37f;
    steady.waveformValue = 0.3f;
    steady.publish (processor);

    // About three seconds of warm-up let the followers settle, so that each angle's change per
    // tick has become steady before the reference step is measured.
    for (int n = 0; n < 90; ++n)
        core.tick (tickSeconds);

    const auto distance = [] (CoreAccess::DrawnAngle from, CoreAccess::DrawnAngle to)
    {
        // std::remainder folds the difference into plus or minus half a turn, so wrapping from
        // just under 2π to just over 0 counts as a small step rather than a jump.
        return std::abs (std::remainder (to.value - from.value, from.turn));
    };

    auto previous = CoreAccess::drawnAngles (core);
    core.tick (tickSeconds);
    auto current = CoreAccess::drawnAngles (core);
    std::vector<float> steadyStep;

    for (size_t i = 0; i < current.size(); ++i)
        steadyStep.push_back (distance (previous[i], current[i]));

    int jumps = 0;

    // 2400 ticks of 33 ms cover 79.2 s. An angle that advances by a steady amount per tick must
    // not suddenly step much further, as it would if a phase were wrapped or lost float precision
    // as it grew.
    for (int n = 0; n < 2400; ++n)
    {
        previous = current;
        core.tick (tickSeconds);
        current = CoreAccess::drawnAngles (core);

        for (size_t i = 0; i < current.size(); ++i)
            if (distance (previous[i], current[i]) > 1.05f * steadyStep[i] + 2.0e-4f && ++jumps <= 5)
                ADD_FAILURE() << "angle " << i << " jumps from " << previous[i].value << " to " << current[i].value
                              << " at tick " << n << " (steady step " << steadyStep[i] << ")";
    }

    EXPECT_EQ (jumps, 0);
}

//==============================================================================
// Geometry

TEST (VaskifyCoreGeometry, AtTheEditorsSizes)
{
    struct Expected
    {
        juce::Rectangle<float> core, chain, outer, ring2, ring3, inner;
    };

    // Worked by hand from the panel sizes and the scale (window width / 1380).
    const Expected expected[] {
        { { 12.0f, 54.0f, 618.0f, 366.0f }, { 12.0f, 420.0f, 618.0f, 70.0f },
          { 152.64f, 68.64f, 336.72f, 336.72f }, { 162.64f, 78.64f, 316.72f, 316.72f },
          { 177.64f, 93.64f, 286.72f, 286.72f }, { 190.64f, 106.64f, 260.72f, 260.72f } },
        { { 9.2174f, 41.4783f, 475.5652f, 305.5362f }, { 9.2174f, 347.0145f, 475.5652f, 53.7681f },
          { 106.4533f, 53.6997f, 281.0933f, 281.0933f }, { 114.1345f, 61.3809f, 265.7310f, 265.7310f },
          { 125.6562f, 72.9026f, 242.6875f, 242.6875f }, { 135.6417f, 82.8881f, 222.7165f, 222.7165f } },
        { { 15.6522f, 70.4348f, 806.6957f, 482.6087f }, { 15.6522f, 553.0435f, 806.6957f, 91.3043f },
          { 197.0f, 89.7391f, 444.0f, 444.0f }, { 210.0435f, 102.7826f, 417.9130f, 417.9130f },
          { 229.6087f, 122.3478f, 378.7826f, 378.7826f }, { 246.5652f, 139.3043f, 344.8696f, 344.8696f } },
    };

    // Positions are compared to within 0.002 px, tight enough to catch rounding to whole pixels
    // anywhere in the layout.
    const auto near = [] (juce::Rectangle<float> actual, juce::Rectangle<float> wanted)
    {
        return std::abs (actual.getX() - wanted.getX()) < 0.002f && std::abs (actual.getY() - wanted.getY()) < 0.002f
            && std::abs (actual.getWidth() - wanted.getWidth()) < 0.002f && std::abs (actual.getHeight() - wanted.getHeight()) < 0.002f;
    };

    const auto expectGeometry = [&near] (const VaskifyCoreComponent& core, const Expected& e, const juce::String& where)
    {
        EXPECT_TRUE (near (CoreAccess::coreArea (core), e.core)) << where << " " << CoreAccess::coreArea (core).toString();
        EXPECT_TRUE (near (CoreAccess::chainArea (core), e.chain)) << where << " " << CoreAccess::chainArea (core).toString();
        EXPECT_TRUE (near (CoreAccess::outerRing (core), e.outer)) << where << " " << CoreAccess::outerRing (core).toString();
        EXPECT_TRUE (near (CoreAccess::ring2 (core), e.ring2)) << where;
        EXPECT_TRUE (near (CoreAccess::ring3 (core), e.ring3)) << where;
        EXPECT_TRUE (near (CoreAccess::innerRing (core), e.inner)) << where;
    };

    // The rows of expected follow the order of editorSizes, so row i is checked against the i-th
    // editor size.
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& size = editorSizes[i];
        TovakAudioProcessor processor;
        VaskifyCoreComponent core (processor);
        Mount mount (core, size.width, size.height, size.vaskifyCore);
        expectGeometry (core, expected[i], size.name);

        // The same in a freshly made editor: the editor lays its panels out
        // before they are its children, and the core must not keep that.
        auto editorProcessor = testing_helpers::makePrepared();
        TovakAudioProcessorEditor editor (*editorProcessor);

        // The editor is resized only when its default width differs, so the size that the editor's
        // constructor itself chose is also checked.
        if (editor.getWidth() != size.width)
            editor.setSize (size.width, size.height);

        expectGeometry (EditorTestAccess::core (editor), expected[i], juce::String ("fresh editor, ") + size.name);
    }
}

TEST_F (CoreFixture, OrbitEllipseAtQuarterTurns)
{
    // Without dynamics or low focus: Rx = 0.88 x 0.485 x 618, Ry = 0.86 x 0.495 x 366 around (321, 237).
    const auto rx = 0.88f * 0.485f * 618.0f, ry = 0.86f * 0.495f * 366.0f;
    const auto pi = juce::MathConstants<float>::pi;

    // Angle 0 lies on the positive x axis, and a radius of 1 reaches the full horizontal
    // semi-axis.
    EXPECT_NEAR (core.particlePosition (0.0f, 1.0f).x, 321.0f + rx, 1.0e-3f);
    EXPECT_NEAR (core.particlePosition (0.0f, 1.0f).y, 237.0f, 1.0e-3f);
    // Screen y grows downward, so a quarter turn of +π/2 at half radius lands 0.5 x ry below the
    // centre.
    EXPECT_NEAR (core.particlePosition (pi / 2.0f, 0.5f).y, 237.0f + 0.5f * ry, 1.0e-3f); // clockwise: down
    EXPECT_NEAR (core.particlePosition (pi, 1.0f).x, 321.0f - rx, 1.0e-3f);
}

TEST_F (CoreFixture, WaveformGainAndFocusAmplitude)
{
    // A waveform of 0.1 everywhere: peak 0.1, gain 0.38 / 0.1 = 3.8, so v = 0.38.
    // In focus the amplitude is 0.31 x 260.72, outside 0.13 x 366.
    Analysis a;
    a.inputDb = -30.0f;
    a.waveformValue = 0.1f;
    a.publish (processor);
    // A single tick both reads the analysis and, since the input is active, rebuilds both wave
    // paths.
    core.tick (tickSeconds);

    const auto focus = CoreAccess::focusWavePath (core).getBounds();
    const auto outer = CoreAccess::outerWavePath (core).getBounds();
    // The path's top edge lies at the centre minus v times the amplitude; v is negative downward,
    // so the top edge shows the largest upward swing.
    EXPECT_NEAR (focus.getY(), 237.0f - 0.38f * 0.31f * 260.72f, 1.0e-3f);
    EXPECT_NEAR (outer.getY(), 237.0f - 0.38f * 0.13f * 366.0f, 1.0e-3f);
    // The outer wave spans the whole core area, from x 12 to 12 + 618 = 630, while the focus wave
    // stays inside the inner ring's 260.72 width.
    EXPECT_NEAR (outer.getX(), 12.0f, 1.0e-4f);
    EXPECT_NEAR (outer.getRight(), 630.0f, 1.0e-4f);
    EXPECT_GE (focus.getX(), 190.64f);
    EXPECT_LE (focus.getRight(), 190.64f + 260.72f);
    EXPECT_EQ (CoreAccess::markerCount (core), 0u); // |v| = 0.38 is below the marker threshold

    // A peak of 0.02 gives the largest gain, 4: v = 0.08.
    a.waveformValue = 0.02f;
    a.publish (processor);
    core.tick (tickSeconds);
    EXPECT_NEAR (CoreAccess::outerWavePath (core).getBounds().getY(), 237.0f - 0.08f * 0.13f * 366.0f, 1.0e-3f);

    // A peak of 0.9 gets no gain; |v| = 0.9 leaves a marker at every fourth point (32),
    // at most sixteen of them.
    a.waveformValue = 0.9f;
    a.publish (processor);
    core.tick (tickSeconds);
    EXPECT_NEAR (CoreAccess::outerWavePath (core).getBounds().getY(), 237.0f - 0.9f * 0.13f * 366.0f, 1.0e-3f);
    EXPECT_EQ (CoreAccess::markerCount (core), 16u);
}

//==============================================================================
// Click and texts

TEST_F (CoreFixture, EachClickTogglesTheVaskifyProfileOnce)
{
    const auto click = [this]
    {
        // Point (30, 470) lies inside the chain strip, y 420 to 490, so this shows that a click
        // anywhere on the panel toggles, not only a click on the rings.
        const juce::Point<float> at (30.0f, 470.0f); // on the chain strip, away from the core
        const auto now = juce::Time::getCurrentTime();
        // A single synthetic mouse-down with a click count of 1 and no drag; one press is enough
        // for the toggle to happen.
        core.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &core, &core, now, at, now, 1, false));
    };

    const auto initial = processor.isVaskifyEnabled();
    click();
    EXPECT_NE (processor.isVaskifyEnabled(), initial);
    click();
    EXPECT_EQ (processor.isVaskifyEnabled(), initial);

    // A click during a running learn still toggles the profile, so the learn does not block the
    // click.
    processor.learning = true; // also while a learn runs
    click();
    EXPECT_NE (processor.isVaskifyEnabled(), initial);
    processor.learning = false;
}

TEST (VaskifyCoreTexts, StatusLineByState)
{
    // The language is switched for the life of this object, and the later portuguese object
    // replaces it from that point on.
    render_helpers::ScopedUiLanguage english (0);
    using Core = VaskifyCoreComponent;

    // While the first flag is set, the other two flags make no difference; the text shows the
    // progress through plainPercentNumber, with as many decimals as it needs.
    EXPECT_EQ (Core::statusLineText (true, 0.25f, false, false), "LEARNING / 25%");
    EXPECT_EQ (Core::statusLineText (true, 0.372549f, true, true), "LEARNING / 37.2549%");
    // With the first flag clear the third flag decides: clear gives the manual prompt whatever the
    // fourth says; set, the fourth chooses between locked and waiting.
    EXPECT_EQ (Core::statusLineText (false, 0.0f, false, true), "MANUAL / CLICK TO ANALYZE");
    EXPECT_EQ (Core::statusLineText (false, 0.0f, false, false), "MANUAL / CLICK TO ANALYZE");
    EXPECT_EQ (Core::statusLineText (false, 0.0f, true, true), "ANALYZING / SIGNAL LOCKED");
    EXPECT_EQ (Core::statusLineText (false, 0.0f, true, false), "WAITING FOR INPUT");

    render_helpers::ScopedUiLanguage portuguese (1);
    EXPECT_EQ (Core::statusLineText (true, 1.0f, true, true), juce::String::fromUTF8 ("APRENDENDO / 100%"));
    EXPECT_EQ (Core::statusLineText (false, 0.0f, false, true), juce::String::fromUTF8 ("MANUAL / CLIQUE PARA ANALISAR"));
    EXPECT_EQ (Core::statusLineText (false, 0.0f, true, true), juce::String::fromUTF8 ("ANALISANDO / SINAL BLOQUEADO"));
    EXPECT_EQ (Core::statusLineText (false, 0.0f, true, false), juce::String::fromUTF8 ("AGUARDANDO ENTRADA"));
}

TEST (VaskifyCoreTexts, NumberFormats)
{
    using Core = VaskifyCoreComponent;
    EXPECT_EQ (Core::plainPercentNumber (0.5f), "50");
    EXPECT_EQ (Core::plainPercentNumber (0.0f), "0");
    EXPECT_EQ (Core::plainPercentNumber (1.0f), "100");
    EXPECT_EQ (Core::plainPercentNumber (0.372549f), "37.2549");
    // Halfway cases round to even: 12.5 gives 12, while 13.5 gives 14.
    EXPECT_EQ (Core::wholePercentText (0.125f), "12%"); // 12.5 rounds to the even 12
    EXPECT_EQ (Core::wholePercentText (0.135f), "14%");
    EXPECT_EQ (Core::wholePercentText (0.0f), "0%");
    EXPECT_EQ (Core::tenthPercentText (0.7351f), "73.5%");
    EXPECT_EQ (Core::tenthPercentText (0.0f), "0.0%");
    EXPECT_EQ (Core::decibelText (-42.04f), "-42.0 dB");
    // −6.25 is exactly representable as a float, so −6.2 shows that the tenth is also rounded half
    // to even.
    EXPECT_EQ (Core::decibelText (-6.25f), "-6.2 dB");
}

// The tooltip is fixed when the core is constructed: each core is built inside its own language
// scope and read before that scope ends.
TEST (VaskifyCoreTexts, TooltipInTheLanguageOfConstruction)
{
    TovakAudioProcessor processor;
    juce::String english, portuguese;

    {
        render_helpers::ScopedUiLanguage language (0);
        VaskifyCoreComponent core (processor);
        english = core.getTooltip();
    }

    {
        render_helpers::ScopedUiLanguage language (1);
        VaskifyCoreComponent core (processor);
        portuguese = core.getTooltip();
    }

    EXPECT_TRUE (english.startsWith ("VASKIFY / Smart starting point\nWHAT IT IS: Reads the five Bass Vision regions"));
    EXPECT_TRUE (english.contains ("\nHOW TO USE: Play a representative phrase"));
    EXPECT_TRUE (portuguese.startsWith ("VASKIFY / Ponto de partida inteligente\n"));
    EXPECT_TRUE (portuguese.contains (juce::String::fromUTF8 ("Lê as cinco regiões")));
}

//==============================================================================
// Rendering

juce::Colour pixelOnCircle (const juce::Image& image, juce::Point<float> centre, float radius, float degreesClockwiseFromTop)
{
    // Degrees are measured clockwise from 12 o'clock: x = cx + r sin a and y = cy − r cos a, so
    // 90° is to the right of the centre. The 0.5 subtracted turns a continuous coordinate into the
    // index of the pixel that covers it.
    const auto a = juce::degreesToRadians (degreesClockwiseFromTop);
    return image.getPixelAt (juce::roundToInt (centre.x + radius * std::sin (a) - 0.5f),
                             juce::roundToInt (centre.y - radius * std::cos (a) - 0.5f));
}

TEST (VaskifyCoreRender, TwoRunsOfTheSameInputDrawAlike)
{
    // Two independent players of the same recording, each with its own processor, so the only
    // thing shared is the input.
    PlayedBass first, second;
    ASSERT_TRUE (first.loaded());

    TovakAudioProcessor& p1 = *first.processor;
    TovakAudioProcessor& p2 = *second.processor;
    VaskifyCoreComponent a (p1), b (p2);
    Mount ma (a, 1380, 900, { 385, 112, 642, 502 });
    Mount mb (b, 1380, 900, { 385, 112, 642, 502 });

    for (int n = 0; n < 40; ++n)
    {
        first.playTick();
        second.playTick();
        a.tick (tickSeconds);
        b.tick (tickSeconds);
    }

    EXPECT_TRUE (CoreAccess::inputActive (a));
    // Identical images after 40 ticks show that nothing in the animation depends on time,
    // addresses or randomness outside the fed analysis.
    EXPECT_TRUE (render_helpers::identical (renderPanel (a), renderPanel (b)));
}

TEST_F (CoreFixture, KeptLayersFollowLearnLanguageAndSize)
{
    // Cores fed alike; the first one has painted before the card colour, the
    // language or the size changed, each of the others paints only once.
    VaskifyCoreComponent freshA (processor), freshB (processor);
    Mount mountA (freshA, 1380, 900, core.getBounds());
    Mount mountB (freshB, 1380, 900, core.getBounds());
    const auto step = [&]
    {
        for (auto* c : { &core, &freshA, &freshB })
            c->tick (tickSeconds);
    };

    Analysis playing;
    playing.inputDb = -20.0f;
    playing.publish (processor);
    step();
    // This paint fills core's kept layers before the learning flag, the language and the size
    // change, so the later comparisons show whether those changes renew the layers.
    renderPanel (core);

    processor.learning = true;
    step();

    {
        render_helpers::ScopedUiLanguage portuguese (1);
        // The language scope covers both renders, so core must redraw its texts in Portuguese
        // instead of reusing the English images.
        EXPECT_TRUE (render_helpers::identical (renderPanel (core), renderPanel (freshA)));
    }

    processor.learning = false;
    step();
    core.setBounds (385, 112, 600, 480);
    freshB.setBounds (385, 112, 600, 480);
    // Core and freshB are given the same smaller bounds; core must rebuild its layers for the new
    // size.
    EXPECT_TRUE (render_helpers::identical (renderPanel (core), renderPanel (freshB)));
}

TEST_F (CoreFixture, IdleCoreLeavesTheStarFieldEmpty)
{
    core.tick (tickSeconds);
    const auto idle = renderPanel (core);
    // A render of the frame alone is the reference for pixels where nothing else may appear.
    const auto frame = render_helpers::render (642, 502, [this] (juce::Graphics& g) { CoreAccess::drawFrame (core, g); });

    // Left of the core between the readouts: beyond the outer haze (radius 168 + 27 around x 321),
    // above the flat waveform. Without input only the frame shows there.
    for (int y = 170; y < 220; y += 3)
        for (int x = 16; x < 110; x += 3)
            ASSERT_EQ (idle.getPixelAt (x, y), frame.getPixelAt (x, y)) << x << ", " << y;

    // Playing, stars appear in that band.
    Analysis playing;
    playing.inputDb = -12.0f;
    playing.bands = { 0.8f, 0.8f, 0.5f, 0.4f, 0.3f };
    playing.spectrumValue = 0.8f;
    playing.stabilityPercent = 60.0f;

    play (playing, 20);

    const auto busy = renderPanel (core);
    int changed = 0;

    // The search band is widened to the full height so that stars anywhere on that side count;
    // more than 50 changed pixels rules out a stray pixel.
    for (int y = 60; y < 410; ++y)
        for (int x = 16; x < 110; ++x)
            changed += busy.getPixelAt (x, y) != frame.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (changed, 50);
}

TEST_F (CoreFixture, RingsAndCardFollowTheModeAndTheLearn)
{
    core.tick (tickSeconds);
    const auto centre = CoreAccess::outerRing (core).getCentre();
    const auto ring3Radius = CoreAccess::ring3 (core).getWidth() / 2.0f;

    const auto live = renderPanel (core);

    // The magenta line of ring 3 (3 px wide, opaque enough to dominate), probed
    // between two spectrum dots.
    for (float degrees : { 7.5f, 97.5f, 187.5f, 277.5f })
    {
        const auto c = pixelOnCircle (live, centre, ring3Radius + 0.8f, degrees);
        EXPECT_GT (c.getRed(), 140) << degrees;
        EXPECT_LT (c.getGreen() * 2, c.getRed()) << degrees;
    }

    // The mode ring inside ring 3: mint in LIVE mode, magenta in SYNTH mode.
    const auto modeRingRadius = ring3Radius - 7.0f;
    // The mode parameter is set raw to 1, the SYNTH mode in this test, and the same core is
    // painted again without a tick, so the paint itself reads the mode.
    testing_helpers::setRaw (processor, "mode", 1.0f);
    const auto synth = renderPanel (core);

    for (float degrees : { 52.5f, 142.5f, 232.5f, 322.5f })
    {
        const auto l = pixelOnCircle (live, centre, modeRingRadius, degrees);
        const auto s = pixelOnCircle (synth, centre, modeRingRadius, degrees);
        EXPECT_GT (l.getGreen(), l.getRed()) << degrees;
        EXPECT_GT (s.getRed(), s.getGreen()) << degrees;
    }

    // The accent line along the card's top edge takes the card colour: magenta, mint while learning.
    EXPECT_GT (live.getPixelAt (321, 1).getRed(), live.getPixelAt (321, 1).getGreen());

    processor.learning = true;
    // A tick is needed after setting learning for the card colour to change, before rendering; the
    // flag is cleared again straight after the render.
    core.tick (tickSeconds);
    const auto learning = renderPanel (core);
    processor.learning = false;
    EXPECT_GT (learning.getPixelAt (321, 1).getGreen(), learning.getPixelAt (321, 1).getRed());

    // The metal band between ring 2 and the outer ring: an opaque diagonal
    // gradient, light at the top left (0xff87939d) and near black at the bottom right.
    const auto metalRadius = CoreAccess::ring2 (core).getWidth() / 2.0f + 2.1f;
    const auto upperLeft = pixelOnCircle (live, centre, metalRadius, 300.0f);
    const auto lowerRight = pixelOnCircle (live, centre, metalRadius, 150.0f);
    EXPECT_GT (upperLeft.getBrightness(), lowerRight.getBrightness() + 0.1f);
    EXPECT_GT (upperLeft.getGreen(), 0x38);
    EXPECT_LT (std::abs (upperLeft.getRed() - upperLeft.getBlue()), 0x20); // grey, not tinted

    // The bottom-left corner outside the card's chamfer is the editor background.
    EXPECT_EQ (live.getPixelAt (0, 501), Palette::background);
}


TEST_F (CoreFixture, CachedTickRingsMatchTheTickArcAtEveryLevel)
{
    // The kept ring is renewed from level to level, up and then down, also on
    // a display scaled by 1.5 starting at a fraction of a pixel. Through a
    // clip with soft edges across the ring it is an image of the ring drawn
    // through that clip (a tick's strokes are blended together first).
    const auto centre = CoreAccess::outerRing (core).getCentre();
    // Three rings of tick counts 96, 72 and 72, drawn at their own radii around the core's centre.
    const struct { float inner, outer; int ticks; } rings[] { { 136.2f, 152.0f, 96 }, { 121.9f, 128.3f, 72 }, { 102.3f, 107.6f, 72 } };
    const struct { float scale; juce::Point<float> offset; bool clipped; } displays[] { { 1.0f, {}, false }, { 1.5f, { 0.3f, 0.7f }, false },
                                                                                        { 1.0f, {}, true } };

    for (const auto& display : displays)
    {
        // The scaled display also shifts by a fraction of a pixel, so the kept image has to be
        // placed at sub-pixel positions.
        const auto transform = juce::AffineTransform::scale (display.scale).translated (display.offset);
        const auto width = juce::roundToInt (642.0f * display.scale), height = juce::roundToInt (502.0f * display.scale);
        const auto clip = [&] (juce::Graphics& g)
        {
            juce::Path softEdges;
            // The clip is an ellipse placed off the centre, so that its edge crosses each ring and
            // its anti-aliased edge cuts through ticks.
            softEdges.addEllipse (juce::Rectangle<float> (250.3f, 190.6f).withCentre (centre.translated (60.2f, 40.7f)).transformedBy (transform));

            if (display.clipped)
                g.reduceClipRegion (softEdges);
        };

        for (const auto& ring : rings)
        {
            // The full sequence of nine levels, rising and then falling, runs only on the plain
            // display; scaled and clipped displays use four levels to keep the run short.
            const auto everyLevel = float_compare::exactlyEqual (display.scale, 1.0f) && ! display.clipped;
            const auto levels = everyLevel ? std::vector<float> { 0.0f, 0.004f, 0.02f, 0.37f, 0.5f, 0.993f, 1.0f, 0.6f, 0.1f }
                                           : std::vector<float> { 0.02f, 0.5f, 1.0f, 0.1f };

            for (float level : levels)
            {
                const auto cached = render_helpers::render (width, height, [&] (juce::Graphics& g)
                {
                    clip (g);
                    g.addTransform (transform);
                    CoreAccess::drawCachedTickRing (core, g, ring.inner, ring.outer, ring.ticks, level);
                }, Palette::shade);
                const auto direct = render_helpers::render (width, height, [&] (juce::Graphics& g)
                {
                    const auto drawTicks = [&] (juce::Graphics& tg)
                    {
                        tg.addTransform (transform);
                        drawTickArc (tg, centre, ring.inner, ring.outer, 0.0f, juce::MathConstants<float>::twoPi, ring.ticks, level, Palette::hot);
                    };

                    if (! display.clipped)
                    {
                        drawTicks (g);
                        return;
                    }

                    // For the clipped reference the ticks are drawn into their own transparent
                    // image and only that image is drawn through the clip, so overlapping strokes
                    // are blended before clipping, as the kept ring is.
                    juce::Image ticks (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
                    juce::Graphics ig (ticks);
                    drawTicks (ig);
                    clip (g);
                    g.drawImageAt (ticks, 0, 0);
                }, Palette::shade);

                // A difference of up to 2 levels per channel is accepted for resampling and
                // blending rounding.
                EXPECT_LE (render_helpers::largestChannelDifference (cached, direct), 2)
                    << ring.ticks << " ticks at level " << level << ", scale " << display.scale << (display.clipped ? ", clipped" : "");
            }
        }
    }
}

TEST_F (CoreFixture, TheHazeTintsTheRimAroundTheMetal)
{
    Analysis loud;
    loud.inputDb = -6.0f;
    loud.waveformValue = 0.6f;

    // Five loud ticks are enough for the haze to show; publishing before each tick keeps the
    // values current.
    for (int n = 0; n < 5; ++n)
    {
        loud.publish (processor);
        core.tick (tickSeconds);
    }

    const auto outer = CoreAccess::outerRing (core);
    const auto centre = outer.getCentre();
    const auto image = render_helpers::render (642, 502, [&] (juce::Graphics& g) { CoreAccess::drawCoreRings (core, g); }, Palette::shade);

    // Between the accent ring (ends 9 px out) and the magenta ring (starts
    // about 10 px out) only the haze lies over the background: magenta-tinted.
    for (float degrees : { 20.0f, 160.0f, 250.0f })
    {
        // 9.5 px outside the outer ring lies between the accent ring and the magenta ring, so only
        // the haze covers the background there; it must be redder than both the plain background
        // and its own green.
        const auto c = pixelOnCircle (image, centre, outer.getWidth() / 2.0f + 9.5f, degrees);
        EXPECT_GT (c.getRed(), Palette::shade.getRed() + 8) << degrees;
        EXPECT_GT (c.getRed(), c.getGreen() + 8) << degrees;
    }

    // Beyond the largest haze disc and the magenta ring, nothing.
    EXPECT_EQ (pixelOnCircle (image, centre, outer.getWidth() / 2.0f + 40.0f, 20.0f), Palette::shade);
}

/** An opaque component must cover every pixel of its bounds. */
bool everyPixelOpaque (const juce::Image& image)
{
    // Returns false at the first pixel that is not fully opaque; an image with no pixels counts as
    // opaque.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 255)
                return false;

    return true;
}

TEST (VaskifyCoreRender, TinyAndEmptyPanelsPaintEveryPixel)
{
    PlayedBass bass;
    VaskifyCoreComponent core (*bass.processor);
    // The core is mounted with empty bounds first, and then resized to each small size in turn.
    Mount mount (core, 1380, 900, { 0, 0, 0, 0 });

    // These sizes are too small or too flat for the usual layout, down to a single pixel, and each
    // one must still be painted edge to edge.
    for (const auto& size : { juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 30, 24), juce::Rectangle<int> (0, 0, 90, 140),
                              juce::Rectangle<int> (0, 0, 400, 60) })
    {
        core.setBounds (size);

        for (int n = 0; n < 10; ++n)
        {
            bass.playTick();
            core.tick (tickSeconds);
        }

        EXPECT_TRUE (everyPixelOpaque (renderPanel (core))) << size.toString();
    }
}

TEST (VaskifyCoreRender, PlayedBassBusyIdleAndLearningToPng)
{
    PlayedBass bass ("a1_finger.wav");
    ASSERT_TRUE (bass.loaded());

    for (const auto& size : editorSizes)
    {
        TovakAudioProcessor& processor = *bass.processor;
        VaskifyCoreComponent core (processor);
        Mount mount (core, size.width, size.height, size.vaskifyCore);
        // The recording restarts for each size because the same player and processor are reused
        // for all sizes.
        bass.position = 0;

        for (int n = 0; n < 45; ++n)
        {
            bass.playTick();
            core.tick (tickSeconds);
        }

        EXPECT_TRUE (CoreAccess::inputActive (core)) << size.name;
        const auto busy = renderPanel (core);
        EXPECT_TRUE (everyPixelOpaque (busy)) << size.name; // nothing left uncovered under the metal or the chain strip
        render_helpers::writePng (busy, juce::String ("vaskify_core_busy_") + size.name + ".png");

        {
            render_helpers::ScopedUiLanguage portuguese (1);
            render_helpers::writePng (renderPanel (core), juce::String ("vaskify_core_busy_pt_") + size.name + ".png");
        }

        // 120 silent ticks (about 4 s) let the input fall below the activity threshold before the
        // idle image is written.
        for (int n = 0; n < 120; ++n)
        {
            bass.playTick (true);
            core.tick (tickSeconds);
        }

        EXPECT_FALSE (CoreAccess::inputActive (core)) << size.name;
        render_helpers::writePng (renderPanel (core), juce::String ("vaskify_core_idle_") + size.name + ".png");

        // The learn tone is started and the recording rewound, so the learning image shows a learn
        // running over played input.
        processor.startLearnTone();
        bass.position = 0;

        for (int n = 0; n < 45; ++n)
        {
            bass.playTick();
            core.tick (tickSeconds);
        }

        render_helpers::writePng (renderPanel (core), juce::String ("vaskify_core_learning_") + size.name + ".png");
        // The learning flag is cleared, so the next size starts on the shared processor without a
        // learn running.
        processor.learning = false;
    }
}
/** The core's kept layers at a display scale. */
class CoreKeptLayersAtScale : public ::testing::TestWithParam<float>
{
};

TEST_P (CoreKeptLayersAtScale, MatchDirectPaintingWhilePlayingThenSilent)
{
    // The kept layers (haze, metal, tick rings, frame) are renewed as the
    // levels move: every frame of a bass line and the silence after it must
    // look like the same state painted directly. The core keeps its images
    // from tick to tick.
    const auto scale = GetParam();
    PlayedBass bass;
    ASSERT_TRUE (bass.loaded());

    const auto& size = editorSizes[0];
    VaskifyCoreComponent core (*bass.processor);
    Mount mount (core, size.width, size.height, size.vaskifyCore);
    int worst = 0;

    for (int n = 0; n < 210; ++n)
    {
        // The first 140 ticks play the recording and the remaining 70 are silent, so both rising
        // levels and the decay after the input stops are compared.
        bass.playTick (n >= 140);
        core.tick (tickSeconds);
        const auto kept = mount.window.createComponentSnapshot (size.vaskifyCore, true, scale);
        juce::Image direct;
        {
            // Inside this scope the snapshot paints without the kept layers, giving the reference
            // picture for the same state.
            const CachedPaintLayer::ScopedDirectPainting directly;
            direct = mount.window.createComponentSnapshot (size.vaskifyCore, true, scale);
        }

        const auto difference = render_helpers::largestChannelDifference (kept, direct);
        worst = std::max (worst, difference);

        // More than 8 levels counts as a mismatch; both images are written out and the box around
        // every differing pixel is reported before the test stops.
        if (difference > 8)
        {
            render_helpers::writePng (kept, "core_kept_" + juce::String (scale) + ".png");
            render_helpers::writePng (direct, "core_direct_" + juce::String (scale) + ".png");
            juce::Rectangle<int> where;

            for (int y = 0; y < kept.getHeight(); ++y)
                for (int x = 0; x < kept.getWidth(); ++x)
                {
                    const auto p = kept.getPixelAt (x, y), q = direct.getPixelAt (x, y);
                    if (std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) }) > 8)
                        where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }

            FAIL() << "tick " << n << ": " << difference << " levels in " << where.toString();
        }

        // At tick 40 the recording must already be active, otherwise the comparisons would cover
        // only the idle picture.
        if (n == 40)
        {
            EXPECT_TRUE (CoreAccess::inputActive (core));
        }
    }

    SUCCEED() << "at most " << worst << " levels";
}

// The scale appears in the test name as a whole percentage: scale_100, scale_150 and scale_200.
INSTANTIATE_TEST_SUITE_P (VaskifyCoreRender, CoreKeptLayersAtScale, ::testing::Values (1.0f, 1.5f, 2.0f),
                          [] (const auto& row) { return "scale_" + std::to_string (juce::roundToInt (row.param * 100.0f)); });
} // namespace

