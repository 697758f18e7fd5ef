#pragma once

#include "engine/cabinet/ImpulseFir.h"
#include "engine/dsp/Crossfade.h"
#include "engine/dsp/SettingRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** Cabinet simulation: convolution with one of five impulse responses that the
    module synthesises itself, or with an impulse response file chosen by the
    user, mixed with the dry signal.

    The five built-in impulses (512 samples at 44.1 kHz, as long in time at any
    other rate) run through ImpulseFir, made in prepare(): a direct FIR for
    their first taps, partitioned FFT convolution for the rest, without
    latency. Each describes one cabinet whatever the rate: its response is
    the one it has at 44.1 kHz.

    A custom impulse (up to two seconds) runs through JUCE's partitioned
    convolution, which builds it on its loader thread: its first
    customHeadSize samples in partitions of the block length (no latency), the
    rest in partitions of customHeadSize, which cost far less per sample than
    hundreds of block-length partitions.

    A custom file is decoded on the calling (message) thread and handed to the
    audio thread, which passes it to the convolution at the start of its next
    block: JUCE's convolution must not be loaded from one thread while another
    one processes it. The custom convolution and its loader thread (which
    wakes every 10 ms for as long as it exists) are made by the first custom
    file accepted, so a cabinet that never loads one runs no thread. A file
    is normalised at its own rate, so it sounds the same whatever the
    session's rate.

    Only the convolution heard runs. Another cabinet chosen (or the cabinet
    coming back after its mix fell silent) first runs beside it until its
    history holds nothing but the input's recent past, unheard, and then
    crossfades in over fadeSeconds; the mix moves across each block. A file
    newly loaded into the custom convolution keeps JUCE's own crossfade. */
class CabModule
{
public:
    static constexpr int numBuiltInTypes = 5;
    static constexpr int customType = 5;
    static constexpr int builtInLength = 512; // at 44.1 kHz
    static constexpr double longestCustomImpulseSeconds = 2.0;
    static constexpr int customHeadSize = 1024;
    /** How long a change of cabinet crossfades, once the new one is ready. */
    static constexpr double fadeSeconds = 0.03;
    /** At most how much of a custom impulse's past a newly chosen custom
        cabinet waits to hear before it fades in; a cabinet's later tail is
        far below its start. */
    static constexpr double longestCustomWarmUpSeconds = 0.1;

    CabModule();
    ~CabModule();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** 0..5, the impulse: the five built-in cabinets, then the custom file. */
    void setType (int type) noexcept;
    /** 0..1, wet amount. */
    void setMix (float amount) noexcept;

    /** Builds the impulse of a built-in type (clamped to 0..4) for the current
        sample rate and hands it to that type's convolution. */
    void buildBuiltInImpulse (int type);

    /** Accepts an impulse response file: a regular file that decodes as WAV or
        AIFF. At most the first two seconds are used. Returns false, changing
        nothing, for anything else. Call from any thread but the audio thread,
        and not while prepare() runs. */
    bool loadCustomImpulse (const juce::File& file);

    /** Length in samples of the built-in impulses at a sample rate: builtInLength
        at 44.1 kHz, the same time at any other rate up to 768 kHz (and no
        longer than there at a higher one). */
    static int builtInImpulseLength (double sampleRate);

    /** The impulse of a built-in type (clamped to 0..4) at a sample rate, before
        it is trimmed and scaled: a unit sample, then the cabinet's ringing,
        each sample of it weighted by 44100 / rate. */
    static juce::AudioBuffer<float> makeBuiltInImpulse (int type, double sampleRate);

    /** Reads the first two seconds of a regular WAV or AIFF file (its first
        two channels) and its sample rate; an empty buffer when the file is not
        one, has a chunk longer than the file, more than 64 channels, samples
        of an unknown size or a non-finite sample. An impulse peaking above 1
        is scaled to 1. Only the file's format and sample data chunks reach
        the decoder (ImpulseFileStream), so its metadata costs nothing. */
    static juce::AudioBuffer<float> readImpulseFile (const juce::File& file, double& fileSampleRate);

    int getType() const noexcept { return impulseType; }
    float getMix() const noexcept { return mix; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getDryCopyChannels() const noexcept { return dryCopy.getNumChannels(); }
    int getDryCopySamples() const noexcept { return dryCopy.getNumSamples(); }
    bool isCustomLoaded() const noexcept { return customLoaded.load(); }
    /** True while a custom impulse waits for the audio thread to take it. */
    bool hasPendingCustomImpulse() const noexcept { return pendingState.load() == pendingReady; }
    /** True while another cabinet warms up or fades in. */
    bool isSwitching() const noexcept { return switching; }

    /** Current impulse lengths in samples at the module's rate (1 before an
        impulse is installed). Call on the thread that runs process(). */
    int getBuiltInImpulseSize (int type) const;
    int getCustomImpulseSize() const;

private:
    static constexpr int silent = -1; // the dry signal: no convolution heard

    void makeCustomConvolution();
    void takePendingCustomImpulse() noexcept;
    /** The convolution the settings choose: a built-in type, the custom one
        (once a file reached it) or, with no audible mix, none. */
    int chosenSource() const noexcept;
    /** Starts or redirects a change to the chosen convolution. */
    void followChoice (int chosen) noexcept;
    /** Samples a convolution runs before its output depends on the input's recent past alone. */
    int warmUpLength (int source) const noexcept;
    void convolve (int source, float* const* channels, int numChannels, int numSamples) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels, int blockLength) noexcept;

    enum PendingState { pendingEmpty, pendingWriting, pendingReady, pendingTaking };

    /** JUCE's convolution with the queue of its loader thread, which it posts
        to until it is destroyed. */
    struct CustomConvolution
    {
        CustomConvolution();

        juce::dsp::ConvolutionMessageQueue loaderQueue;
        juce::dsp::Convolution convolution;
    };

    float mix = 0.0f;
    int impulseType = 0;
    std::atomic<bool> customLoaded { false };
    double sampleRate = 44100.0;
    bool prepared = false;
    juce::dsp::ProcessSpec convolutionSpec {};
    juce::AudioBuffer<float> dryCopy;
    std::array<ImpulseFir, numBuiltInTypes> builtInFirs;

    SettingRamp mixRamp;
    int playing = silent;        // the convolution heard
    int incoming = silent;       // the one warming up or fading in, while switching
    bool switching = false;
    bool streamStarts = true;    // the next block is the first after a prepare, whose history is silence
    int warmUpLeft = 0;          // samples before 'incoming' starts to fade in
    Crossfade fade;
    juce::AudioBuffer<float> incomingCopy;  // the incoming convolution's output
    juce::AudioBuffer<float> fadeWeights;   // its weight at each sample
    // Owned: made by the first accepted file, before its impulse is handed
    // over, and deleted with the module. The audio thread reaches it only
    // through an impulse it took.
    std::atomic<CustomConvolution*> customConvolution { nullptr };

    // Hand-over of a decoded custom impulse from the message thread to the audio thread.
    std::atomic<int> pendingState { pendingEmpty };
    juce::AudioBuffer<float> pendingImpulse;
    double pendingImpulseRate = 0.0;
    double customSeconds = 0.0; // how long the newest custom impulse lasts (audio thread)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabModule)
};
