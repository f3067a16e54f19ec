// The pedal view driven as a user would: knobs, toggles, footswitches, the name plate, repaints and paint reports.
#include "editor/pedal/PedalView.h"
#include "processor/VaelProcessor.h"

#include "VaelBinaryData.h"

#include "AllocationCounter.h"
#include "Artifacts.h"
#include "ComponentEvents.h"
#include "GestureCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using testing_support::dragEventAt;
using testing_support::GestureCounter;
using testing_support::mouseEventAt;
using VaelUI::PedalToggle;
using VaelUI::PedalView;

constexpr float kTolerance = 1.0e-5f;

// Records every area the view asks to repaint (JUCE hands it to a component's cached image first).
struct RepaintRecorder : juce::CachedComponentImage
{
    // Kept in the order they arrive and with repeats, so a test can compare the whole sequence. A
    // child's repaint passes up through its parent, so it lands here in the view's coordinates.
    std::vector<juce::Rectangle<int>> areas;
    // Kept apart from the areas because a repaint of the whole component arrives without a
    // rectangle. Tests check it so that such a repaint cannot go unnoticed beside an empty list.
    bool whole = false;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return true;
    }
    // Returning true lets JUCE carry on with the repaint, so recording does not change what the
    // view does.
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}
    void clear()
    {
        areas.clear();
        whole = false;
    }
};

class PedalViewTest : public ::testing::Test
{
protected:
    PedalViewTest() { view.setVisible (true); } // hit tests find only visible components

    // The id must name an existing parameter, since the pointer found is dereferenced without a
    // check.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }
    float plain (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    // Writes without opening a gesture, which balanced() would count against the view. Tests that
    // use balanced() therefore clear the counter once their set-up is written.
    void setPlain (const char* id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }
    // Sets the three moons the pedal's toggle can show; the ghost switch is left as it was.
    void setMoons (bool echo, bool shimmer, bool deep)
    {
        setPlain ("echoOn", echo ? 1.0f : 0.0f);
        setPlain ("shimmerOn", shimmer ? 1.0f : 0.0f);
        setPlain ("deepOn", deep ? 1.0f : 0.0f);
    }
    // Written under the lock that guards the snapshot. The tests follow it with view.update
    // (0.0f), which takes the note into the view without moving time on.
    void setDetectedNote (float note)
    {
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        processor->snapshotSlot.detectedNote = note;
    }

    // A click at a point given in the view's coordinates, delivered to the child there as JUCE would.
    void clickInView (juce::Point<float> at)
    {
        auto* target = view.getComponentAt (at.toInt());
        // Inside a helper a failed ASSERT leaves only the helper; the test that called it goes on.
        ASSERT_NE (target, nullptr);
        // The child expects the point in its own coordinates, so (121, 658) in the view becomes
        // (46, 46) in a footswitch placed at (75, 612).
        const auto local = target->getLocalPoint (&view, at);
        target->mouseDown (mouseEventAt (*target, local));
        target->mouseUp (mouseEventAt (*target, local));
    }

    // A negative dy is an upward drag and raises the value. The press is at the middle of the knob
    // because its corners do not take hits.
    void dragKnob (int index, float dy, juce::ModifierKeys modifiers = {})
    {
        auto& knob = view.getKnob (index);
        const auto from = knob.getLocalBounds().toFloat().getCentre();
        knob.mouseDown (mouseEventAt (knob, from, modifiers));
        // Both moves are measured from the press point, so the second replaces the first and is
        // not added to it. With dy -100 the knob goes up by 50 px and then 100 px in all, not 150.
        for (const auto step : { 0.5f, 1.0f })
            knob.mouseDrag (dragEventAt (knob, from, from.translated (0.0f, dy * step), modifiers));
        knob.mouseUp (dragEventAt (knob, from, from.translated (0.0f, dy), modifiers));
    }

    // Presses a footswitch, holds it for the given seconds on its own clock, and lets go.
    void holdFootswitch (int index, double seconds)
    {
        auto& foot = view.getFootswitch (index);
        double nowMs = 5000.0;
        // Replaces the switch's clock, so a hold of a second takes no real time and the tap limit
        // can be tested exactly.
        foot.clock = [&nowMs] { return nowMs; };
        const auto centre = foot.getLocalBounds().toFloat().getCentre();
        foot.mouseDown (mouseEventAt (foot, centre));
        // Read between press and release, so a test can tell what the press did from what letting
        // go did. It is freeze whichever switch is held.
        pressedValue = plain ("freeze");
        nowMs += seconds * 1000.0;
        foot.mouseUp (mouseEventAt (foot, centre));
    }

    // True when each gesture was closed, none was opened inside another and no value changed
    // outside one. A parameter that was never touched passes too, so tests that need a write check
    // the value or the number of gestures as well.
    static bool balanced (const GestureCounter::Counts& c)
    {
        return c.begins == c.ends && c.depth == 0 && c.deepest <= 1 && c.changesOutsideGestures == 0;
    }

    // Must come before the view and the counter, which are both built from it and are destroyed
    // before it.
    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();
    PedalView view { *processor };
    GestureCounter gestures { *processor };
    // Starts at -1, which freeze never holds, so a comparison made before any press cannot match
    // by chance.
    float pressedValue = -1.0f;
};

TEST_F (PedalViewTest, GeometryOfKnobsTogglesFootswitchesAndThePlate)
{
    const juce::Rectangle<int> knobBounds[] = { { 79, 91, 84, 84 },  { 188, 91, 84, 84 },  { 297, 91, 84, 84 },
                                                { 79, 245, 84, 84 }, { 188, 245, 84, 84 }, { 297, 245, 84, 84 } };
    // The frame's integer place contains the hit area, so it is what a knob repaints.
    const juce::Rectangle<int> knobAreas[] = { { 60, 74, 153, 157 },  { 170, 74, 152, 157 },  { 279, 74, 152, 157 },
                                               { 60, 228, 153, 156 }, { 170, 228, 152, 156 }, { 279, 228, 152, 156 } };
    // The artwork is drawn at half size, so a knob frame of 303 by 312 pixels covers 151.5 by 156.
    // Rounded outwards to whole pixels that becomes 152 or 153 wide and 156 or 157 high, depending
    // on where it starts.
    for (int i = 0; i < PedalView::kKnobs; ++i)
    {
        EXPECT_EQ (view.getKnob (i).getBounds(), knobBounds[i]) << "knob " << i;
        EXPECT_EQ (PedalView::knobArea (i), knobAreas[i]) << "knob " << i;
    }
    // Neighbouring boxes overlap: the first ends at x 216 and the second starts at 191. Which
    // toggle takes a click in between is left to hit testing.
    const juce::Rectangle<int> toggleBounds[] = { { 81, 383, 135, 115 }, { 191, 383, 135, 115 }, { 300, 383, 135, 115 } };
    for (int t = 0; t < PedalView::kToggles; ++t)
        EXPECT_EQ (view.getToggle (t).getBounds(), toggleBounds[t]) << "toggle " << t;
    EXPECT_EQ (view.getFootswitch (0).getBounds(), juce::Rectangle<int> (75, 612, 92, 92));
    EXPECT_EQ (view.getFootswitch (1).getBounds(), juce::Rectangle<int> (293, 612, 92, 92));
    EXPECT_EQ (view.getNameArea().getBounds(), juce::Rectangle<int> (74, 500, 311, 52));

    // Round hit areas: the corners of a knob's or a footswitch's box miss it.
    EXPECT_TRUE (view.getKnob (0).hitTest (42, 42));
    // From the centre at (42, 42) this corner point is about 55 px away, well outside a radius of
    // 42.
    EXPECT_FALSE (view.getKnob (0).hitTest (3, 3));
    EXPECT_TRUE (view.getFootswitch (0).hitTest (46, 46));
    EXPECT_FALSE (view.getFootswitch (0).hitTest (88, 88));
    // Clicks on the plate reach the view itself.
    EXPECT_EQ (view.getComponentAt (200, 520), &view);
}

TEST_F (PedalViewTest, MoonToggleSwitchesItsMoonOnAndTheOthersOffAndTheKnobFollows)
{
    const struct
    {
        bool echo, shimmer, deep;
        int pedalMoon;
        int clickedLabel; // -1: a click beside the labels, which steps the toggle
        bool echoAfter, shimmerAfter, deepAfter;
        int pedalMoonAfter;
        const char* knobParameter;
    } cases[] = {
        { true, false, false, 0, 1, false, true, false, 1, "shimmer" },
        { true, true, true, 0, 2, false, false, true, 2, "deep" },
        { false, false, false, 1, 0, true, false, false, 0, "echo" },
        { false, false, true, 0, -1, true, false, false, 0, "echo" }, // shows DEEP, steps round to ECHO
        { false, false, false, 3, -1, true, false, false, 0, "echo" }, // ghost, last chosen, reads as DEEP
    };
    for (const auto& c : cases)
    {
        setMoons (c.echo, c.shimmer, c.deep);
        // The moon last chosen lives in the processor and not in a parameter, so it is set
        // directly. The click must update it along with the switches.
        processor->pedalMoon = c.pedalMoon;
        gestures.clear();
        // Label boxes are in the view's coordinates. The point (100, 480) is inside the first
        // toggle but in none of its label boxes, so it steps the lever to the next position
        // instead of picking one.
        const auto box = c.clickedLabel >= 0 ? VaelUI::PedalToggle::labelBox (0, c.clickedLabel).getCentre()
                                             : juce::Point<float> (100.0f, 480.0f);
        clickInView (box);
        EXPECT_EQ (plain ("echoOn"), c.echoAfter ? 1.0f : 0.0f);
        EXPECT_EQ (plain ("shimmerOn"), c.shimmerAfter ? 1.0f : 0.0f);
        EXPECT_EQ (plain ("deepOn"), c.deepAfter ? 1.0f : 0.0f);
        EXPECT_EQ (processor->pedalMoon, c.pedalMoonAfter);
        // The fifth knob has no parameter of its own: it is pointed at the amount of whichever
        // moon the toggle shows.
        EXPECT_EQ (view.getKnob (4).parameter(), &parameter (c.knobParameter));
        EXPECT_EQ (view.getToggle (0).getPosition(), c.pedalMoonAfter);
        for (const char* id : { "echoOn", "shimmerOn", "deepOn" })
            EXPECT_TRUE (balanced (gestures.of (id))) << id;
    }
}

TEST_F (PedalViewTest, WithNoMoonOnTheToggleAndKnobFollowTheMoonLastChosen)
{
    // In these cases a moon that is on goes before the one last chosen, and of two that are on the
    // first is shown. With all of them off, the last chosen is limited to what the toggle can
    // show: 3 reads as 2 and -4 as 0.
    const struct
    {
        bool echo, shimmer, deep;
        int pedalMoon, shown;
        const char* knobParameter;
    } cases[] = { { false, false, true, 0, 2, "deep" },    { false, false, false, 1, 1, "shimmer" },
                  { false, false, false, 3, 2, "deep" },   { false, false, false, -4, 0, "echo" },
                  { false, true, true, 0, 1, "shimmer" } };
    for (const auto& c : cases)
    {
        setMoons (c.echo, c.shimmer, c.deep);
        processor->pedalMoon = c.pedalMoon;
        // Asked without a call to update() in between, so the answers must come from the current
        // state and not from the last tick.
        EXPECT_EQ (view.selectedMoon(), c.shown);
        EXPECT_EQ (view.getToggle (0).getPosition(), c.shown);
        EXPECT_EQ (view.moonAmount(), &parameter (c.knobParameter));
    }
}

TEST_F (PedalViewTest, GrabbingTheMoonKnobSwitchesItsMoonOn)
{
    setMoons (false, false, false);
    processor->pedalMoon = 2;
    setPlain ("deep", 0.2f);
    dragKnob (4, -100.0f);
    EXPECT_EQ (plain ("deepOn"), 1.0f);
    // Compared as normalised values because a drag works on those: 100 px of 200 adds 0.5,
    // whatever range the parameter has in its own units.
    EXPECT_NEAR (parameter ("deep").getValue(), parameter ("deep").convertTo0to1 (0.2f) + 0.5f, kTolerance);
    EXPECT_EQ (gestures.of ("deepOn").begins, 1);
    EXPECT_EQ (plain ("echoOn"), 0.0f);
    EXPECT_EQ (plain ("shimmerOn"), 0.0f);

    // Already on: a second grab writes nothing to the switch.
    dragKnob (4, 0.0f);
    EXPECT_EQ (gestures.of ("deepOn").begins, 1);
}

TEST_F (PedalViewTest, NotesToggleReadsTheScaleByItsThirdAndClicksSetOrStep)
{
    // keyScale: 0 All notes, 1 Major, 2 Minor, 3 Dorian, 4 Mixolydian, 5 Harmonic minor, 6, 7 pentatonics, 8 Blues.
    const int shownForScale[] = { 1, 0, 2, 2, 0, 2, 0, 2, 2 };
    for (int scale = 0; scale < 9; ++scale)
    {
        setPlain ("keyScale", (float) scale);
        EXPECT_EQ (view.getToggle (1).getPosition(), shownForScale[scale]) << "scale " << scale;
    }

    setPlain ("keyScale", 3.0f); // Dorian: reads minor
    clickInView (VaelUI::PedalToggle::labelBox (1, 1).getCentre());
    EXPECT_EQ (plain ("keyScale"), 0.0f); // the middle label: All notes

    const juce::Point<float> beside (200.0f, 480.0f);
    // At x 200 the boxes of the first two toggles overlap, so this makes sure that the click
    // reaches the notes toggle before the steps are judged.
    ASSERT_EQ (view.getComponentAt (beside.toInt()), &view.getToggle (1));
    setPlain ("keyScale", 1.0f);
    gestures.clear();
    // Stepping moves the lever through its positions 0, 1, 2 and back to 0, which is not the order
    // of the scales. From major it writes 0, 2, 1 and then 0 again.
    for (const float expected : { 0.0f, 2.0f, 1.0f, 0.0f })
    {
        clickInView (beside);
        EXPECT_EQ (plain ("keyScale"), expected); // major -> all -> minor -> major -> all
    }
    EXPECT_TRUE (balanced (gestures.of ("keyScale")));
}

TEST_F (PedalViewTest, LabelBoxesIncludeTheirLeftAndTopEdgesAndExcludeTheRightAndBottom)
{
    // The Tail toggle starts at SHORT: a click inside ENDLESS's box picks it, a miss steps to NORMAL.
    const auto box = VaelUI::PedalToggle::labelBox (2, 2);
    const auto top = VaelUI::PedalToggle::labelBox (2, 0);
    const struct
    {
        juce::Point<float> at;
        float expected;
    } cases[] = {
        { { box.getX(), box.getCentreY() }, 2.0f },
        { { box.getCentreX(), box.getY() }, 2.0f },
        { { box.getRight(), box.getCentreY() }, 1.0f },
        { { box.getCentreX(), box.getBottom() }, 1.0f },
        { { box.getRight() - 0.01f, box.getBottom() - 0.01f }, 2.0f },
        { { top.getCentreX(), top.getBottom() }, 1.0f }, // the sliver between two boxes belongs to none
    };
    for (const auto& c : cases)
    {
        setPlain ("tail", 0.0f);
        auto& toggle = view.getToggle (2);
        // Given to the toggle directly, since clickInView finds its target from whole pixels. The
        // label is chosen on the press, so no release is needed.
        toggle.mouseDown (mouseEventAt (toggle, c.at - toggle.getBounds().getPosition().toFloat()));
        EXPECT_EQ (plain ("tail"), c.expected) << c.at.toString();
    }
}

TEST_F (PedalViewTest, FreezeLatchesOnATapAndHoldsOnlyWhileHeldForLonger)
{
    // A press on a running freeze ends it at once, and the release leaves it off however long it
    // was held. A press from off starts it; the release keeps it after 0.45 s and ends it after 1
    // s.
    const struct
    {
        bool frozen;
        double held;
        float whileHeld, afterRelease;
    } cases[] = { { false, 0.3, 1.0f, 1.0f }, { false, 1.0, 1.0f, 0.0f }, { false, 0.45, 1.0f, 1.0f },
                  { true, 0.1, 0.0f, 0.0f },  { true, 1.0, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        setPlain ("freeze", c.frozen ? 1.0f : 0.0f);
        gestures.clear();
        holdFootswitch (1, c.held);
        EXPECT_EQ (pressedValue, c.whileHeld) << c.frozen << " held " << c.held;
        EXPECT_EQ (plain ("freeze"), c.afterRelease) << c.frozen << " held " << c.held;
        EXPECT_TRUE (balanced (gestures.of ("freeze")));
        EXPECT_FALSE (view.getFootswitch (1).isPressed());
    }
}

TEST_F (PedalViewTest, BypassTogglesAndTheLeftLampIsLitWhileTheEffectIsOn)
{
    for (const float start : { 0.0f, 1.0f })
    {
        setPlain ("bypass", start);
        // The lamp shows the effect and not the parameter: it is lit at bypass 0 and dark at
        // bypass 1.
        EXPECT_EQ (view.isLampLit (0), start < 0.5f);
        gestures.clear();
        holdFootswitch (0, 0.2);
        EXPECT_EQ (plain ("bypass"), 1.0f - start);
        EXPECT_EQ (gestures.of ("bypass").begins, 1);
        EXPECT_TRUE (balanced (gestures.of ("bypass")));
        EXPECT_EQ (view.isLampLit (0), start >= 0.5f);
    }
    setPlain ("freeze", 1.0f);
    EXPECT_TRUE (view.isLampLit (1));
    setPlain ("freeze", 0.0f);
    EXPECT_FALSE (view.isLampLit (1));
}

TEST_F (PedalViewTest, ThePlateSetsTheKeyToTheNotePlayingAndBothLampsBlink)
{
    // The note is rounded to a whole semitone and then reduced to its place in the octave: 59.6
    // becomes 60 and gives 0, and 127 gives 127 - 120 = 7.
    const struct
    {
        float note;
        int root;
    } cases[] = { { 64.0f, 4 }, { 59.6f, 0 }, { 0.3f, 0 }, { 127.0f, 7 } };
    for (const auto& c : cases)
    {
        setPlain ("keyAuto", 1.0f);
        // Root 9 is none of the expected results, so each case has to write a new one.
        setPlain ("keyRoot", 9.0f);
        setPlain ("bypass", 0.0f);
        setPlain ("freeze", 0.0f);
        setDetectedNote (c.note);
        view.update (0.0f);
        gestures.clear();

        view.mouseDown (mouseEventAt (view, { 230.0f, 526.0f }));
        EXPECT_EQ (plain ("keyAuto"), 0.0f);
        EXPECT_EQ (plain ("keyRoot"), (float) c.root) << c.note;
        EXPECT_TRUE (balanced (gestures.of ("keyAuto")));
        EXPECT_EQ (gestures.of ("keyRoot").begins, 1);
        EXPECT_NEAR (view.getFlashSeconds(), 0.8f, kTolerance);

        // On for the first 0.2 s of every 0.4 s from the click, both together; then back to their states.
        for (const auto& step : { std::pair { 0.05f, true }, { 0.2f, false }, { 0.2f, true }, { 0.2f, false } })
        {
            // Time since the click runs 0.05, 0.25, 0.45, 0.65, which falls in the lit, dark, lit
            // and dark parts of the blink.
            view.update (step.first);
            EXPECT_EQ (view.isLampLit (0), step.second);
            EXPECT_EQ (view.isLampLit (1), step.second);
        }
        // Reaches 0.85 s, past the 0.8 s of the flash, so the time left must stop at exactly 0
        // rather than go below it. The lamps then show bypass and freeze again, which differ here.
        view.update (0.2f);
        EXPECT_EQ (view.getFlashSeconds(), 0.0f);
        EXPECT_TRUE (view.isLampLit (0));
        EXPECT_FALSE (view.isLampLit (1));
    }
}

TEST_F (PedalViewTest, ThePlateDoesNothingWithoutANoteOrOutsideItsEdges)
{
    setPlain ("keyAuto", 1.0f);
    setDetectedNote (-1.0f);
    view.update (0.0f);
    gestures.clear();
    view.mouseDown (mouseEventAt (view, { 230.0f, 526.0f }));
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (view.getFlashSeconds(), 0.0f);

    setDetectedNote (64.0f);
    view.update (0.0f);
    // A note is present now, so only the position can stop these clicks. The plate's real edges
    // lie between whole pixels: 74.4 misses on the left while 74.5, used below, hits.
    for (const auto at : { juce::Point<float> (74.4f, 526.0f), { 385.5f, 526.0f }, { 230.0f, 500.4f }, { 230.0f, 552.5f } })
        view.mouseDown (mouseEventAt (view, at));
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (view.getFlashSeconds(), 0.0f);

    // Already in that key: nothing is written, but the lamps still answer the click.
    setPlain ("keyAuto", 0.0f);
    // Root 4 is the note 64 already detected, so neither key parameter has anything to change.
    setPlain ("keyRoot", 4.0f);
    gestures.clear();
    view.mouseDown (mouseEventAt (view, { 74.5f, 500.5f }));
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_NEAR (view.getFlashSeconds(), 0.8f, kTolerance);
}

TEST_F (PedalViewTest, KnobDragsDivideInFloatOverTwoHundredPixelsOrAThousandWithShift)
{
    // 100 px up adds 0.5 over 200 px, or 0.1 over 1000 with shift held. The last two cases would
    // run to -0.3 and 2.2 and stop at the ends of the range.
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    const struct
    {
        float dy;
        bool fine;
        float expected;
    } cases[] = { { -100.0f, false, 0.7f }, { -100.0f, true, 0.3f }, { -1.0f, false, 0.205f },
                  { -3.0f, true, 0.203f },  { 100.0f, false, 0.0f }, { -400.0f, false, 1.0f } };
    for (const auto& c : cases)
    {
        parameter ("glitter").setValueNotifyingHost (0.2f);
        gestures.clear();
        dragKnob (0, c.dy, c.fine ? shift : juce::ModifierKeys {});
        EXPECT_NEAR (parameter ("glitter").getValue(), c.expected, kTolerance) << c.dy << (c.fine ? " fine" : "");
        EXPECT_EQ (gestures.of ("glitter").begins, 1);
        EXPECT_TRUE (balanced (gestures.of ("glitter")));
    }

    // A move that rounds to no pixel writes nothing.
    parameter ("mix").setValueNotifyingHost (0.4f);
    gestures.clear();
    dragKnob (5, -0.4f);
    EXPECT_EQ (gestures.of ("mix").changes, 0);
}

TEST_F (PedalViewTest, ADoubleClickSetsTheDefaultInOneGesture)
{
    auto& knob = view.getKnob (1);
    auto& swirl = parameter ("swirl");
    const auto centre = knob.getLocalBounds().toFloat().getCentre();
    // The second start is the default itself, where the double click has nothing left to write.
    for (const float start : { 0.93f, swirl.getDefaultValue() })
    {
        swirl.setValueNotifyingHost (start);
        gestures.clear();
        // The order in which JUCE delivers a double click: two full clicks, then the double click.
        // At most one change is allowed in all, so the two clicks themselves must write nothing.
        knob.mouseDown (mouseEventAt (knob, centre));
        knob.mouseUp (mouseEventAt (knob, centre));
        knob.mouseDown (mouseEventAt (knob, centre));
        knob.mouseUp (mouseEventAt (knob, centre));
        knob.mouseDoubleClick (mouseEventAt (knob, centre));
        EXPECT_EQ (swirl.getValue(), swirl.getDefaultValue());
        EXPECT_EQ (gestures.of ("swirl").changes, start == swirl.getDefaultValue() ? 0 : 1);
        EXPECT_TRUE (balanced (gestures.of ("swirl")));
    }
}

TEST_F (PedalViewTest, UpdateRepaintsOnlyWhatChanged)
{
    // The view takes ownership of the recorder and deletes it when the image is replaced, so the
    // pointer must not be used after the last line of this test.
    auto* recorder = new RepaintRecorder();
    view.setCachedComponentImage (recorder);
    // Brings the view up to date first, so that differences left from its construction are not
    // counted as changes.
    view.update (0.0f);
    recorder->clear();

    view.update (0.033f);
    EXPECT_TRUE (recorder->areas.empty());

    const auto toggleArea = juce::Rectangle<int> (300, 383, 135, 115);
    const juce::Rectangle<int> lamps[] = { { 92, 565, 58, 59 }, { 310, 565, 58, 59 } };
    // The cases build on each other, as nothing is reset between them. Switching echoOn off
    // repaints nothing because ECHO, the moon last chosen, is still shown; shimmerOn then moves
    // both the toggle and the knob to another moon.
    const struct
    {
        const char* id;
        float plainValue;
        std::vector<juce::Rectangle<int>> expected;
    } cases[] = {
        { "glitter", 3.0f, { PedalView::knobArea (0) } },
        { "tail", 2.0f, { toggleArea } },
        { "bypass", 1.0f, { lamps[0], lamps[1] } },
        { "freeze", 1.0f, { lamps[0], lamps[1] } },
        { "echo", 40.0f, { PedalView::knobArea (4) } }, // ECHO is the selected moon at first
        { "echoOn", 0.0f, {} },
        { "shimmerOn", 1.0f, { PedalView::knobArea (4), juce::Rectangle<int> (81, 383, 135, 115) } },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.plainValue);
        // Cleared between the write and the update, so only what the update asks for is compared.
        recorder->clear();
        view.update (0.033f);
        EXPECT_EQ (recorder->areas, c.expected) << c.id;
        EXPECT_FALSE (recorder->whole) << c.id;
    }

    // A knob the user turns repaints its own area at once.
    recorder->clear();
    // No update() follows, so the repaint has to come from the drag itself.
    dragKnob (2, -20.0f);
    ASSERT_FALSE (recorder->areas.empty());
    for (const auto& area : recorder->areas)
        EXPECT_EQ (area, PedalView::knobArea (2));
    view.setCachedComponentImage (nullptr);
}

TEST_F (PedalViewTest, PressesRepaintTheImageOfWhatWasPressed)
{
    auto* recorder = new RepaintRecorder();
    view.setCachedComponentImage (recorder);
    const juce::Rectangle<int> bypassImage (65, 603, 140, 145), freezeImage (284, 603, 140, 145);
    // A footswitch changes its picture on the press and on the release, so it repaints twice. A
    // toggle moves on the press alone. Lamps are missing from the lists although these clicks
    // change them, since they are repainted by update().
    const struct
    {
        juce::Point<float> at;
        std::vector<juce::Rectangle<int>> expected; // press, then release
    } cases[] = {
        { { 121.0f, 658.0f }, { bypassImage, bypassImage } },
        { { 339.0f, 658.0f }, { freezeImage, freezeImage } },
        { PedalToggle::labelBox (0, 1).getCentre(), { juce::Rectangle<int> (81, 383, 135, 115) } },
        { PedalToggle::labelBox (2, 2).getCentre(), { juce::Rectangle<int> (300, 383, 135, 115) } },
    };
    for (const auto& c : cases)
    {
        recorder->clear();
        clickInView (c.at);
        EXPECT_EQ (recorder->areas, c.expected) << c.at.toString();
        EXPECT_FALSE (recorder->whole) << c.at.toString();
    }
    view.setCachedComponentImage (nullptr);
}

TEST_F (PedalViewTest, TheUpdateAllocatesNothingFromTickToTick)
{
    setDetectedNote (64.0f);
    view.update (0.0f);
    view.mouseDown (mouseEventAt (view, { 230.0f, 526.0f })); // the flash runs through the ticks below
    // Each parameter reaches a different part of the update: a knob, a toggle and the lamps. The
    // write stays outside the counted scope, which covers one tick that finds the change and one
    // that finds only the flash running.
    for (const char* id : { "glitter", "tail", "bypass" })
    {
        setPlain (id, 1.0f);
        testing_support::AllocationScope allocations;
        view.update (0.033f);
        view.update (0.033f);
        EXPECT_EQ (allocations.count(), 0u) << id;
    }
}

TEST_F (PedalViewTest, EveryPaintReportsItsTime)
{
    std::vector<double> reports;
    view.onPainted = [&reports] (const tovu::compat::PaintRecord& record) { reports.push_back (record.durationSeconds); };
    testing_support::snapshotAt (view, 1.0f);
    // Stops here if there was no report, because the next lines read the first one.
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_GE (reports[0], 0.0);
    EXPECT_LT (reports[0], 60.0);
}

TEST_F (PedalViewTest, TheArtIsRedrawnForEachScaleItIsPaintedAt)
{
    // Painted at one scale, then another, then the first again. The third picture must equal the
    // first, which would fail if art prepared for the second scale were used again.
    const auto first = testing_support::snapshotAt (view, 1.0f);
    const auto twice = testing_support::snapshotAt (view, 2.0f);
    const auto again = testing_support::snapshotAt (view, 1.0f);
    ASSERT_EQ (twice.getWidth(), 920);
    // Every seventh pixel in both directions is enough to show a difference and keeps the loop
    // short.
    for (int y = 0; y < first.getHeight(); y += 7)
        for (int x = 0; x < first.getWidth(); x += 7)
            ASSERT_EQ (first.getPixelAt (x, y), again.getPixelAt (x, y)) << x << ", " << y;

    // At twice the size the base shows its own pixels, here on the name plate and on the bare paint.
    const auto base = juce::ImageCache::getFromMemory (VaelBinaryData::base_png, VaelBinaryData::base_pngSize);
    // At scale 2 the 460 wide view is as wide as the 920 pixel artwork, so the same coordinates
    // can be read in both pictures.
    for (const auto p : { juce::Point<int> (300, 1030), juce::Point<int> (60, 700), juce::Point<int> (880, 1200) })
    {
        const auto seen = twice.getPixelAt (p.x, p.y), art = base.getPixelAt (p.x, p.y);
        EXPECT_NEAR (seen.getRed(), art.getRed(), 1) << p.toString();
        EXPECT_NEAR (seen.getGreen(), art.getGreen(), 1) << p.toString();
        EXPECT_NEAR (seen.getBlue(), art.getBlue(), 1) << p.toString();
    }
}

TEST_F (PedalViewTest, PicturesOfThePedal)
{
    auto& freezeSwitch = view.getFootswitch (1);
    const struct
    {
        const char* name;
        float knobs; // normalised, every knob
        int toggles; // every toggle's position
        bool lampsLit, footswitchDown;
    } states[] = {
        { "pedal-knobs-0", 0.0f, 0, false, false },     { "pedal-knobs-half", 0.5f, 1, true, false },
        { "pedal-knobs-1", 1.0f, 2, false, false },     { "pedal-footswitch-down", 0.3f, 0, true, true },
    };
    for (const auto& s : states)
    {
        // All three moon amounts are set because the toggle's position decides which of them the
        // fifth knob shows.
        for (const char* id : { "glitter", "swirl", "bloom", "massive", "mix", "echo", "shimmer", "deep" })
            parameter (id).setValueNotifyingHost (s.knobs);
        for (int t = 0; t < PedalView::kToggles; ++t)
            view.getToggle (t).setPosition (s.toggles);
        setPlain ("bypass", s.lampsLit ? 0.0f : 1.0f);
        // Left off when the footswitch is about to be pressed: the press itself turns freeze on,
        // and would turn it off if it were already running.
        setPlain ("freeze", s.lampsLit && ! s.footswitchDown ? 1.0f : 0.0f);
        if (s.footswitchDown)
            freezeSwitch.mouseDown (mouseEventAt (freezeSwitch, { 46.0f, 46.0f })); // and freezes
        // Called after every write and the press, so that the lamps and pictures below show the
        // state just set.
        view.update (0.0f);
        EXPECT_EQ (view.isLampLit (0), s.lampsLit);
        EXPECT_EQ (view.isLampLit (1), s.lampsLit);
        // 0.9 is the editor's default zoom, where the art is drawn at its smallest common size.
        for (const auto scale : { 1.0f, 2.0f, 0.9f })
        {
            const auto image = testing_support::snapshotAt (view, scale);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (460 * scale));
            // The art covers the whole view: no pixel is left see-through.
            EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() - 1).getAlpha(), 255);
            // Scales below 1 are written with one decimal, so the picture at 0.9 keeps a name of
            // its own.
            testing_support::saveArtifact (image, juce::String (s.name) + "@" + juce::String (scale, scale < 1.0f ? 1 : 0) + "x.png");
        }
        // Ends the press only after all three pictures are taken, as they must show the switch
        // held down.
        if (s.footswitchDown)
            freezeSwitch.mouseUp (mouseEventAt (freezeSwitch, { 46.0f, 46.0f }));
    }
}
} // namespace
