// The user's preset files in a temporary folder: names, saving, loading, listing and deleting.
#include "PresetFolder.h"

#include "processor/StateProperties.h"

using namespace testing_support;
using VaelUI::SaveDecision;

namespace
{
// Checks the life of a user preset file, from a typed name through saving, listing and loading to
// deletion, using real files in a folder that belongs to the test. A typed name first goes through
// decideSave, which cleans it and answers save, confirm or refuse; the save then writes the file
// and makes its name active. Loading tests mostly write the XML by hand, put parameters at known
// values, load, and look at what moved. The active preset name is shared by these steps: it
// decides whether a save asks first, and deleting a preset clears it.
class UserPresets : public PresetFolder
{
protected:
    // What the Save-As box does with a typed name once the user has agreed to any replacement.
    SaveDecision saveTyped (const juce::String& typed)
    {
        // The decision has to be taken before the save, because saving changes the active name the
        // decision depends on. A confirmReplace answer is saved too, standing for a user who said
        // yes.
        auto decision = VaelUI::decideSave (typed, *processor);
        if (decision.kind != SaveDecision::Kind::refuse)
            EXPECT_TRUE (VaelUI::saveUserPreset (decision.name, *processor)) << typed;
        return decision;
    }
};

juce::String presetFileName (const juce::String& name)
{
    return name + VaelUI::kUserPresetExtension;
}
} // namespace

// Each name is tried in the same folder, so the earlier files are still there when the next one is
// typed.
TEST_F (UserPresets, TypedNamesAreSavedInTheFolderOrRefused)
{
    const juce::String longName = juce::String::repeatedString ("n", 200);
    struct Case
    {
        juce::String typed;
        const char* stored; // nullptr: refused with a reason
    };
    // Characters a file name cannot hold are dropped and the ends trimmed: " a ?" gives "a".
    // Windows device names are refused in either case and with an extension, as in "COM1.x", but
    // "COM10" and "Console" merely begin like one and pass. A dot or tilde is refused at the
    // front, while "x~." keeps both at its end.
    const Case cases[] = {
        { " a ?", "a" },      { "Pad/2 ", "Pad2" }, { "???", nullptr },     { "", nullptr },
        { "   ", nullptr },   { "~x", nullptr },    { ".x", nullptr },      { "con", nullptr },
        { "COM1.x", nullptr }, { "lpt9", nullptr }, { "Aux.preset", nullptr }, { "NUL ", nullptr },
        { "../x", nullptr },  { "COM10", "COM10" }, { "Console", "Console" }, { "x~.", "x~." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The folder's contents before the attempt, to show that a refusal leaves no file behind.
        const auto before = filesInFolder();
        const auto decision = saveTyped (c.typed);
        if (c.stored == nullptr)
        {
            EXPECT_EQ (decision.kind, SaveDecision::Kind::refuse);
            EXPECT_TRUE (decision.message.isNotEmpty());
            EXPECT_EQ (filesInFolder(), before);
            // Even if a caller ignored the refusal, the name in it leads to no file.
            EXPECT_EQ (VaelUI::userPresetFile (decision.name), juce::File());
            continue;
        }
        EXPECT_EQ (decision.kind, SaveDecision::Kind::save);
        EXPECT_EQ (decision.name, juce::String (c.stored));
        EXPECT_EQ (activePreset(), juce::String (c.stored));
        EXPECT_TRUE (presetsFolder().getChildFile (presetFileName (c.stored)).existsAsFile());
    }

    // A long name is cut to what every file system takes, and the stored name is the file's.
    const auto decision = saveTyped (longName);
    ASSERT_EQ (decision.kind, SaveDecision::Kind::save);
    EXPECT_EQ (decision.name.length(), 128);
    EXPECT_TRUE (presetsFolder().getChildFile (presetFileName (decision.name)).existsAsFile());
    EXPECT_EQ (activePreset(), decision.name);
    // Five of the typed names were stored, "a", "Pad2", "COM10", "Console" and "x~.", and the long
    // one makes six.
    EXPECT_EQ (VaelUI::listUserPresets().size(), 6);
}

TEST_F (UserPresets, SavingOverAnotherPresetAsksFirstAndDeleteRemovesOnlyItsOwnFile)
{
    // Three names that differ by a letter or a space, so a delete matching by prefix or ignoring
    // spaces would remove too much.
    saveTyped ("a");
    saveTyped ("ab");
    saveTyped ("a b");
    ASSERT_EQ (activePreset(), "a b");

    // " a ?" is stored as "a": another preset, so Save asks; the active one is replaced without asking.
    const auto other = VaelUI::decideSave (" a ?", *processor);
    EXPECT_EQ (other.kind, SaveDecision::Kind::confirmReplace);
    EXPECT_EQ (other.name, "a");
    EXPECT_TRUE (other.message.contains ("\"a\""));
    // The outer spaces are trimmed to give "a b", the active preset, so no question is needed.
    EXPECT_EQ (VaelUI::decideSave (" a b ", *processor).kind, SaveDecision::Kind::save);

    // Delete removes the file it was given and nothing beside it: "a" and never "a b" or "ab".
    VaelUI::loadUserPreset ("a b", *processor);
    // Deleting the active preset takes away its file and name but must leave the sound as it is.
    const float glitter = normalised ("glitter");
    VaelUI::deleteUserPreset (VaelUI::userPresetFile ("a b"), *processor);
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "a", "ab" }));
    EXPECT_EQ (activePreset(), "");
    EXPECT_EQ (normalised ("glitter"), glitter);

    // The file the user agreed to delete goes even when another preset became active meanwhile.
    VaelUI::loadUserPreset ("ab", *processor);
    // "ab" is active while the file of "a" is passed: the argument decides what goes, not the
    // active name.
    VaelUI::deleteUserPreset (VaelUI::userPresetFile ("a"), *processor);
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "ab" }));

    // Already gone: nothing to delete, the active name is still cleared.
    VaelUI::loadUserPreset ("ab", *processor);
    VaelUI::userPresetFile ("ab").deleteFile();
    VaelUI::deleteUserPreset (VaelUI::userPresetFile ("ab"), *processor);
    EXPECT_EQ (activePreset(), "");
    EXPECT_TRUE (VaelUI::listUserPresets().isEmpty());

    // Only preset files inside the folder are ever deleted.
    const auto outside = home.getChildFile ("x.veldoranpreset");
    const auto notes = writePresetText ("notes.txt", "mine");
    ASSERT_TRUE (outside.replaceWithText ("<VAEL/>"));
    for (const auto& file : { outside, notes, presetsFolder() })
        VaelUI::deleteUserPreset (file, *processor);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (notes.existsAsFile());
}

TEST_F (UserPresets, RoundTripRestoresTheSoundAndLeavesTheExcludedParametersAlone)
{
    // An editor setting in the same state tree, placed here to show further down that it is not
    // written to the file.
    processor->parameters.state.setProperty (StateProperties::pedalView, true, nullptr);
    // Gives the file a known program name to record, "Frozen Comet".
    processor->setCurrentProgram (1);
    const char* const sound[] = { "glitter", "keyRoot", "keyScale", "keyAuto", "pick3", "chords", "play", "mix" };
    const char* const excluded[] = { "output", "bypass", "freeze", "ghostOn", "mixLock", "position", "glide",
                                     "grainSize", "grainShape", "grainReverse", "grainColour", "grainDrift",
                                     "glideSpeed", "noteAttack", "noteRelease" };
    for (auto* id : sound)
        setNormalised (id, 0.25f);
    ASSERT_TRUE (VaelUI::saveUserPreset ("Mine", *processor));

    // Values are read back instead of assuming 0.25, since a stepped parameter may settle on a
    // nearby value.
    std::map<juce::String, float> saved, moved;
    for (auto* id : sound)
        saved[id] = normalised (id);
    for (auto* id : sound)
        setNormalised (id, 1.0f);
    // Goes to the end farther from the present value, so these parameters differ clearly from what
    // the file holds.
    for (auto* id : excluded)
        setNormalised (id, normalised (id) > 0.5f ? 0.0f : 1.0f);
    // The loop above may have switched the lock on, and a locked mix would not be restored. The
    // moved values are read after this line so that they include it.
    setNormalised ("mixLock", 0.0f);
    for (auto* id : excluded)
        moved[id] = normalised (id);

    const auto file = VaelUI::userPresetFile ("Mine");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VAEL");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Frozen Comet");
    EXPECT_FALSE (xml->hasAttribute ("userPreset"));
    EXPECT_FALSE (xml->hasAttribute ("pedalView"));
    // The file holds the excluded parameters as well; they are left out when it is loaded, not
    // when it is saved.
    EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size());

    // Loads another sound and clears the active name, so both must come from the file. The
    // excluded parameters have to survive this change as well as the load, and the program number
    // stays 5 afterwards.
    processor->setCurrentProgram (5);
    ASSERT_TRUE (VaelUI::loadUserPreset ("Mine", *processor));
    for (auto* id : sound)
        EXPECT_NEAR (normalised (id), saved[id], 1.0e-6f) << id;
    for (auto* id : excluded)
        EXPECT_EQ (normalised (id), moved[id]) << id;
    EXPECT_EQ (activePreset(), "Mine");
    EXPECT_EQ (processor->getCurrentProgram(), 5);
}

TEST_F (UserPresets, MixLockAndALoadedSoundKeepMixAndPlay)
{
    setPlain (*processor, "mix", 0.3f);
    // Locked while saving: the lock does not keep mix out of the file, as the two lookups below
    // confirm.
    setPlain (*processor, "mixLock", 1.0f);
    setPlain (*processor, "play", 1.0f);
    ASSERT_TRUE (VaelUI::saveUserPreset ("Locked", *processor));
    const auto xml = juce::parseXML (VaelUI::userPresetFile ("Locked"));
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByAttribute ("id", "mix"), nullptr);
    EXPECT_NE (xml->getChildByAttribute ("id", "mixLock"), nullptr);

    setPlain (*processor, "mix", 0.8f);
    setPlain (*processor, "play", 0.0f);
    const std::vector<float> sound (4800, 0.5f);
    // Gives the processor a loaded sound of 4800 samples, a tenth of a second. While one is
    // present, a preset must not change play, so it stays at 0 although the file says 1.
    processor->setWaveformOverview (sound.data(), sound.size(), 48000.0f, 60.0f, "Song");
    ASSERT_TRUE (VaelUI::loadUserPreset ("Locked", *processor));
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("mix")->load(), 0.8f);
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("play")->load(), 0.0f);

    // The file still holds the lock as on, yet mix now loads as 0.3: the processor's own lock
    // decides, not the stored one. Passing no samples removes the loaded sound, which lets play
    // follow the file again.
    setPlain (*processor, "mixLock", 0.0f);
    processor->setWaveformOverview (nullptr, 0, 48000.0f, -1.0f, {});
    ASSERT_TRUE (VaelUI::loadUserPreset ("Locked", *processor));
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("mix")->load(), 0.3f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("play")->load(), 1.0f);
}

TEST_F (UserPresets, APedalFileSetsThePicksItLacksToTheirDefaults)
{
    writePresetText ("Pedal.veldoranpreset",
                     "<VAEL preset=\"0\" presetName=\"Default\"><PARAM id=\"glitter\" value=\"0.1\"/></VAEL>");
    // Puts the picks and picksFor at values of the test's choosing, so that whatever they hold
    // after the load was decided by the load.
    for (int i = 0; i < 12; ++i)
        setNormalised (("pick" + juce::String (i)).toRawUTF8(), 0.0f);
    setPlain (*processor, "picksFor", 3.0f);

    ASSERT_TRUE (VaelUI::loadUserPreset ("Pedal", *processor));
    for (int i = 0; i < 12; ++i)
    {
        // The temporary string lives until the end of this statement, so its raw pointer is good
        // for the lookup but must not be kept.
        auto& pick = parameterOf (*processor, ("pick" + juce::String (i)).toRawUTF8());
        EXPECT_EQ (pick.getValue(), pick.getDefaultValue()) << i;
    }
    auto& picksFor = parameterOf (*processor, "picksFor");
    EXPECT_EQ (picksFor.getValue(), picksFor.getDefaultValue());
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("glitter")->load(), 0.1f, 1.0e-6f);
}

TEST_F (UserPresets, ListingIsNaturalAndSkipsFilesNoPresetNameCanMake)
{
    // Listing before anything has been saved gives an empty list, with no folder needed.
    EXPECT_TRUE (VaelUI::listUserPresets().isEmpty());
    EXPECT_FALSE (presetsFolder().exists()) << "listing must not create the folder";

    // The last three have the right extension but names that saving would refuse, so they could
    // not be loaded by name and are not listed.
    for (auto* name : { "Pad 10", "Pad 2", "air", ".hidden", "con", "~x" })
        writePresetText (juce::String (name) + VaelUI::kUserPresetExtension, "<VAEL/>");
    writePresetText ("notes.txt", "x");
    // A directory with the preset extension, which a listing by name alone would take for a file.
    presetsFolder().getChildFile ("Folder.veldoranpreset").createDirectory();

    // Case is ignored, so "air" comes before "Pad", and 2 comes before 10 because digits are
    // compared as a number.
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "air", "Pad 2", "Pad 10" }));
}

TEST_F (UserPresets, OnlyFilesInTheWritersFormLoad)
{
    setPlain (*processor, "glitter", 0.2f);
    setPlain (*processor, "swirl", 0.2f);
    // A marker name with no file behind it: a refused load must leave it in place.
    processor->parameters.state.setProperty (StateProperties::userPreset, "Before", nullptr);

    const juce::String entry ("<PARAM id=\"glitter\" value=\"0.9\"/>");
    struct Case
    {
        const char* fileName;
        juce::String text;
    };
    // Refusal covers the whole file. "Stranger" has a good glitter entry beside a foreign element,
    // and glitter must still stay at 0.2. "Empty" has the right root but no parameters. "Deep"
    // nests 100000 elements, about 4 million characters, so it is far larger than "Huge" as well.
    const Case refused[] = {
        { "Foo", "<FOO>" + entry + "</FOO>" },
        { "Empty", "<VAEL preset=\"3\"/>" },
        { "Stranger", "<VAEL>" + entry + "<SCRIPT id=\"swirl\" value=\"1\"/></VAEL>" },
        { "Text", "glitter = 90" },
        { "Nothing", "" },
        { "Huge", "<VAEL>" + entry + juce::String::repeatedString (" ", 300 * 1024) + "</VAEL>" },
        { "Deep", "<VAEL>" + juce::String::repeatedString ("<PARAM id=\"glitter\" value=\"0.9\">", 100000)
                      + juce::String::repeatedString ("</PARAM>", 100000) + "</VAEL>" },
    };
    for (const auto& c : refused)
    {
        writePresetText (juce::String (c.fileName) + VaelUI::kUserPresetExtension, c.text);
        EXPECT_FALSE (VaelUI::loadUserPreset (c.fileName, *processor)) << c.fileName;
        EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("glitter")->load(), 0.2f) << c.fileName;
        EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("swirl")->load(), 0.2f) << c.fileName;
        EXPECT_EQ (activePreset(), "Before") << c.fileName;
    }
    EXPECT_FALSE (VaelUI::loadUserPreset ("Missing", *processor));

    // A value that is no number keeps that parameter where it is; the rest of the file applies.
    writePresetText ("Nan.veldoranpreset",
                     "<VAEL><PARAM id=\"glitter\" value=\"nan\"/><PARAM id=\"swirl\" value=\"0.7\"/></VAEL>");
    // The load succeeds although one value was unusable, so a true result does not mean that every
    // entry was applied.
    ASSERT_TRUE (VaelUI::loadUserPreset ("Nan", *processor));
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("glitter")->load(), 0.2f);
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("swirl")->load(), 0.7f, 1.0e-6f);
    EXPECT_EQ (activePreset(), "Nan");
}

TEST_F (UserPresets, AStoredNameThatBreaksTheRulesNamesNoFile)
{
    // Real, loadable files are placed where "con" and "../x" would lead, so these loads fail
    // because of the name and not because nothing is there.
    writePresetText ("con.veldoranpreset", "<VAEL><PARAM id=\"glitter\" value=\"0.9\"/></VAEL>");
    home.getChildFile ("brenvik/VELDORAN/x.veldoranpreset").replaceWithText ("<VAEL><PARAM id=\"glitter\" value=\"0.9\"/></VAEL>");
    for (auto* name : { "con", "../x", "a/b", ".x", "" })
    {
        EXPECT_EQ (VaelUI::userPresetFile (name), juce::File()) << name;
        EXPECT_FALSE (VaelUI::loadUserPreset (name, *processor)) << name;
    }
    // A lawful name gives its path even though no such file exists; the function checks the name,
    // not the disk.
    EXPECT_EQ (VaelUI::userPresetFile ("Pad 2"), presetsFolder().getChildFile ("Pad 2.veldoranpreset"));
}

TEST_F (UserPresets, ValuesFromAFileAreKeptInsideTheParametersRanges)
{
    struct Case
    {
        const char* value;
        float expected; // plain glitter after loading; the start value 0.2 when the file's is no number
    };
    // Finite values are clamped to the range, so 7 gives 1 and 1e300, too big for a float but not
    // for a double, does too. 1e999 overflows a double to infinity and is treated like "inf" and
    // "nan": glitter keeps its 0.2.
    const Case cases[] = {
        { "0.65", 0.65f }, { "7", 1.0f }, { "-3", 0.0f }, { "1e300", 1.0f }, { "-1e300", 0.0f },
        { "inf", 0.2f },   { "-inf", 0.2f }, { "nan", 0.2f }, { "1e999", 0.2f },
    };
    for (const auto& c : cases)
    {
        // Reset for each case, otherwise a skipped value would show the result of the case before.
        setPlain (*processor, "glitter", 0.2f);
        // The unknown id ahead of glitter must be passed over without stopping the load. The scale
        // of 99 is clamped to 8, the last of nine.
        writePresetText ("Odd.veldoranpreset", "<VAEL><PARAM id=\"nonsense\" value=\"5\"/><PARAM id=\"glitter\" value=\""
                                                   + juce::String (c.value) + "\"/><PARAM id=\"keyScale\" value=\"99\"/></VAEL>");
        ASSERT_TRUE (VaelUI::loadUserPreset ("Odd", *processor)) << c.value;
        EXPECT_NEAR (processor->parameters.getRawParameterValue ("glitter")->load(), c.expected, 1.0e-6f) << c.value;
        EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("keyScale")->load(), 8.0f) << "the last scale";
    }
}

TEST_F (UserPresets, ControlCharactersInATypedNameBecomeOneSpace)
{
    struct Case
    {
        juce::String typed;
        const char* stored;
    };
    // A run of control characters and spaces becomes one space, then the ends are trimmed. In "
    // Comet / 2 " the spaces are single when that happens; removing the slash afterwards leaves
    // two side by side. The first two cases store the same name and must stay neighbours: the
    // second is saved without a question because "Pad 2" is still active.
    const Case cases[] = {
        { "Pad\t2", "Pad 2" },          { "Pad\t\t 2", "Pad 2" },  { "A\r\nB", "A B" },
        { "\tLead\n", "Lead" },         { "x\x7fy", "x y" },       { juce::String ("Bell") + juce::String::charToString (0x85) + "s", "Bell s" },
        { "Wide   Glow", "Wide Glow" }, { " Comet / 2 ", "Comet  2" }, // the name rule comes after: its gap stays
    };
    for (const auto& c : cases)
    {
        // Control characters are spelled out so that a failure message stays on one line.
        SCOPED_TRACE (c.typed.replace ("\t", "\\t").replace ("\n", "\\n").replace ("\r", "\\r"));
        const auto decision = saveTyped (c.typed);
        ASSERT_EQ (decision.kind, SaveDecision::Kind::save);
        EXPECT_EQ (decision.name, juce::String (c.stored));
        EXPECT_TRUE (presetsFolder().getChildFile (presetFileName (c.stored)).existsAsFile());
    }
    // Looks at the names on disk, character by character, so a control character that got past the
    // decision would still be found.
    for (const auto& name : filesInFolder())
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
            EXPECT_GE ((int) p.getAndAdvance(), 0x20) << name;

    // The box proposes the active preset's own name; saved as it is, it replaces that preset.
    ASSERT_EQ (activePreset(), "Comet  2");
    // Collapsing the double space would turn this into "Comet 2", a different preset. A name equal
    // to the active one is therefore kept as it stands.
    const auto again = VaelUI::decideSave ("Comet  2", *processor);
    EXPECT_EQ (again.kind, SaveDecision::Kind::save);
    EXPECT_EQ (again.name, "Comet  2");
}

TEST_F (UserPresets, MenusAndBoxesShortenALongNameWhileTheFileKeepsIt)
{
    // Exactly at the limit, so the shortening starts one character later.
    const auto fits = juce::String::repeatedString ("f", VaelUI::kShownPresetNameLength);
    EXPECT_EQ (VaelUI::shownPresetName (fits), fits);
    EXPECT_EQ (VaelUI::shownPresetName ("Pad"), "Pad");

    const auto longName = "Slow " + juce::String::repeatedString ("evening ", 7) + "end"; // 64 characters
    ASSERT_EQ (longName.length(), VaelUI::kMaxPresetNameLength);
    // The ellipsis counts towards the shown length, and what stands before it is an unchanged
    // beginning of the full name.
    const auto shown = VaelUI::shownPresetName (longName);
    EXPECT_LE (shown.length(), VaelUI::kShownPresetNameLength);
    EXPECT_TRUE (shown.endsWith (juce::String::charToString (0x2026))) << shown;
    EXPECT_TRUE (longName.startsWith (shown.dropLastCharacters (1))) << shown;

    ASSERT_EQ (saveTyped (longName).kind, SaveDecision::Kind::save);
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray (longName));
    EXPECT_EQ (activePreset(), longName);

    // Asked before replacing it, the user sees the short form.
    processor->parameters.state.setProperty (StateProperties::userPreset, "", nullptr);
    const auto replace = VaelUI::decideSave (longName, *processor);
    EXPECT_EQ (replace.kind, SaveDecision::Kind::confirmReplace);
    EXPECT_TRUE (replace.message.contains (shown)) << replace.message;
    EXPECT_FALSE (replace.message.contains (longName));
}
