// The key picker: where the card sits, what each click writes, Escape, and pictures of the card.
#include "editor/controls/Drawing.h"
#include "editor/panels/KeyPicker.h"

#include "Artifacts.h"
#include "ComponentEvents.h"
#include "GestureCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Reads the plain value, not the 0 to 1 one, so root 8 comes back as 8.0.
float plainOf (VaelProcessor& processor, const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

// The pickers write into this fixture's processor and count their closing in it. Tests hold them
// as locals, so they are gone before the members they refer to.
struct KeyPickerTest : ::testing::Test
{
    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();
    int closes = 0;

    // Writes the same root, scale and AUTO to the parameters as it hands to the picker, so both
    // start in agreement. Call it before building a GestureCounter, so that these writes are not
    // part of what is counted.
    std::unique_ptr<VaelUI::KeyPicker> makePicker (int root, int scale, bool autoOn,
                                                   juce::Rectangle<int> anchor = { 600, 700, 100, 20 })
    {
        setPlain (*processor, "keyRoot", (float) root);
        setPlain (*processor, "keyScale", (float) scale);
        setPlain (*processor, "keyAuto", autoOn ? 1.0f : 0.0f);
        auto picker = std::make_unique<VaelUI::KeyPicker> (processor->parameters, anchor, root, scale, autoOn);
        picker->setBounds (0, 0, 1300, 830);
        // Only counts. The picker stays alive after it asks to be closed, so a test can go on
        // reading it and clicking on it.
        picker->onClose = [this] { ++closes; };
        return picker;
    }

    // Press and release share one point, so there is no drag. Points are in the picker's own
    // coordinates, as are its cell, option and card bounds.
    static void clickAt (VaelUI::KeyPicker& picker, juce::Point<int> point)
    {
        const auto event = mouseEventAt (picker, point.toFloat());
        picker.mouseDown (event);
        picker.mouseUp (event);
    }

    void setPicksFor (int scale)
    {
        setPlain (*processor, "pick3", 0.0f);
        // picksFor holds the scale plus one, which leaves 0 to mean no scale: scale 2 is stored as
        // 3, and scale 0 as 1.
        setPlain (*processor, "picksFor", (float) (scale + 1));
    }
};

TEST_F (KeyPickerTest, CardSitsAboveItsAnchorInsideTheContent)
{
    // The card is 464 x 250, centred on the anchor and 8 px above it: 650 - 232 = 418 and 700 -
    // 250 - 8 = 442. Near the right edge, 1290 - 232 = 1058 is held to 1300 - 464 - 8 = 828. In a
    // width of 400 that limit is negative, and the left margin of 8 wins.
    const struct
    {
        juce::Rectangle<int> anchor;
        int width;
        juce::Point<int> expected;
    } cases[] = {
        { { 600, 700, 100, 20 }, 1300, { 418, 442 } },
        { { 1240, 700, 100, 20 }, 1300, { 828, 442 } }, // near the right edge: 8 px inside it
        { { 50, 700, 100, 20 }, 1300, { 8, 442 } },
        { { 600, 100, 100, 20 }, 1300, { 418, 8 } }, // near the top
        { { 200, 700, 100, 20 }, 400, { 8, 442 } }, // narrower than the card: pinned left
    };
    for (const auto& c : cases)
    {
        VaelUI::KeyPicker picker (processor->parameters, c.anchor, 0, 1, false);
        picker.setBounds (0, 0, c.width, 830);
        EXPECT_EQ (picker.getCardBounds(), juce::Rectangle<int> (c.expected.x, c.expected.y, 464, 250))
            << c.anchor.getCentreX();
    }
}

TEST_F (KeyPickerTest, RootWritesAtOnceAndEscapeKeepsIt)
{
    auto picker = makePicker (0, 2, false);
    GestureCounter gestures (*processor);

    clickAt (*picker, picker->rootCellBounds (8).getCentre());
    // Choosing a root leaves the card open, unlike choosing a scale option.
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (plainOf (*processor, "keyRoot"), 8.0f);
    EXPECT_EQ (gestures.of ("keyRoot").begins, 1);
    EXPECT_EQ (gestures.of ("keyRoot").ends, 1);

    // Modified Escapes are someone else's.
    EXPECT_FALSE (picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    // Returning false lets JUCE offer the key to the parent components.
    EXPECT_FALSE (picker->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    // Escape closes without undoing: the root written by the click stays, and the total below
    // shows that closing wrote nothing more.
    EXPECT_EQ (plainOf (*processor, "keyRoot"), 8.0f);
    EXPECT_EQ (plainOf (*processor, "keyScale"), 2.0f);
    EXPECT_EQ (gestures.totalBegins(), 1);
}

TEST_F (KeyPickerTest, SameScaleKeepsThePicksAnotherClearsThem)
{
    {
        // Stored for the scale the picker opens on, so clicking option 2 is the same scale and
        // option 5 a different one.
        setPicksFor (2);
        auto picker = makePicker (4, 2, false);
        GestureCounter gestures (*processor);
        clickAt (*picker, picker->optionBounds (2).getCentre());
        EXPECT_EQ (closes, 1);
        EXPECT_EQ (plainOf (*processor, "picksFor"), 3.0f);
        EXPECT_EQ (gestures.totalBegins(), 0); // root, scale and AUTO were already so
    }
    {
        setPicksFor (2);
        auto picker = makePicker (4, 2, false);
        clickAt (*picker, picker->rootCellBounds (9).getCentre());
        // Built after the root click, so that the total of 2 below covers just picksFor and
        // keyScale; AUTO was already off and needs no write.
        GestureCounter gestures (*processor);
        clickAt (*picker, picker->optionBounds (5).getCentre());
        EXPECT_EQ (plainOf (*processor, "picksFor"), 0.0f);
        EXPECT_EQ (plainOf (*processor, "pick3"), 0.0f); // the picks themselves stay
        EXPECT_EQ (plainOf (*processor, "keyRoot"), 9.0f);
        EXPECT_EQ (plainOf (*processor, "keyScale"), 5.0f);
        for (auto id : { "picksFor", "keyScale" })
        {
            EXPECT_EQ (gestures.of (id).begins, 1) << id;
            EXPECT_EQ (gestures.of (id).ends, 1) << id;
        }
        EXPECT_EQ (gestures.totalBegins(), 2);
    }
}

TEST_F (KeyPickerTest, AllNotesAutoAndClicksBesideTheCard)
{
    // Scale 3 starts with picksFor at 4. Moving to "All notes" changes the scale and clears it to
    // 0, while switching AUTO on leaves both the scale and the 4 as they were.
    const struct
    {
        int option;
        int scaleBefore;
        bool autoBefore;
        float scaleAfter, autoAfter, picksForAfter;
    } cases[] = {
        { VaelUI::KeyPicker::kAllNotesOption, 3, false, 0.0f, 0.0f, 0.0f },
        { VaelUI::KeyPicker::kAllNotesOption, 0, true, 0.0f, 0.0f, 1.0f }, // "All notes" again keeps the picks
        { VaelUI::KeyPicker::kAutoOption, 3, false, 3.0f, 1.0f, 4.0f },
        { 3, 3, true, 3.0f, 0.0f, 4.0f }, // leaving AUTO for the same scale
    };
    for (const auto& c : cases)
    {
        setPicksFor (c.scaleBefore);
        // The count belongs to the fixture, so it has to start again for each case.
        closes = 0;
        auto picker = makePicker (7, c.scaleBefore, c.autoBefore);
        clickAt (*picker, picker->optionBounds (c.option).getCentre());
        EXPECT_EQ (closes, 1) << c.option;
        EXPECT_EQ (plainOf (*processor, "keyScale"), c.scaleAfter) << c.option;
        EXPECT_EQ (plainOf (*processor, "keyAuto"), c.autoAfter) << c.option;
        EXPECT_EQ (plainOf (*processor, "picksFor"), c.picksForAfter) << c.option;
        EXPECT_EQ (plainOf (*processor, "keyRoot"), 7.0f) << c.option;
    }

    auto picker = makePicker (7, 1, false);
    closes = 0;
    GestureCounter gestures (*processor);
    const auto card = picker->getCardBounds();
    clickAt (*picker, card.getTopLeft() + juce::Point<int> (200, 80)); // inside the card, on nothing
    EXPECT_EQ (closes, 0);
    // The card ends at 442 + 250 = 692, so this click lands at y = 712: below the card but still
    // within the picker, which closes without writing.
    clickAt (*picker, card.getBottomLeft() + juce::Point<int> (0, 20));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (gestures.totalBegins(), 0);
}

// The card on E♭ Harmonic minor, the mouse over the Dorian row, over a bit of the content it covers.
TEST_F (KeyPickerTest, PictureOnEFlatHarmonicMinor)
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (VaelUI::Colours::background);
            g.setColour (VaelUI::Colours::textSoft);
            g.setFont (VaelUI::labelFont (11.0f));
            // The text is not plain ASCII, so it must be marked as UTF-8 for juce::String to read
            // it properly.
            g.drawText (juce::CharPointer_UTF8 ("E\xe2\x99\xad HARMONIC MINOR"), getLocalBounds().removeFromBottom (22),
                        juce::Justification::centred, false);
        }
    };
    Backdrop backdrop;
    backdrop.setBounds (0, 0, 480, 296);
    // The anchor is the bottom strip of 22 px where the backdrop draws its text. The card lands at
    // x = 240 - 232 = 8 and y = 274 - 258 = 16, which just fits the 480 px width.
    auto picker = makePicker (3, 5, false, { 140, 274, 200, 22 });
    backdrop.addAndMakeVisible (*picker);
    // makePicker gave the picker the full 1300 x 830, so it is fitted to the backdrop here, before
    // any of its bounds are read.
    picker->setBounds (backdrop.getLocalBounds());
    picker->mouseMove (mouseEventAt (*picker, picker->optionBounds (3).getCentre().toFloat()));

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = snapshotAt (backdrop, scale);
        EXPECT_TRUE (saveArtifact (image, "key-picker-eflat-harmonic-minor@" + juce::String ((int) scale) + "x.png")
                         .existsAsFile());
        // The chosen root's cell carries its own colour.
        const auto cell = picker->rootCellBounds (3).getCentre();
        // The picker sits at the backdrop's origin, so its coordinates serve for the image once
        // scaled. The 10 px step up is taken before scaling and becomes 20 image pixels at 2x.
        const auto pixel = image.getPixelAt ((int) (cell.x * scale), (int) ((cell.y - 10) * scale));
        // A grey cell has equal green and blue and would fail this.
        EXPECT_GT (pixel.getGreen(), pixel.getBlue() + 10);
    }
}
} // namespace
