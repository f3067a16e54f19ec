// The moons panel: moon selection, switch and tab presses, the step texts and menu, the faded knob, and pictures.
#include "editor/controls/Drawing.h"
#include "editor/panels/MoonsPanel.h"

#include "Artifacts.h"
#include "ComponentEvents.h"
#include "GestureCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Indexed by moon, 0 to 3, in the order the panel numbers them, so kSwitches[moon] is the switch
// of the moon given to selectMoon.
constexpr const char* kSwitches[] = { "echoOn", "shimmerOn", "deepOn", "ghostOn" };

// Reads the value in the parameter's own units rather than 0 to 1, so a stepped parameter reads as
// its step index. The id must exist in the tree: an unknown one gives a null pointer here.
float plainOf (VaelProcessor& processor, const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

struct MoonsPanelTest : ::testing::Test
{
    // Declared before the panel because makePanel() reads processor->parameters while the members
    // are being initialised. Members are destroyed in reverse, so the panel also goes before the
    // parameters it was built on.
    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();
    std::unique_ptr<VaelUI::MoonsPanel> panel = makePanel();

    std::unique_ptr<VaelUI::MoonsPanel> makePanel()
    {
        auto p = std::make_unique<VaelUI::MoonsPanel> (processor->parameters);
        // The exact positions in the layout test and the 330 by 160 cells of PanelSheet rest on
        // this size, so they have to change together.
        p->setBounds (0, 0, 330, 160);
        return p;
    }

    // Calls the panel's handlers directly, with the point in the panel's own coordinates. Press
    // and release share one event, so this is a click without movement.
    void press (juce::Point<int> point)
    {
        const auto event = mouseEventAt (*panel, point.toFloat());
        panel->mouseDown (event);
        panel->mouseUp (event);
    }
};

TEST_F (MoonsPanelTest, SelectMoonClampsShowsOneKnobAndTells)
{
    std::vector<int> told;
    panel->onMoonSelected = [&] (int moon) { told.push_back (moon); };

    // An index outside 0 to 3 is clamped to the nearest moon: 7 selects 3 and -1 selects 0. No two
    // neighbouring cases end on the same moon, so the count of callbacks below says nothing about
    // selecting the moon already shown.
    const struct
    {
        int index, expected;
    } cases[] = { { 7, 3 }, { -1, 0 }, { 2, 2 }, { 1, 1 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        panel->selectMoon (c.index);
        EXPECT_EQ (panel->getSelectedMoon(), c.expected) << c.index;
        for (int moon = 0; moon < 4; ++moon)
            EXPECT_EQ (panel->getKnob (moon).isVisible(), moon == c.expected) << c.index << " " << moon;
        // The callback carries the clamped moon, not the index asked for: selectMoon (7) reports
        // 3.
        EXPECT_EQ (told.back(), c.expected);
    }
    EXPECT_EQ (told.size(), std::size (cases));
    EXPECT_EQ (panel->getKnob (3).getParameter().getParameterID(), juce::String ("ghost"));

    // A press on a tab's line selects its moon too.
    panel->selectMoon (0);
    press (panel->tabBounds (2).getCentre());
    EXPECT_EQ (panel->getSelectedMoon(), 2);
    // A rectangle's bottom edge lies just outside it, so one pixel up is the last row that still
    // belongs to the tab. This tries the tab's corner where the press before it tried the middle.
    press (panel->tabBounds (3).getBottomLeft().translated (2, -1));
    EXPECT_EQ (panel->getSelectedMoon(), 3);
}

TEST_F (MoonsPanelTest, StepTextsAndDescriptions)
{
    // The value text is shorter than the menu's entry for the same step: step 4 of echoTime is
    // "1/4 dotted" in the menu, but here the value is "1/4" and the word "dotted" opens the
    // description.
    const struct
    {
        int moon;
        const char* parameter;
        int step;
        const char* value;
        const char* description;
    } cases[] = {
        { 0, "echoTime", 4, "1/4", "dotted, in time with the song" },
        { 0, "echoTime", 2, "1/8", "dotted, in time with the song" },
        { 0, "echoTime", 5, "1/2", "in time with the song" },
        { 0, "echoTime", 7, "Unwind", "quick repeats that slow down" },
        { 1, "shimmerHeight", 1, "2 octaves", "up, rising a little as it hangs" },
        { 1, "shimmerHeight", 2, "Climb", "an octave up, swelling higher and higher" },
        { 2, "deepTail", 2, "Sub", "an octave down, clean: just weight" },
        { 2, "deepTail", 4, "Two octaves", "two octaves down: huge" },
        { 3, "ghostSwell", 2, "Dark", "on: plays 1 s late" },
    };
    for (const auto& c : cases)
    {
        // Written before the moon is selected. The first four cases stay on moon 0, so the texts
        // must be refreshed even when the selection does not change.
        setPlain (*processor, c.parameter, (float) c.step);
        panel->selectMoon (c.moon);
        EXPECT_EQ (panel->currentStep (c.moon), c.step) << c.parameter;
        EXPECT_EQ (panel->shownValueText(), juce::String (c.value)) << c.parameter << " " << c.step;
        EXPECT_EQ (panel->shownDescription(), juce::String (c.description)) << c.parameter << " " << c.step;
    }
}

TEST_F (MoonsPanelTest, SwitchPressIsOneGestureAndFadesTheKnob)
{
    setPlain (*processor, "shimmerOn", 1.0f);
    panel->selectMoon (1);
    EXPECT_EQ (panel->getKnob (1).getAlpha(), 1.0f);

    // Created after the set-up write, so the counts below belong to the press alone.
    GestureCounter gestures (*processor);
    press (panel->getSwitchArea().getTopLeft().translated (-3, -3)); // the switch reaches 4 px past its pill
    EXPECT_EQ (plainOf (*processor, "shimmerOn"), 0.0f);
    EXPECT_EQ (gestures.of ("shimmerOn").begins, 1);
    EXPECT_EQ (gestures.of ("shimmerOn").ends, 1);
    // One gesture in total, not just one on shimmerOn, shows that the press opened none on another
    // parameter.
    EXPECT_EQ (gestures.totalBegins(), 1);
    // An alpha of 0.35 is 89.25 steps of 255 and is kept as a whole step, so the tolerance is half
    // a step.
    EXPECT_NEAR (panel->getKnob (1).getAlpha(), 0.35f, 0.5f / 255.0f); // stored in 8 bits

    // The host switching it back brightens the knob again.
    setPlain (*processor, "shimmerOn", 1.0f);
    EXPECT_EQ (panel->getKnob (1).getAlpha(), 1.0f);

    // Selecting a moon that is off shows its knob faded.
    setPlain (*processor, "deepOn", 0.0f);
    panel->selectMoon (2);
    EXPECT_NEAR (panel->getKnob (2).getAlpha(), 0.35f, 0.5f / 255.0f); // stored in 8 bits
}

TEST_F (MoonsPanelTest, FadedKnobStillTurns)
{
    setPlain (*processor, "ghostOn", 0.0f);
    setPlain (*processor, "ghost", 0.5f);
    panel->selectMoon (3);
    auto& knob = panel->getKnob (3);
    ASSERT_NEAR (knob.getAlpha(), 0.35f, 0.5f / 255.0f);

    // The drag event keeps the press position from this one, so the knob sees a move from y 42 to
    // y 2. Those 40 px raise the value by 0.2, from 0.5 to 0.7.
    const auto start = mouseEventAt (knob, { 52.0f, 42.0f });
    knob.mouseDown (start);
    knob.mouseDrag (start.withNewPosition (juce::Point<float> (52.0f, 2.0f))); // 40 px up
    // The release carries the starting point again, so the result also shows that letting go does
    // not pull the value back.
    knob.mouseUp (start);
    EXPECT_NEAR (plainOf (*processor, "ghost"), 0.7f, 0.01f);
}

TEST_F (MoonsPanelTest, StepMenuListsEveryStepAndAnswersTheMoonItWasOpenedFor)
{
    setPlain (*processor, "echoTime", 3.0f);
    panel->selectMoon (0);
    const auto menu = panel->createStepMenu();
    juce::StringArray texts;
    std::vector<int> ids;
    // Stays -1 if no item is ticked, which the check for 4 would then report.
    int ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        ids.push_back (it.getItem().itemID);
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (texts.joinIntoString ("|"), juce::String ("1/16|1/8|1/8 dotted|1/4|1/4 dotted|1/2|1 bar|Unwind"));
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    // Item ids are the step plus one, because a popup menu answers 0 when it is dismissed. Step 3
    // is therefore ticked as item 4.
    EXPECT_EQ (ticked, 4);

    // Taken while moon 0 is selected, which fixes the moon the answer will write to.
    const auto answer = panel->stepMenuAnswer();
    panel->selectMoon (2); // the menu still belongs to ECHO
    GestureCounter gestures (*processor);
    answer (0); // dismissed
    EXPECT_EQ (gestures.totalChanges(), 0);
    answer (8);
    EXPECT_EQ (plainOf (*processor, "echoTime"), 7.0f);
    // deepTail is the stepped parameter of the moon selected now. It would have moved if the
    // answer had looked up the selection when called rather than when created.
    EXPECT_EQ (plainOf (*processor, "deepTail"), 0.0f);
    EXPECT_EQ (gestures.of ("echoTime").begins, 1);
    EXPECT_EQ (gestures.totalBegins(), 1);
    panel->selectMoon (0);
    EXPECT_EQ (panel->shownDescription(), juce::String ("quick repeats that slow down"));

    // An answer that comes after the panel is gone changes nothing.
    panel.reset();
    gestures.clear();
    // Item 2 would write step 1, so echoTime still being 7 shows that the answer did nothing. The
    // callable outlives the panel and must notice that by itself.
    answer (2);
    EXPECT_EQ (plainOf (*processor, "echoTime"), 7.0f);
    EXPECT_EQ (gestures.totalChanges(), 0);
}

TEST_F (MoonsPanelTest, LayoutInTheControlsRow)
{
    // In a panel 330 wide the knob area ends at x 212, the setting column starts 12 px further on
    // at 224, and it ends at 322, 8 px short of the right edge.
    EXPECT_EQ (panel->getKnobArea(), juce::Rectangle<int> (108, 12, 104, 136));
    EXPECT_EQ (panel->getSettingArea(), juce::Rectangle<int> (224, 46, 98, 84));
    EXPECT_EQ (panel->getSwitchArea(), juce::Rectangle<int> (270, 46, 44, 20));
    EXPECT_EQ (panel->tabBounds (0), juce::Rectangle<int> (18, 37, 78, 24));
    EXPECT_EQ (panel->getKnob (0).getBounds(), panel->getKnobArea());

    // Too narrow for a setting column: it shrinks to nothing rather than running backwards.
    panel->setBounds (0, 0, 226, 160);
    EXPECT_EQ (panel->getSettingArea().getWidth(), 0);
    EXPECT_EQ (panel->getSettingArea().getX(), 221);
}

// Pictures of the panel laid out in columns and rows, 12 px apart on the editor's background.
struct PanelSheet
{
    static constexpr int kGap = 12;
    // The order of the members matters: the image's size is worked out from scale, and g draws
    // into the image, so each must be built before the next.
    const int scale;
    juce::Image image;
    juce::Graphics g { image };

    // Each cell has a gap before it and the last is followed by one more. Four columns by eight
    // rows at scale 1 make 4 * 330 + 5 * 12 = 1380 by 8 * 160 + 9 * 12 = 1388 pixels.
    PanelSheet (int columns, int rows, int scaleToUse)
        : scale (scaleToUse),
          image (juce::Image::ARGB, (columns * 330 + (columns + 1) * kGap) * scale, (rows * 160 + (rows + 1) * kGap) * scale,
                 true)
    {
        g.fillAll (VaelUI::Colours::background);
    }

    // The picture must already be drawn at the sheet's scale, as it is placed without resizing.
    // Column 1, row 0 starts at x 12 + 342 = 354 and y 12, or at 708 and 24 when the scale is 2.
    void place (const juce::Image& picture, int column, int row)
    {
        g.drawImageAt (picture, (kGap + column * (330 + kGap)) * scale, (kGap + row * (160 + kGap)) * scale);
    }
};

// The lines of text ink in a band of the panel's picture: runs of pixel rows where some pixel is bright.
int inkLines (const juce::Image& image, juce::Rectangle<int> band, float scale)
{
    int lines = 0;
    bool inLine = false;
    // The band is given in the panel's units and multiplied up to the picture's pixels, so scale
    // must be the one the picture was taken at.
    for (int y = (int) (band.getY() * scale); y < (int) (band.getBottom() * scale); ++y)
    {
        bool ink = false;
        for (int x = (int) (band.getX() * scale); x < (int) (band.getRight() * scale) && ! ink; ++x)
            ink = image.getPixelAt (x, y).getBrightness() > 0.3f;
        // A line is counted where ink begins after a row without any. Rows reading clear, ink,
        // ink, clear, ink give 2.
        lines += ink && ! inLine ? 1 : 0;
        inLine = ink;
    }
    return lines;
}

TEST_F (MoonsPanelTest, ADescriptionTooLongForOneLineWrapsOntoTheSecond)
{
    const struct
    {
        const char* parameter;
        int moon, step, lines;
    } cases[] = {
        { "echoTime", 0, 4, 2 }, // "dotted, in time with the song"
        { "echoTime", 0, 7, 2 }, // "quick repeats that slow down"
        { "echoTime", 0, 3, 1 }, // "in time with the song"
        { "shimmerHeight", 1, 2, 2 },
        { "ghostSwell", 3, 0, 1 },
    };
    for (const auto& c : cases)
    {
        setPlain (*processor, c.parameter, (float) c.step);
        // Text of a moon that is off is drawn faded and might not reach the brightness that
        // inkLines counts as ink.
        setPlain (*processor, kSwitches[c.moon], 1.0f);
        panel->selectMoon (c.moon);
        EXPECT_EQ (inkLines (snapshotAt (*panel, 2.0f), panel->descriptionBounds(), 2.0f), c.lines)
            << panel->shownDescription();
    }
}

// Every step of every moon, one moon a column, so that each value and description can be read whole.
TEST_F (MoonsPanelTest, PicturesOfEveryStep)
{
    constexpr const char* kSteppedIDs[] = { "echoTime", "shimmerHeight", "deepTail", "ghostSwell" };
    constexpr int kSteps[] = { 8, 3, 5, 3 };
    for (const auto scale : { 1, 2 })
    {
        // Eight rows fit echoTime, which has the most steps; the columns of the other moons leave
        // their lower cells empty.
        PanelSheet sheet (4, 8, scale);
        for (int moon = 0; moon < 4; ++moon)
        {
            setPlain (*processor, kSwitches[moon], 1.0f);
            panel->selectMoon (moon);
            for (int step = 0; step < kSteps[moon]; ++step)
            {
                setPlain (*processor, kSteppedIDs[moon], (float) step);
                sheet.place (snapshotAt (*panel, (float) scale), moon, step);
            }
        }
        EXPECT_TRUE (saveArtifact (sheet.image, "moons-panel-steps@" + juce::String (scale) + "x.png").existsAsFile());
    }
}

// Each moon on and off, for a person to look at: ON in the left column, OFF in the right.
TEST_F (MoonsPanelTest, PicturesOfEveryMoonOnAndOff)
{
    setPlain (*processor, "echoTime", 4.0f);
    setPlain (*processor, "shimmerHeight", 2.0f);
    setPlain (*processor, "deepTail", 3.0f);
    for (const auto scale : { 1, 2 })
    {
        PanelSheet sheet (2, 4, scale);
        for (int moon = 0; moon < 4; ++moon)
            for (int on = 1; on >= 0; --on)
            {
                // The moons not being pictured keep a fixed pattern, 1 and 3 on, 0 and 2 off, so
                // the tabs show both states. For moon 2 switched on that gives off, on, on, on.
                for (int other = 0; other < 4; ++other)
                    setPlain (*processor, kSwitches[other], other == moon ? (float) on : (float) (other % 2));
                panel->selectMoon (moon);
                const auto image = snapshotAt (*panel, (float) scale);
                sheet.place (image, 1 - on, moon);

                // Off fades the setting: its brightest text is well below the lit one's.
                const auto valueRow = panel->getSettingArea().withTrimmedTop (24).withHeight (26);
                // The row measured spans y 70 to 95. The switch ends at 66, so its own brightness
                // cannot count as the text's.
                float brightest = 0.0f;
                for (int y = valueRow.getY(); y < valueRow.getBottom(); ++y)
                    for (int x = valueRow.getX(); x < valueRow.getRight(); ++x)
                        brightest = std::max (brightest, image.getPixelAt (x * scale, y * scale).getBrightness());
                if (on)
                    EXPECT_GT (brightest, 0.8f) << moon;
                else
                    EXPECT_LT (brightest, 0.5f) << moon;
            }
        EXPECT_TRUE (saveArtifact (sheet.image, "moons-panel@" + juce::String (scale) + "x.png").existsAsFile());
    }
}
} // namespace
