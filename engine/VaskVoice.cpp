#include "VaskVoice.h"
#include "FastMath.h"
#include "VaskSound.h"

namespace
{
enum Character { sardona, quorven, zander, olvante };
}

VaskVoice::VaskVoice (juce::AudioProcessorValueTreeState& params)
    : parameters (params),
      character (params.getRawParameterValue ("character")),
      grit (params.getRawParameterValue ("grit")),
      soul (params.getRawParameterValue ("soul")),
      chaos (params.getRawParameterValue ("chaos")),
      power (params.getRawParameterValue ("power")),
      cutoff (params.getRawParameterValue ("cutoff"))
{
    jassert (character != nullptr && grit != nullptr && soul != nullptr
             && chaos != nullptr && power != nullptr && cutoff != nullptr);
}

bool VaskVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<VaskSound*> (sound) != nullptr;
}

/** fmod (phase, 2 pi) for a phase that is not negative; below 4 pi (every
    step of a note below the sample rate) a subtraction gives the same value. */
static double wrapped (double phase) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    if (phase < twoPi)
        return phase;

    return phase < 2.0 * twoPi ? phase - twoPi : std::fmod (phase, twoPi);
}

double VaskVoice::noteFrequency (double midiNote) noexcept
{
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

int VaskVoice::bentNote (int note, int wheelValue) noexcept
{
    const auto bend = (wheelValue - 8192) / 8192.0;
    return (int) (note + 2.0 * bend);
}

float VaskVoice::blockCutoff (float toneHz, int characterIndex, double rate) noexcept
{
    const auto scaled = toneHz * (characterIndex == olvante ? 1.5f : 1.0f);
    return juce::jlimit (1.0f, (float) (0.45 * rate), scaled);
}

void VaskVoice::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    adsr.setSampleRate (newSampleRate);
    juce::ignoreUnused (samplesPerBlock);
    lowpassS1 = lowpassS2 = 0.0f;
}

void VaskVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int)
{
    frequency = noteFrequency (midiNoteNumber);
    adsrParameters = { 0.004f, 0.16f, 0.72f, 0.18f };
    adsr.setParameters (adsrParameters);
    phase = 0.0;
    subPhase = 0.0;
    // The noise of a note starts from a seed of its own: a note sounds the same
    // each time it is played, whichever voice plays it, so renders repeat exactly.
    random.setSeed (midiNoteNumber);
    velocity = noteVelocity;
    adsr.noteOn();
}

void VaskVoice::stopNote (float, bool allowTailOff)
{
    adsr.noteOff();

    if (! allowTailOff)
    {
        adsr.reset();
        clearCurrentNote();
    }
}

void VaskVoice::pitchWheelMoved (int newValue)
{
    const auto note = getCurrentlyPlayingNote();

    if (note >= 0)
        frequency = noteFrequency (bentNote (note, newValue));
}

void VaskVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (getCurrentlyPlayingNote() < 0)
        return;

    const auto personality = juce::jlimit (0, 3, (int) character->load());
    const auto gritValue = grit->load();
    const auto chaosValue = chaos->load();
    const auto powerValue = power->load();

    const auto cutoffHz = blockCutoff (cutoff->load(), personality, sampleRate);
    const auto resonance = chaosValue * 0.65f + 0.15f;
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    const auto r2 = (float) (1.0 / resonance);
    const auto h = (float) (1.0 / (1.0 + r2 * g + g * g));
    auto s1 = lowpassS1, s2 = lowpassS2;

    const auto outGain = powerValue * 0.5f + 0.45f;
    const auto subGain = powerValue * 0.22f + 0.25f;
    const auto sawGain = soul->load() * 0.18f + 0.28f;
    const auto phaseStep = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto subStep = juce::MathConstants<double>::pi * frequency / sampleRate;
    const auto numChannels = out.getNumChannels();
    constexpr auto inversePi = 1.0 / juce::MathConstants<double>::pi;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = fast_math::sin ((float) subPhase);
        noise = (2.0f * random.nextFloat() - 1.0f) * 0.18f + noise * 0.82f;

        auto tone = 0.32f * fast_math::sin ((float) phase)
                    + ((float) (phase * inversePi) - 1.0f) * sawGain
                    + subGain * s;
        auto drive = 4.0f;

        switch (personality)
        {
            case sardona: tone += 0.035f * noise; break;
            case quorven: tone = 0.7f * tone + 0.42f * s; break;
            case zander:
                tone += fast_math::sin (3.0f * (float) phase) * chaosValue * noise * 0.18f;
                drive = 8.0f;
                break;
            case olvante: tone += 0.16f * fast_math::sin (1.005f * (float) phase); break;
            default: break;
        }

        auto y = fast_math::tanh ((drive * gritValue + 1.0f) * tone);
        const auto envelope = adsr.getNextSample();
        {
            const auto high = h * (y - s1 * (g + r2) - s2);
            const auto band = high * g + s1;
            s1 = high * g + band;
            y = band * g + s2;
            s2 = band * g + y;
        }

        const auto sample = y * envelope * velocity * outGain;

        for (int c = 0; c < numChannels; ++c)
            out.addSample (c, startSample + i, sample);

        phase = wrapped (phase + phaseStep);
        subPhase = wrapped (subPhase + subStep);

        if (! adsr.isActive())
        {
            clearCurrentNote();
            break;
        }
    }

    lowpassS1 = s1;
    lowpassS2 = s2;
}
