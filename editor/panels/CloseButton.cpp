// The close cross: a thin X that brightens under the mouse; a drag that started on it is no click.
#include "CloseButton.h"

#include "editor/controls/Drawing.h"
#include "family/InfoStrip.h"

namespace VaelUI
{
namespace
{
constexpr float kArm = 3.5f, kStroke = 1.3f;
} // namespace

GrainsPanel::CloseButton::CloseButton()
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    tovu::setHelp (*this, "Close", "Closes the GRAINS panel. Your settings stay.");
}

void GrainsPanel::CloseButton::paint (juce::Graphics& g)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    g.setColour (isMouseOver() ? Colours::white : Colours::textFaint);
    g.drawLine (c.x - kArm, c.y - kArm, c.x + kArm, c.y + kArm, kStroke);
    g.drawLine (c.x - kArm, c.y + kArm, c.x + kArm, c.y - kArm, kStroke);
}

void GrainsPanel::CloseButton::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}
} // namespace VaelUI
