// One entry of the undo history: every parameter value, the program and the user preset.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct UndoSnapshot
{
    std::vector<float> values; // normalised, in processor order, tracked or not
    int programIndex = 0;
    juce::String userPreset; // empty when none is active
};
