// The GRAINS card's close cross.
#pragma once

#include "GrainsPanel.h"

#include <functional>

namespace VaelUI
{
class GrainsPanel::CloseButton : public juce::Component
{
public:
    CloseButton();

    /** Called on a release that ends a press without a drag. */
    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};
} // namespace VaelUI
