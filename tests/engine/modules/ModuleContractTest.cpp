// Behaviour every effect module shares: the amount threshold, real-time
// safety, any block length, mono and stereo buffers and bounded output.

#include "tests/AllocationCounter.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include "engine/dsp/FloatCompare.h"
#include "engine/modules/ChorusModule.h"
#include "engine/modules/DriveModule.h"
#include "engine/modules/FilterModule.h"
#include "engine/modules/OctaverModule.h"
#include "engine/modules/SpaceModule.h"
#include "engine/modules/SynthLayerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using module_testing::makeSpec;

namespace
{
// Sample rate every contract module is prepared at; testSignal also divides by it to turn a sample
// index into seconds.
constexpr double contractRate = 48000.0;
// Block size passed to prepare and the largest block any contract test hands to process; render
// and the scratch buffers are allocated at this size.
constexpr int maximumBlock = 512;

//==============================================================================
// One description per module: its loudest setting, its amount control and the
// state that must not move while the amount is at or below its threshold.

struct OctaverCase
{
    using Module = OctaverModule;
    // At this amount the module must leave both the buffer and its state untouched; at ten times
    // this amount it must change the output again.
    static constexpr float threshold = 0.00001f;

    // Each control is set toward its loud end so the finiteness test drives the module hard;
    // makePreparedModule calls this once, after prepare and before settle.
    static void configureFull (Module& m)
    {
        m.setPitch ({ 110.0f, 1.0f, true });
        m.setLevel (1.0f);
        m.setGain (2.0f);
        m.setRatio (0.5f);
        m.setRelease (10.0f);
    }

    // For the octaver the amount is its level, which the threshold test lowers.
    static void setAmount (Module& m, float amount) { m.setLevel (amount); }
    // Readings compared before and after one block at the threshold; any difference means the
    // module kept running while it should have done nothing.
    static std::vector<double> state (const Module& m) { return { m.getPhase(), m.getFrequency(), m.getEnvelope(), m.getAmplitude() }; }
    // Nothing to wait for: the module is ready as soon as it is configured.
    static void settle (Module&) {}
};

struct SynthLayerCase
{
    using Module = SynthLayerModule;
    static constexpr float threshold = 0.00001f;

    static void configureFull (Module& m)
    {
        m.setPitch ({ 220.0f, 1.0f, true });
        m.setLevel (1.0f);
        m.setRatio (4.0f);
        m.setSaw (1.0f);
        m.setSecondHarmonic (1.0f);
        m.setLowPass (12000.0f);
        m.setRelease (10.0f);
    }

    static void setAmount (Module& m, float amount) { m.setLevel (amount); }
    static std::vector<double> state (const Module& m) { return { m.getPhase(), m.getFrequency(), m.getEnvelope(), m.getAmplitude() }; }
    static void settle (Module&) {}
};

struct DriveCase
{
    using Module = DriveModule;
    static constexpr float threshold = 0.00001f;

    static void configureFull (Module& m)
    {
        m.setDrive (32.0f);
        m.setCharacter (1.0f);
        m.setMix (1.0f);
        m.setBlend (0.5f);
        m.setSplitFrequency (500.0f);
        m.setOutputGain (2.0f);
    }

    static void setAmount (Module& m, float amount) { m.setMix (amount); }
    static std::vector<double> state (const Module& m)
    {
        // The split filter's low-band state and the DC stage's state, each read for channel 0 and
        // channel 1, so a write on either channel shows.
        return { m.getSplitLowState (0), m.getSplitLowState (1), m.getDcOutState (0), m.getDcOutState (1) };
    }
    static void settle (Module&) {}
};

struct FilterCase
{
    using Module = FilterModule;
    static constexpr float threshold = 0.00001f;

    static void configureFull (Module& m)
    {
        m.setBase (0.5f);
        m.setDepth (1.0f);
        m.setSensitivity (24.0f);
        m.setResonance (1.0f);
        m.setMix (1.0f);
        m.setRange (30.0f, 12000.0f);
        m.setType (1);
    }

    static void setAmount (Module& m, float amount) { m.setMix (amount); }
    // Envelope and cutoff move with any processed input, so they show whether the filter ran.
    static std::vector<double> state (const Module& m) { return { m.getEnvelope(), m.getCutoffHz() }; }
    static void settle (Module&) {}
};

struct ChorusCase
{
    using Module = ChorusModule;
    static constexpr float threshold = 0.00001f;

    static void configureFull (Module& m)
    {
        m.setRate (8.0f);
        m.setDepth (20.0f);
        m.setCentreDelay (28.0f);
        m.setMix (1.0f);
        m.setWidth (1.0f);
        m.setSplit (45.0f);
    }

    static void setAmount (Module& m, float amount) { m.setMix (amount); }
    static std::vector<double> state (const Module& m)
    {
        // The write index is converted to double so it fits the vector; each channel's delay line
        // is read at the same fixed position, so a new write into either line changes the result.
        return { (double) m.getWriteIndex(), m.getLfoPhase(), m.readDelay (0, 3.5f), m.readDelay (1, 3.5f) };
    }
    static void settle (Module&) {}
};

/** The chorus without phase spread: a mono buffer then sounds like two equal channels. */
struct NarrowChorusCase : ChorusCase
{
    // Chorus settings with width 0 as the only change, because the mono test needs both output
    // channels to come out equal.
    static void configureFull (Module& m)
    {
        ChorusCase::configureFull (m);
        // Must follow ChorusCase::configureFull, which sets width 1.
        m.setWidth (0.0f);
    }
};

struct SpaceCase
{
    using Module = SpaceModule;
    static constexpr float threshold = 0.00001f;

    static void configureFull (Module& m)
    {
        m.setMix (1.0f);
        m.setTime (12.0f); // echoes within one block
        m.setFeedback (0.82f);
        m.setWidth (0.0f);
        m.setDamping (16000.0f);
        m.setHighPass (30.0f);
    }

    static void setAmount (Module& m, float amount) { m.setMix (amount); }
    static std::vector<double> state (const Module& m)
    {
        // There is no LFO here, so only the write position and a read from each channel's line are
        // compared.
        return { (double) m.getWriteIndex(), m.readDelay (0, 3.5f), m.readDelay (1, 3.5f) };
    }
    static void settle (Module&) {}
};

struct CabCase
{
    using Module = CabModule;
    // A larger threshold than the other modules use, so ten times it is also larger when the test
    // checks that the cabinet works again.
    static constexpr float threshold = 0.0001f;

    static void configureFull (Module& m)
    {
        m.setType (1);
        m.setMix (1.0f);
    }

    static void setAmount (Module& m, float amount) { m.setMix (amount); }
    // The cabinet gives no readings, so the state comparison sees two empty vectors and only the
    // buffer check counts.
    static std::vector<double> state (const Module&) { return {}; }
    // Waits for every built-in impulse on two channels in full blocks and ends at type 1, the type
    // configureFull chose. The helper restores the mix it found, here 1. On a timeout the
    // assertion returns from settle and fails the test.
    static void settle (Module& m) { ASSERT_TRUE (module_testing::waitForBuiltInImpulses (m, 2, maximumBlock, 1)); }
};

//==============================================================================
/** A bass-like test signal: a 55 Hz tone with its octave and a slow swell. */
float testSignal (long index)
{
    // Time in seconds at the contract rate, so the same index always gives the same sample,
    // whatever block it falls in.
    const auto t = (double) index / contractRate;
    // A 1.3 Hz swell between 0.1 and 0.9.
    const auto swell = 0.5 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 1.3 * t);
    // The two partials peak at 0.7 + 0.3 = 1, so a sample never exceeds 0.9 in magnitude.
    return (float) (swell * (0.7 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t)
                             + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)));
}

// 'start' is the absolute index of the first sample, so blocks filled one after another form a
// single continuous signal. Channel 1 is scaled by 0.8 so the two channels differ. A third channel
// gets the unscaled signal, which the channel test compares against testSignal directly.
void fillTestSignal (juce::AudioBuffer<float>& buffer, long start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, testSignal (start + i) * (c == 1 ? 0.8f : 1.0f));
}

// Typed fixture: every TYPED_TEST below runs once per case, and the case provides the module type
// and its settings.
template <typename Case>
class ModuleContract : public ::testing::Test
{
protected:
    using Module = typename Case::Module;

    // The order matters: settle needs a prepared and configured module, and the cabinet waits on
    // the type that configureFull selected.
    std::unique_ptr<Module> makePreparedModule()
    {
        auto module = std::make_unique<Module>();
        module->prepare (makeSpec (contractRate, maximumBlock));
        Case::configureFull (*module);
        Case::settle (*module);
        return module;
    }

    /** Runs 'total' samples of the test signal through a module in blocks of the given lengths (repeated). */
    static juce::AudioBuffer<float> render (Module& module, int channels, int total, const std::vector<int>& blockLengths)
    {
        // Holds the whole output, collected block by block.
        juce::AudioBuffer<float> result (channels, total);
        // Allocated at the largest size once; setSize below only shrinks it and, with
        // avoidReallocating, keeps the memory.
        juce::AudioBuffer<float> block (channels, maximumBlock);
        size_t next = 0;

        for (int done = 0; done < total;)
        {
            // Cycles through the lengths and cuts the last block short. With total 8192 and { 512
            // }, this gives sixteen full blocks.
            const auto length = juce::jmin (blockLengths[next++ % blockLengths.size()], total - done);
            block.setSize (channels, length, false, false, true);
            // 'done' is the absolute index, so the input does not depend on how the blocks are
            // cut.
            fillTestSignal (block, done);
            module.process (block);

            for (int c = 0; c < channels; ++c)
                result.copyFrom (c, done, block, c, 0, length);

            done += length;
        }

        return result;
    }
};

/** Names each typed case by its position, as gtest does by default: named
    explicitly, the macro's variadic arguments are not left empty. */
struct CaseIndexNames
{
    // Returns the case's position in the type list as its name.
    template <typename T>
    static std::string GetName (int index) { return std::to_string (index); }
};

using ModuleCases = ::testing::Types<OctaverCase, SynthLayerCase, DriveCase, FilterCase, ChorusCase, SpaceCase, CabCase>;
// The third argument names each case by its position, so the arguments are not left empty.
TYPED_TEST_SUITE (ModuleContract, ModuleCases, CaseIndexNames);

TYPED_TEST (ModuleContract, AmountAtTheThresholdLeavesBufferAndStateUntouched)
{
    // Every test starts from a freshly prepared, fully configured module.
    auto module = this->makePreparedModule();
    juce::AudioBuffer<float> warmUp (2, maximumBlock);
    fillTestSignal (warmUp, 0);
    // A full block at full amount, so state exists that the threshold must then leave alone.
    module->process (warmUp); // some state to keep

    // The amount moves down to the threshold across the next block (and the
    // drive then hands over to the dry input within the block after); from
    // then on the module does nothing.
    TypeParam::setAmount (*module, TypeParam::threshold);

    // Two blocks: one for the ramp down to the threshold, one for the drive's handover to the dry
    // input.
    for (int block = 1; block <= 2; ++block)
    {
        fillTestSignal (warmUp, block * maximumBlock);
        module->process (warmUp);
    }

    // Taken after the ramp and before the block that is checked.
    const auto stateBefore = TypeParam::state (*module);

    juce::AudioBuffer<float> buffer (2, maximumBlock), original (2, maximumBlock);
    // Index 3 x 512 continues the signal where the warm-up left off.
    fillTestSignal (buffer, 3 * maximumBlock);
    original.makeCopyOf (buffer);
    module->process (buffer);

    // Exact equality on both channels: even rounding-level changes count as processing.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < maximumBlock; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << "channel " << c << " sample " << i;

    // Compared element by element; for the cabinet both vectors are empty.
    EXPECT_EQ (TypeParam::state (*module), stateBefore);

    // Just above the threshold the module works again (a cabinet once it has
    // heard enough of the input to sound as it should: a few blocks).
    TypeParam::setAmount (*module, TypeParam::threshold * 10.0f);
    // Set once any sample on channel 0 changes; the loop then stops.
    auto changed = false;

    // Up to eight blocks, because the cabinet may need several blocks of input before its output
    // differs.
    for (int block = 0; block < 8 && ! changed; ++block)
    {
        fillTestSignal (buffer, (4 + block) * maximumBlock);
        original.makeCopyOf (buffer);
        module->process (buffer);

        for (int i = 0; i < maximumBlock; ++i)
            changed = changed || ! float_compare::exactlyEqual (buffer.getSample (0, i), original.getSample (0, i));
    }

    // Fails if all eight blocks came back unchanged.
    EXPECT_TRUE (changed);
}

// Four full-scale inputs, each run for two seconds at full amount on a fresh module. Every sample
// must be finite and the peak must stay below 16.
TYPED_TEST (ModuleContract, FullScaleInputAtFullAmountStaysFinite)
{
    struct Input { const char* name; float (*sample) (long); };
    const Input inputs[] {
        { "constant +1", [] (long) { return 1.0f; } },
        { "constant -1", [] (long) { return -1.0f; } },
        { "alternating +-1", [] (long i) { return (i & 1) != 0 ? -1.0f : 1.0f; } },
        { "55 Hz square", [] (long i) { return std::fmod ((double) i * 55.0 / contractRate, 1.0) < 0.5 ? 1.0f : -1.0f; } },
    };

    // A fresh module per input, so one input's state cannot carry into the next.
    for (const auto& input : inputs)
    {
        auto module = this->makePreparedModule();
        juce::AudioBuffer<float> block (2, maximumBlock);
        auto worst = 0.0f;

        // Runs while start < 96000; since 96000 / 512 = 187.5, that makes 188 blocks, the last one
        // ending just past two seconds.
        for (long start = 0; start < (long) contractRate * 2; start += maximumBlock)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < maximumBlock; ++i)
                    block.setSample (c, i, input.sample (start + i));

            module->process (block);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < maximumBlock; ++i)
                {
                    const auto y = block.getSample (c, i);
                    // Stops at the first non-finite sample and names the input and index.
                    ASSERT_TRUE (std::isfinite (y)) << input.name << " at sample " << start + i;
                    worst = juce::jmax (worst, std::abs (y));
                }
        }

        // The bound applies to the loudest sample over both channels and both seconds.
        EXPECT_LT (worst, 16.0f) << input.name;
    }
}

TYPED_TEST (ModuleContract, ProcessNeitherAllocatesNorFrees)
{
    // Without the counter the test is skipped rather than passed.
    if (! allocation_counter::isAvailable())
        GTEST_SKIP() << "allocation counting is unavailable under the sanitizers";

    auto module = this->makePreparedModule();
    // Lengths from a single sample to the maximum, including odd lengths that fit no power of two.
    const int lengths[] { 1, 7, 64, 333, maximumBlock };
    juce::AudioBuffer<float> mono (1, maximumBlock), stereo (2, maximumBlock);

    for (auto length : lengths)
    {
        // Resizing and filling happen before the scope opens, so they are not counted.
        mono.setSize (1, length, false, false, true);
        stereo.setSize (2, length, false, false, true);
        fillTestSignal (mono, 0);
        fillTestSignal (stereo, 0);

        // Counts heap allocations and frees only from here to the checks, which cover one stereo
        // and one mono call.
        allocation_counter::Scope heap;
        module->process (stereo);
        module->process (mono);
        // The message names the block length that allocated.
        EXPECT_EQ (heap.allocations(), 0) << "block of " << length;
        EXPECT_EQ (heap.frees(), 0) << "block of " << length;
    }
}

// Two identical modules: one is fed full blocks, the other a repeating mix of short and long ones.
// Their outputs must agree to 1e-5.
TYPED_TEST (ModuleContract, OutputDoesNotDependOnTheBlockLengths)
{
    auto whole = this->makePreparedModule();
    auto pieces = this->makePreparedModule();
    constexpr int total = 8192;

    const auto expected = this->render (*whole, 2, total, { maximumBlock });
    // Lengths include 1, odd and non-power-of-two sizes and the maximum; every block begins where
    // the last one ended.
    const auto actual = this->render (*pieces, 2, total, { 1, 3, 500, 17, maximumBlock, 64, 255 });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), 1.0e-5f) << "channel " << c << " sample " << i;
}

// A three-channel buffer must give the same first two channels as a stereo one and return the
// third channel untouched.
TYPED_TEST (ModuleContract, OnlyTheFirstTwoChannelsAreProcessed)
{
    auto stereoModule = this->makePreparedModule();
    auto wideModule = this->makePreparedModule();
    constexpr int total = 4096;

    const auto stereo = this->render (*stereoModule, 2, total, { maximumBlock });
    const auto wide = this->render (*wideModule, 3, total, { maximumBlock });

    for (int i = 0; i < total; ++i)
    {
        ASSERT_NEAR (wide.getSample (0, i), stereo.getSample (0, i), 1.0e-5f) << i;
        ASSERT_NEAR (wide.getSample (1, i), stereo.getSample (1, i), 1.0e-5f) << i;
        // Exact equality: fillTestSignal writes channel 2 unscaled, so it must still equal
        // testSignal.
        ASSERT_EQ (wide.getSample (2, i), testSignal (i)) << "third channel changed at " << i;
    }
}

// The space module reads every tap from its one line in mono, so it has no
// two-channel equivalent; its mono routing is checked with its echoes.
template <typename Case>
class MonoModule : public ModuleContract<Case> {};

using MonoCases = ::testing::Types<OctaverCase, SynthLayerCase, DriveCase, FilterCase, NarrowChorusCase, CabCase>;
// Same fixture and tests as the contract, over the cases that have a two-channel equivalent.
TYPED_TEST_SUITE (MonoModule, MonoCases, CaseIndexNames);

// A mono module and a stereo module are fed the same signal, the stereo one on both channels. The
// mono output must match the stereo left channel, and both stereo channels must agree.
TYPED_TEST (MonoModule, MonoBufferIsProcessedLikeTwoEqualChannels)
{
    auto monoModule = this->makePreparedModule();
    auto stereoModule = this->makePreparedModule();
    juce::AudioBuffer<float> mono (1, maximumBlock), stereo (2, maximumBlock);
    auto differsFromInput = false;

    for (long start = 0; start < 8 * maximumBlock; start += maximumBlock)
    {
        fillTestSignal (mono, start);
        // Both stereo channels get the unscaled mono signal, unlike fillTestSignal's 0.8 on
        // channel 1.
        stereo.copyFrom (0, 0, mono, 0, 0, maximumBlock);
        stereo.copyFrom (1, 0, mono, 0, 0, maximumBlock);
        monoModule->process (mono);
        stereoModule->process (stereo);

        for (int i = 0; i < maximumBlock; ++i)
        {
            ASSERT_NEAR (mono.getSample (0, i), stereo.getSample (0, i), 1.0e-5f) << start + i;
            ASSERT_NEAR (stereo.getSample (1, i), stereo.getSample (0, i), 1.0e-5f) << start + i;
            // Records whether any output sample moved more than 1e-3 from the input, so a module
            // that does nothing cannot pass.
            differsFromInput = differsFromInput || std::abs (mono.getSample (0, i) - testSignal (start + i)) > 1.0e-3f;
        }
    }

    // Guards against the matches above holding only because nothing was processed.
    EXPECT_TRUE (differsFromInput);
}
} // namespace
