/*
 * Pins the parameter layout a host sees: the 41 parameters in order with their ids, names, ranges
 * and defaults, the step and skew of every float, the texts of each choice, and how typed text
 * becomes a value. The expectedParameters table is compared row by row with getParameters by
 * index, while parameterTable and findParameterSpec give the layout's own specs, used to walk the
 * float parameters. The typed-text tests set a known value first and then send the value a host
 * would get from getValueForText, so a text that holds no number must leave that value where it
 * was.
 */
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One row per parameter, in the order the host sees them.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};

// Raw ranges and defaults as the host and the audio code see them; choices
// and toggles give their index range.
const ExpectedParameter expectedParameters[] {
    { "mode", "Mode", 0, 2, 0 },
    { "character", "Character", 0, 3, 0 },
    { "grit", "GRIT", 0, 1, 0 },
    { "soul", "SOUL", 0, 1, 0.78f },
    { "chaos", "CHAOS", 0, 1, 0.55f },
    { "power", "POWER", 0, 1, 0.55f },
    { "cutoff", "Tone", 120, 8000, 1800 },
    { "output", "Output", -24, 6, -4 },
    { "input", "Input", -24, 18, 0 },
    { "submix", "Sub Mix", 0, 1, 0.35f },
    { "attackkeep", "Attack Keep", 0, 1, 0.8f },
    { "gate", "Gate", -80, -30, -62 },
    { "tracking", "Tracking", 0, 1, 0.68f },
    { "octave", "Sub Octave", 0, 2, 1 },
    { "eqsub", "EQ Sub", -12, 12, 0 },
    { "eqbody", "EQ Body", -12, 12, 0 },
    { "eqlowmid", "EQ Low Mid", -12, 12, 0 },
    { "eqpresence", "EQ Presence", -12, 12, 0 },
    { "eqair", "EQ Air", -12, 12, 0 },
    { "engine", "VASK Engine", 0, 4, 0 },
    { "texture", "Texture", 0, 1, 0.5f },
    { "weight", "Weight", 0, 1, 0.55f },
    { "motion", "Motion", 0, 1, 0.25f },
    { "space", "Space", 0, 1, 0.2f },
    { "blend", "Blend", 0, 1, 0.8f },
    { "dnaType", "DNA Type", 0, 9, 0 },
    { "octaverOn", "Octaver On", 0, 1, 1 },
    { "driveOn", "Drive On", 0, 1, 1 },
    { "filterOn", "Filter On", 0, 1, 1 },
    { "chorusOn", "Chorus On", 0, 1, 1 },
    { "synthLayerOn", "Synth Layer On", 0, 1, 1 },
    { "spaceOn", "Space On", 0, 1, 1 },
    { "cabOn", "Cab IR On", 0, 1, 1 },
    { "octaverMix", "Octaver Mix", 0, 1, 0.42f },
    { "driveMix", "Drive Mix", 0, 1, 0.52f },
    { "filterMix", "Filter Mix", 0, 1, 0.38f },
    { "chorusMix", "Chorus Mix", 0, 1, 0.34f },
    { "synthLayerMix", "Synth Layer Mix", 0, 1, 0.34f },
    { "spaceMix", "Space Mix", 0, 1, 0.25f },
    { "cabMix", "Cab IR Mix", 0, 1, 0.58f },
    { "cabType", "Cabinet IR", 0, 5, 0 },
};
} // namespace

TEST (ParameterLayout, HostSeesTheFortyOneParametersInOrder)
{
    TovakAudioProcessor processor;
    const auto& parameters = processor.getValueTreeState();
    const auto& hostParameters = processor.getParameters();

    // The count must match the table before rows are compared by index, or a missing parameter
    // would shift every later row.
    ASSERT_EQ (hostParameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < hostParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        // Each host parameter is expected to be a RangedAudioParameter so its range can be read; a
        // null here stops the row.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (64), expected.name);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, expected.minimum);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, expected.maximum);
        // A host reads the default as a normalised value and turns it into
        // the parameter's own units, snapped to its step.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);

        // The audio code starts from the same default, up to the float rounding
        // of the trip through the normalised value (the skewed tone control
        // reads 1799.9999 on some JUCE versions).
        const auto span = expected.maximum - expected.minimum;
        // The tolerance grows with the range: for the tone control 1.0e-6 x 7880 is about 0.008,
        // which covers a reading of 1799.9999.
        EXPECT_NEAR (parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue, 1.0e-6f * span);
    }
}

TEST (ParameterLayout, FloatStepsAndSkews)
{
    TovakAudioProcessor processor;

    for (auto& spec : parameterTable())
    {
        // Choices and toggles are skipped; only the float parameters have a step and skew to
        // check.
        if (spec.kind != ParameterKind::floating)
            continue;

        SCOPED_TRACE (spec.id);
        const auto& range = processor.getValueTreeState().getParameter (spec.id)->getNormalisableRange();
        const bool isTone = juce::String (spec.id) == "cutoff";
        // The tone control steps in whole Hz with a skew of 0.35; every other float steps by 0.01
        // with no skew.
        EXPECT_FLOAT_EQ (range.interval, isTone ? 1.0f : 0.01f);
        EXPECT_FLOAT_EQ (range.skew, isTone ? 0.35f : 1.0f);
    }

    // The skewed tone control puts its middle far below the arithmetic middle:
    // 120 + 7880 x 0.5^(1/0.35) = 1207 Hz.
    auto* tone = processor.getValueTreeState().getParameter ("cutoff");
    EXPECT_NEAR (tone->convertFrom0to1 (0.5f), 1207.0f, 1.0f);
}

TEST (ParameterLayout, ChoiceTexts)
{
    TovakAudioProcessor processor;
    auto& parameters = processor.getValueTreeState();

    // The cast is not checked, so this lambda must only be given ids of choice parameters.
    auto choicesOf = [&] (const char* id) {
        return dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (id))->choices;
    };

    EXPECT_EQ (choicesOf ("mode"), juce::StringArray ({ "LIVE", "SYNTH", "HYBRID" }));
    EXPECT_EQ (choicesOf ("character"), juce::StringArray ({ "SARDONA", "QUORVEN", "ZANDER", "OLVANTE" }));
    EXPECT_EQ (choicesOf ("octave"), juce::StringArray ({ "-2", "-1", "+1" }));
    EXPECT_EQ (choicesOf ("engine"), juce::StringArray ({ "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" }));
    EXPECT_EQ (choicesOf ("dnaType"), juce::StringArray ({ "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG",
                                                            "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" }));
    EXPECT_EQ (choicesOf ("cabType"), juce::StringArray ({ "MODERN 8x10", "VINTAGE 1x15", "PUNCHY 4x10",
                                                            "DARK DI", "CLEAN STUDIO", "CUSTOM WAV" }));
    // The octave default of index 1 reads as "-1", the middle of its three choices.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("octave"))->getCurrentChoiceName(), "-1");
}

TEST (ParameterLayout, GateMinimumStaysAboveTheDecibelFloor)
{
    TovakAudioProcessor processor;
    auto* gate = processor.getValueTreeState().getParameter ("gate");
    // Normalised 0 drives the gate to its minimum, -80 dB.
    gate->setValueNotifyingHost (0.0f);

    const auto raw = processor.getValueTreeState().getRawParameterValue ("gate")->load();
    EXPECT_FLOAT_EQ (raw, -80.0f);
    // -80 dB is above the -100 dB floor of decibelsToGain, so it gives a gain of 1.0e-4 rather
    // than 0.
    EXPECT_NEAR (juce::Decibels::decibelsToGain (raw), 1.0e-4f, 1.0e-9f);
}

TEST (ParameterLayout, TableLookup)
{
    ASSERT_NE (findParameterSpec ("cabType"), nullptr);
    EXPECT_EQ (findParameterSpec ("cabType")->choices.size(), 6);
    // An unknown id gives a null spec rather than a default one.
    EXPECT_EQ (findParameterSpec ("nonsense"), nullptr);
}

TEST (ParameterLayout, TypedTextWithoutANumberLeavesTheValue)
{
    TovakAudioProcessor processor;
    auto& parameters = processor.getValueTreeState();

    struct Row
    {
        const char* id;
        float held;        // the value before the text arrives
        const char* text;
        float read;        // what the text reads as, before the range clamps it
    };

    // A text with no number leaves the held value; a number sets the value and is limited by the
    // range, so "250" on space reads as 1.
    const Row rows[] {
        { "space", 0.2f, "abc", 0.2f },
        { "space", 0.2f, "", 0.2f },
        { "space", 0.2f, " % ", 0.2f },
        { "space", 0.2f, "0.55", 0.55f },
        { "space", 0.2f, "0", 0.0f },
        { "space", 0.2f, "250", 1.0f },
        { "gate", -62.0f, "off", -62.0f },          // 0 would read as -30 dB, the top of the range
        { "gate", -62.0f, "-50 dB", -50.0f },
        { "output", -4.0f, "loud", -4.0f },
        { "output", -4.0f, "-12.5", -12.5f },
        { "cutoff", 900.0f, "Hz", 900.0f },
        { "cutoff", 900.0f, "2400 Hz", 2400.0f },
        { "spaceMix", 0.25f, "x", 0.25f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.text).quoted());
        auto* parameter = parameters.getParameter (row.id);
        // The parameter is first set to the held value, so a text that changes nothing is told
        // apart from one that sets a value.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.held));

        // What a host does with the text: read it, then set the result.
        const auto normalised = parameter->getValueForText (row.text);
        parameter->setValueNotifyingHost (normalised);
        // Within half a step, so a value snapped to its step still matches.
        EXPECT_NEAR (parameters.getRawParameterValue (row.id)->load(), row.read, 0.5f * parameter->getNormalisableRange().interval);
    }
}

TEST (ParameterLayout, EveryFloatReadsTypedNumbersAsAPlayerWritesThem)
{
    TovakAudioProcessor processor;
    auto& parameters = processor.getValueTreeState();
    int floats = 0;

    for (const auto& spec : parameterTable())
    {
        if (spec.kind != ParameterKind::floating)
            continue;

        ++floats;
        auto* parameter = parameters.getParameter (spec.id);
        // Half a step plus 1.0e-4 to allow for float rounding on the 0.01-step controls.
        const auto tolerance = 0.5f * parameter->getNormalisableRange().interval + 1.0e-4f;
        // Held at three quarters of the range and typed at one quarter, so the two always differ;
        // for the gate these are -42.5 and -67.5 dB.
        const auto held = spec.minimum + 0.75f * (spec.maximum - spec.minimum);
        const auto typed = spec.minimum + 0.25f * (spec.maximum - spec.minimum);

        // The quarter point written with a decimal comma, a decimal point, a
        // sign, a unit and spaces; the extremes as exponents; texts without a number.
        const juce::String quarter (typed, 3);
        // With the gate's quarter point "-67.500": "-67,500", " -67,500 dB " and "-67,500,9" must
        // all read as -67.5, a "+" is added only to non-negative values, "1e9" and "1e400" reach
        // the maximum, their negatives the minimum, and "abc", "", "inf" and "nan" leave the held
        // value.
        const std::pair<juce::String, float> rows[] {
            { quarter.replaceCharacter ('.', ','), typed },
            { quarter, typed },
            { " " + quarter.replaceCharacter ('.', ',') + " dB ", typed },
            { (typed >= 0.0f ? "+" : "") + quarter, typed },
            { quarter.replaceCharacter ('.', ',') + ",9", typed },
            { "1e9", spec.maximum },
            { "-1e9", spec.minimum },
            { "1e400", spec.maximum },
            { "-1e400", spec.minimum },
            { "abc", held },
            { "", held },
            { "inf", held },
            { "nan", held },
        };

        for (const auto& [text, expected] : rows)
        {
            SCOPED_TRACE (juce::String (spec.id) + " " + text.quoted());
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (held));

            const auto normalised = parameter->getValueForText (text);
            // The normalised value must be finite even for "1e400", which is beyond the range of a
            // float, and for "inf" and "nan".
            ASSERT_TRUE (std::isfinite (normalised));
            parameter->setValueNotifyingHost (normalised);
            EXPECT_NEAR (parameters.getRawParameterValue (spec.id)->load(), expected, tolerance);
        }
    }

    // 28 floats out of 41 parameters; the other 13 are the six choices and the seven module
    // switches.
    EXPECT_EQ (floats, 28);
}
