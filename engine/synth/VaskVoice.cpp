#include "engine/synth/VaskVoice.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/VectorClones.h"
#include "engine/synth/VaskSound.h"

namespace
{
enum Character { sardona, quorven, zander, olvante };
}

VaskVoice::VaskVoice (juce::AudioProcessorValueTreeState& params)
    : parameters (params),
      character (parameters.getRawParameterValue ("character")),
      grit (parameters.getRawParameterValue ("grit")),
      soul (parameters.getRawParameterValue ("soul")),
      chaos (parameters.getRawParameterValue ("chaos")),
      power (parameters.getRawParameterValue ("power")),
      cutoff (parameters.getRawParameterValue ("cutoff"))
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
struct ToneShape
{
    float sawGain, subGain, chaos, driveGain;
};

/** The tone of a chunk before the low-pass: the oscillators, the personality's
    colouring and the soft clip. One copy per personality, so the loop holds no
    switch and the compiler vectorises it. */
template <int personality>
[[gnu::always_inline]] inline void shapeTone (VaskVoice::Chunk& chunk, const ToneShape& shape, int numSamples) noexcept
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

        chunk.output[i] = fast_math::tanh (shape.driveGain * tone);
    }
}

/** One step of the resonant low-pass for one voice (float) or several side by side (SIMD lanes). */
template <typename Value>
Value lowpassStep (Value x, Value& s1, Value& s2, Value g, Value r2, Value h) noexcept
{
    Value band {};
    return module_math::stateVariableStep (x, s1, s2, g, r2, h, band);
}
} // namespace

void VaskVoice::beginBlock() noexcept
{
    auto& b = block;
    b.personality = juce::jlimit (0, 3, (int) character->load());
    b.grit = grit->load();
    b.chaos = chaos->load();
    b.soul = soul->load();
    const auto powerValue = power->load();

    const auto cutoffHz = blockCutoff (cutoff->load(), b.personality, sampleRate);
    const auto resonance = b.chaos * 0.65f + 0.15f;
    const auto lowpass = module_math::stateVariableCoefficients (module_math::stateVariableG (cutoffHz, sampleRate), resonance);
    b.g = lowpass.g;
    b.r2 = lowpass.r2;
    b.h = lowpass.h;
    b.outGain = powerValue * 0.5f + 0.45f;
    b.subGain = powerValue * 0.22f + 0.25f;
    b.phaseStep = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    b.subStep = juce::MathConstants<double>::pi * frequency / sampleRate;
}

// The tone is the voice's costliest work: on processors with AVX2 a copy of
// it works on eight samples at a time instead of four (picked once, at load,
// by the instruction set rather than the processor model, so any AVX2
// processor gets it). The file is compiled without fused multiply-adds, so
// both copies round alike.
VELMORA_AVX2_CLONES
int VaskVoice::renderTone (int length) noexcept
{
    // The recurrences run on local copies, which stay in registers (the
    // chunk's arrays would otherwise make the compiler store them every sample).
    auto envelope = adsr;
    auto generator = random;
    auto notePhase = phase, octavePhase = subPhase;
    auto noiseValue = noise;

    // The envelope first: the note ends on the sample where it goes idle, and
    // nothing after that sample is rendered.
    auto count = length;
    chunkEndsNote = false;

    for (int i = 0; i < length; ++i)
    {
        chunk.envelope[i] = envelope.getNextSample();

        if (! envelope.isActive())
        {
            count = i + 1;
            chunkEndsNote = true;
            break;
        }
    }

    constexpr auto inversePi = 1.0 / juce::MathConstants<double>::pi;
    const auto phaseStep = block.phaseStep, subStep = block.subStep;

    for (int i = 0; i < count; ++i)
    {
        chunk.phase[i] = (float) notePhase;
        chunk.saw[i] = (float) (notePhase * inversePi) - 1.0f;
        chunk.subPhase[i] = (float) octavePhase;
        noiseValue = (2.0f * generator.nextFloat() - 1.0f) * 0.18f + noiseValue * 0.82f;
        chunk.noise[i] = noiseValue;
        notePhase = wrapped (notePhase + phaseStep);
        octavePhase = wrapped (octavePhase + subStep);
    }

    adsr = envelope;
    random = generator;
    phase = notePhase;
    subPhase = octavePhase;
    noise = noiseValue;

    const ToneShape shape { block.soul * 0.18f + 0.28f, block.subGain, block.chaos,
                            (block.personality == zander ? 8.0f : 4.0f) * block.grit + 1.0f };

    switch (block.personality)
    {
        case quorven: shapeTone<quorven> (chunk, shape, count); break;
        case zander: shapeTone<zander> (chunk, shape, count); break;
        case olvante: shapeTone<olvante> (chunk, shape, count); break;
        default: shapeTone<sardona> (chunk, shape, count); break;
    }

    return count;
}

void VaskVoice::filterChunk (int count) noexcept
{
    auto s1 = lowpassS1, s2 = lowpassS2;

    for (int i = 0; i < count; ++i)
    {
        const auto y = lowpassStep (chunk.output[i], s1, s2, block.g, block.r2, block.h);
        chunk.output[i] = y * chunk.envelope[i] * velocity * block.outGain;
    }

    lowpassS1 = s1;
    lowpassS2 = s2;
}

void VaskVoice::filterChunks (VaskVoice* const* voices, int voiceCount, int count) noexcept
{
    using Lanes = juce::dsp::SIMDRegister<float>;
    constexpr auto width = (int) Lanes::size();

    for (int first = 0; first < voiceCount; first += width)
    {
        const auto lanes = juce::jmin (width, voiceCount - first);
        auto* const* group = voices + first;

        // Lanes without a voice filter silence with the first voice's coefficients.
        alignas (16) float s1[width] {}, s2[width] {}, g[width], r2[width], h[width];

        for (int v = 0; v < width; ++v)
        {
            const auto& voice = *group[juce::jmin (v, lanes - 1)];
            g[v] = voice.block.g;
            r2[v] = voice.block.r2;
            h[v] = voice.block.h;

            if (v < lanes)
            {
                s1[v] = voice.lowpassS1;
                s2[v] = voice.lowpassS2;
            }
        }

        auto state1 = Lanes::fromRawArray (s1), state2 = Lanes::fromRawArray (s2);
        const auto gLanes = Lanes::fromRawArray (g), r2Lanes = Lanes::fromRawArray (r2), hLanes = Lanes::fromRawArray (h);
        alignas (16) float x[width] {}, y[width];

        for (int i = 0; i < count; ++i)
        {
            for (int v = 0; v < lanes; ++v)
                x[v] = group[v]->chunk.output[i];

            lowpassStep (Lanes::fromRawArray (x), state1, state2, gLanes, r2Lanes, hLanes).copyToRawArray (y);

            for (int v = 0; v < lanes; ++v)
            {
                auto& voice = *group[v];
                voice.chunk.output[i] = y[v] * voice.chunk.envelope[i] * voice.velocity * voice.block.outGain;
            }
        }

        state1.copyToRawArray (s1);
        state2.copyToRawArray (s2);

        for (int v = 0; v < lanes; ++v)
        {
            group[v]->lowpassS1 = s1[v];
            group[v]->lowpassS2 = s2[v];
        }
    }
}

void VaskVoice::addChunk (juce::AudioBuffer<float>& out, int startSample, int count) const noexcept
{
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        auto* samples = out.getWritePointer (c, startSample);

        for (int i = 0; i < count; ++i)
            samples[i] += chunk.output[i];
    }
}

void VaskVoice::endChunk() noexcept
{
    if (chunkEndsNote)
        clearCurrentNote();
}

void VaskVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (getCurrentlyPlayingNote() < 0)
        return;

    beginBlock();

    for (int done = 0; done < numSamples;)
    {
        const auto count = renderTone (juce::jmin (chunkLength, numSamples - done));
        filterChunk (count);
        addChunk (out, startSample + done, count);

        if (chunkEndsNote)
        {
            endChunk();
            break;
        }

        done += count;
    }
}
