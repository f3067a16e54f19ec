// A typeface that draws the sharp and flat signs from a second typeface when its own font has none.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovu::detail
{
/** JUCE 7 has no per-glyph font fallback, and Inter and Michroma lack U+266F and U+266D: note names
    would show boxes. This face is the primary one, with those two signs taken from the fallback face,
    scaled to the primary's cap height. */
class NoteGlyphTypeface : public juce::Typeface
{
public:
    NoteGlyphTypeface (juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr fallbackFace);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;

    static bool isNoteSign (juce::juce_wchar c) noexcept;

private:
    // The fallback's glyph numbers are shifted past any glyph number of the primary face.
    static constexpr int kFallbackGlyphBase = 1 << 28;

    template <typename RunHandler>
    void forEachRun (const juce::String& text, RunHandler&& handler);

    juce::Typeface::Ptr primary;
    juce::Typeface::Ptr fallback;
    float fallbackScale = 1.0f;
};
} // namespace tovu::detail
