// Compares two images byte for byte, for pictures that must come out exactly alike.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace testing_support
{
/** The first row where two images of one size differ (-1 for none); 0 when their sizes or formats differ. */
inline int firstRowApart (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return y;
    return -1;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return firstRowApart (a, b) < 0;
}
} // namespace testing_support
