// Writing and reading the state chunk; the reader never trusts a number it reads.
#include "StateChunk.h"

#include <cmath>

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

juce::String readTagIfAny (juce::MemoryInputStream& in)
{
    return in.getNumBytesRemaining() > 0 ? in.readString() : juce::String();
}

// Our own tree is two levels deep; the framework's parser recurses per level, so refuse deep nesting
// before it can exhaust the stack. Counting is rough on purpose: an overcount only refuses the XML.
bool nestingWithinLimit (const juce::String& xml)
{
    int depth = 0;
    for (auto p = xml.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '<')
        {
            const auto next = p[1];
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > kMaxXmlDepth)
                return false;
        }
        else if (*p == '/' && p[1] == '>')
        {
            --depth;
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
    if (in.readString() != stateTag())
        return std::nullopt;

    StateChunk chunk;
    in.readInt(); // the version: there is only one so far
    chunk.parameterXml = in.readString();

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
        auto name = in.readString();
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
    if (xml.isEmpty() || ! nestingWithinLimit (xml))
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
