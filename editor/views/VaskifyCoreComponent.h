#pragma once

#include "editor/kit/CachedPaintLayer.h"
#include "editor/kit/KeptPath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TovakAudioProcessor;
struct UiMetrics;

/** The animated centre panel: a metal core with rings, orbiting particles and
    stars, band arcs and the live waveform, driven by the processor's analysis
    values; five readouts, the engine's status line and the signal-chain strip.
    A click anywhere on it switches the vaskify profile.

    The editor calls tick() from its 33 ms timer. A tick reads the processor
    (updateFromProcessor), steps the particles and rebuilds the paths; paint()
    only draws that state. The simulation depends only on the analysis values
    and the tick times, so two instances fed alike draw alike. */
class VaskifyCoreComponent : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    struct CoreParticle
    {
        float angle = 0.0f;          // radians
        float previousAngle = 0.0f;
        float radius = 0.0f;         // in units of the orbit ellipse
        float previousRadius = 0.0f;
        float radialVelocity = 0.0f; // radius units per second
        float twinkle = 0.0f;        // 0..1 brightness cycle
        float speed = 1.0f;          // personal speed factor 0.62..1.46
        float seed = 0.0f;           // 0..1 personal phase seed
        float threshold = 0.0f;      // 0..1 energy needed to become visible
        float alpha = 0.0f;          // 0..0.2 current opacity
        float size = 1.0f;           // dot size factor
        std::uint8_t band = 0;       // analysis band 0..4
        std::uint8_t bin = 0;        // spectrum point 0..63
        bool inward = false;
    };

    struct CoreStar
    {
        float angle = 0.0f;  // base angle, radians
        float radius = 0.0f; // orbit radius in ellipse units
        float drift = 0.0f;  // drift phase, radians
        float weight = 0.0f; // size, speed and brightness factor 0..1
        std::uint8_t band = 0;
        std::uint8_t bin = 0;
    };

    static constexpr int numParticles = 96;
    static constexpr int numStars = 512;
    static constexpr int maxMarkers = 16;

    explicit VaskifyCoreComponent (TovakAudioProcessor& processor);

    /** One animation step; dt in seconds, clamped to 0..0.05. Skips all but
        every sixth step while the core is idle. */
    void tick (float dt);

    /** Renews the help text in the current language and repaints. */
    void refreshLanguage();

    /** The display step: copies the analysis values and runs the followers. */
    void updateFromProcessor (float dt);
    void updateParticles (float dt);
    void rebuildOrbitPaths();
    void rebuildWaveformPaths();
    /** Moves the phases on by one step of the spin and of the flow. */
    void advancePhases (double spinStep, double flowStep);
    /** Repaints the parts whose picture changed since the last repaint: the
        field (rings, stars, particles, waveform, readouts), the middle of
        the core alone when its texts changed, else only where its turning
        parts moved, and the chain strip. A step that changed nothing that is
        drawn repaints nothing. */
    void repaintWhatChanged();

    /** A point on the orbit ellipse around the core's centre; angle 0 points
        right and grows clockwise on screen, radius 1 is the ellipse itself. */
    juce::Point<float> particlePosition (float angle, float radius) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    //==============================================================================
    /** The status line inside the core, in the current interface language. */
    static juce::String statusLineText (bool learning, float learnProgress, bool vaskifyEnabled, bool inputActive);
    /** A fraction 0..1 as a percent in JUCE's general number format ("37.2549", "50", "0"). */
    static juce::String plainPercentNumber (float fraction);
    /** A fraction as a whole percent, halves to even: 0.125 gives "12%". */
    static juce::String wholePercentText (float fraction);
    /** A fraction as a percent with one decimal: "73.5%". */
    static juce::String tenthPercentText (float fraction);
    /** A level with one decimal and " dB". */
    static juce::String decibelText (float decibels);

private:
    friend struct VaskifyCoreTestAccess;

    void drawStarsAndParticles (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s);
    void drawOuterWaveform (juce::Graphics& g, float s);
    void drawFocusWaveform (juce::Graphics& g, float s);
    void drawReadouts (juce::Graphics& g, float s);

    /** A colour with a stroke width or a dot diameter. */
    struct WaveformInk
    {
        juce::Colour colour;
        float size;
    };

    /** One of the two waveform paths: a wide glow, a thin line, then the markers on that part. */
    void drawWaveformPart (juce::Graphics& g, const juce::Path& path, bool focus,
                           WaveformInk glow, WaveformInk line, WaveformInk marker);

    /** An angle reduced to one turn (the phases and their multiples are never negative). */
    static float oneTurn (double angle);

    // The angles the animation draws, each a function of the phases (radians,
    // reduced to one turn; travel is a fraction 0..1 of a star's path).
    float spokeAngle (int spoke) const;
    float spokeOpacity (int spoke) const;
    float learnArcStart() const;
    float spectrumDotAngle (int dot) const;
    float spectrumDotAngle (int dot, double flow) const;
    float sparkAngle (int spark) const;
    float bandArcMiddle (int band, int arc) const;
    float starTravel (const CoreStar& star) const;
    float starOrbitTurn (const CoreStar& star) const;
    float starShimmer (const CoreStar& star) const;
    float particleTwinkleTurn() const;

    /** strokePathTight and fillEllipseTight through paths kept between
        calls (strokeOutline, dotOutline): the same pixels without growing
        a new path each time. */
    void strokeTight (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke);
    void fillDot (juce::Graphics& g, juce::Rectangle<float> circle);

    void drawFrame (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour);
    void drawCoreRings (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour, juce::Colour modeColour);
    void drawSparks (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s);
    void drawPupil (juce::Graphics& g, juce::Colour cardColour, juce::Colour modeColour, float s);
    void drawCoreTexts (juce::Graphics& g, juce::Colour cardColour, float s);

    /** A line of text: drawFittedText on one line at fittedScale, or drawText with ellipses when fittedScale is 0. */
    struct TextLine
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        juce::Rectangle<float> area;
        juce::Justification justification;
        float fittedScale = 0.0f;
    };

    /** A line of text kept as an image, and the part of the line's area its glyphs cover. */
    struct KeptLine
    {
        CachedPaintLayer layer;
        juce::String key;
        juce::Rectangle<float> ink;
    };

    /** Draws a line of text through a kept image, painted again when the line changes. */
    static void drawKeptLine (juce::Graphics& g, KeptLine& kept, const TextLine& text);
    /** Draws a line of text straight into g. */
    static void drawTextLine (juce::Graphics& g, const TextLine& text);
    void drawChainStrip (juce::Graphics& g, const UiMetrics& m);

    /** The layers that only change with the size, the language and the card
        colour, kept as images: the card with its title, and the metal of the
        core (the chain strip is kept too, with the engine's name). */
    void drawCachedFrame (juce::Graphics& g, const UiMetrics& m, juce::Colour cardColour);
    void drawCachedMetal (juce::Graphics& g, const UiMetrics& m, int layer);
    /** drawTickArc of a whole circle around the core's centre, through images. */
    void drawCachedTickRing (juce::Graphics& g, int ring, float innerRadius, float outerRadius,
                             int ticks, float level, juce::Colour colour);

    /** A whole circle of ticks painted twice, every tick lit and none but the
        first lit, on a grid of whole target pixels, with the runs of inked
        pixels in each row that lie in one tick's sector. */
    struct TickRingPixels
    {
        struct Run
        {
            int tick, x, width;
        };

        /** Paints both images through toImage into images of the given size
            (paintRing draws the ring at a level), and finds the runs: tick k
            of n owns the angles within half a step of its own, and tick
            n - 1, which shares the top with tick 0, those at the top. */
        void renew (const juce::String& newKey, juce::AffineTransform newPlacement, juce::AffineTransform toImage,
                    juce::Rectangle<int> size, juce::Point<float> centre, int ticks,
                    const std::function<void (juce::Graphics&, float)>& paintRing);

        /** Blends the ring with the ticks up to 'last' lit into the target
            through its clip, the images' top-left pixel at the target's pixel
            origin; false for a target or a clip it cannot write. */
        bool draw (softwarerenderer::SavedState& state, juce::Point<int> origin, int last) const;

        juce::String key;
        juce::AffineTransform placement; // the images' transform, its translation in 1024ths of a pixel
        juce::Image lit, unlit;
        std::vector<Run> runs;
        std::vector<size_t> rowStarts; // the runs of row y start at rowStarts[y], those of the next row at rowStarts[y + 1]
    };

    TovakAudioProcessor& audioProcessor;

    std::array<float, 5> bands {};
    std::array<float, 64> spectrum {};
    std::array<float, 128> waveform {};
    float inputLevel = 0.0f;
    float waveformPeak = 0.0f;
    float energy = 0.0f;
    float transient = 0.0f;
    float body = 0.0f;
    float dynamics = 0.0f;
    float noise = 0.0f;
    float stability = 0.0f;
    float pitchHz = 0.0f;
    float pitchPosition = 0.0f;
    float flux = 0.0f;
    float lowFocus = 0.0f;
    bool inputActive = false;
    bool learning = false;
    std::array<float, 5> previousBands {};
    std::array<CoreParticle, numParticles> particles {};
    std::array<CoreStar, numStars> stars {};
    std::array<juce::Point<float>, maxMarkers> markers {};
    std::array<bool, maxMarkers> markerInFocus {};
    size_t markerCount = 0;
    juce::Path outerWavePath;
    juce::Path focusWavePath;
    juce::Path trailPathA;
    juce::Path trailPathB;
    juce::Path linkPath;
    std::array<juce::Path, 5> bandArcPaths;
    juce::Path strokeOutline; // scratch paths of strokeTight and fillDot
    juce::Path dotOutline;
    juce::Rectangle<float> coreArea;
    juce::Rectangle<float> chainArea;
    juce::Rectangle<float> outerRing;
    juce::Rectangle<float> ring2;
    juce::Rectangle<float> ring3;
    juce::Rectangle<float> innerRing;
    // The animation's phases, in radians. They grow without wrapping (in
    // double precision they stay exact through years of playing) and every
    // drawn angle is reduced to one turn where it is computed, so that none
    // ever jumps. Angles that turn at a rate set by an analysis value follow
    // a phase that sums that value over the steps.
    double spinPhase = 0.0;
    double flowPhase = 0.0;
    double spokePhase = 0.0;                // the spin, weighted by (0.001 stability + 0.08)
    double energyFlow = 0.0;                // the flow, weighted by the energy shown
    std::array<double, 5> bandFlow {};      // the flow, weighted by each band
    std::array<double, 64> spectrumFlow {}; // the flow, weighted by each spectrum point
    float energyFollower = 0.0f;
    float fastFollower = 0.0f;
    float slowFollower = 0.0f;
    float previousPeak = 0.0f;
    float transientHold = 0.0f;
    int idleTicks = 0;

    // Keys of what the last repaints showed (see repaintWhatChanged), and
    // the phases that turn the middle's learn arc, spokes and spectrum dots.
    struct ShownKeys
    {
        juce::uint64 whole = 0, field = 0, middle = 0, chain = 0;
        double spin = 0.0, spokes = 0.0, flow = 0.0;
    };

    /** Repaints the learn arc where it was and where it is when its phase
        moved, the spokes of the middle when they turned visibly and the
        middle when its spectrum dots moved visibly, from the phases the
        screen shows (shown); sets the spoke and flow phases of shownNow to
        those the screen shows afterwards. 's' is the component's UI scale. */
    void repaintTurnedParts (ShownKeys& shownNow, const ShownKeys& shown, float s);
    ShownKeys shownKeys;
    bool shownOnce = false;

    // Paint caches (see drawCachedFrame).
    CachedPaintLayer frameCache;
    std::array<CachedPaintLayer, 2> metalCaches;
    CachedPaintLayer pupilCache; // the pupil's shadow, disc, inner rim and dark core
    std::array<TickRingPixels, 2> tickRings;
    CachedPaintLayer chainCache;
    // The lines of text that stay while the values change: the readouts'
    // labels; the word, the status, the pitch and the engine's lines.
    std::array<KeptLine, 5> labelCaches;
    std::array<KeptLine, 4> coreTextCaches;
    // Edge tables of shapes that change only with the size (see KeptPath).
    std::array<KeptPath, 9> hazePaths;  // the haze's rings
    std::array<KeptPath, 7> ringPaths;  // the rings around ring 3 and inside the glass
    std::array<KeptPath, 5> pupilPaths; // the pupil's rings and its centre dot
    std::array<KeptStroke, 2> arcStrokes; // the wide and the thin arc across the glass

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaskifyCoreComponent)
};
