#include "engine/cabinet/CabModule.h"
#include "engine/cabinet/ImpulseFileStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <thread>

namespace
{
struct CabinetShape
{
    float resonanceHigh; // f1, Hz
    float resonanceLow;  // f2, Hz
    float decayMs;
};

// MODERN 8x10, VINTAGE 1x15, PUNCHY 4x10, DARK DI, CLEAN STUDIO
constexpr CabinetShape cabinetShapes[CabModule::numBuiltInTypes] {
    { 1350.0f, 92.0f, 33.0f },
    { 920.0f, 72.0f, 58.0f },
    { 1850.0f, 118.0f, 25.0f },
    { 520.0f, 55.0f, 18.0f },
    { 2600.0f, 145.0f, 14.0f },
};

constexpr int cleanStudio = 4;

// The rate the built-in impulses are drawn for: there they last builtInLength samples.
constexpr double builtInDesignRate = 44100.0;

// Sample rates real audio runs at, in a file or a converter: a file's rate
// outside them is a damaged header, and the built-in impulses grow no longer
// than they are at the highest.
constexpr double lowestAudioRate = 1000.0;
constexpr double highestAudioRate = 768000.0;

/** A float file can hold NaN, Inf or values far beyond full scale: one
    non-finite sample turns the whole convolution into NaN, and huge ones
    overflow when the impulse's energy is summed to normalise it. A
    non-finite impulse is refused (false); one that peaks above 1 is scaled to
    a peak of 1, which changes nothing audible since the impulse is normalised. */
bool scaleToUsableImpulse (juce::AudioBuffer<float>& impulse)
{
    auto peak = 0.0f;

    for (int c = 0; c < impulse.getNumChannels(); ++c)
    {
        const auto* samples = impulse.getReadPointer (c);

        for (int i = 0; i < impulse.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                return false;

            peak = juce::jmax (peak, std::abs (samples[i]));
        }
    }

    // Divided, not multiplied by the reciprocal: near the largest float the
    // reciprocal is denormal, and the product can come out above 1.
    if (peak > 1.0f)
        for (int c = 0; c < impulse.getNumChannels(); ++c)
        {
            auto* samples = impulse.getWritePointer (c);

            for (int i = 0; i < impulse.getNumSamples(); ++i)
                samples[i] /= peak;
        }

    return true;
}

/** The impulse without its leading and trailing samples below -80 dB (taken
    over all channels alike), as JUCE's convolution trims one; a single zero
    when nothing is left. */
juce::AudioBuffer<float> trimmedImpulse (const juce::AudioBuffer<float>& impulse)
{
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto numSamples = impulse.getNumSamples();
    auto first = numSamples;
    auto end = 0;

    for (int c = 0; c < impulse.getNumChannels(); ++c)
    {
        const auto* h = impulse.getReadPointer (c);
        auto channelFirst = 0;
        auto channelEnd = numSamples;

        while (channelFirst < numSamples && std::abs (h[channelFirst]) < threshold)
            ++channelFirst;

        while (channelEnd > channelFirst && std::abs (h[channelEnd - 1]) < threshold)
            --channelEnd;

        if (channelFirst < channelEnd)
        {
            first = juce::jmin (first, channelFirst);
            end = juce::jmax (end, channelEnd);
        }
    }

    juce::AudioBuffer<float> trimmed (juce::jmax (impulse.getNumChannels(), 1), juce::jmax (end - first, 1));
    trimmed.clear();

    for (int c = 0; c < impulse.getNumChannels() && first < end; ++c)
        trimmed.copyFrom (c, 0, impulse, c, first, end - first);

    return trimmed;
}

/** The gain that JUCE's convolution normalises an impulse with: 0.125 over the
    root of the largest channel's sum of squares (summed in order in single
    precision), or 1 for a near-silent impulse. */
float normalisingGain (const juce::AudioBuffer<float>& impulse)
{
    auto largestSumOfSquares = 0.0f;

    for (int c = 0; c < impulse.getNumChannels(); ++c)
    {
        const auto* h = impulse.getReadPointer (c);
        auto sumOfSquares = 0.0f;

        for (int i = 0; i < impulse.getNumSamples(); ++i)
            sumOfSquares += h[i] * h[i];

        largestSumOfSquares = juce::jmax (largestSumOfSquares, sumOfSquares);
    }

    return largestSumOfSquares < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (largestSumOfSquares);
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
}
} // namespace

CabModule::CustomConvolution::CustomConvolution()
    : convolution (juce::dsp::Convolution::NonUniform { customHeadSize }, loaderQueue)
{
}

CabModule::CabModule() = default;

CabModule::~CabModule()
{
    delete customConvolution.load();
}

void CabModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax (spec.sampleRate, 1.0);

    const auto maximumBlock = juce::jmax (spec.maximumBlockSize, (juce::uint32) 1);
    dryCopy.setSize ((int) juce::jmin (spec.numChannels, (juce::uint32) 2), (int) maximumBlock, false, false, true);
    incomingCopy.setSize (dryCopy.getNumChannels(), (int) maximumBlock, false, false, true);
    fadeWeights.setSize (1, (int) maximumBlock, false, false, true);
    fade.prepare (sampleRate, fadeSeconds);
    mixRamp.forget();
    playing = silent;
    switching = false;
    streamStarts = true;

    convolutionSpec = { sampleRate, maximumBlock, juce::jlimit ((juce::uint32) 1, (juce::uint32) 2, spec.numChannels) };

    for (int type = 0; type < numBuiltInTypes; ++type)
        buildBuiltInImpulse (type);

    if (auto* custom = customConvolution.load())
        custom->convolution.prepare (convolutionSpec);

    prepared = true;
}

void CabModule::setType (int type) noexcept   { impulseType = juce::jlimit (0, customType, type); }
void CabModule::setMix (float amount) noexcept { mix = juce::jlimit (0.0f, 1.0f, amount); }

int CabModule::builtInImpulseLength (double rate)
{
    const auto usableRate = rate > 1.0 ? juce::jmin (rate, highestAudioRate) : 1.0;
    return (int) std::ceil (builtInLength * usableRate / builtInDesignRate);
}

juce::AudioBuffer<float> CabModule::makeBuiltInImpulse (int type, double rate)
{
    const auto& shape = cabinetShapes[juce::jlimit (0, numBuiltInTypes - 1, type)];
    const auto fs = juce::jmax (rate, 1.0);
    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto tau = shape.decayMs / 1000.0f;

    // Each sample of the ringing stands for 1 / fs of it: at a higher rate
    // there are more of them, each weighing less, so that their sum against
    // the unit sample, and with it the response, stays as it is at 44.1 kHz.
    const auto tailWeight = (float) (builtInDesignRate / fs);

    juce::AudioBuffer<float> impulse (1, builtInImpulseLength (fs));
    auto* h = impulse.getWritePointer (0);
    h[0] = 1.0f;

    for (int i = 1; i < impulse.getNumSamples(); ++i)
    {
        const auto t = (float) (i / fs);
        h[i] = (0.055f * std::sin (twoPi * shape.resonanceHigh * t)
                + 0.19f * std::sin (twoPi * shape.resonanceLow * t)
                - 0.028f * std::sin (twoPi * 0.47f * shape.resonanceHigh * t))
               * std::exp (-t / tau) * tailWeight;
    }

    return impulse;
}

void CabModule::buildBuiltInImpulse (int type)
{
    const auto index = juce::jlimit (0, numBuiltInTypes - 1, type);

    // Prepared as JUCE's convolution prepares an impulse at its own rate:
    // trimmed, then scaled, here by the gain that gives the 44.1 kHz impulse
    // an energy of 1/64. The same gain at every rate keeps the response, not
    // the energy: an impulse of more, lighter samples has less of it, one of
    // fewer, heavier samples more.
    auto impulse = trimmedImpulse (makeBuiltInImpulse (index, sampleRate));
    impulse.applyGain (normalisingGain (trimmedImpulse (makeBuiltInImpulse (index, builtInDesignRate))));

    builtInFirs[(size_t) index].setImpulse (impulse.getReadPointer (0), impulse.getNumSamples());
}

juce::AudioBuffer<float> CabModule::readImpulseFile (const juce::File& file, double& fileSampleRate)
{
    fileSampleRate = 0.0;

    // Only a regular file: opening a FIFO or a device would block or never end.
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file))
        return {};

    // The readers see only the format and the sample data: they would walk
    // any count of comments or markers a damaged chunk claims.
    auto stream = ImpulseFileStream::open (file);

    if (stream == nullptr)
        return {};

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);

    // The content decides, not the file name's extension.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > (unsigned int) ImpulseFileStream::mostChannels
        || ! ImpulseFileStream::isSampleSize ((int) reader->bitsPerSample) || reader->lengthInSamples < 1
        || ! (reader->sampleRate >= lowestAudioRate && reader->sampleRate <= highestAudioRate))
        return {};

    const auto longest = (juce::int64) std::ceil (longestCustomImpulseSeconds * reader->sampleRate);
    const auto length = (int) juce::jmin (reader->lengthInSamples, longest);
    juce::AudioBuffer<float> impulse (juce::jlimit (1, 2, (int) reader->numChannels), length);
    impulse.clear();

    if (! reader->read (&impulse, 0, length, 0, true, true) || ! scaleToUsableImpulse (impulse))
        return {};

    fileSampleRate = reader->sampleRate;
    return impulse;
}

bool CabModule::loadCustomImpulse (const juce::File& file)
{
    auto rate = 0.0;
    auto impulse = readImpulseFile (file, rate);

    if (impulse.getNumSamples() == 0)
        return false;

    // Trimmed and normalised here, at the file's own rate, as JUCE's
    // convolution would do there, and handed over as it is: the convolution
    // resamples it to the session's rate keeping its response. Normalised
    // after the resampling, it would sound louder the higher the session's
    // rate: twice the rate doubles what the resampled samples add up to, and
    // normalising their energy takes back only the square root of that.
    impulse = trimmedImpulse (impulse);
    impulse.applyGain (normalisingGain (impulse));

    if (customConvolution.load() == nullptr)
        makeCustomConvolution();

    for (;;)
    {
        auto expected = (int) pendingEmpty;

        if (pendingState.compare_exchange_weak (expected, pendingWriting, std::memory_order_acquire))
            break;

        // An impulse the audio thread has not taken yet is simply replaced.
        expected = pendingReady;

        if (pendingState.compare_exchange_weak (expected, pendingWriting, std::memory_order_acquire))
            break;

        // The audio thread is taking the previous one: a matter of a few instructions.
        std::this_thread::yield();
    }

    pendingImpulse = std::move (impulse); // a replaced impulse is freed here, not on the audio thread
    pendingImpulseRate = rate;
    pendingState.store (pendingReady, std::memory_order_release);
    return true;
}

void CabModule::makeCustomConvolution()
{
    auto made = std::make_unique<CustomConvolution>();

    if (prepared)
        made->convolution.prepare (convolutionSpec);

    // Two threads loading their first files at once keep one of the two.
    // The audio thread sees it first through the impulse handed over after
    // this, whose release publishes it.
    CustomConvolution* none = nullptr;

    if (customConvolution.compare_exchange_strong (none, made.get()))
        made.release();
}

void CabModule::takePendingCustomImpulse() noexcept
{
    auto expected = (int) pendingReady;

    if (! pendingState.compare_exchange_strong (expected, pendingTaking, std::memory_order_acquire))
        return;

    // The buffer moves into the loader's command: nothing is allocated or freed here.
    customSeconds = pendingImpulse.getNumSamples() / juce::jmax (pendingImpulseRate, 1.0);
    customConvolution.load()->convolution.loadImpulseResponse (std::move (pendingImpulse), pendingImpulseRate,
                                                        juce::dsp::Convolution::Stereo::yes,
                                                        juce::dsp::Convolution::Trim::no,
                                                        juce::dsp::Convolution::Normalise::no);
    customLoaded = true;
    pendingState.store (pendingEmpty, std::memory_order_release);
}

int CabModule::getBuiltInImpulseSize (int type) const
{
    return juce::jmax (1, builtInFirs[(size_t) juce::jlimit (0, numBuiltInTypes - 1, type)].getLength());
}

int CabModule::getCustomImpulseSize() const
{
    // Before the first custom impulse there is only the unit impulse.
    return customLoaded.load() ? customConvolution.load()->convolution.getCurrentIRSize() : 1;
}

int CabModule::chosenSource() const noexcept
{
    if (mix <= 0.0001f && mixRamp.getStart() <= 0.0001f)
        return silent;

    return impulseType == customType && customLoaded.load() ? customType : juce::jlimit (0, cleanStudio, impulseType);
}

int CabModule::warmUpLength (int source) const noexcept
{
    // After as many samples as the impulse is long, and one partition more
    // (the partitions take their input a block at a time), nothing older is left.
    if (source != customType)
        return builtInFirs[(size_t) source].getLength() + ImpulseFir::blockLength;

    // The newest file's length: JUCE's loader may still be building it.
    const auto heard = (int) std::ceil (juce::jmin (customSeconds, longestCustomWarmUpSeconds) * sampleRate);
    return heard + 2 * customHeadSize;
}

void CabModule::followChoice (int chosen) noexcept
{
    // The mix is inaudible: the convolutions stop at once.
    if (chosen == silent)
    {
        playing = silent;
        switching = false;
        return;
    }

    // A fade under way runs to its end; a change then starts from there.
    if (switching && warmUpLeft == 0)
        return;

    if (chosen == playing)
    {
        switching = false;
        return;
    }

    if (! switching || chosen != incoming)
    {
        incoming = chosen;
        warmUpLeft = warmUpLength (chosen);
        switching = true;
        fade.start(); // it moves once the warm-up is over
    }
}

void CabModule::convolve (int source, float* const* channels, int numChannels, int numSamples) noexcept
{
    if (source == customType)
    {
        juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
        customConvolution.load()->convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    else
    {
        builtInFirs[(size_t) source].process (channels, numChannels, numSamples);
    }
}

void CabModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2, dryCopy.getNumChannels());

    if (numSamples < 1 || numChannels < 1 || ! prepared)
        return;

    takePendingCustomImpulse();
    mixRamp.set (mix);

    // A stream starts with every convolution's history silent, as its past is.
    if (streamStarts)
        playing = chosenSource();
    else
        followChoice (chosenSource());

    streamStarts = false;

    if (playing != silent || switching)
    {
        // Blocks longer than the prepared size run in pieces that fit the dry copy.
        const auto chunkSize = dryCopy.getNumSamples();

        for (int start = 0; start < numSamples; start += chunkSize)
            processChunk (buffer, start, juce::jmin (chunkSize, numSamples - start), numChannels, numSamples);
    }

    mixRamp.finish();
}

void CabModule::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels, int blockLength) noexcept
{
    float* channels[ImpulseFir::maxChannels] { buffer.getWritePointer (0, start),
                                               numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr };

    for (int c = 0; c < numChannels; ++c)
        dryCopy.copyFrom (c, 0, channels[c], numSamples);

    // The incoming convolution runs on its own copy of the input; its weight
    // stays 0 while it warms up, then rises along the fade.
    auto* weights = fadeWeights.getWritePointer (0);

    if (switching)
    {
        float* incomingChannels[ImpulseFir::maxChannels] { incomingCopy.getWritePointer (0),
                                                           numChannels > 1 ? incomingCopy.getWritePointer (1) : nullptr };

        for (int c = 0; c < numChannels; ++c)
            incomingCopy.copyFrom (c, 0, channels[c], numSamples);

        convolve (incoming, incomingChannels, numChannels, numSamples);

        const auto unheard = juce::jmin (warmUpLeft, numSamples);
        std::fill (weights, weights + unheard, 0.0f);
        warmUpLeft -= unheard;

        if (unheard < numSamples)
            fade.advance (weights + unheard, numSamples - unheard);
    }

    if (playing != silent)
        convolve (playing, channels, numChannels, numSamples);

    const auto mixCourse = mixRamp.course (blockLength);
    const auto offset = start;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* dry = dryCopy.getReadPointer (c);
        auto* out = channels[c];

        if (switching)
        {
            const auto* next = incomingCopy.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
                out[i] += (next[i] - out[i]) * weights[i];
        }

        renderMovingOrHeld (mixRamp.isMoving(), [=] (auto moving)
        {
            for (int i = 0; i < numSamples; ++i)
                out[i] = dry[i] + (out[i] - dry[i]) * rampValue (moving, mixCourse, offset + i);
        });
    }

    if (switching && warmUpLeft == 0 && ! fade.isActive())
    {
        playing = incoming;
        switching = false;
    }
}
