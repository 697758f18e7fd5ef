#pragma once

/** On a function whose loops the compiler vectorises: an AVX2 copy beside the
    plain one, picked at load time by the processor's instruction set. The
    engine is compiled without fused multiply-adds, so both copies give the
    same results. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define VELMORA_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VELMORA_AVX2_CLONES
#endif
