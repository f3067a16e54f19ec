// What the preset pills show and do: the factory program or the active user preset, stepping and the menu.
#include "PresetModel.h"

#include "processor/VaelProcessor.h"

namespace VaelUI
{
namespace
{
// The pill's mark is for a change a listener can hear, not for rounding.
constexpr float kModifiedTolerance = 0.001f;
// Above this many lines the factory list goes into one sub-menu per category.
constexpr int kMaxFlatMenuLines = 30;
const juce::String kYoursCategory ("Yours");

// Finds a file by its preset name in a list taken earlier, without reading the folder again. No
// match gives a default File, which showDeletePresetDialog accepts as "not listed".
juce::File listedFileNamed (const juce::Array<juce::File>& listed, const juce::String& name)
{
    for (const auto& file : listed)
        if (userPresetName (file) == name)
            return file;
    return {};
}
} // namespace

juce::String factoryCategory (const PresetManager& presets)
{
    const auto category = presets.getProgramCategory (presets.getCurrentProgram());
    // Keeps the part after the last colon, so "Keys: Soft" shows as "Soft". A category without a
    // colon comes back whole, as JUCE returns the full string when nothing is found.
    return category.fromLastOccurrenceOf (":", false, false).trim();
}

juce::String factoryName (const PresetManager& presets)
{
    return presets.getProgramName (presets.getCurrentProgram());
}

bool isFactoryPresetModified (VaelProcessor& processor)
{
    const auto& presets = processor.presetManager;
    const int index = presets.getCurrentProgram();
    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        // Parameters without an ID, and those the presets skip, cannot mark the program as
        // changed.
        if (parameter == nullptr || presets.isSkipped (parameter->paramID))
            continue;
        // Both sides are normalised, so the tolerance is a thousandth of the parameter's range,
        // whatever its unit.
        if (std::abs (parameter->getValue() - presets.targetValue (*parameter, index)) > kModifiedTolerance)
            return true;
    }
    return false;
}

juce::String presetCategory (VaelProcessor& processor)
{
    return currentUserPreset (processor).isNotEmpty() ? kYoursCategory : factoryCategory (processor.presetManager);
}

juce::String presetDisplayName (VaelProcessor& processor)
{
    const auto user = currentUserPreset (processor);
    return user.isNotEmpty() ? user : factoryName (processor.presetManager);
}

bool isPresetModified (VaelProcessor& processor, NamedStateTree& cache)
{
    const auto user = currentUserPreset (processor);
    if (user.isEmpty())
        return isFactoryPresetModified (processor);

    // Parsed once per change of the active preset, not on every poll of the pill.
    if (user != cache.name)
    {
        // The name is stored before the read, so a file that gives an invalid tree is not parsed
        // again on the next poll. The name is also the only key: a file rewritten under the same
        // name is not reread here.
        cache.name = user;
        cache.tree = readUserPresetTree (userPresetFile (user), processor);
    }
    // With no readable tree there is nothing to compare with, so the pill shows no change.
    if (! cache.tree.isValid())
        return false;

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr || isExcludedFromUserPresets (parameter->paramID, processor))
            continue;
        if (std::abs (parameter->getValue() - storedPresetValue (cache.tree, *parameter)) > kModifiedTolerance)
            return true;
    }
    return false;
}

juce::File stepPreset (VaelProcessor& processor, int delta)
{
    const auto user = currentUserPreset (processor);
    const auto listed = listUserPresetFiles();
    // An empty list falls through to the programs, which also keeps the modulo below from dividing
    // by zero.
    if (user.isNotEmpty() && ! listed.isEmpty())
    {
        const int count = listed.size();
        // Stays 0 when the active preset is not among the listed files, so stepping then counts
        // from the first one.
        int position = 0;
        for (int i = 0; i < count; ++i)
            if (userPresetName (listed[i]) == user)
                position = i;
        // In C++ the remainder of a negative delta is negative or zero, so count is added before
        // the last modulo. With 5 files at position 0, a delta of -1 gives (-1 + 5 + 0) % 5 = 4,
        // the last file.
        const auto& target = listed[((delta % count) + count + position) % count];
        return loadUserPresetFile (target, processor) ? juce::File() : target;
    }
    const int n = processor.getNumPrograms();
    processor.setCurrentProgram (((delta % n) + n + processor.getCurrentProgram()) % n);
    return {};
}

juce::PopupMenu buildFactoryPresetMenu (const PresetManager& presets, int tickedIndex)
{
    const int count = presets.getNumPrograms();
    // Counts the headers a flat menu would need, one for each change of category between
    // neighbours. 25 programs in 5 runs make 30 lines and stay flat; one more program brings
    // sub-menus.
    int changes = 0;
    {
        juce::String running;
        for (int i = 0; i < count; ++i)
            if (presets.getProgramCategory (i) != running)
            {
                ++changes;
                running = presets.getProgramCategory (i);
            }
    }

    juce::PopupMenu menu;
    if (count + changes > kMaxFlatMenuLines)
    {
        juce::String current;
        juce::PopupMenu sub;
        const auto addCategorySubMenu = [&]
        {
            // Files the finished sub-menu under the category still held in current, so it has to
            // run before current moves on. On the first change current is empty and nothing is
            // added.
            if (current.isNotEmpty())
                menu.addSubMenu (current, sub);
            sub = {};
        };
        for (int i = 0; i < count; ++i)
        {
            const auto category = presets.getProgramCategory (i);
            if (category != current)
            {
                addCategorySubMenu();
                current = category;
            }
            if (category.isNotEmpty())
            {
                // Ids are the program index plus one, because a popup menu answers 0 when it is
                // dismissed. handlePresetMenuResult takes the one off again.
                sub.addItem (i + 1, presets.getProgramName (i), true, i == tickedIndex);
            }
            else
            {
                // A program without a category goes straight into the top level, set off by a
                // separator.
                menu.addItem (i + 1, presets.getProgramName (i), true, i == tickedIndex);
                menu.addSeparator();
            }
        }
        // The loop files a category only when the next one begins, so the last one is filed here.
        addCategorySubMenu();
        return menu;
    }

    juce::String current;
    for (int i = 0; i < count; ++i)
    {
        const auto category = presets.getProgramCategory (i);
        if (category != current)
        {
            menu.addSectionHeader (category);
            current = category;
        }
        menu.addItem (i + 1, presets.getProgramName (i), true, i == tickedIndex);
    }
    return menu;
}

juce::PopupMenu buildPresetMenu (VaelProcessor& processor, const juce::Array<juce::File>& listed)
{
    const auto user = currentUserPreset (processor);
    // While a user preset is active, -1 matches no program index and no factory line is ticked.
    auto menu = buildFactoryPresetMenu (processor.presetManager, user.isEmpty() ? processor.getCurrentProgram() : -1);

    menu.addSeparator();
    menu.addSectionHeader ("Your presets");
    if (listed.isEmpty())
        menu.addItem (presetMenuIds::placeholder, "(none yet: Save As... keeps the sound you have now)", false, false);
    for (int i = 0; i < listed.size(); ++i)
    {
        const auto name = userPresetName (listed[i]);
        // The id carries the position in listed, so the handler must be given this same list.
        menu.addItem (presetMenuIds::firstUserPreset + i, shownPresetName (name), true, name == user);
    }

    menu.addSeparator();
    menu.addItem (presetMenuIds::saveAs, "Save As...");
    if (user.isNotEmpty())
        menu.addItem (presetMenuIds::deletePreset, "Delete \"" + shownPresetName (user) + "\"");
    menu.addItem (presetMenuIds::showFolder, "Show Presets Folder");
    return menu;
}

void showPresetMenu (VaelProcessor& processor, PresetHost& host, juce::Component& anchor)
{
    // The folder is listed once, for both the menu and its answer. Id 10002 therefore still means
    // the third file shown, even if the folder changes while the menu is open.
    PresetMenuContext context { processor, &host.presetComponent(), &host, &anchor, listUserPresetFiles() };
    auto menu = buildPresetMenu (processor, context.listed);
    menu.setLookAndFeel (&anchor.getLookAndFeel()); // a menu takes no look from the component it is shown at
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor),
                        [context] (int id) { handlePresetMenuResult (context, id); });
}

void handlePresetMenuResult (const PresetMenuContext& context, int id)
{
    // 0 is a dismissed menu and -1 the placeholder. The content is tested before the host or the
    // processor is touched, since the menu is asynchronous and the editor may have closed
    // meanwhile.
    if (id <= 0 || context.content == nullptr || context.host == nullptr)
        return;

    auto& processor = context.processor;
    // The three fixed ids lie above firstUserPreset, so they must be tested before the range
    // checks, or they would be taken for user presets.
    if (id == presetMenuIds::saveAs)
    {
        context.host->showSaveAsDialog();
    }
    else if (id == presetMenuIds::deletePreset)
    {
        context.host->showDeletePresetDialog (listedFileNamed (context.listed, currentUserPreset (processor)));
    }
    else if (id == presetMenuIds::showFolder)
    {
        const auto folder = userPresetsFolder();
        // Creates the folder if it does not exist yet, so there is something to reveal.
        folder.createDirectory();
        folder.revealToUser();
    }
    else if (id < presetMenuIds::firstUserPreset)
    {
        processor.setCurrentProgram (id - 1);
    }
    else
    {
        const int index = id - presetMenuIds::firstUserPreset;
        if (index < context.listed.size() && ! loadUserPresetFile (context.listed[index], processor))
            context.host->showUnreadablePreset (context.listed[index]);
    }

    // The anchor is tracked separately from the content, as it can be deleted on its own.
    if (context.anchor != nullptr)
        context.anchor->repaint();
}

tovu::family::PresetModel makePresetModel (VaelProcessor& processor, PresetHost& host)
{
    // The callbacks hold references, so the processor and the host must outlive the model. Each
    // call reads the current state, so the model needs no rebuilding when the preset changes.
    tovu::family::PresetModel model;
    model.category = [&processor] { return presetCategory (processor); };
    model.name = [&processor] { return presetDisplayName (processor); };
    model.isModified = [&processor, &host] { return isPresetModified (processor, host.presetCache()); };
    model.step = [&processor, &host] (int delta)
    {
        const auto unread = stepPreset (processor, delta);
        // A default File means the step succeeded; otherwise it is the file that could not be
        // read.
        if (unread != juce::File())
            host.showUnreadablePreset (unread);
    };
    model.showMenu = [&processor, &host] (juce::Component& anchor) { showPresetMenu (processor, host, anchor); };
    return model;
}
} // namespace VaelUI
