#include "tests/engine/processor/PitchMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// Measures the tracker on every note from B0 to G3 of the seven General MIDI
// bass programs, against a plain YIN on the same audio. Not a check: it prints
// figures. Render the notes, then run the disabled test:
//
//   python3 tests/data/render_bass_notes.py --all /tmp/bass_notes
//   export VELMORA_PITCH_NOTES=/tmp/bass_notes
//   build/tests/velmora_engine_tests --gtest_also_run_disabled_tests --gtest_filter='PitchAccuracy.*'
//
// Frames are 512 input samples apart (11.6 ms at 44.1 kHz). A frame is voiced
// from 150 ms after the onset (the ring of 93 ms, one hop and one confirmation
// at the default tracking: the earliest the tracker can answer) to the end of
// the file (the notes are held throughout). Raw pitch accuracy is the
// fraction of voiced frames within 50 cents of the note. Latency is the time
// from the onset to the first published value within 50 cents.
namespace
{
using pitch_measure::centsOff;
using pitch_measure::noteFrequency;

constexpr int frameLength = 512;
constexpr int trackerBlock = 64;
constexpr double voicedFromSeconds = 0.150;

/** de Cheveigné and Kawahara's YIN (difference function, cumulative mean
    normalisation, absolute threshold 0.1, parabolic interpolation) on a copy
    decimated by four, 28..420 Hz, with the window ending at each frame. */
std::vector<float> yinPitches (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr int decimation = 4;
    const auto rate = sampleRate / decimation;
    const auto minLag = (int) std::floor (rate / 420.0);
    const auto maxLag = (int) std::ceil (rate / 28.0);
    const auto window = maxLag;

    std::vector<double> x ((size_t) (audio.getNumSamples() / decimation));

    for (size_t i = 0; i < x.size(); ++i)
        for (int k = 0; k < decimation; ++k)
            x[i] += audio.getSample (0, (int) i * decimation + k) / decimation;

    std::vector<double> d ((size_t) maxLag + 2), normalised ((size_t) maxLag + 2);
    std::vector<float> pitches;

    for (int end = frameLength; end <= audio.getNumSamples(); end += frameLength)
    {
        const auto last = end / decimation;
        const auto first = last - window - maxLag - 1;

        if (first < 0)
        {
            pitches.push_back (0.0f);
            continue;
        }

        double running = 0.0;
        normalised[0] = 1.0;

        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            double sum = 0.0;

            for (int j = first; j < first + window; ++j)
            {
                const auto diff = x[(size_t) j] - x[(size_t) (j + lag)];
                sum += diff * diff;
            }

            d[(size_t) lag] = sum;
            running += sum;
            normalised[(size_t) lag] = running > 0.0 ? sum * lag / running : 1.0;
        }

        auto chosen = -1;

        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            if (normalised[(size_t) lag] < 0.1)
            {
                while (lag + 1 <= maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                    ++lag;

                chosen = lag;
                break;
            }
        }

        if (chosen < 0)
            chosen = (int) (std::min_element (normalised.begin() + minLag, normalised.begin() + maxLag + 1) - normalised.begin());

        const auto y0 = normalised[(size_t) chosen - 1], y1 = normalised[(size_t) chosen], y2 = normalised[(size_t) chosen + 1];
        const auto curvature = y0 - 2.0 * y1 + y2;
        const auto delta = std::abs (curvature) > 1.0e-12 ? std::clamp (0.5 * (y0 - y2) / curvature, -0.5, 0.5) : 0.0;
        pitches.push_back ((float) (rate / (chosen + delta)));
    }

    return pitches;
}

/** The tracker's published value at the end of every frame, from its value after every block. */
std::vector<float> framesOf (const std::vector<float>& perBlock)
{
    std::vector<float> pitches;

    for (size_t i = frameLength / trackerBlock - 1; i < perBlock.size(); i += frameLength / trackerBlock)
        pitches.push_back (perBlock[i]);

    return pitches;
}

int onsetSample (const juce::AudioBuffer<float>& audio)
{
    const auto peak = audio.getMagnitude (0, 0, audio.getNumSamples());

    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > 0.01f * peak)
            return i;

    return 0;
}

struct Score
{
    int voiced = 0, correct = 0;
    void add (const Score& other) { voiced += other.voiced; correct += other.correct; }
    double accuracy() const { return voiced > 0 ? (double) correct / voiced : 0.0; }
};

Score score (const std::vector<float>& pitches, double frequency, int onset, double sampleRate)
{
    Score s;

    for (size_t i = 0; i < pitches.size(); ++i)
    {
        const auto time = ((double) (i + 1) * frameLength - onset) / sampleRate;

        if (time >= voicedFromSeconds)
        {
            ++s.voiced;
            s.correct += centsOff (pitches[i], frequency) < 50.0 ? 1 : 0;
        }
    }

    return s;
}

/** Seconds from the onset to the first published value within 50 cents (per tracker block), or -1. */
double latency (const std::vector<float>& perBlock, double frequency, int onset, double sampleRate)
{
    for (size_t i = 0; i < perBlock.size(); ++i)
        if (centsOff (perBlock[i], frequency) < 50.0)
            return ((double) (i + 1) * trackerBlock - onset) / sampleRate;

    return -1.0;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1.0, std::floor (fraction * (double) values.size()))];
}

TEST (PitchAccuracy, DISABLED_RenderedBassPrograms)
{
    const auto* folderName = std::getenv ("VELMORA_PITCH_NOTES");

    if (folderName == nullptr)
        GTEST_SKIP() << "set VELMORA_PITCH_NOTES to a folder rendered by render_bass_notes.py --all";

    const juce::File folder (folderName);
    const char* programs[] { "acoustic", "finger", "pick", "fretless", "slap", "slap2", "synth" };
    const char* names[] { "c", "cs", "d", "ds", "e", "f", "fs", "g", "gs", "a", "as", "b" };
    std::vector<double> allLatencies;
    int allMissing = 0;

    for (const auto* program : programs)
    {
        Score tracker, trackerFast, yin;
        std::vector<double> latencies;
        int missing = 0, firstWrong = 0;

        for (int note = 23; note <= 55; ++note)
        {
            const auto fileName = juce::String (names[note % 12]) + juce::String (note / 12 - 1) + "_" + program + ".wav";
            double sampleRate = 0.0;
            const auto audio = testing_helpers::readWavFile (folder.getChildFile (fileName), sampleRate);
            ASSERT_GT (audio.getNumSamples(), 0) << fileName;

            const auto frequency = noteFrequency (note);
            const auto onset = onsetSample (audio);
            const auto perBlock = pitch_measure::publishedPitches (audio, sampleRate, trackerBlock, 0.68f);
            const auto frames = framesOf (perBlock);

            const auto own = score (frames, frequency, onset, sampleRate);
            const auto fast = score (framesOf (pitch_measure::publishedPitches (audio, sampleRate, trackerBlock, 0.0f)), frequency, onset, sampleRate);
            const auto reference = score (yinPitches (audio, sampleRate), frequency, onset, sampleRate);

            tracker.add (own);
            trackerFast.add (fast);
            yin.add (reference);

            const auto seconds = latency (perBlock, frequency, onset, sampleRate);
            const auto firstPublished = std::find_if (perBlock.begin(), perBlock.end(), [] (float p) { return p > 0.0f; });

            if (firstPublished != perBlock.end() && centsOff (*firstPublished, frequency) >= 50.0)
            {
                ++firstWrong;
                std::cout << "  " << fileName << ": first published " << juce::String (*firstPublished, 2) << " Hz for "
                          << juce::String (frequency, 2) << " Hz, right after " << juce::String (1000.0 * seconds, 1) << " ms" << std::endl;
            }

            if (seconds < 0.0)
                ++missing;
            else
                latencies.push_back (seconds);

            if (own.accuracy() < 0.9)
                std::cout << "  " << fileName << ": accuracy " << juce::String (own.accuracy(), 3) << ", last published "
                          << juce::String (frames.back(), 2) << " Hz for " << juce::String (frequency, 2) << " Hz" << std::endl;
        }

        std::cout << "[ accuracy ] " << program << ": tracker " << juce::String (tracker.accuracy(), 3) << " (tracking 0: "
                  << juce::String (trackerFast.accuracy(), 3) << "), YIN " << juce::String (yin.accuracy(), 3)
                  << "; latency median " << juce::String (1000.0 * percentile (latencies, 0.5), 1) << " ms, 90th "
                  << juce::String (1000.0 * percentile (latencies, 0.9), 1) << " ms, never right " << missing << ", first published wrong " << firstWrong << std::endl;

        allLatencies.insert (allLatencies.end(), latencies.begin(), latencies.end());
        allMissing += missing;
    }

    std::cout << "[ latency ] all notes: median " << juce::String (1000.0 * percentile (allLatencies, 0.5), 1) << " ms, 90th "
              << juce::String (1000.0 * percentile (allLatencies, 0.9), 1) << " ms, never right " << allMissing << std::endl;
}
} // namespace
