#pragma once

#include <array>
#include <vector>

/** Direct convolution of up to two channels with one short impulse (a few
    hundred taps), without latency. For such lengths a direct FIR costs less
    per sample than a partitioned FFT convolution, at any block length.

    Each channel keeps its input in a line long enough for the impulse and a
    run of samples; outputs are computed thirty-two at a time where the run
    has them, then eight at a time, as vector sums. */
class ImpulseFir
{
public:
    static constexpr int maxChannels = 2;

    /** Installs an impulse and clears the history. Allocates: call before the
        audio runs, never on the audio thread. */
    void setImpulse (const float* impulse, int length);

    /** Clears the history of both channels. */
    void reset() noexcept;

    /** Length of the installed impulse in samples (0 before one is installed). */
    int getLength() const noexcept { return length; }

    /** Convolves the first numSamples of up to two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    static constexpr int lanes = 8;
    static constexpr int run = 1024;

    void processRun (int channel, float* samples, int numSamples) noexcept;

    int length = 0;
    int taps = 0;      // length rounded up to a multiple of lanes
    int position = 0;  // where the next input sample goes, the same for both channels
    std::vector<float> reversed; // the impulse backwards, zeros first
    std::array<std::vector<float>, maxChannels> lines;
};
