#pragma once

/** Runs of sliding dot products, the inner loop of direct convolution and
    correlation: out[l] = sum over k < length of b[k] x a[k + l], for l below
    8, 32 or 64, each sum taken in order. a must hold length + lanes - 1
    values. The wider runs keep several vector sums in flight; each has an
    AVX2 copy beside the plain one, picked at load time on processors
    that have them. */
namespace sliding_dot
{
void products8 (const float* b, const float* a, int length, float* out) noexcept;
void products32 (const float* b, const float* a, int length, float* out) noexcept;
void products64 (const float* b, const float* a, int length, float* out) noexcept;
} // namespace sliding_dot
