// The properties of the parameter state tree besides the parameters themselves.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace StateProperties
{
inline const juce::Identifier preset ("preset"); // index of the current factory program
inline const juce::Identifier presetName ("presetName"); // its name, which wins when the two disagree
inline const juce::Identifier userPreset ("userPreset"); // the active user preset, empty for none
inline const juce::Identifier pedalView ("pedalView"); // the pedal view is shown (full edition)
} // namespace StateProperties
