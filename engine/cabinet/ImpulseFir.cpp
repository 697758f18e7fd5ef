#include "engine/cabinet/ImpulseFir.h"
#include "engine/dsp/SlidingDotProducts.h"
#include "engine/dsp/VectorClones.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int lanes = 8;
constexpr int wideLanes = 32;

constexpr int log2Of (int n)
{
    return n > 1 ? 1 + log2Of (n / 2) : 0;
}

/** The sum over partitions j of x[slot (j)] h[j], each a spectrum of n bins
    (a multiple of 16) held as split arrays, partition j's input spectrum at
    slot (j) = (newest - j) mod partitions. Sixteen bins at a time, their sums
    kept in registers across the partitions. An AVX2 copy beside the
    plain one is picked at load time on processors that have them. */
VELMORA_AVX2_CLONES
void sumOfProducts (float* __restrict sumRe, float* __restrict sumIm,
                    const float* __restrict xRe, const float* __restrict xIm,
                    const float* __restrict hRe, const float* __restrict hIm,
                    int n, int partitions, int newest) noexcept
{
    constexpr int width = 16;

    for (int k = 0; k < n; k += width)
    {
        float accRe[width] {}, accIm[width] {};

        for (int j = 0; j < partitions; ++j)
        {
            const auto x = (newest >= j ? newest - j : newest - j + partitions) * n + k;
            const auto h = j * n + k;

            for (int l = 0; l < width; ++l)
            {
                accRe[l] += xRe[x + l] * hRe[h + l] - xIm[x + l] * hIm[h + l];
                accIm[l] += xRe[x + l] * hIm[h + l] + xIm[x + l] * hRe[h + l];
            }
        }

        for (int l = 0; l < width; ++l)
        {
            sumRe[k + l] = accRe[l];
            sumIm[k + l] = accIm[l];
        }
    }
}
} // namespace

// The complex transform of RealSpectrum (order) has 2^order / 2 points.
ImpulseFir::ImpulseFir()
    : fft (log2Of (2 * fftPoints))
{
}

void ImpulseFir::setImpulse (const float* impulse, int newLength)
{
    length = std::max (newLength, 1);
    const auto head = std::min (newLength, blockLength);
    taps = (std::max (head, 1) + lanes - 1) / lanes * lanes;
    reversed.assign ((size_t) taps, 0.0f);

    for (int k = 0; k < head; ++k)
        reversed[(size_t) (taps - 1 - k)] = impulse[k];

    // History of taps - 1 samples, a run of new ones, and room for the last group of eight.
    for (auto& line : lines)
        line.assign ((size_t) (taps - 1 + run + lanes), 0.0f);

    // Partition j holds taps blockLength (j + 1) .. blockLength (j + 2) - 1,
    // zero-padded to fftPoints. The inverse transform's 1 / fftPoints, a
    // power of two, is folded in without rounding.
    partitions = (std::max (newLength - blockLength, 0) + blockLength - 1) / blockLength;
    const auto spectra = (size_t) (partitions * fftPoints);
    impulseRe.assign (spectra, 0.0f);
    impulseIm.assign (spectra, 0.0f);
    inputRe.assign (spectra, 0.0f);
    inputIm.assign (spectra, 0.0f);

    std::vector<float> pointsRe ((size_t) fftPoints), pointsIm ((size_t) fftPoints, 0.0f);

    for (int j = 0; j < partitions; ++j)
    {
        std::fill (pointsRe.begin(), pointsRe.end(), 0.0f);

        for (int k = 0; k < blockLength && blockLength * (j + 1) + k < newLength; ++k)
            pointsRe[(size_t) k] = impulse[blockLength * (j + 1) + k] / (float) fftPoints;

        const auto offset = (size_t) (j * fftPoints);
        fft.transformComplex (pointsRe.data(), pointsIm.data(), impulseRe.data() + offset, impulseIm.data() + offset);
    }

    for (auto* buffer : { &frameRe, &frameIm, &sumRe, &sumIm, &tailRe, &tailIm })
        buffer->assign ((size_t) fftPoints, 0.0f);

    reset();
}

void ImpulseFir::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    for (auto* buffer : { &inputRe, &inputIm, &frameRe, &frameIm, &tailRe, &tailIm })
        std::fill (buffer->begin(), buffer->end(), 0.0f);

    position = taps - 1;
    filled = 0;
    newest = 0;
}

void ImpulseFir::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (taps == 0)
        return;

    numChannels = std::min (numChannels, maxChannels);

    for (int done = 0; done < numSamples;)
    {
        auto count = std::min (numSamples - done, run - (position - (taps - 1)));

        if (partitions > 0)
        {
            count = std::min (count, blockLength - filled);
            float* frames[maxChannels] { frameRe.data() + blockLength + filled, frameIm.data() + blockLength + filled };
            const float* tails[maxChannels] { tailRe.data() + blockLength + filled, tailIm.data() + blockLength + filled };

            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = channels[c] + done;
                std::memcpy (frames[c], samples, sizeof (float) * (size_t) count);
                processRun (c, samples, count);

                for (int i = 0; i < count; ++i)
                    samples[i] += tails[c][i];
            }

            // A lone channel leaves the other part of the complex signal silent.
            if (numChannels < maxChannels)
                std::fill (frames[1], frames[1] + count, 0.0f);

            filled += count;

            if (filled == blockLength)
            {
                convolvePartitions();
                filled = 0;
            }
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
                processRun (c, channels[c] + done, count);
        }

        done += count;
        position += count;

        // The line is full: its last taps - 1 samples become the history at its start.
        if (position - (taps - 1) >= run)
        {
            for (auto& line : lines)
                std::memmove (line.data(), line.data() + position - (taps - 1), sizeof (float) * (size_t) (taps - 1));

            position = taps - 1;
        }
    }
}

void ImpulseFir::processRun (int channel, float* samples, int numSamples) noexcept
{
    auto* line = lines[(size_t) channel].data();
    std::memcpy (line + position, samples, sizeof (float) * (size_t) numSamples);

    // The output for the input at index t needs line[t - (taps - 1) .. t].
    const auto* start = line + position - (taps - 1);

    auto i = 0;

    for (; i + wideLanes <= numSamples; i += wideLanes)
        sliding_dot::products32 (reversed.data(), start + i, taps, samples + i);

    for (; i < numSamples; i += lanes)
    {
        float out[lanes];
        sliding_dot::products8 (reversed.data(), start + i, taps, out);
        std::memcpy (samples + i, out, sizeof (float) * (size_t) std::min (lanes, numSamples - i));
    }
}

void ImpulseFir::convolvePartitions() noexcept
{
    // The spectrum of the last two input blocks joins the delay line.
    newest = (newest + 1) % partitions;
    fft.transformComplex (frameRe.data(), frameIm.data(), inputRe.data() + newest * fftPoints, inputIm.data() + newest * fftPoints);

    // Partition j meets the input spectrum of j blocks ago.
    sumOfProducts (sumRe.data(), sumIm.data(), inputRe.data(), inputIm.data(),
                   impulseRe.data(), impulseIm.data(), fftPoints, partitions, newest);

    // Overlap-save: the second half of the circular result is the linear
    // convolution of the newest block, delayed by the head: the next block's share.
    fft.inverseComplex (sumRe.data(), sumIm.data(), tailRe.data(), tailIm.data());

    std::memcpy (frameRe.data(), frameRe.data() + blockLength, sizeof (float) * (size_t) blockLength);
    std::memcpy (frameIm.data(), frameIm.data() + blockLength, sizeof (float) * (size_t) blockLength);
}
