// The big knobs, the switches, the lock, bypass and output controls, driven with the mouse as a user would.
#include "editor/controls/BigKnob.h"
#include "editor/controls/BigSwitch.h"
#include "editor/controls/BypassButton.h"
#include "editor/controls/Drawing.h"
#include "editor/controls/LockButton.h"
#include "editor/controls/OutputKnob.h"
#include "editor/controls/RandomButton.h"
#include "editor/controls/UndoButton.h"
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

// Allowed error for values on the normalised scale from 0 to 1; checks in a parameter's own unit
// use wider limits.
constexpr float kTolerance = 1.0e-5f;
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

// Calls the controls' mouse handlers directly with made-up events, so no window or message loop is
// involved. What the tests observe is the parameter's value and the gestures the processor
// reports.
class KnobsAndSwitches : public ::testing::Test
{
protected:
    // Takes a value from 0 to 1 and opens no gesture. Tests that count changes therefore call this
    // before they create their GestureCounter.
    void setNormalised (const char* id, float value) { parameter (id).setValueNotifyingHost (value); }
    // Takes the value in the parameter's own unit, such as -12 for "output", and lets the
    // parameter's range convert it.
    void setPlain (const char* id, float value)
    {
        setNormalised (id, parameter (id).convertTo0to1 (value));
    }
    // The id must belong to an existing parameter: getParameter returns null for an unknown one,
    // and the result is dereferenced here.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }

    // Every begin had its end and none opened inside another.
    static bool balanced (const GestureCounter::Counts& c)
    {
        // Equal counts alone would also hold for one gesture nested inside another, so the deepest
        // level is checked too. A parameter that was never touched passes with zeros.
        return c.begins == c.ends && c.depth == 0 && c.deepest <= 1;
    }

    // A press at `from`, a few moves on the way, and the release at `to`.
    static void drag (juce::Component& control, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys modifiers = {})
    {
        control.mouseDown (mouseEventAt (control, from, modifiers));
        // Each event carries the press position and the whole way travelled so far, as JUCE
        // reports drags. For a drag of -100 the moves sit at -25, -50, -75 and -100. The last step
        // must be 1, so that the control has seen the end point before the release.
        for (const auto step : { 0.25f, 0.5f, 0.75f, 1.0f })
            control.mouseDrag (dragEventAt (control, from, from + (to - from) * step, modifiers));
        control.mouseUp (dragEventAt (control, from, to, modifiers));
    }

    // Two quick clicks as JUCE 7 delivers them: the double click comes after the second release.
    static void doubleClick (juce::Component& control, juce::Point<float> at)
    {
        // Both presses are released before the double click arrives, so a gesture opened by a
        // press has to be closed by then.
        control.mouseDown (mouseEventAt (control, at));
        control.mouseUp (mouseEventAt (control, at));
        control.mouseDown (mouseEventAt (control, at));
        control.mouseUp (mouseEventAt (control, at));
        control.mouseDoubleClick (mouseEventAt (control, at));
    }

    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();
};

// The value moves by dy / 200, or dy / 1000 with shift, upwards being positive. From 0.5, 40 px
// down gives 0.5 - 0.2 = 0.3 and 100 px up with shift gives 0.5 + 0.1 = 0.6. Longer drags stop at
// 0 or 1, and 0.4 px, worth 0.002, leaves the value where it was.
TEST_F (KnobsAndSwitches, BigKnobDragCoversTheRangeIn200PixelsOr1000WithShift)
{
    const struct
    {
        float dy;
        bool fine;
        float expected;
    } cases[] = { { -100.0f, false, 1.0f }, { 40.0f, false, 0.3f },   { -100.0f, true, 0.6f },
                  { 300.0f, false, 0.0f },  { -1000.0f, true, 1.0f }, { 0.4f, false, 0.5f } };

    for (const auto& c : cases)
    {
        // Set anew for each case, since the processor is shared and the previous drag has moved
        // the value.
        setNormalised ("glitter", 0.5f);
        VaelUI::BigKnob knob (processor->parameters, "glitter", "GLITTER", "sparkle and glints");
        knob.setSize (74, 136);
        GestureCounter counter (*processor);

        drag (knob, { 37.0f, 42.0f }, { 37.0f, 42.0f + c.dy }, c.fine ? shift : juce::ModifierKeys());

        EXPECT_NEAR (parameter ("glitter").getValue(), c.expected, kTolerance) << c.dy << (c.fine ? " fine" : "");
        // Four moves still make a single gesture, opened even when the value ends where it began.
        EXPECT_EQ (counter.of ("glitter").begins, 1) << c.dy;
        EXPECT_TRUE (balanced (counter.of ("glitter"))) << c.dy;
        EXPECT_EQ (counter.of ("glitter").changesOutsideGestures, 0) << c.dy;
    }
}

// The end points lie outside the control, which is only 36 px high, and the drag must go on
// counting there. Half the range turns -12 into 6 dB.
TEST_F (KnobsAndSwitches, OutputKnobDragsByTheSameRule)
{
    setPlain ("output", -12.0f);
    VaelUI::OutputKnob knob (processor->parameters);
    knob.setSize (168, 36);
    GestureCounter counter (*processor);

    // 100 px up cover half of the 36 dB range.
    drag (knob, { 76.0f, 18.0f }, { 76.0f, -82.0f });
    EXPECT_NEAR (parameter ("output").convertFrom0to1 (parameter ("output").getValue()), 6.0f, 1.0e-3f);

    // Starts from the 6 dB the first drag left. With shift, 100 px cover a tenth of the 36 dB,
    // which is 3.6.
    drag (knob, { 76.0f, 18.0f }, { 76.0f, 118.0f }, shift);
    EXPECT_NEAR (parameter ("output").convertFrom0to1 (parameter ("output").getValue()), 6.0f - 3.6f, 1.0e-3f);
    EXPECT_EQ (counter.of ("output").begins, 2);
    EXPECT_TRUE (balanced (counter.of ("output")));
}

// Seven intervals span 200 px, so one step takes about 28.6 px. 20 px up is 0.1 of the range, or
// 0.7 of a step: 3.7 rounds to 4. 10 px up gives 3.35 and stays at 3, and 60 px down gives 0.9,
// which rounds to 1. The moves must add up unrounded: each 5 px move of the 20 px drag is worth
// 0.175 of a step, and rounding after each one would never leave step 3.
TEST_F (KnobsAndSwitches, KnobOnASteppedParameterOnlyEverLandsOnSteps)
{
    // "echoTime" has eight steps, 0 to 7; it starts at 3.
    const struct
    {
        float dy;
        int expectedStep;
        bool moved;
    } cases[] = { { -10.0f, 3, false }, { -20.0f, 4, true }, { -400.0f, 7, true }, { 60.0f, 1, true } };

    for (const auto& c : cases)
    {
        setPlain ("echoTime", 3.0f);
        VaelUI::BigKnob knob (processor->parameters, "echoTime", "TIME", {});
        knob.setSize (74, 136);
        GestureCounter counter (*processor);

        drag (knob, { 37.0f, 42.0f }, { 37.0f, 42.0f + c.dy });

        const auto value = parameter ("echoTime").getValue();
        // Multiplying the normalised value by 7 gives back the step number.
        EXPECT_NEAR (value * 7.0f, (float) c.expectedStep, kTolerance) << c.dy;
        // A drag that ends on its starting step must not report a change, although the press has
        // opened its gesture.
        EXPECT_EQ (counter.of ("echoTime").changes > 0, c.moved) << c.dy;
        EXPECT_EQ (counter.of ("echoTime").begins, 1) << c.dy;
        EXPECT_TRUE (balanced (counter.of ("echoTime"))) << c.dy;
    }
}

// A press on the subtitle line belongs to its handler for as long as the mouse is down. The drag
// here runs 100 px up across the knob, which would otherwise raise "bloom" from 0.6 to 1.
TEST_F (KnobsAndSwitches, SubtitlePressOnlyCallsBack)
{
    setNormalised ("bloom", 0.6f);
    VaelUI::BigKnob knob (processor->parameters, "bloom", "BLOOM", "size and tail");
    knob.large = true;
    knob.setSize (103, 136);
    int menuCalls = 0;
    knob.onSubtitleClick = [&menuCalls] { ++menuCalls; };
    GestureCounter counter (*processor);

    drag (knob, { 51.0f, 124.0f }, { 51.0f, 24.0f });
    EXPECT_EQ (menuCalls, 1);
    EXPECT_EQ (counter.totalBegins() + counter.totalEnds() + counter.totalChanges(), 0);
    EXPECT_FLOAT_EQ (parameter ("bloom").getValue(), 0.6f);

    // A second quick click there is another menu click, not a reset.
    setNormalised ("bloom", 0.9f);
    // The two presses add two calls to the one before, making 3, and the double click event itself
    // must be ignored there.
    doubleClick (knob, { 51.0f, 124.0f });
    EXPECT_EQ (menuCalls, 3);
    EXPECT_FLOAT_EQ (parameter ("bloom").getValue(), 0.9f);
    EXPECT_EQ (counter.of ("bloom").begins, 0);

    // Just above the subtitle line the knob turns as usual.
    drag (knob, { 51.0f, 113.0f }, { 51.0f, 93.0f });
    // 20 px up adds 0.1 to the 0.9 set above, and the menu count stays at 3.
    EXPECT_EQ (menuCalls, 3);
    EXPECT_EQ (counter.of ("bloom").begins, 1);
    EXPECT_NEAR (parameter ("bloom").getValue(), 1.0f, kTolerance);

    // Without a handler the subtitle line is part of the knob.
    knob.onSubtitleClick = nullptr;
    // The same spot now turns the knob: 40 px down takes 0.2 from 1.0.
    drag (knob, { 51.0f, 124.0f }, { 51.0f, 164.0f });
    EXPECT_EQ (counter.of ("bloom").begins, 2);
    EXPECT_NEAR (parameter ("bloom").getValue(), 0.8f, kTolerance);
    EXPECT_TRUE (balanced (counter.of ("bloom")));
}

// A reset that opened its gesture while a press was still holding one would nest the two. The
// start values differ from the resting ones, so the reset has something to write, while the
// presses themselves do not move the mouse.
TEST_F (KnobsAndSwitches, DoubleClickNeverNestsGesturesAndEndsAtTheReset)
{
    VaelUI::BigKnob glitter (processor->parameters, "glitter", "GLITTER", {});
    VaelUI::BigKnob tone (processor->parameters, "tone", "TONE", {});
    VaelUI::BigKnob echoTime (processor->parameters, "echoTime", "TIME", {});
    VaelUI::OutputKnob output (processor->parameters);
    const struct
    {
        juce::Component& control;
        const char* id;
        float startPlain, expectedPlain;
    } cases[] = { { glitter, "glitter", 0.9f, 0.6f },
                  { tone, "tone", -0.7f, 0.0f },
                  { echoTime, "echoTime", 6.0f, 3.0f },
                  { output, "output", -12.0f, 0.0f } };

    for (const auto& c : cases)
    {
        c.control.setSize (74, 136);
        setPlain (c.id, c.startPlain);
        GestureCounter counter (*processor);

        doubleClick (c.control, { 30.0f, 30.0f });

        EXPECT_NEAR (parameter (c.id).convertFrom0to1 (parameter (c.id).getValue()), c.expectedPlain, 1.0e-4f) << c.id;
        EXPECT_EQ (counter.of (c.id).begins, 3) << c.id; // two presses and the reset
        EXPECT_EQ (counter.of (c.id).deepest, 1) << c.id;
        EXPECT_TRUE (balanced (counter.of (c.id))) << c.id;
        EXPECT_EQ (counter.of (c.id).changesOutsideGestures, 0) << c.id;

        // Already at rest: the reset has nothing to write and starts no gesture.
        doubleClick (c.control, { 30.0f, 30.0f });
        // The count goes from 3 to 5: the two presses open gestures as before, and the reset adds
        // none.
        EXPECT_EQ (counter.of (c.id).begins, 5) << c.id;
        EXPECT_TRUE (balanced (counter.of (c.id))) << c.id;
    }
}

TEST_F (KnobsAndSwitches, OutputResetIsZeroDecibelsEvenWhenTheDefaultIsNot)
{
    // The reset aims at unity gain itself, not at whatever the layout's default is: "glideSpeed" rests at 1,
    // yet an output knob on it still returns to 0.
    const struct
    {
        const char* id;
        float startPlain;
    } cases[] = { { "output", 12.0f }, { "glideSpeed", -1.5f } };

    for (const auto& c : cases)
    {
        VaelUI::OutputKnob output (processor->parameters, c.id);
        output.setSize (168, 36);
        setPlain (c.id, c.startPlain);
        GestureCounter counter (*processor);
        // Only the double click event is sent, without the presses, so the one gesture counted
        // below is the reset's own.
        output.mouseDoubleClick (mouseEventAt (output, { 76.0f, 18.0f }));
        EXPECT_NEAR (parameter (c.id).convertFrom0to1 (parameter (c.id).getValue()), 0.0f, 1.0e-4f) << c.id;
        EXPECT_EQ (counter.of (c.id).begins, 1) << c.id;
        EXPECT_TRUE (balanced (counter.of (c.id))) << c.id;
    }
}

// Three presses must read on, off, on, so a control that flipped on the release as well would end
// each click where it started.
TEST_F (KnobsAndSwitches, SwitchesFlipInOneGesturePerPress)
{
    auto freeze = VaelUI::makeFreezeSwitch (processor->parameters, {});
    VaelUI::LockButton lock (processor->parameters);
    VaelUI::BypassButton bypass (processor->parameters);
    const struct
    {
        juce::Component& control;
        const char* id;
    } cases[] = { { *freeze, "freeze" }, { lock, "mixLock" }, { bypass, "bypass" } };

    for (const auto& c : cases)
    {
        c.control.setSize (100, 100);
        GestureCounter counter (*processor);
        // The expected sequence holds only from the off position. The cases use different
        // parameters, so one does not disturb the next.
        ASSERT_EQ (parameter (c.id).getValue(), 0.0f) << c.id;

        for (const auto expected : { 1.0f, 0.0f, 1.0f })
        {
            c.control.mouseDown (mouseEventAt (c.control, { 50.0f, 50.0f }));
            c.control.mouseUp (mouseEventAt (c.control, { 50.0f, 50.0f }));
            EXPECT_EQ (parameter (c.id).getValue(), expected) << c.id;
        }
        EXPECT_EQ (counter.of (c.id).begins, 3) << c.id;
        // One change for each click, so the release writes nothing further.
        EXPECT_EQ (counter.of (c.id).changes, 3) << c.id;
        EXPECT_TRUE (balanced (counter.of (c.id))) << c.id;
    }
    EXPECT_EQ (freeze->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (KnobsAndSwitches, ParameterNamesEveryStandardControl)
{
    auto freeze = VaelUI::makeFreezeSwitch (processor->parameters, {});
    EXPECT_EQ (freeze->getParameter().getParameterID(), "freeze");
    // The temporary control lives until the end of the statement, long enough to compare the ID
    // inside it.
    EXPECT_EQ (VaelUI::LockButton (processor->parameters).getParameter().getParameterID(), "mixLock");
    EXPECT_EQ (VaelUI::BypassButton (processor->parameters).getParameter().getParameterID(), "bypass");
    EXPECT_EQ (VaelUI::OutputKnob (processor->parameters).getParameter().getParameterID(), "output");
}

// Paints the whole component at scale 1, one pixel for each logical one, without needing it on
// screen.
juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Walks the extent of the first image only, so both must have the same size. It stops at the first
// difference.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Both buttons are disabled in the same way, but only UNDO may look different afterwards. RANDOM
// keeps its face even then.
TEST (HeaderPills, UndoGreysOutWhenDisabledAndRandomNever)
{
    VaelUI::UndoButton undo;
    VaelUI::RandomButton random;
    EXPECT_EQ (undo.getName(), "Undo");
    EXPECT_EQ (random.getName(), "Randomise");
    // The list's type is spelled out because the two pointers have different classes and no common
    // type would be deduced from them.
    for (auto* button : std::initializer_list<juce::Button*> { &undo, &random })
        button->setSize (92, 26);

    // Taken before the buttons are disabled, as the reference for both comparisons.
    const auto undoEnabled = snapshotOf (undo), randomEnabled = snapshotOf (random);
    undo.setEnabled (false);
    random.setEnabled (false);
    EXPECT_FALSE (samePixels (snapshotOf (undo), undoEnabled));
    EXPECT_TRUE (samePixels (snapshotOf (random), randomEnabled));
}

// The part of a snapshot from the subtitle line down, as one string of bytes to compare.
juce::MemoryBlock subtitleBand (VaelUI::BigKnob& knob)
{
    // Row 114 is where the subtitle line starts, so 22 of the knob's 136 rows are compared. The
    // title and the knob's face above stay out of it.
    const auto image = knob.createComponentSnapshot ({ 0, 114, knob.getWidth(), knob.getHeight() - 114 }, true, 1.0f);
    juce::MemoryBlock pixels;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto argb = image.getPixelAt (x, y).getARGB();
            // Appends four bytes for each pixel, row by row, so blocks of equal size match exactly
            // when the pixels do.
            pixels.append (&argb, sizeof (argb));
        }
    return pixels;
}

// The constructor already receives a subtitle, yet the band must look the same as with an empty
// one while no handler is set.
TEST_F (KnobsAndSwitches, SubtitleShowsOnlyWithItsHandler)
{
    VaelUI::BigKnob knob (processor->parameters, "bloom", "BLOOM", "size and tail");
    knob.setSize (103, 136);
    const auto bare = subtitleBand (knob);

    knob.setSubtitle ({});
    EXPECT_EQ (subtitleBand (knob), bare);

    knob.setSubtitle ("size and tail");
    // The handler is never called here; its presence alone makes the subtitle appear. Each
    // snapshot paints afresh, so no repaint has to be requested.
    knob.onSubtitleClick = [] {};
    EXPECT_NE (subtitleBand (knob), bare);
}

// The controls row with the header's pills, as a person sees it.
class ControlsRow : public juce::Component
{
public:
    // Lays the controls out at fixed positions and ties them to the given processor, which must
    // outlive the row because the controls keep working on its parameters.
    explicit ControlsRow (VaelProcessor& processor)
        : freeze (VaelUI::makeFreezeSwitch (processor.parameters, snowflake())), lock (processor.parameters),
          bypass (processor.parameters), output (processor.parameters)
    {
        const struct
        {
            const char *id, *label, *subtitle;
        } table[] = { { "glitter", "GLITTER", "sparkle and glints" }, { "swirl", "SWIRL", "drift and movement" },
                      { "bloom", "BLOOM", "Normal tail" },           { "massive", "MASSIVE", "wide and deep" },
                      { "mix", "MIX", "dry to all vael" },           { "duck", "DUCK", "dips while you play" },
                      { "tone", "TONE", "dark to bright" } };
        // One x for each row of the table, in the same order. The knobs stand edge to edge: 22 +
        // 74 = 96, and the wide third one makes 170 + 103 = 273. A row added to the table needs
        // its x here as well.
        const int xs[] = { 22, 96, 170, 273, 347, 421, 495 };
        for (size_t i = 0; i < std::size (table); ++i)
        {
            // emplace_back returns the new unique_ptr. Because the vector holds pointers, its
            // growth does not move knobs that are already children of this component.
            auto& knob = *knobs.emplace_back (std::make_unique<VaelUI::BigKnob> (processor.parameters, table[i].id,
                                                                                 table[i].label, table[i].subtitle));
            // Index 2 is "bloom" and index 6 is "tone", so these flags depend on the table's
            // order.
            knob.large = i == 2;
            knob.bipolar = i == 6;
            if (knob.large)
                knob.onSubtitleClick = [] {};
            knob.setBounds (xs[i], 84, knob.large ? 103 : 74, 136);
            addAndMakeVisible (knob);
        }
        // The lock overlaps the knobs for "mix", which ends at x 421, and "duck", which starts
        // there. It is added after them below, which puts it in front for both painting and the
        // mouse.
        lock.setBounds (410, 86, 20, 20);
        freeze->setBounds (582, 72, 130, 160);
        random.setBounds (16, 18, 92, 26);
        bypass.setBounds (300, 18, 108, 26);
        undo.setBounds (416, 18, 78, 26);
        output.setBounds (508, 13, 168, 36);
        undo.setEnabled (false);
        for (auto* c : std::initializer_list<juce::Component*> { &lock, freeze.get(), &random, &bypass, &undo, &output })
            addAndMakeVisible (c);
        // The switch ends at 582 + 130 = 712, and 16 more leave the same margin as on the left.
        setSize (728, 244);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (VaelUI::Colours::background);
        // A component paints itself before its children, so the panel ends up behind the knobs.
        VaelUI::drawPanel (g, { 16.0f, 72.0f, 558.0f, 160.0f }, 6.0f);
    }

private:
    // Three spokes with a chevron at each end, as on the FREEZE button.
    static juce::Path snowflake()
    {
        juce::Path path;
        for (int i = 0; i < 3; ++i)
        {
            // Steps of 60 degrees. Each spoke runs through the centre to both sides, so three are
            // enough for six arms.
            const auto a = (float) i * juce::MathConstants<float>::pi / 3.0f;
            // u points along the spoke and v at right angles to it. For the first spoke u is (0,
            // -1), straight up on screen, and v is (1, 0).
            const juce::Point<float> u { std::sin (a), -std::cos (a) }, v { std::cos (a), std::sin (a) };
            path.startNewSubPath (u * -10.0f);
            path.lineTo (u * 10.0f);
            for (const auto k : { -1.0f, 1.0f })
            {
                // k picks the end of the spoke and p is the chevron's tip, 7 units from the
                // centre. For the first spoke with k = 1 the tip is (0, -7), and the arms open
                // outwards to (2.5, -9.5) and (-2.5, -9.5).
                const auto p = u * (7.0f * k);
                path.startNewSubPath (p + u * (2.5f * k) + v * 2.5f);
                path.lineTo (p);
                path.lineTo (p + u * (2.5f * k) - v * 2.5f);
            }
        }
        return path;
    }

    // Members are destroyed before the Component base, so each child can still take itself off its
    // parent.
    std::vector<std::unique_ptr<VaelUI::BigKnob>> knobs;
    std::unique_ptr<VaelUI::BigSwitch> freeze;
    VaelUI::LockButton lock;
    VaelUI::RandomButton random;
    VaelUI::BypassButton bypass;
    VaelUI::UndoButton undo;
    VaelUI::OutputKnob output;
};

TEST_F (KnobsAndSwitches, ControlsRowSavedAtScaleOneAndTwo)
{
    ControlsRow row (*processor);
    // The resting state has to come first, because the "on" pass changes the shared processor and
    // nothing sets it back.
    for (const auto& [name, setOn] : { std::pair { "rest", false }, std::pair { "on", true } })
    {
        if (setOn)
        {
            for (const auto* id : { "freeze", "mixLock", "bypass" })
                setNormalised (id, 1.0f);
            // Moves the two-sided "tone" to the negative side of its centre, so that the picture
            // shows an arc running backwards.
            setPlain ("tone", -0.35f);
            setPlain ("output", -6.5f);
            setPlain ("mix", 1.0f);
        }
        for (const auto scale : { 1, 2 })
        {
            const auto image = testing_support::snapshotAt (row, (float) scale);
            EXPECT_EQ (image.getWidth(), row.getWidth() * scale);
            EXPECT_TRUE (testing_support::saveArtifact (image, juce::String ("controls-row-") + name + "@"
                                                                   + juce::String (scale) + "x.png")
                             .existsAsFile());
        }
    }
}
} // namespace
