#include "RealSpectrum.h"

#include <cmath>

RealSpectrum::RealSpectrum (int order)
    : size (1 << order), half (size / 2)
{
    const auto twoPi = 6.283185307179586476925;
    auto bits = 0;

    while ((1 << bits) < half)
        ++bits;

    bitReversed.resize ((size_t) half);

    for (int i = 0; i < half; ++i)
    {
        auto reversed = 0;

        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);

        bitReversed[(size_t) i] = reversed;
    }

    for (int j = 0; j < half / 2; ++j)
    {
        cosines.push_back ((float) std::cos (twoPi * j / half));
        sines.push_back ((float) -std::sin (twoPi * j / half));
    }

    for (int k = 0; k <= half; ++k)
    {
        unpackCos.push_back ((float) std::cos (twoPi * k / size));
        unpackSin.push_back ((float) -std::sin (twoPi * k / size));
    }

    re.resize ((size_t) half);
    im.resize ((size_t) half);
}

void RealSpectrum::magnitudes (const float* frame, float* out) noexcept
{
    auto* r = re.data();
    auto* i = im.data();

    for (int n = 0; n < half; ++n)
    {
        const auto from = bitReversed[(size_t) n];
        r[n] = frame[2 * from];
        i[n] = frame[2 * from + 1];
    }

    // Butterflies of length 2, 4, ... half; the twiddle of point j in a
    // length is exp (-2 pi i j / length) = table entry j x (half / length).
    for (int length = 2; length <= half; length *= 2)
    {
        const auto middle = length / 2;
        const auto stride = half / length;

        for (int start = 0; start < half; start += length)
        {
            for (int j = 0; j < middle; ++j)
            {
                const auto wr = cosines[(size_t) (j * stride)];
                const auto wi = sines[(size_t) (j * stride)];
                const auto a = start + j;
                const auto b = a + middle;
                const auto tr = r[b] * wr - i[b] * wi;
                const auto ti = r[b] * wi + i[b] * wr;
                r[b] = r[a] - tr;
                i[b] = i[a] - ti;
                r[a] += tr;
                i[a] += ti;
            }
        }
    }

    // Z is the transform of z[n] = x[2n] + i x[2n+1]. With Zc = conj (Z[half - k]):
    // even part E = (Z[k] + Zc) / 2, odd part O = (Z[k] - Zc) / 2i, X[k] = E + W^k O.
    for (int k = 0; k <= half; ++k)
    {
        const auto p = k % half;
        const auto q = (half - k) % half;
        const auto er = 0.5f * (r[p] + r[q]);
        const auto ei = 0.5f * (i[p] - i[q]);
        const auto or_ = 0.5f * (i[p] + i[q]);
        const auto oi = -0.5f * (r[p] - r[q]);
        const auto wr = unpackCos[(size_t) k];
        const auto wi = unpackSin[(size_t) k];
        const auto xr = er + or_ * wr - oi * wi;
        const auto xi = ei + or_ * wi + oi * wr;
        out[k] = std::sqrt (xr * xr + xi * xi);
    }
}
