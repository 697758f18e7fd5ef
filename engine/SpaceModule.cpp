/*
 * Adds a feedback delay ambience to a stereo or mono buffer in place. prepare sizes delayBuffer
 * for maximumDelayMs and then clears it; the setters only clamp the values that process reads. For
 * each sample, process reads four taps from the two delay lines and crosses them over by width. It
 * writes a damped blend of that feedback and the input back at writeIndex, then adds the
 * high-passed wet signal to the dry. delayBuffer, writeIndex, lineState and wetHighPass carry over
 * between blocks, so prepare must run before process.
 */
#include "SpaceModule.h"
#include "ModuleMath.h"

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

void SpaceModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto length = delayBuffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2, delayBuffer.getNumChannels());

    // With the mix near zero the lines are neither read nor written: their contents and writeIndex
    // stay as they were until the mix returns.
    if (numSamples < 1 || numChannels < 1 || length <= 3 || mix <= 0.00001f)
        return;

    // The delay time in samples: 250 ms at 48 kHz gives 12000.
    const auto time = (float) (timeMs * sampleRate / 1000.0);
    const auto damping = module_math::onePoleFactor (juce::jmin ((double) dampingHz, 0.45 * sampleRate), sampleRate);
    const auto highPass = module_math::onePoleFactor (highPassHz, sampleRate);
    // With one channel, both sides read and write channel 0.
    const auto other = numChannels > 1 ? 1 : 0;
    // Taps are kept in [1, length - 2], so the interpolated read stays inside the buffer.
    const auto longestDelay = (float) (length - 2);
    const auto tap = [longestDelay] (float delay) { return juce::jlimit (1.0f, longestDelay, delay); };
    // Four unequal distances decorrelate the sides: a time of 1000 samples gives taps of 1000,
    // 613, 1113 and 731.
    const auto tapA = tap (time), tapB = tap (0.613f * time), tapC = tap (1.113f * time), tapD = tap (0.731f * time);

    auto* channels = buffer.getArrayOfWritePointers();
    auto* lines = delayBuffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto wetLeft = 0.72f * readDelay (0, tapA) + 0.28f * readDelay (other, tapB);
        const auto wetRight = 0.72f * readDelay (other, tapC) + 0.28f * readDelay (0, tapD);

        const auto x0 = channels[0][i];
        const auto x1 = channels[other][i];
        const auto mono = numChannels > 1 ? (x0 + x1) * 0.5f : x0;

        auto& left = lineState[0];
        auto& right = lineState[1];
        // A one-pole low-pass, by damping, toward feedback plus input. Width 0 feeds each line its
        // own wet and the mono input; width 1 feeds it the other side's wet and its own input
        // channel.
        left += ((wetLeft + (wetRight - wetLeft) * width) * feedback + mono + (x0 - mono) * width - left) * damping;
        right += ((wetRight + (wetLeft - wetRight) * width) * feedback + mono + (x1 - mono) * width - right) * damping;

        lines[0][writeIndex] = left;

        if (numChannels > 1)
            lines[1][writeIndex] = right;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto wet = c == 0 ? wetLeft : wetRight;
            auto& state = wetHighPass[(size_t) c];
            // The wet minus its one-pole low-pass is a high-pass, so only the delayed signal loses
            // its lows.
            state += (wet - state) * highPass;
            channels[c][i] += (wet - state) * mix * 0.82f;
        }

        if (++writeIndex >= length)
            writeIndex = 0;
    }
}
