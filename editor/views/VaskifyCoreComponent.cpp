/*
 * Drives the animated VASKIFY core from the processor's live analysis and repaints only the parts
 * of it whose picture changed. Each `tick` runs a fixed order. `updateFromProcessor` reads the
 * atomics and smooths them into energy, transient, body and similar 0..1 values. `updateParticles`
 * moves the particles, and the orbit and waveform paths are rebuilt. `advancePhases` moves the
 * animation phases. `repaintWhatChanged` hashes what would be drawn into `PictureKey`s and
 * compares them with `shownKeys` to pick the smallest repaint area. `resized` lays out the card,
 * core and rings that all the geometry depends on, and a click toggles VASKIFY on the processor.
 */
#include "editor/views/VaskifyCoreComponent.h"

#include "editor/kit/DrawingKit.h"
#include "editor/kit/UiMetrics.h"
#include "editor/texts/HelpTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Fractional part, always in 0..1 even for negative x because floor rounds down: frac(-0.25) =
// 0.75.
float frac (double x)
{
    return (float) (x - std::floor (x));
}

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

/** One step of a follower toward target with time constant tau seconds. */
void follow (float& value, float target, float dt, float tau)
{
    // Moves value by the fraction 1 - exp(-dt/tau) of the gap, so the result does not depend on
    // tick rate; tau is held at 1 ms or more so it never divides by zero. Example: dt 0.033, tau
    // 0.1 gives 0.281 of the gap.
    value += (1.0f - std::exp (-dt / std::max (tau, 0.001f))) * (target - value);
}

/** A running key of drawn values: each value counts in steps of 1/100000
    unless said otherwise (far below what a pixel shows at any display
    scale), so that a change too small to draw does not ask for a repaint,
    while changes add up against the shown key. */
struct PictureKey
{
    // A value is rounded to whole steps before hashing, e.g. 0.123456 at step 1e-5 mixes 12346, so
    // drift below one step leaves the key unchanged.
    void add (double value) { addSteps (value, 1.0e-5); }
    void addSteps (double value, double step) { mix ((juce::uint64) (juce::int64) std::llround (value / step)); }
    // True and false mix as 1 and 2, so either one changes the key.
    void add (bool value) { mix (value ? 1u : 2u); }
    void add (const juce::String& text) { mix ((juce::uint64) text.hashCode64()); }

    template <size_t n>
    void add (const std::array<double, n>& values)
    {
        for (auto v : values)
            add (v);
    }

    // FNV-1a style mixing of the eight bytes of v, lowest byte first; the order of add calls
    // therefore matters to the key.
    void mix (juce::uint64 v)
    {
        for (int i = 0; i < 8; ++i)
        {
            key = (key ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    }

    // The standard FNV 64-bit offset basis, so an empty key has a fixed start value.
    juce::uint64 key = 14695981039346656037ull;
};

// Help texts in both languages; `composeHelpText` builds the tooltip from them in the constructor
// and again in `refreshLanguage`.
const HelpEntry tooltipEnglish {
    "VASKIFY / Smart starting point",
    "Reads the five Bass Vision regions and writes a measured starting setup for macros, EQ and conditioning. The core is also the VASKIFY analysis on/off switch.",
    "When active, it can analyse and apply a measured starting point. When inactive, every Engine, DNA module, effect and EQ control remains fully available in Manual mode.",
    "Play a representative phrase and click the core to enable/analyse. Click it again to return to Manual mode; your audio and settings remain active."
};

const HelpEntry tooltipPortuguese {
    "VASKIFY / Ponto de partida inteligente",
    "Lê as cinco regiões do Bass Vision e grava uma configuração inicial baseada nas medições. O núcleo também funciona como chave da análise automática do VASKIFY.",
    "Ligado, ele analisa e pode aplicar um ponto de partida medido. Desligado, todos os Engines, DNA, efeitos e EQ continuam ativos para edição Manual.",
    "Toque uma frase e clique no núcleo para ligar e analisar. Clique novamente para voltar ao modo Manual; seu áudio e seus ajustes continuam ativos."
};
} // namespace

//==============================================================================
VaskifyCoreComponent::VaskifyCoreComponent (TovakAudioProcessor& p) : audioProcessor (p)
{
    // Particles are seeded without randomness: fractional parts of (i+1) times fixed constants
    // spread each property over 0..1, so every instance starts with the same layout.
    for (int i = 0; i < numParticles; ++i)
    {
        const double b = i + 1;
        auto& q = particles[(size_t) i];
        q.angle = frac (0.6180339 * b) * twoPi;
        q.previousAngle = q.angle;
        // Every third particle starts in the inner band of radius 0.36..0.60 moving outward; the
        // others start at 0.82..1.08 moving inward.
        q.radius = i % 3 == 0 ? frac (0.4385791 * b) * 0.24f + 0.36f
                              : frac (0.5698403 * b) * 0.26f + 0.82f;
        q.previousRadius = q.radius;
        q.radialVelocity = 0.0f;
        q.twinkle = frac (0.4142136 * b);
        q.speed = frac (0.2718282 * b) * 0.84f + 0.62f;
        q.seed = frac (0.3472963 * b);
        q.threshold = frac (0.7548777 * b);
        q.alpha = 0.0f;
        q.size = 1.0f;
        // band cycles 0..4 over the five analysis bands; bin is masked to 0..63, the spectrum
        // index the particle follows.
        q.band = (std::uint8_t) (i % 5);
        q.bin = (std::uint8_t) ((23 * i + 5) & 63);
        q.inward = i % 3 != 0;
    }

    // Stars get the same deterministic spread, at radius 0.62..1.08, with their own band and bin.
    for (int i = 0; i < numStars; ++i)
    {
        const double b = i + 1;
        auto& star = stars[(size_t) i];
        star.angle = frac (0.6180339 * b) * twoPi;
        star.radius = frac (0.7548777 * b) * 0.46f + 0.62f;
        star.drift = frac (0.3472963 * b) * twoPi;
        star.weight = frac (0.5698403 * b);
        star.band = (std::uint8_t) (i % 5);
        star.bin = (std::uint8_t) ((29 * i + 7) & 63);
    }

    // Opaque tells JUCE that paint covers every pixel, so nothing behind it is repainted with it.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (composeHelpText (tooltipEnglish, tooltipPortuguese));

    // Space is reserved so the paths, cleared and refilled on each animated tick, rarely grow
    // their storage.
    outerWavePath.preallocateSpace (384);
    focusWavePath.preallocateSpace (384);
    trailPathA.preallocateSpace (512);
    trailPathB.preallocateSpace (512);
    linkPath.preallocateSpace (256);

    for (auto& path : bandArcPaths)
        path.preallocateSpace (128);
}

// Rebuilds the tooltip in the current language and repaints everything, since the title and status
// texts change too.
void VaskifyCoreComponent::refreshLanguage()
{
    setTooltip (composeHelpText (tooltipEnglish, tooltipPortuguese));
    repaint();
}

//==============================================================================
void VaskifyCoreComponent::tick (float dt)
{
    // A stalled timer gives at most 50 ms of motion in one step, so particles and followers do not
    // jump.
    dt = juce::jlimit (0.0f, 0.05f, dt);
    updateFromProcessor (dt);

    // Idle means no input, no learn and both the energy follower and the transient hold at or
    // below 0.008.
    const auto idle = ! inputActive && ! learning && energyFollower <= 0.008f && transientHold <= 0.008f;

    // While idle, five of every six ticks only read the processor; the sixth moves and repaints
    // with that tick's dt.
    if (idle && ++idleTicks < 6)
        return;

    idleTicks = 0;

    // Particles move before the paths are rebuilt, because the trails join each particle's
    // previous and current position.
    updateParticles (dt);
    rebuildOrbitPaths();
    rebuildWaveformPaths();

    // Spin speed is 0.16..2.0 with input, rising with energy, and a learn adds 0.3. Example:
    // energy 0.5, pitch position 0.5, dt 0.033 gives b 1.08, a spin step of 0.036 and a flow step
    // of 0.72 × 1.08 × 0.033 ≈ 0.026.
    const auto b = inputActive ? 1.84f * energy + 0.16f : 0.0f;
    const auto k = learning ? 0.3f : 0.0f;
    advancePhases ((double) ((b + k) * dt), (double) (((0.76f * pitchPosition + 0.34f) * b + k) * dt));
    repaintWhatChanged();
}

void VaskifyCoreComponent::updateFromProcessor (float dt)
{
    // Each atomic is loaded once per tick into a member, so paint and the path builders see one
    // consistent set of values.
    const auto levelDb = audioProcessor.inputLevelDb.load();
    inputActive = isInputLevelActive (levelDb);
    learning = audioProcessor.learning.load();

    for (size_t k = 0; k < bands.size(); ++k)
        bands[k] = audioProcessor.liveBands[k].load();

    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = audioProcessor.spectrumBins[i].load();

    for (size_t i = 0; i < waveform.size(); ++i)
        waveform[i] = audioProcessor.waveformPoints[i].load();

    // Waveform points are clipped to ±1.5 before the RMS and peak, so a stray value cannot swamp
    // the level.
    float sumOfSquares = 0.0f, p = 0.0f;

    for (auto w : waveform)
    {
        const auto v = juce::jlimit (-1.5f, 1.5f, w);
        sumOfSquares += v * v;
        p = std::max (p, std::abs (v));
    }

    const auto rms = std::sqrt (sumOfSquares / (float) waveform.size());
    // Input level maps -72..-12 dB to 0..1; without input it is 0.
    const auto l = inputActive ? clamp01 ((levelDb + 72.0f) / 60.0f) : 0.0f;
    // The level target is the larger of 1.18 × RMS and the dB level, and is 0 without input.
    const auto target = inputActive ? clamp01 (std::max (1.18f * rms, l)) : 0.0f;

    // Two followers of the same target: the fast one rises in 28 ms and falls in 105 ms, the slow
    // one rises in 220 ms and falls in 480 ms. Their gap measures onsets.
    follow (fastFollower, target, dt, target > fastFollower ? 0.028f : 0.105f);
    follow (slowFollower, target, dt, target > slowFollower ? 0.22f : 0.48f);

    float rises = 0.0f, bandSum = 0.0f;

    for (size_t k = 0; k < bands.size(); ++k)
    {
        // Only rises in band level count toward flux; the previous bands are stored for the next
        // tick.
        rises += std::max (bands[k] - previousBands[k], 0.0f);
        previousBands[k] = bands[k];
        bandSum += bands[k];
    }

    // Example: two bands rising 0.2 and 0.3 give flux 0.82 × 0.5 = 0.41.
    flux = clamp01 (0.82f * rises);

    const auto peakRise = std::max (p - previousPeak, 0.0f);
    previousPeak = p;

    // Transient strength mixes the fast-over-slow gap, the rise in waveform peak and the band
    // flux, clipped to 0..1.
    const auto transientTarget = inputActive
                                   ? clamp01 (3.4f * std::max (fastFollower - slowFollower, 0.0f) + 1.25f * peakRise + 0.72f * flux)
                                   : 0.0f;
    // The hold jumps at once to a higher target and otherwise decays with a 160 ms time constant.
    transientHold = std::max (std::exp (-dt / 0.16f) * transientHold, transientTarget);

    follow (energyFollower, target, dt, target > energyFollower ? 0.045f : 0.24f);

    inputLevel = l;
    waveformPeak = clamp01 (p);
    energy = clamp01 (energyFollower);
    transient = transientHold;
    // Body is the slow level, reduced by up to 46 % during a transient.
    body = inputActive ? clamp01 ((1.0f - 0.46f * transientHold) * slowFollower) : 0.0f;
    dynamics = inputActive ? clamp01 (audioProcessor.dynamicRangeDb.load() / 18.0f) : 0.0f;
    // Noise floor maps -90..-42 dB to 0..1 and, unlike the other values, is not gated by input.
    noise = clamp01 ((audioProcessor.noiseFloorDb.load() + 90.0f) / 48.0f);
    stability = inputActive ? clamp01 (audioProcessor.trackingStability.load() / 100.0f) : 0.0f;
    pitchHz = inputActive ? audioProcessor.detectedPitchHz.load() : 0.0f;
    // Pitch position is log2(Hz/28) over log2(15): 28 Hz gives 0, 420 Hz gives 1, 56 Hz gives
    // about 0.256. At or below 20 Hz it is 0.
    pitchPosition = pitchHz > 20.0f ? clamp01 (std::log2 (pitchHz / 28.0f) / std::log2 (15.0f)) : 0.0f;
    // Share of the two lowest bands in the band total; below a total of 0.0001 it is 0, so the
    // division never runs on silence.
    lowFocus = bandSum > 0.0001f ? clamp01 ((bands[0] + bands[1]) / bandSum) : 0.0f;
}

void VaskifyCoreComponent::updateParticles (float dt)
{
    // gate runs from 0.035 to 1 with energy; only particles whose threshold is at or below it get
    // a visible target, so louder input reveals more of them.
    const auto a = inputActive ? energy : 0.0f;
    const auto gate = 0.965f * a + 0.035f;
    // Jitter grows with noise and with instability, and vanishes without energy.
    const auto wobble = (0.12f * noise + 0.035f) * (1.0f - stability) * a;
    const auto q = 0.82f * stability + 0.18f;
    // Smoothing factor for the radial velocity, with a 90 ms time constant.
    const auto k = 1.0f - std::exp (-dt / 0.09f);
    const auto learnProgress = audioProcessor.learnProgress.load();
    const auto w = (0.19f * bands[2] + 0.055f + 0.1f * pitchPosition) * body;

    for (size_t i = 0; i < particles.size(); ++i)
    {
        auto& particle = particles[i];
        // The old position is kept before moving, since the trails draw from it to the new one.
        particle.previousRadius = particle.radius;
        particle.previousAngle = particle.angle;

        const auto bandLevel = bands[particle.band];
        const auto e = clamp01 (0.44f * bandLevel + 0.26f * a + 0.3f * spectrum[particle.bin]);
        // Energy pushes inward-moving particles inward and the others outward, scaled by each
        // particle's speed.
        const auto push = (0.105f * e + 0.018f) * (particle.inward ? -a : a) * (0.28f * particle.speed + 0.72f);
        // During a learn, inward particles are pulled in harder as learn progress grows.
        const auto pull = learning && particle.inward ? -(0.035f * learnProgress + 0.018f) : 0.0f;

        // A transient pushes every particle outward, harder in a loud band; the velocity eases
        // toward the sum of these pushes.
        particle.radialVelocity += k * ((0.24f * bandLevel + 0.18f) * transient + pull + push - particle.radialVelocity);
        particle.radius += particle.radialVelocity * dt;

        // Even and odd particles circle in opposite directions; stability scales the circling
        // through q.
        const auto sign = i % 2 == 0 ? 1.0f : -1.0f;
        particle.angle += (std::sin (oneTurn ((0.31f * particle.speed + 1.1f) * flowPhase) + 19.0f * particle.seed + 3.0f * pitchPosition) * wobble
                           + sign * w * q) * dt;
        particle.radius += std::cos (13.0f * particle.seed + oneTurn (0.73f * flowPhase)) * dt * wobble * 0.28f;

        // The particles bounce between radius 0.27 and 1.07: at the inner edge one turns outward
        // with a kick of 0.16 × transient, and at the outer edge it turns inward.
        if (particle.inward && particle.radius <= 0.27f)
        {
            particle.radius = 0.27f;
            particle.inward = false;
            particle.radialVelocity = 0.16f * transient;
        }
        else if (! particle.inward && particle.radius >= 1.07f)
        {
            particle.radius = 1.07f;
            particle.inward = true;
            particle.radialVelocity = -0.03f * a;
        }

        particle.twinkle = std::sin (1.7f * particle.angle + twoPi * particle.seed + particleTwinkleTurn()) * 0.5f + 0.5f;

        // Target opacity grows with the particle's energy and twinkle and is capped at 0.2;
        // opacity rises in 55 ms and fades in 240 ms.
        const auto target = gate >= particle.threshold
                              ? std::min ((0.21f * e + 0.042f) * (0.45f * particle.twinkle + 0.55f) * (0.95f * a + 0.05f), 0.2f)
                              : 0.0f;
        follow (particle.alpha, target, dt, target > particle.alpha ? 0.055f : 0.24f);

        particle.size = 1.72f * particle.twinkle + 0.86f + 0.62f * bands[1] + 0.4f * transient;
    }
}

juce::Point<float> VaskifyCoreComponent::particlePosition (float angle, float radius) const
{
    // Radius 1 maps to an ellipse about 0.485 of the core width and 0.495 of its height, widened
    // slightly by dynamics and by low-band focus, around the ring centre.
    const auto rx = (0.88f + 0.12f * dynamics) * 0.485f * coreArea.getWidth();
    const auto ry = (0.86f + 0.12f * lowFocus) * 0.495f * coreArea.getHeight();
    const auto centre = outerRing.getCentre();
    return { centre.x + std::cos (angle) * rx * radius, centre.y + std::sin (angle) * ry * radius };
}

void VaskifyCoreComponent::rebuildOrbitPaths()
{
    // All paths are cleared first, so an empty core area leaves nothing stale to draw.
    trailPathA.clear();
    trailPathB.clear();
    linkPath.clear();

    for (auto& path : bandArcPaths)
        path.clear();

    if (coreArea.isEmpty())
        return;

    const auto centre = outerRing.getCentre();

    if (inputActive)
    {
        // Band arcs show only with input, and a band below 0.008 draws none; each of the rest gets
        // four arcs a quarter turn apart on an ellipse that grows with the band index.
        for (int k = 0; k < 5; ++k)
        {
            const auto e = bands[(size_t) k];

            if (e < 0.008f)
                continue;

            const auto kf = (float) k;
            const auto rx = (0.58f + 0.045f * kf + 0.025f * dynamics) * outerRing.getWidth();
            const auto ry = (0.54f + 0.042f * kf + 0.02f * dynamics) * outerRing.getHeight();
            // Half-width of each arc in radians: 0.17 at level 0, 0.41 at level 1.
            const auto h = (0.48f * e + 0.34f) / 2.0f;

            for (int j = 0; j < 4; ++j)
            {
                const auto mid = bandArcMiddle (k, j);
                bandArcPaths[(size_t) k].addCentredArc (centre.x, centre.y, rx, ry, 0.0f, mid - h, mid + h, true);
            }
        }
    }

    const auto bend = 0.025f * body + 0.018f;

    // Only every third particle leaves a trail, and only if its opacity is at least 0.012.
    for (size_t i = 0; i < particles.size(); i += 3)
    {
        const auto& particle = particles[i];

        if (particle.alpha < 0.012f)
            continue;

        const auto p1 = particlePosition (particle.previousAngle, particle.previousRadius);
        const auto p2 = particlePosition (particle.angle, particle.radius);
        const auto mid = (p1 + p2) / 2.0f;
        // The control point is the midpoint shifted a small fraction at right angles to the
        // radius, so each trail bows sideways around the centre.
        const juce::Point<float> control (mid.x - bend * (mid.y - centre.y), mid.y + bend * (mid.x - centre.x));
        // Trails of inward particles, and all trails during a learn, go to path A; the rest go to
        // path B.
        auto& path = particle.inward || learning ? trailPathA : trailPathB;
        path.startNewSubPath (p1);
        path.quadraticTo (control, p2);
    }

    // Links need some stability and energy; 18 pairs are tried (n = 0, 5 … 85), each pairing a
    // particle with the one 17 further on, modulo the count.
    if (stability > 0.12f && energy > 0.08f)
    {
        const auto maxDistance = 0.19f * coreArea.getWidth();

        for (size_t n = 0; n <= 85; n += 5)
        {
            const auto& a = particles[n % particles.size()];
            const auto& b = particles[(n + 17) % particles.size()];

            if (a.alpha < 0.018f || b.alpha < 0.018f)
                continue;

            const auto pa = particlePosition (a.angle, a.radius);
            const auto pb = particlePosition (b.angle, b.radius);

            if (pa.getDistanceFrom (pb) > maxDistance)
                continue;

            const auto mid = (pa + pb) / 2.0f;
            linkPath.startNewSubPath (pa);
            // Only visible pairs closer than 0.19 of the core width are linked, with the curve
            // pulled 10 % toward the centre.
            linkPath.quadraticTo (mid + (centre - mid) * 0.1f, pb);
        }
    }
}

void VaskifyCoreComponent::rebuildWaveformPaths()
{
    outerWavePath.clear();
    focusWavePath.clear();
    markerCount = 0;

    if (coreArea.isEmpty() || innerRing.isEmpty())
        return;

    const auto cy = outerRing.getCentreY();
    // Gain scales the waveform peak toward 0.38 within 1..4: a peak of 0.19 gives 2, and any peak
    // below 0.095 gives 4. Without input the gain is 1.
    const auto gain = inputActive ? juce::jlimit (1.0f, 4.0f, 0.38f / std::max (waveformPeak, 0.05f)) : 1.0f;
    const auto last = (float) (waveform.size() - 1);
    int previousFocus = -1; // -1 before the first point, else 0 or 1

    for (size_t i = 0; i < waveform.size(); ++i)
    {
        const auto x = coreArea.getX() + ((float) i / last) * coreArea.getWidth();
        // Points inside the inner ring's horizontal span go to the focus path with a larger
        // amplitude; the rest go to the outer path.
        const auto inFocus = innerRing.getX() <= x && x <= innerRing.getRight();
        const auto amplitude = inFocus ? 0.31f * innerRing.getHeight() : 0.13f * coreArea.getHeight();
        const auto v = juce::jlimit (-1.0f, 1.0f, gain * waveform[i]);
        const auto y = cy - v * amplitude;
        auto& path = inFocus ? focusWavePath : outerWavePath;

        // A new subpath starts whenever a point switches path, so the outer pieces left and right
        // of the focus are not joined across it.
        if (previousFocus != (inFocus ? 1 : 0))
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);

        previousFocus = inFocus ? 1 : 0;

        // Markers fill up to the array's size, only with input and where the magnified value
        // exceeds 0.56: every fourth such point, or each one during a strong transient.
        if (markerCount < markers.size() && inputActive && std::abs (v) > 0.56f && (i % 4 == 0 || transient > 0.45f))
        {
            markers[markerCount] = { x, y };
            markerInFocus[markerCount] = inFocus;
            ++markerCount;
        }
    }
}

//==============================================================================
void VaskifyCoreComponent::repaintWhatChanged()
{
    // The mode parameter may be missing, in which case it counts as 0.
    const auto modeValue = audioProcessor.getValueTreeState().getRawParameterValue ("mode");
    const auto engineName = audioProcessor.getEngineDisplayName();

    // The card colour and the title.
    PictureKey whole;
    whole.add (learning);
    whole.add ((double) UiLanguage);

    // Everything that draws in the field, the readouts included. Without
    // input the stars, band arcs, sparks and the particles' motion do not
    // show, so the phases that move them count only with input.
    PictureKey field;

    // The waveform is drawn up to four times magnified, a hundred pixels
    // high; the analysis values set sizes of a few pixels at most.
    for (auto v : waveform)
        field.addSteps (v, 1.0e-7);

    for (auto v : bands)
        field.addSteps (v, 2.0e-4);

    for (auto v : spectrum)
        field.addSteps (v, 2.0e-4);

    for (auto v : { inputLevel, waveformPeak, energy, transient, body, dynamics, stability, pitchPosition, flux, lowFocus })
        field.add ((double) v);

    field.add (inputActive);
    // Noise, the dB readouts and the flow phases are hashed only with input, matching what the
    // field draws then.
    field.add ((double) (modeValue != nullptr ? (int) modeValue->load() : 0));

    if (inputActive)
    {
        field.add ((double) noise);
        field.add (decibelText (audioProcessor.inputLevelDb.load()));
        field.add (decibelText (audioProcessor.dynamicRangeDb.load()));
        field.add (flowPhase);
        field.add (energyFlow);
        field.add (bandFlow);
        field.add (spectrumFlow);
    }

    // A particle too faint to draw (and to leave a trail) draws nothing at
    // all: in silence the opacities of a few still creep below that.
    for (const auto& p : particles)
    {
        field.add (p.alpha >= 0.003f);

        if (p.alpha >= 0.003f)
            for (auto v : { p.alpha, p.angle, p.previousAngle, p.radius, p.previousRadius, p.twinkle, p.size })
                field.add ((double) v);
    }

    // The texts of the middle of the core (its learn arc, spokes and
    // spectrum dots turn with the phases kept in ShownKeys).
    PictureKey middle;
    middle.add (plainPercentNumber (flux));
    middle.add (inputActive ? noteNameForFrequency (pitchHz) : juce::String());
    middle.add (statusLineText (learning, audioProcessor.learnProgress.load(), audioProcessor.isVaskifyEnabled(), inputActive));
    middle.add (engineName + audioProcessor.getEngineStatusText());
    middle.addSteps (audioProcessor.getEngineCore().activityLevel.load(), 1.0 / 255.0);

    PictureKey chain;
    chain.add (engineName);
    chain.add ((double) UiLanguage);

    // The raw phases are stored alongside the keys so `repaintTurnedParts` can measure how far
    // each turned since it was last shown.
    ShownKeys keys { whole.key, field.key, middle.key, chain.key, spinPhase, spokePhase, flowPhase };
    const auto s = UiMetrics::forComponent (*this).scale;

    // Checks run from the largest area down: a whole-card change repaints everything, a field
    // change the core and rings, a middle change the area around ring3, and only otherwise the
    // turned parts.
    if (! shownOnce || keys.whole != shownKeys.whole)
    {
        repaint();
    }
    else if (keys.field != shownKeys.field)
    {
        // The haze and the outer rings reach 28 s beyond the metal; the
        // waveform's glow 3 s beyond the core area.
        const auto area = coreArea.expanded (4.0f * s).getUnion (outerRing.expanded (28.0f * s));
        repaint (area.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds()));
    }
    else if (keys.middle != shownKeys.middle)
    {
        repaint (ring3.expanded (3.0f * s).getSmallestIntegerContainer().expanded (1));
    }
    else
    {
        repaintTurnedParts (keys, shownKeys, s);
    }

    // The engine chain below is checked on its own and can repaint beside any of the branches
    // above.
    if (shownOnce && keys.chain != shownKeys.chain)
        repaint (chainArea.getSmallestIntegerContainer().expanded (1));

    // The keys become the shown state; `repaintTurnedParts` may first have set old phases in them
    // so that small turns add up.
    shownKeys = keys;
    shownOnce = true;
}

void VaskifyCoreComponent::repaintTurnedParts (ShownKeys& shownNow, const ShownKeys& shown, float s)
{
    // Without input these turn slowly (a learn waiting for a signal turns
    // them on every step) over a field that stays.
    const auto centre = outerRing.getCentre();
    // Angle 0 points up and grows clockwise: x uses sin, and y uses minus cos because screen y
    // grows downward.
    const auto onCircle = [centre] (float radius, float angle)
    {
        return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
    };

    // The learn arc (a turn of one radian, 3 s wide), where it was and where it is.
    if (learning && spinPhase > shown.spin)
    {
        // Nine points along the old arc and nine along the new one, each arc a radian long, give a
        // box covering both, so the old pixels are cleared too.
        const auto radius = 0.43f * innerRing.getWidth();
        std::array<juce::Point<float>, 18> along;

        for (int k = 0; k < 9; ++k)
        {
            along[(size_t) k] = onCircle (radius, oneTurn (shown.spin) + (float) k / 8.0f);
            along[(size_t) k + 9] = onCircle (radius, learnArcStart() + (float) k / 8.0f);
        }

        // Between two of these points the arc bulges by a fifth of a pixel at most.
        const auto swept = juce::Rectangle<float>::findAreaContainingPoints (along.data(), (int) along.size());
        repaint (swept.expanded (1.5f * s + 2.0f).getSmallestIntegerContainer());
    }

    // The spokes reach 1.03 r0 from the centre, with a dot of 2.4 s at the
    // tip. While a learn waits they turn by a fiftieth of a pixel a tick:
    // they are repainted once their tips moved far enough to change a pixel
    // by 4 levels, at the brightest spoke's opacity and a display scale of 2.
    const auto tipReach = 1.03f * 0.114f * innerRing.getWidth() + 1.2f * s;
    auto opacity = 0.0f;

    for (int k = 0; k < 16; ++k)
        opacity = std::max (opacity, spokeOpacity (k));

    // The tip travel that changes a pixel by 4 levels: with the lowest opacity 0.22 it is 4 / (510
    // × 0.22) ≈ 0.036 px.
    const auto visibleTravel = 4.0f / (2.0f * 255.0f * opacity);

    // Phase difference times tip reach is the arc the tips moved, in pixels.
    if (std::abs (spokePhase - shown.spokes) * tipReach >= visibleTravel)
    {
        const auto reach = tipReach + 2.0f;
        repaint (juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre).getSmallestIntegerContainer());
        shownNow.spokes = spokePhase;
    }
    else
    {
        // The shown phase is kept when the spokes stay, so the next tick measures the turn from
        // the last painted angle and slow turns add up.
        shownNow.spokes = shown.spokes;
    }

    // The spectrum dots lie all around the middle: they are repainted with
    // it once they moved by a quarter of a pixel (without input a dot is
    // drawn at 3.5 % opacity, so a stale dot differs by about two levels,
    // five at a display scale of 2). One square serves better than a square
    // per dot, or four around the glass: every shape under the region is
    // clipped by each of its rectangles, so more, smaller rectangles cost
    // more than the pixels of the whole middle.
    const auto dotTravel = std::abs (spectrumDotAngle (0) - spectrumDotAngle (0, shown.flow)) * 0.49f * ring3.getWidth();

    // Taking the smaller of the travel and the circumference minus it handles the wrap of
    // `oneTurn` at a full turn; under a quarter pixel nothing is repainted and the old flow stays
    // shown.
    if (std::min (dotTravel, twoPi * 0.49f * ring3.getWidth() - dotTravel) < 0.25f)
    {
        shownNow.flow = shown.flow;
        return;
    }

    repaint (ring3.expanded (3.0f * s).getSmallestIntegerContainer().expanded (1));
}

// fmod keeps the sign, so a positive phase gives 0..2π; using the wrapped value keeps float angles
// precise while the double phases grow.
float VaskifyCoreComponent::oneTurn (double angle)
{
    return (float) std::fmod (angle, juce::MathConstants<double>::twoPi);
}

void VaskifyCoreComponent::advancePhases (double spinStep, double flowStep)
{
    spinPhase += spinStep;
    // Spokes turn at about 0.08 of the spin speed, barely faster with stability.
    spokePhase += (0.001f * stability + 0.08f) * spinStep;
    flowPhase += flowStep;
    // The flows integrate level times flow step, so a louder band or bin moves its features faster
    // than the rest.
    energyFlow += (inputActive ? energy : 0.0f) * flowStep;

    for (size_t k = 0; k < bands.size(); ++k)
        bandFlow[k] += bands[k] * flowStep;

    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrumFlow[i] += spectrum[i] * flowStep;
}

float VaskifyCoreComponent::spokeAngle (int spoke) const
{
    return oneTurn (spokePhase) + twoPi * (float) spoke / 16.0f;
}

float VaskifyCoreComponent::spokeOpacity (int spoke) const
{
    // Opacity 0.22..0.87 from one spectrum bin per spoke, chosen by (5 + 13k) & 63.
    return 0.65f * spectrum[(size_t) ((5 + 13 * spoke) & 63)] + 0.22f;
}

float VaskifyCoreComponent::learnArcStart() const
{
    return oneTurn (spinPhase);
}

float VaskifyCoreComponent::spectrumDotAngle (int dot) const
{
    return spectrumDotAngle (dot, flowPhase);
}

float VaskifyCoreComponent::spectrumDotAngle (int dot, double flow) const
{
    // 24 dots spaced evenly and turning together at 0.035 of the flow phase; the overload with a
    // flow argument lets repaints compare an old angle with the current one.
    return twoPi * (float) dot / 24.0f + oneTurn (0.035f * flow);
}

float VaskifyCoreComponent::sparkAngle (int spark) const
{
    const auto bin = (size_t) ((3 + 17 * spark) & 63);
    // 48 sparks spaced evenly, each advanced by the flow of its own spectrum bin.
    return oneTurn (0.026f * spectrumFlow[bin] + 0.018f * flowPhase) + twoPi * (float) spark / 48.0f;
}

float VaskifyCoreComponent::bandArcMiddle (int band, int arc) const
{
    const auto kf = (float) band;
    // Arc j of a band sits j quarter turns around, offset by 0.17 rad per band and by pitch,
    // turning slowly with flow.
    return oneTurn ((0.003f * kf + 0.012f) * flowPhase) + 0.2f * pitchPosition + (float) arc * pi / 2.0f + 0.17f * kf;
}

float VaskifyCoreComponent::starTravel (const CoreStar& star) const
{
    const auto travel = 0.02f * spectrumFlow[star.bin] + 0.008f * flowPhase + 0.012f * bandFlow[star.band] + star.drift / twoPi;
    // Subtracting the floor wraps the travel to 0..1, so stars cycle along their path.
    return (float) (travel - std::floor (travel));
}

float VaskifyCoreComponent::starOrbitTurn (const CoreStar& star) const
{
    return oneTurn ((0.13f * star.weight + 0.09f) * flowPhase);
}

float VaskifyCoreComponent::starShimmer (const CoreStar& star) const
{
    return oneTurn (spectrumFlow[star.bin] + 0.32f * flowPhase) + star.drift;
}

float VaskifyCoreComponent::particleTwinkleTurn() const
{
    return oneTurn (0.16f * energyFlow);
}

//==============================================================================
void VaskifyCoreComponent::resized()
{
    // A 12 s margin, then 42 s of title at the top and 70 s of chain area at the bottom; the rest
    // is the core.
    const auto s = UiMetrics::forComponent (*this).scale;
    auto area = getLocalBounds().toFloat().reduced (12.0f * s);
    area.removeFromTop (42.0f * s);
    chainArea = area.removeFromBottom (70.0f * s);
    coreArea = area;

    // Example at scale 1 with a 500×300 core: d = min(276, 365) = 276, then ring2 256, ring3 226
    // and the inner ring 200 wide.
    const auto d = std::min (0.92f * coreArea.getHeight(), 0.73f * coreArea.getWidth());
    outerRing = juce::Rectangle<float> (d, d).withCentre (coreArea.getCentre());
    ring2 = outerRing.reduced (10.0f * s);
    ring3 = ring2.reduced (15.0f * s);
    innerRing = ring3.reduced (13.0f * s);

    // The paths hold pixel positions, so they are rebuilt for the new layout at once.
    rebuildOrbitPaths();
    rebuildWaveformPaths();
}

void VaskifyCoreComponent::mouseDown (const juce::MouseEvent&)
{
    // Any mouse press toggles VASKIFY on the processor; the picture changes on a later tick when
    // the processor's state is read.
    audioProcessor.toggleVaskify();
}

//==============================================================================
juce::String VaskifyCoreComponent::statusLineText (bool isLearning, float learnProgress, bool vaskifyEnabled, bool isInputActive)
{
    // Precedence: a learn wins, then manual mode, then whether input is present.
    if (isLearning)
        return pickLanguageText ("LEARNING / ", "APRENDENDO / ") + plainPercentNumber (learnProgress) + "%";

    if (! vaskifyEnabled)
        return pickLanguageText ("MANUAL / CLICK TO ANALYZE", "MANUAL / CLIQUE PARA ANALISAR");

    if (isInputActive)
        return pickLanguageText ("ANALYZING / SIGNAL LOCKED", "ANALISANDO / SINAL BLOQUEADO");

    return pickLanguageText ("WAITING FOR INPUT", "AGUARDANDO ENTRADA");
}

juce::String VaskifyCoreComponent::plainPercentNumber (float fraction)
{
    // The number as JUCE formats a float by default, with no fixed decimals and no percent sign.
    return juce::String (fraction * 100.0f);
}

juce::String VaskifyCoreComponent::wholePercentText (float fraction)
{
    // Rounded to the nearest whole percent: 0.456 gives "46%".
    return juce::String ((int) std::nearbyint (fraction * 100.0f)) + "%";
}

juce::String VaskifyCoreComponent::tenthPercentText (float fraction)
{
    // One decimal: 0.4567 gives "45.7%".
    return juce::String (fraction * 100.0f, 1) + "%";
}

juce::String VaskifyCoreComponent::decibelText (float decibels)
{
    // One decimal: -12.34 gives "-12.3 dB".
    return juce::String (decibels, 1) + " dB";
}
