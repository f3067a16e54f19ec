// The RANDOM pill of the header; its click belongs to the editor content.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VaelUI
{
class RandomButton : public juce::Button
{
public:
    explicit RandomButton (const juce::String& name = "Randomise");

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace VaelUI
