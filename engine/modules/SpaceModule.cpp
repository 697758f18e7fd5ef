/*
 * Runs a stereo echo on two circular delay lines. Four taps read behind the write index at fixed
 * multiples of the ramped delay time. Pairs of taps form the left and right wet signals; these are
 * crossed by width, scaled by feedback, added to the width-scaled input, damped by a one-pole
 * low-pass and written back into the lines. The wet signals are high-passed and added onto the dry
 * buffer by the mix. Work goes in chunks no longer than the shortest tap allows, so that with a
 * fixed time each tap can be read for a whole chunk before any of it is written.
 */
#include "engine/modules/SpaceModule.h"
#include "engine/dsp/ModuleMath.h"

#include <algorithm>

void SpaceModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    module_math::prepareDelayLine (delayBuffer, sampleRate, spec.numChannels, maximumDelayMs);
    reset();
}

void SpaceModule::reset() noexcept
{
    delayBuffer.clear();
    lineState.fill (0.0f);
    wetHighPass.fill (0.0f);
    writeIndex = 0;
    intake.reset();

    for (auto* ramp : { &timeRamp, &feedbackRamp, &widthRamp, &mixRamp })
        ramp->forget();
}

void SpaceModule::setMix (float amount) noexcept             { mix = juce::jlimit (0.0f, 1.0f, amount); }
void SpaceModule::setTime (float milliseconds) noexcept      { timeMs = juce::jlimit (12.0f, 650.0f, milliseconds); }
void SpaceModule::setFeedback (float amount) noexcept        { feedback = juce::jlimit (0.0f, 0.82f, amount); }
void SpaceModule::setWidth (float amount) noexcept           { width = juce::jlimit (0.0f, 1.0f, amount); }
void SpaceModule::setDamping (float hz) noexcept             { dampingHz = juce::jlimit (300.0f, 16000.0f, hz); }
void SpaceModule::setHighPass (float hz) noexcept            { highPassHz = juce::jlimit (30.0f, 600.0f, hz); }

float SpaceModule::readDelay (int channel, float delaySamples) const noexcept
{
    return module_math::readInterpolated (delayBuffer.getReadPointer (channel), delayBuffer.getNumSamples(),
                                          writeIndex, delaySamples);
}

namespace
{
/** Reads the tap of a circular line for the next 'count' write positions
    into 'out'. Every sample read must lie behind the write index; count is
    at most 64. */
void readTap (const float* line, int length, int writeIndex, const module_math::DelayTap& tap, int count, float* out) noexcept
{
    constexpr int maximumCount = 64;
    std::array<float, maximumCount + 1> span;
    // A single addition of length wraps the start, which holds while tap.back does not exceed
    // length.
    auto index = writeIndex - tap.back;
    index += index < 0 ? length : 0;

    // The count + 1 samples are copied out in at most two runs around the
    // wrap, so the interpolation below runs without index arithmetic.
    const auto firstRun = juce::jmin (count + 1, length - index);
    std::copy (line + index, line + index + firstRun, span.begin());
    std::copy (line, line + (count + 1 - firstRun), span.begin() + firstRun);

    for (int i = 0; i < count; ++i)
        out[i] = span[(size_t) i] + tap.fraction * (span[(size_t) i + 1] - span[(size_t) i]);
}
} // namespace

void SpaceModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto length = delayBuffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2, delayBuffer.getNumChannels());

    // With more than 3 samples, the delay clamp's range 1..length - 2 is not empty.
    if (numSamples < 1 || numChannels < 1 || length <= 3)
        return;

    const auto ramps = { &timeRamp, &feedbackRamp, &widthRamp, &mixRamp };
    // The time ramps in samples: 350 ms at 48 kHz is 16800.
    timeRamp.set ((float) (timeMs * sampleRate / 1000.0));
    feedbackRamp.set (feedback);
    widthRamp.set (width);
    mixRamp.set (mix);

    // Dry through the whole block.
    if (mixRamp.staysAtOrBelow (0.00001f))
    {
        SettingRamp::finishAll (ramps);
        intake.standStill();
        return;
    }

    // Back from a silent mix, old echoes would sound again: the lines start
    // empty and take the input in over resumeMilliseconds, so that the first
    // echoes begin without a step.
    if (intake.startsAgain())
    {
        // Clearing also zeroes the damping and high-pass states, so nothing of the old echoes
        // remains.
        delayBuffer.clear();
        lineState.fill (0.0f);
        wetHighPass.fill (0.0f);
    }

    const auto share = intake.advance (numSamples, sampleRate, resumeMilliseconds);

    // Both filters are one-pole smoothers; the damping cutoff is held at or below 0.45 x the
    // sample rate before its factor is taken.
    const auto damping = module_math::onePoleFactor (juce::jmin ((double) dampingHz, 0.45 * sampleRate), sampleRate);
    const auto highPass = module_math::onePoleFactor (highPassHz, sampleRate);
    const auto other = numChannels > 1 ? 1 : 0;
    // Staying two samples below the length leaves room for the interpolation's next sample.
    const auto longestDelay = (float) (length - 2);
    const auto limited = [longestDelay] (float delay) { return juce::jlimit (1.0f, longestDelay, delay); };
    const auto tap = [&limited] (float delay) { return module_math::delayTap (limited (delay)); };
    const auto timeMoves = timeRamp.isMoving();
    const auto time = timeRamp.getStart();
    const auto timeCourse = timeRamp.course (numSamples);
    // Taps B and C read the other line, so each wet side mixes both lines; 16800 samples give
    // about 10298, 18698 and 12281 for B, C and D.
    const auto tapA = tap (time), tapB = tap (0.613f * time), tapC = tap (1.113f * time), tapD = tap (0.731f * time);

    // A chunk reads only samples written before it starts: at most the
    // shortest tap's distance minus one (the read takes the sample after it
    // too), over the whole block while the time moves.
    constexpr int chunkSize = 32;
    const auto shortestBack = module_math::delayTap (limited (0.613f * juce::jmin (time, timeRamp.getTarget()))).back;
    // The tap's back minus one is the longest chunk whose reads stay before its writes: a back of
    // 24 gives chunks of 23 samples.
    const auto chunk = juce::jlimit (1, chunkSize, shortestBack - 1);

    const auto feedbackCourse = feedbackRamp.course (numSamples);
    const auto widthCourse = widthRamp.course (numSamples);
    const auto mixCourse = mixRamp.course (numSamples);
    // The intake's fill also counts as moving, so the held variant runs only when every ramp is
    // still and the input is at full share.
    const auto moving = share.filling() || SettingRamp::anyMoving (ramps);

    // The lambda copies the courses, taps and share; only the buffer is captured by reference.
    renderMovingOrHeld (moving, [=, &buffer] (auto movingBlock)
    {
        const auto at = [movingBlock] (SettingRamp::Course course, int sample) { return rampValue (movingBlock, course, sample); };
        auto* channels = buffer.getArrayOfWritePointers();
        auto* lines = delayBuffer.getArrayOfWritePointers();
        std::array<float, chunkSize> readA, readB, readC, readD, driveLeft, driveRight;
        std::array<std::array<float, chunkSize>, 2> wets;

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto n = juce::jmin (chunk, numSamples - start);
            const auto* x0 = channels[0] + start;
            const auto* x1 = channels[other] + start;

            if (timeMoves)
            {
                // Each sample reads its own taps, behind where it will be written.
                for (int i = 0; i < n; ++i)
                {
                    const auto t = at (timeCourse, start + i);
                    // The position this sample will be written to, wrapped once.
                    const auto write = writeIndex + i < length ? writeIndex + i : writeIndex + i - length;
                    const auto read = [&] (const float* line, float delay)
                    {
                        const auto back = tap (delay);
                        auto index = write - back.back;
                        index += index < 0 ? length : 0;
                        // The interpolation's second sample wraps to 0 past the line's end.
                        const auto next = index + 1 < length ? index + 1 : 0;
                        return line[index] + back.fraction * (line[next] - line[index]);
                    };

                    readA[(size_t) i] = read (lines[0], t);
                    readB[(size_t) i] = read (lines[other], 0.613f * t);
                    readC[(size_t) i] = read (lines[other], 1.113f * t);
                    readD[(size_t) i] = read (lines[0], 0.731f * t);
                }
            }
            else
            {
                readTap (lines[0], length, writeIndex, tapA, n, readA.data());
                readTap (lines[other], length, writeIndex, tapB, n, readB.data());
                readTap (lines[other], length, writeIndex, tapC, n, readC.data());
                readTap (lines[0], length, writeIndex, tapD, n, readD.data());
            }

            for (int i = 0; i < n; ++i)
            {
                const auto widthHere = at (widthCourse, start + i);
                const auto feedbackHere = at (feedbackCourse, start + i);
                const auto wetLeft = 0.72f * readA[(size_t) i] + 0.28f * readB[(size_t) i];
                const auto wetRight = 0.72f * readC[(size_t) i] + 0.28f * readD[(size_t) i];
                // Width 0 feeds both lines the mono sum; width 1 feeds them the channels as they
                // are.
                const auto mono = numChannels > 1 ? (x0[i] + x1[i]) * 0.5f : x0[i];
                wets[0][(size_t) i] = wetLeft;
                wets[1][(size_t) i] = wetRight;
                auto inputLeft = mono + (x0[i] - mono) * widthHere;
                auto inputRight = mono + (x1[i] - mono) * widthHere;

                // Only the moving variant applies the intake share.
                if constexpr (decltype (movingBlock)::value)
                {
                    const auto shareHere = share.filling() ? share.at (start + i) : 1.0f;
                    inputLeft *= shareHere;
                    inputRight *= shareHere;
                }

                // Width also crosses the feedback: at 1 the left line takes the right wet signal
                // and the right line the left, and at 0 each takes its own.
                driveLeft[(size_t) i] = (wetLeft + (wetRight - wetLeft) * widthHere) * feedbackHere + inputLeft;
                driveRight[(size_t) i] = (wetRight + (wetLeft - wetRight) * widthHere) * feedbackHere + inputRight;
            }

            // The loop's filters and the two wet high-passes: four recurrences in
            // one loop, so that they overlap in the processor.
            auto left = lineState[0];
            auto right = lineState[1];
            auto high0 = wetHighPass[0];
            auto high1 = wetHighPass[1];
            auto* y0 = channels[0] + start;
            auto* y1 = channels[other] + start;
            auto write = writeIndex;

            for (int i = 0; i < n; ++i)
            {
                const auto mixHere = at (mixCourse, start + i);
                // The smoothed value is what the line stores, so every repeat is damped once more.
                left += (driveLeft[(size_t) i] - left) * damping;
                right += (driveRight[(size_t) i] - right) * damping;
                lines[0][write] = left;
                // high0 follows the wet signal's low part; the wet minus it, times mix x 0.82, is
                // added onto the dry sample.
                high0 += (wets[0][(size_t) i] - high0) * highPass;
                y0[i] += (wets[0][(size_t) i] - high0) * mixHere * 0.82f;

                if (numChannels > 1)
                {
                    lines[1][write] = right;
                    high1 += (wets[1][(size_t) i] - high1) * highPass;
                    y1[i] += (wets[1][(size_t) i] - high1) * mixHere * 0.82f;
                }

                // writeIndex is stored after each chunk, so the next chunk's reads are measured
                // from there.
                if (++write >= length)
                    write = 0;
            }

            lineState = { left, right };
            wetHighPass = { high0, high1 };
            writeIndex = write;
        }
    });

    SettingRamp::finishAll (ramps);
}
