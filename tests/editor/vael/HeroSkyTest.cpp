// The vael view's sky and its fade in silence: a fixed starfield, and a picture that stills when the
// sound stops reaching it.
#include "HeroTest.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

using namespace hero_testing;

// Both views share one processor, so nothing that differs between two constructions may reach the
// star list.
TEST (HeroSky, TwoViewsBuildTheSameSkyOutsideTheDisc)
{
    auto processor = makeProcessor();
    VaelUI::Hero first (*processor), second (*processor);
    const auto& stars = first.getStars();
    const auto& others = second.getStars();
    ASSERT_EQ (stars.size(), others.size());

    std::array<int, 4> perLayer {};
    // hypot (634, 278) is about 692.3, and the margin of 10 makes 702.3, the largest radius a star
    // may have.
    const float reach = std::hypot (634.0f, 278.0f) + 10.0f;
    EXPECT_NEAR (reach, 702.3f, 0.05f);
    for (size_t i = 0; i < stars.size(); ++i)
    {
        const auto& s = stars[i];
        // Comparing bytes at the same index makes the order of the stars count as well as their
        // values.
        EXPECT_EQ (std::memcmp (&s, &others[i], sizeof (s)), 0) << "star " << i;
        ++perLayer[(size_t) s.layer];
        const float x = s.radius * std::cos (s.angle), y = s.radius * std::sin (s.angle);
        // Stretching y by 1.15 makes the disc an ellipse: a star on the x axis must lie 196 out,
        // one on the y axis about 170.4. The 0.9999 absorbs float rounding.
        EXPECT_GE (std::hypot (x, 1.15f * y) / 196.0f, 0.9999f) << "star " << i << " inside the disc";
        EXPECT_LE (s.radius, reach) << "star " << i;
    }
    EXPECT_EQ (perLayer, (std::array<int, 4> { 320, 230, 120, 34 }));
}

namespace
{
struct SilenceFade : ::testing::Test
{
    void publishGlowing (double blockAgeSeconds)
    {
        UiSnapshot s;
        s.glow[0] = 1.0f;
        s.echoLevel = 1.0f;
        s.scope[10] = 0.5f;
        s.inputLevel = 0.8f;
        {
            const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
            processor->snapshotSlot = s;
        }
        processor->inputLevel.store (0.5f);
        processor->outputLevel.store (0.5f);
        // The block time is in milliseconds, so an age of 1.35 s is stored as now minus 1350.
        processor->lastBlockTime.store (juce::Time::getMillisecondCounterHiRes() - blockAgeSeconds * 1000.0);
    }

    std::unique_ptr<VaelProcessor> processor = makeProcessor();
    VaelUI::Hero hero { *processor };
    // The fade holds for 0.15 s, then decays over 1.2 s: exp (-1.2 / 1.2) is about 0.368.
    const float fadeAfter135 = std::exp (-(1.35f - 0.15f) / 1.2f); // 0.37
};
} // namespace

TEST_F (SilenceFade, BypassStillsThePictureButKeepsTheMeters)
{
    processor->getBypassParameter()->setValueNotifyingHost (1.0f);
    for (int i = 0; i < 27; ++i) // 1.35 s of ticks, with audio running
    {
        // Publishing anew on each tick keeps the block age near zero, so only the bypass can cause
        // the fade.
        publishGlowing (0.0);
        hero.update (0.05f);
    }
    const auto& s = hero.getSnapshot();
    EXPECT_NEAR (s.glow[0], fadeAfter135, 0.003f);
    EXPECT_NEAR (s.echoLevel, fadeAfter135, 0.003f);
    EXPECT_NEAR (s.scope[10], 0.5f * fadeAfter135, 0.002f);
    // The record's input level is cut to zero at once; a fade would have left about 0.29 of the
    // 0.8.
    EXPECT_EQ (s.inputLevel, 0.0f);
    EXPECT_EQ (s.strongestDegree, -1);
    EXPECT_FLOAT_EQ (hero.getInLevel(), 0.5f);
    EXPECT_FLOAT_EQ (hero.getOutLevel(), 0.5f);
}

TEST_F (SilenceFade, StaleBlocksFadeGlowsAndMetersAlike)
{
    publishGlowing (1.35);
    // One short tick is enough, because this fade follows the age of the last block and not the
    // ticks counted.
    hero.update (0.03f);
    const auto& s = hero.getSnapshot();
    EXPECT_NEAR (s.glow[0], fadeAfter135, 0.003f);
    EXPECT_NEAR (hero.getInLevel(), 0.5f * fadeAfter135, 0.002f);
    EXPECT_NEAR (hero.getOutLevel(), 0.5f * fadeAfter135, 0.002f);

    publishGlowing (0.05); // fresh blocks: nothing fades
    hero.update (0.03f);
    EXPECT_FLOAT_EQ (hero.getSnapshot().glow[0], 1.0f);
    EXPECT_FLOAT_EQ (hero.getOutLevel(), 0.5f);
}

TEST (HeroFrame, UpdateAllocatesNothingOnceWarm)
{
    auto processor = makeProcessor();
    VaelUI::Hero hero (*processor);
    setUpScene (*processor, Scene::moons);
    int tick = 0;
    for (; tick < 400; ++tick)
    {
        publish (*processor, Scene::moons, tick);
        hero.update (1.0f / 30.0f);
    }
    publish (*processor, Scene::moons, tick);
    // The scope opens after publish, so only the update itself is counted.
    testing_support::AllocationScope allocations;
    hero.update (1.0f / 30.0f);
    EXPECT_EQ (allocations.count(), 0u);
}
