// The user's own preset files: the folder, the name rules, listing, saving, loading and deleting.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VaelProcessor;

namespace VaelUI
{
inline constexpr auto kUserPresetExtension = ".veldoranpreset";
/** The Save-As field takes no more than this. */
inline constexpr int kMaxPresetNameLength = 64;
/** Menus and boxes show at most this many characters of a name. */
inline constexpr int kShownPresetNameLength = 40;

/** The user preset whose file was last parsed, for the modified mark; empty name and invalid tree at first. */
struct NamedStateTree
{
    juce::String name;
    juce::ValueTree tree;

    void clear()
    {
        name = {};
        tree = {};
    }
};

/** application data / brenvik / VELDORAN / Presets; created only by saving or showing it. */
juce::File userPresetsFolder();

/** What a typed name is stored as: control characters become spaces and each run of spaces one, then the
    legal file name of the trimmed text, trimmed again. */
juce::String legalPresetName (const juce::String& typed);

/** A name as menus and boxes show it: a long one is cut with an ellipsis (its file keeps the whole name). */
juce::String shownPresetName (const juce::String& name);

/** Why a stored name cannot be a preset: empty when it can. Names that would leave the folder, hide the
    file or open a Windows device are refused on every platform, so that files travel between them. */
juce::String presetNameProblem (const juce::String& name);

/** folder/name.veldoranpreset for a name that passes the rules, else a default File (no file). */
juce::File userPresetFile (const juce::String& name);

/** The preset files in the folder that pass the name rules, in natural order of their names. */
juce::Array<juce::File> listUserPresetFiles();
juce::StringArray listUserPresets();

/** The name a listed file stands for. */
juce::String userPresetName (const juce::File& file);

/** The "userPreset" property of the state, empty when missing. */
juce::String currentUserPreset (VaelProcessor& processor);

/** Parameters a user preset never sets. */
bool isExcludedFromUserPresets (const juce::String& parameterId, VaelProcessor& processor);

/** The parameter's normalised value in a preset tree, or its default when the tree does not list it. */
float storedPresetValue (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter);

/** The parameter tree of a preset file, only in the form saveUserPreset writes (a VAEL root whose children
    are PARAM entries); an invalid tree for anything else. */
juce::ValueTree readUserPresetTree (const juce::File& file, VaelProcessor& processor);

/** Applies a listed file and makes it the active preset; false, changing nothing, when it is not a preset. */
bool loadUserPresetFile (const juce::File& file, VaelProcessor& processor);
bool loadUserPreset (const juce::String& name, VaelProcessor& processor);

/** Writes the sound under a stored name (see legalPresetName) and makes it the active preset. */
bool saveUserPreset (const juce::String& name, VaelProcessor& processor);

/** What Save does with a typed name. */
struct SaveDecision
{
    enum class Kind
    {
        refuse, // message says why
        confirmReplace, // another preset has that name: ask first
        save
    };

    Kind kind = Kind::refuse;
    juce::String name;
    juce::String message;
};

SaveDecision decideSave (const juce::String& typed, VaelProcessor& processor);

/** Deletes that preset file (a listed one, or the file of a name) and clears the active preset. */
void deleteUserPreset (const juce::File& file, VaelProcessor& processor);
} // namespace VaelUI
