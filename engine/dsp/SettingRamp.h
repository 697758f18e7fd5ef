#pragma once

#include "engine/dsp/FloatCompare.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

/** Settings that glide from block to block as a one-pole, moved by a factor
    of the way each block, and land on their target once within a
    ten-thousandth of it (at most 1e-4 of a mix: -80 dB): a held setting comes
    to rest, and its block goes back to the loops of fixed settings. */
namespace setting_glide
{
/** The share of the way that a one-pole with time constant 'seconds' moves
    in numSamples at a sample rate: 1 - exp (-n / max (T fs, 1)). */
inline float factor (int numSamples, double sampleRate, double seconds) noexcept
{
    return 1.0f - (float) std::exp (-numSamples / std::max (sampleRate * seconds, 1.0));
}

/** The factor of a time constant for a block length, worked out again only
    when the length or the rate changes (hosts mostly keep both). */
class Factor
{
public:
    explicit Factor (double timeConstantSeconds) noexcept : seconds (timeConstantSeconds) {}

    float operator() (int numSamples, double sampleRate) noexcept
    {
        if (numSamples != lastLength || ! float_compare::exactlyEqual (sampleRate, lastRate))
        {
            lastLength = numSamples;
            lastRate = sampleRate;
            last = factor (numSamples, sampleRate, seconds);
        }

        return last;
    }

private:
    double seconds;
    int lastLength = -1;
    double lastRate = 0.0;
    float last = 0.0f;
};

/** 'value' moved by 'share' of the way to 'target'. */
inline float toward (float value, float target, float share) noexcept
{
    if (float_compare::exactlyEqual (value, target))
        return target;

    const auto next = value + (target - value) * share;
    return std::abs (target - next) <= 1.0e-4f * std::max (1.0f, std::abs (target)) ? target : next;
}
} // namespace setting_glide

/** A setting that a DSP class is given once per block and moves to across
    that block, sample by sample, from the value it reached at the end of the
    block before: a new value never steps, at a block boundary or inside a
    block. The first value after forget() (a prepare) is taken at once, so
    that nothing fades in when playback starts. */
class SettingRamp
{
public:
    /** The value the next block ends at. */
    void set (float value) noexcept
    {
        target = value;

        if (! started)
            start = value;

        started = true;
    }

    /** Sets the value the next block ends at 'share' of the way from the
        last one to 'value' (setting_glide::toward); the first value after
        forget() is taken whole. */
    void glideToward (float value, float share) noexcept { set (started ? setting_glide::toward (target, value, share) : value); }

    /** The next value is taken at once. */
    void forget() noexcept { started = false; }

    /** True while the next block moves. */
    bool isMoving() const noexcept { return ! float_compare::exactlyEqual (start, target); }

    /** The value before the block's first sample. */
    float getStart() const noexcept { return start; }
    /** The value at the block's last sample. */
    float getTarget() const noexcept { return target; }

    /** The ramp's way through one block, as values: at sample i it is
        start + step x (i + 1). Loops take it by value, where no store can
        touch it. */
    struct Course
    {
        float start, step;

        float at (int index) const noexcept { return start + step * (float) (index + 1); }
    };

    Course course (int numSamples) const noexcept { return { start, stepOver (numSamples) }; }

    /** How far the value moves per sample over a block of numSamples (at least 1). */
    float stepOver (int numSamples) const noexcept { return isMoving() ? (target - start) / (float) std::max (numSamples, 1) : 0.0f; }

    /** True when the block starts and ends at or below 'threshold'. */
    bool staysAtOrBelow (float threshold) const noexcept { return start <= threshold && target <= threshold; }

    /** The block has been processed: the next one starts at the target. */
    void finish() noexcept { start = target; }

    /** True when any of the ramps moves in the next block. */
    static bool anyMoving (std::initializer_list<SettingRamp*> ramps) noexcept
    {
        for (auto* ramp : ramps)
            if (ramp->isMoving())
                return true;

        return false;
    }

    /** Ends the block of every ramp given. */
    static void finishAll (std::initializer_list<SettingRamp*> ramps) noexcept
    {
        for (auto* ramp : ramps)
            ramp->finish();
    }

private:
    float start = 0.0f;
    float target = 0.0f;
    bool started = false;
};

/** Runs 'render' for a block whose settings move (with std::true_type, where
    each sample takes its own values) or hold (std::false_type, where they are
    constants): the held block, nearly every one, keeps the loops of fixed
    settings. */
template <typename Render>
void renderMovingOrHeld (bool moving, Render&& render)
{
    if (moving)
        render (std::true_type {});
    else
        render (std::false_type {});
}

/** A ramp's value at sample 'index' of a block: start + step x (index + 1)
    while it moves, its start where the block holds it. */
template <typename Moving>
float rampValue (Moving, SettingRamp::Course course, int index) noexcept
{
    if constexpr (Moving::value)
        return course.at (index);
    else
        return course.start;
}
