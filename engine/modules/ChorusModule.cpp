/*
 * Runs a chorus on the highs above a one-pole split. prepare sizes the delay line for
 * maximumDelayMs and resets; the setters only clamp values, which process hands to its
 * SettingRamps once per block. process works in chunks of 64 samples. Per sample it runs the split
 * filters and the LFO phase, then the delay reads and writes. Over the whole chunk it works out
 * the sine and the delay times, then mixes, pulling the lows toward mono. writeIndex, lfoPhase and
 * splitLowState carry from block to block.
 */
#include "engine/modules/ChorusModule.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ModuleMath.h"

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // At least 1, so the divisions by sampleRate in process never divide by zero.
    sampleRate = juce::jmax (spec.sampleRate, 1.0);
    module_math::prepareDelayLine (delayBuffer, sampleRate, spec.numChannels, maximumDelayMs);
    reset();
}

void ChorusModule::reset() noexcept
{
    delayBuffer.clear();
    splitLowState.fill (0.0f);
    lfoPhase = 0.0;
    writeIndex = 0;
    intake.reset();

    // Forgotten ramps take the first block's settings at once instead of gliding from stale
    // values.
    for (auto* ramp : { &incrementRamp, &depthRamp, &centreRamp, &widthRamp, &mixRamp })
        ramp->forget();
}

void ChorusModule::setRate (float hz) noexcept                    { rateHz = juce::jlimit (0.03f, 8.0f, hz); }
void ChorusModule::setDepth (float milliseconds) noexcept         { depthMs = juce::jlimit (0.0f, 20.0f, milliseconds); }
void ChorusModule::setCentreDelay (float milliseconds) noexcept   { centreDelayMs = juce::jlimit (1.0f, 28.0f, milliseconds); }
void ChorusModule::setMix (float amount) noexcept                 { mix = juce::jlimit (0.0f, 1.0f, amount); }
void ChorusModule::setWidth (float amount) noexcept               { width = juce::jlimit (0.0f, 1.0f, amount); }
void ChorusModule::setSplit (float hz) noexcept                   { splitHz = juce::jlimit (45.0f, 500.0f, hz); }

float ChorusModule::readDelay (int channel, float delaySamples) const noexcept
{
    // Reads relative to writeIndex, so between blocks it sees the line as the last process call
    // left it.
    return module_math::readInterpolated (delayBuffer.getReadPointer (channel), delayBuffer.getNumSamples(),
                                          writeIndex, delaySamples);
}

void ChorusModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto length = delayBuffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2, delayBuffer.getNumChannels());

    // A line of three samples or fewer leaves longestDelay = length - 2 at 1 or below; such a
    // block passes unchanged.
    if (numSamples < 1 || numChannels < 1 || length <= 3)
        return;

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto ramps = { &incrementRamp, &depthRamp, &centreRamp, &widthRamp, &mixRamp };
    // Targets are converted per block: at 48000 Hz, 0.32 Hz gives 2π·0.32/48000 ≈ 4.19e-5 radians
    // per sample, and an 11 ms centre gives 528 samples.
    incrementRamp.set ((float) (twoPi * rateHz / sampleRate));
    depthRamp.set ((float) (depthMs * sampleRate / 1000.0));
    centreRamp.set ((float) (centreDelayMs * sampleRate / 1000.0));
    widthRamp.set (width);
    mixRamp.set (mix);

    // Dry through the whole block.
    if (mixRamp.staysAtOrBelow (0.00001f))
    {
        // The ramps still finish, so the next block starts from these targets. The buffer passes
        // unchanged, and neither the line, writeIndex nor lfoPhase advances.
        SettingRamp::finishAll (ramps);
        intake.standStill();
        return;
    }

    // Back from a silent mix, the line's old content would sound again: it
    // starts empty and takes the input in over resumeMilliseconds, so that the
    // delayed signal begins without a step.
    if (intake.startsAgain())
        delayBuffer.clear();

    // The intake's per-sample gain while the line fills (share.at); only moving blocks consult it.
    const auto share = intake.advance (numSamples, sampleRate, resumeMilliseconds);

    // Lows are the one-pole state and highs are the input minus it, so low plus high gives back
    // the input.
    const auto split = module_math::onePoleFactor (splitHz, sampleRate);
    const auto longestDelay = (float) (length - 2);
    // The courses are copied into the lambda by value, where writes to the buffers cannot reach
    // them.
    const auto incrementCourse = incrementRamp.course (numSamples);
    const auto depthCourse = depthRamp.course (numSamples);
    const auto centreCourse = centreRamp.course (numSamples);
    const auto widthCourse = widthRamp.course (numSamples);
    const auto mixCourse = mixRamp.course (numSamples);
    // A held block runs the same lambda with constant settings: rampValue then returns each
    // course's start.
    const auto moving = share.filling() || SettingRamp::anyMoving (ramps);

    renderMovingOrHeld (moving, [=, &buffer] (auto movingBlock)
    {
        const auto at = [movingBlock] (SettingRamp::Course course, int sample) { return rampValue (movingBlock, course, sample); };
        auto* channels = buffer.getArrayOfWritePointers();
        auto* lines = delayBuffer.getArrayOfWritePointers();

        // Each chunk runs in passes: the recurrences (split filters, LFO phase,
        // delay writes) sample by sample, and the sine, the delay times and the
        // mix over the whole chunk, where the compiler vectorises them.
        constexpr int chunkSize = 64;
        std::array<double, chunkSize> phases;
        std::array<std::array<float, chunkSize>, 2> lows, highs, wets;
        std::array<float, chunkSize> monoLows, delays, fractions;
        std::array<int, chunkSize> backs;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto n = juce::jmin (chunkSize, numSamples - start);

            // The two channels' split filters run in one loop, so that their
            // recurrences (and the LFO phase's) overlap in the processor.
            if (numChannels == 2)
            {
                const auto* x0 = channels[0] + start;
                const auto* x1 = channels[1] + start;
                auto state0 = splitLowState[0];
                auto state1 = splitLowState[1];

                for (int i = 0; i < n; ++i)
                {
                    // Sample i uses the phase from before its own increment, and the phase after
                    // the chunk carries to the next chunk.
                    phases[(size_t) i] = lfoPhase;
                    lfoPhase = module_math::wrapPhase (lfoPhase + (double) at (incrementCourse, start + i));

                    state0 += (x0[i] - state0) * split;
                    state1 += (x1[i] - state1) * split;
                    lows[0][(size_t) i] = state0;
                    lows[1][(size_t) i] = state1;
                    highs[0][(size_t) i] = x0[i] - state0;
                    highs[1][(size_t) i] = x1[i] - state1;
                }

                // The filter states are written back once per chunk.
                splitLowState = { state0, state1 };

                // Summed from zero, as the mono low always was: the same bits, down
                // to the sign of a zero.
                for (int i = 0; i < n; ++i)
                    monoLows[(size_t) i] = (0.0f + lows[0][(size_t) i] + lows[1][(size_t) i]) / 2.0f;
            }
            else
            {
                const auto* x = channels[0] + start;
                auto state = splitLowState[0];

                for (int i = 0; i < n; ++i)
                {
                    phases[(size_t) i] = lfoPhase;
                    lfoPhase = module_math::wrapPhase (lfoPhase + (double) at (incrementCourse, start + i));

                    state += (x[i] - state) * split;
                    lows[0][(size_t) i] = state;
                    highs[0][(size_t) i] = x[i] - state;
                    // Adding 0.0f turns a -0.0 state into +0.0, as the stereo sum does. monoLows
                    // equals low here, so the mono pull has no effect.
                    monoLows[(size_t) i] = 0.0f + state;
                }

                splitLowState[0] = state;
            }

            for (int c = 0; c < numChannels; ++c)
            {
                // Channel 0 is offset by -π/2 and channel 1 by +π/2, both scaled by width. At
                // width 0.75 their LFOs run 0.75π apart; in mono there is no offset.
                const auto side = numChannels == 1 ? 0.0 : (c == 0 ? -juce::MathConstants<double>::halfPi : juce::MathConstants<double>::halfPi);

                for (int i = 0; i < n; ++i)
                {
                    const auto offset = (double) at (widthCourse, start + i) * side;
                    const auto lfo = fast_math::sin ((float) (phases[(size_t) i] + offset));
                    // The delay sweeps from centre up to centre + depth, not around the centre.
                    // For example, 528 samples plus 182.4 (3.8 ms at 48000 Hz) gives 528 to 710.4
                    // samples, then clamped to 1..longestDelay.
                    delays[(size_t) i] = juce::jlimit (1.0f, longestDelay, (lfo * 0.5f + 0.5f) * at (depthCourse, start + i)
                                                                               + at (centreCourse, start + i));
                }

                for (int i = 0; i < n; ++i)
                {
                    const auto tap = module_math::delayTap (delays[(size_t) i]);
                    backs[(size_t) i] = tap.back;
                    fractions[(size_t) i] = tap.fraction;
                }

                auto* line = lines[c];
                auto* wet = wets[(size_t) c].data();
                const auto* high = highs[(size_t) c].data();
                // Each channel starts writing from the same writeIndex. The member advances only
                // once, after all channels.
                auto write = writeIndex;

                // Read and write alternate sample by sample: a delay shorter than
                // the chunk reads samples this chunk has written.
                for (int i = 0; i < n; ++i)
                {
                    auto index = write - backs[(size_t) i];
                    index += index < 0 ? length : 0;
                    // The neighbour wraps to slot 0 past the end, so the interpolation between
                    // line[index] and the next slot never leaves the line.
                    const auto next = index + 1 < length ? index + 1 : 0;
                    const auto current = line[index];
                    wet[i] = current + fractions[(size_t) i] * (line[next] - current);
                    // While the intake fills, the highs are written scaled by share, so the line's
                    // content fades in from empty. Held blocks skip this check.
                    if constexpr (decltype (movingBlock)::value)
                        line[write] = share.filling() ? high[i] * share.at (start + i) : high[i];
                    else
                        line[write] = high[i];

                    if (++write >= length)
                        write = 0;
                }
            }

            for (int c = 0; c < numChannels; ++c)
            {
                auto* y = channels[c] + start;
                const auto* low = lows[(size_t) c].data();
                const auto* high = highs[(size_t) c].data();
                const auto* wet = wets[(size_t) c].data();

                for (int i = 0; i < n; ++i)
                {
                    const auto mixHere = at (mixCourse, start + i);
                    // The low band moves toward the mono low by mix, and the dry highs pass at
                    // full level. The wet adds mix × 0.72: at mix 1 each channel becomes mono low
                    // + high + 0.72 × wet.
                    y[i] = low[i] + (monoLows[(size_t) i] - low[i]) * mixHere + high[i] + mixHere * 0.72f * wet[i];
                }
            }

            // This lands where every channel's local write ended, since each advanced n slots
            // modulo length.
            writeIndex = (writeIndex + n) % length;
        }
    });

    // Finishing makes the next block start from this block's targets.
    SettingRamp::finishAll (ramps);
}
