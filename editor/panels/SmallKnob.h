// One knob of the GRAINS card: label, a small knob whose arc starts at the default, and its value while hot.
#pragma once

#include "GrainsPanel.h"
#include "editor/controls/BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace VaelUI
{
class GrainsPanel::SmallKnob : public juce::Component
{
public:
    SmallKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label);

    /** Whether the knob draws itself lit; empty means always. It still turns when this says no. */
    std::function<bool()> enabledWhen;

    bool isLit() const { return enabledWhen == nullptr || enabledWhen(); }
    const juce::String& getLabel() const noexcept { return label; }
    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    static constexpr float kPixelsPerRange = 160.0f;

private:
    juce::String label;
    BoundParameter bound;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnob)
};
} // namespace VaelUI
