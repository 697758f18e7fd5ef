#pragma once

#include "engine/dsp/RealSpectrum.h"

#include <array>
#include <vector>

/** Convolution of up to two channels with one short impulse (a few hundred
    to a few thousand taps), without latency, at an even cost per block.

    The first blockLength taps run as a direct FIR: each channel keeps its
    input in a line long enough for them and a run of samples, and outputs are
    computed thirty-two at a time where the run has them, then eight at a
    time, as vector sums. The rest of the impulse runs as a uniformly
    partitioned FFT convolution (overlap-save) in partitions of blockLength:
    the two channels travel together as the real and imaginary parts of one
    complex signal, which a real impulse keeps apart, so one complex transform
    of 2 x blockLength points each way serves both. Each time blockLength
    input samples are complete, their spectrum joins a delay line of spectra,
    and the sum of its products with the partitions' spectra, transformed
    back, gives the later taps' share of the next blockLength outputs: the
    direct head covers exactly the delay this needs, whatever the host's block
    length. */
class ImpulseFir
{
public:
    static constexpr int maxChannels = 2;
    /** Taps of the direct head, and the length of the FFT partitions. */
    static constexpr int blockLength = 64;

    ImpulseFir();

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
    static constexpr int fftPoints = 2 * blockLength;

    void processRun (int channel, float* samples, int numSamples) noexcept;
    void convolvePartitions() noexcept;

    int length = 0;
    int taps = 0;      // direct taps: the head's length rounded up to a multiple of lanes
    int position = 0;  // where the next input sample goes, the same for both channels
    std::vector<float> reversed; // the head backwards, zeros first
    std::array<std::vector<float>, maxChannels> lines;

    // The partitions after the head; none when the impulse fits in the head.
    RealSpectrum fft;
    int partitions = 0;
    int filled = 0;    // input samples of the current partition block received
    int newest = 0;    // slot of the newest input spectrum in the delay line
    std::vector<float> impulseRe, impulseIm; // partitions x fftPoints, scaled by 1 / fftPoints
    std::vector<float> inputRe, inputIm;     // the delay line: partitions x fftPoints
    std::vector<float> frameRe, frameIm;     // the previous input block, then the current one
    std::vector<float> sumRe, sumIm;         // fftPoints
    std::vector<float> tailRe, tailIm;       // fftPoints; the second half is added to the current block
};
