#include "engine/cabinet/ImpulseFileStream.h"

#include <cstring>

namespace
{
/** Where a chunk's content starts in the file, and its claimed length. */
struct ChunkPlace
{
    juce::int64 start = -1;
    juce::uint32 length = 0;

    bool found() const noexcept { return start >= 0; }
};

bool isId (const char* id, const char* name) noexcept
{
    return std::memcmp (id, name, 4) == 0;
}

void writeLength (juce::MemoryOutputStream& out, juce::uint32 length, bool bigEndian)
{
    if (bigEndian)
        out.writeIntBigEndian ((int) length);
    else
        out.writeInt ((int) length);
}

/** A chunk's content, at most 'longestFormatChunk' bytes of it, with its pad
    byte, so that the next chunk starts at an even position. */
juce::MemoryBlock readChunk (juce::InputStream& input, ChunkPlace chunk)
{
    const auto length = juce::jmin (chunk.length, (juce::uint32) ImpulseFileStream::longestFormatChunk);
    juce::MemoryBlock content ((size_t) (length + (length & 1)), true);
    input.setPosition (chunk.start);
    input.read (content.getData(), (int) length);
    return content;
}

void writeChunk (juce::MemoryOutputStream& out, const char* id, const juce::MemoryBlock& content, juce::uint32 length, bool bigEndian)
{
    out.write (id, 4);
    writeLength (out, juce::jmin (length, (juce::uint32) ImpulseFileStream::longestFormatChunk), bigEndian);
    out.write (content.getData(), content.getSize());
}

/** False for a format chunk that JUCE's readers would trust into endless work
    or undefined behaviour: shorter than its fields, no channels or more than
    'mostChannels', a sample size they do not decode (a WAV one above 64 bits
    makes the reader divide by the sample rate, which a header can make -1),
    or a WAVE_FORMAT_EXTENSIBLE speaker mask with bits beyond the 18 speakers
    that exist (the WAV reader turns each bit into a channel type, and the
    highest one into the negation of the most negative int). The block
    alignment is not checked: the readers ignore it. */
bool isReadableFormat (const juce::MemoryBlock& chunk, juce::uint32 length, bool aiff)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());

    if (aiff)
    {
        if (length < 18)
            return false;

        const auto channels = (juce::int16) juce::ByteOrder::bigEndianShort (bytes);
        const auto bits = (juce::int16) juce::ByteOrder::bigEndianShort (bytes + 6);
        return channels >= 1 && channels <= ImpulseFileStream::mostChannels && ImpulseFileStream::isSampleSize (bits);
    }

    if (length < 16)
        return false;

    const auto tag = juce::ByteOrder::littleEndianShort (bytes);
    const auto channels = (juce::int16) juce::ByteOrder::littleEndianShort (bytes + 2);
    const auto bits = (juce::int16) juce::ByteOrder::littleEndianShort (bytes + 14);

    if (channels < 1 || channels > ImpulseFileStream::mostChannels || ! ImpulseFileStream::isSampleSize (bits))
        return false;

    constexpr juce::uint16 extensible = 0xfffe;
    constexpr juce::uint32 speakerBits = 0x3ffff;
    return tag != extensible || (length >= 40 && (juce::ByteOrder::littleEndianInt (bytes + 20) & ~speakerBits) == 0);
}
} // namespace

bool ImpulseFileStream::isSampleSize (int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::unique_ptr<juce::InputStream> ImpulseFileStream::open (const juce::File& source)
{
    auto file = std::make_unique<juce::FileInputStream> (source);

    if (! file->openedOk())
        return nullptr;

    // Chunk headers are read through a buffer: a walk of thousands of tiny
    // chunks is then a few reads of the file, not thousands.
    const auto fileSize = file->getTotalLength();
    juce::BufferedInputStream buffered (*file, 8192);
    auto* input = &buffered;
    char container[4] {}, kind[4] {};

    if (fileSize < 12 || input->read (container, 4) != 4 || ! input->setPosition (8) || input->read (kind, 4) != 4)
        return nullptr;

    const auto aiff = isId (container, "FORM") && (isId (kind, "AIFF") || isId (kind, "AIFC"));
    const auto rf64 = isId (container, "RF64") && isId (kind, "WAVE");

    if (! aiff && ! rf64 && ! (isId (container, "RIFF") && isId (kind, "WAVE")))
        return nullptr;

    const auto* formatId = aiff ? "COMM" : "fmt ";
    const auto* dataId = aiff ? "SSND" : "data";
    ChunkPlace sizes, format, data;
    juce::int64 dataBytes = 0;
    juce::int64 rf64DataBytes = 0;

    for (juce::int64 position = 12, count = 0; ! (format.found() && data.found()); ++count)
    {
        if (count == mostChunks || position + 8 > fileSize)
            return nullptr;

        char id[4] {};
        input->setPosition (position);
        input->read (id, 4);
        const auto length = (juce::uint32) (aiff ? input->readIntBigEndian() : input->readInt());
        const auto start = position + 8;
        const auto bytesLeft = fileSize - start;

        // RF64 keeps its real sizes in a "ds64" chunk that must come first.
        if (rf64 && count == 0)
        {
            if (! isId (id, "ds64") || length < 28 || length > bytesLeft)
                return nullptr;

            sizes = { start, length };
            input->setPosition (start + 8);
            rf64DataBytes = input->readInt64();
        }

        if (isId (id, dataId) && ! data.found())
        {
            data = { start, length };
            const auto claimed = rf64 && rf64DataBytes > 0 ? rf64DataBytes : (juce::int64) length;
            dataBytes = juce::jmin (claimed, bytesLeft);

            // Sample data cut short ends the file: the format must have come before it.
            if (claimed >= bytesLeft)
            {
                if (! format.found())
                    return nullptr;

                break;
            }

            position = start + claimed + (claimed & 1);
            continue;
        }

        if (length > bytesLeft)
            return nullptr;

        if (isId (id, formatId) && ! format.found())
            format = { start, length };

        position = start + length + (length & 1);
    }

    const auto formatContent = readChunk (*input, format);

    if (! isReadableFormat (formatContent, format.length, aiff))
        return nullptr;

    // The minimal file: container header, [ds64,] format chunk, then the sample
    // data chunk's header with its length as the file has it.
    juce::MemoryBlock header;
    {
        juce::MemoryOutputStream out (header, false);
        out.write (container, 4);
        out.writeInt (0); // the container's size, filled in below
        out.write (kind, 4);

        if (rf64)
            writeChunk (out, "ds64", readChunk (*input, sizes), sizes.length, false);

        writeChunk (out, formatId, formatContent, format.length, aiff);
        out.write (dataId, 4);
        writeLength (out, data.length, aiff);
    }

    const auto sizeAfterHeader = (juce::int64) header.getSize() + dataBytes - 8;
    auto* bytes = static_cast<char*> (header.getData());

    if (rf64)
    {
        // The container's own size stays -1; the real one is ds64's first field.
        const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint64) sizeAfterHeader);
        std::memcpy (bytes + 4, "\xff\xff\xff\xff", 4);
        std::memcpy (bytes + 20, &riffSize, 8);
    }
    else
    {
        const auto size = (juce::uint32) juce::jmin (sizeAfterHeader, aiff ? (juce::int64) 0x7fffffff : (juce::int64) 0xffffffff);
        juce::MemoryOutputStream sizeField (bytes + 4, 4);
        writeLength (sizeField, size, aiff);
    }

    return std::unique_ptr<juce::InputStream> (new ImpulseFileStream (std::move (header), std::move (file), data.start, dataBytes));
}

ImpulseFileStream::ImpulseFileStream (juce::MemoryBlock headerToUse, std::unique_ptr<juce::FileInputStream> fileToUse,
                                      juce::int64 dataStartInFile, juce::int64 numDataBytes)
    : header (std::move (headerToUse)), file (std::move (fileToUse)), dataStart (dataStartInFile), dataBytes (numDataBytes)
{
}

juce::int64 ImpulseFileStream::getTotalLength()
{
    return (juce::int64) header.getSize() + dataBytes;
}

bool ImpulseFileStream::isExhausted()
{
    return position >= getTotalLength();
}

juce::int64 ImpulseFileStream::getPosition()
{
    return position;
}

bool ImpulseFileStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
    return true;
}

int ImpulseFileStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* out = static_cast<char*> (destBuffer);
    const auto headerSize = (juce::int64) header.getSize();
    auto done = 0;

    if (maxBytesToRead <= 0)
        return 0;

    if (position < headerSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) maxBytesToRead, headerSize - position);
        std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) n);
        position += n;
        done += n;
    }

    const auto wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), getTotalLength() - position);

    if (wanted > 0 && file->setPosition (dataStart + position - headerSize))
    {
        const auto n = file->read (out + done, wanted);

        if (n > 0)
        {
            position += n;
            done += n;
        }
    }

    return done;
}
