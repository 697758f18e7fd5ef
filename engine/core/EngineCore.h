#pragma once

#include "engine/core/EngineCoreParameters.h"
#include "engine/core/EnginePersonalities.h"
#include "engine/dsp/Crossfade.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** The engine personality stage: runs first in the module chain (process) and
    closes it with a stereo width stage (processWidth). Besides the audio it runs
    an onset detector and ZANDER's gesture generator, and publishes an activity
    level and the current gesture for the editor.

    New settings move in: the macros go from the last block's values to the
    new ones in steps of at most glideRunLength samples (the width stage's
    sample by sample; the ring's delay, a whole number of samples, a sample
    at a time), and a new personality crossfades in over fadeSeconds, both
    running, its filters starting from the input of the moment. A
    personality chosen during a crossfade follows once it ends. */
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
    /** How long a change of personality crossfades. */
    static constexpr double fadeSeconds = 0.03;
    /** Samples between two settings of the macros while they move. */
    static constexpr int glideRunLength = 32;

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
    /** The personality heard (fading in during a crossfade). */
    int getPlayingType() const noexcept { return playingType; }
    bool isCrossfading() const noexcept { return fade.isActive(); }

private:
    static constexpr int maxChannels = 2;
    using ChannelValues = std::array<float, maxChannels>;

    /** Everything fixed for one block: factors, ring delay, band balance, oscillator and note. */
    struct BlockSetup
    {
        float fastAttack = 0, fastRelease = 0, slowAttack = 0, slowRelease = 0;
        float noiseKeep = 0, noiseTake = 0, brightAttack = 0, brightRelease = 0;
        float brightnessFactor = 0, dynamicsFactor = 0, splitFactor = 0, detectFactor = 0, dcPole = 0;
        float oldSplitFactor = 0; // the split of the personality fading out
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

    /** The five macros, which glide. */
    struct Macros
    {
        float texture = 0.5f, weight = 0.5f, motion = 0.25f, chaos = 0.25f, space = 0.2f;
    };

    static Macros macrosOf (const EngineCoreParameters& p) noexcept;
    static void setMacros (EngineCoreParameters& p, const Macros& m) noexcept;

    BlockSetup makeBlockSetup (int numChannels) const noexcept;
    /** The parts of a block's set-up that follow the macros. */
    void setUpMacros (BlockSetup& setup) const noexcept;
    /** Sets the filters of a personality about to fade in from the run's first sample. */
    void startPersonality (int type, const Run& run) noexcept;
    /** The width stage's side signal scaled for a personality: the plain or
        high-passed side times its width; ZANDER's leaves the side as it is. */
    static float widthSide (int type, float side, float highPassed, float width) noexcept;
    void startBlockGesture (int note) noexcept;
    void startGesture (int midiNote) noexcept;
    Detection detect (float monoSample, const BlockSetup& setup) noexcept;
    float exchangeRing (float highBand, int delay) noexcept;
    void analyseRun (Run& run, const BlockSetup& setup) noexcept;
    void followBrightness (Run& run, const BlockSetup& setup) noexcept;
    float runPersonality (Run& run, const BlockSetup& setup, int type) noexcept;
    void runZander (Run& run, const BlockSetup& setup) noexcept;
    /** A personality's own output stage: OLVANTE's stereo side, SARDONA's DC
        blocker (started from the run's output when 'starting'). */
    void finishPersonality (Run& run, const BlockSetup& setup, int type, bool starting) noexcept;
    /** The old personality of a crossfade, into the run's output at its share. */
    float fadeOutOldPersonality (Run& run, const BlockSetup& setup, const float* weights) noexcept;
    void writeRun (Run& run) noexcept;
    void finishSample (const BlockSetup& setup) noexcept;

    EngineCoreParameters params;
    double sampleRate = 44100.0;

    ChannelValues splitLow {};
    ChannelValues fadeSplitLow {}; // the old personality's split, while it fades out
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

    int playingType = 0;
    bool personalityChosen = false; // false until the first setParameters after a reset
    int fadeFromType = -1;        // the personality fading out
    Crossfade fade;
    Crossfade widthFade;          // the fade as it stood when the last block began
    int widthFadeFromType = -1;   // ... and the personality it faded out
    bool personalityStarts = false;
    Macros heldMacros, widthMacros; // the macros at the end of the last block of process, and of processWidth
    bool macrosHeld = false, widthMacrosHeld = false; // false until the first such block after a reset
    int lastNote = -1;
    float gestureEnv = 0.0f;
    int gestureAge = 0;
    int gestureHoldoff = 0;
    bool noteActive = false;
    bool rearm = true;
    juce::uint32 triggerSeed = initialTriggerSeed;

    JUCE_LEAK_DETECTOR (EngineCore)
};
