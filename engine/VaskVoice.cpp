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

namespace
{
/** Samples rendered per pass. The recurrences (envelope, phases, noise, the
    low-pass) run one sample after another over a chunk; the waveforms, the
    personality and the soft clip, which depend only on those values, are
    computed over the whole chunk in loops the compiler vectorises. */
constexpr int chunkLength = 64;

struct Chunk
{
    float envelope[chunkLength];
    float phase[chunkLength];    // the note's phase, 0..2 pi
    float saw[chunkLength];      // the rising saw, -1..1
    float subPhase[chunkLength]; // the sub octave's phase, 0..2 pi
    float noise[chunkLength];
    float tone[chunkLength];
};

struct ToneShape
{
    float sawGain, subGain, chaos, driveGain;
};

/** The tone of a chunk before the low-pass: the oscillators, the personality's
    colouring and the soft clip. One copy per personality, so the loop holds no
    switch. */
template <int personality>
void shapeTone (Chunk& chunk, const ToneShape& shape, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = fast_math::sin (chunk.subPhase[i]);
        auto tone = 0.32f * fast_math::sin (chunk.phase[i]) + chunk.saw[i] * shape.sawGain + shape.subGain * s;

        if constexpr (personality == sardona)
            tone += 0.035f * chunk.noise[i];
        else if constexpr (personality == quorven)
            tone = 0.7f * tone + 0.42f * s;
        else if constexpr (personality == zander)
            tone += fast_math::sin (3.0f * chunk.phase[i]) * shape.chaos * chunk.noise[i] * 0.18f;
        else
            tone += 0.16f * fast_math::sin (1.005f * chunk.phase[i]);

        chunk.tone[i] = fast_math::tanh (shape.driveGain * tone);
    }
}

void shapeTone (int personality, Chunk& chunk, const ToneShape& shape, int numSamples) noexcept
{
    switch (personality)
    {
        case quorven: shapeTone<quorven> (chunk, shape, numSamples); break;
        case zander: shapeTone<zander> (chunk, shape, numSamples); break;
        case olvante: shapeTone<olvante> (chunk, shape, numSamples); break;
        default: shapeTone<sardona> (chunk, shape, numSamples); break;
    }
}
} // namespace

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
    const ToneShape shape { soul->load() * 0.18f + 0.28f,
                            powerValue * 0.22f + 0.25f,
                            chaosValue,
                            (personality == zander ? 8.0f : 4.0f) * gritValue + 1.0f };
    const auto phaseStep = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const auto subStep = juce::MathConstants<double>::pi * frequency / sampleRate;
    const auto numChannels = out.getNumChannels();
    constexpr auto inversePi = 1.0 / juce::MathConstants<double>::pi;
    Chunk chunk;

    for (int done = 0; done < numSamples;)
    {
        // The envelope first: the note ends on the sample where it goes idle,
        // and nothing after that sample is rendered.
        const auto length = juce::jmin (chunkLength, numSamples - done);
        auto count = length;
        auto ended = false;

        for (int i = 0; i < length; ++i)
        {
            chunk.envelope[i] = adsr.getNextSample();

            if (! adsr.isActive())
            {
                count = i + 1;
                ended = true;
                break;
            }
        }

        for (int i = 0; i < count; ++i)
        {
            chunk.phase[i] = (float) phase;
            chunk.saw[i] = (float) (phase * inversePi) - 1.0f;
            chunk.subPhase[i] = (float) subPhase;
            noise = (2.0f * random.nextFloat() - 1.0f) * 0.18f + noise * 0.82f;
            chunk.noise[i] = noise;
            phase = wrapped (phase + phaseStep);
            subPhase = wrapped (subPhase + subStep);
        }

        shapeTone (personality, chunk, shape, count);

        for (int i = 0; i < count; ++i)
        {
            const auto high = h * (chunk.tone[i] - s1 * (g + r2) - s2);
            const auto band = high * g + s1;
            s1 = high * g + band;
            const auto y = band * g + s2;
            s2 = band * g + y;
            chunk.tone[i] = y * chunk.envelope[i] * velocity * outGain;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = out.getWritePointer (c, startSample + done);

            for (int i = 0; i < count; ++i)
                samples[i] += chunk.tone[i];
        }

        if (ended)
        {
            clearCurrentNote();
            break;
        }

        done += count;
    }

    lowpassS1 = s1;
    lowpassS2 = s2;
}
