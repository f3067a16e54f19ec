// One knob of the pedal view: a round hit area that drags whichever parameter its getter names; it draws nothing.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace VaelUI
{
class PedalKnob : public juce::Component
{
public:
    PedalKnob() = default;
    ~PedalKnob() override;

    /** Runs first on every press (the Moon knob switches its moon on here). */
    std::function<void()> onPress;
    /** The parameter the knob controls right now, or null: then it cannot be dragged. */
    std::function<juce::RangedAudioParameter*()> parameter;
    /** After every change the knob makes. */
    std::function<void()> onChange;

    /** Remembers what the view last drew; true when that differs from (p, value) and is now updated. */
    bool noteShown (juce::RangedAudioParameter* p, float value);

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** Drag distance over the whole range (five times as far with Shift). */
    static constexpr float kPixelsPerRange = 200.0f;
    /** A change of the shown value smaller than this needs no new frame. */
    static constexpr float kShownTolerance = 1.0e-5f;

private:
    juce::RangedAudioParameter* dragParameter = nullptr;
    juce::RangedAudioParameter* shownParameter = nullptr;
    float shownValue = -1.0f;
    float dragStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalKnob)
};
} // namespace VaelUI
