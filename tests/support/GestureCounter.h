// Counts the change gestures and value sets one parameter reports, and the deepest nesting of gestures.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& watched) : parameter (watched)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0, ends = 0, sets = 0;
    int open = 0, deepest = 0;
    int setsOutsideGestures = 0;

    /** Every begin had its end and none opened inside another. */
    bool balanced() const { return begins == ends && open == 0 && deepest <= 1; }

private:
    void parameterValueChanged (int, float) override
    {
        ++sets;
        if (open == 0)
            ++setsOutsideGestures;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            deepest = juce::jmax (deepest, ++open);
        }
        else
        {
            ++ends;
            --open;
        }
    }

    juce::AudioProcessorParameter& parameter;
};
} // namespace testing_support
