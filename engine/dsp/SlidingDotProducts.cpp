/*
 * Computes lanes sliding dot products at once through one inline template, instantiated for 8, 32
 * and 64 lanes inside separate exported functions, so that each width gets its own AVX2 clone.
 */
#include "engine/dsp/SlidingDotProducts.h"
#include "engine/dsp/VectorClones.h"

namespace
{
template <int lanes>
inline __attribute__ ((always_inline)) void products (const float* b, const float* a, int length, float* out) noexcept
{
    float sum[(unsigned) lanes] {};

    for (int k = 0; k < length; ++k)
    {
        const auto x = b[k];

        // Each b[k] is added into every lane before the next k, so lane l sums its terms in k
        // order.
        for (int l = 0; l < lanes; ++l)
            sum[l] += x * a[k + l];
    }

    for (int l = 0; l < lanes; ++l)
        out[l] = sum[l];
}
} // namespace

namespace sliding_dot
{
VELMORA_AVX2_CLONES void products8 (const float* b, const float* a, int length, float* out) noexcept
{
    products<8> (b, a, length, out);
}

VELMORA_AVX2_CLONES void products32 (const float* b, const float* a, int length, float* out) noexcept
{
    products<32> (b, a, length, out);
}

VELMORA_AVX2_CLONES void products64 (const float* b, const float* a, int length, float* out) noexcept
{
    products<64> (b, a, length, out);
}
} // namespace sliding_dot
