#include "AllocationCounter.h"
#include "BloomBank.h"
#include "SignalMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float kRate = 48000.0f;

struct BankFixture : ::testing::Test
{
    std::unique_ptr<BloomBank> bank = std::make_unique<BloomBank>();
    uint32_t noise = 777u;

    void SetUp() override
    {
        bank->prepare (kRate);
        bank->setNotes (0, ScaleTable::notes (0), 288.0f, 0.6f, 0.6f);
    }

    // Runs the bank for a number of samples of an input and returns the output power.
    double run (int samples, const std::function<float (int)>& input)
    {
        double power = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            float l = 0.0f, r = 0.0f;
            bank->process (input (i), l, r);
            power += (double) l * l + (double) r * r;
        }
        return power / samples;
    }

    double runNoise (int samples, float amplitude = 0.3f)
    {
        return run (samples, [&] (int) { return amplitude * (vael::nextRandom (noise) - 0.5f); });
    }

    const BloomBank::Resonator* find (int note) const
    {
        for (int i = 0; i < bank->count; ++i)
            if (bank->resonators[(size_t) i].note == note)
                return &bank->resonators[(size_t) i];
        return nullptr;
    }
};
} // namespace

TEST_F (BankFixture, BuildsOneResonatorPerScaleNoteFromFortyEightToNinetySix)
{
    struct Case { int root; int scale; int count; int note; int degree; };
    for (const auto& c : { Case { 0, 0, 49, 61, 1 }, Case { 0, 1, 29, 64, 2 }, Case { 9, 2, 29, 60, 2 }, Case { 2, 6, 20, 54, 2 },
                           Case { 7, 8, 25, 70, 1 } })
    {
        bank->setNotes (c.root, ScaleTable::notes (c.scale), 288.0f, 0.6f, 0.6f);
        EXPECT_EQ (bank->count, c.count) << c.root << " " << c.scale;
        const auto* r = find (c.note);
        ASSERT_NE (r, nullptr) << c.note;
        EXPECT_EQ (r->degree, c.degree);
        const auto scale = ScaleTable::notes (c.scale);
        for (int i = 0; i < bank->count; ++i)
        {
            const auto& res = bank->resonators[(size_t) i];
            EXPECT_EQ (scale.notes[(size_t) res.degree], ((res.note - c.root) % 12 + 12) % 12) << res.note;
        }
    }
    // C major has no C sharp.
    bank->setNotes (0, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f);
    EXPECT_EQ (find (61), nullptr);
}

TEST_F (BankFixture, ResonatorsAreTunedToTheirNotesAndWeightedByRange)
{
    bank->setNotes (0, ScaleTable::notes (0), 400.0f, 1.0f, 0.0f); // "bloom" 0, "glitter" 1
    const auto* a = find (69);
    ASSERT_NE (a, nullptr);
    EXPECT_NEAR (a->twoCos, 2.0f * std::cos (vael::kTwoPi * 440.0f / kRate), 1e-6f);
    const float r = std::exp (-3.14159265f * 440.0f / (400.0f * kRate));
    EXPECT_NEAR (a->a2, -r * r, 1e-6f);
    EXPECT_NEAR (find (48)->gain, 0.35f, 1e-6f);
    EXPECT_NEAR (find (96)->gain, 1.2f, 1e-6f);

    // A new rate retunes every resonator even with the same settings.
    bank->prepare (96000.0f);
    bank->setNotes (0, ScaleTable::notes (0), 400.0f, 1.0f, 0.0f);
    EXPECT_NEAR (find (69)->twoCos, 2.0f * std::cos (vael::kTwoPi * 440.0f / 96000.0f), 1e-6f);
}

TEST_F (BankFixture, ASteadyToneRingsItsOwnNoteLoudest)
{
    EXPECT_EQ (bank->loudestNote(), -1);
    run (48000, [] (int i) { return 0.3f * std::sin (vael::kTwoPi * 440.0f * (float) i / kRate); });
    EXPECT_EQ (bank->loudestNote(), 69);
    run (48000, [] (int i) { return 0.3f * std::sin (vael::kTwoPi * 261.6256f * (float) i / kRate); });
    EXPECT_EQ (bank->loudestNote(), 60);
}

TEST_F (BankFixture, SilenceStaysExactlyZero)
{
    for (int i = 0; i < 48000; ++i)
    {
        float l = 1.0f, r = 1.0f;
        bank->process (0.0f, l, r);
        ASSERT_TRUE (l == 0.0f && r == 0.0f) << i;
    }
}

TEST_F (BankFixture, AKeyChangeKeepsTheRingingOfSharedNotes)
{
    bank->setNotes (0, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f); // C major
    runNoise (24000);
    const auto before = *find (64);
    bank->setNotes (9, ScaleTable::notes (2), 288.0f, 0.6f, 0.6f); // A minor: the same notes, other degrees
    const auto* after = find (64);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->y1, before.y1);
    EXPECT_EQ (after->y2, before.y2);
    EXPECT_EQ (after->energy, before.energy);
    EXPECT_EQ (after->degree, 4);

    const float fBefore = find (65)->y1;
    bank->setNotes (1, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f); // C sharp major shares F but not E
    EXPECT_EQ (find (64), nullptr);
    EXPECT_EQ (find (65)->y1, fBefore);
    EXPECT_EQ (find (61)->energy, 0.0f); // C sharp is new
}

TEST_F (BankFixture, FrozenRingingHoldsItsAmplitudeAndIgnoresTheInput)
{
    runNoise (24000);
    bank->frozen = true;
    const double first = run (48000, [] (int) { return 0.0f; });
    const double later = run (4 * 48000, [&] (int) { return 0.5f * (vael::nextRandom (noise) - 0.5f); });
    EXPECT_GT (first, 1e-6);
    EXPECT_NEAR (10.0 * std::log10 (later / first), 0.0, 1.0);

    auto silentCopy = std::make_unique<BloomBank> (*bank);
    for (int i = 0; i < 4800; ++i)
    {
        float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
        bank->process (0.9f * std::sin ((float) i), l1, r1);
        silentCopy->process (0.0f, l2, r2);
        ASSERT_EQ (l1, l2) << i;
    }

    bank->frozen = false;
    run (5 * 48000, [] (int) { return 0.0f; });
    EXPECT_LT (run (4800, [] (int) { return 0.0f; }), 1e-3 * first);
}

TEST_F (BankFixture, PickedClassesFadeInQuicklyAndOthersFadeOutSlowly)
{
    runNoise (4800);
    bank->classMask = (1 << 0) | (1 << 4) | (1 << 7); // C, E, G
    runNoise (4800); // 0.1 s
    EXPECT_EQ (find (60)->pickGain, 1.0f);
    EXPECT_NEAR (find (62)->pickGain, std::exp (-0.1f / 0.5f), 0.01f);

    runNoise (3 * 48000);
    EXPECT_LT (find (62)->pickGain, 0.003f);
    const double chordOnly = runNoise (48000);
    EXPECT_GT (chordOnly, 0.0);

    bank->classMask = 0xFFF;
    runNoise (4800);
    EXPECT_GT (find (62)->pickGain, 0.95f);
    runNoise (48000);
    EXPECT_EQ (find (62)->pickGain, 1.0f); // snapped, so the mask stops acting
}

TEST_F (BankFixture, ChordNoiseKeepsAMaskedBankSounding)
{
    bank->classMask = 0x091;
    runNoise (48000);
    const double withoutNoise = runNoise (48000, 0.02f);
    bank->noiseTarget = 1.0f;
    runNoise (48000, 0.02f);
    const double withNoise = runNoise (48000, 0.02f);
    EXPECT_GT (withNoise, 1.2 * withoutNoise);
}

TEST_F (BankFixture, DrumsInLetsClicksThroughThatTheTonalFilterHolds)
{
    auto clicks = [] (int i) { return i % 6000 == 0 ? 0.9f : 0.0f; };
    run (48000, clicks);
    const double tonalOnly = run (48000, clicks);
    bank->reset();
    bank->crossfadeTarget = 1.0f;
    run (48000, clicks);
    const double raw = run (48000, clicks);
    EXPECT_GT (raw, 20.0 * tonalOnly);
}

TEST_F (BankFixture, ProcessAndSetNotesAllocateNothing)
{
    std::size_t allocations = 0;
    {
        testing_support::AllocationScope scope;
        for (int block = 0; block < 40; ++block)
        {
            bank->setNotes (block % 12, ScaleTable::notes (block % 9), 120.0f + 7.0f * (float) block, 0.6f, 0.6f);
            bank->classMask = block % 2 ? 0x0A5 : 0xFFF;
            runNoise (512);
        }
        bank->reset();
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}
