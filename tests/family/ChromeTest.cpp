// Header, footer and preset pill: geometry, the pill's texts and click zones, the buttons' callbacks.
#include "family/Footer.h"
#include "family/Header.h"
#include "family/PresetPill.h"

#include "ComponentEvents.h"
#include "SettingsHome.h"

#include <gtest/gtest.h>

namespace
{
// Checks the chrome's controls by calling their mouse handlers and callbacks directly, against a
// preset source that is plain data. FakePresets hands out a model whose functions read and change
// its own fields, so a test can alter a field, or click the pill, and compare what the pill shows
// with what the fields hold. The model points back into the struct, which therefore has to stay in
// place and outlive the pills and headers built from it; the fixture owns it, and they are locals
// of the tests.
struct FakePresets
{
    tovu::family::PresetModel model()
    {
        tovu::family::PresetModel m;
        m.category = [this] { return category; };
        m.name = [this] { return name; };
        m.isModified = [this] { return modified; };
        // Besides recording the delta, a step changes the name, so a test can tell whether the
        // pill read the model again after the click. The menu function below does the same.
        m.step = [this] (int delta)
        {
            steps.push_back (delta);
            name = "Stepped";
        };
        m.showMenu = [this] (juce::Component& anchor)
        {
            menuAnchor = &anchor;
            name = "From Menu";
        };
        return m;
    }

    juce::String category { "Pads" }, name { "Wide Glow" };
    bool modified = true;
    std::vector<int> steps;
    juce::Component* menuAnchor = nullptr;
};

// A missing property reads as an empty string, so a control without help fails the comparison
// rather than crashing.
juce::String helpName (juce::Component& c)
{
    return c.getProperties()["tovuHelpName"].toString();
}

class ChromeTest : public ::testing::Test
{
protected:
    // The footer builds a help strip, which reads the shared settings, so the settings home is
    // switched before a test makes one.
    void SetUp() override { testing_support::useTemporarySettingsHome(); }

    tovu::family::Palette palette;
    FakePresets presets;
};
} // namespace

TEST_F (ChromeTest, PillShowsNameWithModifiedMarkAndTheCategory)
{
    tovu::family::PresetPill pill (&palette, presets.model());
    EXPECT_EQ (pill.getNameText(), "Wide Glow *");
    EXPECT_EQ (pill.getCategoryText(), "Pads");
    EXPECT_EQ (pill.getCategoryLabel(), "PADS");

    presets.category.clear();
    presets.modified = false;
    // The pill holds on to what it last read; this makes it take up the two changes above.
    pill.poll();
    EXPECT_EQ (pill.getNameText(), "Wide Glow");
    EXPECT_EQ (pill.getCategoryLabel(), "INIT");
    // Style 1 keeps the label's normal case, and the label follows the style without another poll.
    pill.style = 1;
    EXPECT_EQ (pill.getCategoryLabel(), "Init");
}

TEST_F (ChromeTest, PillClickZonesStepOrOpenTheMenuAndPollAtOnce)
{
    tovu::family::PresetPill pill (&palette, presets.model());
    pill.setSize (400, 34);

    pill.mouseDown (testing_support::mouseEventAt (pill, { 10.0f, 17.0f }));
    EXPECT_EQ (pill.getNameText(), "Stepped *") << "polled right after the click";
    pill.mouseDown (testing_support::mouseEventAt (pill, { 395.0f, 17.0f }));
    // Left of 34 steps back and right of 400 - 34 = 366 steps forward, so clicks at 10 and 395
    // give -1 and +1.
    EXPECT_EQ (presets.steps, (std::vector<int> { -1, +1 }));

    pill.mouseDown (testing_support::mouseEventAt (pill, { 200.0f, 17.0f }));
    EXPECT_EQ (presets.menuAnchor, &pill);
    EXPECT_EQ (pill.getNameText(), "From Menu *");

    // The zone edges: 34 in from either side.
    presets.steps.clear();
    pill.mouseDown (testing_support::mouseEventAt (pill, { 33.9f, 17.0f }));
    // Exactly 34 already belongs to the middle and opens the menu, which is why the list below has
    // two steps from three clicks.
    pill.mouseDown (testing_support::mouseEventAt (pill, { 34.0f, 17.0f }));
    pill.mouseDown (testing_support::mouseEventAt (pill, { 366.1f, 17.0f }));
    EXPECT_EQ (presets.steps, (std::vector<int> { -1, +1 }));
}

TEST_F (ChromeTest, PillWithEmptyModelShowsNothingAndIgnoresClicks)
{
    // All functions of this model are empty, and calling an empty std::function throws, so the
    // pill has to test each one before use. The clicks cover both the step zone and the menu zone.
    tovu::family::PresetPill pill (&palette, {});
    pill.setSize (400, 34);
    pill.mouseDown (testing_support::mouseEventAt (pill, { 10.0f, 17.0f }));
    pill.mouseDown (testing_support::mouseEventAt (pill, { 200.0f, 17.0f }));
    EXPECT_TRUE (pill.getNameText().isEmpty());
    EXPECT_EQ (pill.getCategoryLabel(), "INIT");
}

TEST_F (ChromeTest, PillCornersFollowThePaletteRadius)
{
    // Changes the fixture's palette and leaves it changed: the radiusFor check at the end relies
    // on the -1 set by the last call.
    const auto cornerPixel = [this] (float radius)
    {
        palette.cornerRadius = radius;
        palette.control = juce::Colours::red;
        tovu::family::PresetPill pill (&palette, presets.model());
        pill.setSize (400, 34);
        const auto image = pill.createComponentSnapshot (pill.getLocalBounds());
        // The centre of this pixel is (3.5, 3.5). A 4-pixel corner has its centre at (4, 4), well
        // within reach, while a capsule's end is centred at (17, 17), about 19.1 away and beyond
        // its radius of 17.
        return image.getPixelAt (3, 3);
    };

    EXPECT_GT (cornerPixel (4.0f).getAlpha(), 0x80) << "4-pixel corners reach close to the corner";
    EXPECT_EQ (cornerPixel (-1.0f).getAlpha(), 0) << "a capsule leaves the corner empty";
    EXPECT_FLOAT_EQ (palette.radiusFor (33.0f), 16.5f);
}

TEST_F (ChromeTest, HeaderPlacesThePillAndTheAboutButton)
{
    tovu::family::Header header (&palette, "VELDORAN", "In-key granular reverb", presets.model());
    header.setSize (1260, 56);
    // Pill: (1260 - 400) / 2 = 430 and (56 - 34) / 2 = 11. The button ends at the right edge: 1260
    // - 30 = 1230.
    EXPECT_EQ (header.getPill().getBounds(), juce::Rectangle<int> (430, 11, 400, 34));
    EXPECT_EQ (header.getInfoButton().getBounds(), juce::Rectangle<int> (1230, 13, 30, 30));
    EXPECT_EQ (header.getInfoButton().getName(), "About");
    EXPECT_EQ (helpName (header.getInfoButton()), "About");
    EXPECT_EQ (helpName (header.getPill()), "Presets");

    // No onInfo is set yet, so this click must pass without calling it.
    header.getInfoButton().onClick();
    int opened = 0;
    header.onInfo = [&] { ++opened; };
    header.getInfoButton().onClick();
    EXPECT_EQ (opened, 1);
}

TEST_F (ChromeTest, FooterPlacesTheSizeButtonAndTheStrip)
{
    juce::Component root;
    tovu::family::Footer footer (root, &palette);

    footer.setSize (800, 40);
    EXPECT_EQ (footer.getSizeButton().getBounds(), juce::Rectangle<int> (716, 8, 84, 24));
    // The button begins at 800 - 84 = 716, and a gap of 10 leaves 706 for the strip.
    EXPECT_EQ (footer.getStrip().getBounds(), juce::Rectangle<int> (0, 0, 706, 40));

    footer.setSize (60, 40);
    // The button keeps its width of 84 and is centred on the 60 there are: (60 - 84) / 2 = -12.
    // The strip's width stops at 0.
    EXPECT_EQ (footer.getSizeButton().getX(), -12);
    EXPECT_EQ (footer.getStrip().getWidth(), 0);

    EXPECT_EQ (footer.getSizeButton().getName(), "Size");
    EXPECT_EQ (helpName (footer.getSizeButton()), "Window Size");
    EXPECT_EQ (footer.getSizeButton().percent, 100);
    // The strip's accent is the palette's text colour, not the palette's accent.
    EXPECT_EQ (footer.getStrip().accentColour, palette.text);
    EXPECT_EQ (footer.getStrip().textColour, palette.textDim);
    EXPECT_EQ (footer.getStrip().lineColour, palette.line);

    juce::Component* clicked = nullptr;
    footer.onSizeClick = [&] (juce::Component& button) { clicked = &button; };
    footer.getSizeButton().onClick();
    // The callback receives the button itself, so a caller can place something next to it.
    EXPECT_EQ (clicked, &footer.getSizeButton());
}
