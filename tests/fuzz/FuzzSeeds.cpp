// Writes the fuzz targets' starting corpus into <folder>/state and
// <folder>/cabinet: state blobs that the processor itself writes (default,
// after each factory scene, with captured snapshots, a learned profile and a
// custom cabinet path) and small WAV and AIFF impulse files.

#include "engine/processor/TovakAudioProcessor.h"
#include "engine/state/FactoryScene.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
// Overwrites the named file with the state the processor returns to a host; the write's success is
// not checked, so a failed blob leaves ok unchanged.
void writeBlob (TovakAudioProcessor& processor, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    folder.getChildFile (name).replaceWithData (blob.getData(), blob.getSize());
}

// Each channel gets 0.8 at sample 0 plus a tail of 0.2 * exp(-0.05 i) * sin(0.3 (i + c)). For
// example, channel 0 starts at exactly 0.8 because sin(0) is 0. The channel offset c keeps the two
// stereo channels different. Returns false when no writer is made or the write fails.
bool writeImpulse (const juce::File& file, juce::AudioFormat& format, int channels, int bits, int length, double rate)
{
    juce::AudioBuffer<float> impulse (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            impulse.setSample (c, i, (i == 0 ? 0.8f : 0.0f) + 0.2f * std::exp (-0.05f * (float) i) * std::sin (0.3f * (float) (i + c)));

    // A JUCE file output stream opened on an existing file appends to it, so a rerun would
    // otherwise add a second impulse after the old one.
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(),
                                                                             rate, (unsigned int) channels, bits, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (impulse, 0, length);
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for a usage error keeps it apart from 1, which means a seed could not be
    // written.
    if (argc != 2)
    {
        std::cerr << "usage: velmora_fuzz_seeds <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved from the working directory; getChildFile takes an absolute
    // one as it stands.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto stateFolder = root.getChildFile ("state");
    const auto cabinetFolder = root.getChildFile ("cabinet");
    stateFolder.createDirectory();
    cabinetFolder.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // The && chain stops at the first impulse that fails, so the later files are then not written.
    auto ok = writeImpulse (cabinetFolder.getChildFile ("mono16.wav"), wav, 1, 16, 48, 48000.0)
              && writeImpulse (cabinetFolder.getChildFile ("stereo24.wav"), wav, 2, 24, 32, 44100.0)
              && writeImpulse (cabinetFolder.getChildFile ("mono32float.wav"), wav, 1, 32, 32, 96000.0)
              && writeImpulse (cabinetFolder.getChildFile ("mono16.aiff"), aiff, 1, 16, 48, 48000.0)
              && writeImpulse (cabinetFolder.getChildFile ("stereo24.aiff"), aiff, 2, 24, 32, 22050.0);

    {
        // The processor lives in this inner block so that it is destroyed before the JUCE
        // initialiser above goes out of scope.
        TovakAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        writeBlob (processor, stateFolder, "default.bin");

        for (int scene = 0; scene < numFactoryScenes; ++scene)
        {
            processor.applyFactoryScene (scene);
            writeBlob (processor, stateFolder, "scene" + juce::String (scene) + ".bin");
        }

        // A learned profile, snapshots in three slots, vaskify off and a custom cabinet.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // 200 blocks of 256 samples is 51200 samples, about 1.07 s at 48 kHz. A step of 0.0144 rad
        // per sample gives 0.0144 * 48000 / 2π ≈ 110 Hz. The sample index runs on across blocks,
        // so the tone has no seams.
        processor.startLearnTone();

        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.5f * std::sin (0.0144f * (float) (block * 256 + i)));

            processor.processBlock (buffer, midi);
        }

        for (int slot : { 0, 4, 9 })
        {
            // The slots 0, 4 and 9 capture factory scenes 1, 5 and 10, so each captured slot holds
            // different settings.
            processor.applyFactoryScene (slot + 1);
            processor.captureCognitiveSnapshot (slot);
        }

        processor.toggleVaskify();
        // When an impulse failed earlier, ok is already false and the short circuit skips the
        // cabinet load, so the last blob then has no custom cabinet.
        ok = ok && processor.loadCustomCabinet (cabinetFolder.getChildFile ("mono16.wav"));
        writeBlob (processor, stateFolder, "snapshots-profile-cabinet.bin");
    }

    // Every blob is still written before this exit code reports a failed seed.
    if (! ok)
    {
        std::cerr << "velmora_fuzz_seeds: could not write every seed\n";
        return 1;
    }

    return 0;
}
