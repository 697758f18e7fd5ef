#pragma once

#include "engine/core/EngineCoreParameters.h"
#include "engine/core/EnginePersonalities.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** The engine personality stage: runs first in the module chain (process) and
    closes it with a stereo width stage (processWidth). Besides the audio it runs
    an onset detector and ZANDER's gesture generator, and publishes an activity
    level and the current gesture for the editor. */
class EngineCore
{
public:
    /** Sizes the high-band ring for the rate and resets. The only call that allocates. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Clears all state and reloads the gesture seed; keeps the parameters and the rate. */
    void reset() noexcept;

    /** Clamps the caller's record in place and stores it for the next blocks. */
    void setParameters (EngineCoreParameters& p) noexcept;

    /** Runs the selected personality in place on the first two channels. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The closing stereo width stage; leaves mono buffers and ZANDER untouched. */
    void processWidth (juce::AudioBuffer<float>& buffer) noexcept;

    /** Starts a new ZANDER gesture drawn from the note (negative notes count as 0). */
    void triggerGesture (int midiNote) noexcept;

    /** Seed the gesture generator starts from after every reset ('ZNDR'). */
    static constexpr juce::uint32 initialTriggerSeed = 0x5A4E4452;

    /** 0..1, activity of the last blocks; read by the editor. */
    std::atomic<float> activityLevel { 0.0f };
    /** 0..3, current gesture: 0 BITE, 1 DROP, 2 SQUAWK, 3 FRACTURE; read by the editor. */
    std::atomic<int> gestureIndex { 0 };

    const EngineCoreParameters& getParameters() const noexcept { return params; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getRingLength() const noexcept { return ring.getNumSamples(); }
    int getGestureAge() const noexcept { return gestureAge; }
    float getGestureEnvelope() const noexcept { return gestureEnv; }
    juce::uint32 getTriggerSeed() const noexcept { return triggerSeed; }
    bool isNoteActive() const noexcept { return noteActive; }
    float getFastEnvelope() const noexcept { return envFast; }
    float getSlowEnvelope() const noexcept { return envSlow; }

private:
    static constexpr int maxChannels = 2;
    using ChannelValues = std::array<float, maxChannels>;

    /** Everything fixed for one block: factors, ring delay, band balance, oscillator and note. */
    struct BlockSetup
    {
        float fastAttack = 0, fastRelease = 0, slowAttack = 0, slowRelease = 0;
        float noiseKeep = 0, noiseTake = 0, brightAttack = 0, brightRelease = 0;
        float brightnessFactor = 0, dynamicsFactor = 0, splitFactor = 0, detectFactor = 0, dcPole = 0;
        EnginePersonalities::BlockConstants personality;
        std::array<float, EnginePersonalities::numGestures> gestureDecay {};
        int gestureAgeLimit = 0;
        int delay = 1;
        bool useBalance = false;
        float balanceTarget = 0.5f;
        double increment = 0.0;
        int note = -1;
        bool levelAboveFloor = false;
        float dynamicRangeDrive = 0.0f;
        float channelScale = 1.0f;
    };

    /** The detector's onset threshold u and rise v of one sample, and whether
        it started a ZANDER gesture. */
    struct Detection
    {
        float threshold = 0.0f;
        float rise = 0.0f;
        bool gestureStarted = false;
    };

    /** A run of samples on its way through process, defined in the .cpp. */
    struct Run;

    BlockSetup makeBlockSetup (int numChannels) const noexcept;
    void startBlockGesture (int note) noexcept;
    void startGesture (int midiNote) noexcept;
    Detection detect (float monoSample, const BlockSetup& setup) noexcept;
    float exchangeRing (float highBand, int delay) noexcept;
    void analyseRun (Run& run, const BlockSetup& setup) noexcept;
    void followBrightness (Run& run, const BlockSetup& setup) noexcept;
    float runPersonality (Run& run, const BlockSetup& setup) noexcept;
    void runZander (Run& run, const BlockSetup& setup) noexcept;
    void writeRun (Run& run, const BlockSetup& setup) noexcept;
    void finishSample (const BlockSetup& setup) noexcept;

    EngineCoreParameters params;
    double sampleRate = 44100.0;

    ChannelValues splitLow {};
    ChannelValues sardonaTone {}, sardonaSmooth {};
    ChannelValues quorvenPresence {};
    ChannelValues quorvenGain { 1.0f, 1.0f };
    ChannelValues olvanteHigh {};
    ChannelValues dorielHigh {}, dorielResidue {};
    ChannelValues dcIn {}, dcOut {};
    ChannelValues fractureHeld {};
    std::array<int, maxChannels> fractureHold {};

    juce::AudioBuffer<float> ring;
    int ringWrite = 0;
    double phase = 0.0;

    float detectLow1 = 0.0f, detectLow2 = 0.0f;
    float envHigh = 0.0f, envAll = 0.0f;
    float envFast = 0.0f, envSlow = 0.0f;
    float noiseTrack = 0.00005f;
    float brightness = 0.5f;
    float dynamics = 0.0f;
    float stereoLow1 = 0.0f, stereoLow2 = 0.0f;
    float widthLow1 = 0.0f, widthLow2 = 0.0f;

    int lastType = -1;
    int lastNote = -1;
    float gestureEnv = 0.0f;
    int gestureAge = 0;
    int gestureHoldoff = 0;
    bool noteActive = false;
    bool rearm = true;
    juce::uint32 triggerSeed = initialTriggerSeed;

    JUCE_LEAK_DETECTOR (EngineCore)
};
