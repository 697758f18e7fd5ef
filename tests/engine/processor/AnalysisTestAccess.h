/*
 * Exposes private steps and state of TovakAudioProcessor to the tests through static pass-through
 * functions. analyse runs one input block through analysis and closes its FFT frame. push,
 * pushBlock and detect feed and run pitch detection step by step, and fillRing seeds the pitch
 * ring directly. The remaining getters read the counters and the pitch estimates afterwards.
 */
#pragma once

#include "engine/processor/TovakAudioProcessor.h"

#include <functional>

/** Reaches the processor's private analysis and pitch-tracking steps, so the
    tests can drive them one at a time. */
struct AnalysisTestAccess
{
    static void analyse (TovakAudioProcessor& p, const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        /* Analysis runs before the frame is finished, so finishFftFrame sees the samples this call
           just added. */
        p.analyseInputBlock (buffer, numSamples);
        p.finishFftFrame (numSamples, false);
    }

    static void push (TovakAudioProcessor& p, float sample) { p.pushPitchSample (sample); }
    static bool pushBlock (TovakAudioProcessor& p, const float* samples, int numSamples) { return p.pushPitchSamples (samples, numSamples); }
    static void detect (TovakAudioProcessor& p) { p.detectPitch(); }
    static float ringSample (const TovakAudioProcessor& p, int position) { return p.getPitchRingSample (position); }

    /** Writes the whole ring, oldest sample first, as if it had just filled. */
    static void fillRing (TovakAudioProcessor& p, const std::function<float (int)>& valueAt)
    {
        for (int j = 0; j < TovakAudioProcessor::pitchRingSize; ++j)
            p.pitchRing[j] = valueAt (j);

        /* A write position of 0 and a full fill count make the ring read as just filled, with the
           next push landing at index 0, the oldest value written here. */
        p.pitchWritePosition = 0;
        p.pitchFillCount = TovakAudioProcessor::pitchRingSize;
    }

    static int fftFill (const TovakAudioProcessor& p) { return p.fftFill; }
    static int validPitchCount (const TovakAudioProcessor& p) { return p.validPitchCount; }
    static int candidateCount (const TovakAudioProcessor& p) { return p.candidateCount; }
    static float candidatePitchHz (const TovakAudioProcessor& p) { return p.candidatePitchHz; }
    static float lastPitchHz (const TovakAudioProcessor& p) { return p.lastPitchHz; }
    static float smoothedPitchHz (const TovakAudioProcessor& p) { return p.smoothedPitchHz; }
};
