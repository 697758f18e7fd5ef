#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An impulse response file reduced to what its sound needs, for JUCE's WAV
    and AIFF readers.

    A bounded walk over the chunks of a WAV (RIFF or RF64) or AIFF/AIFC (FORM)
    file finds the format chunk ("fmt " or "COMM"; RF64 also needs its "ds64"
    size chunk) and the sample data ("data" or "SSND"). The stream then reads
    as a minimal file of the same kind: the container header, those chunks, and
    the sample data taken from the file as the reader asks for it. Metadata
    chunks (comments, markers, cue lists, instrument and broadcast chunks)
    never reach the readers, which would walk whatever counts they claim.

    The walk stops once both chunks are found, so what follows the sample data
    is never looked at. */
class ImpulseFileStream : public juce::InputStream
{
public:
    /** More top-level chunks than any impulse file has before its sample data. */
    static constexpr int mostChunks = 4096;
    /** A format chunk is tens of bytes; the readers look at no more than this. */
    static constexpr int longestFormatChunk = 4096;

    /** More channels than any impulse file has; a damaged header can claim
        thousands. JUCE's WAV and AIFF readers copy whole frames through a
        5760-byte buffer and never finish reading frames larger than that
        (1440 channels of 32 bits), and the WAV reader's channel layout runs
        out of channel types beyond about 128 channels. */
    static constexpr int mostChannels = 64;

    /** The sample sizes the readers decode; for any other they leave the
        samples unwritten, and a damaged header can claim one. */
    static bool isSampleSize (int bits);

    /** The reduced file, or nullptr when the file is not a WAV or AIFF/AIFC
        container, lacks a format chunk or sample data, has a format chunk
        the readers cannot safely take (see isReadableFormat in the source:
        channels, sample size, speaker mask), has more than
        'mostChunks' chunks before them, or has a chunk other than the sample
        data that claims more bytes than the file holds (the sample data may
        run past the end: a recording cut short). */
    static std::unique_ptr<juce::InputStream> open (const juce::File& file);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    ImpulseFileStream (juce::MemoryBlock header, std::unique_ptr<juce::FileInputStream> file,
                       juce::int64 dataStart, juce::int64 dataBytes);

    juce::MemoryBlock header;
    std::unique_ptr<juce::FileInputStream> file;
    juce::int64 dataStart;
    juce::int64 dataBytes;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (ImpulseFileStream)
};
