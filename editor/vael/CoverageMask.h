// A shape's coverage of the frame's pixels, drawn once and laid down again in any colour.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace VaelUI
{
/** The framework's fill of a shape costs a scan of its outline on every paint. A shape that stays where
    it is but changes colour is scanned once into a mask on the frame's own pixels, then laid down in
    each paint's colour as that fill would lay it (an edge pixel may round one level apart). */
class CoverageMask
{
public:
    /** Whether the mask holds its shape for a frame mapped as frame = design x scale + offset, and for
        the key the shape was drawn with. */
    bool holds (float scale, juce::Point<float> offset, float key) const noexcept
    {
        return valid && scale == madeScale && offset == madeOffset && key == madeKey;
    }

    /** Draws the shape in white, in design coordinates, over the frame pixels that designArea covers. */
    template <typename Draw>
    void make (juce::Rectangle<float> designArea, float scale, juce::Point<float> offset, float key, Draw&& draw)
    {
        const auto toFrame = juce::AffineTransform::scale (scale).translated (offset);
        const auto area = designArea.transformedBy (toFrame).getSmallestIntegerContainer();
        valid = ! area.isEmpty();
        madeScale = scale;
        madeOffset = offset;
        madeKey = key;
        if (! valid)
            return;
        if (mask.getWidth() != area.getWidth() || mask.getHeight() != area.getHeight())
            mask = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        else
            mask.clear (mask.getBounds());
        at = area.getPosition();
        // The frame's mapping moved by whole pixels: the shape covers the same device pixels.
        juce::Graphics g (mask);
        g.addTransform (toFrame.translated (-at.toFloat()));
        g.setColour (juce::Colours::white);
        draw (g);
    }

    /** Lays the shape onto an RGB frame in a colour (with its alpha). */
    void fill (juce::Image& frame, juce::Colour colour) const;

private:
    juce::Image mask;
    juce::Point<int> at;
    float madeScale = 0.0f, madeKey = 0.0f;
    juce::Point<float> madeOffset;
    bool valid = false;
};
} // namespace VaelUI
