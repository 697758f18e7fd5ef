// The processor's custom cabinet: loadCustomCabinet and the reload of the
// stored path at prepareToPlay; and the modules being prepared with it.

#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using module_testing::ScratchDirectory;

namespace
{
/** Records what a host would be told. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Parameter value changes are ignored, so the counts cover only processor changes and change
    // gestures.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // Splits processor-change notifications on the nonParameterStateChanged flag, so a test can
    // tell a change of stored, non-parameter state (nonParameterChanges) from any other change
    // (otherChanges).
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
        else
            ++otherChanges;
    }

    // Begins and ends are kept in arrival order as host parameter indices, so a test can compare
    // them with a vector that holds exactly one index.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestureBegins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestureEnds.push_back (index); }

    int nonParameterChanges = 0;
    int otherChanges = 0;
    std::vector<int> gestureBegins, gestureEnds;
};

// The parameter is dereferenced without a check, so id must name a parameter of the layout.
int parameterIndex (TovakAudioProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getParameter (id)->getParameterIndex();
}

// Reads the "cabCustomPath" property of the state tree; a property that was never set reads as an
// empty string.
juce::String storedPath (TovakAudioProcessor& processor)
{
    return processor.getValueTreeState().state.getProperty ("cabCustomPath").toString();
}

// One row per kind of file handed to loadCustomCabinet: loads says whether the row expects the
// file to be accepted, and make builds the file inside the row's scratch folder.
struct CabinetFileCase
{
    const char* name;
    bool loads;
    juce::File (*make) (const juce::File& folder);
};

const CabinetFileCase cabinetFiles[] {
    { "empty path", false, [] (const juce::File&) { return juce::File(); } },
    { "missing file", false, [] (const juce::File& folder) { return folder.getChildFile ("gone.wav"); } },
    { "directory", false, [] (const juce::File& folder) { return folder; } },
    { "text file renamed .wav", false, [] (const juce::File& folder)
      {
          // Text in a file with a .wav extension checks that the extension alone does not get a
          // file accepted.
          auto file = folder.getChildFile ("readme.wav");
          file.replaceWithText ("not audio");
          return file;
      } },
#if ! JUCE_WINDOWS
    { "FIFO", false, [] (const juce::File& folder)
      {
          // mkfifo makes a named pipe at this path; opening a pipe for reading waits for a writer,
          // and the row expects the pipe to be refused rather than read.
          auto file = folder.getChildFile ("fifo.wav");
          ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
          return file;
      } },
#endif
    { "small WAV", true, [] (const juce::File& folder)
      {
          // Three mono samples at 48 kHz make the only row in this table that is expected to load.
          auto file = folder.getChildFile ("small cabinet.wav");
          module_testing::writeWav (file, { 0.5f, 0.25f, 0.1f }, 1, 48000);
          return file;
      } },
};

// Each row gets its own scratch folder and a fresh, prepared processor, so a stored path or
// cabinet choice from one row cannot carry into the next.
TEST (LoadCustomCabinet, OnlyAReadableFileIsStoredSelectedAndAnnounced)
{
    for (const auto& row : cabinetFiles)
    {
        ScratchDirectory scratch;
        const auto file = row.make (scratch.folder);
        TovakAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        HostRecorder host;
        // The listener is attached just before the load and removed just after it, so its counts
        // cover that one call and nothing from construction or prepare.
        processor.addListener (&host);

        const auto loaded = processor.loadCustomCabinet (file);
        processor.removeListener (&host);

        EXPECT_EQ (loaded, row.loads) << row.name;
        // The cab module's pending-impulse flag must follow the return value in both directions.
        EXPECT_EQ (processor.getCabModule().hasPendingCustomImpulse(), row.loads) << row.name;
        const auto cabIndex = parameterIndex (processor, "cabType");

        if (row.loads)
        {
            EXPECT_EQ (storedPath (processor), file.getFullPathName()) << row.name;
            // A successful load selects raw value 5 of cabType, the last of its six choices.
            EXPECT_EQ (testing_helpers::getRaw (processor, "cabType"), 5.0f) << row.name;
            // Storing the path is reported once as a non-parameter change, while the cabType move
            // is wrapped in exactly one gesture on cabType's own index.
            EXPECT_EQ (host.nonParameterChanges, 1) << row.name;
            EXPECT_EQ (host.otherChanges, 0) << row.name;
            EXPECT_EQ (host.gestureBegins, std::vector<int> { cabIndex }) << row.name;
            EXPECT_EQ (host.gestureEnds, std::vector<int> { cabIndex }) << row.name;
        }
        else
        {
            // A refused file leaves no path, leaves cabType at its default 0 and tells the host
            // nothing at all.
            EXPECT_TRUE (storedPath (processor).isEmpty()) << row.name;
            EXPECT_EQ (testing_helpers::getRaw (processor, "cabType"), 0.0f) << row.name;
            EXPECT_EQ (host.nonParameterChanges + host.otherChanges, 0) << row.name;
            EXPECT_TRUE (host.gestureBegins.empty()) << row.name;
        }
    }
}

// A failed load after a good one must leave both the stored path and the current cabinet choice
// alone.
TEST (LoadCustomCabinet, AFailedLoadKeepsTheEarlierCabinet)
{
    ScratchDirectory scratch;
    const auto good = scratch.folder.getChildFile ("good.wav");
    module_testing::writeWav (good, { 0.5f, 0.25f }, 1, 48000);
    const auto bad = scratch.folder.getChildFile ("bad.wav");
    bad.replaceWithText ("garbage");

    TovakAudioProcessor processor;
    ASSERT_TRUE (processor.loadCustomCabinet (good));
    // cabType is moved away from the 5 the good load set, so the check after the bad load shows it
    // did not select the custom cabinet again.
    testing_helpers::setRaw (processor, "cabType", 2.0f);

    EXPECT_FALSE (processor.loadCustomCabinet (bad));
    EXPECT_EQ (storedPath (processor), good.getFullPathName());
    EXPECT_EQ (testing_helpers::getRaw (processor, "cabType"), 2.0f);
}

// What a sounding custom cabinet made (JUCE's convolution, its loader thread
// and the FFTs the loader built) goes with the processor: in the sanitized
// build the leak detector reports, and fails the run, whatever outlives it.
TEST (LoadCustomCabinet, ASoundingCabinetGoesWithTheProcessor)
{
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("sounding.wav");
    module_testing::writeWav (file, { 0.5f, 0.25f, 0.1f }, 1, 48000);

    // cabOn is switched on so the blocks below run through the cabinet with the loaded impulse.
    auto processor = testing_helpers::makePrepared (48000.0, 256);
    testing_helpers::setRaw (*processor, "cabOn", 1.0f);
    ASSERT_TRUE (processor->loadCustomCabinet (file));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // processBlock is called repeatedly until the cab module reports the three-sample impulse in
    // use, since the loader thread finishes in its own time.
    module_testing::pollUntil ([&] { return processor->getCabModule().getCustomImpulseSize() == 3; }, [&]
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    });

    // Checked again after polling, so the test fails unless the three-sample impulse actually
    // arrived.
    EXPECT_EQ (processor->getCabModule().getCustomImpulseSize(), 3);
}

//==============================================================================
struct StoredPathCase
{
    // The path is kept as a string rather than a File so relative paths and device paths can be
    // stored exactly as written.
    const char* name;
    bool reloads;
    juce::String (*make) (const juce::File& folder); // the "cabCustomPath" value
};

// Writes a valid three-sample mono WAV at 44100 Hz and returns its full path; the relative-path
// row and the valid-WAV row both use it.
juce::String writeValidWav (const juce::File& folder)
{
    auto file = folder.getChildFile ("stored.wav");
    module_testing::writeWav (file, { 0.5f, 0.25f, 0.1f }, 1, 44100);
    return file.getFullPathName();
}

const StoredPathCase storedPaths[] {
    { "no path", false, [] (const juce::File&) { return juce::String(); } },
    { "deleted file", false, [] (const juce::File& folder) { return folder.getChildFile ("deleted.wav").getFullPathName(); } },
    { "directory", false, [] (const juce::File& folder) { return folder.getFullPathName(); } },
    { "relative path to a real file", false, [] (const juce::File& folder)
      {
          // The file exists, but only its bare name is stored; the test points the working
          // directory at the folder, so a relative lookup would find it, and the row expects no
          // reload.
          writeValidWav (folder);
          return juce::String ("stored.wav");
      } },
    { "text file", false, [] (const juce::File& folder)
      {
          auto file = folder.getChildFile ("shared preset.wav");
          file.replaceWithText ("{ }");
          return file.getFullPathName();
      } },
#if ! JUCE_WINDOWS
    { "FIFO", false, [] (const juce::File& folder)
      {
          auto file = folder.getChildFile ("pipe.wav");
          ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
          return file.getFullPathName();
      } },
    { "device", false, [] (const juce::File&) { return juce::String ("/dev/zero"); } },
#endif
    { "valid WAV", true, [] (const juce::File& folder) { return writeValidWav (folder); } },
    { "valid AIFF", true, [] (const juce::File& folder)
      {
          auto file = folder.getChildFile ("stored.aif");
          // A two-sample AIFF shows the reload is not limited to WAV files.
          module_testing::writeAiff (file, { 0.5f, -0.5f }, 1, 48000);
          return file.getFullPathName();
      } },
};

// The stored path is written straight into the state tree before prepareToPlay, so only the reload
// at prepare can pick it up.
TEST (PrepareToPlay, ReloadsOnlyAUsableStoredCabinet)
{
    for (const auto& row : storedPaths)
    {
        ScratchDirectory scratch;
        const auto path = row.make (scratch.folder);
        // The working directory is changed for the whole process, so it is put back right after
        // prepareToPlay, before any expectation can fail and leave later rows in the scratch
        // folder.
        const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
        scratch.folder.setAsCurrentWorkingDirectory(); // a relative path would find the file here

        TovakAudioProcessor processor;
        processor.getValueTreeState().state.setProperty ("cabCustomPath", path, nullptr);
        processor.prepareToPlay (48000.0, 512);
        previousDirectory.setAsCurrentWorkingDirectory();

        // A reload only makes the impulse pending; it neither rewrites nor clears the stored path,
        // and cabType stays at its default 0 even for a row that reloads.
        EXPECT_EQ (processor.getCabModule().hasPendingCustomImpulse(), row.reloads) << row.name;
        EXPECT_EQ (storedPath (processor), path) << "the stored path is left as it was: " << row.name;
        EXPECT_EQ (testing_helpers::getRaw (processor, "cabType"), 0.0f) << row.name;
    }
}

// State saved after a successful load is restored into a second processor; setStateInformation
// alone, before any prepare, already makes the impulse pending, and a later prepare keeps it with
// cabType at 5.
TEST (PrepareToPlay, RestoredStateBringsTheCabinetBackAtOnceAndAtEveryPrepare)
{
    ScratchDirectory scratch;
    const auto file = scratch.folder.getChildFile ("session.wav");
    module_testing::writeWav (file, { 0.5f, 0.25f }, 1, 48000);

    juce::MemoryBlock blob;
    {
        // The original processor lives in its own scope and is gone before the restore, so the
        // restored one gets its cabinet from the blob alone.
        TovakAudioProcessor original;
        ASSERT_TRUE (original.loadCustomCabinet (file));
        original.getStateInformation (blob);
    }

    TovakAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (restored.getCabModule().hasPendingCustomImpulse()) << "a preset loaded while playing sounds with its cabinet";
    restored.prepareToPlay (44100.0, 128);
    EXPECT_TRUE (restored.getCabModule().hasPendingCustomImpulse());
    EXPECT_EQ (testing_helpers::getRaw (restored, "cabType"), 5.0f);
}

TEST (PrepareToPlay, PreparesTheCabinetWithTheHostsRateAndBlock)
{
    // A host block size of 0 is expected to size the dry copy to 1 sample; the other rows use the
    // block size as given, up to 16384.
    const struct { double rate; int block; int expectedBlock; } rows[] {
        { 48000.0, 64, 64 }, { 96000.0, 16384, 16384 }, { 44100.0, 0, 1 },
    };

    for (const auto& row : rows)
    {
        TovakAudioProcessor processor;
        processor.prepareToPlay (row.rate, row.block);
        EXPECT_EQ (processor.getCabModule().getSampleRate(), row.rate);
        // The dry copy has two channels in every row, whatever the rate or block.
        EXPECT_EQ (processor.getCabModule().getDryCopyChannels(), 2);
        EXPECT_EQ (processor.getCabModule().getDryCopySamples(), row.expectedBlock);
    }
}
} // namespace
