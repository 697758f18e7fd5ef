/*
 * Sets up the processor: it declares the stereo buses and the parameter tree, fills the
 * synthesiser with voices, and looks up each raw parameter pointer once. prepareToPlay must run
 * before any block. It hands the rate and block size to the voices, the engine core and the seven
 * modules. It also sizes the scratch buffers and resets the glide, fade, pitch-tracker and EQ
 * state, so the first block starts from a known point. createPluginFilter is the factory the
 * plug-in wrapper calls.
 */
#include "engine/processor/TovakAudioProcessor.h"
#include "editor/TovakAudioProcessorEditor.h"
#include "engine/state/ParameterLayout.h"
#include "engine/synth/VaskSound.h"
#include "engine/synth/VaskVoice.h"

namespace
{
constexpr int numVoices = 12;
// Keeps the voice count within what VaskSynthesiser's stealing search can hold.
static_assert (numVoices <= VaskSynthesiser::maxVoices, "the voice-stealing search holds at most maxVoices voices");
// Seven names for numModules; each forms two ids, for example "driveOn" and "driveMix", stored at
// the same index in moduleOn and moduleMix.
const juce::String moduleNames[] { "octaver", "drive", "filter", "chorus", "synthLayer", "space", "cab" };
}

TovakAudioProcessor::TovakAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Bass Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TOVAK", createParameterLayout())
{
    // The synthesiser takes the sound and every voice added below.
    synth.addSound (new VaskSound());

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new VaskVoice (parameters));

    // The tree owns these atomics for its lifetime, so the pointers are fetched once here.
    modeParameter = parameters.getRawParameterValue ("mode");
    gateParameter = parameters.getRawParameterValue ("gate");
    gritParameter = parameters.getRawParameterValue ("grit");
    powerParameter = parameters.getRawParameterValue ("power");
    attackKeepParameter = parameters.getRawParameterValue ("attackkeep");
    inputParameter = parameters.getRawParameterValue ("input");
    outputParameter = parameters.getRawParameterValue ("output");
    trackingParameter = parameters.getRawParameterValue ("tracking");
    cabTypeParameter = parameters.getRawParameterValue ("cabType");

    for (int band = 0; band < numBands; ++band)
        eqParameters[(size_t) band] = parameters.getRawParameterValue (eqParameterIds[(size_t) band]);

    auto& mix = mixParameters;
    mix.engine = parameters.getRawParameterValue ("engine");
    mix.dnaType = parameters.getRawParameterValue ("dnaType");
    mix.texture = parameters.getRawParameterValue ("texture");
    mix.weight = parameters.getRawParameterValue ("weight");
    mix.motion = parameters.getRawParameterValue ("motion");
    mix.chaos = parameters.getRawParameterValue ("chaos");
    mix.space = parameters.getRawParameterValue ("space");
    mix.blend = parameters.getRawParameterValue ("blend");
    mix.submix = parameters.getRawParameterValue ("submix");
    mix.octave = parameters.getRawParameterValue ("octave");

    for (int i = 0; i < numModules; ++i)
    {
        mix.moduleOn[(size_t) i] = parameters.getRawParameterValue (moduleNames[i] + "On");
        mix.moduleMix[(size_t) i] = parameters.getRawParameterValue (moduleNames[i] + "Mix");
    }
}

TovakAudioProcessor::~TovakAudioProcessor() = default;

// Stereo out only, with mono or stereo in. For example, mono in with stereo out passes, while
// stereo in with mono out fails.
bool TovakAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

juce::AudioProcessorEditor* TovakAudioProcessor::createEditor()
{
    return new TovakAudioProcessorEditor (*this);
}

void TovakAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    // At least 1, so the process spec never carries a zero block size.
    preparedBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);
    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<VaskVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate, maximumExpectedSamplesPerBlock);

    // Always two channels, whatever the input layout, because the output is stereo.
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) preparedBlockSize, 2 };
    engineCore.prepare (processSpec);
    octaverModule.prepare (processSpec);
    driveModule.prepare (processSpec);
    filterModule.prepare (processSpec);
    chorusModule.prepare (processSpec);
    synthLayerModule.prepare (processSpec);
    spaceModule.prepare (processSpec);
    cabModule.prepare (processSpec);

    // Runs after cabModule.prepare, so a stored custom impulse reaches a prepared module.
    reloadCustomCabinet();

    // Never below minimumBufferSamples: a host announcing 256 samples still gets 8192-sample
    // scratch buffers.
    const auto bufferSamples = juce::jmax (maximumExpectedSamplesPerBlock, minimumBufferSamples);
    dryBuffer.setSize (2, bufferSamples);
    moduleDryBuffer.setSize (2, bufferSamples);
    bypassSignal.setSize (1, bufferSamples);
    modeFadeWeights.setSize (1, bufferSamples);
    synthVoices.setSize (1, bufferSamples);
    // Per-sample bypass step. At 48 kHz, 0.02 s is 960 samples, so the step is 1/960. The jmax
    // keeps the divisor at least 1.
    bypassFadeStep = (float) (1.0 / juce::jmax (1.0, bypassFadeSeconds * sampleRate));

    // Nothing fades in: the first block plays the settings as they are, but
    // for the module amounts and the blend, which rise from zero.
    std::fill (std::begin (smoothedAmounts), std::end (smoothedAmounts), 0.0f);
    settingsGliding = false;
    firstBlockAfterPrepare = true;

    // Each of the seven ramps is told to forget, together with the glide flags above, on every
    // prepare.
    for (auto* ramp : { &blendRamp, &makeupRamp, &inputGain, &outputGain, &driveShape, &driveSaturation, &driveLevel })
        ramp->forget();

    modeFade.prepare (sampleRate, modeFadeSeconds);
    lastNoteGate = false;
    std::fill (std::begin (pitchRing), std::end (pitchRing), 0.0f);
    std::fill (std::begin (pitchCorrelation), std::end (pitchCorrelation), 0.0f);
    pitchFillCount = pitchHopCounter = pitchWritePosition = pitchDecimationCounter = 0;
    pitchAccumulator = pitchLowpassState = 0.0f;
    // One-pole low-pass at 1100 Hz ahead of decimation. At 48 kHz the coefficient is 1 -
    // exp(-0.144), about 0.134.
    pitchLowpassCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1100.0 / juce::jmax (sampleRate, 1.0)));
    // Keeps the decimated rate at most 12 kHz. For example, 44.1 kHz gives ceil(3.675) = 4, 96 kHz
    // gives 8, and 192 kHz gives 16, all inside 2..64.
    pitchDecimation = juce::jlimit (2, 64, (int) std::ceil (sampleRate / 12000.0));
    smoothedPitchHz = lastPitchHz = candidatePitchHz = 0.0f;
    validPitchCount = candidateCount = 0;
    detectedPitchHz = 0.0f;
    trackingStability = 0.0f;

    // Clears every channel's filter history before updateEqCoefficients sets all five bands to the
    // parameters at once.
    for (auto& channel : eqFilters)
        for (auto& filter : channel)
            filter.reset();

    updateEqCoefficients();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The wrapper takes the returned processor.
    return new TovakAudioProcessor();
}
