// The vael view's mouse input: note cells, the bottom row, freeze clicks, moon hover, drags and resets.
#include "HeroTest.h"

#include "family/InfoStrip.h"

#include <gtest/gtest.h>

using namespace hero_testing;

namespace
{
struct HeroInput : ::testing::Test
{
    HeroInput()
    {
        hero->onMoonSelected = [this] (int moon) { selected.push_back (moon); };
    }

    // The echo moon at phase 0 and scale 1, fully faded in: centre (1007.8, 182.5), radius about 40.
    void showEchoMoon()
    {
        UiSnapshot s;
        s.echoAmount = 0.5f; // eases the moon's scale toward 1
        s.echoLevel = 1.0f;
        {
            const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
            processor->snapshotSlot = s;
        }
        for (int i = 0; i < 60; ++i)
        {
            processor->lastBlockTime.store (juce::Time::getMillisecondCounterHiRes());
            hero->update (0.05f);
        }
    }

    void click (juce::Point<float> p, int clicks = 1)
    {
        hero->mouseDown (mouseAt (*hero, p, clicks));
        hero->mouseUp (mouseAt (*hero, p, clicks));
    }

    std::unique_ptr<VaelProcessor> processor = makeProcessor();
    std::unique_ptr<VaelUI::Hero> hero = std::make_unique<VaelUI::Hero> (*processor);
    GestureCounter gestures { *processor };
    std::vector<int> selected;
    const juce::Point<float> echoCentre { 634.0f + 373.8f, 262.0f - 79.5f };
};
} // namespace

TEST_F (HeroInput, NoteCellsAreHitWithinTheirRadiusUnlessChordsAreOn)
{
    struct Case
    {
        juce::Point<float> point;
        bool chords;
        int cell;
    };
    const Case cases[] { { { 634.0f, 49.0f }, false, 0 },   { { 847.0f, 262.0f }, false, 3 },
                         { { 634.0f, 64.0f }, false, -1 },  { { 847.0f + 15.0f, 262.0f }, false, -1 },
                         { { 634.0f, 49.0f }, true, -1 },   { { 847.0f, 262.0f }, true, -1 } };
    for (const auto& c : cases)
    {
        setPlain (*processor, "chords", c.chords ? 1.0f : 0.0f);
        hero->update (0.03f);
        EXPECT_EQ (hero->noteCellAt (c.point), c.cell) << c.point.toString() << " chords " << c.chords;
    }
}

TEST_F (HeroInput, BottomRowTogglesItsSwitchAndSelectsTheMoon)
{
    const float before = plainOf (*processor, "echoOn");
    click ({ 350.0f, 500.0f });
    EXPECT_EQ (plainOf (*processor, "echoOn"), 1.0f - before);
    EXPECT_EQ (selected, std::vector<int> { 0 });
    EXPECT_EQ (gestures.beginsOf ("echoOn"), 1);

    click ({ 350.0f + 4 * 116.0f, 510.0f }); // FREEZE selects no moon
    EXPECT_EQ (plainOf (*processor, "freeze"), 1.0f);
    EXPECT_EQ (selected, std::vector<int> { 0 });
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HeroInput, DoubleClickOnTheVaelTogglesFreezeOnce)
{
    const juce::Point<float> p { 600.0f, 300.0f };
    click (p, 1);
    click (p, 2);
    hero->mouseDoubleClick (mouseAt (*hero, p, 2));
    EXPECT_EQ (plainOf (*processor, "freeze"), 1.0f);
    EXPECT_EQ (gestures.beginsOf ("freeze"), 1);

    hero->update (0.03f); // the wave starts where the click was
    EXPECT_TRUE (hero->isFrozen());
}

TEST_F (HeroInput, MoonDragsSelectAddAndResetWithoutNesting)
{
    showEchoMoon();
    ASSERT_EQ (hero->moonAt (echoCentre), 0);
    auto& echo = parameter (*processor, "echo");
    const float start = echo.getValue();

    // A 2 px drag is a click: it selects the moon and changes nothing.
    hero->mouseDown (mouseAt (*hero, echoCentre));
    hero->mouseDrag (mouseAt (*hero, echoCentre.translated (0, -2), echoCentre));
    hero->mouseUp (mouseAt (*hero, echoCentre.translated (0, -2), echoCentre));
    EXPECT_EQ (selected, std::vector<int> { 0 });
    EXPECT_FLOAT_EQ (echo.getValue(), start);

    struct Case
    {
        juce::ModifierKeys modifiers;
        float expectedChange;
    };
    for (const auto& c : { Case { {}, 0.3f }, Case { juce::ModifierKeys::shiftModifier, 0.06f } })
    {
        const float before = echo.getValue();
        hero->mouseDown (mouseAt (*hero, echoCentre));
        for (float dy = -10.0f; dy >= -60.0f; dy -= 10.0f)
            hero->mouseDrag (mouseAt (*hero, echoCentre.translated (0, dy), echoCentre, 1, c.modifiers, true));
        hero->mouseUp (mouseAt (*hero, echoCentre.translated (0, -60), echoCentre, 1, c.modifiers, true));
        EXPECT_NEAR (echo.getValue() - before, c.expectedChange, 1.0e-5f);
    }
    EXPECT_EQ (selected.size(), 1u); // drags select nothing

    // Up to the top and beyond: clamped.
    hero->mouseDown (mouseAt (*hero, echoCentre));
    hero->mouseDrag (mouseAt (*hero, echoCentre.translated (0, -400), echoCentre, 1, {}, true));
    hero->mouseUp (mouseAt (*hero, echoCentre.translated (0, -400), echoCentre, 1, {}, true));
    EXPECT_EQ (echo.getValue(), 1.0f);

    click (echoCentre, 1);
    click (echoCentre, 2);
    hero->mouseDoubleClick (mouseAt (*hero, echoCentre, 2));
    EXPECT_FLOAT_EQ (echo.getValue(), echo.getDefaultValue());
    EXPECT_EQ (gestures.beginsOf ("echo"), gestures.endsOf ("echo"));
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HeroInput, HoveredMoonIsPublishedAndClearedOnExit)
{
    showEchoMoon();
    hero->mouseMove (mouseAt (*hero, echoCentre));
    EXPECT_EQ (hero->getHoveredMoon(), 0);
    EXPECT_EQ (processor->hoveredMoon.load(), 0);
    EXPECT_EQ (hero->noteCellAt (VaelUI::Hero::noteCellCentre (3)), -1); // a hovered moon hides the cells

    hero->mouseExit (mouseAt (*hero, { -5.0f, -5.0f }));
    EXPECT_EQ (hero->getHoveredMoon(), -1);
    EXPECT_EQ (processor->hoveredMoon.load(), -1);
}

TEST_F (HeroInput, NoteClicksTogglePicksButNeverTheLastLitNote)
{
    // A manual key of A major; the cells are absolute pitch classes.
    setPlain (*processor, "keyRoot", 9.0f);
    setPlain (*processor, "keyScale", 1.0f);
    hero->update (0.03f);
    const int a = 9, b = 11;

    click (VaelUI::Hero::noteCellCentre (b)); // B off: picks are the scale without its second degree
    EXPECT_EQ (processor->customScaleMask (1), 0xab5 & ~(1 << 2));

    click (VaelUI::Hero::noteCellCentre (b)); // back on: the whole scale is stored as "all"
    EXPECT_EQ (processor->customScaleMask (1), -1);

    // Down to the root alone, then a click on it changes nothing.
    for (int interval : { 2, 4, 5, 7, 9, 11 })
    {
        hero->update (0.03f);
        click (VaelUI::Hero::noteCellCentre ((a + interval) % 12));
    }
    EXPECT_EQ (processor->customScaleMask (1), 1);
    hero->update (0.03f);
    click (VaelUI::Hero::noteCellCentre (a));
    EXPECT_EQ (processor->customScaleMask (1), 1);
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HeroInput, NoteClicksWaitForAFoundKeyWhileAutomatic)
{
    setPlain (*processor, "keyAuto", 1.0f);
    UiSnapshot s;
    s.root = 2;
    s.scale = 2; // D minor, not found yet
    s.scaleNotes = ScaleTable::notes (2);
    {
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        processor->snapshotSlot = s;
    }
    hero->update (0.03f);
    click (VaelUI::Hero::noteCellCentre (4));
    EXPECT_EQ (plainOf (*processor, "keyAuto"), 1.0f);

    s.keyKnown = true;
    {
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        processor->snapshotSlot = s;
    }
    hero->update (0.03f);
    click (VaelUI::Hero::noteCellCentre (4)); // E, the second degree of D minor
    EXPECT_EQ (plainOf (*processor, "keyAuto"), 0.0f);
    EXPECT_EQ (plainOf (*processor, "keyRoot"), 2.0f);
    EXPECT_EQ (plainOf (*processor, "keyScale"), 2.0f);
    EXPECT_EQ (processor->customScaleMask (2), 0x5ad & ~(1 << 2));
}

TEST_F (HeroInput, EachFrameRetestsTheHoveredMoonUnlessOneIsPressed)
{
    // No real pointer lies over a view that is on no screen: a frame finds no moon under it.
    showEchoMoon();
    hero->mouseMove (mouseAt (*hero, echoCentre));
    ASSERT_EQ (processor->hoveredMoon.load(), 0);
    hero->update (0.03f);
    EXPECT_EQ (hero->getHoveredMoon(), -1);
    EXPECT_EQ (processor->hoveredMoon.load(), -1);

    // A press owns its moon until the release.
    hero->mouseDown (mouseAt (*hero, echoCentre));
    hero->update (0.03f);
    EXPECT_EQ (processor->hoveredMoon.load(), 0);
    hero->mouseUp (mouseAt (*hero, echoCentre));
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HeroInput, NoteCellsExplainThemselvesUnderTheMouse)
{
    hero->setBounds (0, 0, VaelUI::Hero::kWidth, VaelUI::Hero::kHeight);
    for (int k : { 0, 5, 11 })
    {
        auto* target = tovu::findHelpTarget (*hero, VaelUI::Hero::noteCellCentre (k).toInt());
        ASSERT_NE (target, nullptr) << "cell " << k;
        EXPECT_EQ (target->getProperties()["tovuHelpName"].toString(), "Note");
        EXPECT_EQ (target->getProperties()["tovuHelpDescription"].toString(),
                   "Click to switch this note's bloom on or off. ALL ON puts the key back.");
    }
}

TEST_F (HeroInput, ANoteOutsideTheScaleJoinsThePicksAndLeavesTheScaleWhole)
{
    setPlain (*processor, "keyRoot", 9.0f); // A major
    setPlain (*processor, "keyScale", 1.0f);
    hero->update (0.03f);
    const int c = 0; // a minor third above A, outside the scale

    click (VaelUI::Hero::noteCellCentre (c));
    EXPECT_EQ (processor->customScaleMask (1), 0xab5 | (1 << 3));
    hero->update (0.03f);
    click (VaelUI::Hero::noteCellCentre (c));
    EXPECT_EQ (processor->customScaleMask (1), -1);
    EXPECT_TRUE (gestures.balanced());
}
