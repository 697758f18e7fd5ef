#include "VaskSynthesiser.h"

#include <algorithm>

juce::SynthesiserVoice* VaskSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                          int, int midiNoteNumber) const
{
    // The lowest and the highest held notes are protected unless nothing else
    // is left; released notes are not protected.
    std::array<juce::SynthesiserVoice*, maxVoices> usable {};
    size_t numUsable = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (numUsable == usable.size() || ! voice->canPlaySound (soundToPlay))
            continue;

        usable[numUsable++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // Oldest first.
    const auto end = usable.begin() + (std::ptrdiff_t) numUsable;
    std::sort (usable.begin(), end, [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) {
        return a->wasStartedBefore (*b);
    });

    // With a single held note it is the one kept.
    if (top == low)
        top = nullptr;

    const auto firstWhere = [&] (auto&& predicate) -> juce::SynthesiserVoice* {
        const auto found = std::find_if (usable.begin(), end, predicate);
        return found != end ? *found : nullptr;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    if (auto* voice = firstWhere ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = firstWhere (unprotected))
        return voice;

    // Only protected voices are left: the higher one goes, the bass note stays.
    return top != nullptr ? top : low;
}
