// The switch parameter of every on/off setting: it stores a bool, so it reads back exactly 0 or 1.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tovu
{
// Holds an on/off setting as one atomic bool behind the float interface of a ranged parameter. The
// host writes through setValue while block processing calls get, with no lock between them.
// Everything but the bool is fixed at construction, so it can be read from another thread without
// synchronisation.
class SnappedBool : public juce::RangedAudioParameter
{
public:
    SnappedBool (const juce::ParameterID& parameterID,
                 const juce::String& parameterName,
                 bool defaultValue,
                 const juce::AudioParameterBoolAttributes& attributes = {});
    ~SnappedBool() override;

    // The stored state; what block processing reads.
    bool get() const noexcept { return value.load (std::memory_order_relaxed); }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    std::atomic<bool> value;
    const bool defaultState;
    // With a step of 1 the legal values are 0 and 1, so plain and normalised values are the same
    // number.
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    // Either function may be empty; getText and getValueForText test for that before calling.
    const std::function<juce::String (bool, int)> boolToText;
    const std::function<bool (const juce::String&)> textToBool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnappedBool)
};
} // namespace tovu
