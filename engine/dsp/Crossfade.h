#pragma once

#include <algorithm>

/** A crossfade of fixed length from one sound to another. The new sound's
    weight rises from 0 to 1 along the curve 3t^2 - 2t^3, which leaves 0 and
    reaches 1 without a corner; the old sound takes the rest. */
class Crossfade
{
public:
    /** The fade lasts 'seconds' at a sample rate (at least one sample). */
    void prepare (double sampleRate, double seconds) noexcept
    {
        step = (float) (1.0 / std::max (1.0, sampleRate * seconds));
        position = 1.0f;
    }

    /** Starts a fade from its beginning. */
    void start() noexcept { position = 0.0f; }

    /** Ends a fade at once: the new sound alone. */
    void skip() noexcept { position = 1.0f; }

    /** True while a fade runs. */
    bool isActive() const noexcept { return position < 1.0f; }

    /** The new sound's weight at each of the next numSamples samples, and
        moves the fade on by them. */
    void advance (float* weights, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            position = std::min (position + step, 1.0f);
            weights[i] = position * position * (3.0f - 2.0f * position);
        }
    }

    /** The new sound's weight now. */
    float getWeight() const noexcept { return position * position * (3.0f - 2.0f * position); }

private:
    float step = 1.0f;
    float position = 1.0f;
};
