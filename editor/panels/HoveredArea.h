// The one area of a component under the mouse, repainting only the areas the mouse leaves and enters.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VaelUI
{
class HoveredArea
{
public:
    /** Moves the hover to the area (empty for none) and repaints both the old and the new one. */
    void moveTo (juce::Component& owner, juce::Rectangle<int> area)
    {
        if (area == current)
            return;
        owner.repaint (current);
        owner.repaint (area);
        current = area;
    }

    bool is (juce::Rectangle<int> area) const noexcept { return ! current.isEmpty() && area == current; }

private:
    juce::Rectangle<int> current;
};
} // namespace VaelUI
