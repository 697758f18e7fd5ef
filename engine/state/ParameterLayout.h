#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

enum class ParameterKind { choice, floating, toggle };

/** One row of the parameter table: everything the layout needs to create it. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float defaultValue;        // index for choices, 0 or 1 for toggles
    juce::StringArray choices; // choice parameters only
};

/** The 41 parameters in host order. The layout, the snapshots and the tests
    all walk this one table, so they cannot drift apart. */
const std::vector<ParameterSpec>& parameterTable();

/** The row of the parameter with this id, or nullptr. */
const ParameterSpec* findParameterSpec (const juce::String& id);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The five EQ gains, in band order: sub, body, low mid, presence, air. */
inline constexpr std::array<const char*, 5> eqParameterIds { "eqsub", "eqbody", "eqlowmid", "eqpresence", "eqair" };
