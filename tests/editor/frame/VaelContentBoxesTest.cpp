// The content's message boxes and its Save-As box: drawn inside the editor in the product's look, the name
// field's limits, the box for an unreadable preset, and answers from boxes that are no longer open.
#include "Artifacts.h"
#include "ContentFixture.h"


using namespace testing_support;

namespace
{
class ContentBoxes : public ContentFixture
{
protected:
    // Looks the field up afresh on every call, because opening the dialog again replaces the box
    // and its text editor with it. Null when no Save-As box is open or the box has no editor
    // called "name".
    juce::TextEditor* nameField (VaelContent& c)
    {
        return c.getSaveAsWindow() != nullptr ? c.getSaveAsWindow()->getTextEditor ("name") : nullptr;
    }
};
} // namespace

TEST_F (ContentBoxes, EveryBoxIsDrawnInsideTheEditor)
{
    // The editor is built directly and its boxes are not captured, so they open as real components
    // that can be measured, clicked and closed.
    VaelEditor editor (*processor);
    auto& c = editor.getContent();

    const auto textFile = home.getChildFile ("notes.wav");
    textFile.replaceWithText ("not a sound");
    c.filesDropped ({ textFile.getFullPathName() }, 10, 10);
    c.showProductMessage ("That sound is silent.");
    c.showSaveAsDialog();

    // The Save-As box is not in this list: three boxes are open, yet two are counted. It is added
    // by hand so that the loop checks it under the same rules.
    auto shown = c.getBoxes().getOpenBoxes();
    ASSERT_EQ (shown.size(), 2u) << "the drop error and the sample strip's message";
    shown.push_back (c.getSaveAsWindow());
    for (auto* box : shown)
    {
        ASSERT_NE (box, nullptr);
        SCOPED_TRACE (box->getName());
        EXPECT_EQ (box->getParentComponent(), &c);
        EXPECT_FALSE (box->isOnDesktop());
        EXPECT_EQ (box->getBounds(), c.getLocalBounds()) << "its veil covers the editor";
        EXPECT_TRUE (box->getLocalBounds().contains (box->getCardBounds()));
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "no window of its own";
    // The list runs in order of opening, so index 0 is the drop error, without an icon, and index
    // 1 the message from showProductMessage.
    EXPECT_EQ (shown[0]->getTitle(), "VELDORAN");
    EXPECT_EQ (shown[0]->getIconType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (shown[1]->getIconType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (c.getSaveAsWindow()->isCurrentlyModal());

    // Answered, a box goes; Escape answers the Save-As box with Cancel.
    auto* ok = shown[1]->getButton ("OK");
    ASSERT_NE (ok, nullptr);
    // triggerClick only posts a message; the click and the closing of the box happen while the
    // message loop runs. After that the pointers in shown may be stale, so the content is asked
    // again.
    ok->triggerClick();
    runMessageLoop (50);
    EXPECT_EQ (c.getBoxes().getOpenBoxes().size(), 1u);
    c.getSaveAsWindow()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop (50);
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_TRUE (VaelUI::listUserPresets().isEmpty());
}

TEST_F (ContentBoxes, AMessageBoxAndTheSaveAsBoxLookedAt)
{
    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    c.showProductMessage ("That sound is silent.");
    auto messageShot = snapshotAt (c, 1.0f);
    saveArtifact (messageShot, "content-message-box.png");

    // The card sits whole in the editor and its icon inside the card, so the card's corners keep its colour.
    auto* box = c.getBoxes().getOpenBoxes().front();
    // The card's bounds are relative to its box; adding the box's position gives content
    // coordinates, which are also pixel coordinates in a picture at scale 1.
    const auto frame = box->getCardBounds() + box->getPosition();
    const auto palette = c.getPalette();
    // getTopRight is one past the last column, hence -9 against 8. For a card from x 100 and 400
    // wide the points are 108 and 491, each 8 pixels in from the outermost columns 100 and 499.
    for (const auto corner : { frame.getTopLeft() + juce::Point<int> (8, 8), frame.getTopRight() + juce::Point<int> (-9, 8) })
        EXPECT_EQ (messageShot.getPixelAt (corner.x, corner.y).getARGB(), palette.panel.getARGB()) << corner.toString();
    box->exitModalState (0);
    runMessageLoop (30);

    processor->setCurrentProgram (1);
    c.showSaveAsDialog();
    saveArtifact (snapshotAt (c, 1.0f), "content-save-as-box.png");
    c.showDeletePresetDialog ({});
    // The name has 5 + 7 x 8 + 3 = 64 characters, a long line for the card to hold.
    processor->parameters.state.setProperty ("userPreset", "Slow " + juce::String::repeatedString ("evening ", 7) + "end", nullptr);
    c.handleSaveAsResult (0, c.getSaveAsWindow());
    c.showDeletePresetDialog ({});
    saveArtifact (snapshotAt (c, 1.0f), "content-delete-box-long-name.png");
    // exitModalState leaves the boxes alive until the message loop delivers their answers, so the
    // list can be walked while they are being closed.
    for (auto* open : c.getBoxes().getOpenBoxes())
        open->exitModalState (0);
    runMessageLoop (30);

    // The narrow pedal view keeps the whole card.
    c.togglePedalView();
    // No file called "Broken" was written in this test: the box needs only the file's name.
    c.showUnreadablePreset (VaelUI::userPresetFile ("Broken"));
    auto* pedalBox = c.getBoxes().getOpenBoxes().back();
    EXPECT_TRUE (c.getLocalBounds().contains (pedalBox->getCardBounds() + pedalBox->getPosition()));
    saveArtifact (snapshotAt (c, 1.0f), "content-pedal-view-box.png");
}

TEST_F (ContentBoxes, TheNameFieldTakesAtMostSixtyFourCharacters)
{
    auto& c = makeContent();
    c.showSaveAsDialog();
    auto* field = nameField (c);
    ASSERT_NE (field, nullptr);
    // Selecting everything first makes the new text replace the suggested name. insertTextAtCaret
    // passes through the editor's input filter, as typing does; setText, used further down, does
    // not.
    field->selectAll();
    field->insertTextAtCaret (juce::String::repeatedString ("n", 300));
    EXPECT_EQ (field->getText().length(), VaelUI::kMaxPresetNameLength);

    c.handleSaveAsResult (1, c.getSaveAsWindow());
    EXPECT_EQ (activePreset(), juce::String::repeatedString ("n", VaelUI::kMaxPresetNameLength));
    EXPECT_TRUE (VaelUI::userPresetFile (activePreset()).existsAsFile());

    // A pasted tab and line end reach no file name.
    c.showSaveAsDialog();
    nameField (c)->setText ("Lead\tline\r\n2");
    c.handleSaveAsResult (1, c.getSaveAsWindow());
    EXPECT_EQ (activePreset(), "Lead line 2");
}

TEST_F (ContentBoxes, AnAnswerFromASaveAsBoxThatWasReplacedChangesNothing)
{
    auto& c = makeContent();
    processor->setCurrentProgram (1);
    c.showSaveAsDialog();
    // A SafePointer turns null when its component is deleted. The check below comes before any
    // message loop, so it shows that the old box goes within showSaveAsDialog itself.
    juce::Component::SafePointer<tovu::family::InlineBox> first (c.getSaveAsWindow());
    c.showSaveAsDialog();
    auto* second = c.getSaveAsWindow();
    EXPECT_EQ (first, nullptr) << "the new box replaces the old one";

    // The modal manager answers the replaced box with 0 after the new box is set.
    runMessageLoop (100);
    ASSERT_EQ (c.getSaveAsWindow(), second);
    EXPECT_TRUE (second->isCurrentlyModal());
    // Result 1 means save, yet it counts only when it comes with the box that is open now. Neither
    // null nor a box the content never opened may close the second box or write a preset.
    c.handleSaveAsResult (1, nullptr);
    tovu::family::InlineBox stranger (&c.getPalette(), "Save Preset", {}, juce::MessageBoxIconType::NoIcon);
    c.handleSaveAsResult (1, &stranger);
    EXPECT_EQ (c.getSaveAsWindow(), second);
    EXPECT_TRUE (VaelUI::listUserPresets().isEmpty());

    // The open box's own answer still saves.
    nameField (c)->setText ("Comet");
    c.handleSaveAsResult (1, second);
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_EQ (activePreset(), "Comet");
}

TEST_F (ContentBoxes, APresetThatCannotBeReadIsNamedInABox)
{
    auto& c = makeContent();
    writePresetText ("Broken.veldoranpreset", "this is no preset");
    setPlain (*processor, "glitter", 0.3f);
    // The whole state is compared as text, so a preset that was applied only in part would show up
    // too.
    const auto before = processor->parameters.copyState().toXmlString();

    // The context takes its list of files here, so the broken file has to be written before. As
    // the only user preset, it answers to the first user preset id.
    const VaelUI::PresetMenuContext context { *processor, &c, &c, &c.getHeader().getPill(), VaelUI::listUserPresetFiles() };
    VaelUI::handlePresetMenuResult (context, VaelUI::presetMenuIds::firstUserPreset);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Could Not Load");
    EXPECT_TRUE (boxes[0].options.getMessage().contains ("\"Broken\" cannot be read")) << boxes[0].options.getMessage();
    EXPECT_EQ (boxes[0].options.getNumButtons(), 1);
    EXPECT_EQ (processor->parameters.copyState().toXmlString(), before);
}
