// The undo history of change gestures and the randomise roll, on the real parameter layout.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct UndoFixture : ::testing::Test
{
    std::unique_ptr<VaelProcessor> p = std::make_unique<VaelProcessor>();
    // The time in milliseconds that the processor sees through undoClock. Tests move it by hand,
    // so whether gestures merge never depends on how fast the test runs.
    double now = 10000.0;

    void SetUp() override { p->undoClock = [this] { return now; }; }

    // One editor-style change: begin, set, end.
    void gesture (const char* id, float normalised, double atMs)
    {
        now = atMs;
        auto& parameter = parameterOf (*p, id);
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    float value (const char* id) { return parameterOf (*p, id).getValue(); }

    // Undoes until the history is empty and returns how many steps that took. It ends only because
    // each undo uses up at least one snapshot.
    int undoAll()
    {
        int steps = 0;
        while (p->canUndo())
        {
            p->undo();
            ++steps;
        }
        return steps;
    }
};
} // namespace

TEST_F (UndoFixture, SixtyGesturesKeepTheNewestFifty)
{
    // At 250 ms apart no two gestures merge, so 60 snapshots are taken and the ten oldest have to
    // fall out.
    for (int i = 0; i < 60; ++i)
        gesture ("glitter", (float) i / 100.0f, 1000.0 + 250.0 * i);
    EXPECT_EQ (undoAll(), 50);
    // The oldest kept snapshot was taken before gesture 10 set 0.10.
    EXPECT_FLOAT_EQ (value ("glitter"), 0.09f);
}

TEST_F (UndoFixture, GesturesWithinTheWindowAreOneStep)
{
    const float glitter = value ("glitter"), swirl = value ("swirl");
    // The third gesture comes 300 ms after the first, so the window must run from the latest
    // gesture and not from the one that opened the step.
    gesture ("glitter", 0.1f, 1000.0);
    gesture ("swirl", 0.9f, 1150.0);
    gesture ("bloom", 0.2f, 1300.0); // 150 ms after the last one: still the same step
    EXPECT_TRUE (p->canUndo());
    p->undo();
    EXPECT_FLOAT_EQ (value ("glitter"), glitter);
    EXPECT_FLOAT_EQ (value ("swirl"), swirl);
    EXPECT_FLOAT_EQ (value ("bloom"), 0.6f);
    EXPECT_FALSE (p->canUndo());

    // A gap of 250 ms makes two steps, where 150 ms above made one: the window ends somewhere
    // between the two.
    gesture ("glitter", 0.3f, 5000.0);
    gesture ("glitter", 0.4f, 5250.0);
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (UndoFixture, TheFourUntrackedParametersTakeNoSnapshotAndKeepTheWindow)
{
    // The new time is worked out from the old one before gesture() stores it, so these four sit
    // 1000 ms apart and none could hide inside another's window.
    for (const char* id : { "bypass", "freeze", "mixLock", "ghostOn" })
        gesture (id, 1.0f, now + 1000.0);
    EXPECT_FALSE (p->canUndo());

    gesture ("glitter", 0.1f, 20000.0);
    // If this untracked gesture restarted the window, the next one would be only 150 ms behind it
    // and would merge, leaving one step instead of two.
    gesture ("freeze", 0.0f, 20150.0);
    gesture ("glitter", 0.2f, 20300.0); // 300 ms after the last tracked gesture: a second step
    EXPECT_EQ (undoAll(), 2);
    // Undoing everything must leave the untracked parameters where their gestures put them.
    EXPECT_EQ (value ("bypass"), 1.0f);
    EXPECT_EQ (value ("mixLock"), 1.0f);
    EXPECT_EQ (value ("ghostOn"), 1.0f);
}

TEST_F (UndoFixture, UndoOfAProgramNamesTheOldProgramAndUserPresetAgain)
{
    p->setCurrentProgram (5);
    p->parameters.state.setProperty ("userPreset", "Late Night", nullptr);
    const auto before = p->takeUndoSnapshot();
    // Moves the clock well past the window, so the change to program 30 is a step of its own.
    now += 1000.0;
    p->setCurrentProgram (30);
    EXPECT_EQ (p->getCurrentProgram(), 30);
    // Freeze is untracked and adds no step, so the single undo below reverts the program change
    // and leaves freeze on.
    gesture ("freeze", 1.0f, now + 10.0);
    p->undo();
    EXPECT_EQ (p->getCurrentProgram(), 5);
    EXPECT_EQ (p->parameters.state.getProperty ("presetName"), juce::var ("Aurora"));
    EXPECT_EQ (p->parameters.state.getProperty ("userPreset"), juce::var ("Late Night"));
    EXPECT_EQ (value ("freeze"), 1.0f);
    const auto after = p->takeUndoSnapshot();
    // Snapshot values share their index with getParameters(). Untracked ones are skipped, since
    // freeze was changed on purpose and undo doesn't bring it back.
    for (size_t i = 0; i < before.values.size(); ++i)
        if (p->isUndoTracked (p->getParameters()[(int) i]))
            EXPECT_NEAR (after.values[i], before.values[i], 1.0e-6f) << i;
}

TEST_F (UndoFixture, AGestureThatChangesNothingIsDroppedByUndo)
{
    // Sets the value it already has. A snapshot equal to the present state must not count as
    // something to undo.
    gesture ("glitter", value ("glitter"), 1000.0);
    EXPECT_FALSE (p->canUndo());
    p->undo();
    EXPECT_FLOAT_EQ (value ("glitter"), 0.6f);

    gesture ("glitter", 0.2f, 2000.0);
    gesture ("glitter", 0.2f, 3000.0); // a snapshot equal to now sits above the one that differs
    // One call has to pass over the snapshot holding 0.2, which would change nothing, and land on
    // the one holding 0.6.
    p->undo();
    EXPECT_FLOAT_EQ (value ("glitter"), 0.6f);
}

TEST_F (UndoFixture, RandomiseIsOneUndoStep)
{
    const auto before = p->takeUndoSnapshot();
    juce::Random random (42);
    p->randomise (random);
    EXPECT_TRUE (p->canUndo());
    p->undo();
    const auto after = p->takeUndoSnapshot();
    // Compared without a tolerance: however many parameters the roll moved, one undo must bring
    // back the exact values.
    EXPECT_EQ (after.values, before.values);
    EXPECT_FALSE (p->canUndo());
}

TEST_F (UndoFixture, RandomiseStaysInsideItsRanges)
{
    // With the lock on, no roll may move mix from 0.91.
    setPlain (*p, "mixLock", 1.0f);
    setPlain (*p, "mix", 0.91f);
    const char* untouched[] = { "keyRoot", "keyScale", "pick3", "ghostOn", "ghost", "tail", "output", "freeze",
                                "bypass", "play", "chords", "position", "grainSize", "echoTime" };
    int allThree = 0;
    for (int seed = 1; seed <= 300; ++seed)
    {
        // Off moons keep their amount and mode, so start each roll from a mode no roll picks.
        setPlain (*p, "echoTime", 6.0f);
        // Recorded anew for each seed, after echoTime is set and before the roll, so a difference
        // can only come from this roll.
        std::map<juce::String, float> kept;
        for (const char* id : untouched)
            kept[id] = value (id);

        juce::Random random (seed);
        p->randomise (random);
        const auto plain = [&] (const char* id) { return p->parameters.getRawParameterValue (id)->load(); };
        EXPECT_FLOAT_EQ (plain ("mix"), 0.91f);
        EXPECT_TRUE (plain ("glitter") >= 0.2f && plain ("glitter") <= 0.9f);
        EXPECT_TRUE (plain ("massive") == 0.0f || (plain ("massive") >= 0.15f && plain ("massive") <= 0.8f));
        // The small margin absorbs float rounding at the two ends of the range.
        EXPECT_TRUE (plain ("tone") >= -0.4f - 1.0e-6f && plain ("tone") <= 0.4f + 1.0e-6f);
        EXPECT_TRUE (plain ("duck") == 0.0f || (plain ("duck") >= 0.1f && plain ("duck") <= 0.5f));

        const bool echo = plain ("echoOn") > 0.5f, shimmer = plain ("shimmerOn") > 0.5f, deep = plain ("deepOn") > 0.5f;
        const int on = (int) echo + (int) shimmer + (int) deep;
        // The more moons are on, the lower the limit for each. With echo and deep on, both must
        // lie between 0.15 and 0.45.
        const float cap = on == 3 ? 0.35f : (on == 2 ? 0.45f : 0.55f);
        allThree += on == 3 ? 1 : 0;
        if (echo)
        {
            EXPECT_TRUE (plain ("echo") >= 0.15f && plain ("echo") <= cap) << seed;
            // An echo that is on must get a time other than 0 and 6. Since 6 was set before the
            // roll, still finding it would mean that no time was rolled.
            EXPECT_NE (plain ("echoTime"), 0.0f);
            EXPECT_NE (plain ("echoTime"), 6.0f) << seed;
        }
        else
        {
            EXPECT_EQ (plain ("echoTime"), 6.0f) << seed;
        }
        if (shimmer)
            EXPECT_TRUE (plain ("shimmer") >= 0.15f && plain ("shimmer") <= cap) << seed;
        if (deep)
            EXPECT_TRUE (plain ("deep") >= 0.15f && plain ("deep") <= cap) << seed;
        // Skips echoTime, which a roll with echo on does change; both of its cases are checked
        // above.
        for (const char* id : untouched)
            if (juce::String (id) != "echoTime")
                EXPECT_EQ (value (id), kept[id]) << seed << " moved " << id;
    }
    // Makes sure that the 0.35 limit was really exercised by at least one of the 300 seeds.
    EXPECT_GT (allThree, 0);
}
