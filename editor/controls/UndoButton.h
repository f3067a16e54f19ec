// The UNDO pill of the header; its click belongs to the editor content.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VaelUI
{
class UndoButton : public juce::Button
{
public:
    explicit UndoButton (const juce::String& name = "Undo");

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace VaelUI
