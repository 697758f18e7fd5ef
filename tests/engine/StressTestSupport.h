#pragma once

#include "engine/state/ParameterLayout.h"
#include "tests/OutputBound.h"
#include "tests/TestHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

/** Shared pieces of the real-time safety, sweep and long-run tests: a host
    that plays a signal through the processor in blocks of any size, parameter
    automation as a host does it, and robust timing. */
namespace stress_testing
{
inline constexpr int numEngines = 5;
inline constexpr const char* engineNames[numEngines] { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };
inline constexpr const char* modeNames[3] { "LIVE", "SYNTH", "HYBRID" };

using output_bound::runawayLevel;

/** Every bass recording end to end (mono), scaled so that its peak is full
    scale, and resampled by linear interpolation to 'sampleRate'. */
inline juce::AudioBuffer<float> fullScaleBassLine (double sampleRate)
{
    const char* names[] { "e1_finger.wav", "a1_finger.wav", "d2_pick.wav", "g1_pick.wav",
                          "a2_finger.wav", "d3_pick.wav", "e2_fretless.wav", "g3_finger.wav" };
    std::vector<float> joined;
    double fileRate = 44100.0;

    for (auto* name : names)
    {
        auto recording = testing_helpers::readBassRecording (name, fileRate);

        for (int i = 0; i < recording.getNumSamples(); ++i)
            joined.push_back (recording.getSample (0, i));
    }

    if (joined.empty())
        return {};

    auto loudest = 0.0f;
    for (auto x : joined)
        loudest = std::max (loudest, std::abs (x));

    const auto ratio = fileRate / sampleRate;
    const auto length = (int) ((double) (joined.size() - 1) / ratio);
    juce::AudioBuffer<float> line (1, length);

    for (int i = 0; i < length; ++i)
    {
        const auto position = i * ratio;
        const auto index = (size_t) position;
        const auto fraction = (float) (position - (double) index);
        const auto next = std::min (index + 1, joined.size() - 1);
        line.setSample (0, i, (joined[index] + (joined[next] - joined[index]) * fraction) / loudest);
    }

    return line;
}

/** Plays a mono signal in a loop into both channels of host blocks of any
    length up to 'capacity' and hands each block to the processor. */
class HostPlayer
{
public:
    HostPlayer (TovakAudioProcessor& p, juce::AudioBuffer<float> source, int capacity)
        : processor (p), signal (std::move (source)), storage (2, capacity)
    {
        midi.ensureSize (4096);
    }

    /** The next 'numSamples' of the signal (silence when 'silent'). */
    juce::AudioBuffer<float>& fill (int numSamples, bool silent = false)
    {
        view.setDataToReferTo (storage.getArrayOfWritePointers(), 2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = silent || signal.getNumSamples() == 0 ? 0.0f : signal.getSample (0, position);
            view.setSample (0, i, x);
            view.setSample (1, i, x);

            if (signal.getNumSamples() > 0)
                position = (position + 1) % signal.getNumSamples();
        }

        return view;
    }

    /** One block through processBlock; returns the block's duration in microseconds. */
    double process (juce::AudioBuffer<float>& block)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        const auto end = std::chrono::steady_clock::now();
        midi.clear();
        return std::chrono::duration<double, std::micro> (end - start).count();
    }

    juce::MidiBuffer midi;

private:
    TovakAudioProcessor& processor;
    juce::AudioBuffer<float> signal;
    juce::AudioBuffer<float> storage;
    juce::AudioBuffer<float> view;
    int position = 0;
};

inline bool isSwitch (const ParameterSpec& spec)
{
    return spec.kind == ParameterKind::toggle;
}

/** Moves every parameter for which 'include' holds to a normalised value,
    one host automation event each. */
template <typename Include, typename Value>
void automate (TovakAudioProcessor& processor, Include&& include, Value&& normalisedValue)
{
    for (auto& spec : parameterTable())
        if (include (spec))
            if (auto* parameter = processor.getValueTreeState().getParameter (spec.id))
                parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue (spec)));
}

inline void setEveryParameterTo (TovakAudioProcessor& processor, float normalisedValue)
{
    automate (processor, [] (const ParameterSpec&) { return true; }, [normalisedValue] (const ParameterSpec&) { return normalisedValue; });
}

inline void randomiseEveryParameter (TovakAudioProcessor& processor, juce::Random& random)
{
    automate (processor, [] (const ParameterSpec&) { return true; }, [&random] (const ParameterSpec&) { return random.nextFloat(); });
}

/** Every module switched on with its mix at 'mix'. */
inline void allModulesOn (TovakAudioProcessor& processor, float mix = 1.0f)
{
    for (auto& spec : parameterTable())
    {
        const juce::String id (spec.id);

        if (isSwitch (spec))
            testing_helpers::setRaw (processor, id, 1.0f);
        else if (id.endsWith ("Mix"))
            testing_helpers::setRaw (processor, id, mix);
    }
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace stress_testing
