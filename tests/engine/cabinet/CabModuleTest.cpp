// Cabinet: the synthesised impulses, their rebuild at a new rate, the mix, the
// CUSTOM WAV fallback, and custom impulse files (what is accepted, the two
// second limit and the hand-over to the audio thread).

#include "tests/AllocationCounter.h"
#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include "engine/cabinet/CabModule.h"
#include "engine/dsp/FloatCompare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using module_testing::makeSpec;
using module_testing::ScratchDirectory;
using module_testing::writeCabinetFile;

namespace
{
constexpr int cabBlock = 256;

/** The module's response to a unit impulse (mix as set), after a pause that
    lets any earlier signal ring out. */
std::vector<float> impulseResponse (CabModule& cab, int length, int channel = 0)
{
    module_testing::processSilence (cab, 2, cabBlock, cab.getSampleRate(), 0.1);

    std::vector<float> response;
    juce::AudioBuffer<float> buffer (2, cabBlock);

    for (int start = 0; start < length; start += cabBlock)
    {
        buffer.clear();

        if (start == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }

        cab.process (buffer);

        for (int i = 0; i < cabBlock && start + i < length; ++i)
            response.push_back (buffer.getSample (channel, i));
    }

    return response;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    auto largest = 0.0f;

    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));

    return largest;
}

/** A custom impulse is in place once the module has run a few blocks with it. */
bool waitForCustomImpulse (CabModule& cab, int expectedSize)
{
    cab.setType (CabModule::customType);
    const auto ready = module_testing::processUntil (cab, 2, cabBlock, [&] { return cab.getCustomImpulseSize() == expectedSize; });
    module_testing::processSilence (cab, 2, cabBlock, cab.getSampleRate(), 0.1); // the crossfade to it
    return ready;
}

//==============================================================================
struct ImpulseCase
{
    int type;
    double sampleRate;
    int length;         // as long as 512 samples at 44.1 kHz
    float secondSample; // h[1], worked out by hand from the type's f1, f2 and decay
};

void PrintTo (const ImpulseCase& row, std::ostream* os) { *os << "type " << row.type << " at " << row.sampleRate << " Hz"; }

class BuiltInImpulse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P (BuiltInImpulse, UnitSampleThenTheDecayingResonances)
{
    const auto& row = GetParam();
    const auto impulse = CabModule::makeBuiltInImpulse (row.type, row.sampleRate);
    ASSERT_EQ (impulse.getNumChannels(), 1);
    ASSERT_EQ (impulse.getNumSamples(), row.length);
    EXPECT_EQ (CabModule::builtInImpulseLength (row.sampleRate), row.length);
    EXPECT_EQ (impulse.getSample (0, 0), 1.0f);
    EXPECT_NEAR (impulse.getSample (0, 1), row.secondSample, 2.0e-7f);
}

// h[1] = (0.055 sin (2 pi f1 t) + 0.19 sin (2 pi f2 t) - 0.028 sin (2 pi 0.47 f1 t)) exp (-t / decay) x 44100 / fs,
// t = 1 / fs; 512 x fs / 44100 samples, rounded up
INSTANTIATE_TEST_SUITE_P (Rows, BuiltInImpulse, ::testing::Values (
    ImpulseCase { 0, 44100.0, 512, 0.0104691551f },
    ImpulseCase { 4, 44100.0, 512, 0.0189551090f },
    ImpulseCase { 0, 48000.0, 558, 0.0088456289f },
    ImpulseCase { 4, 48000.0, 558, 0.0160594086f },
    ImpulseCase { 0, 96000.0, 1115, 0.0022203491f },
    ImpulseCase { 4, 96000.0, 1115, 0.0040763508f },
    ImpulseCase { -3, 48000.0, 558, 0.0088456289f }, // types are clamped to 0..4
    ImpulseCase { 9, 48000.0, 558, 0.0160594086f }));

TEST (BuiltInImpulse, LowResonanceDominatesAndDecays)
{
    // Each type: the f2 resonance (0.19) outweighs the f1 terms, so the first
    // samples sum to a positive value; no sample after 10 ms exceeds the sum of
    // the three weights (0.273) times exp (-0.01 s / decay).
    const float decayMs[] { 33.0f, 58.0f, 25.0f, 18.0f, 14.0f };

    for (int type = 0; type < CabModule::numBuiltInTypes; ++type)
    {
        const auto impulse = CabModule::makeBuiltInImpulse (type, 48000.0);
        auto sum = 0.0;

        for (int i = 1; i < 40; ++i)
            sum += impulse.getSample (0, i);

        EXPECT_GT (sum, 0.0) << type;
        EXPECT_LT (impulse.getMagnitude (0, 480, 32), 0.273f * std::exp (-(480.0f / 48000.0f) / (decayMs[type] / 1000.0f)) + 1.0e-6f) << type;
    }
}

TEST (CabPrepare, AllBuiltInImpulsesAreRebuiltForANewSampleRate)
{
    // The impulse is scaled as a whole, so the response is g x h: the ratio
    // of its first two samples is h[1] at the module's rate.
    const float expected48[] { 0.0088456289f, 0.0062583206f, 0.0118822950f, 0.0038663182f, 0.0160594086f };
    const float expected96[] { 0.0022203491f, 0.0015674750f, 0.0029929821f, 0.0009676124f, 0.0040763508f };

    CabModule cab;
    cab.setMix (1.0f);

    for (auto rate : { 48000.0, 96000.0 })
    {
        cab.prepare (makeSpec (rate, cabBlock));
        ASSERT_TRUE (module_testing::waitForBuiltInImpulses (cab, 2, cabBlock));

        for (int type = 0; type < CabModule::numBuiltInTypes; ++type)
        {
            cab.setType (type);
            const auto length = CabModule::builtInImpulseLength (rate);
            const auto response = impulseResponse (cab, length + 64);
            const auto expected = float_compare::exactlyEqual (rate, 48000.0) ? expected48[type] : expected96[type];
            ASSERT_GT (response[0], 0.0f);
            EXPECT_NEAR (response[1] / response[0], expected, 1.0e-4f) << "type " << type << " at " << rate;
            const auto lastSamples = juce::FloatVectorOperations::findMinAndMax (response.data() + length - 8, 8);
            EXPECT_GT (lastSamples.getLength(), 1.0e-5f) << "the impulse lasts its whole length";
            EXPECT_NEAR (response[(size_t) length + 2], 0.0f, 1.0e-5f) << "the impulse has ended";
        }
    }
}

/** Whether a click through the module at full mix comes out finite. */
bool clickComesOutFinite (CabModule& cab)
{
    cab.setMix (1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    cab.process (buffer);
    return testing_helpers::allFinite (buffer);
}

TEST (CabPrepare, SampleRateIsNeverBelowOne)
{
    CabModule cab;
    cab.prepare (makeSpec (0.0, 64));
    EXPECT_EQ (cab.getSampleRate(), 1.0);
    EXPECT_EQ (cab.getDryCopyChannels(), 2);
    EXPECT_EQ (cab.getDryCopySamples(), 64);
    EXPECT_TRUE (clickComesOutFinite (cab));
}

TEST (CabPrepare, ARateBeyondAnyConverterGetsTheImpulseOfTheHighest)
{
    // 512 samples at 44.1 kHz last 8917 samples at 768 kHz (rounded up).
    EXPECT_EQ (CabModule::builtInImpulseLength (768000.0), 8917);

    for (auto rate : { 1.0e12, std::numeric_limits<double>::infinity() })
    {
        EXPECT_EQ (CabModule::builtInImpulseLength (rate), 8917) << rate;

        CabModule cab;
        cab.prepare (makeSpec (rate, 64));
        EXPECT_TRUE (clickComesOutFinite (cab)) << rate;
    }
}

TEST (CabMix, WetAmountBlendsWithTheDryBlock)
{
    // out = dry + (wet - dry) x mix: for an impulse, sample 0 is
    // 1 - mix + mix x wet[0] and later samples are mix x wet[n].
    CabModule full, quarter;

    for (auto* cab : { &full, &quarter })
    {
        cab->prepare (makeSpec (48000.0, cabBlock));
        ASSERT_TRUE (module_testing::waitForBuiltInImpulses (*cab, 2, cabBlock, 2));
    }

    full.setMix (1.0f);
    quarter.setMix (0.25f);
    const auto wet = impulseResponse (full, 300);
    const auto mixed = impulseResponse (quarter, 300);

    EXPECT_NEAR (mixed[0], 0.75f + 0.25f * wet[0], 1.0e-6f);

    for (int i = 1; i < 300; ++i)
        ASSERT_NEAR (mixed[(size_t) i], 0.25f * wet[(size_t) i], 1.0e-6f) << i;
}

TEST (CabType, CustomWithoutAFileSoundsLikeCleanStudio)
{
    CabModule custom, clean, modern;
    const int types[] { CabModule::customType, 4, 0 };
    CabModule* modules[] { &custom, &clean, &modern };

    for (int m = 0; m < 3; ++m)
    {
        modules[m]->prepare (makeSpec (48000.0, cabBlock));
        ASSERT_TRUE (module_testing::waitForBuiltInImpulses (*modules[m], 2, cabBlock, types[m]));
        modules[m]->setMix (1.0f);
    }

    EXPECT_FALSE (custom.isCustomLoaded());
    const auto a = impulseResponse (custom, 600);
    const auto b = impulseResponse (clean, 600);
    const auto c = impulseResponse (modern, 600);

    EXPECT_LT (largestDifference (a, b), 1.0e-6f);
    EXPECT_GT (largestDifference (a, c), 1.0e-2f);
}

//==============================================================================
struct FileCase
{
    const char* name;
    bool accepted;
    std::function<juce::File (const juce::File& folder)> make;
};

std::vector<float> shortImpulse() { return { 0.5f, 0.25f, -0.125f }; }

/** The gain that scales shortImpulse() to an energy of 1/64. */
const float shortImpulseGain = 0.125f / std::sqrt (0.5f * 0.5f + 0.25f * 0.25f + 0.125f * 0.125f);

/** Makes 'name' in the folder with a writer of module_testing (writeWav, writeAiff). */
template <typename Writer>
std::function<juce::File (const juce::File&)> audioFile (const char* name, Writer write, std::vector<float> samples, int channels, int rate)
{
    return [=] (const juce::File& folder)
    {
        auto file = folder.getChildFile (name);
        write (file, samples, channels, rate);
        return file;
    };
}

std::function<juce::File (const juce::File&)> textFile (const char* name, const char* text)
{
    return [=] (const juce::File& folder)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    };
}

const FileCase fileCases[] {
    { "no path", false, [] (const juce::File&) { return juce::File(); } },
    { "missing file", false, [] (const juce::File& folder) { return folder.getChildFile ("missing.wav"); } },
    { "directory", false, [] (const juce::File& folder)
      {
          auto sub = folder.getChildFile ("cabinets.wav");
          sub.createDirectory();
          return sub;
      } },
    { "text renamed .wav", false, textFile ("notes.wav", "this is not an impulse response\n") },
    { "WAV header without data", false, textFile ("cut.wav", "RIFF") },
    { "empty WAV", false, audioFile ("empty.wav", module_testing::writeWav, {}, 1, 48000) },
#if ! JUCE_WINDOWS
    { "FIFO named .wav", false, [] (const juce::File& folder)
      {
          auto file = folder.getChildFile ("pipe.wav");
          ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
          return file;
      } },
#endif
    { "mono WAV", true, audioFile ("mono.wav", module_testing::writeWav, shortImpulse(), 1, 48000) },
    { "stereo WAV", true, audioFile ("stereo.wav", module_testing::writeWav, { 0.5f, 0.0f, 0.0f, 0.5f }, 2, 44100) },
    { "AIFF", true, audioFile ("cabinet.aiff", module_testing::writeAiff, shortImpulse(), 1, 48000) },
    { "WAV content under another name", true, audioFile ("impulse.ir", module_testing::writeWav, shortImpulse(), 1, 48000) },
};

TEST (CabCustomFile, OnlyReadableImpulseFilesAreAccepted)
{
    for (const auto& row : fileCases)
    {
        ScratchDirectory scratch;
        const auto file = row.make (scratch.folder);
        CabModule cab;
        cab.prepare (makeSpec (48000.0, cabBlock));

        EXPECT_EQ (cab.loadCustomImpulse (file), row.accepted) << row.name;
        EXPECT_EQ (cab.hasPendingCustomImpulse(), row.accepted) << row.name;
        EXPECT_FALSE (cab.isCustomLoaded()) << "nothing reaches the convolution before the audio thread runs: " << row.name;
    }
}

struct LengthCase
{
    double seconds;
    int fileRate;
    int expectedSamples;
};

void PrintTo (const LengthCase& row, std::ostream* os) { *os << row.seconds << " s at " << row.fileRate << " Hz"; }

class CabCustomFileLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P (CabCustomFileLength, AtMostTwoSecondsAreRead)
{
    const auto& row = GetParam();
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("long.wav");
    module_testing::writeWav (file, std::vector<float> ((size_t) std::lround (row.seconds * row.fileRate), 0.25f), 1, row.fileRate);

    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (file, rate);
    EXPECT_EQ (rate, (double) row.fileRate);
    EXPECT_EQ (impulse.getNumSamples(), row.expectedSamples);
}

INSTANTIATE_TEST_SUITE_P (Rows, CabCustomFileLength, ::testing::Values (
    LengthCase { 0.5, 48000, 24000 },
    LengthCase { 2.0, 44100, 88200 },
    LengthCase { 5.0, 8000, 16000 },
    LengthCase { 3.0, 44100, 88200 }));

TEST (CabCustomFile, ImpulseSwapsInOnTheAudioThreadWithoutAllocating)
{
    const auto counting = allocation_counter::isAvailable();
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("cab.wav");
    module_testing::writeWav (file, shortImpulse(), 1, 48000);

    CabModule cab;
    cab.prepare (makeSpec (48000.0, cabBlock));
    ASSERT_TRUE (module_testing::waitForBuiltInImpulses (cab, 2, cabBlock));
    cab.setMix (1.0f);
    cab.setType (CabModule::customType);
    ASSERT_TRUE (cab.loadCustomImpulse (file));

    juce::AudioBuffer<float> silence (2, cabBlock);
    silence.clear();

    {
        allocation_counter::Scope heap;
        cab.process (silence); // takes the impulse and hands it to the loader

        if (counting)
        {
            EXPECT_EQ (heap.allocations(), 0);
            EXPECT_EQ (heap.frees(), 0);
        }
    }

    EXPECT_TRUE (cab.isCustomLoaded());
    EXPECT_FALSE (cab.hasPendingCustomImpulse());

    // The loader builds the new convolution in the background; the audio
    // thread swaps it in, still without allocating.
    long allocations = 0, frees = 0;
    const auto swapped = module_testing::pollUntil ([&] { return cab.getCustomImpulseSize() == 3; }, [&]
    {
        allocation_counter::Scope heap;
        silence.clear();
        cab.process (silence);
        allocations += heap.allocations();
        frees += heap.frees();
    });

    if (counting)
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }

    ASSERT_TRUE (swapped);
    const auto response = impulseResponse (cab, 300);
    EXPECT_NEAR (response[0], 0.5f * shortImpulseGain, 1.0e-6f)
        << "at the file's own rate, scaled to an energy of 1/64";
    EXPECT_NEAR (response[1] / response[0], 0.5f, 1.0e-4f);
    EXPECT_NEAR (response[2] / response[0], -0.25f, 1.0e-4f);
    EXPECT_NEAR (response[3], 0.0f, 1.0e-5f);
}

struct TrimCase
{
    const char* name;
    std::vector<float> samples;
};

class CabCustomFileTrim : public ::testing::TestWithParam<TrimCase> {};

// shortImpulse() within silence, or within samples below
// -80 dB (2 / 32768 in the file): only the impulse is kept, so the cabinet
// adds no delay, and it is scaled to an energy of 1/64.
TEST_P (CabCustomFileTrim, OnlyTheImpulseIsKept)
{
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("padded.wav");
    module_testing::writeWav (file, GetParam().samples, 1, 48000);

    CabModule cab;
    cab.prepare (makeSpec (48000.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (cab.loadCustomImpulse (file));
    ASSERT_TRUE (waitForCustomImpulse (cab, 3)) << "size " << cab.getCustomImpulseSize();

    const auto response = impulseResponse (cab, 8);
    EXPECT_NEAR (response[0], 0.5f * shortImpulseGain, 1.0e-6f);
    EXPECT_NEAR (response[1], 0.25f * shortImpulseGain, 1.0e-6f);
    EXPECT_NEAR (response[2], -0.125f * shortImpulseGain, 1.0e-6f);
    EXPECT_NEAR (response[3], 0.0f, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Rows, CabCustomFileTrim, ::testing::Values (
    TrimCase { "SilenceAround", { 0.0f, 0.0f, 0.0f, 0.5f, 0.25f, -0.125f, 0.0f, 0.0f } },
    TrimCase { "BelowMinus80dBAround", { 2.0f / 32768.0f, -2.0f / 32768.0f, 0.5f, 0.25f, -0.125f, 2.0f / 32768.0f } }),
    testing_helpers::RowName());

TEST (CabCustomFile, StereoFileKeepsItsTwoChannels)
{
    // Left: a unit sample at 0, right: at 1 (44.1 kHz file into a 44.1 kHz module).
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("stereo.wav");
    module_testing::writeWav (file, { 0.5f, 0.0f, 0.0f, 0.5f }, 2, 44100);

    CabModule cab;
    cab.prepare (makeSpec (44100.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (cab.loadCustomImpulse (file));
    ASSERT_TRUE (waitForCustomImpulse (cab, 2));

    const auto left = impulseResponse (cab, 8, 0);
    const auto right = impulseResponse (cab, 8, 1);
    EXPECT_GT (left[0], 0.1f);
    EXPECT_NEAR (left[1], 0.0f, 1.0e-5f);
    EXPECT_NEAR (right[0], 0.0f, 1.0e-5f);
    EXPECT_NEAR (right[1], left[0], 1.0e-5f);
}

TEST (CabCustomFile, LongFileIsCutToTwoSecondsInTheConvolution)
{
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("minutes.wav");
    module_testing::writeWav (file, std::vector<float> (5 * 8000, 0.25f), 1, 8000);

    CabModule cab;
    cab.prepare (makeSpec (8000.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (cab.loadCustomImpulse (file));
    EXPECT_TRUE (waitForCustomImpulse (cab, 16000)) << "size " << cab.getCustomImpulseSize();
}

TEST (CabCustomFile, KeptAcrossAPrepareAtAnotherRate)
{
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("cab.wav");
    module_testing::writeWav (file, shortImpulse(), 1, 48000);

    CabModule cab, clean;
    cab.prepare (makeSpec (48000.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (cab.loadCustomImpulse (file));
    ASSERT_TRUE (waitForCustomImpulse (cab, 3));

    cab.prepare (makeSpec (96000.0, cabBlock));
    clean.prepare (makeSpec (96000.0, cabBlock));
    ASSERT_TRUE (module_testing::waitForBuiltInImpulses (cab, 2, cabBlock, CabModule::customType));
    ASSERT_TRUE (module_testing::waitForBuiltInImpulses (clean, 2, cabBlock, 4));
    clean.setMix (1.0f);

    EXPECT_TRUE (cab.isCustomLoaded());
    EXPECT_GT (cab.getCustomImpulseSize(), 3) << "the file, resampled to 96 kHz";
    EXPECT_GT (largestDifference (impulseResponse (cab, 64), impulseResponse (clean, 64)), 1.0e-2f);
}

#if JUCE_LINUX
/** The threads of this process that started since it was made and still run:
    the ones a test started. Threads that were there before are left out,
    also while they end (a JUCE thread's stop returns before the system's
    thread is gone). A thread is listed from the moment its start returns. */
class ThreadsStartedSince
{
public:
    ThreadsStartedSince() : before (ids()) {}

    int count() const
    {
        auto started = 0;

        for (const auto& id : ids())
            if (! before.contains (id))
                ++started;

        return started;
    }

private:
    static juce::StringArray ids()
    {
        juce::StringArray result;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            result.add (task.getFileName());

        return result;
    }

    const juce::StringArray before;
};

TEST (CabCustomFile, TheLoaderThreadStartsWithTheFirstAcceptedFile)
{
    // The custom convolution's loader wakes a hundred times a second: a
    // cabinet that never loads a file (nearly every one) must not run it.
    ScratchDirectory scratch;
    const auto good = scratch.folder.getChildFile ("cab.wav");
    const auto bad = scratch.folder.getChildFile ("cab.txt");
    module_testing::writeWav (good, shortImpulse(), 1, 48000);
    ASSERT_TRUE (bad.replaceWithText ("not a sound"));

    const ThreadsStartedSince threads;
    CabModule cab;
    cab.prepare (makeSpec (48000.0, cabBlock));
    module_testing::processSilence (cab, 2, cabBlock, 48000.0, 0.05);
    EXPECT_EQ (threads.count(), 0);

    EXPECT_FALSE (cab.loadCustomImpulse (bad));
    EXPECT_EQ (threads.count(), 0) << "a refused file";

    ASSERT_TRUE (cab.loadCustomImpulse (good));
    EXPECT_EQ (threads.count(), 1);
    ASSERT_TRUE (cab.loadCustomImpulse (good));
    EXPECT_EQ (threads.count(), 1) << "one loader, kept for the next files";
}
#endif

TEST (CabCustomFile, AcceptedBeforeThePrepareIsHeardAfterIt)
{
    // A host restores a state with a custom cabinet before it prepares the plug-in.
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("cab.wav");
    module_testing::writeWav (file, shortImpulse(), 1, 48000);

    CabModule cab;
    ASSERT_TRUE (cab.loadCustomImpulse (file));
    cab.prepare (makeSpec (48000.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (waitForCustomImpulse (cab, 3)) << "size " << cab.getCustomImpulseSize();

    const auto response = impulseResponse (cab, 300);
    ASSERT_GT (response[0], 0.0f);
    EXPECT_NEAR (response[1] / response[0], 0.5f, 1.0e-4f);
    EXPECT_NEAR (response[2] / response[0], -0.25f, 1.0e-4f);
}

TEST (CabCustomFile, LoadsFromAnotherThreadWhileProcessing)
{
    // The message thread loads files while the audio thread processes: the
    // last file loaded is the one that ends up in the convolution.
    ScratchDirectory scratch;
    const auto three = scratch.folder.getChildFile ("three.wav");
    const auto five = scratch.folder.getChildFile ("five.wav");
    module_testing::writeWav (three, shortImpulse(), 1, 48000);
    module_testing::writeWav (five, { 0.5f, 0.0f, 0.0f, 0.0f, 0.25f }, 1, 48000);

    CabModule cab;
    cab.prepare (makeSpec (48000.0, cabBlock));
    cab.setMix (1.0f);
    cab.setType (CabModule::customType);

    std::atomic<bool> loading { true };
    std::thread messageThread ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            EXPECT_TRUE (cab.loadCustomImpulse (i % 2 == 0 ? three : five));
            std::this_thread::yield();
        }

        loading = false;
    });

    juce::AudioBuffer<float> buffer (2, cabBlock);
    auto finite = true;

    while (loading)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        cab.process (buffer);

        for (int i = 0; i < cabBlock; ++i)
            finite = finite && std::isfinite (buffer.getSample (0, i));
    }

    messageThread.join();
    EXPECT_TRUE (finite);
    ASSERT_TRUE (waitForCustomImpulse (cab, 5)) << "size " << cab.getCustomImpulseSize();
}

TEST (CabCustomFile, ANewerFileReplacesOneNotYetTaken)
{
    ScratchDirectory scratch;
    const auto first = scratch.folder.getChildFile ("first.wav");
    const auto second = scratch.folder.getChildFile ("second.wav");
    module_testing::writeWav (first, shortImpulse(), 1, 48000);
    module_testing::writeWav (second, { 0.5f, 0.0f, 0.0f, 0.0f, 0.25f }, 1, 48000);

    CabModule cab;
    cab.prepare (makeSpec (48000.0, cabBlock));
    cab.setMix (1.0f);
    ASSERT_TRUE (cab.loadCustomImpulse (first));
    ASSERT_TRUE (cab.loadCustomImpulse (second));
    ASSERT_TRUE (waitForCustomImpulse (cab, 5));

    const auto response = impulseResponse (cab, 8);
    EXPECT_NEAR (response[4] / response[0], 0.5f, 1.0e-4f);
    EXPECT_NEAR (response[1], 0.0f, 1.0e-5f);
}

//==============================================================================
// One cabinet at every sample rate: the module's response to a unit impulse,
// in third-octave bands from 31.5 Hz, stays within 1 dB of its response at the
// reference rate: 44.1 kHz for the built-in types, a custom file's own rate.

constexpr double builtInReferenceRate = 44100.0;
constexpr double sessionRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };

struct RateCase
{
    int type;           // a built-in type, or CabModule::customType
    double fileRate;    // of the custom file
    double sessionRate;
    bool keptAcrossPrepare = false; // the file loaded at its own rate, then the module prepared at the session's
};

void PrintTo (const RateCase& row, std::ostream* os)
{
    if (row.type == CabModule::customType)
        *os << "a " << row.fileRate << " Hz file";
    else
        *os << "type " << row.type;

    *os << " at " << row.sessionRate << " Hz" << (row.keptAcrossPrepare ? ", kept across a prepare" : "");
}

std::vector<RateCase> rateCases()
{
    std::vector<RateCase> cases;

    for (auto rate : sessionRates)
    {
        for (int type = 0; type < CabModule::numBuiltInTypes; ++type)
            if (! float_compare::exactlyEqual (rate, builtInReferenceRate))
                cases.push_back ({ type, 0.0, rate });

        for (auto fileRate : { 44100.0, 96000.0 })
            if (! float_compare::exactlyEqual (rate, fileRate))
                for (auto kept : { false, true })
                    cases.push_back ({ CabModule::customType, fileRate, rate, kept });
    }

    return cases;
}

/** The wet response of a module at a rate: a built-in type, or the custom file
    given, loaded with the module prepared at 'loadRate' (then prepared again
    at 'rate' when that differs). Empty when the file never reached the
    convolution. */
std::vector<float> cabinetResponse (int type, const juce::File& customFile, double rate, double loadRate)
{
    const auto custom = type == CabModule::customType;
    CabModule cab;
    cab.setMix (1.0f);
    cab.setType (type);
    cab.prepare (makeSpec (loadRate, cabBlock));

    // The file's impulse, not the few samples the convolution starts with.
    const auto fileIsIn = [&] { return cab.getCustomImpulseSize() > 0.01 * cab.getSampleRate(); };

    if (custom)
    {
        if (! cab.loadCustomImpulse (customFile) || ! module_testing::processUntil (cab, 2, cabBlock, fileIsIn))
            return {};

        module_testing::processSilence (cab, 2, cabBlock, loadRate, 0.1); // the crossfade to it
    }

    if (! float_compare::exactlyEqual (rate, loadRate))
        cab.prepare (makeSpec (rate, cabBlock));

    if (custom && ! fileIsIn())
        return {};

    // The built-in impulses last 11.6 ms, the file 60 ms.
    return impulseResponse (cab, (int) ((custom ? 0.08 : 0.02) * rate));
}

/** Level in dB of a response in the third-octave bands from 31.5 Hz whose
    centres lie below 'highest': the mean of |H (f)|^2 over frequencies
    spread evenly across each band, on a logarithmic scale. */
std::vector<double> thirdOctaveLevels (const std::vector<float>& response, double rate, double highest)
{
    constexpr int pointsPerBand = 16;
    std::vector<double> levels;

    for (int k = -15; k <= 9 && 1000.0 * std::pow (2.0, k / 3.0) < highest; ++k)
    {
        auto power = 0.0;

        for (int p = 0; p < pointsPerBand; ++p)
        {
            const auto f = 1000.0 * std::pow (2.0, (k + (p + 0.5) / pointsPerBand - 0.5) / 3.0);
            const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
            std::complex<double> phasor (1.0), sum;

            for (auto h : response)
            {
                sum += (double) h * phasor;
                phasor *= step;
            }

            power += std::norm (sum);
        }

        levels.push_back (10.0 * std::log10 (power / pointsPerBand + 1.0e-30));
    }

    return levels;
}

class CabAtEveryRate : public ::testing::TestWithParam<RateCase> {};

TEST_P (CabAtEveryRate, ThirdOctaveResponseIsTheOneAtTheReferenceRate)
{
    const auto& row = GetParam();
    const auto custom = row.type == CabModule::customType;
    const auto referenceRate = custom ? row.fileRate : builtInReferenceRate;

    // JUCE resamples a file by linear interpolation, which dulls its top
    // octaves whatever the gain: only the bands well below both rates count.
    const auto highest = custom ? 0.15 * juce::jmin (row.fileRate, row.sessionRate) : 0.4 * row.sessionRate;

    ScratchDirectory scratch;
    const auto file = custom ? writeCabinetFile (scratch.folder, row.fileRate) : juce::File();
    const auto loadRate = row.keptAcrossPrepare ? row.fileRate : row.sessionRate;
    const auto referenceResponse = cabinetResponse (row.type, file, referenceRate, referenceRate);
    const auto responseAtRate = cabinetResponse (row.type, file, row.sessionRate, loadRate);
    ASSERT_FALSE (referenceResponse.empty() || responseAtRate.empty()) << "the file did not reach the convolution";

    const auto reference = thirdOctaveLevels (referenceResponse, referenceRate, highest);
    const auto atRate = thirdOctaveLevels (responseAtRate, row.sessionRate, highest);
    ASSERT_EQ (atRate.size(), reference.size());
    ASSERT_GE (reference.size(), 15u) << "bands up to 1 kHz at least";

    auto worstBand = 0;

    for (size_t b = 0; b < reference.size(); ++b)
        if (std::abs (atRate[b] - reference[b]) > std::abs (atRate[(size_t) worstBand] - reference[(size_t) worstBand]))
            worstBand = (int) b;

    EXPECT_NEAR (atRate[(size_t) worstBand], reference[(size_t) worstBand], 1.0)
        << "worst in the band at " << 1000.0 * std::pow (2.0, (worstBand - 15) / 3.0) << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rows, CabAtEveryRate, ::testing::ValuesIn (rateCases()));
} // namespace

//==============================================================================
namespace
{
struct CabSwitchCase
{
    std::string name;
    int from, to;
    bool silentBefore; // the mix at 0 (the cabinet stopped) before the change
};

void PrintTo (const CabSwitchCase& row, std::ostream* os) { *os << row.name; }

/** A bass-like tone (55 Hz and two overtones) into both channels of a block, from sample 'start' on. */
void fillBassTone (juce::AudioBuffer<float>& buffer, long start)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) (start + i) / 48000.0;
        const auto x = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                                + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 165.0 * t)
                                + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 1100.0 * t));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }
}

class CabSwitch : public ::testing::TestWithParam<CabSwitchCase> {};
} // namespace

// A cabinet chosen while the bass plays, or brought back after its mix fell
// silent, first hears the input (unheard itself) until nothing older than it
// is left in its convolution, then crossfades in: once that is done it plays
// exactly what a cabinet that had played all along plays.
TEST_P (CabSwitch, EndsAsTheCabinetThatPlayedAllAlong)
{
    const auto& row = GetParam();
    const auto custom = row.from == CabModule::customType || row.to == CabModule::customType;
    ScratchDirectory scratch;
    const auto file = writeCabinetFile (scratch.folder, 48000.0);

    CabModule switched, steady;
    std::vector<float> lastSwitched, lastSteady;
    long position = 0;
    juce::AudioBuffer<float> a (2, cabBlock), b (2, cabBlock);

    const auto play = [&] (double seconds, bool keep)
    {
        for (int done = 0; done < (int) (seconds * 48000.0); done += cabBlock)
        {
            fillBassTone (a, position);
            fillBassTone (b, position);
            position += cabBlock;
            switched.process (a);
            steady.process (b);

            for (int i = 0; keep && i < cabBlock; ++i)
            {
                lastSwitched.push_back (a.getSample (0, i));
                lastSteady.push_back (b.getSample (0, i));
            }
        }
    };

    for (auto* cab : { &switched, &steady })
    {
        cab->prepare (makeSpec (48000.0, cabBlock));
        cab->setMix (1.0f);
        cab->setType (row.to);

        if (custom)
        {
            ASSERT_TRUE (cab->loadCustomImpulse (file));
            cab->setType (CabModule::customType);
            ASSERT_TRUE (module_testing::processUntil (*cab, 2, cabBlock, [cab] { return cab->getCustomImpulseSize() > 100; }));
            cab->setType (row.to);
        }
    }

    // The file is in place in both before the tone starts (its own crossfade is JUCE's).
    play (0.2, false);
    switched.setType (row.from);

    if (row.silentBefore)
        switched.setMix (0.0f);

    play (0.4, false);
    switched.setType (row.to);
    switched.setMix (1.0f);
    play (0.3, true);
    EXPECT_FALSE (switched.isSwitching());

    // The last 100 ms.
    double difference = 0.0, energy = 0.0;

    for (auto i = lastSwitched.size() - 4800; i < lastSwitched.size(); ++i)
    {
        difference += juce::square ((double) lastSwitched[i] - lastSteady[i]);
        energy += juce::square ((double) lastSteady[i]);
    }

    EXPECT_LT (difference, energy * 1.0e-10) << "the difference, relative to the output: "
                                               << 10.0 * std::log10 (difference / energy + 1.0e-30) << " dB";
}

INSTANTIATE_TEST_SUITE_P (Rows, CabSwitch, ::testing::Values (
    CabSwitchCase { "modern_to_punchy", 0, 2, false },
    CabSwitchCase { "clean_studio_to_vintage", 4, 1, false },
    CabSwitchCase { "dark_di_to_custom", 3, CabModule::customType, false },
    CabSwitchCase { "custom_to_modern", CabModule::customType, 0, false },
    CabSwitchCase { "punchy_back_after_a_silent_mix", 2, 2, true },
    CabSwitchCase { "custom_back_after_a_silent_mix", CabModule::customType, CabModule::customType, true }), testing_helpers::RowName());
