// The Pedal edition's editor: the pedal view only, no view button, and "pedalView" never written.
#include "Artifacts.h"
#include "ContentFixture.h"

#include "processor/StateProperties.h"

using namespace testing_support;

using PedalContent = ContentFixture;

// Builds the whole editor on a processor whose state asks for the other view, then checks that
// toggling and status refreshes change neither the view nor the state. The order matters: the
// property is first held at false, then removed, so both an overwrite and a fresh write would
// show.
TEST_F (PedalContent, ShowsThePedalViewOnlyAndNeverWritesTheViewProperty)
{
    // Set before the editor exists, so its construction meets the property too.
    processor->parameters.state.setProperty (StateProperties::pedalView, false, nullptr);
    auto editor = std::make_unique<VaelEditor> (*processor);
    auto& c = editor->getContent();
    EXPECT_EQ (VaelEditor::editorName(), "VELDORAN Pedal");
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 460, 830));
    // The window is nine tenths of the content: 460 * 0.9 = 414 and 830 * 0.9 = 747.
    EXPECT_EQ (editor->getWidth(), 414);
    EXPECT_EQ (editor->getHeight(), 747);
    EXPECT_TRUE (c.isPedalShown());
    EXPECT_TRUE (c.getPedalView().isVisible());
    EXPECT_FALSE (c.getViewButton().isVisible());
    EXPECT_FALSE (c.getHero().isVisible());
    EXPECT_EQ (c.getFooter().getBounds(), juce::Rectangle<int> (16, 776, 428, 40));

    c.togglePedalView();
    for (int i = 0; i < 3; ++i)
        c.refreshStatus();
    EXPECT_TRUE (c.isPedalShown());
    EXPECT_FALSE ((bool) processor->parameters.state.getProperty (StateProperties::pedalView));
    // With the property gone, even writing back the same false would be seen.
    processor->parameters.state.removeProperty (StateProperties::pedalView, nullptr);
    c.togglePedalView();
    c.refreshStatus();
    EXPECT_FALSE (processor->parameters.state.hasProperty (StateProperties::pedalView));
    EXPECT_FALSE (c.getStatus().picksSet);

    // The extension must match whatever its case.
    EXPECT_TRUE (c.isInterestedInFileDrag ({ "/x/Song.WAV" }));
}

TEST_F (PedalContent, APictureOfThePedalEditionsWindow)
{
    auto editor = std::make_unique<VaelEditor> (*processor);
    for (int i = 0; i < 10; ++i)
        editor->getContent().refreshStatus();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 414);
    saveArtifact (image, "pedal-edition-editor.png");
}
