#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE initialisation for the whole test program: the message manager,
// the desktop and the singletons live from the first test to the last.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
