// A component's picture, with its children, kept as an image on the device's own pixels.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VaelUI
{
/** Where a component's top-left corner falls in device pixels, for a context of the given physical scale:
    every transform between the top level and the component shares in that scale. */
juce::Point<float> deviceOriginOf (const juce::Component& component, float deviceScale);

/** Set on a component, its parent's paint lays down this image instead of painting it and its children:
    they are painted again only where they were repainted, or when the component moves against the
    device's pixels. The image lines up with those pixels, so it goes out without resampling and text
    stays exactly as crisp as when drawn straight. */
class DevicePixelCache : public juce::CachedComponentImage
{
public:
    explicit DevicePixelCache (juce::Component& owner);

    /** Lays a colour over the picture where it holds anything, as a fill over what lies under it would
        darken the two together: the picture dims along with its parent under that parent's veil. Shown
        from the parent's next paint; transparent for none. */
    void setVeil (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    float scale = 0.0f;
    juce::Point<float> fraction; // the component's origin past the image's whole device pixel
    bool allInvalid = true;
    juce::RectangleList<int> invalidArea; // in the component's own coordinates
    juce::Colour veil;
    juce::Image veiled; // the image under the veil, made again when either changes
    bool veiledValid = false;

    void makeVeiled();

    JUCE_DECLARE_NON_COPYABLE (DevicePixelCache)
};
} // namespace VaelUI
