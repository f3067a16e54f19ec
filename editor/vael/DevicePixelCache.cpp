// A component's picture, with its children, kept as an image on the device's own pixels.
#include "DevicePixelCache.h"

#include <cmath>

namespace VaelUI
{
juce::Point<float> deviceOriginOf (const juce::Component& component, float deviceScale)
{
    // The top level paints at the device's scale; the scale that the transforms above the component
    // give it shares in that.
    const auto* top = component.getTopLevelComponent();
    const auto p0 = top->getLocalPoint (&component, juce::Point<float>());
    const auto p1 = top->getLocalPoint (&component, juce::Point<float> (100.0f, 0.0f));
    const float inherited = (p1.x - p0.x) / 100.0f;
    if (inherited <= 0.0f)
        return {};
    return p0 * (deviceScale / inherited);
}

DevicePixelCache::DevicePixelCache (juce::Component& c) : owner (c) {}

void DevicePixelCache::paint (juce::Graphics& g)
{
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto origin = deviceOriginOf (owner, deviceScale);
    const juce::Point<float> whole (std::floor (origin.x), std::floor (origin.y));
    const auto newFraction = origin - whole;
    const int width = (int) std::ceil ((float) owner.getWidth() * deviceScale + newFraction.x);
    const int height = (int) std::ceil ((float) owner.getHeight() * deviceScale + newFraction.y);
    if (width <= 0 || height <= 0)
        return;

    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
    {
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        allInvalid = true;
    }
    if (deviceScale != scale || newFraction != fraction)
    {
        scale = deviceScale;
        fraction = newFraction;
        allInvalid = true;
    }

    const auto toImage = juce::AffineTransform::scale (scale).translated (fraction);
    if (allInvalid || ! invalidArea.isEmpty())
    {
        // Whole device pixels are cleared and painted again, so no edge of the repainted part blends twice.
        juce::RectangleList<int> pixels;
        if (allInvalid)
            pixels.add (image.getBounds());
        else
            for (const auto& r : invalidArea)
                pixels.add (r.toFloat().transformedBy (toImage).getSmallestIntegerContainer().getIntersection (image.getBounds()));
        allInvalid = false;
        invalidArea.clear();

        juce::Graphics imageGraphics (image);
        imageGraphics.reduceClipRegion (pixels);
        imageGraphics.getInternalContext().setFill (juce::Colours::transparentBlack);
        imageGraphics.getInternalContext().fillRect (image.getBounds(), true);
        imageGraphics.setColour (juce::Colours::black);
        imageGraphics.addTransform (toImage);
        owner.paintEntireComponent (imageGraphics, true);
        veiledValid = false;
    }
    if (! veil.isTransparent() && ! veiledValid)
        makeVeiled();

    // A whole-pixel move: the framework copies the image without resampling (the nudge keeps its
    // rounding clear of the halfway point).
    const float nudge = 1.0f / 64.0f;
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (owner.getAlpha());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (veil.isTransparent() ? image : veiled,
                            juce::AffineTransform::translation (nudge - fraction.x, nudge - fraction.y).scaled (1.0f / scale));
}

void DevicePixelCache::setVeil (juce::Colour colour)
{
    if (colour != veil)
    {
        veil = colour;
        veiledValid = false;
    }
}

void DevicePixelCache::makeVeiled()
{
    // A veil over this picture over the parent is the parent under the veil (which the parent lays) with
    // this picture over it, each pixel's colour taken toward the veil's by the veil's alpha and its
    // alpha kept.
    if (! veiled.isValid() || veiled.getBounds() != image.getBounds())
        veiled = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    const auto premultiplied = veil.getPixelARGB();
    const uint32_t inverse = 0x100u - premultiplied.getAlpha();
    const uint32_t add[3] { premultiplied.getBlue(), premultiplied.getGreen(), premultiplied.getRed() };
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (veiled, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < from.height; ++y)
    {
        const auto* in = from.getLinePointer (y);
        auto* out = to.getLinePointer (y);
        for (int x = 0; x < from.width; ++x, in += 4, out += 4)
        {
            const uint32_t alpha = in[3];
            for (int c = 0; c < 3; ++c)
                out[c] = (uint8_t) juce::jmin (alpha, ((in[c] * inverse + 128u) >> 8) + (add[c] * alpha + 127u) / 255u);
            out[3] = (uint8_t) alpha;
        }
    }
    veiledValid = true;
}

bool DevicePixelCache::invalidateAll()
{
    allInvalid = true;
    invalidArea.clear();
    return true;
}

bool DevicePixelCache::invalidate (const juce::Rectangle<int>& area)
{
    if (! allInvalid)
        invalidArea.add (area.getIntersection (owner.getLocalBounds()));
    return true;
}

void DevicePixelCache::releaseResources()
{
    image = {};
    veiled = {};
    veiledValid = false;
    allInvalid = true;
}
} // namespace VaelUI
