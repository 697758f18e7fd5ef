/*
 * Picks the voice to steal for a new note and renders the sounding voices in chunks, without
 * growing any container on the audio thread. The steal search gathers the voices that can play the
 * sound into a fixed array, marks the lowest and highest held notes as protected, sorts them
 * oldest first and takes the first match of a sequence of rules. Rendering prepares each sounding
 * voice's block, then for each chunk renders every tone, low-passes the voices side by side, and
 * adds them to the buffer in order.
 */
#include "engine/synth/VaskSynthesiser.h"
#include "engine/synth/VaskVoice.h"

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
        // Voices past maxVoices are skipped, so the fixed array never overflows.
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
    // Sorting oldest first makes each later find_if return the oldest voice that matches.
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

    // A voice already on the same note is reused before any other, even a protected one.
    if (auto* voice = firstWhere ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = firstWhere ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    // With held notes 36, 40 and 43, 36 is low and 43 is top, so 40 goes when no voice is released
    // or has its key up.
    if (auto* voice = firstWhere (unprotected))
        return voice;

    // Only protected voices are left: the higher one goes, the bass note stays.
    return top != nullptr ? top : low;
}

void VaskSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    std::array<VaskVoice*, maxVoices> sounding {};
    int numSounding = 0;

    for (auto* voice : voices)
    {
        auto* vaskVoice = dynamic_cast<VaskVoice*> (voice);

        // Any voice that is not a VaskVoice, or one past maxVoices, sends the whole block to
        // JUCE's per-voice rendering.
        if (vaskVoice == nullptr || numSounding == maxVoices)
        {
            juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
            return;
        }

        // A negative note means the voice is idle and is left out.
        if (vaskVoice->getCurrentlyPlayingNote() >= 0)
        {
            vaskVoice->beginBlock();
            sounding[(size_t) numSounding++] = vaskVoice;
        }
    }

    for (int done = 0; done < numSamples && numSounding > 0;)
    {
        // A block of 150 samples runs as chunks of 64, 64 and 22.
        const auto length = juce::jmin (VaskVoice::chunkLength, numSamples - done);
        std::array<int, maxVoices> counts {};
        std::array<VaskVoice*, maxVoices> together {};
        int numTogether = 0;

        // A voice whose note ends inside the chunk is filtered alone, up to its end.
        for (int v = 0; v < numSounding; ++v)
        {
            auto* voice = sounding[(size_t) v];
            counts[(size_t) v] = voice->renderTone (length);

            // A voice whose note ends may have fewer samples than the chunk, so it cannot share
            // the lanes, which filter the full length.
            if (voice->chunkEndsTheNote())
                voice->filterChunk (counts[(size_t) v]);
            else
                together[(size_t) numTogether++] = voice;
        }

        // One voice alone skips the lane setup.
        if (numTogether == 1)
            together[0]->filterChunk (length);
        else
            VaskVoice::filterChunks (together.data(), numTogether, length);

        // Added in the voices' order, as rendering them one by one would.
        int kept = 0;

        for (int v = 0; v < numSounding; ++v)
        {
            auto* voice = sounding[(size_t) v];
            voice->addChunk (buffer, startSample + done, counts[(size_t) v]);

            // A voice whose note has ended is freed and dropped, so later chunks no longer render
            // it.
            if (voice->chunkEndsTheNote())
                voice->endChunk();
            else
                sounding[(size_t) kept++] = voice;
        }

        numSounding = kept;
        done += length;
    }
}
