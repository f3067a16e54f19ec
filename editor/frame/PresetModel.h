// What the preset pills show and do: the factory program or the active user preset, stepping and the menu.
#pragma once

#include "UserPresets.h"

#include "family/PresetPill.h"

#include <functional>

class PresetManager;
class VaelProcessor;

namespace VaelUI
{
/** What the presets need from the editor content that owns the pills: the cache of the last parsed user
    preset, the two dialogs and the box for a file that cannot be read. The content implements it and
    outlives every pill. */
class PresetHost
{
public:
    virtual ~PresetHost() = default;

    virtual juce::Component& presetComponent() = 0;
    virtual NamedStateTree& presetCache() = 0;
    virtual void showSaveAsDialog() = 0;
    /** The file is the listed file of the active preset, or a default File when it was not listed. */
    virtual void showDeletePresetDialog (const juce::File& listedFile) = 0;
    /** Tells the user that this preset file cannot be read; the sound has stayed as it was. */
    virtual void showUnreadablePreset (const juce::File& file) = 0;
};

/** The menu's item ids. */
namespace presetMenuIds
{
inline constexpr int firstUserPreset = 10000;
inline constexpr int saveAs = 20001;
inline constexpr int deletePreset = 20002;
inline constexpr int showFolder = 20003;
inline constexpr int placeholder = -1;
} // namespace presetMenuIds

tovu::family::PresetModel makePresetModel (VaelProcessor& processor, PresetHost& host);

juce::String factoryCategory (const PresetManager& presets);
juce::String factoryName (const PresetManager& presets);
/** Whether any parameter the current program sets has moved more than 0.001 from the program's value. */
bool isFactoryPresetModified (VaelProcessor& processor);

juce::String presetCategory (VaelProcessor& processor);
juce::String presetDisplayName (VaelProcessor& processor);
bool isPresetModified (VaelProcessor& processor, NamedStateTree& cache);
/** Steps through the user presets while one is active, else through the programs. Returns the user preset
    file that could not be read (the sound stays as it was), else a default File. */
juce::File stepPreset (VaelProcessor& processor, int delta);

juce::PopupMenu buildFactoryPresetMenu (const PresetManager& presets, int tickedIndex);
/** The whole presets menu for the active preset and the listed files. */
juce::PopupMenu buildPresetMenu (VaelProcessor& processor, const juce::Array<juce::File>& listed);
void showPresetMenu (VaelProcessor& processor, PresetHost& host, juce::Component& anchor);

/** What the menu's callback holds; the content and the anchor may be gone by the time the answer comes. */
struct PresetMenuContext
{
    VaelProcessor& processor;
    juce::Component::SafePointer<juce::Component> content;
    PresetHost* host = nullptr; // used only while content is alive
    juce::Component::SafePointer<juce::Component> anchor;
    juce::Array<juce::File> listed;
};

void handlePresetMenuResult (const PresetMenuContext& context, int id);
} // namespace VaelUI
