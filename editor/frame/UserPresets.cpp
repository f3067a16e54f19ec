// The user's own preset files: the folder, the name rules, listing, saving, loading and deleting.
#include "UserPresets.h"

#include "family/Platform.h"
#include "processor/StateChunk.h"
#include "processor/StateProperties.h"
#include "processor/VaelProcessor.h"

namespace VaelUI
{
namespace
{
// A preset file holds one line per parameter; anything far larger is not one of ours.
constexpr juce::int64 kMaxPresetFileBytes = 256 * 1024;
const juce::Identifier kParamType ("PARAM");

bool isWindowsDeviceName (const juce::String& name)
{
    // Windows opens the device for the bare name and for the name before any extension.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase();
    static const juce::StringArray plain { "CON", "PRN", "AUX", "NUL" };
    if (plain.contains (stem))
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
           && stem[3] >= '1' && stem[3] <= '9';
}

// The file-name rule alone: what a stored name must already be.
juce::String legalFileName (const juce::String& text)
{
    return juce::File::createLegalFileName (text.trim()).trim();
}

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// A pasted tab or line end would otherwise reach the file name (and fail to save on Windows).
juce::String withPlainSpaces (const juce::String& typed)
{
    juce::String plain;
    plain.preallocateBytes (typed.getNumBytesAsUTF8());
    juce::juce_wchar previous = 0;
    for (auto p = typed.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (isControlCharacter (c))
            c = ' ';
        if (c == ' ' && previous == ' ')
            continue;
        plain += juce::String::charToString (c);
        previous = c;
    }
    return plain;
}

juce::ValueTree& liveState (VaelProcessor& processor)
{
    return processor.parameters.state;
}

void setActivePreset (VaelProcessor& processor, const juce::String& name)
{
    liveState (processor).setProperty (StateProperties::userPreset, name, nullptr);
}
} // namespace

juce::File userPresetsFolder()
{
    return tovu::platform::applicationDataFolder().getChildFile ("brenvik").getChildFile ("VELDORAN").getChildFile ("Presets");
}

juce::String legalPresetName (const juce::String& typed)
{
    return legalFileName (withPlainSpaces (typed));
}

juce::String shownPresetName (const juce::String& name)
{
    if (name.length() <= kShownPresetNameLength)
        return name;
    return name.substring (0, kShownPresetNameLength - 1).trimEnd() + juce::String::charToString (0x2026);
}

juce::String presetNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "Please give the preset a name with letters or numbers in it.";
    if (name.startsWithChar ('.') || name.startsWithChar ('~'))
        return "A preset's name cannot begin with \".\" or \"~\".";
    if (isWindowsDeviceName (name))
        return "\"" + name + "\" is a name Windows keeps for itself. Please choose another.";
    if (name != legalFileName (name))
        return "A preset's name cannot hold any of these: \" # @ , ; : < > * ^ | ? \\ /";
    return {};
}

juce::File userPresetFile (const juce::String& name)
{
    if (presetNameProblem (name).isNotEmpty())
        return {};
    const auto folder = userPresetsFolder();
    const auto file = folder.getChildFile (name + kUserPresetExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::String userPresetName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

juce::Array<juce::File> listUserPresetFiles()
{
    juce::Array<juce::File> files;
    const auto folder = userPresetsFolder();
    if (! folder.isDirectory())
        return files;

    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kUserPresetExtension))
        if (presetNameProblem (userPresetName (file)).isEmpty())
            names.add (userPresetName (file));
    names.sortNatural();
    for (const auto& name : names)
        files.add (folder.getChildFile (name + kUserPresetExtension));
    return files;
}

juce::StringArray listUserPresets()
{
    juce::StringArray names;
    for (const auto& file : listUserPresetFiles())
        names.add (userPresetName (file));
    return names;
}

juce::String currentUserPreset (VaelProcessor& processor)
{
    return liveState (processor).getProperty (StateProperties::userPreset).toString();
}

bool isExcludedFromUserPresets (const juce::String& parameterId, VaelProcessor& processor)
{
    static const juce::StringArray always { "output", "bypass", "freeze", "ghostOn", "mixLock", "position",
                                            "glide", "grainSize", "grainShape", "grainReverse", "grainColour",
                                            "grainDrift", "glideSpeed", "noteAttack", "noteRelease" };
    if (always.contains (parameterId))
        return true;
    if (parameterId == "play")
        return ! processor.getWaveformOverview().peaks.empty();
    if (parameterId == "mix")
    {
        const auto* mixLock = processor.parameters.getRawParameterValue ("mixLock");
        return mixLock != nullptr && mixLock->load() >= 0.5f;
    }
    return false;
}

float storedPresetValue (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter)
{
    static const juce::Identifier idProperty ("id");
    static const juce::Identifier valueProperty ("value");
    const auto entry = tree.getChildWithProperty (idProperty, parameter.paramID);
    if (! entry.isValid())
        return parameter.getDefaultValue();
    const auto& range = parameter.getNormalisableRange();
    // Limited while still a double: a number beyond a float's reach has no float to become.
    const auto stored = juce::jlimit ((double) range.start, (double) range.end, (double) entry.getProperty (valueProperty));
    return range.convertTo0to1 (range.snapToLegalValue ((float) stored));
}

juce::ValueTree readUserPresetTree (const juce::File& file, VaelProcessor& processor)
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > kMaxPresetFileBytes)
        return {};

    // A stored "nan" keeps the value the parameter has now, as a damaged project does.
    const auto currentValue = [&processor] (const juce::String& id)
    {
        const auto* value = processor.parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };
    auto tree = parseParameterState (file.loadFileAsString(), processor.parameters.state.getType(), currentValue);
    if (! tree.isValid() || tree.getNumChildren() == 0)
        return {};
    for (const auto& child : tree)
        if (child.getType() != kParamType)
            return {};
    return tree;
}

bool loadUserPresetFile (const juce::File& file, VaelProcessor& processor)
{
    const auto tree = readUserPresetTree (file, processor);
    if (! tree.isValid())
        return false;

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr || isExcludedFromUserPresets (parameter->paramID, processor))
            continue;
        const float target = storedPresetValue (tree, *parameter);
        if (std::abs (parameter->getValue() - target) > PresetManager::kMinimumChange)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (target);
            parameter->endChangeGesture();
        }
    }
    setActivePreset (processor, userPresetName (file));
    return true;
}

bool loadUserPreset (const juce::String& name, VaelProcessor& processor)
{
    return loadUserPresetFile (userPresetFile (name), processor);
}

bool saveUserPreset (const juce::String& name, VaelProcessor& processor)
{
    const auto file = userPresetFile (name);
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    auto copy = processor.parameters.copyState();
    copy.removeProperty (StateProperties::userPreset, nullptr);
    copy.removeProperty (StateProperties::pedalView, nullptr);
    const auto xml = copy.createXml();
    if (xml == nullptr)
        return false;

    // Written beside the old file and moved over it, so a failed write never loses the preset it replaces.
    // The temporary name starts with '.', which the listing refuses, so one left by a crash never shows.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return false;
    setActivePreset (processor, userPresetName (file));
    return true;
}

SaveDecision decideSave (const juce::String& typed, VaelProcessor& processor)
{
    SaveDecision decision;
    const auto active = currentUserPreset (processor);
    // The active preset's own name, as the box proposes it, saves over that preset as it stands.
    decision.name = active.isNotEmpty() && typed.trim() == active ? active : legalPresetName (typed);
    decision.message = presetNameProblem (decision.name);
    if (decision.message.isNotEmpty())
        return decision;

    const auto file = userPresetFile (decision.name);
    // Compared as files, so that on a case-blind file system "Pad" and "pad" are one preset.
    const bool replacesActive = active.isNotEmpty() && file == userPresetFile (active);
    if (file.existsAsFile() && ! replacesActive)
    {
        decision.kind = SaveDecision::Kind::confirmReplace;
        decision.message = "There is already a preset called \"" + shownPresetName (userPresetName (file))
                           + "\". Replace it with the sound you have now?";
        return decision;
    }
    decision.kind = SaveDecision::Kind::save;
    return decision;
}

void deleteUserPreset (const juce::File& file, VaelProcessor& processor)
{
    // The file the user agreed to delete, even if a host changed the active preset while the box was open;
    // never anything but a preset file in the folder.
    if (file != juce::File() && file.getParentDirectory() == userPresetsFolder() && file.hasFileExtension (kUserPresetExtension))
        file.deleteFile();
    setActivePreset (processor, {});
}
} // namespace VaelUI
