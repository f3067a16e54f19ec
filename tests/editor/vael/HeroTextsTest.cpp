// The vael view's status texts and bottom-row values for the sound's settings and the current preset.
#include "HeroTest.h"

#include "processor/StateProperties.h"

#include <gtest/gtest.h>

using namespace hero_testing;

namespace
{
struct HeroTexts : ::testing::Test
{
    VaelUI::Hero::StatusTexts textsAfterUpdate()
    {
        // A fresh block time keeps the view from treating the sound as stopped, and the update
        // must come before the texts are read so that they reflect the settings just made.
        processor->lastBlockTime.store (juce::Time::getMillisecondCounterHiRes());
        hero.update (0.03f);
        return hero.statusTexts();
    }

    // Declared before the view, which takes a reference to it: members are built in this order and
    // destroyed in reverse.
    std::unique_ptr<VaelProcessor> processor = makeProcessor();
    VaelUI::Hero hero { *processor };
};
} // namespace

TEST_F (HeroTexts, DefaultsNameTheDefaultProgram)
{
    const auto t = textsAfterUpdate();
    EXPECT_EQ (t.caption, "NOW BLOOMING");
    EXPECT_EQ (t.name, "Default");
    EXPECT_EQ (t.category, "INIT");
    // The text is not ASCII, so its bytes go through CharPointer_UTF8. This is what the view shows
    // when no note is heard.
    EXPECT_EQ (t.hearing, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")));
    EXPECT_EQ (t.tail, "7.8 s");
    EXPECT_EQ (t.rowValues[0], "1/4, 30%");
    EXPECT_EQ (t.rowValues[4], "off");
}

TEST_F (HeroTexts, TailFollowsTheTailChoiceAsTheEngineShapesIt)
{
    struct Case
    {
        float tail, bloom, massive;
        const char* text;
    };
    const Case cases[] { { 0.0f, 0.6f, 0.0f, "3.1 s" }, { 0.0f, 0.0f, 0.0f, "1.2 s" }, { 1.0f, 1.0f, 1.0f, "26.0 s" },
                         { 2.0f, 0.6f, 0.0f, "40.0 s" } };
    for (const auto& c : cases)
    {
        // All three values are set for each case, so nothing carries over from the one before. The
        // first two cases differ only in bloom, which moves the tail from 3.1 s to 1.2 s.
        setPlain (*processor, "tail", c.tail);
        setPlain (*processor, "bloom", c.bloom);
        setPlain (*processor, "massive", c.massive);
        EXPECT_EQ (textsAfterUpdate().tail, c.text) << "tail " << c.tail << " bloom " << c.bloom;
    }
}

TEST_F (HeroTexts, FrozenReadsFrozenAndHearsNothing)
{
    UiSnapshot s;
    s.detectedNote = 57.4f;
    {
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        processor->snapshotSlot = s;
    }
    // 57.4 rounds to note 57, and 57 modulo 12 is 9, an A.
    EXPECT_EQ (textsAfterUpdate().hearing, "A");

    // The record still holds the 57.4, so the note must vanish because of the freeze and not for
    // lack of one.
    setPlain (*processor, "freeze", 1.0f);
    const auto t = textsAfterUpdate();
    EXPECT_EQ (t.caption, "FROZEN");
    EXPECT_EQ (t.hearing, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")));
    EXPECT_EQ (t.tail, juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e  frozen")));
    EXPECT_EQ (t.rowValues[4], "frozen");
}

TEST_F (HeroTexts, ProgramsShowTheirSubCategoryAndUserPresetsAreYours)
{
    processor->setCurrentProgram (1);
    auto t = textsAfterUpdate();
    EXPECT_EQ (t.name, processor->presetManager.getProgramName (1));
    EXPECT_EQ (t.category, "ATMOSPHERES");

    // Program 1 stays selected, so this shows that the user preset's name takes precedence over
    // the program's.
    processor->parameters.state.setProperty (StateProperties::userPreset, "Night Drive", nullptr);
    t = textsAfterUpdate();
    EXPECT_EQ (t.name, "Night Drive");
    EXPECT_EQ (t.category, "YOURS");
}

TEST_F (HeroTexts, BottomRowValuesNameTheModeThenTheAmount)
{
    setPlain (*processor, "echoTime", 1.0f);
    setPlain (*processor, "echo", 0.4f);
    setPlain (*processor, "shimmerHeight", 2.0f);
    setPlain (*processor, "deepTail", 4.0f);
    setPlain (*processor, "ghostSwell", 2.0f);
    setPlain (*processor, "ghost", 1.0f);
    const auto t = textsAfterUpdate();
    EXPECT_EQ (t.rowValues[0], "1/8, 40%");
    // Only the mode is checked here and in the next row, as their amounts were left at the
    // defaults.
    EXPECT_TRUE (t.rowValues[1].startsWith ("Climb, "));
    EXPECT_TRUE (t.rowValues[2].startsWith ("Two octaves, "));
    EXPECT_EQ (t.rowValues[3], "Dark, 100%");
}
