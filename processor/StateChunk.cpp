// Writing and reading the state chunk; the reader never trusts a number it reads.
#include "StateChunk.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace state_chunk
{
const juce::String& stateTag()
{
    static const juce::String tag ("VAEL-STATE");
    return tag;
}

const juce::String& frozenTag()
{
    static const juce::String tag ("FROZEN");
    return tag;
}

const juce::String& sampleTag()
{
    static const juce::String tag ("SAMPLE");
    return tag;
}
} // namespace state_chunk

namespace
{
using namespace state_chunk;

constexpr float kFullScale = 32767.0f;

float peakOf (const std::vector<float>& samples)
{
    float peak = kMinPeak;
    for (const float x : samples)
        if (std::isfinite (x))
            peak = std::max (peak, std::abs (x));
    return peak;
}

void writeScaledSamples (juce::OutputStream& out, const std::vector<float>& samples, float peak)
{
    for (const float x : samples)
    {
        const float scaled = std::isfinite (x) ? juce::jlimit (-kFullScale, kFullScale, x / peak * kFullScale) : 0.0f;
        out.writeShort ((short) juce::roundToInt (scaled));
    }
}

bool usableRate (float rate) noexcept
{
    return std::isfinite (rate) && rate >= kMinRate && rate <= kMaxRate;
}

bool usablePeak (float peak) noexcept
{
    return std::isfinite (peak) && peak > 0.0f && peak <= kMaxPeak;
}

// Checks a section's header against the bytes that are really there, all in 64 bits.
bool usableSection (juce::MemoryInputStream& in, float rate, int32_t count, float peak, float maxSeconds)
{
    if (! usableRate (rate) || ! usablePeak (peak) || count <= 0)
        return false;
    const auto limit = (int64_t) 16 + (int64_t) (maxSeconds * rate);
    return (int64_t) count <= limit && (int64_t) 2 * count <= in.getNumBytesRemaining();
}

std::vector<float> readScaledSamples (juce::MemoryInputStream& in, int32_t count, float peak)
{
    std::vector<float> samples ((size_t) count);
    for (auto& x : samples)
        x = (float) in.readShort() / kFullScale * peak;
    return samples;
}

// The framework steps through a string's UTF-8 without checking it, and can step past the end of a
// damaged one; so a text from a chunk is taken only when its bytes are valid UTF-8, otherwise it reads
// as empty. Like the stream's own reader, it ends at a zero byte or at the end of the data.
juce::String readText (juce::MemoryInputStream& in)
{
    juce::MemoryOutputStream bytes;
    for (char c = in.readByte(); c != 0; c = in.readByte())
        bytes.writeByte (c);

    const auto size = bytes.getDataSize();
    const auto* text = static_cast<const char*> (bytes.getData());
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};
    return juce::String::fromUTF8 (text, (int) size);
}

juce::String readTagIfAny (juce::MemoryInputStream& in)
{
    return in.getNumBytesRemaining() > 0 ? readText (in) : juce::String();
}

// A well-formed character reference: "&#" and decimal digits (our own writer's form) or "&#x" and hex
// digits, then ";", naming a Unicode scalar value other than zero. Its length, or 0 when malformed.
size_t characterReferenceLength (const char* text)
{
    const bool hex = text[2] == 'x' || text[2] == 'X';
    const char* digits = text + (hex ? 3 : 2);
    int64_t code = 0;
    size_t count = 0;
    for (; digits[count] != ';'; ++count)
    {
        const int value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) digits[count])
                              : (digits[count] >= '0' && digits[count] <= '9' ? digits[count] - '0' : -1);
        if (value < 0 || count >= 8)
            return 0;
        code = code * (hex ? 16 : 10) + value;
    }
    const bool scalar = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    return count > 0 && scalar ? (size_t) (digits + count + 1 - text) : 0;
}

// The framework's parser is not safe on every text: it recurses per level, a damaged numeric reference
// can carry it past the end of the text, a named one sends it into the document's own declarations,
// and a processing instruction followed by text loops forever. So the XML is parsed only when it holds
// nothing our own writer does not make: the declaration at its start, elements nested no deeper than
// a limit (our tree is two levels deep; counting is rough on purpose, an overcount only refuses the
// XML), no comments, sections or declarations after it, and every "&" starting one of the five
// predefined entities or a well-formed character reference.
bool safeToParse (const juce::String& xml)
{
    static const char* const namedEntities[] = { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" };
    const char* const start = xml.toRawUTF8();
    int depth = 0;
    for (const char* p = start; *p != 0; ++p)
    {
        if (*p == '<')
        {
            const char next = p[1];
            if (next == '/')
                --depth;
            else if (next == '!' || (next == '?' && p != start) || (next != '?' && ++depth > kMaxXmlDepth))
                return false;
        }
        else if (*p == '/' && p[1] == '>')
        {
            --depth;
        }
        else if (*p == '&')
        {
            size_t length = p[1] == '#' ? characterReferenceLength (p) : 0;
            for (const char* entity : namedEntities)
            {
                const auto entityLength = (int) std::strlen (entity);
                if (length == 0 && juce::CharPointer_UTF8 (p).compareIgnoreCaseUpTo (juce::CharPointer_ASCII (entity), entityLength) == 0)
                    length = (size_t) entityLength;
            }
            if (length == 0)
                return false;
            p += length - 1;
        }
    }
    return true;
}
} // namespace

void writeStateChunk (const StateChunk& chunk, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    out.writeString (stateTag());
    out.writeInt (kVersion);
    out.writeString (chunk.parameterXml);

    if (chunk.frozen.has_value() && ! chunk.frozen->samples.empty())
    {
        const auto& span = *chunk.frozen;
        const float peak = peakOf (span.samples);
        out.writeString (frozenTag());
        out.writeFloat (span.rate);
        out.writeInt (span.root);
        out.writeInt ((int) span.samples.size());
        out.writeFloat (peak);
        writeScaledSamples (out, span.samples, peak);
    }

    if (chunk.sound.has_value() && ! chunk.sound->samples.empty())
    {
        const auto& sound = *chunk.sound;
        const float peak = peakOf (sound.samples);
        out.writeString (sampleTag());
        out.writeString (sound.name);
        out.writeFloat (sound.rate);
        out.writeFloat (sound.root);
        out.writeInt ((int) sound.samples.size());
        out.writeFloat (peak);
        writeScaledSamples (out, sound.samples, peak);
    }
    out.flush();
}

std::optional<StateChunk> readStateChunk (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return std::nullopt;

    juce::MemoryInputStream in (data, numBytes, false);
    if (readText (in) != stateTag())
        return std::nullopt;

    StateChunk chunk;
    in.readInt(); // the version: there is only one so far
    chunk.parameterXml = readText (in);

    auto tag = readTagIfAny (in);
    if (tag == frozenTag())
    {
        const float rate = in.readFloat();
        const int32_t root = in.readInt();
        const int32_t count = in.readInt();
        const float peak = in.readFloat();
        if (usableSection (in, rate, count, peak, kFrozenSeconds))
            chunk.frozen = StoredFrozenSpan { rate, sanitisedRoot (root), readScaledSamples (in, count, peak) };
        // A refused section is not skipped: the next tag is read right behind its header.
        tag = readTagIfAny (in);
    }

    if (tag == sampleTag())
    {
        auto name = readText (in);
        const float rate = in.readFloat();
        const float root = in.readFloat();
        const int32_t count = in.readInt();
        const float peak = in.readFloat();
        if (usableSection (in, rate, count, peak, kSampleSeconds))
            chunk.sound = StoredSound { std::move (name), rate, sanitisedRoot (root), readScaledSamples (in, count, peak) };
    }
    return chunk;
}

juce::ValueTree parseParameterState (const juce::String& xml,
                                     const juce::Identifier& stateType,
                                     const std::function<float (const juce::String& parameterId)>& currentValue)
{
    if (xml.isEmpty() || ! safeToParse (xml))
        return {};
    const auto element = juce::parseXML (xml);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    auto tree = juce::ValueTree::fromXml (*element);
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    for (auto child : tree)
        if (child.hasProperty (valueProperty) && ! std::isfinite ((double) child.getProperty (valueProperty)))
            child.setProperty (valueProperty, currentValue (child.getProperty (idProperty).toString()), nullptr);
    return tree;
}

int32_t sanitisedRoot (int32_t root) noexcept
{
    return root >= 0 && root <= 127 ? root : -1;
}

float sanitisedRoot (float root) noexcept
{
    return std::isfinite (root) && root >= 0.0f && root <= 127.0f ? root : -1.0f;
}
