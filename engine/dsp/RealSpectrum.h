#pragma once

#include <vector>

/** Magnitudes of the discrete Fourier transform of a real frame (2^order
    samples), without scaling: |X[k]| for k = 0 .. size / 2.

    The frame is read as half as many complex points (even samples real, odd
    ones imaginary), transformed by an iterative radix-2 FFT over split real
    and imaginary arrays, and unpacked into the spectrum of the real frame:
    about a quarter of the work of a complex transform of the whole frame.
    The complex transform of size / 2 points is offered on its own too, both
    ways, for products of spectra (fast convolution): its spectra keep the
    FFT's bit-reversed bin order, which saves the reordering. The tables are
    made by the constructor; no other member allocates or locks. */
class RealSpectrum
{
public:
    explicit RealSpectrum (int order);

    int getSize() const noexcept { return size; }

    /** Reads size samples from frame and writes size / 2 + 1 magnitudes to out. */
    void magnitudes (const float* frame, float* out) noexcept;

    /** The discrete Fourier transform of size / 2 complex points (size at
        least 8), without scaling: X[k] = sum of x[n] exp (-2 pi i k n / (size / 2)),
        bin k written at the bit reversal of k. Reads inRe / inIm and writes
        outRe / outIm, which must not overlap them. */
    void transformComplex (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

    /** The inverse of transformComplex() without its 1 / (size / 2): reads
        bins in bit-reversed order, writes the points in natural order. */
    void inverseComplex (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;

private:
    int size;
    int half;
    std::vector<int> bitReversed;              // of the half-size indices
    std::vector<float> cosines, sines;         // per butterfly length L: exp (-2 pi i j / L), j < L / 2, at L / 2 - 1 + j
    std::vector<float> unpackCos, unpackSin;   // exp (-2 pi i k / size), k <= half
    std::vector<float> re, im;
};
