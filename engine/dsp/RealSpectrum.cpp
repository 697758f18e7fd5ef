#include "engine/dsp/RealSpectrum.h"
#include "engine/dsp/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The butterflies of one length over split complex arrays of n points,
    with the twiddles of each length contiguous (length L at L / 2 - 1). In
    time (bit-reversed order in) the second half of each group is turned by
    the twiddles before it is added to and taken from the first; in
    frequency (natural order in) the halves' sums stay in the first half and
    their differences, turned by the twiddles, go to the second. */
template <bool inTime>
inline __attribute__ ((always_inline)) void butterfliesOfLength (float* __restrict r, float* __restrict i, int n, int length,
                                                                const float* __restrict cosines, const float* __restrict sines) noexcept
{
    const auto middle = length / 2;
    const auto* __restrict wr = cosines + middle - 1;
    const auto* __restrict wi = sines + middle - 1;

    for (int start = 0; start < n; start += length)
    {
        auto* __restrict ra = r + start;
        auto* __restrict ia = i + start;
        auto* __restrict rb = r + start + middle;
        auto* __restrict ib = i + start + middle;

        for (int j = 0; j < middle; ++j)
        {
            if constexpr (inTime)
            {
                const auto tr = rb[j] * wr[j] - ib[j] * wi[j];
                const auto ti = rb[j] * wi[j] + ib[j] * wr[j];
                rb[j] = ra[j] - tr;
                ib[j] = ia[j] - ti;
                ra[j] += tr;
                ia[j] += ti;
            }
            else
            {
                const auto dr = ra[j] - rb[j];
                const auto di = ia[j] - ib[j];
                ra[j] += rb[j];
                ia[j] += ib[j];
                rb[j] = dr * wr[j] - di * wi[j];
                ib[j] = dr * wi[j] + di * wr[j];
            }
        }
    }
}

/** The decimation-in-time butterflies of length firstLength, 2 firstLength,
    ... half. GCC builds an AVX2 copy of these and the next loops beside
    the plain ones and picks it at load time on processors that have them. */
VELMORA_AVX2_CLONES
void butterflies (float* __restrict r, float* __restrict i, int half, int firstLength,
                  const float* __restrict cosines, const float* __restrict sines) noexcept
{
    for (int length = firstLength; length <= half; length *= 2)
        butterfliesOfLength<true> (r, i, half, length, cosines, sines);
}

/** The decimation-in-frequency butterflies of length n, n / 2, ... 8. */
VELMORA_AVX2_CLONES
void butterfliesInFrequency (float* __restrict r, float* __restrict i, int n,
                             const float* __restrict cosines, const float* __restrict sines) noexcept
{
    for (int length = n; length >= 8; length /= 2)
        butterfliesOfLength<false> (r, i, n, length, cosines, sines);
}

/** Both ways, the butterflies of lengths 4 and 2 over each group of four
    points, whose twiddles are 1 and -i: additions only. In frequency
    (stride 2) the length 4 comes first, pairing points 0 and 2, 1 and 3
    (natural order in, bit-reversed out); in time (stride 1) the length 2,
    pairing 0 and 1, 2 and 3 (bit-reversed in, natural out). */
template <int stride>
void fourPoints (float* __restrict r, float* __restrict i, int n) noexcept
{
    constexpr int other = 3 - stride;

    for (int g = 0; g < n; g += 4)
    {
        const auto s0r = r[g] + r[g + stride], s0i = i[g] + i[g + stride];
        const auto d0r = r[g] - r[g + stride], d0i = i[g] - i[g + stride];
        const auto s1r = r[g + other] + r[g + 3], s1i = i[g + other] + i[g + 3];
        const auto d1r = i[g + other] - i[g + 3], d1i = r[g + 3] - r[g + other]; // their difference times -i
        r[g] = s0r + s1r;
        i[g] = s0i + s1i;
        r[g + other] = s0r - s1r;
        i[g + other] = s0i - s1i;
        r[g + stride] = d0r + d1r;
        i[g + stride] = d0i + d1i;
        r[g + 3] = d0r - d1r;
        i[g + 3] = d0i - d1i;
    }
}
} // namespace

RealSpectrum::RealSpectrum (int order)
    : size (1 << order), half (size / 2)
{
    const auto fullTurn = juce::MathConstants<double>::twoPi;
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

    for (int length = 2; length <= half; length *= 2)
        for (int j = 0; j < length / 2; ++j)
        {
            cosines.push_back ((float) std::cos (fullTurn * j / length));
            sines.push_back ((float) -std::sin (fullTurn * j / length));
        }

    for (int k = 0; k <= half; ++k)
    {
        unpackCos.push_back ((float) std::cos (fullTurn * k / size));
        unpackSin.push_back ((float) -std::sin (fullTurn * k / size));
    }

    re.resize ((size_t) half);
    im.resize ((size_t) half);
}

void RealSpectrum::magnitudes (const float* frame, float* out) noexcept
{
    auto* __restrict r = re.data();
    auto* __restrict i = im.data();

    for (int n = 0; n < half; ++n)
    {
        const auto from = bitReversed[(size_t) n];
        r[n] = frame[2 * from];
        i[n] = frame[2 * from + 1];
    }

    // Butterflies of length 2 (no twiddle), then 4, 8, ... half, with the
    // twiddles of each length laid out contiguously so the loop over j runs
    // on vectors.
    if (half >= 2)
        for (int a = 0; a < half; a += 2)
        {
            const auto tr = r[a + 1], ti = i[a + 1];
            r[a + 1] = r[a] - tr;
            i[a + 1] = i[a] - ti;
            r[a] += tr;
            i[a] += ti;
        }

    butterflies (r, i, half, 4, cosines.data(), sines.data());

    // Z is the transform of z[n] = x[2n] + i x[2n+1]. With Zc = conj (Z[half - k]):
    // even part E = (Z[k] + Zc) / 2, odd part O = (Z[k] - Zc) / 2i, X[k] = E + W^k O.
    for (int k = 0; k <= half; ++k)
    {
        const auto p = k < half ? k : 0;
        const auto q = k > 0 ? half - k : 0;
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

void RealSpectrum::transformComplex (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    std::copy (inRe, inRe + half, outRe);
    std::copy (inIm, inIm + half, outIm);
    butterfliesInFrequency (outRe, outIm, half, cosines.data(), sines.data());
    fourPoints<2> (outRe, outIm, half);
}

void RealSpectrum::inverseComplex (const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept
{
    // The forward transform in time with real and imaginary parts exchanged
    // on both sides: swap (DFT (swap (x))) = n IDFT (x).
    std::copy (inRe, inRe + half, outRe);
    std::copy (inIm, inIm + half, outIm);
    fourPoints<1> (outIm, outRe, half);
    butterflies (outIm, outRe, half, 8, cosines.data(), sines.data());
}
