#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/StateKeys.h"

namespace
{
constexpr float customWavIndex = (float) CabModule::customType; // "CUSTOM WAV"
}

bool TovakAudioProcessor::loadCustomCabinet (const juce::File& file)
{
    if (! cabModule.loadCustomImpulse (file))
        return false;

    parameters.state.setProperty (StateKeys::cabCustomPath, file.getFullPathName(), nullptr);
    setParameterPlainValue ("cabType", customWavIndex);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    return true;
}

void TovakAudioProcessor::reloadCustomCabinet()
{
    // The path comes from saved states and shared preset files: only an absolute
    // path short enough to name a file is turned into a file, since megabytes
    // of it would take seconds to take apart; the module accepts only a
    // readable impulse file.
    const auto path = parameters.state.getProperty (StateKeys::cabCustomPath).toString();

    if (path.isNotEmpty() && path.length() <= longestCabinetPath && juce::File::isAbsolutePath (path))
        cabModule.loadCustomImpulse (juce::File (path));
}
