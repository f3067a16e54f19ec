// The program list: program 0 "Default" and the factory bank, applied to the parameters.
#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PresetManager
{
public:
    using SkipFilter = std::function<bool (const juce::String& parameterId)>;

    static constexpr float kMinimumChange = 1.0e-6f;

    PresetManager (juce::AudioProcessorValueTreeState* valueTreeState, std::vector<FactoryPreset> presets);

    void setSkipIds (const juce::StringArray& ids) { skipIds = ids; }
    void setSkipFilter (SkipFilter filter) { skipFilter = std::move (filter); }

    int getNumPrograms() const noexcept { return (int) presets.size() + 1; }
    int getLastProgram() const noexcept { return (int) presets.size(); }
    juce::String getProgramName (int index) const;
    juce::String getProgramCategory (int index) const;
    const std::vector<FactoryPreset>& getPresets() const noexcept { return presets; }

    // Reads "preset" and "presetName" from the state tree (the name wins when they disagree).
    // The tree is not thread-safe: host threads read the processor's mirror of this instead.
    int getCurrentProgram() const;
    // Message thread: moves every parameter the program owns, each in its own gesture, then names it.
    void setCurrentProgram (int index);
    // Names the program in the state without touching any parameter.
    void storeCurrentProgram (int index);

    bool isSkipped (const juce::String& parameterId) const;

    // The normalised value the program gives the parameter: its listed value snapped, else the default.
    float targetValue (const juce::RangedAudioParameter& parameter, int index) const;

private:
    int clampProgram (int index) const noexcept { return juce::jlimit (0, getLastProgram(), index); }

    juce::AudioProcessorValueTreeState* valueTreeState;
    std::vector<FactoryPreset> presets;
    juce::StringArray skipIds;
    SkipFilter skipFilter;
};

// The 33 parameters no program touches: the key and picks, the mode row, freeze, output, Mix Lock,
// bypass, the ghost switch and the controls of the user's own sound.
juce::StringArray presetSkipIds();

// While Mix Lock is on a program leaves the mix where the user put it.
bool mixLockFilter (const juce::String& parameterId, const juce::AudioProcessorParameter* mixLock);
