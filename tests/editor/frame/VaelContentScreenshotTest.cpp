// Pictures of the whole editor content for a person to look at: both views at scale 1 and 2, with the About
// card and with the key picker open.
#include "Artifacts.h"
#include "ContentFixture.h"

#include "processor/StateProperties.h"

using namespace testing_support;

namespace
{
class ContentScreenshots : public ContentFixture
{
protected:
    // A few ticks with a chord held, so the views show some life.
    void animate()
    {
        processor->heldMask = 0b10010001;
        for (int i = 0; i < 20; ++i)
            tick();
    }

    // Most of a real frame is not one colour: a blank or failed paint would be.
    static void expectPainted (const juce::Image& image)
    {
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 50u);
    }

    void shoot (const juce::String& name)
    {
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto image = snapshotAt (*content, scale);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (content->getWidth() * scale));
            expectPainted (image);
            saveArtifact (image, name + "-x" + juce::String ((int) scale) + ".png");
        }
    }
};
} // namespace

TEST_F (ContentScreenshots, FullView)
{
    makeContent();
    animate();
    shoot ("content-full");
    content->showAboutPanel (true);
    shoot ("content-full-about");
    content->showAboutPanel (false);
    content->showKeyPicker (true);
    shoot ("content-full-key-picker");
}

TEST_F (ContentScreenshots, PedalView)
{
    processor->parameters.state.setProperty (StateProperties::pedalView, true, nullptr);
    makeContent();
    animate();
    shoot ("content-pedal");
    content->showAboutPanel (true);
    shoot ("content-pedal-about");
}
