// The note-sign typeface: text is split into runs of the primary face and runs of sharps and flats.
#include "NoteGlyphTypeface.h"

namespace tovu::detail
{
namespace
{
// Presents two typefaces as one. Text is cut into runs of note signs and runs of everything else,
// and each run is measured by the face that owns it. Glyph numbers from the fallback are raised by
// kFallbackGlyphBase, so the later outline and edge-table calls can tell from the number alone
// which face to ask. The constructor works out fallbackScale once, and widths, offsets and
// outlines must all apply it or signs would overlap their neighbours.
constexpr juce::juce_wchar kSharp = 0x266f;
constexpr juce::juce_wchar kFlat = 0x266d;

// Measures the outline of "H" in the face's own units. Returns 0 when there is no glyph or
// outline, which leaves the scale at 1.
float capHeight (juce::Typeface& face)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions ("H", glyphs, offsets);

    juce::Path outline;
    if (glyphs.isEmpty() || ! face.getOutlineForGlyph (glyphs.getFirst(), outline))
        return 0.0f;

    return outline.getBounds().getHeight();
}
} // namespace

bool NoteGlyphTypeface::isNoteSign (juce::juce_wchar c) noexcept
{
    return c == kSharp || c == kFlat;
}

// The base class is initialised before the members, so name and style are read before primaryFace
// is moved from. With cap heights of 0.72 and 0.60 the scale becomes 1.2.
NoteGlyphTypeface::NoteGlyphTypeface (juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr fallbackFace)
    : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
      primary (std::move (primaryFace)),
      fallback (std::move (fallbackFace))
{
    const auto primaryCap = capHeight (*primary);
    const auto fallbackCap = capHeight (*fallback);

    if (primaryCap > 0.0f && fallbackCap > 0.0f)
        fallbackScale = primaryCap / fallbackCap;
}

template <typename RunHandler>
void NoteGlyphTypeface::forEachRun (const juce::String& text, RunHandler&& handler)
{
    auto position = text.getCharPointer();

    while (! position.isEmpty())
    {
        const auto runIsSign = isNoteSign (*position);
        auto end = position;

        // The first character always matches its own kind, so every run has at least one character
        // and the outer loop advances. "C♯4" yields "C", "♯" and "4".
        while (! end.isEmpty() && isNoteSign (*end) == runIsSign)
            ++end;

        handler (juce::String (position, end), runIsSign);
        position = end;
    }
}

float NoteGlyphTypeface::getAscent() const { return primary->getAscent(); }
float NoteGlyphTypeface::getDescent() const { return primary->getDescent(); }
float NoteGlyphTypeface::getHeightToPointsFactor() const { return primary->getHeightToPointsFactor(); }
bool NoteGlyphTypeface::isHinted() const { return primary->isHinted(); }

float NoteGlyphTypeface::getStringWidth (const juce::String& text)
{
    if (! text.containsChar (kSharp) && ! text.containsChar (kFlat))
        return primary->getStringWidth (text);

    float width = 0.0f;
    forEachRun (text, [&] (const juce::String& run, bool isSign)
    {
        width += isSign ? fallback->getStringWidth (run) * fallbackScale : primary->getStringWidth (run);
    });
    return width;
}

void NoteGlyphTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                           juce::Array<float>& xOffsets)
{
    if (! text.containsChar (kSharp) && ! text.containsChar (kFlat))
    {
        primary->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    float x = 0.0f;
    forEachRun (text, [&] (const juce::String& run, bool isSign)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        auto& face = isSign ? *fallback : *primary;
        const auto scale = isSign ? fallbackScale : 1.0f;
        face.getGlyphPositions (run, runGlyphs, runOffsets);

        // A face returns one offset more than glyphs, the run's end. The loop leaves it out and it
        // moves x on instead: after a "C" ending at 0.7, a sign of width 0.5 at scale 1.2 starts
        // at 0.7 and the next run at 1.3.
        for (int i = 0; i < runGlyphs.size() && i < runOffsets.size(); ++i)
        {
            glyphs.add (isSign ? runGlyphs[i] + kFallbackGlyphBase : runGlyphs[i]);
            xOffsets.add (x + runOffsets[i] * scale);
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast() * scale;
    });
    // Restores the closing end offset for the whole text.
    xOffsets.add (x);
}

bool NoteGlyphTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (glyphNumber < kFallbackGlyphBase)
        return primary->getOutlineForGlyph (glyphNumber, path);

    if (! fallback->getOutlineForGlyph (glyphNumber - kFallbackGlyphBase, path))
        return false;

    path.applyTransform (juce::AffineTransform::scale (fallbackScale));
    return true;
}

juce::EdgeTable* NoteGlyphTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                          float fontHeight)
{
    if (glyphNumber < kFallbackGlyphBase)
        return primary->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    // Scaling comes before the caller's transform, so the glyph's position is not scaled along
    // with its shape.
    return fallback->getEdgeTableForGlyph (glyphNumber - kFallbackGlyphBase,
                                           juce::AffineTransform::scale (fallbackScale).followedBy (transform),
                                           fontHeight);
}
} // namespace tovu::detail
