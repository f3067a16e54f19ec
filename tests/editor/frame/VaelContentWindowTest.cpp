// What needs real windows: typing into the Save-As box in the standalone's window and in a host's, and the
// menus, which are windows of their own. JUCE 7 opens windows only where a window manager runs, so these are
// disabled in the plain test run and run by the "vael_content_windows" test under
// tests/host/with-window-manager.sh (with --gtest_also_run_disabled_tests). xdotool types as a person would:
// into whatever window has the keyboard.
#include "Artifacts.h"
#include "ContentFixture.h"

using namespace testing_support;

namespace
{
// The editor in a window of its own, as the standalone program shows it.
struct EditorWindow : juce::DocumentWindow
{
    explicit EditorWindow (VaelEditor& editor) : juce::DocumentWindow ("VELDORAN", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setVisible (true);
        toFront (true);
    }

    ~EditorWindow() override { clearContentComponent(); }
};

class DISABLED_ContentInAWindow : public ContentFixture
{
protected:
    static bool xdotool (juce::StringArray arguments)
    {
        arguments.insert (0, "xdotool");
        juce::ChildProcess process;
        if (! process.start (arguments))
            return false;
        process.waitForProcessToFinish (10000);
        return process.getExitCode() == 0;
    }

    static juce::TextEditor* nameField (VaelContent& c)
    {
        return c.getSaveAsWindow() != nullptr ? c.getSaveAsWindow()->getTextEditor ("name") : nullptr;
    }

    // The open popup menu, a window of its own.
    static juce::Component* openMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (desktop.getComponent (i)->getName() == "menu" && desktop.getComponent (i)->isShowing())
                return desktop.getComponent (i);
        return nullptr;
    }

    // Chooses "Save As..." from the presets menu with the keyboard (the last item but one, without a user
    // preset), types a name over the one the box proposes, and saves with Return.
    void saveThroughTheMenuByTyping (VaelContent& c, const juce::String& typed)
    {
        VaelUI::showPresetMenu (*processor, c, c.getHeader().getPill());
        runMessageLoop (300);
        ASSERT_NE (openMenu(), nullptr);
        ASSERT_TRUE (xdotool ({ "key", "--delay", "80", "Up", "Up", "Return" }));
        runMessageLoop (400);
        auto* field = nameField (c);
        ASSERT_NE (field, nullptr) << "Save As... opened no box";
        EXPECT_TRUE (field->hasKeyboardFocus (false)) << "the name field must take typing at once";
        EXPECT_EQ (field->getHighlightedText(), field->getText());

        ASSERT_TRUE (xdotool ({ "type", "--delay", "40", typed }));
        runMessageLoop (400);
        ASSERT_NE (nameField (c), nullptr);
        EXPECT_EQ (nameField (c)->getText(), typed) << "typing replaces the proposed name";
        ASSERT_TRUE (xdotool ({ "key", "Return" }));
        runMessageLoop (300);
        EXPECT_EQ (c.getSaveAsWindow(), nullptr);
        EXPECT_EQ (activePreset(), typed);
        EXPECT_TRUE (VaelUI::userPresetFile (typed).existsAsFile());
    }
};
} // namespace

TEST_F (DISABLED_ContentInAWindow, TheSaveAsBoxOpensWithTheNameToKeep)
{
    // As in a host: the editor in a window of its own, the box over it.
    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    captureBoxes (c);
    EditorWindow window (editor);
    runMessageLoop (200);

    c.showSaveAsDialog();
    ASSERT_NE (nameField (c), nullptr);
    EXPECT_EQ (nameField (c)->getText(), "") << "Default is no name to keep";

    processor->setCurrentProgram (1);
    c.showSaveAsDialog();
    ASSERT_NE (nameField (c), nullptr);
    EXPECT_EQ (nameField (c)->getText(), "Frozen Comet");
    EXPECT_EQ (nameField (c)->getHighlightedText(), "Frozen Comet");

    nameField (c)->setText (" Comet / 2 ");
    c.handleSaveAsResult (1, c.getSaveAsWindow());
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_EQ (activePreset(), "Comet  2");
    EXPECT_TRUE (VaelUI::userPresetFile ("Comet  2").existsAsFile());

    c.showSaveAsDialog();
    ASSERT_NE (nameField (c), nullptr);
    EXPECT_EQ (nameField (c)->getText(), "Comet  2");
    c.handleSaveAsResult (0, c.getSaveAsWindow());
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_EQ (VaelUI::listUserPresets().size(), 1);
}

TEST_F (DISABLED_ContentInAWindow, TypingFillsAFreshSaveAsBoxInTheStandalonesWindow)
{
    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    EditorWindow window (editor);
    runMessageLoop (400);

    processor->setCurrentProgram (1);
    saveThroughTheMenuByTyping (c, "Nebula Night");
}

TEST_F (DISABLED_ContentInAWindow, TypingFillsAFreshSaveAsBoxInAHostsWindow)
{
    // As a VST3 host on Linux shows an editor: inside a native window of the host's, not a window of its own.
    juce::DocumentWindow host ("Host", juce::Colours::darkgrey, 0, true);
    host.setUsingNativeTitleBar (true);
    host.setSize (1200, 800);
    host.setVisible (true);
    host.toFront (true);
    runMessageLoop (300);

    VaelEditor editor (*processor);
    editor.setVisible (true);
    editor.addToDesktop (0, host.getWindowHandle());
    editor.setTopLeftPosition ({ 10, 10 });
    runMessageLoop (400);
    ASSERT_TRUE (editor.isShowing());

    processor->setCurrentProgram (2);
    saveThroughTheMenuByTyping (editor.getContent(), "Mine 1");
    editor.removeFromDesktop();
}

TEST_F (DISABLED_ContentInAWindow, ThePresetsAndSizeMenusLookedAt)
{
    const auto longName = "Slow " + juce::String::repeatedString ("evening ", 7) + "end";
    for (auto* name : { "Pad 2", "Pad 10", "Air" })
        ASSERT_TRUE (VaelUI::saveUserPreset (name, *processor));
    ASSERT_TRUE (VaelUI::saveUserPreset (longName, *processor));

    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    EditorWindow window (editor);
    runMessageLoop (300);

    VaelUI::showPresetMenu (*processor, c, c.getHeader().getPill());
    runMessageLoop (300);
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    saveArtifact (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), "presets-menu-long-name.png");
    // The long name does not stretch the menu: no item is wider than the look allows (the menu scales
    // with the editor, and adds its border).
    const auto scale = editor.getWidth() / (double) c.getWidth();
    EXPECT_LE (menu->getWidth(), juce::roundToInt ((tovu::family::MenuLookAndFeel::kMaxMenuItemWidth + 20) * scale)) << scale;
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (200);

    editor.showSizeMenu (c.getFooter().getSizeButton());
    runMessageLoop (300);
    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    saveArtifact (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), "size-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (200);
}
