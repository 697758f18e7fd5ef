// A player turns a knob or flips a switch while a low note sustains: the
// change must not click. A 55 Hz sine has nothing of its own above 1.5 kHz,
// so what the output has there in the 20 ms after the change is the click.
// It may reach -60 dB of the output in those 20 ms (-50 dB with blocks of
// 2048 samples, which a setting crosses in bigger steps), or, where one of
// the two settings has that much there of its own (an engine with harmonics,
// the synthesiser), 6 dB above the louder of the two held steady. The same
// holds for every 20 ms in the 0.7 s after the change, where a fade that
// starts late (a cabinet that first listens to the input, a module that
// stops once its mix has died away) or a first echo would sound.
#include "engine/state/FactoryScene.h"
#include "engine/state/ParameterLayout.h"
#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <optional>

using namespace testing_helpers;

namespace
{
constexpr double changeRate = 48000.0;
constexpr double toneHz = 55.0;
constexpr float toneLevelDb = -12.0f;
constexpr int windowLength = 960; // 20 ms
constexpr double settleSeconds = 0.6;
constexpr double afterSeconds = 0.7;
constexpr double pauseSeconds = 1.3; // long enough for a switched-off module to stop
constexpr int heldWindows = 6;       // a held setting's loudest 20 ms of the 120 ms before the change, or at the end

/** An eighth-order Butterworth high-pass at 1.5 kHz, in double precision:
    the tone comes out of it more than 200 dB down. */
class HighBand
{
public:
    HighBand()
    {
        for (auto* coefficients : juce::dsp::FilterDesign<double>::designIIRHighpassHighOrderButterworthMethod (1500.0, changeRate, 8))
            sections.emplace_back (coefficients);
    }

    double process (double x) noexcept
    {
        for (auto& section : sections)
            x = section.processSample (x);

        return x;
    }

private:
    std::vector<juce::dsp::IIR::Filter<double>> sections;
};

/** The output of a run, sample by sample: its energy, and its energy above 1.5 kHz. */
struct Energies
{
    std::vector<double> all, high;

    /** The high band's share of the energy in the 20 ms from 'start'. */
    double highShare (int start) const
    {
        double a = 0.0, h = 0.0;

        for (auto i = (size_t) start; i < (size_t) (start + windowLength); ++i)
        {
            a += all[i];
            h += high[i];
        }

        return a > 1.0e-20 ? h / a : 0.0;
    }
};

/** A low sine (and, for SYNTH and HYBRID, the same note held on MIDI) played
    through a processor in blocks; 'atBlock' runs before each block. */
Energies playTone (TovakAudioProcessor& processor, int blockSize, int numBlocks, const std::function<void (int)>& atBlock)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::array<HighBand, 2> highBands;
    Energies energies;
    long position = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        atBlock (b);
        midi.clear();

        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100), 0);

        fillSine (block, toneHz, changeRate, juce::Decibels::decibelsToGain (toneLevelDb), position);
        position += blockSize;
        processor.processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            double all = 0.0, high = 0.0;

            for (int c = 0; c < 2; ++c)
            {
                const auto x = (double) block.getSample (c, i);
                all += x * x;
                high += juce::square (highBands[(size_t) c].process (x));
            }

            energies.all.push_back (all);
            energies.high.push_back (high);
        }
    }

    return energies;
}

/** What a change made above 1.5 kHz, as shares of the output's energy in 20 ms windows. */
struct Clicks
{
    double atChange = 0.0;   // the 20 ms after the change
    double later = 0.0;      // the loudest 20 ms in the 0.7 s after it
    double heldBefore = 0.0; // the loudest 20 ms just before the change
    double heldAfter = 0.0;  // ... and at the end of the run, with the new setting held

    /** What the change may have there: -60 dB of the output (-50 dB in
        2048-sample blocks), or 6 dB above the louder steady setting where that
        has more of its own. */
    double allowed (int blockSize) const
    {
        const auto floor = juce::Decibels::decibelsToGain (blockSize >= 2048 ? -50.0 : -60.0, -400.0);
        const auto steady = juce::jmax (heldBefore, heldAfter);
        return steady >= floor * floor ? steady * juce::Decibels::decibelsToGain (6.0, -400.0) : floor * floor;
    }
};

Clicks clicksAround (const Energies& energies, int changeAt)
{
    Clicks clicks;
    clicks.atChange = energies.highShare (changeAt);

    const auto end = (int) energies.all.size();

    for (int start = changeAt; start + 4 * windowLength <= end; start += windowLength / 2)
        clicks.later = juce::jmax (clicks.later, energies.highShare (start));

    for (int w = 1; w <= heldWindows; ++w)
    {
        clicks.heldBefore = juce::jmax (clicks.heldBefore, energies.highShare (changeAt - w * windowLength));
        clicks.heldAfter = juce::jmax (clicks.heldAfter, energies.highShare (end - w * windowLength));
    }

    return clicks;
}

std::string decibels (double energyShare)
{
    return juce::String (10.0 * std::log10 (juce::jmax (energyShare, 1.0e-30)), 1).toStdString() + " dB";
}

/** The steady levels beside a click, for a failure's message. */
std::string describe (const Clicks& clicks, double allowed)
{
    return "held before " + decibels (clicks.heldBefore) + ", held after " + decibels (clicks.heldAfter) + ", allowed "
           + decibels (allowed);
}

/** A change: one parameter from one value to another, in the default state
    or with every module off; optionally the parameter first held at 'before'
    and moved to 'from' a pause ahead of the change (a module switched back on). */
struct ChangeCase
{
    std::string name;
    std::string parameter;
    float from, to;
    bool modulesOff;
    int blockSize;
    std::optional<float> before;
};

void PrintTo (const ChangeCase& row, std::ostream* os) { *os << row.name; }

const char* const moduleSwitches[] { "octaverOn", "driveOn", "filterOn", "chorusOn", "synthLayerOn", "spaceOn", "cabOn" };

bool usesCustomCabinet (const ChangeCase& row)
{
    return row.parameter == "cabType" && (row.from >= 5.0f || row.to >= 5.0f);
}

std::string valueName (float value)
{
    return juce::String (value, 1).replace ("-", "m").replace (".", "p").toStdString();
}

ChangeCase makeCase (const std::string& parameter, float from, float to, bool modulesOff, int blockSize,
                     std::optional<float> before = {})
{
    auto name = parameter + "_" + valueName (from) + "_to_" + valueName (to) + (modulesOff ? "_modulesOff" : "") + "_block"
                + std::to_string (blockSize);

    if (before.has_value())
        name = parameter + "_back_on_after_a_pause_block" + std::to_string (blockSize);

    return { name, parameter, from, to, modulesOff, blockSize, before };
}

/** Every float parameter from 20 % to 80 % of its range and back (the EQ -8
    to +8 dB, the output -18 to 0 dB, the input -12 to +12 dB), every switch
    both ways, every choice from each value to each other. */
std::vector<ChangeCase> everyChange()
{
    std::vector<ChangeCase> cases;

    for (auto modulesOff : { false, true })
        for (int blockSize : { 64, 512, 2048 })
            for (auto& spec : parameterTable())
            {
                const juce::String id (spec.id);
                const auto add = [&] (float a, float b) { cases.push_back (makeCase (spec.id, a, b, modulesOff, blockSize)); };

                if (spec.kind == ParameterKind::floating)
                {
                    auto low = spec.minimum + 0.2f * (spec.maximum - spec.minimum);
                    auto high = spec.minimum + 0.8f * (spec.maximum - spec.minimum);

                    if (id.startsWith ("eq"))
                        low = -8.0f, high = 8.0f;
                    else if (id == "output")
                        low = -18.0f, high = 0.0f;
                    else if (id == "input")
                        low = -12.0f, high = 12.0f;

                    add (low, high);
                    add (high, low);
                }
                else if (spec.kind == ParameterKind::toggle)
                {
                    add (1.0f, 0.0f);
                    add (0.0f, 1.0f);
                }
                else
                {
                    for (int a = 0; a < spec.choices.size(); ++a)
                        for (int b = 0; b < spec.choices.size(); ++b)
                            if (a != b)
                                add ((float) a, (float) b);
                }
            }

    return cases;
}

/** Every module switched off, left to stop, and switched on again. */
std::vector<ChangeCase> switchesBackOn()
{
    std::vector<ChangeCase> cases;

    for (int blockSize : { 64, 512 })
        for (auto* id : moduleSwitches)
            cases.push_back (makeCase (id, 0.0f, 1.0f, false, blockSize, 1.0f));

    return cases;
}

/** A few changes of each kind, for the sanitized builds, which leave the whole table out. */
std::vector<ChangeCase> sampleOfChanges()
{
    return { makeCase ("engine", 0.0f, 2.0f, false, 64), makeCase ("engine", 3.0f, 4.0f, false, 512),
             makeCase ("mode", 0.0f, 2.0f, false, 64), makeCase ("mode", 2.0f, 1.0f, false, 512),
             makeCase ("cabType", 1.0f, 5.0f, false, 512), makeCase ("cabType", 5.0f, 3.0f, false, 64),
             makeCase ("cabOn", 0.0f, 1.0f, false, 512), makeCase ("spaceMix", 0.8f, 0.2f, false, 64),
             makeCase ("eqair", -8.0f, 8.0f, true, 2048), makeCase ("output", 0.0f, -18.0f, true, 512),
             makeCase ("spaceOn", 0.0f, 1.0f, false, 512, 1.0f) };
}

/** The default state or every module off, a custom cabinet file loaded when
    the case chooses "CUSTOM WAV" (and its impulse in place). */
std::unique_ptr<TovakAudioProcessor> makeProcessorFor (const ChangeCase& row, const juce::File& cabinetFile)
{
    auto processor = makePrepared (changeRate, row.blockSize);

    if (usesCustomCabinet (row))
    {
        EXPECT_TRUE (processor->loadCustomCabinet (cabinetFile));
        juce::AudioBuffer<float> silence (2, row.blockSize);
        juce::MidiBuffer none;

        EXPECT_TRUE (module_testing::pollUntil ([&] { return processor->getCabModule().getCustomImpulseSize() > 100; }, [&]
        {
            silence.clear();
            processor->processBlock (silence, none);
        })) << "the custom impulse never reached the convolution";
    }

    if (row.modulesOff)
        for (auto* id : moduleSwitches)
            setRaw (*processor, id, 0.0f);

    return processor;
}

/** Plays the tone for settleSeconds, runs 'change' between two blocks, and plays afterSeconds more. */
Clicks playAcross (TovakAudioProcessor& processor, int blockSize, const std::function<void()>& change)
{
    const auto changeBlock = (int) std::ceil (settleSeconds * changeRate / blockSize);
    const auto energies = playTone (processor, blockSize, changeBlock + (int) std::ceil (afterSeconds * changeRate / blockSize),
                                    [&] (int block)
                                    {
                                        if (block == changeBlock)
                                            change();
                                    });

    return clicksAround (energies, changeBlock * blockSize);
}

Clicks playCase (const ChangeCase& row, const juce::File& cabinetFile)
{
    auto processor = makeProcessorFor (row, cabinetFile);
    const auto blocksFor = [&row] (double seconds) { return (int) std::ceil (seconds * changeRate / row.blockSize); };
    const auto earlierBlock = blocksFor (settleSeconds / 2.0);
    const auto changeBlock = row.before.has_value() ? earlierBlock + blocksFor (pauseSeconds) : blocksFor (settleSeconds);

    setRaw (*processor, row.parameter, row.before.value_or (row.from));

    const auto energies = playTone (*processor, row.blockSize, changeBlock + blocksFor (afterSeconds), [&] (int block)
    {
        if (row.before.has_value() && block == earlierBlock)
            setRaw (*processor, row.parameter, row.from);

        if (block == changeBlock)
            setRaw (*processor, row.parameter, row.to);
    });

    return clicksAround (energies, changeBlock * row.blockSize);
}

class SettingChange : public ::testing::TestWithParam<ChangeCase>
{
protected:
    static void SetUpTestSuite()
    {
        scratch = std::make_unique<module_testing::ScratchDirectory>();
        cabinetFile = module_testing::writeCabinetFile (scratch->folder, changeRate);
    }

    static void TearDownTestSuite() { scratch.reset(); }

    static std::unique_ptr<module_testing::ScratchDirectory> scratch;
    static juce::File cabinetFile;
};

std::unique_ptr<module_testing::ScratchDirectory> SettingChange::scratch;
juce::File SettingChange::cabinetFile;
} // namespace

TEST_P (SettingChange, DoesNotClick)
{
    const auto& row = GetParam();
    const auto clicks = playCase (row, cabinetFile);
    const auto allowed = clicks.allowed (row.blockSize);
    const auto context = describe (clicks, allowed);

    EXPECT_LE (clicks.atChange, allowed) << "the 20 ms after the change: " << decibels (clicks.atChange) << "; " << context;

    // Choosing ZANDER on a sounding note starts a gesture (its own sound, well
    // after the crossfade); every other change is over within the windows.
    if (! (row.parameter == "engine" && row.to >= 2.0f && row.to < 3.0f))
    {
        EXPECT_LE (clicks.later, allowed) << "the loudest 20 ms after the change: " << decibels (clicks.later) << "; " << context;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryChange, SettingChange, ::testing::ValuesIn (everyChange()), RowName());
INSTANTIATE_TEST_SUITE_P (SwitchBackOn, SettingChange, ::testing::ValuesIn (switchesBackOn()), RowName());
INSTANTIATE_TEST_SUITE_P (Sample, SettingChange, ::testing::ValuesIn (sampleOfChanges()), RowName());

namespace
{
/** A whole setting recalled while the note sounds: what a host or the
    editor does to the processor at once. */
struct RecallCase
{
    std::string name;
    std::function<void (TovakAudioProcessor&)> prepare; // before the note
    std::function<void (TovakAudioProcessor&)> recall;  // while it sounds
};

/** A setting far from the defaults: another engine, mode and DNA type,
    every macro and mix moved, the EQ tilted, the output lower. */
void setFarSetting (TovakAudioProcessor& processor)
{
    setRaw (processor, "engine", 3.0f);
    setRaw (processor, "mode", 2.0f);
    setRaw (processor, "dnaType", 6.0f);
    setRaw (processor, "cabType", 2.0f);
    setRaw (processor, "output", -12.0f);
    setRaw (processor, "eqbody", 6.0f);
    setRaw (processor, "eqair", -6.0f);

    for (auto* id : { "texture", "weight", "motion", "space", "chaos", "blend", "octaverMix", "driveMix", "filterMix",
                      "chorusMix", "synthLayerMix", "spaceMix", "cabMix" })
        setRaw (processor, id, 0.8f);
}

std::vector<RecallCase> recalls()
{
    std::vector<RecallCase> cases;

    for (int scene = 0; scene < numFactoryScenes; ++scene)
        cases.push_back ({ "factory_scene_" + std::to_string (scene), [] (TovakAudioProcessor&) {},
                           [scene] (TovakAudioProcessor& p) { p.applyFactoryScene (scene); } });

    cases.push_back ({ "snapshot_slot",
                       [] (TovakAudioProcessor& p)
                       {
                           const auto defaults = saveState (p);
                           setFarSetting (p);
                           p.captureCognitiveSnapshot (3);
                           restoreState (p, defaults);
                       },
                       [] (TovakAudioProcessor& p) { p.recallCognitiveSnapshot (3); } });

    cases.push_back ({ "state_from_the_host", [] (TovakAudioProcessor&) {},
                       [] (TovakAudioProcessor& p)
                       {
                           TovakAudioProcessor other;
                           setFarSetting (other);
                           restoreState (p, saveState (other));
                       } });

    return cases;
}

class RecallWhilePlaying : public ::testing::TestWithParam<RecallCase> {};
} // namespace

TEST_P (RecallWhilePlaying, DoesNotClick)
{
    const auto& row = GetParam();
    auto processor = makePrepared (changeRate, 512);
    row.prepare (*processor);

    const auto clicks = playAcross (*processor, 512, [&] { row.recall (*processor); });
    const auto allowed = clicks.allowed (512);
    const auto context = describe (clicks, allowed);

    EXPECT_LE (clicks.atChange, allowed) << "the 20 ms after the recall: " << decibels (clicks.atChange) << "; " << context;
}

INSTANTIATE_TEST_SUITE_P (Recalls, RecallWhilePlaying, ::testing::ValuesIn (recalls()), RowName());

// Nothing fades in when playback starts: the settings made before the first
// block after a prepare are the ones it plays, the module amounts aside,
// which rise from zero.
TEST (SettingChange, FirstBlockAfterAPreparePlaysTheSettingsAsTheyAre)
{
    const auto firstBlock = [] (float outputDb)
    {
        auto processor = makePrepared (changeRate, 512);
        setRaw (*processor, "output", outputDb);
        setRaw (*processor, "input", 9.0f);
        setRaw (*processor, "eqsub", 8.0f);
        setRaw (*processor, "engine", 2.0f);
        setRaw (*processor, "cabType", 3.0f);
        setRaw (*processor, "mode", 2.0f);

        juce::AudioBuffer<float> block (2, 512);
        fillSine (block, toneHz, changeRate, 0.25f);
        juce::MidiBuffer midi;
        processor->processBlock (block, midi);

        EXPECT_EQ (processor->getEngineCore().getPlayingType(), 2);
        EXPECT_FALSE (processor->getEngineCore().isCrossfading());
        EXPECT_FALSE (processor->getCabModule().isSwitching());

        // The EQ is at its setting already, not on its way there.
        const auto expected = processor->eqBandCoefficients (0, 8.0f);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (processor->getEqFilter (0, 0).getCoefficients().coefficients[k], expected.coefficients[k]);

        return block;
    };

    const auto quiet = firstBlock (-18.0f);
    const auto loud = firstBlock (0.0f);
    const auto gain = juce::Decibels::decibelsToGain (-18.0f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_FLOAT_EQ (quiet.getSample (c, i), loud.getSample (c, i) * gain) << "channel " << c << " sample " << i;
}
