#pragma once

#include <vector>

/** Magnitudes of the discrete Fourier transform of a real frame (2^order
    samples), without scaling: |X[k]| for k = 0 .. size / 2.

    The frame is read as half as many complex points (even samples real, odd
    ones imaginary), transformed by an iterative radix-2 FFT over split real
    and imaginary arrays, and unpacked into the spectrum of the real frame:
    about a quarter of the work of a complex transform of the whole frame.
    The tables are made by the constructor; magnitudes() neither allocates
    nor locks. */
class RealSpectrum
{
public:
    explicit RealSpectrum (int order);

    int getSize() const noexcept { return size; }

    /** Reads size samples from frame and writes size / 2 + 1 magnitudes to out. */
    void magnitudes (const float* frame, float* out) noexcept;

private:
    int size;
    int half;
    std::vector<int> bitReversed;              // of the half-size indices
    std::vector<float> cosines, sines;         // per butterfly length L: exp (-2 pi i j / L), j < L / 2, at L / 2 - 1 + j
    std::vector<float> unpackCos, unpackSin;   // exp (-2 pi i k / size), k <= half
    std::vector<float> re, im;
};
