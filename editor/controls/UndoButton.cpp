// The UNDO pill: greyed out while there is nothing to take back.
#include "UndoButton.h"

#include "Drawing.h"

namespace VaelUI
{
UndoButton::UndoButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void UndoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawPill (g, getLocalBounds().toFloat(), "UNDO", false, highlighted || down, false, isEnabled());
}
} // namespace VaelUI
