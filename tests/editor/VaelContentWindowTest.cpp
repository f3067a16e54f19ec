// What needs a real window: the Save-As box is a window of its own. JUCE 7 can only open one where a window
// manager runs, so these are disabled in the plain test run and run by the "vael_content_windows" test under
// tests/host/with-window-manager.sh (with --gtest_also_run_disabled_tests).
#include "ContentFixture.h"

using namespace testing_support;

using DISABLED_ContentInAWindow = ContentFixture;

TEST_F (DISABLED_ContentInAWindow, TheSaveAsBoxOpensWithTheNameToKeep)
{
    // As in a host: the editor in a window of its own, the box over it.
    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    captureBoxes (c);
    juce::DocumentWindow window ("VELDORAN", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    runMessageLoop (200);

    const auto typedIn = [&c]() -> juce::TextEditor*
    { return c.getSaveAsWindow() != nullptr ? c.getSaveAsWindow()->getTextEditor ("name") : nullptr; };

    c.showSaveAsDialog();
    ASSERT_NE (typedIn(), nullptr);
    EXPECT_EQ (typedIn()->getText(), "") << "Default is no name to keep";

    processor->setCurrentProgram (1);
    c.showSaveAsDialog();
    ASSERT_NE (typedIn(), nullptr);
    EXPECT_EQ (typedIn()->getText(), "Frozen Comet");
    EXPECT_EQ (typedIn()->getHighlightedText(), "Frozen Comet");

    typedIn()->setText (" Comet / 2 ");
    c.handleSaveAsResult (1);
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_EQ (activePreset(), "Comet  2");
    EXPECT_TRUE (VaelUI::userPresetFile ("Comet  2").existsAsFile());

    c.showSaveAsDialog();
    ASSERT_NE (typedIn(), nullptr);
    EXPECT_EQ (typedIn()->getText(), "Comet  2");
    c.handleSaveAsResult (0);
    EXPECT_EQ (c.getSaveAsWindow(), nullptr);
    EXPECT_EQ (VaelUI::listUserPresets().size(), 1);
    window.clearContentComponent();
}
