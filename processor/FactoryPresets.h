// The factory bank: 75 presets in 10 categories, each a name, a category and parameter values.
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

// (parameter ID, plain value) in the parameter's own units; an ID occurs at most once.
using PresetValues = std::vector<std::pair<juce::String, float>>;

struct FactoryPreset
{
    juce::String name;
    juce::String category; // "group: sub-group"; the pill shows only what follows the last colon
    PresetValues values;
};

// The group builders a preset is joined from, always in this order.
PresetValues presetCore (float glitter, float swirl, float bloom, float mix);
// Amounts as listed (0 = moon off); shimmer and deep are stored on their parameters' curves.
PresetValues presetMoons (float echo, int echoTime, float shimmer, int shimmerHeight, float deep, int deepTail);
PresetValues presetMassive (float value);
PresetValues presetTone (float value);
PresetValues presetDrumsIn();
PresetValues joinPresetGroups (std::initializer_list<PresetValues> groups);

std::vector<FactoryPreset> buildFactoryPresets();
