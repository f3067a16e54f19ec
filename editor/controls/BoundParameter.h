// One parameter bound to a control: reads it, and writes it in change gestures through an attachment.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace VaelUI
{
/** The parameter a control shows and writes, with its attachment (no undo manager). Every write is part of
    a change gesture and a move of less than 1e-6 in the normalised value is skipped: the attachment itself
    only skips exact equality, and hosts record every set. At most one gesture is open at a time; one still
    open when the control goes away is ended, so the host never sees it unbalanced. */
class BoundParameter
{
public:
    /** The ID must name a parameter of the state; onChange runs on the message thread after every change
        and once at construction. */
    BoundParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                    std::function<void()> onChange);
    ~BoundParameter();

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    float getNormalised() const { return parameter.getValue(); }
    bool isOn() const { return getNormalised() >= 0.5f; }
    juce::String getText() const { return parameter.getCurrentValueAsText(); }

    /** The default, moved to the nearest legal value of the range. */
    float getSnappedDefault() const;
    /** The normalised position of a plain value, snapped to a legal one. */
    float normalisedFor (float plainValue) const { return parameter.convertTo0to1 (plainValue); }

    void beginGesture();
    /** Clamped to 0..1 and snapped to a legal value; skipped when it barely moves the parameter. */
    void setNormalisedInGesture (float normalisedValue);
    void endGesture();
    bool isInGesture() const noexcept { return gestureOpen; }

    /** A whole begin, set and end, or nothing when the value would barely move. */
    void setNormalisedAsGesture (float normalisedValue);
    /** A switch flips: to 0 when it is at 0.5 or more, else to 1. */
    void toggle() { setNormalisedAsGesture (isOn() ? 0.0f : 1.0f); }

private:
    bool changes (float plainValue) const;

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool gestureOpen = false;
};

/** The value a vertical drag reaches from its start: pixelsPerRange px up cover the whole range, five
    times as many with Shift held for fine moves. */
float dragValue (float startValue, const juce::MouseEvent& event, float pixelsPerRange);
} // namespace VaelUI
