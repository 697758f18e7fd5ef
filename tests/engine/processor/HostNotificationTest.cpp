#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the "project changed" notifications a host receives. */
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        nonParameterChanges += details.nonParameterStateChanged ? 1 : 0;
    }

    int nonParameterChanges = 0;
};
} // namespace

// Snapshots and the vaskify switch live in the state, not in parameters: the
// host must still learn that the project changed, or it will not save them.
TEST (HostNotification, StateOnlyChangesMarkTheProjectChanged)
{
    struct Case
    {
        const char* name;
        std::function<void (TovakAudioProcessor&)> change;
    };

    const Case cases[] {
        { "snapshot capture", [] (TovakAudioProcessor& p) { p.captureCognitiveSnapshot (2); } },
        { "vaskify off", [] (TovakAudioProcessor& p) { if (p.isVaskifyEnabled()) p.toggleVaskify(); } },
    };

    for (auto& c : cases)
    {
        auto processor = testing_helpers::makePrepared();
        ChangeCounter counter;
        processor->addListener (&counter);
        c.change (*processor);
        processor->removeListener (&counter);
        EXPECT_GE (counter.nonParameterChanges, 1) << c.name;
    }
}
