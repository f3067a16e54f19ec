// The big round switch in its own panel (FREEZE), and the function that makes the FREEZE one.
#pragma once

#include "BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace VaelUI
{
class BigSwitch : public juce::Component
{
public:
    /** A switch on the parameter with that ID, captioned with the label; the icon is drawn on its button. */
    BigSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label,
               const juce::Path& icon);

    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::String label;
    juce::Path icon;
    juce::Path fittedIcon; // the icon in its box; follows the width
    BoundParameter bound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigSwitch)
};

/** The FREEZE switch on "freeze", with the pointing-hand cursor. */
std::unique_ptr<BigSwitch> makeFreezeSwitch (juce::AudioProcessorValueTreeState& state, const juce::Path& icon);
} // namespace VaelUI
