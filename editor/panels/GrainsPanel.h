// The GRAINS card: eight small knobs that set how the user's own sound is played, and its close cross.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class VaelProcessor;

namespace VaelUI
{
class GrainsPanel : public juce::Component
{
public:
    class SmallKnob;
    class CloseButton;

    explicit GrainsPanel (VaelProcessor& processor);
    ~GrainsPanel() override;

    /** The cross; its owner decides what a click does (hiding the card). */
    CloseButton& getCloseButton() const noexcept { return *closeButton; }
    int getNumKnobs() const noexcept { return (int) knobs.size(); }
    SmallKnob& getKnob (int index) const { return *knobs[(size_t) index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SmallKnob& addKnob (const juce::String& parameterID, const juce::String& label, const juce::String& helpTitle,
                        const juce::String& helpText);

    VaelProcessor& processor;
    std::vector<std::unique_ptr<SmallKnob>> knobs;
    std::unique_ptr<CloseButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrainsPanel)
};
} // namespace VaelUI
