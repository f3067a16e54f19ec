// The preset pills' model: categories, the modified mark, stepping, and the presets menu with its answers.
#include "PresetFolder.h"

#include "FactoryProgramNames.h"

#include "editor/frame/PresetModel.h"
#include "processor/StateProperties.h"

using namespace testing_support;

namespace
{
// Tests the preset display and preset menu against a real processor and a host that records dialog
// requests instead of showing them. Tests put the processor into a state with a program change or
// a saved file, then call the model functions and read back the current program, the active preset
// name and parameter values. Menu tests flatten the built menu into a list and then feed its ids
// to the result handler, together with a context holding the file list. That list must be the one
// the menu was built from, because user preset ids are positions in it.
struct FakeHost : VaelUI::PresetHost
{
    juce::Component content;
    // Parsed preset files are kept here between calls to the modified check, so a test that wants
    // the file read again has to clear it.
    VaelUI::NamedStateTree cache;
    int saveAsShown = 0;
    // Arrays rather than flags: comparing with a one-element array proves both which file was
    // reported and that it was reported once.
    juce::Array<juce::File> deleteShown, unreadableShown;

    juce::Component& presetComponent() override { return content; }
    VaelUI::NamedStateTree& presetCache() override { return cache; }
    void showSaveAsDialog() override { ++saveAsShown; }
    void showDeletePresetDialog (const juce::File& file) override { deleteShown.add (file); }
    void showUnreadablePreset (const juce::File& file) override { unreadableShown.add (file); }
};

class PresetModel : public PresetFolder
{
protected:
    FakeHost host;

    // Saving also makes the preset active, so the last name given is the active one afterwards.
    // The function returns void because ASSERT_TRUE needs that; a failed save leaves this helper,
    // not the calling test.
    void saveUserList (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            ASSERT_TRUE (VaelUI::saveUserPreset (name, *processor));
    }

    // The value in the parameter's own units, where normalised() gives the 0 to 1 form. The id
    // must exist, since the lookup yields null for an unknown one.
    float plain (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // Takes the file list at the moment of the call, as a menu does when it opens. Files deleted
    // later stay in the list, which is how a stale answer is produced; files written later are
    // missing from it.
    VaelUI::PresetMenuContext menuContext()
    {
        return { *processor, &host.content, &host, &host.content, VaelUI::listUserPresetFiles() };
    }
};

// Copies of what a menu item shows, so the entries outlive the temporary menu they were read from.
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Every item of the menu and its sub-menus in order, section headers as id 0.
void walk (const juce::PopupMenu& menu, std::vector<MenuEntry>& entries, juce::StringArray* subMenus = nullptr)
{
    // The iterator stays on one level by default, so sub-menus are entered by the recursive call
    // below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            if (subMenus != nullptr)
                subMenus->add (item.text);
            // The name list is not handed down, so it holds top-level sub-menus and a nested one
            // would go unrecorded. The entries do go on in the same vector, which keeps them in
            // reading order.
            walk (*item.subMenu, entries);
        }
        else if (! item.isSeparator)
        {
            // Separators are dropped before this point, so they must not be counted when working
            // out an entry's index.
            entries.push_back ({ item.isSectionHeader ? 0 : item.itemID, item.text, item.isEnabled, item.isTicked });
        }
    }
}
} // namespace

TEST_F (PresetModel, CategoryAndNameFollowTheProgramOrTheUserPreset)
{
    // Program 0 belongs to no category and gives an empty string, not a placeholder word.
    const std::pair<int, const char*> cases[] = { { 0, "" }, { 1, "Atmospheres" }, { 60, "Drums & Percussion" } };
    for (const auto& [program, category] : cases)
    {
        processor->setCurrentProgram (program);
        EXPECT_EQ (VaelUI::presetCategory (*processor), juce::String (category)) << program;
        EXPECT_EQ (VaelUI::presetDisplayName (*processor), juce::String (factoryProgramNames[program]));
    }
    // Program 60 is still selected here, yet the user preset takes over both the category and the
    // name.
    saveUserList ({ "Mine" });
    EXPECT_EQ (VaelUI::presetCategory (*processor), "Yours");
    EXPECT_EQ (VaelUI::presetDisplayName (*processor), "Mine");
}

// The changes are made one at a time and undone, so a result cannot come from an earlier case.
TEST_F (PresetModel, TheMarkFollowsOnlyWhatTheProgramSets)
{
    EXPECT_FALSE (VaelUI::isPresetModified (*processor, host.cache));
    processor->setCurrentProgram (1);
    const float glitter = normalised ("glitter");
    EXPECT_FALSE (VaelUI::isPresetModified (*processor, host.cache));

    struct Case
    {
        const char* id;
        float delta;
        bool modified;
    };
    // The mark has a tolerance: glitter moved by 0.002 counts and by 0.0005 does not. Output and
    // the key root are not part of a factory program, so even large moves of 0.3 and 0.5 leave the
    // mark off.
    const Case cases[] = { { "glitter", 0.002f, true },  { "glitter", 0.0005f, false },
                           { "output", 0.3f, false },    { "keyRoot", 0.5f, false },
                           { "mix", 0.2f, true } };
    for (const auto& c : cases)
    {
        const float before = normalised (c.id);
        setNormalised (c.id, before + c.delta);
        EXPECT_EQ (VaelUI::isPresetModified (*processor, host.cache), c.modified) << c.id << " +" << c.delta;
        setNormalised (c.id, before);
    }
    // Exact equality matters for the mix check that follows: a leftover glitter change would set
    // the mark by itself.
    EXPECT_EQ (normalised ("glitter"), glitter);

    // The same 0.2 move of mix that set the mark above is ignored once mix is locked, as a program
    // would not set it then.
    setPlain (*processor, "mixLock", 1.0f);
    setNormalised ("mix", normalised ("mix") + 0.2f);
    EXPECT_FALSE (VaelUI::isPresetModified (*processor, host.cache));
}

TEST_F (PresetModel, TheMarkOfAUserPresetComparesWithItsFileReadOnce)
{
    saveUserList ({ "Mine" });
    EXPECT_FALSE (VaelUI::isPresetModified (*processor, host.cache));
    // The key root left a factory program unmarked in the test before; here it counts, because the
    // file stores it.
    setNormalised ("keyRoot", normalised ("keyRoot") + 0.2f); // a user preset keeps the key
    EXPECT_TRUE (VaelUI::isPresetModified (*processor, host.cache));

    // The cache holds what was parsed: a file rewritten under it does not change the answer.
    const float keyRoot = normalised ("keyRoot");
    // With the file gone, a true answer can come from the cached tree alone. Clearing the cache
    // forces a new read, which fails and gives no mark, although the key root still differs from
    // what was saved.
    VaelUI::userPresetFile ("Mine").deleteFile();
    EXPECT_TRUE (VaelUI::isPresetModified (*processor, host.cache));
    host.cache.clear();
    EXPECT_FALSE (VaelUI::isPresetModified (*processor, host.cache)) << "an unreadable file shows no mark";
    EXPECT_EQ (normalised ("keyRoot"), keyRoot);
}

TEST_F (PresetModel, StepsWrapThroughTheProgramsAndStayAmongTheUserPresets)
{
    // There are 76 programs, 0 to 75, so one step back from 0 lands on 75 and one step on from 75
    // lands on 0.
    const std::tuple<int, int, int> programs[] = { { 0, -1, 75 }, { 75, 1, 0 }, { 5, 1, 6 }, { 5, -1, 4 } };
    for (const auto& [from, delta, to] : programs)
    {
        processor->setCurrentProgram (from);
        VaelUI::stepPreset (*processor, delta);
        EXPECT_EQ (processor->getCurrentProgram(), to) << from << " " << delta;
    }

    // Saved out of order on purpose: the steps follow the sorted list A, B, C. A name that is not
    // in the list steps as if it stood at the first entry, so from "Gone" +1 gives B and -1 wraps
    // round to C.
    saveUserList ({ "C", "A", "B" });
    const std::tuple<const char*, int, const char*> users[] = {
        { "B", 1, "C" }, { "C", 1, "A" }, { "B", -1, "A" }, { "A", -1, "C" }, { "Gone", 1, "B" }, { "Gone", -1, "C" },
    };
    for (const auto& [from, delta, to] : users)
    {
        // The name is set directly, without loading a file, so that "Gone" can be active without
        // existing.
        processor->parameters.state.setProperty (StateProperties::userPreset, from, nullptr);
        VaelUI::stepPreset (*processor, delta);
        EXPECT_EQ (activePreset(), juce::String (to)) << from << " " << delta;
    }

    // An emptied folder falls back on the programs.
    for (auto* name : { "A", "B", "C" })
        VaelUI::userPresetFile (name).deleteFile();
    // The program has to be chosen before the name is set, since choosing a program clears the
    // active user preset. The step then finds no files, moves from program 3 to 4 and drops the
    // stale name.
    processor->setCurrentProgram (3);
    processor->parameters.state.setProperty (StateProperties::userPreset, "A", nullptr);
    VaelUI::stepPreset (*processor, 1);
    EXPECT_EQ (processor->getCurrentProgram(), 4);
    EXPECT_EQ (activePreset(), "");
}

TEST_F (PresetModel, TheMenuWalkedByItsIds)
{
    processor->setCurrentProgram (3);
    std::vector<MenuEntry> entries;
    juce::StringArray subMenus;
    walk (VaelUI::buildPresetMenu (*processor, {}), entries, &subMenus);

    EXPECT_EQ (subMenus, juce::StringArray ({ "Sound Design: Atmospheres", "Sound Design: Trailers & FX",
                                              "Sound Design: Huge & Wide", "Music: Vocals",
                                              "Music: Acoustic & Clean Guitar", "Music: Lead Guitar", "Music: Piano",
                                              "Music: Keys & Synths", "Music: Drums & Percussion", "Music: Huge & Wide" }));
    // After the 76 programs come the header, the disabled placeholder, Save As and the folder
    // item. There is no delete item, as no user preset is active.
    ASSERT_EQ (entries.size(), 76u + 4u);
    for (int i = 0; i < 76; ++i)
    {
        // Ids are the program number plus one, because a popup menu returns 0 when it is dismissed
        // without a choice.
        EXPECT_EQ (entries[(size_t) i].id, i + 1);
        EXPECT_EQ (entries[(size_t) i].text, juce::String (factoryProgramNames[i]));
        EXPECT_EQ (entries[(size_t) i].ticked, i == 3);
    }
    EXPECT_EQ (entries[76].text, "Your presets");
    EXPECT_EQ (entries[77].id, VaelUI::presetMenuIds::placeholder);
    EXPECT_FALSE (entries[77].enabled);
    EXPECT_EQ (entries[78].id, VaelUI::presetMenuIds::saveAs);
    EXPECT_EQ (entries[78].text, "Save As...");
    EXPECT_EQ (entries[79].id, VaelUI::presetMenuIds::showFolder);

    // "Pad 10" is saved last and so is active and ticked. It is listed after "Pad 2" because
    // numbers inside names are compared as numbers.
    saveUserList ({ "Pad 2", "Pad 10" });
    entries.clear();
    walk (VaelUI::buildPresetMenu (*processor, VaelUI::listUserPresetFiles()), entries);
    for (int i = 0; i < 76; ++i)
        EXPECT_FALSE (entries[(size_t) i].ticked) << "no program is ticked while a user preset is active";
    // Two presets replace the placeholder and a delete item joins: header at 76, presets at 77 and
    // 78, Save As at 79, delete at 80, folder at 81.
    ASSERT_EQ (entries.size(), 76u + 6u);
    EXPECT_EQ (entries[77].id, 10000);
    EXPECT_EQ (entries[77].text, "Pad 2");
    EXPECT_FALSE (entries[77].ticked);
    EXPECT_EQ (entries[78].id, 10001);
    EXPECT_TRUE (entries[78].ticked);
    EXPECT_EQ (entries[80].id, VaelUI::presetMenuIds::deletePreset);
    EXPECT_EQ (entries[80].text, "Delete \"Pad 10\"");
    EXPECT_EQ (entries[81].id, VaelUI::presetMenuIds::showFolder);
}

TEST_F (PresetModel, MenuAnswers)
{
    saveUserList ({ "A", "B" });
    const auto context = menuContext();

    // Id 61 is program 60. Choosing it also ends the active user preset "B" left by the saves.
    VaelUI::handlePresetMenuResult (context, 61);
    EXPECT_EQ (processor->getCurrentProgram(), 60);
    EXPECT_EQ (activePreset(), "");
    EXPECT_EQ (VaelUI::presetCategory (*processor), "Drums & Percussion");

    // User ids start at 10000, so 10001 is index 1 in the listed files, which is B. With two files
    // listed, 10002 is index 2 and must be ignored, just as the dismissal value 0 is.
    VaelUI::handlePresetMenuResult (context, 10001);
    EXPECT_EQ (activePreset(), "B");
    VaelUI::handlePresetMenuResult (context, 0);
    VaelUI::handlePresetMenuResult (context, 10002); // past the list
    EXPECT_EQ (activePreset(), "B");

    VaelUI::handlePresetMenuResult (context, VaelUI::presetMenuIds::saveAs);
    EXPECT_EQ (host.saveAsShown, 1);
    VaelUI::handlePresetMenuResult (context, VaelUI::presetMenuIds::deletePreset);
    ASSERT_EQ (host.deleteShown.size(), 1);
    // The dialog gets the file itself, so what is deleted later does not depend on which preset is
    // active by then.
    EXPECT_EQ (host.deleteShown[0], VaelUI::userPresetFile ("B"));

    // The listed file has gone since the menu was shown: nothing changes, and the user is told.
    EXPECT_TRUE (host.unreadableShown.isEmpty());
    // The context was made before this deletion, so id 10000 still leads to A's file.
    VaelUI::userPresetFile ("A").deleteFile();
    VaelUI::handlePresetMenuResult (context, 10000);
    EXPECT_EQ (activePreset(), "B");
    EXPECT_EQ (host.unreadableShown, juce::Array<juce::File> (VaelUI::userPresetFile ("A")));
}

TEST_F (PresetModel, AFileThatCannotBeReadIsReportedAndTheSoundStays)
{
    saveUserList ({ "Good" });
    // Set after the save and different from the 0.9 in the broken files, so a partly applied file
    // would show in these values.
    setPlain (*processor, "glitter", 0.3f);
    setPlain (*processor, "swirl", 0.6f);
    const juce::String entry ("<PARAM id=\"glitter\" value=\"0.9\"/>");
    const std::pair<const char*, juce::String> unreadable[] = {
        { "Not XML", "glitter = 90" },
        { "Other Root", "<FOO>" + entry + "</FOO>" },
        { "Too Big", "<VAEL>" + entry + juce::String::repeatedString (" ", 257 * 1024) + "</VAEL>" },
    };
    for (const auto& [name, text] : unreadable)
        writePresetText (juce::String (name) + VaelUI::kUserPresetExtension, text);
    auto model = VaelUI::makePresetModel (*processor, host);

    // Has to come after the files are written, or their ids would point past the list. Index 0 is
    // the readable "Good", so the loop starts at 1.
    const auto context = menuContext(); // Good, Not XML, Other Root, Too Big
    ASSERT_EQ (context.listed.size(), 4);
    for (int i = 1; i < 4; ++i)
    {
        SCOPED_TRACE (context.listed[i].getFileName());
        host.unreadableShown.clear();
        VaelUI::handlePresetMenuResult (context, VaelUI::presetMenuIds::firstUserPreset + i);
        EXPECT_EQ (host.unreadableShown, juce::Array<juce::File> (context.listed[i]));
        EXPECT_EQ (activePreset(), "Good");
        EXPECT_NEAR (plain ("glitter"), 0.3f, 1.0e-6f);
        EXPECT_NEAR (plain ("swirl"), 0.6f, 1.0e-6f);
    }

    // The arrows meet the same file: told again, nothing moves.
    host.unreadableShown.clear();
    // From "Good" at index 0, a step on meets "Not XML" and a step back wraps to "Too Big". The
    // failed step leaves "Good" active, which is why the second step starts from the same place.
    model.step (1);
    EXPECT_EQ (host.unreadableShown, juce::Array<juce::File> (VaelUI::userPresetFile ("Not XML")));
    EXPECT_EQ (activePreset(), "Good");
    EXPECT_NEAR (plain ("glitter"), 0.3f, 1.0e-6f);

    host.unreadableShown.clear();
    model.step (-1);
    EXPECT_EQ (host.unreadableShown, juce::Array<juce::File> (VaelUI::userPresetFile ("Too Big")));
    EXPECT_EQ (activePreset(), "Good");

    // A readable one says nothing.
    host.unreadableShown.clear();
    VaelUI::handlePresetMenuResult (context, VaelUI::presetMenuIds::firstUserPreset);
    EXPECT_TRUE (host.unreadableShown.isEmpty());
}

TEST_F (PresetModel, TheMenuShowsALongNameShortenedAndLoadsItsFile)
{
    // 5 + 7 * 8 + 3 = 64 characters, long enough to be shortened in the menu.
    const auto longName = "Slow " + juce::String::repeatedString ("evening ", 7) + "end";
    saveUserList ({ "Pad" });
    ASSERT_TRUE (VaelUI::saveUserPreset (longName, *processor));
    const auto shown = VaelUI::shownPresetName (longName);
    ASSERT_NE (shown, longName);

    std::vector<MenuEntry> entries;
    const auto listed = VaelUI::listUserPresetFiles();
    walk (VaelUI::buildPresetMenu (*processor, listed), entries);
    const auto itemWith = [&entries] (int id)
    {
        for (const auto& entry : entries)
            if (entry.id == id)
                return entry.text;
        // A missing id gives a text no entry has, so the comparison fails with a readable message.
        return juce::String ("<none>");
    };
    EXPECT_EQ (itemWith (VaelUI::presetMenuIds::firstUserPreset), "Pad");
    EXPECT_EQ (itemWith (VaelUI::presetMenuIds::firstUserPreset + 1), shown);
    EXPECT_EQ (itemWith (VaelUI::presetMenuIds::deletePreset), "Delete \"" + shown + "\"");

    // The save left the long name active, so another name is put there first; otherwise the last
    // check would pass without a load.
    processor->parameters.state.setProperty (StateProperties::userPreset, "Pad", nullptr);
    VaelUI::handlePresetMenuResult ({ *processor, &host.content, &host, &host.content, listed },
                                    VaelUI::presetMenuIds::firstUserPreset + 1);
    // The load goes by position in the list, so the full name comes back and not the shortened
    // text on the menu item.
    EXPECT_EQ (activePreset(), longName);
}

TEST_F (PresetModel, AnAnswerAfterTheContentClosedChangesNothing)
{
    saveUserList ({ "A" });
    // Comes after the save so that the active name is cleared; the checks below would then notice
    // if answer 10000 loaded "A".
    processor->setCurrentProgram (2);
    VaelUI::PresetMenuContext context { *processor, nullptr, &host, nullptr, VaelUI::listUserPresetFiles() };
    {
        auto content = std::make_unique<juce::Component>();
        // The component is destroyed at the end of this block while the context lives on, as when
        // the editor closes with its menu still open. The host stays alive so its counters can be
        // read.
        context.content = content.get();
    }
    for (int id : { 5, 10000, VaelUI::presetMenuIds::saveAs, VaelUI::presetMenuIds::deletePreset })
        VaelUI::handlePresetMenuResult (context, id);
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (activePreset(), "");
    EXPECT_EQ (host.saveAsShown, 0);
    EXPECT_TRUE (host.deleteShown.isEmpty());
}

TEST_F (PresetModel, TheModelCallsThroughToTheProcessor)
{
    // Made before the program changes, so the names below show that the model asks the processor
    // at the time of the call and keeps no copy.
    auto model = VaelUI::makePresetModel (*processor, host);
    processor->setCurrentProgram (1);
    EXPECT_EQ (model.name(), "Frozen Comet");
    EXPECT_EQ (model.category(), "Atmospheres");
    EXPECT_FALSE (model.isModified());
    model.step (1);
    EXPECT_EQ (model.name(), "Nebula");
}
