// A shape's coverage of the frame's pixels, drawn once and laid down again in any colour.
#include "CoverageMask.h"

namespace VaelUI
{
void CoverageMask::fill (juce::Image& frame, juce::Colour colour) const
{
    if (! valid || colour.getAlpha() == 0 || frame.getFormat() != juce::Image::RGB)
        return;
    const auto area = juce::Rectangle<int> (at.x, at.y, mask.getWidth(), mask.getHeight()).getIntersection (frame.getBounds());
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData coverage (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    // The pixel blends of the framework's own solid fill: whole cover, or cover scaling the colour.
    const auto source = colour.getPixelARGB();
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* levels = coverage.getLinePointer (y + area.getY() - at.y) + (area.getX() - at.x);
        auto* out = reinterpret_cast<juce::PixelRGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto level = levels[x];
            if (level == 0)
                continue;
            if (level == 255)
                out[x].blend (source);
            else
                out[x].blend (source, (juce::uint32) level);
        }
    }
}
} // namespace VaelUI
