// The GRAINS card: its layout, the small knobs' drags, resets and arcs, SPEED's tie to GLIDE, and the cross.
#include "editor/controls/Drawing.h"
#include "editor/panels/CloseButton.h"
#include "editor/panels/GrainsPanel.h"
#include "editor/panels/SmallKnob.h"
#include "processor/VaelProcessor.h"

#include "Artifacts.h"
#include "ComponentEvents.h"
#include "GestureCounter.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::dragEventAt;
using testing_support::GestureCounter;
using testing_support::mouseEventAt;
using SmallKnob = VaelUI::GrainsPanel::SmallKnob;

// Allowance for float rounding where a result is compared with an exact decimal such as 0.2 or
// 0.7.
constexpr float kTolerance = 1.0e-5f;

// Every test gets a fresh processor at its defaults and a laid-out panel. Mouse events are handed
// straight to the components, so no window is needed.
class GrainsPanelTest : public ::testing::Test
{
protected:
    // The size must be set before any test reads bounds. The expected positions belong to 290 x
    // 196: the last knob column ends at 211 + 67 = 278.
    GrainsPanelTest() { panel.setSize (290, 196); }

    // The id must name an existing parameter, as the pointer from the lookup is dereferenced
    // directly.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }
    // Converts first because the host call takes a value from 0 to 1. It opens no gesture of its
    // own, so tests that count gestures do their setup before they build the GestureCounter.
    void setPlain (const char* id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }
    float plain (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Finds a knob by its parameter rather than its position, so only the layout test depends on
    // the order of the knobs.
    SmallKnob& knobFor (const char* id)
    {
        for (int i = 0; i < panel.getNumKnobs(); ++i)
            if (panel.getKnob (i).getParameter().getParameterID() == id)
                return panel.getKnob (i);
        // A reference cannot be null, so a missing knob throws; GoogleTest reports that as a
        // failure of the running test.
        throw std::runtime_error (std::string ("no knob on ") + id);
    }

    // Pixels of a knob's snapshot that carry the accent's green tint: its lit arc and glow.
    static int tintedPixels (juce::Component& component)
    {
        // Drawn at scale 1, so the counts that the tests compare with are in the knob's own
        // pixels.
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Grey has equal channels and gives a difference of 0, so a grey arc is not
                // counted. The channels are promoted to int before the subtraction, so a reddish
                // pixel gives a negative number and does not wrap round.
                if (p.getAlpha() > 40 && p.getGreen() - p.getRed() > 30)
                    ++count;
            }
        return count;
    }

    // Must stay declared before the panel, which is built from a reference to it: members are
    // built in this order and destroyed in reverse.
    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();
    VaelUI::GrainsPanel panel { *processor };
};

TEST_F (GrainsPanelTest, KnobsInTwoRowsOfFourWithTheirHelpAndTheCrossTopRight)
{
    // The index in the table is also the knob's index, row by row. Columns are 67 px apart (10,
    // 77, 144, 211) and rows 83 px apart (32, 115).
    const struct
    {
        const char *id, *label, *helpTitle;
        juce::Rectangle<int> bounds;
    } table[] = { { "grainSize", "SIZE", "Grain Size", { 10, 32, 67, 73 } },
                  { "grainShape", "SHAPE", "Grain Shape", { 77, 32, 67, 73 } },
                  { "grainReverse", "REVERSE", "Grain Reverse", { 144, 32, 67, 73 } },
                  { "grainColour", "COLOUR", "Grain Colour", { 211, 32, 67, 73 } },
                  { "grainDrift", "DRIFT", "Grain Drift", { 10, 115, 67, 73 } },
                  { "glideSpeed", "SPEED", "Glide Speed", { 77, 115, 67, 73 } },
                  { "noteAttack", "ATTACK", "Note Attack", { 144, 115, 67, 73 } },
                  { "noteRelease", "RELEASE", "Note Release", { 211, 115, 67, 73 } } };

    // An ASSERT, because the loop below asks for knobs 0 to 7 and must not run with fewer.
    ASSERT_EQ (panel.getNumKnobs(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto& knob = panel.getKnob (i);
        EXPECT_EQ (knob.getParameter().getParameterID(), table[i].id);
        EXPECT_EQ (knob.getLabel(), table[i].label);
        EXPECT_EQ (knob.getProperties()["tovuHelpName"].toString(), table[i].helpTitle);
        // A property that was never set reads as an empty string, so a knob without help text
        // fails here.
        EXPECT_TRUE (knob.getProperties()["tovuHelpDescription"].toString().isNotEmpty()) << table[i].id;
        EXPECT_EQ (knob.getBounds(), table[i].bounds) << table[i].id;
        EXPECT_TRUE (knob.isVisible());
    }
    // On a panel 290 wide the cross ends at 264 + 16 = 280, 10 px in from the right edge and 8 px
    // down.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (264, 8, 16, 16));
    EXPECT_EQ (panel.getCloseButton().getProperties()["tovuHelpName"].toString(), "Close");
}

TEST_F (GrainsPanelTest, DragCoversTheRangeIn160PixelsOr800WithShift)
{
    // Upward movement is negative dy and raises the value: 160 / 160 gives 1.0, and with Shift 160
    // / 800 gives 0.2. From 0.5, 40 px down gives 0.5 - 0.25 = 0.25, while 400 px down would give
    // -2.0 and is held at 0.
    const struct
    {
        const char* id;
        float startNormalised, dy;
        bool fine;
        float expectedNormalised;
    } cases[] = { { "grainReverse", 0.0f, -160.0f, false, 1.0f }, { "grainReverse", 0.0f, -160.0f, true, 0.2f },
                  { "grainReverse", 0.5f, 40.0f, false, 0.25f },  { "grainReverse", 0.5f, 400.0f, false, 0.0f },
                  // Skewed ranges move evenly in the knob's own travel.
                  { "grainSize", 0.5f, -80.0f, false, 1.0f },     { "noteAttack", 0.0f, -16.0f, true, 0.02f } };

    for (const auto& c : cases)
    {
        parameter (c.id).setValueNotifyingHost (c.startNormalised);
        auto& knob = knobFor (c.id);
        // Built after the start value is set and anew for each case, so it sees the drag alone.
        GestureCounter counter (*processor);
        const juce::ModifierKeys mods { c.fine ? juce::ModifierKeys::shiftModifier : 0 };
        const juce::Point<float> from { 33.0f, 36.0f }, to { 33.0f, 36.0f + c.dy };

        knob.mouseDown (mouseEventAt (knob, from, mods));
        // The halfway event shows that movement is not added up twice. For the 40 px case, adding
        // 20 and then 40 would end at 0.5 - 60 / 160 = 0.125 instead of 0.25.
        knob.mouseDrag (dragEventAt (knob, from, (from + to) / 2.0f, mods));
        knob.mouseDrag (dragEventAt (knob, from, to, mods));
        knob.mouseUp (dragEventAt (knob, from, to, mods));

        EXPECT_NEAR (parameter (c.id).getValue(), c.expectedNormalised, kTolerance) << c.id << " " << c.dy;
        const auto counts = counter.of (c.id);
        EXPECT_EQ (counts.begins, 1) << c.id;
        EXPECT_EQ (counts.ends, 1) << c.id;
        EXPECT_EQ (counts.changesOutsideGestures, 0) << c.id;
        // Together with the count for this id, a total of one means that the drag opened no
        // gesture on another parameter.
        EXPECT_EQ (counter.totalBegins(), 1) << c.id;
    }
}

TEST_F (GrainsPanelTest, DoubleClickReturnsToTheDefaultWithoutNesting)
{
    // The start values differ from the defaults, so a reset that did nothing would be noticed.
    const struct
    {
        const char* id;
        float startPlain, defaultPlain;
    } cases[] = { { "glideSpeed", -1.5f, 1.0f }, { "noteAttack", 2.0f, 0.015f }, { "grainShape", 0.1f, 0.5f } };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.startPlain);
        auto& knob = knobFor (c.id);
        GestureCounter counter (*processor);
        for (int round = 0; round < 2; ++round)
        {
            // This is the order in which JUCE delivers a double click: both presses and releases
            // first, then mouseDoubleClick.
            knob.mouseDown (mouseEventAt (knob, { 33.0f, 36.0f }));
            knob.mouseUp (mouseEventAt (knob, { 33.0f, 36.0f }));
            knob.mouseDown (mouseEventAt (knob, { 33.0f, 36.0f }));
            knob.mouseUp (mouseEventAt (knob, { 33.0f, 36.0f }));
            knob.mouseDoubleClick (mouseEventAt (knob, { 33.0f, 36.0f }));
        }
        EXPECT_NEAR (plain (c.id), c.defaultPlain, 1.0e-4f) << c.id;
        const auto counts = counter.of (c.id);
        EXPECT_EQ (counts.begins, 5) << c.id; // four presses and one reset: the second finds it at rest
        EXPECT_EQ (counts.ends, 5) << c.id;
        // A depth of 1 means that the reset began its gesture only after the second press had
        // closed its own.
        EXPECT_EQ (counts.deepest, 1) << c.id;
        EXPECT_EQ (counts.changesOutsideGestures, 0) << c.id;
    }
}

TEST_F (GrainsPanelTest, SpeedIsLitOnlyWhileGlideIsOnButAlwaysTurns)
{
    auto& speed = knobFor ("glideSpeed");
    // Away from its default of 1.0, so that there is an arc to draw; at the default the grey check
    // below would pass without showing anything.
    setPlain ("glideSpeed", -1.0f);

    setPlain ("glide", 0.0f);
    EXPECT_FALSE (speed.isLit());
    EXPECT_EQ (tintedPixels (speed), 0); // its arc is drawn, but grey

    setPlain ("glide", 1.0f);
    EXPECT_TRUE (speed.isLit());
    EXPECT_GT (tintedPixels (speed), 40);

    // No other knob may have a condition, so GLIDE can grey out SPEED alone.
    for (int i = 0; i < panel.getNumKnobs(); ++i)
        if (&panel.getKnob (i) != &speed)
            EXPECT_EQ (panel.getKnob (i).enabledWhen, nullptr) << i;

    setPlain ("glide", 0.0f);
    // Unlit must not mean locked: 40 px down is 40 / 160, a quarter of the travel, and takes SPEED
    // from -1 to -2 with GLIDE off.
    speed.mouseDown (mouseEventAt (speed, { 33.0f, 36.0f }));
    speed.mouseDrag (dragEventAt (speed, { 33.0f, 36.0f }, { 33.0f, 76.0f }));
    speed.mouseUp (dragEventAt (speed, { 33.0f, 36.0f }, { 33.0f, 76.0f }));
    EXPECT_NEAR (plain ("glideSpeed"), -2.0f, 1.0e-4f);
}

TEST_F (GrainsPanelTest, ArcStartsAtTheDefault)
{
    // SHAPE rests in the middle of its range: there its arc is empty, and it grows either way from there.
    auto& shape = knobFor ("grainShape");
    // Relies on the fresh processor holding its defaults. A count of zero also shows that nothing
    // else in the knob passes for green, so the counts below come from the arc and its glow.
    EXPECT_EQ (tintedPixels (shape), 0);
    setPlain ("grainShape", 0.8f);
    EXPECT_GT (tintedPixels (shape), 20);
    setPlain ("grainShape", 0.2f);
    EXPECT_GT (tintedPixels (shape), 20);

    // REVERSE rests at its start.
    auto& reverse = knobFor ("grainReverse");
    EXPECT_EQ (tintedPixels (reverse), 0);
    setPlain ("grainReverse", 0.5f);
    EXPECT_GT (tintedPixels (reverse), 20);
}

TEST_F (GrainsPanelTest, CrossClicksOnlyWithoutADragAndKeepsTheSettings)
{
    auto& cross = panel.getCloseButton();
    int clicks = 0;
    // Hides the panel as well as counting, so the test can check that closing leaves the
    // parameters alone.
    cross.onClick = [&] { ++clicks; panel.setVisible (false); };
    setPlain ("grainDrift", 0.7f);
    const auto before = processor->getParameters()[0]->getValue();

    // The drag ends at (30, 40), outside the 16 x 16 cross, so its release must not count as a
    // click.
    cross.mouseDown (mouseEventAt (cross, { 8.0f, 8.0f }));
    cross.mouseDrag (dragEventAt (cross, { 8.0f, 8.0f }, { 30.0f, 40.0f }));
    cross.mouseUp (dragEventAt (cross, { 8.0f, 8.0f }, { 30.0f, 40.0f }));
    EXPECT_EQ (clicks, 0);

    cross.mouseDown (mouseEventAt (cross, { 8.0f, 8.0f }));
    cross.mouseUp (mouseEventAt (cross, { 8.0f, 8.0f }));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_NEAR (plain ("grainDrift"), 0.7f, kTolerance);
    // Compared exactly, since closing should not write to the parameter at all.
    EXPECT_EQ (processor->getParameters()[0]->getValue(), before);

    cross.onClick = nullptr; // an empty handler is skipped
    // Nothing is asserted afterwards: getting past this call without an exception or a crash is
    // the check.
    cross.mouseUp (mouseEventAt (cross, { 8.0f, 8.0f }));
}

TEST_F (GrainsPanelTest, SavedWithGlideOffAtScaleOneAndTwo)
{
    // Some knobs away from rest, so their arcs show; SPEED away from rest too, but greyed with GLIDE off.
    setPlain ("grainSize", 1.8f);
    setPlain ("grainShape", 0.3f);
    setPlain ("grainReverse", 0.35f);
    setPlain ("glideSpeed", -0.5f);
    setPlain ("noteRelease", 2.0f);
    setPlain ("glide", 0.0f);

    juce::Component backdrop;
    // The panel's 290 x 196 plus a margin of 20 px on each side.
    backdrop.setSize (330, 236);
    backdrop.setOpaque (true);
    backdrop.addAndMakeVisible (panel);
    panel.setTopLeftPosition (20, 20);
    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (VaelUI::Colours::background); }
    } background;
    background.setBounds (backdrop.getLocalBounds());
    backdrop.addAndMakeVisible (background);
    // Children added later are drawn on top, so without this the background would cover the panel.
    background.toBack();

    for (const auto scale : { 1, 2 })
    {
        const auto image = testing_support::snapshotAt (backdrop, (float) scale);
        // The test checks only that the picture was written; its look is left to a person.
        EXPECT_TRUE (testing_support::saveArtifact (image, "grains-panel-glide-off@" + juce::String (scale) + "x.png")
                         .existsAsFile());
    }
}
} // namespace
