/*
 * Feeds tones, noise, clicks and silence through a bank of tuned resonators and checks what rings,
 * at which note and how loud. The fixture gives each test a new bank, prepared at 48 kHz and then
 * given its notes. Tests drive it one sample at a time, often through run, which returns the mean
 * output power, and change the key, mask or freeze between runs, so the ringing carries over from
 * one run to the next. State inside the bank is read by MIDI note, because a resonator's index
 * depends on the key.
 */
#include "AllocationCounter.h"
#include "BloomBank.h"
#include "EngineFixture.h"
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
    // The fixed seed makes every test start from the same noise sequence.
    uint32_t noise = 777u;

    void SetUp() override
    {
        bank->prepare (kRate);
        // Scale 0 holds all twelve notes, so the bank starts with 96 - 48 + 1 = 49 resonators and
        // a note's index is the note minus 48.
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
            // Both channels are added before averaging over samples: a constant 0.5 left and right
            // gives 0.25 + 0.25 = 0.5.
            power += (double) l * l + (double) r * r;
        }
        return power / samples;
    }

    double runNoise (int samples, float amplitude = 0.3f)
    {
        // Taking 0.5 from a random value in 0..1 centres the noise, so the amplitude is peak to
        // peak: 0.3 spans -0.15 to 0.15. The lambda captures by reference and stays small; a
        // larger capture could make std::function allocate, which would count in
        // ProcessAndSetNotesAllocateNothing.
        return run (samples, [&] (int) { return amplitude * (vael::nextRandom (noise) - 0.5f); });
    }

    // The index of the resonator on a note, or -1.
    int find (int note) const
    {
        for (int i = 0; i < bank->count; ++i)
            if (bank->resonators.note[(size_t) i] == note)
                return i;
        return -1;
    }

    // One field of the resonator on a note.
    float at (const BloomBank::Resonators::Lanes<float>& field, int note) const
    {
        const int i = find (note);
        // EXPECT records a missing note as a failure but does not leave the function, so the
        // return below must still avoid indexing with -1.
        EXPECT_GE (i, 0) << note;
        return i >= 0 ? field[(size_t) i] : 0.0f;
    }
};
} // namespace

TEST_F (BankFixture, BuildsOneResonatorPerScaleNoteFromFortyEightToNinetySix)
{
    struct Case { int root; int scale; int count; int note; int degree; };
    // Both ends of the range count. C major has 4 octaves of 7 notes plus the C at 96, which gives
    // 29. For root 9 and note 60 the class is (60 - 9) % 12 = 3, the third note of the scale, so
    // degree 2.
    for (const auto& c : { Case { 0, 0, 49, 61, 1 }, Case { 0, 1, 29, 64, 2 }, Case { 9, 2, 29, 60, 2 }, Case { 2, 6, 20, 54, 2 },
                           Case { 7, 8, 25, 70, 1 } })
    {
        bank->setNotes (c.root, ScaleTable::notes (c.scale), 288.0f, 0.6f, 0.6f);
        EXPECT_EQ (bank->count, c.count) << c.root << " " << c.scale;
        const int r = find (c.note);
        ASSERT_GE (r, 0) << c.note;
        EXPECT_EQ (bank->resonators.degree[(size_t) r], c.degree);
        const auto scale = ScaleTable::notes (c.scale);
        for (int i = 0; i < bank->count; ++i)
        {
            const int note = bank->resonators.note[(size_t) i];
            EXPECT_EQ (scale.notes[(size_t) bank->resonators.degree[(size_t) i]], ((note - c.root) % 12 + 12) % 12) << note;
        }
    }
    // C major has no C sharp.
    bank->setNotes (0, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f);
    EXPECT_EQ (find (61), -1);
}

TEST_F (BankFixture, ResonatorsAreTunedToTheirNotesAndWeightedByRange)
{
    bank->setNotes (0, ScaleTable::notes (0), 400.0f, 1.0f, 0.0f); // "bloom" 0, "glitter" 1
    const auto& res = bank->resonators;
    // twoCos holds the cosine term without the pole radius; the radius shows only in a2.
    EXPECT_NEAR (at (res.twoCos, 69), 2.0f * std::cos (vael::kTwoPi * 440.0f / kRate), 1e-6f);
    // The pole radius for a bandwidth of frequency over Q: 440 / 400 is 1.1 Hz, so r is about
    // 0.999928 and a2 about -0.999856.
    const float r = std::exp (-3.14159265f * 440.0f / (400.0f * kRate));
    EXPECT_NEAR (at (res.a2, 69), -r * r, 1e-6f);
    // With "glitter" at 1 the weighting rises from 0.35 at the lowest note to 1.2 at the highest.
    EXPECT_NEAR (at (res.gain, 48), 0.35f, 1e-6f);
    EXPECT_NEAR (at (res.gain, 96), 1.2f, 1e-6f);

    // A new rate retunes every resonator even with the same settings.
    bank->prepare (96000.0f);
    bank->setNotes (0, ScaleTable::notes (0), 400.0f, 1.0f, 0.0f);
    EXPECT_NEAR (at (res.twoCos, 69), 2.0f * std::cos (vael::kTwoPi * 440.0f / 96000.0f), 1e-6f);
}

TEST_F (BankFixture, ASteadyToneRingsItsOwnNoteLoudest)
{
    // Nothing has rung yet, so there is no loudest note.
    EXPECT_EQ (bank->loudestNote(), -1);
    run (48000, [] (int i) { return 0.3f * std::sin (vael::kTwoPi * 440.0f * (float) i / kRate); });
    EXPECT_EQ (bank->loudestNote(), 69);
    // No reset comes between the tones, so note 60 has to overtake whatever is left of note 69.
    run (48000, [] (int i) { return 0.3f * std::sin (vael::kTwoPi * 261.6256f * (float) i / kRate); });
    EXPECT_EQ (bank->loudestNote(), 60);
}

TEST_F (BankFixture, SilenceStaysExactlyZero)
{
    for (int i = 0; i < 48000; ++i)
    {
        // Starting from 1 shows that process overwrites its outputs; adding to them or leaving
        // them alone would fail.
        float l = 1.0f, r = 1.0f;
        bank->process (0.0f, l, r);
        ASSERT_TRUE (l == 0.0f && r == 0.0f) << i;
    }
}

TEST_F (BankFixture, AKeyChangeKeepsTheRingingOfSharedNotes)
{
    bank->setNotes (0, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f); // C major
    runNoise (24000);
    const auto& res = bank->resonators;
    // Copied by value, since res refers to the live bank that setNotes is about to change.
    const float y1 = at (res.y1, 64), y2 = at (res.y2, 64), energy = at (res.energy, 64);
    bank->setNotes (9, ScaleTable::notes (2), 288.0f, 0.6f, 0.6f); // A minor: the same notes, other degrees
    const int after = find (64);
    ASSERT_GE (after, 0);
    EXPECT_EQ (res.y1[(size_t) after], y1);
    EXPECT_EQ (res.y2[(size_t) after], y2);
    EXPECT_EQ (res.energy[(size_t) after], energy);
    // E was degree 2 in C major; from A it lies (64 - 9) % 12 = 7 semitones up, the fifth note of
    // the scale, so degree 4.
    EXPECT_EQ (res.degree[(size_t) after], 4);

    const float fBefore = at (res.y1, 65);
    bank->setNotes (1, ScaleTable::notes (1), 288.0f, 0.6f, 0.6f); // C sharp major shares F but not E
    EXPECT_EQ (find (64), -1);
    EXPECT_EQ (at (res.y1, 65), fBefore);
    // Index 8 held the ringing D (62) in C major and holds C sharp now, so zero energy shows that
    // a new note does not inherit the state of the index it takes.
    EXPECT_EQ (at (res.energy, 61), 0.0f); // C sharp is new
}

TEST_F (BankFixture, AKeyWithFewerNotesSilencesTheResonatorsItDropped)
{
    runNoise (24000); // every chromatic resonator rings
    bank->setNotes (0, ScaleTable::notes (6), 288.0f, 0.6f, 0.6f); // C major pentatonic: 21 resonators
    ASSERT_EQ (bank->count, 21);
    // Frozen ringing does not decay and silent input adds nothing, so the output shows just what
    // survived the key change. The new bank ends at index 20, below the dropped 22 and 23.
    bank->frozen = true;
    std::vector<float> left (24000);
    for (auto& x : left)
    {
        float r = 0.0f;
        bank->process (0.0f, x, r);
    }
    // A (69) stays in the key; A sharp and B (70, 71) were resonators 22 and 23 of the old bank.
    const double kept = testing_support::goertzelPower (left, 0, left.size(), 440.0);
    // Without a ringing A the comparison below would mean nothing.
    ASSERT_GT (kept, 1e-9);
    for (double droppedHz : { 466.16, 493.88 })
        EXPECT_LT (testing_support::goertzelPower (left, 0, left.size(), droppedHz), 0.01 * kept) << droppedHz;
}

TEST_F (BankFixture, FrozenRingingHoldsItsAmplitudeAndIgnoresTheInput)
{
    runNoise (24000);
    bank->frozen = true;
    const double first = run (48000, [] (int) { return 0.0f; });
    const double later = run (4 * 48000, [&] (int) { return 0.5f * (vael::nextRandom (noise) - 0.5f); });
    EXPECT_GT (first, 1e-6);
    EXPECT_NEAR (10.0 * std::log10 (later / first), 0.0, 1.0);

    // The copy starts with the same ringing, so exactly equal outputs under loud and silent input
    // show that nothing of the input gets in while frozen.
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
    // Five seconds after release the power must be at least 30 dB below the frozen level.
    EXPECT_LT (run (4800, [] (int) { return 0.0f; }), 1e-3 * first);
}

TEST_F (BankFixture, PickedClassesFadeInQuicklyAndOthersFadeOutSlowly)
{
    runNoise (4800);
    // Bit n of the mask stands for pitch class n, in every octave.
    bank->classMask = (1 << 0) | (1 << 4) | (1 << 7); // C, E, G
    runNoise (4800); // 0.1 s
    EXPECT_EQ (at (bank->resonators.pickGain, 60), 1.0f);
    // D is not in the mask and fades with a 0.5 s time constant: exp(-0.2) is about 0.82 after 0.1
    // s, and exp(-6.2), about 0.002, after the next three seconds.
    EXPECT_NEAR (at (bank->resonators.pickGain, 62), std::exp (-0.1f / 0.5f), 0.01f);

    runNoise (3 * 48000);
    EXPECT_LT (at (bank->resonators.pickGain, 62), 0.003f);
    const double chordOnly = runNoise (48000);
    EXPECT_GT (chordOnly, 0.0);

    bank->classMask = 0xFFF;
    runNoise (4800);
    EXPECT_GT (at (bank->resonators.pickGain, 62), 0.95f);
    runNoise (48000);
    EXPECT_EQ (at (bank->resonators.pickGain, 62), 1.0f); // snapped, so the mask stops acting
}

TEST_F (BankFixture, ChordNoiseKeepsAMaskedBankSounding)
{
    // Bits 0, 4 and 7: C, E and G.
    bank->classMask = 0x091;
    runNoise (48000);
    // Measured straight after the louder noise, so its leftover ringing raises this figure and
    // makes the comparison stricter.
    const double withoutNoise = runNoise (48000, 0.02f);
    bank->noiseTarget = 1.0f;
    // An unmeasured second lets the bank move to the new target before the power is taken.
    runNoise (48000, 0.02f);
    const double withNoise = runNoise (48000, 0.02f);
    EXPECT_GT (withNoise, 1.2 * withoutNoise);
}

TEST_F (BankFixture, DrumsInLetsClicksThroughThatTheTonalFilterHolds)
{
    auto clicks = [] (int i) { return i % 6000 == 0 ? 0.9f : 0.0f; };
    run (48000, clicks);
    const double tonalOnly = run (48000, clicks);
    // Clears what the first clicks left behind, so both settings are measured in their second
    // second from a fresh start.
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
            // Root, scale and Q change on every block, with Q going from 120 to 393, so no call
            // repeats the settings before it.
            bank->setNotes (block % 12, ScaleTable::notes (block % 9), 120.0f + 7.0f * (float) block, 0.6f, 0.6f);
            bank->classMask = block % 2 ? 0x0A5 : 0xFFF;
            runNoise (512);
        }
        bank->reset();
        // Read inside the scope, before the expectation, so that work done by the test framework
        // is not counted.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}
