// The footer's switch between the full view and the pedal view.
#include "ViewButton.h"

#include "editor/controls/Drawing.h"

namespace VaelUI
{
ViewButton::ViewButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

void ViewButton::paint (juce::Graphics& g)
{
    drawPill (g, getLocalBounds().toFloat(), getText(), false, isMouseOver (true), false, true);
}

void ViewButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
} // namespace VaelUI
