// Arbitrary bytes as a custom cabinet file: the reader must take or refuse
// them without crashing, and an impulse it takes must be one the convolution
// can use: one or two channels, at most two seconds, finite samples.

#include "engine/cabinet/CabModule.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The reader takes files, not memory: each input goes through one scratch file.
    static const juce::TemporaryFile scratch ("velmora-fuzz-cabinet");
    const auto& file = scratch.getFile();

    if (! file.replaceWithData (data, size))
        return 0;

    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (file, rate);

    if (impulse.getNumSamples() == 0)
        return 0;

    VELMORA_FUZZ_CHECK (rate >= 1000.0 && rate <= 768000.0);
    VELMORA_FUZZ_CHECK (impulse.getNumChannels() >= 1 && impulse.getNumChannels() <= 2);
    VELMORA_FUZZ_CHECK (impulse.getNumSamples() <= (int) std::ceil (CabModule::longestCustomImpulseSeconds * rate));

    for (int c = 0; c < impulse.getNumChannels(); ++c)
        for (int i = 0; i < impulse.getNumSamples(); ++i)
            VELMORA_FUZZ_CHECK (std::isfinite (impulse.getSample (c, i)) && std::abs (impulse.getSample (c, i)) <= 1.0f);

    return 0;
}
