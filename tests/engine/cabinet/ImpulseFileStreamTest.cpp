// Impulse files are handed to JUCE's readers reduced to their format and
// sample data: every file that holds those loads the same samples whatever
// else it carries, and a damaged file is decided at once, whatever its chunks
// claim.

#include "engine/cabinet/CabModule.h"
#include "engine/cabinet/ImpulseFileStream.h"
#include "tests/TestHelpers.h"
#include "tests/engine/modules/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace module_testing;
using testing_helpers::cpuMillisecondsToRun;
using testing_helpers::RowName;

namespace
{
// The samples every well-formed file below holds: mono, 16 bits, 48 kHz.
constexpr std::uint32_t fileSamples[] { 1000, 2000, 3000 };

// Builds a chunked audio file in memory; 'bigEndian' picks the byte order of every length and
// number written, so AIFF rows use true and WAV rows use false.
struct Writer
{
    bool bigEndian;
    // Holds the chunks written so far; file() later wraps them in a container header without
    // changing them.
    juce::MemoryBlock body;

    // Writes 'value' as 'bytes' bytes in the writer's byte order, e.g. 3 with 4 bytes big-endian
    // appends 00 00 00 03.
    void number (std::uint32_t value, int bytes)
    {
        if (bigEndian)
            appendBig (body, value, bytes);
        else
            appendLittle (body, value, bytes);
    }

    /** A chunk with its pad byte; 'claimed' replaces the real length when not 0. */
    void chunk (const char* id, const juce::MemoryBlock& content, std::uint32_t claimed = 0)
    {
        appendText (body, id);
        // A nonzero 'claimed' lets a row give a chunk a length that disagrees with its content,
        // such as 4000 over 16 real bytes, while the bytes written stay the real ones.
        number (claimed != 0 ? claimed : (std::uint32_t) content.getSize(), 4);
        body.append (content.getData(), content.getSize());

        // Odd-sized content gets one zero pad byte so the next chunk starts on an even offset,
        // e.g. a 3-byte content is followed by a pad; the written length still says 3.
        if ((content.getSize() & 1) != 0)
            appendBig (body, 0, 1);
    }

    /** The container around the chunks written so far. */
    juce::MemoryBlock file (const char* container, const char* kind) const
    {
        // A second writer with the same byte order builds the header, so the container size
        // follows the chunks' order.
        Writer out { bigEndian, {} };
        appendText (out.body, container);
        // The size counts the four-letter kind plus the body; for plainWav that is 4 + 24 (fmt) +
        // 14 (data) = 42. RF64 writes 0xffffffff, leaving the real sizes to a ds64 chunk.
        out.number (std::strcmp (container, "RF64") == 0 ? 0xffffffffu : (std::uint32_t) body.getSize() + 4, 4);
        appendText (out.body, kind);
        out.body.append (body.getData(), body.getSize());
        return out.body;
    }
};

// Writes each value in 'width' bytes in the chosen order, so bytes ({ 1, 1 }, 2, false) gives four
// bytes.
juce::MemoryBlock bytes (std::initializer_list<std::uint32_t> values, int width, bool bigEndian)
{
    Writer w { bigEndian, {} };

    for (auto v : values)
        w.number (v, width);

    return w.body;
}

// Concatenates the blocks in order; an empty list gives an empty block.
juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;

    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());

    return all;
}

juce::MemoryBlock text (const char* s)
{
    // Copies the characters without the terminating zero, so text ("INFO") is four bytes.
    return juce::MemoryBlock (s, std::strlen (s));
}

juce::MemoryBlock wavFormat()
{
    // Sixteen bytes: format tag 1, one channel, 48000 frames a second, 96000 bytes a second,
    // 2-byte frames and 16 bits, matching fileSamples.
    return join ({ bytes ({ 1, 1 }, 2, false), bytes ({ 48000, 96000 }, 4, false), bytes ({ 2, 16 }, 2, false) });
}

juce::MemoryBlock wavData()
{
    // Six little-endian bytes; the values stay below 32768, so they read back as positive 16-bit
    // samples.
    return bytes ({ fileSamples[0], fileSamples[1], fileSamples[2] }, 2, false);
}

/** A format chunk and the samples, in a container of any name. */
juce::MemoryBlock plainWav (const char* container = "RIFF", const char* kind = "WAVE")
{
    Writer w { false, {} };
    w.chunk ("fmt ", wavFormat());
    w.chunk ("data", wavData());
    return w.file (container, kind);
}

/** COMM: one channel, three frames, 16 bits, 48 kHz; 'compression' for AIFC. */
juce::MemoryBlock aiffFormat (const char* compression = nullptr)
{
    // Eighteen big-endian bytes: channels, frame count, sample size, then the rate field written
    // as a 2-byte and two 4-byte numbers.
    auto comm = join ({ bytes ({ 1 }, 2, true), bytes ({ 3 }, 4, true), bytes ({ 16, 0x400e }, 2, true),
                        bytes ({ 0xbb800000u, 0 }, 4, true) });

    if (compression != nullptr)
        comm = join ({ comm, text (compression), bytes ({ 0 }, 2, true) }); // an empty name, padded

    return comm;
}

// Eight zero bytes (offset and block size) come before the samples, which are big-endian unless a
// row asks for little-endian ones.
juce::MemoryBlock aiffSound (bool littleEndianSamples = false)
{
    return join ({ bytes ({ 0, 0 }, 4, true), bytes ({ fileSamples[0], fileSamples[1], fileSamples[2] }, 2, ! littleEndianSamples) });
}

/** A 48 kHz WAV format chunk of any format tag, channel count and sample size. */
juce::MemoryBlock wavFormat (std::uint32_t tag, std::uint32_t channels, std::uint32_t bits)
{
    // The byte rate and frame size are derived from the arguments, e.g. 1 channel of 12 bits gives
    // 72000 bytes a second and a frame size of 1.
    return join ({ bytes ({ tag, channels }, 2, false), bytes ({ 48000, 48000 * channels * bits / 8 }, 4, false),
                   bytes ({ channels * bits / 8, bits }, 2, false) });
}

/** WAVE_FORMAT_EXTENSIBLE, 16-bit PCM, with a speaker mask; 'extension'
    bytes after the basic fields (22 in a whole chunk). */
juce::MemoryBlock extensibleFormat (std::uint32_t channels, std::uint32_t speakerMask, std::uint32_t extension = 22)
{
    // The 16-byte subformat named pcm, laid out as a 4-byte, two 2-byte and eight 1-byte fields.
    const auto pcm = join ({ bytes ({ 1 }, 4, false), bytes ({ 0, 0x10 }, 2, false),
                             bytes ({ 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 }, 1, false) });
    // Forty bytes in all: 16 basic fields, an extension size of 22, 16 valid bits, the 4-byte mask
    // and the 16-byte subformat.
    const auto whole = join ({ wavFormat (0xfffe, channels, 16), bytes ({ 22, 16 }, 2, false),
                               bytes ({ speakerMask }, 4, false), pcm });
    // Keeps the first 18 + extension bytes, so the default 22 keeps all 40; 20 drops the
    // subformat's last two bytes while the extension size still says 22.
    return juce::MemoryBlock (whole.getData(), 18 + extension);
}

/** A WAV of the samples with this format chunk. */
juce::MemoryBlock wavWithFormat (const juce::MemoryBlock& format)
{
    Writer w { false, {} };
    w.chunk ("fmt ", format);
    w.chunk ("data", wavData());
    return w.file ("RIFF", "WAVE");
}

/** An AIFF of the samples whose COMM claims these channels and sample size. */
juce::MemoryBlock aiffWithFormat (std::uint32_t channels, std::uint32_t bits)
{
    Writer w { true, {} };
    // Same layout as aiffFormat(), but the channel and bit fields come from the caller, so damaged
    // rows can claim 0 or 0xffff channels.
    w.chunk ("COMM", join ({ bytes ({ channels }, 2, true), bytes ({ 3 }, 4, true), bytes ({ bits, 0x400e }, 2, true),
                             bytes ({ 0xbb800000u, 0 }, 4, true) }));
    w.chunk ("SSND", aiffSound());
    return w.file ("FORM", "AIFF");
}

/** A comment chunk: 'claimed' comments, of which 'real' are written. */
juce::MemoryBlock comments (std::uint32_t claimed, int real)
{
    // The count is written whatever 'real' is, so a chunk can claim 65000 comments yet hold none.
    const auto count = bytes ({ claimed }, 2, true);
    // Each comment is 12 bytes: a 4-byte zero, a 2-byte zero, a length of 4 and the four letters,
    // so comments (2, 2) is 2 + 24 = 26 bytes.
    const auto comment = join ({ bytes ({ 0 }, 4, true), bytes ({ 0, 4 }, 2, true), text ("note") });

    // Sized once: appending comment by comment would copy the block each time.
    juce::MemoryBlock content (count.getSize() + (size_t) real * comment.getSize());
    content.copyFrom (count.getData(), 0, count.getSize());

    for (int i = 0; i < real; ++i)
        content.copyFrom (comment.getData(), (int) (count.getSize() + (size_t) i * comment.getSize()), comment.getSize());

    return content;
}

juce::MemoryBlock zeros (size_t size)
{
    // The second argument zero-fills the block, which rows use as empty metadata or as padding to
    // make files large.
    juce::MemoryBlock block (size, true);
    return block;
}

struct LayoutCase
{
    const char* name;
    // Rebuilt on each call, so every test run writes fresh bytes.
    std::function<juce::MemoryBlock()> make;
};

/** Writes the row's bytes to a file of a scratch folder. */
class ImpulseFileLayout : public ::testing::TestWithParam<LayoutCase>
{
protected:
    juce::File writeRow()
    {
        // The same name in each row's own scratch folder, so rows never see each other's files.
        const auto file = scratch.folder.getChildFile ("impulse");
        const auto content = GetParam().make();
        // EXPECT rather than ASSERT: a failed write is reported, but the test still goes on to
        // read whatever is on disk.
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    ScratchDirectory scratch;
};

class WellFormedImpulseFile : public ImpulseFileLayout {};

TEST_P (WellFormedImpulseFile, LoadsTheSamplesWhateverElseItCarries)
{
    const auto file = writeRow();

    auto rate = 0.0;
    const auto impulse = CabModule::readImpulseFile (file, rate);

    // ASSERT because the sample loop below indexes three samples.
    ASSERT_EQ (impulse.getNumSamples(), 3);
    EXPECT_EQ (impulse.getNumChannels(), 1);
    EXPECT_EQ (rate, 48000.0);

    // Each 16-bit value is expected divided by 32768, e.g. 1000 reads as about 0.0305.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (impulse.getSample (0, i), (float) fileSamples[i] / 32768.0f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Rows, WellFormedImpulseFile, ::testing::Values (
    LayoutCase { "PlainWav", [] { return plainWav(); } },
    LayoutCase { "WavWithMetadataAroundTheSamples", [] {
        Writer w { false, {} };
        // Twenty-seven bytes make the JUNK chunk odd-sized, so the pad byte is tested before the
        // format chunk.
        w.chunk ("JUNK", zeros (27));
        w.chunk ("fmt ", wavFormat());
        w.chunk ("LIST", join ({ text ("INFO"), text ("INAM"), bytes ({ 5 }, 4, false), text ("cab 1"), zeros (1) }));
        w.chunk ("data", wavData());
        // The cue chunk claims far more points than its 4 bytes could hold; because it follows the
        // samples, a reader that already has format and data need not walk it.
        w.chunk ("cue ", bytes ({ 1000000 }, 4, false)); // a million cue points, after the samples
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "WavWithItsFormatAfterTheSamples", [] {
        Writer w { false, {} };
        w.chunk ("data", wavData());
        w.chunk ("fmt ", wavFormat());
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "WavWithAWrongContainerSize", [] {
        auto file = plainWav();
        // The size 42 fits in its lowest byte, so this sets the claimed size to 8, which ends the
        // container inside the header of the fmt chunk.
        static_cast<char*> (file.getData())[4] = 8; // claims to end inside the format chunk
        return file; } },
    LayoutCase { "Rf64", [] {
        Writer w { false, {} };
        // riff size, data size (64 bits each), sample count (64 bits), table length
        w.chunk ("ds64", bytes ({ 60, 0, 6, 0, 3, 0, 0 }, 4, false));
        w.chunk ("fmt ", wavFormat());
        // The data length reads 0xffffffff, so its real 6 bytes have to come from the ds64 chunk.
        w.chunk ("data", wavData(), 0xffffffffu);
        return w.file ("RF64", "WAVE"); } },
    LayoutCase { "PlainAiff", [] {
        Writer w { true, {} };
        w.chunk ("COMM", aiffFormat());
        w.chunk ("SSND", aiffSound());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "AiffWithCommentsMarkersAndAnInstrument", [] {
        Writer w { true, {} };
        w.chunk ("COMM", aiffFormat());
        w.chunk ("COMT", comments (2, 2));
        // One marker with id 1 at position 0 and a 3-letter name; the name's odd length is left
        // unpadded inside the chunk.
        w.chunk ("MARK", join ({ bytes ({ 1, 1 }, 2, true), bytes ({ 0 }, 4, true), bytes ({ 3 }, 1, true), text ("one") }));
        w.chunk ("INST", zeros (20));
        w.chunk ("SSND", aiffSound());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "AiffWithItsFormatAfterTheSamples", [] {
        Writer w { true, {} };
        w.chunk ("SSND", aiffSound());
        w.chunk ("COMM", aiffFormat());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "WavExtensibleWithItsSpeaker", [] { return wavWithFormat (extensibleFormat (1, 0x4)); } },
    LayoutCase { "AifcLittleEndianSamples", [] {
        Writer w { true, {} };
        // A version chunk of the kind AIFC files carry before COMM.
        w.chunk ("FVER", bytes ({ 0xa2805140u }, 4, true));
        // The compression type makes the reader take SSND's samples as little-endian, which is
        // what aiffSound (true) writes.
        w.chunk ("COMM", aiffFormat ("sowt"));
        w.chunk ("SSND", aiffSound (true));
        return w.file ("FORM", "AIFC"); } }),
    RowName());

class DamagedImpulseFile : public ImpulseFileLayout {};

TEST_P (DamagedImpulseFile, IsRefused)
{
    const auto file = writeRow();

    // Both ways in must refuse: opening the stream directly gives nullptr, and loading through the
    // cab module gives no samples.
    EXPECT_EQ (ImpulseFileStream::open (file), nullptr);
    auto rate = 0.0;
    EXPECT_EQ (CabModule::readImpulseFile (file, rate).getNumSamples(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rows, DamagedImpulseFile, ::testing::Values (
    LayoutCase { "TooShortForAHeader", [] { return text ("RIFF\x04"); } },
    LayoutCase { "NotAContainer", [] { return text ("OggS and then anything at all"); } },
    LayoutCase { "RiffOfAnotherKind", [] { return plainWav ("RIFF", "AVI "); } },
    LayoutCase { "OnlyComments", [] {
        Writer w { true, {} };
        // A two-byte chunk claiming 65000 comments, with no format or samples anywhere.
        w.chunk ("COMT", comments (65000, 0));
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "NoSamples", [] {
        Writer w { false, {} };
        w.chunk ("fmt ", wavFormat());
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "SamplesCutShortBeforeTheFormat", [] {
        Writer w { true, {} };
        // The claimed 4000 bytes reach past the end of the file, so the COMM after it can only be
        // found by trusting a length that overruns.
        w.chunk ("SSND", aiffSound(), 4000);
        w.chunk ("COMM", aiffFormat());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "FormatChunkLongerThanTheFile", [] {
        Writer w { false, {} };
        w.chunk ("fmt ", wavFormat(), 4000);
        w.chunk ("data", wavData());
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "Rf64WithoutItsSizes", [] { return plainWav ("RF64"); } },
    // Format chunks the readers would trust: they never reach them.
    LayoutCase { "WavFormatChunkCutShort", [] { return wavWithFormat (juce::MemoryBlock (wavFormat().getData(), 14)); } },
    LayoutCase { "WavWithoutChannels", [] { return wavWithFormat (wavFormat (1, 0, 16)); } },
    LayoutCase { "WavWithThousandsOfChannels", [] { return wavWithFormat (wavFormat (1, 7628, 16)); } },
    LayoutCase { "WavWithTwelveBitSamples", [] { return wavWithFormat (wavFormat (1, 1, 12)); } },
    LayoutCase { "WavWithSamplesBeyondSixtyFourBits", [] { return wavWithFormat (wavFormat (1, 1, 0x8000)); } },
    LayoutCase { "WavExtensibleWithThousandsOfChannels", [] { return wavWithFormat (extensibleFormat (17990, 0x3)); } },
    LayoutCase { "WavExtensibleWithAWildSpeakerMask", [] { return wavWithFormat (extensibleFormat (2, 0x80000003u)); } },
    LayoutCase { "WavExtensibleCutShort", [] { return wavWithFormat (extensibleFormat (1, 0x4, 20)); } },
    LayoutCase { "AiffFormatChunkCutShort", [] {
        Writer w { true, {} };
        // Sixteen of the 18 bytes: the end of the rate field is cut off.
        w.chunk ("COMM", juce::MemoryBlock (aiffFormat().getData(), 16));
        w.chunk ("SSND", aiffSound());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "AiffWithoutChannels", [] { return aiffWithFormat (0, 16); } },
    LayoutCase { "AiffWithNegativeChannels", [] { return aiffWithFormat (0xffff, 16); } },
    LayoutCase { "AiffWithZeroBitSamples", [] { return aiffWithFormat (1, 0); } },
    LayoutCase { "TooManyChunksBeforeTheSamples", [] {
        Writer w { false, {} };
        // The loop runs mostChunks + 1 times, one more empty chunk than
        // ImpulseFileStream::mostChunks, before fmt is reached.
        for (int i = 0; i <= ImpulseFileStream::mostChunks; ++i)
            w.chunk ("JUNK", {});
        w.chunk ("fmt ", wavFormat());
        w.chunk ("data", wavData());
        return w.file ("RIFF", "WAVE"); } }),
    RowName());

/** Files of about 1 MB built to make a reader walk: each must be decided
    (either way) at once. */
class MegabyteImpulseFile : public ImpulseFileLayout {};

TEST_P (MegabyteImpulseFile, IsDecidedAtOnce)
{
    const auto file = writeRow();
    // Guards that the row really built a large file, so a quick result means a quick decision and
    // not a small input.
    ASSERT_GT (file.getSize(), 900000);

    auto rate = 0.0;
    // Times the whole load, whether it ends in samples or in a refusal.
    EXPECT_LT (cpuMillisecondsToRun ([&] { CabModule::readImpulseFile (file, rate); }), testing_helpers::quickDecisionCpuMs);
}

INSTANTIATE_TEST_SUITE_P (Rows, MegabyteImpulseFile, ::testing::Values (
    LayoutCase { "CommentsClaimedAndWritten", [] {
        Writer w { true, {} };
        w.chunk ("COMM", aiffFormat());
        // 65535 comments of 12 bytes (786,420 bytes) plus 200,000 zero bytes make the chunk about
        // 986 KB.
        w.chunk ("COMT", join ({ comments (65535, 65535), zeros (200000) }));
        w.chunk ("SSND", aiffSound());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "MarkersClaimedOverEmptyBytes", [] {
        Writer w { true, {} };
        w.chunk ("COMM", aiffFormat());
        // A marker count of 65535 over 1,000,000 zero bytes.
        w.chunk ("MARK", join ({ bytes ({ 65535 }, 2, true), zeros (1000000) }));
        w.chunk ("SSND", aiffSound());
        return w.file ("FORM", "AIFF"); } },
    LayoutCase { "EmptyChunksWithoutEnd", [] {
        // One empty chunk copied 125,000 times into a block sized once: growing
        // the block chunk by chunk takes minutes under AddressSanitizer.
        Writer one { false, {} };
        one.chunk ("JUNK", {});
        const auto chunkSize = one.body.getSize();
        // At 8 bytes each (id and a zero length), 125,000 chunks fill 1,000,000 bytes.
        juce::MemoryBlock chunks (chunkSize * 125000);
        for (size_t i = 0; i < 125000; ++i)
            chunks.copyFrom (one.body.getData(), (int) (i * chunkSize), chunkSize);

        // The writer starts with those chunks as its body, so fmt and data follow them.
        Writer w { false, chunks };
        w.chunk ("fmt ", wavFormat());
        w.chunk ("data", wavData());
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "InfoListOfEmptyEntries", [] {
        Writer w { false, {} };
        w.chunk ("fmt ", wavFormat());
        auto list = text ("INFO");
        // Ten blocks of 100,000 zero bytes after "INFO" make a LIST body of 1,000,004 bytes.
        for (int i = 0; i < 10; ++i)
            list = join ({ list, zeros (100000) });
        w.chunk ("LIST", list);
        w.chunk ("data", wavData());
        return w.file ("RIFF", "WAVE"); } },
    LayoutCase { "SamplesClaimingFourGigabytes", [] {
        Writer w { false, {} };
        w.chunk ("fmt ", wavFormat());
        // The chunk holds 1,000,000 zero bytes but claims 0xfffffff0, almost 4 GB, far past the
        // end of the file.
        w.chunk ("data", zeros (1000000), 0xfffffff0u);
        return w.file ("RIFF", "WAVE"); } }),
    RowName());
} // namespace
