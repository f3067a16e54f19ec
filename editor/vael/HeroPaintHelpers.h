// Small colour and easing rules that the vael view's scene and paint share.
#pragma once

#include "Easing.h"

#include <juce_graphics/juce_graphics.h>

namespace VaelUI::heroPaint
{
// The alpha byte of a value: 0 at or below 0, 255 at or above 1, rounded between.
inline juce::uint8 alphaOf (float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (v * 255.0f);
}

inline juce::Colour withAlphaOf (juce::Colour c, float v) { return c.withAlpha (alphaOf (v)); }

/** Sets the pixels of an opaque area, drawn at a scale into the image, again from the exact radial
    gradient between two colours (from the centre out to the radius) with a fixed dither per row, so that
    a gradient of few 8-bit steps over a large area shows no rings, while each row keeps long runs of one
    colour. Only the area's inside (one pixel and a half in, and clear of its rounded corners) is touched. */
void ditherRadialGradient (juce::Image& image, float scale, juce::Rectangle<float> area, float corner,
                           juce::Point<float> centre, float radius, juce::Colour from, juce::Colour to);
} // namespace VaelUI::heroPaint

namespace VaelUI::heroPaint
{
// A line of text laid out once and drawn again until what it shows changes: laying text out allocates,
// and most texts of the view stay the same for many frames.
class CachedText
{
public:
    // minimumScale above 0 fits the text into one line, squashed down to that scale at most; otherwise
    // it is drawn like Graphics::drawText without ellipsis.
    void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
               juce::Justification justification, float minimumScale = 0.0f)
    {
        if (text != laidText || font != laidFont || area != laidArea || justification != laidJustification
            || minimumScale != laidScale)
        {
            laidText = text;
            laidFont = font;
            laidArea = area;
            laidJustification = justification;
            laidScale = minimumScale;
            glyphs.clear();
            if (minimumScale > 0.0f)
            {
                const auto box = area.toNearestInt();
                glyphs.addFittedText (font, text, (float) box.getX(), (float) box.getY(), (float) box.getWidth(),
                                      (float) box.getHeight(), justification, 1, minimumScale);
            }
            else if (text.isNotEmpty())
            {
                glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
                glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                      area.getHeight(), justification);
            }
        }
        glyphs.draw (g);
    }

    // The text's glyph box centred on a point.
    void drawCentred (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre)
    {
        const juce::Rectangle<float> at (centre, centre);
        if (text != laidText || font != laidFont || at != laidArea || laidScale != -2.0f)
        {
            laidText = text;
            laidFont = font;
            laidArea = at;
            laidScale = -2.0f;
            glyphs.clear();
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);
            const auto box = glyphs.getBoundingBox (0, -1, true);
            glyphs.moveRangeOfGlyphs (0, -1, centre.x - box.getCentreX(), centre.y - box.getCentreY());
        }
        glyphs.draw (g);
    }

private:
    juce::String laidText;
    juce::Font laidFont;
    juce::Rectangle<float> laidArea;
    juce::Justification laidJustification { 0 };
    float laidScale = -1.0f;
    juce::GlyphArrangement glyphs;
};
} // namespace VaelUI::heroPaint
