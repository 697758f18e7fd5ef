/*
 * Turns the live analysis bands into parameter settings, and builds the short texts the editor
 * shows for the selected engine. toggleVaskify flips the vaskifyEnabled flag in the state tree.
 * Switching it on runs applyVaskifyProfile, which reads the five liveBands once and pushes
 * fourteen parameters through the host. The two text functions read the raw "engine" parameter,
 * clamped to the personality range. They then index the name table, or pick a status line from the
 * live bands, the input level, ZANDER's gesture index or whether a profile is ready.
 */
#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/ParameterLayout.h"
#include "engine/state/StateKeys.h"

namespace
{
namespace ep = EnginePersonalities;

// Indexed directly by the clamped engine value, so the order must follow the personality indices.
constexpr const char* engineDisplayNames[ep::numTypes] { "SARDONA", "QUORVEN", "ZANDER", "OLVANTE", "DORIEL" };

// Four entries, which is why getEngineStatusText clamps the gesture index to 0..3.
constexpr const char* zanderGestureTexts[] {
    "BITE / FUZZ BLOOM",
    "DROP / PULSE GRAVITY",
    "SQUAWK / FILTER SNARL",
    "FRACTURE / HARMONIC SHARDS",
};
} // namespace

bool TovakAudioProcessor::isVaskifyEnabled() const
{
    // A tree without the property counts as enabled.
    return (bool) parameters.state.getProperty (StateKeys::vaskifyEnabled, true);
}

void TovakAudioProcessor::toggleVaskify()
{
    if (isVaskifyEnabled())
    {
        parameters.state.setProperty (StateKeys::vaskifyEnabled, false, nullptr);
        // Only the flag changed here, not a parameter, so the host is told of a non-parameter
        // state change; the switch-on path reports through the parameter changes it makes.
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        return;
    }

    parameters.state.setProperty (StateKeys::vaskifyEnabled, true, nullptr);
    applyVaskifyProfile();
}

void TovakAudioProcessor::applyVaskifyProfile()
{
    // Each band is loaded once, so all fourteen settings come from the same values while the audio
    // thread keeps writing them.
    std::array<float, numBands> b {};

    for (size_t i = 0; i < b.size(); ++i)
        b[i] = liveBands[i].load();

    // Tone shaping goes straight to the normalised value; for the 0..1
    // parameters that is the plain value, and 0.5 is 0 dB on the EQ gains.
    const auto setNormalised = [this] (const char* id, float value)
    {
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (value);
    };

    // Example: presence b[3] = 0.5 gives 0.22 - 0.07 = 0.15, inside 0..0.3.
    setNormalised ("grit", juce::jlimit (0.0f, 0.3f, 0.22f - 0.14f * b[3]));
    setNormalised ("power", juce::jlimit (0.28f, 0.82f, 0.7f - 0.25f * b[0]));
    setNormalised ("soul", juce::jlimit (0.35f, 0.9f, 0.35f * b[2] + 0.48f));
    setNormalised ("submix", juce::jlimit (0.12f, 0.58f, 0.48f - 0.3f * b[0]));

    // A band above 0.48 is cut, one below is boosted, by at most 7.2 dB.
    for (size_t band = 0; band < b.size(); ++band)
        setNormalised (eqParameterIds[band], juce::jlimit (0.2f, 0.8f, (0.48f - b[band]) * 0.42f + 0.5f));

    // Unlike setNormalised, these snap to a legal value inside a change gesture.
    setParameterPlainValue ("texture", juce::jlimit (0.18f, 0.82f, 0.62f - 0.28f * b[3]));
    setParameterPlainValue ("weight", juce::jlimit (0.22f, 0.86f, 0.72f - 0.3f * b[0]));
    setParameterPlainValue ("motion", juce::jlimit (0.08f, 0.72f, 0.34f * b[2] + 0.18f));
    setParameterPlainValue ("space", juce::jlimit (0.04f, 0.62f, 0.3f * b[4] + 0.12f));
    setParameterPlainValue ("blend", juce::jlimit (0.58f, 0.94f, 0.86f - 0.12f * b[0]));

    // Set here too, so the flag also holds when the profile is applied without going through
    // toggleVaskify.
    parameters.state.setProperty (StateKeys::vaskifyEnabled, true, nullptr);
}

juce::String TovakAudioProcessor::getEngineDisplayName() const
{
    // The raw value is truncated to int, then clamped, so an out-of-range engine value shows the
    // nearest end's name.
    const auto engine = juce::jlimit (0, ep::numTypes - 1, (int) parameters.getRawParameterValue ("engine")->load());
    return engineDisplayNames[engine];
}

juce::String TovakAudioProcessor::getEngineStatusText() const
{
    switch (juce::jlimit (0, ep::numTypes - 1, (int) parameters.getRawParameterValue ("engine")->load()))
    {
        case ep::sardona:
            return "ORGANIC HEAT / HUMAN RESPONSE";

        case ep::quorven:
            // Float thresholds: a band of exactly 0.72 or a low end of exactly
            // 1.35 is still on target.
            if (liveBands[3].load() > 0.72f)
                return "ATTACK CONTROL / PRESENCE ABOVE TARGET";

            // Example: sub 0.7 plus body 0.7 is 1.4, above 1.35, so the low-end text wins, unless
            // presence already tripped the first check.
            if (liveBands[0].load() + liveBands[1].load() > 1.35f)
                return "LOW END CONTROL / KICK SPACE PROTECTED";

            return "CLEAN CONTROL / DYNAMICS IN FOCUS";

        case ep::zander:
            if (inputLevelDb.load() < -66.0f)
                return "ZANDER ARMED / PLAY A NOTE";

            // The gesture index is clamped to the four texts above.
            return "ZANDER / " + juce::String (zanderGestureTexts[juce::jlimit (0, 3, engineCore.gestureIndex.load (std::memory_order_relaxed))]);

        case ep::olvante:
            return "MIX-AWARE EXPANSION / MODERN HARMONICS";

        case ep::doriel:
        // Any engine value not matched above falls through to DORIEL's texts.
        default:
            return profileReady.load() ? "ADAPTIVE PROFILE / YOUR RESPONSE LEARNED"
                                       : "OBSERVING YOUR PLAYING / LEARN TONE READY";
    }
}

