// The state chunk format alone: round trips, section limits and damaged or hostile chunks.
#include "processor/StateChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <limits>

namespace
{
// Builds chunks byte by byte, the way a damaged or hostile one might look.
struct ChunkBytes
{
    // Collects the bytes in call order. Each helper returns the object itself, so a chunk reads as
    // one chain of fields.
    juce::MemoryOutputStream out;
    ChunkBytes& str (const juce::String& s) { out.writeString (s); return *this; }
    // Bypasses juce::String, so bytes that are not valid UTF-8 reach the reader exactly as given.
    ChunkBytes& text (const char* bytes) { out.write (bytes, std::strlen (bytes) + 1); return *this; } // as is, zero-ended
    ChunkBytes& i32 (int32_t v) { out.writeInt (v); return *this; }
    ChunkBytes& f32 (float v) { out.writeFloat (v); return *this; }
    // Zero or a negative count writes nothing. The default 1000 is scaled by the peak on reading:
    // with peak 0.5 it becomes about 0.015.
    ChunkBytes& i16s (int count, short v = 1000) { for (int i = 0; i < count; ++i) out.writeShort (v); return *this; }
    // The smallest start the reader accepts: tag, version 1 and an empty state element. Sections
    // can be appended straight after it.
    ChunkBytes& header() { return str ("VAEL-STATE").i32 (1).str ("<VAEL/>"); }
    // Writes only the fields in front of the samples. The samples come from a separate i16s call,
    // so a test can claim a count that the data does not match.
    ChunkBytes& frozen (float rate, int32_t root, int32_t count, float peak) { return str ("FROZEN").f32 (rate).i32 (root).i32 (count).f32 (peak); }
    // Unlike the frozen section, this one has a name after its tag and a root that is a float, so
    // it can hold fractions of a note.
    ChunkBytes& sample (float rate, float root, int32_t count, float peak) { return str ("SAMPLE").str ("kalimba").f32 (rate).f32 (root).i32 (count).f32 (peak); }
    // Reading does not consume the stream, so one chunk can be read several times.
    std::optional<StateChunk> read() const { return readStateChunk (out.getData(), out.getDataSize()); }
};

// The curve is a sine advancing 0.01 radians per sample from zero. It first comes close to the
// peak at sample 157, so the 4410 and 9600 samples used below contain the full swing.
std::vector<float> ramp (size_t n, float peak)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = peak * std::sin (0.01f * (float) i);
    return x;
}

// Both sections are present, and rate, root, length and peak differ between them, so fields mixed
// up between the two would show.
StateChunk fullChunk()
{
    StateChunk chunk;
    chunk.parameterXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VAEL preset=\"3\"/>\r\n";
    chunk.frozen = StoredFrozenSpan { 44100.0f, 57, ramp (4410, 0.8f) };
    chunk.sound = StoredSound { "kalimba", 48000.0f, 61.3f, ramp (9600, 0.6f) };
    return chunk;
}

// The function returns void because GoogleTest's fatal assertions need that. A failed one leaves
// only this helper and the calling test goes on. The size is checked first, so the loop cannot run
// past the shorter vector.
void expectWithinOneStep (const std::vector<float>& actual, const std::vector<float>& expected, float peak)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], peak / 32767.0f) << i;
}

const float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (StateChunk, RoundTripKeepsEverySectionWithinOneStep)
{
    const auto written = fullChunk();
    // The block starts with 25 bytes of other data. Writing must replace them; appending would put
    // the tag in the wrong place and the read would fail.
    juce::MemoryBlock block ("old contents that must go", 25);
    writeStateChunk (written, block);
    const auto read = readStateChunk (block.getData(), block.getSize());
    ASSERT_TRUE (read.has_value());
    // The text must come back unchanged, with its declaration and line breaks.
    EXPECT_EQ (read->parameterXml, written.parameterXml);
    ASSERT_TRUE (read->frozen.has_value());
    EXPECT_EQ (read->frozen->rate, 44100.0f);
    EXPECT_EQ (read->frozen->root, 57);
    expectWithinOneStep (read->frozen->samples, written.frozen->samples, 0.8f);
    ASSERT_TRUE (read->sound.has_value());
    EXPECT_EQ (read->sound->name, "kalimba");
    EXPECT_EQ (read->sound->rate, 48000.0f);
    EXPECT_FLOAT_EQ (read->sound->root, 61.3f);
    expectWithinOneStep (read->sound->samples, written.sound->samples, 0.6f);
}

TEST (StateChunk, WithoutSoundsTheChunkIsTagVersionAndXmlOnly)
{
    StateChunk chunk;
    chunk.parameterXml = "<VAEL/>";
    juce::MemoryBlock block;
    writeStateChunk (chunk, block);
    // The version is a 32-bit number, low byte first. The literal's own closing zero doubles as
    // the end of the XML, so sizeof gives the exact size: 11 + 4 + 8 = 23 bytes, with no mark for
    // the absent sections.
    const char expected[] = "VAEL-STATE\0\1\0\0\0<VAEL/>";
    ASSERT_EQ (block.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (block.getData(), expected, sizeof (expected)), 0);
}

TEST (StateChunk, SixteenBitScalingIsRelativeToThePeak)
{
    StateChunk chunk;
    // The peak is 0.5, so 0.5 becomes 32767 and -0.1 becomes -0.2 * 32767, which is -6553 as a
    // whole number.
    chunk.frozen = StoredFrozenSpan { 48000.0f, -1, { 0.5f, -0.1f, 0.0f } };
    juce::MemoryBlock block;
    writeStateChunk (chunk, block);
    // tag, version, empty XML, "FROZEN", rate, root, count, peak, then the samples
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The parts are the tag with its zero (11), the version (4), the zero of the empty XML (1),
    // "FROZEN" with its zero (7) and four 4-byte fields (16). The samples begin at byte 39, and
    // three of them add 6 bytes.
    const size_t samplesAt = 11 + 4 + 1 + 7 + 16;
    ASSERT_EQ (block.getSize(), samplesAt + 6);
    // Samples are stored low byte first and are put together by hand here, so the check does not
    // depend on the machine's own byte order.
    EXPECT_EQ ((int16_t) (bytes[samplesAt] | bytes[samplesAt + 1] << 8), 32767);
    EXPECT_EQ ((int16_t) (bytes[samplesAt + 2] | bytes[samplesAt + 3] << 8), -6553);
    const auto read = readStateChunk (block.getData(), block.getSize());
    ASSERT_TRUE (read.has_value() && read->frozen.has_value());
    EXPECT_FLOAT_EQ (read->frozen->samples[0], 0.5f);
}

TEST (StateChunk, AWrongTagOrNoDataIsRefusedWhole)
{
    ChunkBytes other;
    // Only the last letter of the tag differs, so a comparison of just its beginning would let
    // this through.
    other.str ("VAEL-STATF").i32 (1).str ("<VAEL/>");
    EXPECT_FALSE (other.read().has_value());
    // A null pointer must be refused even when the size claims 100 bytes. The next two have no
    // bytes at all and a tag that stops before its end.
    EXPECT_FALSE (readStateChunk (nullptr, 100).has_value());
    EXPECT_FALSE (readStateChunk ("", 0).has_value());
    EXPECT_FALSE (readStateChunk ("VAEL-STAT", 9).has_value());
}

TEST (StateChunk, SectionLimitsAtTheirEdges)
{
    struct Case
    {
        const char* what;
        float rate;
        int32_t count;
        int padding; // samples actually present beyond count (negative: fewer)
        bool frozenUsed;
    };
    // The longest frozen span is three seconds plus 16 samples: 3 * 44100 + 16 = 132316, and one
    // more is refused. Both rate limits, 8000 and 768000, are themselves allowed.
    const Case cases[] = {
        { "three seconds and 16 at 44.1 kHz", 44100.0f, 132316, 0, true },
        { "one sample more", 44100.0f, 132317, 0, false },
        { "7999 Hz", 7999.0f, 1000, 0, false },
        { "8000 Hz", 8000.0f, 1000, 0, true },
        { "768 kHz", 768000.0f, 1000, 0, true },
        { "above 768 kHz", 768001.0f, 1000, 0, false },
        { "ends inside the samples", 48000.0f, 1000, -1, false },
        { "no samples", 48000.0f, 0, 0, false },
        { "negative count", 48000.0f, -5, 0, false },
    };
    for (const auto& c : cases)
    {
        ChunkBytes bytes;
        // Writes the claimed count plus the padding, so -1 leaves the last sample missing. The
        // lower bound of 0 covers the row with a negative count.
        bytes.header().frozen (c.rate, 60, c.count, 0.5f).i16s (std::max (c.count + c.padding, 0));
        const auto read = bytes.read();
        // A refused section does not refuse the chunk: the parameters in front of it are still
        // returned.
        ASSERT_TRUE (read.has_value()) << c.what;
        EXPECT_EQ (read->frozen.has_value(), c.frozenUsed) << c.what;
        if (c.frozenUsed)
            EXPECT_EQ ((int32_t) read->frozen->samples.size(), c.count) << c.what;
    }

    ChunkBytes sample;
    sample.header().sample (7999.0f, 60.0f, 100, 0.5f).i16s (100);
    EXPECT_FALSE (sample.read()->sound.has_value());
    ChunkBytes twentySeconds;
    // Sounds may last twenty seconds plus 16 samples: 20 * 8000 + 16 = 160016. The next chunk has
    // one sample more and loses its sound.
    twentySeconds.header().sample (8000.0f, 60.0f, 160016, 0.5f).i16s (160016);
    EXPECT_TRUE (twentySeconds.read()->sound.has_value());
    ChunkBytes overTwenty;
    overTwenty.header().sample (8000.0f, 60.0f, 160017, 0.5f).i16s (160017);
    EXPECT_FALSE (overTwenty.read()->sound.has_value());
}

TEST (StateChunk, ARefusedFrozenSectionHidesTheSoundBehindIt)
{
    ChunkBytes bytes;
    // 4000 Hz is below the lowest rate, so the frozen section is refused. The sound behind it is
    // valid, but reading does not go on past a refused section.
    bytes.header().frozen (4000.0f, 60, 10, 0.5f).i16s (10).sample (48000.0f, 60.0f, 10, 0.5f).i16s (10);
    const auto read = bytes.read();
    ASSERT_TRUE (read.has_value());
    EXPECT_FALSE (read->frozen.has_value());
    EXPECT_FALSE (read->sound.has_value());

    ChunkBytes used;
    // The same sound is read once the frozen section in front of it is acceptable, so the refusal
    // above came from that section.
    used.header().frozen (48000.0f, 60, 10, 0.5f).i16s (10).sample (48000.0f, 60.0f, 10, 0.5f).i16s (10);
    EXPECT_TRUE (used.read()->sound.has_value());
    ChunkBytes soundOnly;
    // The frozen section is optional: a sound may follow the XML directly.
    soundOnly.header().sample (48000.0f, 60.0f, 10, 0.5f).i16s (10);
    EXPECT_TRUE (soundOnly.read()->sound.has_value());
    EXPECT_FALSE (soundOnly.read()->frozen.has_value());
}

TEST (StateChunk, HostileNumbersAreRefused)
{
    // Peaks and rates that are not usable refuse their section.
    for (const float peak : { notANumber, inf, -inf, 0.0f, -0.5f, 1.0e30f })
    {
        // All other fields are valid, so a refusal can only come from the peak. 1.0e30 is there
        // because being finite and positive is not enough; a usable peak also has an upper limit.
        ChunkBytes frozen, sample;
        frozen.header().frozen (48000.0f, 60, 10, peak).i16s (10);
        sample.header().sample (48000.0f, 60.0f, 10, peak).i16s (10);
        EXPECT_FALSE (frozen.read()->frozen.has_value()) << peak;
        EXPECT_FALSE (sample.read()->sound.has_value()) << peak;
    }
    // Three seconds at 3.4e38 Hz would already be infinite in float, and a length limit worked out
    // from that would let any count pass. The rate has to be checked on its own.
    for (const float rate : { notANumber, inf, -inf, 1.0e9f, 3.4e38f, -48000.0f })
    {
        ChunkBytes frozen, sample;
        frozen.header().frozen (rate, 60, 10, 0.5f).i16s (10);
        sample.header().sample (rate, 60.0f, 10, 0.5f).i16s (10);
        EXPECT_FALSE (frozen.read()->frozen.has_value()) << rate;
        EXPECT_FALSE (sample.read()->sound.has_value()) << rate;
    }
    // Counts whose byte size overflows 32 bits cannot pass the remaining-bytes check.
    for (const int32_t count : { INT_MAX, INT_MAX / 2 + 1, INT_MIN })
    {
        ChunkBytes sample;
        // Two bytes per sample make INT_MAX / 2 + 1 into 2147483648, one more than an int can
        // hold, and INT_MIN doubled wraps to 0 in 32 bits. Only 20 bytes of samples really follow.
        sample.header().sample (768000.0f, 60.0f, count, 0.5f).i16s (10);
        EXPECT_FALSE (sample.read()->sound.has_value()) << count;
    }
}

TEST (StateChunk, RootsOutsideTheNoteRangeMeanNone)
{
    // A bad root costs only the root, not the sound: it reads as -1, meaning none. 127.5 is
    // outside and is not rounded down to 127, while 40.5 keeps its fraction.
    const std::pair<float, float> soundRoots[] = { { inf, -1.0f }, { -inf, -1.0f }, { notANumber, -1.0f },
        { 268435456.0f, -1.0f }, { 127.5f, -1.0f }, { -0.5f, -1.0f }, { -1.0f, -1.0f }, { 0.0f, 0.0f },
        { 40.5f, 40.5f }, { 127.0f, 127.0f } };
    for (const auto& [stored, expected] : soundRoots)
    {
        ChunkBytes sample;
        sample.header().sample (48000.0f, stored, 10, 0.5f).i16s (10);
        const auto read = sample.read();
        ASSERT_TRUE (read->sound.has_value()) << stored;
        EXPECT_EQ (read->sound->root, expected) << stored;
    }
    // Frozen roots are whole numbers from 0 to 127, with -1 for none. The extreme integers are
    // here because converting or adjusting them before the range check could overflow.
    const std::pair<int32_t, int32_t> frozenRoots[] = { { INT_MAX, -1 }, { INT_MAX - 1, -1 }, { INT_MIN, -1 },
        { 128, -1 }, { -2, -1 }, { -1, -1 }, { 0, 0 }, { 64, 64 }, { 127, 127 } };
    for (const auto& [stored, expected] : frozenRoots)
    {
        ChunkBytes frozen;
        frozen.header().frozen (48000.0f, stored, 10, 0.5f).i16s (10);
        const auto read = frozen.read();
        ASSERT_TRUE (read->frozen.has_value()) << stored;
        EXPECT_EQ (read->frozen->root, expected) << stored;
    }
}

TEST (StateChunk, TruncatedAndBitFlippedChunksStayWithinTheirLimits)
{
    juce::MemoryBlock original;
    writeStateChunk (fullChunk(), original);
    const auto* source = static_cast<const uint8_t*> (original.getData());
    const auto size = original.getSize();

    // The seed is fixed, so the trial number in a failure message leads back to the same damage on
    // every run.
    juce::Random random (0x5eed);
    for (int trial = 0; trial < 400; ++trial)
    {
        // Each trial starts from a fresh copy, so damage does not pile up from one to the next.
        std::vector<uint8_t> damaged (source, source + size);
        if (trial % 2 == 0)
        {
            // nextInt returns a value below size, so the result is always shorter than the
            // original and may be empty.
            damaged.resize ((size_t) random.nextInt ((int) size));
        }
        else
        {
            // Flips land in the header and section fields more often than in the sample data.
            const int flips = 1 + random.nextInt (4);
            for (int f = 0; f < flips; ++f)
            {
                // About half of the flips go to the first 160 bytes. These hold the tag, the
                // version, the XML and the fields of the frozen section, while nearly all the rest
                // of the chunk is samples.
                const auto at = (size_t) (random.nextBool() ? random.nextInt (160) : random.nextInt ((int) size));
                damaged[at] ^= (uint8_t) (1u << random.nextInt (8));
            }
        }

        const auto read = readStateChunk (damaged.data(), damaged.size());
        // Refusing a damaged chunk is a correct outcome. The checks below concern what the reader
        // still accepts, which must keep to the limits however the bytes were changed.
        if (! read.has_value())
            continue;
        if (read->frozen.has_value())
        {
            const auto& span = *read->frozen;
            ASSERT_TRUE (span.rate >= 8000.0f && span.rate <= 768000.0f) << trial;
            ASSERT_TRUE (span.root >= -1 && span.root <= 127) << trial;
            // The same limit as at the edges above, three seconds plus 16 samples, worked out from
            // the rate that was read and not from the original one.
            ASSERT_LE ((double) span.samples.size(), 16.0 + 3.0 * span.rate) << trial;
            for (const float x : span.samples)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1000.1f) << trial;
        }
        if (read->sound.has_value())
        {
            const auto& sound = *read->sound;
            ASSERT_TRUE (sound.rate >= 8000.0f && sound.rate <= 768000.0f) << trial;
            // Unlike the frozen root this one can be fractional, so values between -1 and 0 must
            // be ruled out explicitly.
            ASSERT_TRUE (sound.root == -1.0f || (sound.root >= 0.0f && sound.root <= 127.0f)) << trial;
            ASSERT_LE ((double) sound.samples.size(), 16.0 + 20.0 * sound.rate) << trial;
            for (const float x : sound.samples)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1000.1f) << trial;
        }
    }
}

TEST (StateChunk, TextThatIsNotUtf8ReadsAsEmptyAndTheSoundStays)
{
    // A lead byte just before the end once walked the XML check past the end of the text.
    for (const char* xml : { "<VAEL a=\"\xf0", "<VAEL/>\xe2\x28\xa1", "<VAEL>\xc0" })
    {
        ChunkBytes bytes;
        // Both the XML and the name hold bytes that are not UTF-8. Their closing zeros are intact,
        // so the reader can still find where the next field begins.
        bytes.str ("VAEL-STATE").i32 (1).text (xml).str ("SAMPLE").text ("kal\xffimba").f32 (48000.0f).f32 (60.0f).i32 (100).f32 (0.5f).i16s (100);
        const auto read = bytes.read();
        ASSERT_TRUE (read.has_value()) << xml;
        // Bad text is replaced by an empty string and reading goes on, so the sound survives. The
        // empty XML then gives no valid tree.
        EXPECT_TRUE (read->parameterXml.isEmpty()) << xml;
        EXPECT_FALSE (parseParameterState (read->parameterXml, "VAEL", [] (const juce::String&) { return 0.0f; }).isValid());
        ASSERT_TRUE (read->sound.has_value()) << xml;
        EXPECT_TRUE (read->sound->name.isEmpty());
        EXPECT_EQ (read->sound->samples.size(), 100u);
    }

    ChunkBytes named;
    // The counterpart to the damaged name: correct two-byte characters must come through
    // unchanged, so the check must not simply refuse everything beyond ASCII.
    named.header().str ("SAMPLE").text ("Kalimba \xc3\xa9t\xc3\xa9").f32 (48000.0f).f32 (60.0f).i32 (100).f32 (0.5f).i16s (100);
    EXPECT_EQ (named.read()->sound->name, juce::String::fromUTF8 ("Kalimba \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ (named.read()->parameterXml, "<VAEL/>");
}

TEST (StateChunk, EveryTextOurWriterMakesParsesAndWhatItNeverMakesIsRefused)
{
    const juce::Identifier type ("VAEL");
    // No value here needs replacing, so the lookup for current values may answer 0 for any id.
    const auto parse = [&] (const juce::String& xml) { return parseParameterState (xml, type, [] (const juce::String&) { return 0.0f; }); };

    // Names as users type them: accents, symbols, emoji, line breaks, quotes and markup characters.
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 & <Night>\n\"Pad\"\t'\xf0\x9f\x8c\x99' \xe2\x99\xaf\x01");
    juce::ValueTree state (type);
    state.setProperty ("userPreset", name, nullptr);
    state.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "mix", nullptr).setProperty ("value", 0.25f, nullptr), nullptr);
    // The text comes from JUCE's own writer, so the parser's strict rules are held against what
    // that writer really produces, including its escapes for line breaks and the control
    // character.
    const auto tree = parse (state.createXml()->toString());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getProperty ("userPreset").toString(), name);
    // Entity names and the hex marker may be upper case; &#65; and &#x41; are both the letter A.
    EXPECT_TRUE (parse ("<VAEL a=\"&AMP;&#65;&#x41;&#X1F319;\"/>").isValid());

    // The first three end inside a character reference. Then come numbers that name no character,
    // such as 0, a surrogate and one above 0x10FFFF, followed by a number with too many digits, an
    // unknown entity and a bare ampersand. The last ones use document types, processing
    // instructions, comments, CDATA or a space before the declaration.
    for (const char* xml : { "<VAEL a=\"&#xE", "<VAEL a=\"&#x", "<VAEL>&#", "<VAEL a=\"&#0;\"/>", "<VAEL a=\"&#1.5;\"/>",
                             "<VAEL a=\"&#x110000;\"/>", "<VAEL a=\"&#xD800;\"/>", "<VAEL a=\"&#;\"/>",
                             "<VAEL a=\"&#000000065;\"/>", "<VAEL a=\"&nbsp;\"/>", "<VAEL>& </VAEL>",
                             "<!DOCTYPE VAEL [<!ENTITY e \"<VAEL/>\">]><VAEL>&e;</VAEL>",
                             "<VAEL a=\"x\">AR<?p?>\"mx\" e", // once looped forever
                             "<VAEL><!-- note --></VAEL>", "<VAEL><![CDATA[x]]></VAEL>", " <?xml version=\"1.0\"?><VAEL/>" })
        EXPECT_FALSE (parse (xml).isValid()) << xml;
}

TEST (StateChunk, ParameterXmlIsTakenOnlyWhenItIsTheState)
{
    const juce::Identifier type ("VAEL");
    // Stands in for the parameters' present values: mix is at 0.75, any other id at 0.
    const auto current = [] (const juce::String& id) { return id == "mix" ? 0.75f : 0.0f; };
    const auto parse = [&] (const juce::String& xml) { return parseParameterState (xml, type, current); };
    EXPECT_TRUE (parse ("<VAEL><PARAM id=\"mix\" value=\"0.3\"/></VAEL>").isValid());
    // The root element's name is compared without regard to case, but a different name is refused,
    // as the next line shows.
    EXPECT_TRUE (parse ("<vael/>").isValid());
    EXPECT_FALSE (parse ("<OTHER/>").isValid());
    EXPECT_FALSE (parse ("").isValid());
    EXPECT_FALSE (parse ("\xff\xfe garbage").isValid());

    // A value that is not finite is replaced by the current one for that id: mix gets 0.75 and
    // glitter gets 0. The ordinary 0.25 for bloom stays, and no child is dropped.
    const auto tree = parse ("<VAEL><PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"glitter\" value=\"inf\"/>"
                             "<PARAM id=\"bloom\" value=\"0.25\"/></VAEL>");
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ ((float) tree.getChild (0).getProperty ("value"), 0.75f);
    EXPECT_EQ ((float) tree.getChild (1).getProperty ("value"), 0.0f);
    EXPECT_EQ ((float) tree.getChild (2).getProperty ("value"), 0.25f);

    // 5000 elements, each opened inside the last and none closed. The parser has to return a
    // refusal without using up the stack on the way down.
    juce::String deep ("<VAEL>");
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    EXPECT_FALSE (parse (deep).isValid());
}
