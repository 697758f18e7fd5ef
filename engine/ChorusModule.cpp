/*
 * Applies a chorus to only the upper part of the signal. Each sample is split by a one-pole
 * low-pass at the split frequency, the high band feeds a per-channel delay line read at an
 * LFO-swept position, and the low band is pulled toward mono as mix rises. prepare must run before
 * process, because it sizes the delay line and resets the shared write index, filter states and
 * LFO phase. At most two channels are processed.
 */
#include "ChorusModule.h"
#include "FastMath.h"
#include "ModuleMath.h"

void ChorusModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Clamped to at least 1 so the millisecond-to-sample conversions and the filter factor never
    // use a zero rate.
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
}

void ChorusModule::setRate (float hz) noexcept                    { rateHz = juce::jlimit (0.03f, 8.0f, hz); }
void ChorusModule::setDepth (float milliseconds) noexcept         { depthMs = juce::jlimit (0.0f, 20.0f, milliseconds); }
void ChorusModule::setCentreDelay (float milliseconds) noexcept   { centreDelayMs = juce::jlimit (1.0f, 28.0f, milliseconds); }
void ChorusModule::setMix (float amount) noexcept                 { mix = juce::jlimit (0.0f, 1.0f, amount); }
void ChorusModule::setWidth (float amount) noexcept               { width = juce::jlimit (0.0f, 1.0f, amount); }
void ChorusModule::setSplit (float hz) noexcept                   { splitHz = juce::jlimit (45.0f, 500.0f, hz); }

float ChorusModule::readDelay (int channel, float delaySamples) const noexcept
{
    return module_math::readInterpolated (delayBuffer.getReadPointer (channel), delayBuffer.getNumSamples(),
                                          writeIndex, delaySamples);
}

void ChorusModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto length = delayBuffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2, delayBuffer.getNumChannels());

    // With mix near zero the buffer passes through untouched and the split filter states stay
    // frozen.
    if (numSamples < 1 || numChannels < 1 || length <= 3 || mix <= 0.00001f)
        return;

    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    // At 48 kHz, a 5 ms depth gives 240 samples and a 10 ms centre gives 480, so the delay sweeps
    // from 480 to 720 samples.
    const auto depth = (float) (depthMs * sampleRate / 1000.0);
    const auto centre = (float) (centreDelayMs * sampleRate / 1000.0);
    const auto split = module_math::onePoleFactor (splitHz, sampleRate);
    const auto increment = twoPi * rateHz / sampleRate;
    // The two channels take opposite offsets, so width 1 puts the left and right LFOs half a cycle
    // apart, while width 0 makes them move together.
    const auto spread = (double) width * juce::MathConstants<double>::halfPi;
    const auto longestDelay = (float) (length - 2);

    auto* channels = buffer.getArrayOfWritePointers();
    auto* lines = delayBuffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<float, 2> low {}, high {};
        auto lowSum = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& state = splitLowState[(size_t) c];
            const auto x = channels[c][i];
            state += (x - state) * split;
            low[(size_t) c] = state;
            high[(size_t) c] = x - state;
            lowSum += state;
        }

        const auto monoLow = lowSum / (float) numChannels;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto offset = numChannels == 1 ? 0.0 : (c == 0 ? -1.0 : 1.0);
            const auto lfo = fast_math::sin ((float) (lfoPhase + offset * spread));
            // Kept between 1 and length - 2 samples whatever the rate, depth and centre settings.
            const auto delay = juce::jlimit (1.0f, longestDelay, (lfo * 0.5f + 0.5f) * depth + centre);
            // The tap is read before this sample's high band is written at writeIndex.
            const auto wet = readDelay (c, delay);
            lines[c][writeIndex] = high[(size_t) c];

            const auto lo = low[(size_t) c];
            // The dry high band always passes at full level. At mix 1 the low band becomes the
            // channel average, and the wet tap is added at 0.72.
            channels[c][i] = lo + (monoLow - lo) * mix + high[(size_t) c] + mix * 0.72f * wet;
        }

        if (++writeIndex >= length)
            writeIndex = 0;

        // The phase advances once per sample and is shared by both channels, which differ only by
        // their offset.
        lfoPhase = module_math::wrapPhase (lfoPhase + increment);
    }
}
