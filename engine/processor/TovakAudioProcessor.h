#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/cabinet/CabModule.h"
#include "engine/core/EngineCore.h"
#include "engine/core/ModuleSettings.h"
#include "engine/dsp/Crossfade.h"
#include "engine/dsp/RampedBiquad.h"
#include "engine/dsp/RealSpectrum.h"
#include "engine/dsp/SettingRamp.h"
#include "engine/modules/ChorusModule.h"
#include "engine/modules/DriveModule.h"
#include "engine/modules/FilterModule.h"
#include "engine/modules/OctaverModule.h"
#include "engine/modules/SpaceModule.h"
#include "engine/modules/SynthLayerModule.h"
#include "engine/synth/VaskSynthesiser.h"

#include <array>
#include <atomic>

/** The VELMORA processor: everything on the audio path, the parameters and
    the saved state. Member functions are spread over a few files by topic:
    lifecycle (TovakAudioProcessor.cpp), block processing (ProcessorBlock.cpp),
    input analysis and learn tone (ProcessorAnalysis.cpp), pitch tracking
    (ProcessorPitch.cpp), the EQ (ProcessorEq.cpp), the saved state
    (ProcessorState.cpp), scenes and snapshot slots (ProcessorScenes.cpp),
    the vaskify profile with the engine texts (ProcessorVaskify.cpp) and the
    custom cabinet (ProcessorCabinet.cpp). */
class TovakAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numBands = 5;
    static constexpr int numSpectrumBins = 64;
    static constexpr int numWaveformPoints = 128;
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int pitchRingSize = 1024;
    static constexpr int pitchMaxLag = 512;
    static constexpr int minimumBufferSamples = 8192;
    static constexpr float maximumInputMagnitude = 1.0e6f; // +120 dBFS
    static constexpr int numModules = 7; // octaver, drive, filter, chorus, synth layer, space, cab

    /** How long the output goes on after the input stops, in seconds. The
        longest decay to -60 dBFS measured after a full-scale bass line is
        4.4 s (ZANDER with every control at its maximum, DNA CRYSTAL, at
        192 kHz); the rest is margin, for the output trim among others. */
    static constexpr double tailLengthSeconds = 6.0;
    /** How long the host's bypass switch crossfades between the processed and the bypassed sound. */
    static constexpr double bypassFadeSeconds = 0.02;
    /** Time constant with which the input and output gains, the drive stage
        and the EQ glide to a new setting. */
    static constexpr double settingGlideSeconds = 0.02;
    /** How long a change of mode crossfades from the old mode's sound to the new one's. */
    static constexpr double modeFadeSeconds = 0.03;

    enum Mode { live = 0, synthMode = 1, hybrid = 2 };

    /** How much of the driven bass and of the synthesiser a mode plays. */
    struct ModeMix
    {
        float bass = 1.0f, synth = 0.0f;
    };

    /** The mix of mode 0..2 (LIVE, SYNTH, HYBRID). */
    static ModeMix mixOfMode (int mode) noexcept;

    TovakAudioProcessor();
    ~TovakAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "VELMORA"; }
    double getTailLengthSeconds() const override { return tailLengthSeconds; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by name (an unnamed one fails the VST3
    // validator and shows as an empty entry): it is the current setting.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** The host's bypass: the first input channel passes to both outputs, where
        the processed sound would place it; switching either way crossfades. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    /** Writes the whole state tree (parameters, learned profile, snapshot
        slots, preferences) as a binary XML blob. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Restores a blob from getStateInformation; anything that is not such a
        blob of this processor's tree type leaves everything unchanged. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The longest custom cabinet path, in characters, that a state turns into
        a file: the longest any system takes. */
    static constexpr int longestCabinetPath = 32767;

    //==============================================================================
    static constexpr int numSnapshotSlots = 10;

    /** Sets a parameter the way a user moving its control does: snapped to a
        legal value, inside one change gesture. Unknown ids are ignored. */
    void setParameterPlainValue (const juce::String& id, float plainValue);
    /** Applies factory scene 0..9 (clamped). */
    void applyFactoryScene (int index);
    /** Recalls slot 0..9 (clamped): its captured snapshot, or else the factory
        scene of the same index. */
    void recallCognitiveSnapshot (int slot);
    /** Stores every parameter and the live analysis in slot 0..9 (clamped). */
    void captureCognitiveSnapshot (int slot);
    /** The slot last recalled or captured, 0..9. */
    int getActiveCognitiveSnapshot() const;
    /** The name of slot 0..9 (clamped): its snapshot's name or the scene name. */
    juce::String getCognitiveSnapshotName (int slot) const;

    //==============================================================================
    bool isVaskifyEnabled() const;
    /** Switches vaskify off, or on while applying the profile. */
    void toggleVaskify();
    /** Moves fourteen parameters toward values that balance the live bands. */
    void applyVaskifyProfile();
    /** One line on what the selected engine personality is doing. */
    juce::String getEngineStatusText() const;
    juce::String getEngineDisplayName() const;

    /** The blend kept for "vaskifyBlendBeforeBypass", 0.05..1. */
    float getBlendBeforeBypass() const noexcept { return blendBeforeBypass; }

    //==============================================================================
    /** Sets the five peaking EQ filters to the EQ parameters at once. */
    void updateEqCoefficients();
    void setEqBand (int band, float gainDb);
    /** The peaking filter of band 0..4 at a gain in dB, at the current rate. */
    juce::IIRCoefficients eqBandCoefficients (int band, float gainDb) const noexcept;

    /** The mix law: engine, DNA type, macros, sub octave and the module
        switches and mixes become this block's smoothed module settings. */
    ModuleSettings computeModuleSettings (int numSamples) noexcept;

    /** A module's amount 0..1 from its switch and mix parameters, the
        engine's base amount and the mix value that gives that base. */
    float getModuleAmount (const juce::String& switchId, const juce::String& mixId, float base, float neutral) const;

    /** Runs the engine core, the seven modules and the width stage on the
        mode's signal, then blends the result with it by the smoothed blend and
        the engine's makeup gain. */
    void processModuleChain (juce::AudioBuffer<float>& buffer, const ModuleSettings& settings) noexcept;

    /** The blend law: dry and wet mixed by blend 0..1, with the makeup gain
        applied in proportion to the blend. */
    static float blendSample (float dry, float wet, float blend, float makeupGain) noexcept;

    /** How far the modules may trust the tracked pitch, from "tracking" 0..1
        and the tracking stability in percent (not clamped). */
    static float pitchConfidence (float tracking, float stabilityPercent) noexcept;

    /** How far the filter mix pushes the envelope filter past its normal
        sweep: 0 up to a filter amount of 0.58, rising smoothly to 1 at 1. */
    static float filterShape (float filterAmount) noexcept;

    /** ZANDER's current gesture draw, 0..1. */
    float getGestureRandom() const noexcept { return gestureRandom; }

    /** Loads a WAV or AIFF impulse response as the custom cabinet (message
        thread): on success stores its path in the state, selects "CUSTOM WAV"
        and returns true; anything that is not a readable impulse file changes
        nothing and returns false. */
    bool loadCustomCabinet (const juce::File& file);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }
    juce::Synthesiser& getSynth() noexcept { return synth; }
    /** The engine core; the editor reads its published atomics. */
    EngineCore& getEngineCore() noexcept { return engineCore; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    int getPitchDecimation() const noexcept { return pitchDecimation; }
    int getDryBufferSamples() const noexcept { return dryBuffer.getNumSamples(); }
    const RampedBiquad& getEqFilter (int channel, int band) const noexcept { return eqFilters[channel][band]; }
    const CabModule& getCabModule() const noexcept { return cabModule; }

    //==============================================================================
    // Input analysis and learn tone (ProcessorAnalysis.cpp)

    /** Message thread: clears the learn accumulators and the learned profile,
        then starts a 30-second learn. */
    void startLearnTone();

    /** Element-wise atomic copies of the published arrays (no lock; elements
        may come from different blocks). */
    std::array<float, numWaveformPoints> getWaveformSnapshot() const;
    std::array<float, numSpectrumBins> getSpectrumSnapshot() const;
    std::array<float, numBands> getLiveBands() const;
    std::array<float, numBands> getLearnedBands() const;

    /** Half-open range [first, end) of FFT bins that one analysis band averages. */
    struct BinRange { int first = 1; int end = 2; };

    /** Bins of band 0..4 (sub, body, low mid, presence, air) at a sample rate in Hz. */
    static BinRange analysisBandBins (int band, double sampleRate) noexcept;

    /** FFT bin (1..1023) read by display bin 0..63 of the warped spectrum axis. */
    static int spectrumDisplayBin (int displayIndex) noexcept;

    static constexpr double learnSeconds = 30.0;

    //==============================================================================
    // Pitch tracking (ProcessorPitch.cpp)

    /** Shortest and longest lag searched (in decimated samples) and the number
        of window points of the autocorrelation, at a decimated rate in Hz. */
    struct PitchLagRange { int minLag = 2; int maxLag = 4; int windowLength = 1; };
    static PitchLagRange pitchLagRange (float decimatedRate) noexcept;

    /** Decimated samples between detections for a "tracking" value 0..1 (128..288). */
    static int pitchHopLength (float tracking) noexcept;

    /** Cents within which a new detection counts as the same note, for "tracking" 0..1. */
    static float pitchAcceptWindowCents (float tracking) noexcept;

    /** Newest decimated samples (50 ms) whose level decides silence, at a decimated rate in Hz. */
    static int pitchSilenceSpan (float decimatedRate) noexcept;

    /** Smoothing factors of the published pitch for "tracking" 0..1: a near
        detection, and a newly accepted note. */
    static float pitchSmoothingNear (float tracking) noexcept;
    static float pitchSmoothingJump (float tracking) noexcept;

    static constexpr float minimumPitchHz = 28.0f;
    static constexpr float maximumPitchHz = 420.0f;

private:
    friend struct AnalysisTestAccess;

    /** Measures one block of the input: levels, noise floor, waveform, the
        learn sums while a learn runs, and collects the FFT frames, one every
        2048 samples, which finishFftFrame then analyses. */
    void analyseInputBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Analyses the frame collected last, after the pitch tracker has had the
        block: in a block shorter than a detection hop that ran a detection,
        the frame waits for the next block, so no short block does both. */
    void finishFftFrame (int numSamples, bool pitchDetected) noexcept;
    void analyseFftFrame() noexcept;
    void accumulateLearn (double weight) noexcept;

    /** One input sample into the low-pass and decimator; runs a detection every hop. */
    void pushPitchSample (float sample) noexcept;
    /** Feeds the first samples of the input copy's channel 0 to the decimator;
        true when a detection ran. */
    bool feedPitchTracker (int numSamples) noexcept;
    /** Input samples into the low-pass and decimator; runs a detection every
        hop, and returns true when one ran. */
    bool pushPitchSamples (const float* samples, int numSamples) noexcept;
    void detectPitch() noexcept;
    /** Ring sample at a chronological position counted from the oldest (0..1023). */
    float getPitchRingSample (int position) const noexcept;

    /** True while a note is played: loud enough and tracked with confidence. */
    bool isNoteValid() const noexcept;
    /** Redraws ZANDER's gesture at each new note. */
    void updateGesture (bool isZander, bool noteValid) noexcept;

    /** Everything processBlock does to a block, apart from the bypass crossfade. */
    void processUnbypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Keeps what the bypassed plug-in outputs for this block: the first input
        channel (non-finite samples as silence). False when the block is too long. */
    bool captureBypassSignal (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Moves the bypass fade toward 'target' (0 processed, 1 bypassed) over the
        block, mixing the captured bypass signal into the processed one. */
    void crossfadeWithBypass (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, float target) noexcept;

    /** The mix law and the chain, in pieces no longer than the prepared block size. */
    void runChainInSubBlocks (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept;

    /** Builds the mode's signal in the buffer: the gated, driven bass (LIVE,
        HYBRID), the synthesiser (SYNTH) or both (HYBRID); a new mode
        crossfades from the old one's. */
    void renderModeSignal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples, int numChannels, int modeIndex);
    /** The DC-blocked, gated and driven first input channel into 'out'; with
        no 'out', only the DC blocker and the gate follow the input. */
    void renderDrivenBass (float* out, int numSamples) noexcept;
    /** Moves the input and output gains and the drive stage a block's share
        of the way to their parameters. */
    void glideBlockSettings (int numSamples) noexcept;
    void copyInputToDryBuffer (const juce::AudioBuffer<float>& buffer, int numSamples, int numChannels);
    void applyEq (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels);
    /** The output gain, gliding; ends the block's glides. */
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Hands the stored custom cabinet file, when it is a usable one, to the cabinet module. */
    void reloadCustomCabinet();

    /** Reads the learned profile and the kept blend from a restored tree. */
    void restoreProfileFromState();
    /** The "Snapshot" child of the slot, or an invalid tree. */
    juce::ValueTree findCognitiveSnapshot (int slot) const;

    juce::AudioProcessorValueTreeState parameters;
    VaskSynthesiser synth;
    EngineCore engineCore;
    OctaverModule octaverModule;
    DriveModule driveModule;
    FilterModule filterModule;
    ChorusModule chorusModule;
    SynthLayerModule synthLayerModule;
    SpaceModule spaceModule;
    CabModule cabModule;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> moduleDryBuffer;
    RampedBiquad eqFilters[2][numBands];
    std::array<SettingRamp, numBands> eqGainDb; // each band's gliding gain
    RealSpectrum spectrum { fftOrder };
    juce::AudioBuffer<float> fftInput { 1, fftSize };
    int fftFill = 0;
    std::array<float, fftSize> fftFrame {}; // the newest whole frame, windowed
    bool fftFramePending = false;            // fftFrame waits for its analysis
    bool fftFrameWaited = false;             // ... and has waited one block already

public:
    // Analysis values published for the editor (written by the audio thread).
    std::array<std::atomic<float>, numBands> liveBands {};
    std::array<std::atomic<float>, numBands> learnedBands {};
    std::array<std::atomic<double>, numBands> learnBandSums {};
    std::array<std::atomic<float>, numSpectrumBins> spectrumBins {};
    std::array<std::atomic<float>, numWaveformPoints> waveformPoints {};
    std::atomic<float> inputLevelDb { -90.0f };
    std::atomic<float> dynamicRangeDb { 0.0f };
    std::atomic<float> noiseFloorDb { -90.0f };
    std::atomic<float> trackingStability { 0.0f };
    std::atomic<float> detectedPitchHz { 0.0f };
    std::atomic<float> learnProgress { 0.0f };
    std::atomic<float> learnedDynamicRangeDb { 0.0f };
    std::atomic<float> learnedNoiseFloorDb { -90.0f };
    std::atomic<bool> learning { false };
    std::atomic<bool> profileReady { false };
    std::atomic<double> learnWeight { 0.0 };
    std::atomic<double> learnDynamicRangeSum { 0.0 };
    std::atomic<double> learnNoiseFloorSum { 0.0 };

private:

    double currentSampleRate = 44100.0;
    int preparedBlockSize = 0;
    float dcY1 = 0.0f;
    float dcX1 = 0.0f;
    float gateEnvelope = 0.0f;
    float smoothedPitchHz = 0.0f;
    float lastPitchHz = 0.0f;
    float candidatePitchHz = 0.0f;
    float pitchRing[pitchRingSize] {};
    float pitchCorrelation[pitchMaxLag] {};
    float pitchAccumulator = 0.0f;
    float pitchLowpassState = 0.0f;
    float pitchLowpassCoefficient = 0.0f;
    float blendBeforeBypass = 0.8f;
    int pitchWritePosition = 0;
    int pitchFillCount = 0;
    int pitchHopCounter = 0;
    int pitchDecimationCounter = 0;
    int pitchDecimation = 4;
    int validPitchCount = 0;
    int candidateCount = 0;
    setting_glide::Factor mixLawGlide { 0.055 };            // the mix law's 55 ms, per block
    setting_glide::Factor settingGlide { settingGlideSeconds }; // the gains', the drive stage's and the EQ's
    float blockGlideShare = 0.0f;                            // settingGlide for the current block
    float smoothedAmounts[8] {};
    ModuleSettings glidingSettings;     // the record's other settings, gliding like the amounts
    ModuleSettings glidingTargets;      // what they glided toward in the last block
    bool settingsGliding = false;       // false until the first block after a prepare
    bool settingsAtRest = false;        // they have reached their targets
    SettingRamp blendRamp, makeupRamp;  // the chain's blend, across each block
    juce::uint32 gestureSeed = 0x7661736B; // 'vask'
    float gestureRandom = 0.5f;
    bool lastNoteGate = false;
    int lastMidiNote = -1;
    int lastModeIndex = live;
    bool firstBlockAfterPrepare = true; // it plays its mode and EQ at once, without a fade
    ModeMix modeMixFrom, modeMixTo;     // the two ends of the mode's crossfade
    Crossfade modeFade;
    juce::AudioBuffer<float> modeFadeWeights; // the fade's weight at each sample of a block
    juce::AudioBuffer<float> synthVoices;     // the synthesiser alone, while a mode fades
    juce::MidiBuffer noMidi;                  // what the synthesiser hears while it fades out
    SettingRamp inputGain, outputGain;        // linear gains
    SettingRamp driveShape, driveSaturation, driveLevel; // k, the saturation share and the level of the drive

    // Raw parameter values, looked up once.
    std::atomic<float>* modeParameter = nullptr;
    std::atomic<float>* gateParameter = nullptr;
    std::atomic<float>* gritParameter = nullptr;
    std::atomic<float>* powerParameter = nullptr;
    std::atomic<float>* attackKeepParameter = nullptr;
    std::atomic<float>* inputParameter = nullptr;
    std::atomic<float>* outputParameter = nullptr;
    std::atomic<float>* trackingParameter = nullptr;
    std::atomic<float>* cabTypeParameter = nullptr;
    std::array<std::atomic<float>*, numBands> eqParameters {};

    struct MixParameters
    {
        std::atomic<float>* engine = nullptr;
        std::atomic<float>* dnaType = nullptr;
        std::atomic<float>* texture = nullptr;
        std::atomic<float>* weight = nullptr;
        std::atomic<float>* motion = nullptr;
        std::atomic<float>* chaos = nullptr;
        std::atomic<float>* space = nullptr;
        std::atomic<float>* blend = nullptr;
        std::atomic<float>* submix = nullptr;
        std::atomic<float>* octave = nullptr;
        std::array<std::atomic<float>*, numModules> moduleOn {};
        std::array<std::atomic<float>*, numModules> moduleMix {};
    };

    MixParameters mixParameters;

    juce::AudioBuffer<float> bypassSignal; // the block's bypassed output while a bypass switch fades
    float bypassFade = 0.0f;               // 0 processed, 1 bypassed
    float bypassFadeStep = 1.0f;           // per sample

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TovakAudioProcessor)
};
