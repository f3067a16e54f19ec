// The main knobs and the moons' amount knobs: a rotary knob with its label, value and optional subtitle.
#pragma once

#include "BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace VaelUI
{
class BigKnob : public juce::Component
{
public:
    /** Shows and writes the parameter with that ID; paints its current value from the start. */
    BigKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& label,
             const juce::String& subtitle);

    /** Called by a press on the subtitle line, which then starts no gesture. The subtitle shows only while
        this is set. */
    std::function<void()> onSubtitleClick;

    /** The arc starts at the middle (for a parameter that is neutral there). */
    bool bipolar = false;
    /** The bigger geometry, for the one knob that leads the row. */
    bool large = false;

    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }
    void setSubtitle (const juce::String& newSubtitle);
    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** Presses at or below this line go to the subtitle. */
    static constexpr float kSubtitleLineY = 114.0f;
    /** Drag distance over the whole range. */
    static constexpr float kPixelsPerRange = 200.0f;

private:
    bool isOnSubtitle (const juce::MouseEvent& event) const;

    juce::String label;
    juce::String subtitle;
    BoundParameter bound;
    float dragStartValue = 0.0f;
    bool pressedOnSubtitle = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BigKnob)
};
} // namespace VaelUI
