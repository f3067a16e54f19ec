// Applying, naming and reading the current program.
#include "PresetManager.h"

#include "StateProperties.h"

// The state pointer is kept but not owned, so the tree must outlive this object. It may be null:
// the current program then reads as 0, and setting or storing one does nothing.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState* state, std::vector<FactoryPreset> bank)
    : valueTreeState (state), presets (std::move (bank))
{
}

// Program numbers are one ahead of the bank: program 1 is presets[0]. Program 0 and any number out
// of range give "Default".
juce::String PresetManager::getProgramName (int index) const
{
    if (index >= 1 && index <= (int) presets.size())
        return presets[(size_t) index - 1].name;
    return "Default";
}

juce::String PresetManager::getProgramCategory (int index) const
{
    if (index >= 1 && index <= (int) presets.size())
        return presets[(size_t) index - 1].category;
    return {};
}

bool PresetManager::isSkipped (const juce::String& parameterId) const
{
    if (skipIds.contains (parameterId))
        return true;
    // The filter is asked on each call, so its answer can follow live settings such as Mix Lock.
    // Calling an empty std::function would throw, hence the null test.
    return skipFilter != nullptr && skipFilter (parameterId);
}

int PresetManager::getCurrentProgram() const
{
    if (valueTreeState == nullptr)
        return 0;
    const auto& state = valueTreeState->state;
    // Read as a double: a stored text of many digits must not overflow an int on its way in.
    const double stored = state.getProperty (StateProperties::preset, 0);
    // Clamped while still a double, because converting an oversized value to int is undefined.
    // With 75 presets a stored 1e12 gives 75; negative numbers and NaN give 0.
    const int index = stored >= 1.0 ? (int) std::min (stored, (double) getLastProgram()) : 0;
    const auto name = state.getProperty (StateProperties::presetName).toString();
    // If the bank has been reordered, a state with index 12 still finds its preset by name at,
    // say, 14. The first match wins, and an unknown name falls back to the index.
    if (name.isNotEmpty() && name != getProgramName (index))
        for (int i = 0; i <= getLastProgram(); ++i)
            if (getProgramName (i) == name)
                return i;
    return index;
}

void PresetManager::setCurrentProgram (int index)
{
    index = clampProgram (index);
    if (valueTreeState == nullptr)
        return;

    for (auto* base : valueTreeState->processor.getParameters())
    {
        // Only ranged parameters carry the ID and value range needed below; others are left alone.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr || isSkipped (parameter->paramID))
            continue;

        const float target = targetValue (*parameter, index);
        // Parameters already in place send no gesture, so the host does not record changes that
        // change nothing.
        if (std::abs (parameter->getValue() - target) > kMinimumChange)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }
    storeCurrentProgram (index);
}

// A parameter the preset does not list goes to its default, so nothing of the previous program
// lingers. Skipped parameters are not filtered here; that is left to setCurrentProgram.
float PresetManager::targetValue (const juce::RangedAudioParameter& parameter, int index) const
{
    index = clampProgram (index);
    if (index >= 1)
    {
        for (const auto& [id, value] : presets[(size_t) index - 1].values)
        {
            if (id == parameter.paramID)
            {
                const auto& range = parameter.getNormalisableRange();
                // Snapping comes first because it also pulls the value into the range. An
                // "echoTime" of 3 becomes 3/7.
                return range.convertTo0to1 (range.snapToLegalValue (value));
            }
        }
    }
    return parameter.getDefaultValue();
}

void PresetManager::storeCurrentProgram (int index)
{
    index = clampProgram (index);
    if (valueTreeState != nullptr)
    {
        // Index and name are written as a pair, since getCurrentProgram compares them. The null
        // undo manager keeps both out of the undo history.
        valueTreeState->state.setProperty (StateProperties::preset, index, nullptr);
        valueTreeState->state.setProperty (StateProperties::presetName, getProgramName (index), nullptr);
    }
}

// A new parameter missing from this list is reset by every program that does not set it. IDs
// absent from an edition do no harm, as they are only compared with existing parameters.
juce::StringArray presetSkipIds()
{
    return { "keyAuto", "keyRoot", "keyScale", "picksFor", "pick0", "pick1", "pick2", "pick3", "pick4",
             "pick5", "pick6", "pick7", "pick8", "pick9", "pick10", "pick11", "chords", "play", "freeze",
             "output", "mixLock", "bypass", "ghostOn", "position", "glide", "grainSize", "grainShape",
             "grainReverse", "grainColour", "grainDrift", "glideSpeed", "noteAttack", "noteRelease" };
}

bool mixLockFilter (const juce::String& parameterId, const juce::AudioProcessorParameter* mixLock)
{
    // A missing Mix Lock parameter counts as unlocked.
    return parameterId == "mix" && mixLock != nullptr && mixLock->getValue() >= 0.5f;
}
