#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** libFuzzer's entry point, defined by each fuzz target. */
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

/** A broken promise found by a fuzz target: reported, then the run stops
    so that libFuzzer keeps the input. */
#define VELMORA_FUZZ_CHECK(condition)                                                   \
    do                                                                                  \
    {                                                                                   \
        if (! (condition))                                                              \
        {                                                                               \
            std::fprintf (stderr, "fuzz check failed: %s (%s:%d)\n", #condition,         \
                          __FILE__, __LINE__);                                          \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
