// The editor content's reactions: drops, undo and randomise, moons, the TAIL menu, messages, the About card
// and the Save-As and delete dialogs of the user's presets.
#include "VaelContent.h"

#include "editor/controls/ParameterGesture.h"

#include "processor/VaelProcessor.h"

namespace
{
// Compared with the end of a dropped name whatever its case, so "Take.WAV" passes. Each entry
// keeps its dot, otherwise a name that merely ends in "mp3" would match.
const char* const kAudioExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" };

// Indexed by the moon number, 0 to 3. The order must match the numbers passed to
// handleMoonSelected, and its clamp must follow any change in the number of texts.
const char* const kMoonHelp[] = {
    "ECHO: echoes of your sound, sweeping left and right. TIME sets the gap.",
    "SHIMMER: your sound an octave or two up, in a bright space that climbs.",
    "DEEP: your sound an octave down, as a warm, dark glow underneath.",
    "GHOST: a backwards swell into each word. While it's on, VELDORAN plays 1 second late.",
};

constexpr auto kReviewPath = "/plugins/veldoran/?review=1#reviews";

// Builds a box with a single OK button. Its answer carries no choice, which is why callers pass
// nullptr as the callback.
juce::MessageBoxOptions okBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                               juce::Component* associated)
{
    return juce::MessageBoxOptions()
        .withIconType (icon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK")
        .withAssociatedComponent (associated);
}
} // namespace

// Looks at the end of the text only, so a bare name and a full path give the same answer. The file
// is neither opened nor checked for existence.
bool VaelContent::isAudioFileName (const juce::String& fileName)
{
    for (auto* extension : kAudioExtensions)
        if (fileName.endsWithIgnoreCase (extension))
            return true;
    return false;
}

// Exactly one file is accepted: two audio files dragged together are refused as a whole, not
// reduced to the first.
bool VaelContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && isAudioFileName (files[0]);
}

void VaelContent::filesDropped (const juce::StringArray& files, int, int)
{
    // The same test as during the drag, repeated so that files[0] is read only when the list holds
    // exactly one entry.
    if (! isInterestedInFileDrag (files))
        return;
    // The returned text is for the user: an empty one ends the drop silently, anything else is
    // shown in a box.
    const auto message = processor.loadSampleFile (juce::File (files[0]));
    if (message.isNotEmpty())
        showMessageBox (okBox (juce::MessageBoxIconType::NoIcon, "VELDORAN", message, nullptr), nullptr);
}

void VaelContent::undoClicked()
{
    processor.undo();
    // Updates the button at once instead of leaving it in its old state until the next status
    // tick, which makes the same check.
    undoButton.setEnabled (processor.canUndo());
}

void VaelContent::randomiseClicked()
{
    processor.randomise (juce::Random::getSystemRandom());
}

// Hands the choice to the moons panel and changes nothing else; storing the number and setting the
// help text is the work of handleMoonSelected.
void VaelContent::heroMoonSelected (int moon)
{
    moonsPanel->selectMoon (moon);
}

void VaelContent::handleMoonSelected (int moon)
{
    processor.pedalMoon = moon;
    // The clamp keeps the index inside the four help texts: 7 would show the GHOST text.
    tovu::setHelp (*moonsPanel, "Moons", kMoonHelp[juce::jlimit (0, 3, moon)]);
}

// Item ids are the choice plus one, because a popup menu reports 0 when it is dismissed without a
// pick. Choice 2 (Endless) therefore has id 3 and is ticked when currentChoice is 2.
juce::PopupMenu VaelContent::buildTailMenu (int currentChoice)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("TAIL");
    menu.addItem (1, "Short", true, currentChoice == 0);
    menu.addItem (2, "Normal (as BLOOM sets it)", true, currentChoice == 1);
    menu.addItem (3, "Endless", true, currentChoice == 2);
    return menu;
}

void VaelContent::showTailMenu()
{
    auto& tail = parameter ("tail");
    const auto& range = tail.getNormalisableRange();
    // Turns the parameter's normalised 0..1 value back into the whole choice number that
    // buildTailMenu compares with. Clamping comes first because convertFrom0to1 expects a
    // proportion within 0..1.
    const int current = juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, tail.getValue()))));
    // The answer holds only the parameter, which outlives any editor.
    auto menu = buildTailMenu (current);
    menu.setLookAndFeel (&getLookAndFeel()); // a menu takes no look from the component it is shown at
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (knobs[2].get()),
                        [&tail] (int id) { handleTailMenuResult (tail, id); });
}

// Reverses the numbering of buildTailMenu: id 3 becomes the plain value 2, which is snapped to the
// range and then normalised for writing. An id of 0 or less means nothing was picked and leaves
// the parameter alone.
void VaelContent::handleTailMenuResult (juce::RangedAudioParameter& tail, int id)
{
    if (id <= 0)
        return;
    const auto& range = tail.getNormalisableRange();
    VaelUI::writeNormalised (tail, range.convertTo0to1 (range.snapToLegalValue ((float) (id - 1))));
}

void VaelContent::showProductMessage (const juce::String& text)
{
    showMessageBox (okBox (juce::MessageBoxIconType::InfoIcon, "VELDORAN", text, this), nullptr);
}

void VaelContent::sizeClickedInFooter (juce::Component& sizeButton)
{
    // Calling an empty std::function throws, so the click does nothing until the editor has set
    // the callback.
    if (onShowSizeMenu != nullptr)
        onShowSizeMenu (sizeButton);
}

// Any open card is destroyed first, so showing it twice leaves one fresh card and passing false
// just closes it. The card covers the whole content.
void VaelContent::showAboutPanel (bool show)
{
    aboutPanel.reset();
    if (! show)
        return;
    tovu::family::AboutInfo info;
    info.productName = "VELDORAN";
    info.subtitle = "In-key granular reverb";
    info.version = "1.0.2";
    info.compact = true;
    info.reviewUrl = juce::String (tovu::family::kMakerWebSite) + kReviewPath;
    aboutPanel = std::make_unique<tovu::family::AboutPanel> (&palette, std::move (info));
    // The card calls this from its own code, so it must not be destroyed here; the deletion waits
    // for a later message.
    aboutPanel->onClose = [this] { closeAboutPanelLater(); };
    addAndMakeVisible (*aboutPanel);
    aboutPanel->setBounds (getLocalBounds());
    aboutPanel->setWantsKeyboardFocus (true);
    // Has to come after the card is added and made visible, since a component that is not showing
    // cannot take the keyboard focus.
    aboutPanel->grabKeyboardFocus();
}

// Posts the close to the message loop so that the card's own call has returned before the card is
// deleted. The SafePointer turns the message into a no-op if the editor closes in between.
void VaelContent::closeAboutPanelLater()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VaelContent> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showAboutPanel (false);
                                     });
}

//==============================================================================
void VaelContent::showSaveAsDialog()
{
    // The suggested name is the current user preset, else the name of the current program.
    // "Default" is replaced by an empty field, so it is not offered as a name for the user's own
    // sound.
    auto initial = VaelUI::currentUserPreset (processor);
    if (initial.isEmpty())
        initial = processor.presetManager.getProgramName (processor.getCurrentProgram());
    if (initial == "Default")
        initial = {};

    saveAsWindow.reset();
    saveAsWindow = boxes.create ("Save Preset", "Save the sound you have now as a preset of your own:",
                                 juce::MessageBoxIconType::NoIcon);
    saveAsWindow->addTextEditor ("name", initial);
    saveAsWindow->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveAsWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    if (auto* field = saveAsWindow->getTextEditor ("name"))
    {
        field->setInputRestrictions (VaelUI::kMaxPresetNameLength);
        field->selectAll();
    }
    // The answer names its box: a box replaced by a newer one is answered too (with 0), and must not close
    // the newer one.
    tovu::family::InlineBoxes::present (*saveAsWindow,
                                        [safeThis = juce::Component::SafePointer<VaelContent> (this),
                                         box = juce::Component::SafePointer<tovu::family::InlineBox> (saveAsWindow.get())] (int result)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->handleSaveAsResult (result, box.getComponent());
                                        });
}

// Runs for each answered box, but acts only for the one still held in saveAsWindow. The null test
// matters by itself: a destroyed box arrives as nullptr, which would equal an empty saveAsWindow
// and lead to a null dereference below.
void VaelContent::handleSaveAsResult (int result, const tovu::family::InlineBox* answeringBox)
{
    if (answeringBox == nullptr || answeringBox != saveAsWindow.get())
        return;
    juce::String typed;
    // The text must be copied out before the reset, which destroys the field along with its box.
    // Closing the box before saving also means that a refusal or a replace question does not
    // appear on top of it.
    if (auto* field = saveAsWindow->getTextEditor ("name"))
        typed = field->getText();
    saveAsWindow.reset();
    saveTypedPreset (result, typed);
}

// Result 1 is the Save button; every other result leaves without saving. decideSave then picks one
// of three paths, and only a plain save writes at once.
void VaelContent::saveTypedPreset (int result, const juce::String& typed)
{
    if (result != 1)
        return;
    const auto decision = VaelUI::decideSave (typed, processor);
    switch (decision.kind)
    {
        case VaelUI::SaveDecision::Kind::refuse:
            showMessageBox (okBox (juce::MessageBoxIconType::InfoIcon, "Could Not Save", decision.message, this), nullptr);
            break;

        case VaelUI::SaveDecision::Kind::confirmReplace:
            // The name is copied into the callback because the decision is gone by the time the
            // user answers. Only answer 1 writes, and only if the content still exists.
            showMessageBox (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                .withTitle ("Replace Preset")
                                .withMessage (decision.message)
                                .withButton ("Replace")
                                .withButton ("Cancel")
                                .withAssociatedComponent (this),
                            [safeThis = juce::Component::SafePointer<VaelContent> (this), name = decision.name] (int answer)
                            {
                                if (safeThis != nullptr && answer == 1)
                                    safeThis->writePresetNamed (name);
                            });
            break;

        case VaelUI::SaveDecision::Kind::save:
            writePresetNamed (decision.name);
            break;
    }
}

// The last step of both the direct save and the confirmed replace. The cached preset states are
// dropped even if writing fails, and the repaint lets the preset name and its modified mark be
// drawn from fresh data.
void VaelContent::writePresetNamed (const juce::String& name)
{
    userPresetCache.clear();
    if (! VaelUI::saveUserPreset (name, processor))
        showMessageBox (okBox (juce::MessageBoxIconType::InfoIcon, "Could Not Save",
                               "The preset could not be written to\n" + VaelUI::userPresetFile (name).getFullPathName(), this),
                        nullptr);
    repaint();
}

void VaelContent::showDeletePresetDialog (const juce::File& listedFile)
{
    // The name is taken when the question is asked and travels with the answer, so the preset
    // deleted is the one named in the box even if another is loaded meanwhile. With no user preset
    // current there is nothing to ask.
    const auto name = VaelUI::currentUserPreset (processor);
    if (name.isEmpty())
        return;
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::QuestionIcon)
                        .withTitle ("Delete Preset")
                        .withMessage ("Delete \"" + VaelUI::shownPresetName (name) + "\"? The sound you have now stays as it is.")
                        .withButton ("Delete")
                        .withButton ("Cancel")
                        .withAssociatedComponent (this),
                    [safeThis = juce::Component::SafePointer<VaelContent> (this), name, listedFile] (int result)
                    {
                        if (safeThis != nullptr)
                            safeThis->handleDeleteConfirmed (result, name, listedFile);
                    });
}

void VaelContent::handleDeleteConfirmed (int result, const juce::String& name, const juce::File& listedFile)
{
    if (result != 1)
        return;
    // The file listed with the menu; a name alone only when the menu did not list it.
    VaelUI::deleteUserPreset (listedFile != juce::File() ? listedFile : VaelUI::userPresetFile (name), processor);
    // Cleared after the deletion, so that no state cached for the removed file is used in the
    // repaint that follows.
    userPresetCache.clear();
    repaint();
}

// Only reports the failure and leaves the sound untouched; the name shown is derived from the
// file, as the preset itself could not be read.
void VaelContent::showUnreadablePreset (const juce::File& file)
{
    showMessageBox (okBox (juce::MessageBoxIconType::WarningIcon, "Could Not Load",
                           "The preset \"" + VaelUI::shownPresetName (VaelUI::userPresetName (file))
                               + "\" cannot be read: its file is missing, damaged or not a VELDORAN preset. The sound you have now stays as it is.",
                           this),
                    nullptr);
}
