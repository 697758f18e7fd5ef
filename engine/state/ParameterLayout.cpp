/*
 * Builds the plugin's parameters from one table of specs. makeTable lists each parameter's id,
 * display name, kind, range and default. parameterTable builds that list once and hands out the
 * same vector, findParameterSpec searches it by id, and createParameterLayout turns each row into
 * a JUCE parameter in table order. Choices become AudioParameterChoice, toggles become
 * AudioParameterBool, and floats become FloatParameter, whose typed text is read through
 * readTypedNumber.
 */
#include "engine/state/ParameterLayout.h"

#include "engine/state/TypedNumber.h"

namespace
{
// The range runs from index 0 to the last choice, so three choices give a maximum of 2. The
// default index is stored as a float and cast back to int in createParameter.
ParameterSpec choice (const char* id, const char* name, juce::StringArray choices, int defaultIndex)
{
    return { id, name, ParameterKind::choice, 0.0f, (float) (choices.size() - 1), (float) defaultIndex, std::move (choices) };
}

ParameterSpec floating (const char* id, const char* name, float minimum, float maximum, float defaultValue)
{
    return { id, name, ParameterKind::floating, minimum, maximum, defaultValue, {} };
}

// Every toggle defaults to 1 (on), which createParameter reads as true through its >= 0.5 test.
ParameterSpec toggle (const char* id, const char* name)
{
    return { id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, {} };
}

// Row order becomes the order in which createParameterLayout adds the parameters. The engine and
// dnaType indices in factoryScenes point into the "engine" and "dnaType" choice lists here, so
// reordering those lists changes what each scene selects.
std::vector<ParameterSpec> makeTable()
{
    // This four-name list feeds only "character"; "engine" spells out its own five names, DORIEL
    // included.
    const juce::StringArray engines { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE" };

    return {
        choice ("mode", "Mode", { "LIVE", "SYNTH", "HYBRID" }, 0),
        choice ("character", "Character", engines, 0),
        floating ("grit", "GRIT", 0.0f, 1.0f, 0.0f),
        floating ("soul", "SOUL", 0.0f, 1.0f, 0.78f),
        floating ("chaos", "CHAOS", 0.0f, 1.0f, 0.55f),
        floating ("power", "POWER", 0.0f, 1.0f, 0.55f),
        floating ("cutoff", "Tone", 120.0f, 8000.0f, 1800.0f),
        floating ("output", "Output", -24.0f, 6.0f, -4.0f),
        floating ("input", "Input", -24.0f, 18.0f, 0.0f),
        floating ("submix", "Sub Mix", 0.0f, 1.0f, 0.35f),
        floating ("attackkeep", "Attack Keep", 0.0f, 1.0f, 0.8f),
        floating ("gate", "Gate", -80.0f, -30.0f, -62.0f),
        floating ("tracking", "Tracking", 0.0f, 1.0f, 0.68f),
        choice ("octave", "Sub Octave", { "-2", "-1", "+1" }, 1),
        floating ("eqsub", "EQ Sub", -12.0f, 12.0f, 0.0f),
        floating ("eqbody", "EQ Body", -12.0f, 12.0f, 0.0f),
        floating ("eqlowmid", "EQ Low Mid", -12.0f, 12.0f, 0.0f),
        floating ("eqpresence", "EQ Presence", -12.0f, 12.0f, 0.0f),
        floating ("eqair", "EQ Air", -12.0f, 12.0f, 0.0f),
        choice ("engine", "VASK Engine", { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" }, 0),
        floating ("texture", "Texture", 0.0f, 1.0f, 0.5f),
        floating ("weight", "Weight", 0.0f, 1.0f, 0.55f),
        floating ("motion", "Motion", 0.0f, 1.0f, 0.25f),
        floating ("space", "Space", 0.0f, 1.0f, 0.2f),
        floating ("blend", "Blend", 0.0f, 1.0f, 0.8f),
        choice ("dnaType", "DNA Type",
                { "TUBE", "TAPE", "GERMANIUM", "SILICON", "ANALOG", "DIGITAL", "BROKEN", "CRYSTAL", "NEURAL", "ORGANIC" }, 0),
        toggle ("octaverOn", "Octaver On"),
        toggle ("driveOn", "Drive On"),
        toggle ("filterOn", "Filter On"),
        toggle ("chorusOn", "Chorus On"),
        toggle ("synthLayerOn", "Synth Layer On"),
        toggle ("spaceOn", "Space On"),
        toggle ("cabOn", "Cab IR On"),
        floating ("octaverMix", "Octaver Mix", 0.0f, 1.0f, 0.42f),
        floating ("driveMix", "Drive Mix", 0.0f, 1.0f, 0.52f),
        floating ("filterMix", "Filter Mix", 0.0f, 1.0f, 0.38f),
        floating ("chorusMix", "Chorus Mix", 0.0f, 1.0f, 0.34f),
        floating ("synthLayerMix", "Synth Layer Mix", 0.0f, 1.0f, 0.34f),
        floating ("spaceMix", "Space Mix", 0.0f, 1.0f, 0.25f),
        floating ("cabMix", "Cab IR Mix", 0.0f, 1.0f, 0.58f),
        choice ("cabType", "Cabinet IR",
                { "MODERN 8x10", "VINTAGE 1x15", "PUNCHY 4x10", "DARK DI", "CLEAN STUDIO", "CUSTOM WAV" }, 0),
    };
}

/** JUCE's float parameter, except for how typed text is read. Hosts hand it
    to getValueForText, and so do the value boxes of sliders bound through an
    attachment. The number in the text counts (readTypedNumber: "1,5 dB" is
    1.5, "1e9" is a billion), clamped to the range in double precision; text
    without a number ("abc", "%", nothing) leaves the value as it is instead
    of reading as 0, the minimum of most ranges. */
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    float getValueForText (const juce::String& text) const override
    {
        const auto number = readTypedNumber (text);

        // When the text holds no number, the current value is returned normalised, so the
        // parameter stays where it is. For example, "abc" typed into Output at -4 dB gives back
        // the position of -4 dB, not the position of -24 dB.
        if (! number.has_value())
            return convertTo0to1 (get());

        // Clamping in double before the cast to float keeps huge readings finite: "1e9" typed into
        // Output (-24..6) clamps to 6 and normalises to 1.
        return convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, *number));
    }
};

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterSpec& spec)
{
    // Every parameter carries version hint 0.
    const juce::ParameterID id { spec.id, 0 };

    switch (spec.kind)
    {
        case ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, spec.choices, (int) spec.defaultValue);

        case ParameterKind::toggle:
            // The toggle's default is read as on when its stored value is 0.5 or more.
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f);

        case ParameterKind::floating:
            // Floats leave the switch here and are built by the code below.
            break;
    }

    // The tone control moves in whole hertz on a skewed range; every other
    // float takes JUCE's default range (step 0.01, linear).
    if (juce::String (spec.id) == "cutoff")
        return std::make_unique<FloatParameter> (id, spec.name,
                                                 juce::NormalisableRange<float> (spec.minimum, spec.maximum, 1.0f, 0.35f),
                                                 spec.defaultValue);

    return std::make_unique<FloatParameter> (id, spec.name, spec.minimum, spec.maximum, spec.defaultValue);
}
} // namespace

const std::vector<ParameterSpec>& parameterTable()
{
    // This is a function-local static, so it is built on first call with thread-safe
    // initialisation and kept until exit. The pointers that findParameterSpec returns stay valid
    // for that whole time.
    static const std::vector<ParameterSpec> table = makeTable();
    return table;
}

const ParameterSpec* findParameterSpec (const juce::String& id)
{
    // The search is linear, comparing the id string against each row. It returns the address of
    // the row inside the static table, or nullptr when no row matches.
    for (auto& spec : parameterTable())
        if (id == spec.id)
            return &spec;

    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto& spec : parameterTable())
        layout.add (createParameter (spec));

    return layout;
}
