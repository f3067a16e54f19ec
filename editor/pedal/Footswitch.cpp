// The footswitch's press and timed release.
#include "Footswitch.h"

#include "family/Platform.h"

namespace VaelUI
{
Footswitch::Footswitch() : clock ([] { return tovu::platform::millisecondCounter(); })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool Footswitch::hitTest (int x, int y)
{
    // The radius is half the width, so in a square of 92 px a click exactly 46 px from the centre
    // already misses.
    const auto centre = getLocalBounds().toFloat().getCentre();
    return juce::Point<float> ((float) x, (float) y).getDistanceFrom (centre) < (float) getWidth() / 2.0f;
}

void Footswitch::mouseDown (const juce::MouseEvent&)
{
    // Flag and time are set before onPress runs, so a callback sees the pressed state.
    pressed = true;
    pressMs = clock();
    if (onPress)
        onPress();
}

void Footswitch::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    if (onRelease)
        onRelease ((clock() - pressMs) / 1000.0);
}
} // namespace VaelUI
