#include "engine/processor/TovakAudioProcessor.h"
#include "engine/dsp/SlidingDotProducts.h"

namespace
{
float centsBetween (float frequency, float reference) noexcept
{
    return std::abs (std::log2 (frequency / reference)) * 1200.0f;
}

bool isCorrelationPeak (const float* corr, int lag) noexcept
{
    return corr[lag] > corr[lag - 1] && corr[lag] >= corr[lag + 1];
}

// How much weaker than the chosen peak a peak at a half or a third of its lag
// may correlate and still be taken as the period. A waveform that repeats
// every period also repeats every two and three periods: the longer lag wins
// by noise, by the decay of the note in the window, or, on slapped strings,
// by a thump that recurs every few periods during the attack. A true period
// of two or three cycles leaves far less than this at its half or third.
constexpr float subharmonicMargin = 0.15f;

/** The shortest lag, from the chosen one down through its halves and thirds,
    whose peak correlates within the margin of the chosen peak. */
int shortestPeriodLag (const float* corr, int chosenLag, int minLag) noexcept
{
    auto lag = chosenLag;

    for (auto moved = true; moved;)
    {
        moved = false;

        for (int divisor = 3; divisor >= 2 && ! moved; --divisor)
        {
            const auto centre = (float) lag / (float) divisor;
            auto best = -1;

            for (int l = juce::jmax (minLag + 1, (int) std::floor (centre) - 1); l <= (int) std::ceil (centre) + 1; ++l)
                if (isCorrelationPeak (corr, l) && (best < 0 || corr[l] > corr[best]))
                    best = l;

            if (best >= 0 && corr[best] >= corr[chosenLag] - subharmonicMargin)
            {
                lag = best;
                moved = true;
            }
        }
    }

    return lag;
}

constexpr int correlationLanes = 64;
} // namespace

//==============================================================================
TovakAudioProcessor::PitchLagRange TovakAudioProcessor::pitchLagRange (float decimatedRate) noexcept
{
    PitchLagRange range;
    range.minLag = juce::jlimit (2, 508, (int) std::floor (decimatedRate / maximumPitchHz));
    const auto upper = (int) std::ceil (decimatedRate / minimumPitchHz);
    range.maxLag = upper >= range.minLag + 2 ? juce::jmin (upper, 509) : range.minLag + 2;
    range.windowLength = (pitchRingSize - 2 - range.maxLag) / 2 + 1;
    return range;
}

int TovakAudioProcessor::pitchHopLength (float tracking) noexcept
{
    // Nearest integer, halves to even (the default rounding mode).
    return (int) std::nearbyint ((double) tracking * 160.0 + 128.0);
}

float TovakAudioProcessor::pitchAcceptWindowCents (float tracking) noexcept
{
    return 42.0f - 16.0f * tracking;
}

int TovakAudioProcessor::pitchSilenceSpan (float decimatedRate) noexcept
{
    return juce::jlimit (1, pitchRingSize, (int) std::lround (decimatedRate * 0.05f));
}

float TovakAudioProcessor::pitchSmoothingNear (float tracking) noexcept
{
    return 0.34f - 0.16f * tracking;
}

float TovakAudioProcessor::pitchSmoothingJump (float tracking) noexcept
{
    return 0.84f - 0.22f * tracking;
}

//==============================================================================
float TovakAudioProcessor::getPitchRingSample (int position) const noexcept
{
    const auto index = ((pitchWritePosition + position) % pitchRingSize + pitchRingSize) % pitchRingSize;
    return pitchRing[index];
}

void TovakAudioProcessor::pushPitchSample (float sample) noexcept
{
    pushPitchSamples (&sample, 1);
}

bool TovakAudioProcessor::feedPitchTracker (int numSamples) noexcept
{
    return pushPitchSamples (dryBuffer.getReadPointer (0), numSamples);
}

bool TovakAudioProcessor::pushPitchSamples (const float* samples, int numSamples) noexcept
{
    auto detected = false;

    // The hop follows "tracking" from one call to the next; comparing with >=
    // keeps detections running when it shrinks below the current count.
    const auto hop = pitchHopLength (trackingParameter->load());
    const auto coefficient = pitchLowpassCoefficient;

    for (int i = 0; i < numSamples;)
    {
        // The samples up to the end of the current decimation group, or of the block.
        const auto run = juce::jmin (numSamples - i, pitchDecimation - pitchDecimationCounter);
        auto state = pitchLowpassState;
        auto sum = pitchAccumulator;

        for (int k = i; k < i + run; ++k)
        {
            state += (samples[k] - state) * coefficient;
            sum += state;
        }

        // A non-finite sample is silence here, and a state pushed out of range
        // by extreme input restarts from zero, so neither can latch in the
        // tracker. Both only ever happen with input the processor has not
        // limited; the run is then redone sample by sample with those checks.
        if (! std::isfinite (sum))
        {
            state = pitchLowpassState;
            sum = pitchAccumulator;

            for (int k = i; k < i + run; ++k)
            {
                state += ((std::isfinite (samples[k]) ? samples[k] : 0.0f) - state) * coefficient;

                if (! std::isfinite (state))
                    state = 0.0f;

                sum += state;
            }
        }

        pitchLowpassState = state;
        pitchAccumulator = sum;
        pitchDecimationCounter += run;
        i += run;

        if (pitchDecimationCounter < pitchDecimation)
            break;

        const auto mean = pitchAccumulator / (float) pitchDecimation;
        pitchRing[pitchWritePosition] = std::isfinite (mean) ? mean : 0.0f;
        pitchAccumulator = 0.0f;
        pitchDecimationCounter = 0;

        if (++pitchWritePosition == pitchRingSize)
            pitchWritePosition = 0;

        pitchFillCount = juce::jmin (pitchFillCount + 1, pitchRingSize);

        if (pitchFillCount < pitchRingSize)
            continue;

        if (++pitchHopCounter >= hop)
        {
            pitchHopCounter = 0;
            detectPitch();
            detected = true;
        }
    }

    return detected;
}

void TovakAudioProcessor::detectPitch() noexcept
{
    const auto tracking = trackingParameter->load();
    const auto rate = (float) currentSampleRate / (float) pitchDecimation;
    const auto lags = pitchLagRange (rate);
    const auto minLag = lags.minLag;
    const auto maxLag = lags.maxLag;

    // Sums over the ring are taken as four (or two) interleaved partial sums:
    // a single chain of additions would make these loops wait on each sum.
    double sums[4] {};

    for (int j = 0; j < pitchRingSize; j += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += pitchRing[j + k];

    const auto mean = ((sums[0] + sums[1]) + (sums[2] + sums[3])) / pitchRingSize;

    // Normalised autocorrelation over every second sample of the newest part
    // of the ring: for each lag, the sum of b x a over the window points t
    // (b = centred[t], a = centred[t - lag]) and the energies of both.
    //
    // The energy of b does not depend on the lag, and that of a is a
    // difference of running sums of squares along every second sample. The
    // products are summed in float over samples laid out contiguously: the
    // window points, and the ring split into its even and odd samples, where
    // the points t - lag of one lag are a contiguous run and those of lags
    // two apart runs one apart.
    constexpr int half = pitchRingSize / 2;
    const auto first = maxLag + 1;
    const auto points = (pitchRingSize - first + 1) / 2;

    alignas (32) float windowPoints[half + correlationLanes] {};
    alignas (32) float evenOdd[2][half + 2 * correlationLanes] {};
    double squaresAlong[pitchRingSize + 2]; // squaresAlong[j + 2] = sum of centred[i]^2 over i <= j, i = j mod 2

    // The level is measured on the newest span of the ring, a fixed stretch of
    // input, so the decision does not depend on how the host cuts its blocks.
    const auto span = pitchSilenceSpan (rate);

    // The ring in time order, oldest first, without its mean: the part from
    // the write position to the end, then the part before it. Then every sum
    // over it, each in time order and kept in registers: the sums of squares
    // along every second sample, the newest span's sum and the window points'
    // energy.
    double centred[pitchRingSize];
    const auto newerPart = pitchRingSize - pitchWritePosition;

    for (int j = 0; j < newerPart; ++j)
        centred[j] = (double) pitchRing[pitchWritePosition + j] - mean;

    for (int j = newerPart; j < pitchRingSize; ++j)
        centred[j] = (double) pitchRing[j - newerPart] - mean;

    for (int j = 0; j < pitchRingSize; ++j)
        evenOdd[j & 1][j >> 1] = (float) centred[j];

    double evenSquares = 0.0, oddSquares = 0.0;
    squaresAlong[0] = squaresAlong[1] = 0.0;

    for (int j = 0; j < pitchRingSize; j += 2)
    {
        evenSquares += centred[j] * centred[j];
        oddSquares += centred[j + 1] * centred[j + 1];
        squaresAlong[j + 2] = evenSquares;
        squaresAlong[j + 3] = oddSquares;
    }

    double spanSum = 0.0, sbb = 0.0;

    for (int j = pitchRingSize - span; j < pitchRingSize; ++j)
        spanSum += centred[j];

    for (int j = first; j < pitchRingSize; j += 2)
    {
        windowPoints[(j - first) >> 1] = (float) centred[j];
        sbb += centred[j] * centred[j];
    }

    const auto energy = squaresAlong[pitchRingSize] + squaresAlong[pitchRingSize + 1];
    const auto spanMean = spanSum / span;
    double spanEnergies[2] {};

    for (int j = pitchRingSize - span; j < pitchRingSize; ++j)
        spanEnergies[j & 1] += (centred[j] - spanMean) * (centred[j] - spanMean);

    const auto spanEnergy = spanEnergies[0] + spanEnergies[1];

    const auto spanLevelDb = 10.0 * std::log10 (spanEnergy / span + 1.0e-30);

    if (! (energy >= 1.0e-7) || spanLevelDb < -72.0)
    {
        validPitchCount = candidateCount = 0;
        smoothedPitchHz = lastPitchHz = candidatePitchHz = 0.0f;
        detectedPitchHz = 0.0f;
        trackingStability = trackingStability.load() * 0.72f;
        return;
    }

    // For a lag, the points of a start at s = first - lag: in the samples of
    // the parity of s, at s / 2. Lags of one parity are handled sixty-four
    // consecutive starts at a time.
    const auto lowestLag = minLag - 1;
    const auto highestLag = maxLag + 1;
    float products[correlationLanes];

    for (int parity = 0; parity < 2; ++parity)
    {
        // The starts s = first - lag of this parity, over lags lowestLag..highestLag.
        auto lowestStart = first - highestLag;
        if ((lowestStart & 1) != parity)
            ++lowestStart;

        const auto highestStart = first - lowestLag;

        for (auto offset = lowestStart >> 1; 2 * offset + parity <= highestStart; offset += correlationLanes)
        {
            sliding_dot::products64 (windowPoints, evenOdd[parity] + offset, points, products);

            // The starts up to the highest, which are the lags down to the lowest.
            const auto lanes = juce::jmin (correlationLanes, (highestStart - (2 * offset + parity)) / 2 + 1);

            // Lane l is lag first - start, start = 2 (offset + l) + parity: the
            // lags fall as the lanes rise. The normalisation runs as one
            // vector loop over the lanes.
            const auto firstStart = 2 * offset + parity;
            const auto firstLag = first - firstStart;
            const auto* squaresAtStart = squaresAlong + firstStart;
            const auto* squaresAtEnd = squaresAlong + firstStart + 2 * points;
            double normalised[correlationLanes];

            for (int l = 0; l < lanes; ++l)
            {
                const auto saa = squaresAtEnd[2 * l] - squaresAtStart[2 * l];
                normalised[l] = juce::jlimit (-1.0, 1.0, (double) products[l] / (std::sqrt (saa * sbb) + 1.0e-12));
            }

            for (int l = 0; l < lanes; ++l)
                pitchCorrelation[firstLag - 2 * l] = (float) normalised[l];
        }
    }

    auto bestCorrelation = -1.0f;
    auto bestLag = minLag;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (pitchCorrelation[lag] > bestCorrelation)
        {
            bestCorrelation = pitchCorrelation[lag];
            bestLag = lag;
        }
    }

    const auto* corr = pitchCorrelation;
    const auto isPeak = [corr] (int lag) { return isCorrelationPeak (corr, lag); };

    if (lastPitchHz > 0.0f && validPitchCount >= 3 && trackingStability.load() >= 50.0f)
    {
        // Continuity: prefer strong peaks near the note being tracked, and
        // distrust a jump of about an octave.
        const auto threshold = juce::jmax (0.88f * bestCorrelation, 0.6f);
        const auto nearness = (1.0f - tracking) * 48.0f + 58.0f;
        auto bestScore = -1.0f;

        for (int lag = minLag + 1; lag <= maxLag - 1; ++lag)
        {
            if (! isPeak (lag) || corr[lag] < threshold)
                continue;

            const auto cents = centsBetween (rate / (float) lag, lastPitchHz);
            auto score = (0.06f * tracking + 0.06f) * std::exp (-cents / nearness) + corr[lag];

            if (std::abs (cents - 1200.0f) < 90.0f)
                score -= 0.1f;

            if (score > bestScore)
            {
                bestScore = score;
                bestLag = lag;
            }
        }
    }
    else
    {
        // A fresh note: the shortest lag that is nearly as strong as the best.
        const auto threshold = juce::jmax ((0.03f * tracking + 0.9f) * bestCorrelation, 0.62f);

        for (int lag = minLag + 1; lag <= maxLag - 1; ++lag)
        {
            if (isPeak (lag) && corr[lag] >= threshold)
            {
                bestLag = lag;
                break;
            }
        }
    }

    // Neither rule may settle on two or three periods of the note.
    bestLag = shortestPeriodLag (corr, bestLag, minLag);

    const auto y0 = corr[bestLag - 1];
    const auto y1 = corr[bestLag];
    const auto y2 = corr[bestLag + 1];
    const auto curvature = y0 - 2.0f * y1 + y2;
    const auto delta = std::abs (curvature) > 1.0e-6f ? juce::jlimit (-0.5f, 0.5f, 0.5f * (y0 - y2) / curvature) : 0.0f;
    auto frequency = rate / ((float) bestLag + delta);

    if (y1 < 0.6f || frequency < minimumPitchHz || frequency > maximumPitchHz)
    {
        candidatePitchHz = 0.0f;
        candidateCount = 0;
        validPitchCount = juce::jmax (validPitchCount - 1, 0);
        trackingStability = trackingStability.load() * 0.86f;

        if (validPitchCount == 0)
        {
            smoothedPitchHz = lastPitchHz = 0.0f;
            detectedPitchHz = 0.0f;
        }

        return;
    }

    const auto window = pitchAcceptWindowCents (tracking);
    const auto jump = lastPitchHz > 0.0f ? centsBetween (frequency, lastPitchHz) : 1200.0f;

    if (! (lastPitchHz > 0.0f && jump < window))
    {
        // A new note or a jump: it must be seen twice, consistently, before it is published.
        const auto fromCandidate = candidatePitchHz > 0.0f ? centsBetween (frequency, candidatePitchHz) : 1200.0f;

        if (candidatePitchHz > 0.0f && fromCandidate < 1.35f * window)
        {
            candidateCount = juce::jmin (candidateCount + 1, 4);
            frequency = candidatePitchHz + (frequency - candidatePitchHz) * 0.45f;
        }
        else
        {
            candidateCount = 1;
        }

        candidatePitchHz = frequency;
        validPitchCount = juce::jmax (validPitchCount - 1, 0);
        trackingStability = trackingStability.load() * 0.84f;

        if (candidateCount < 2)
            return;

        frequency = candidatePitchHz;
    }

    const auto previous = lastPitchHz;
    candidatePitchHz = 0.0f;
    candidateCount = 0;

    const auto relative = previous > 0.0f ? std::abs (frequency - previous) / previous : 1.0f;
    const auto cents = previous > 0.0f ? centsBetween (frequency, previous) : 1200.0f;
    const auto near = cents < window;

    float smoothing;

    if (near)
    {
        validPitchCount = juce::jmin (validPitchCount + 1, 20);
        smoothing = pitchSmoothingNear (tracking);
    }
    else
    {
        validPitchCount = 2;
        smoothing = pitchSmoothingJump (tracking);
    }

    // A correction by an octave or more is a new note, published at once
    // rather than gliding through the notes in between.
    const auto octaveOrMore = previous > 0.0f && cents >= 1200.0f - window;

    smoothedPitchHz = smoothedPitchHz <= 0.0f || octaveOrMore ? frequency
                                                              : smoothedPitchHz + (frequency - smoothedPitchHz) * smoothing;
    lastPitchHz = frequency;
    detectedPitchHz = smoothedPitchHz;

    const auto confidence = juce::jlimit (0.0f, 1.0f, (y1 - 0.45f) * 2.0f);
    const auto agreement = near ? juce::jlimit (0.0f, 1.0f, 1.0f - 8.0f * relative) : 0.35f;
    trackingStability = trackingStability.load() * 0.72f + (0.42f + 0.58f * agreement) * confidence * 100.0f * 0.28f;
}
