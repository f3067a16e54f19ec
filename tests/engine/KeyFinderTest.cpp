/*
 * Tests the key finder in two ways. The KeyFinder tests write the chroma directly and call
 * updateKey, so that each rule for locking and changing keys can be checked with exact numbers.
 * The EngineKey tests play chords through process, where finished frames feed the chroma, every
 * third frame scores the keys, and the engine takes over the found key for the following block.
 * Keys are numbered as twice the root plus one for minor, with C as root 0.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "KeyFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace testing_support;

namespace
{
constexpr float kRate = 48000.0f;
// At 48 kHz a frame completes every 2048·4 input samples and the key is scored every third frame.
constexpr int kSamplesPerScoring = 3 * 2048 * 4;
constexpr int kBlock = 512;
// A scoring takes 24576 samples, exactly 48 blocks. The state read after a process call is
// therefore the state the scoring left, with no later samples mixed in.
static_assert (kSamplesPerScoring % kBlock == 0, "scorings fall on block ends");

// Note 69 is 440 Hz and twelve notes double the frequency, so note 57 gives 220 Hz.
float midiHz (int note) { return 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f); }

// Equal sines, continuous in phase from startSample on.
StereoSignal chord (std::initializer_list<int> notes, float seconds, int64_t startSample = 0)
{
    StereoSignal s ((size_t) std::lround (seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Time counts from startSample and is kept in double, so the phase stays accurate late in
        // a long signal.
        const double t = (double) (startSample + (int64_t) i) / kRate;
        double x = 0.0;
        for (int note : notes)
            x += 0.15 * std::sin (2.0 * M_PI * midiHz (note) * t);
        s.left[i] = s.right[i] = (float) x;
    }
    return s;
}

// Chroma shaped like a key's profile, summing to total.
std::array<float, 12> profileChroma (int keyRoot, bool keyMinor, float total)
{
    const auto& profile = keyMinor ? KeyFinder::kMinorProfile : KeyFinder::kMajorProfile;
    float sum = 0.0f;
    for (float v : profile)
        sum += v;
    // Entry k of the profile belongs to the note k semitones above the root. For G, root 7, entry
    // 7 lands on class (7 + 7) % 12 = 2, which is D.
    std::array<float, 12> c {};
    for (int k = 0; k < 12; ++k)
        c[(size_t) ((keyRoot + k) % 12)] = profile[(size_t) k] * total / sum;
    return c;
}

KeyFinder preparedFinder()
{
    KeyFinder finder;
    finder.prepare (kRate);
    finder.reset();
    return finder;
}

void lockOn (KeyFinder& finder, int keyRoot, bool keyMinor)
{
    // A total of 10 is far above the 3 needed for a first lock, so a single scoring is enough.
    // Later keys have to pass the slower challenge instead.
    finder.chroma = profileChroma (keyRoot, keyMinor, 10.0f);
    finder.updateKey (0.512f);
    ASSERT_TRUE (finder.locked);
    ASSERT_EQ (finder.root, keyRoot);
    ASSERT_EQ (finder.minor, keyMinor);
}

constexpr float kScoringSeconds = 0.512f;
} // namespace

TEST (KeyFinder, DecimationAndBandFollowTheRate)
{
    struct Case { float rate; int decimation; float decimatedRate; int firstBin, lastBin; };
    // The decimations fit rate / 12000 rounded to the nearest whole number, at least 1: 88200 /
    // 12000 = 7.35 gives 7. The bins fit a spacing of decimatedRate / 4096. At 12000 that is 2.93
    // Hz, so bins 22 to 682 span about 64 to 1998 Hz.
    const Case cases[] = {
        { 44100.0f, 4, 11025.0f, 24, 743 },
        { 48000.0f, 4, 12000.0f, 22, 682 },
        { 96000.0f, 8, 12000.0f, 22, 682 },
        { 88200.0f, 7, 12600.0f, 21, 650 },
        { 8000.0f, 1, 8000.0f, 33, 1024 },
    };
    for (const auto& c : cases)
    {
        KeyFinder finder;
        finder.prepare (c.rate);
        EXPECT_EQ (finder.decimation, c.decimation) << c.rate;
        EXPECT_FLOAT_EQ (finder.decimatedRate, c.decimatedRate) << c.rate;
        EXPECT_EQ (finder.firstBin, c.firstBin) << c.rate;
        EXPECT_EQ (finder.lastBin, c.lastBin) << c.rate;
    }
}

TEST (KeyFinder, LocksOnlyOnEnoughChromaInAtLeastThreeStrongClasses)
{
    struct Case { std::array<float, 12> chroma; bool locks; };
    // Classes 0, 4 and 7 are a C major triad. The first sums to 2.99. The second has enough in
    // total, but its 0.2 does not count as a strong class, while the 0.6 of the third does.
    const Case cases[] = {
        { { 1.0f, 0, 0, 0, 1.0f, 0, 0, 0.99f, 0, 0, 0, 0 }, false }, // sum below 3
        { { 1.4f, 0, 0, 0, 1.4f, 0, 0, 0.2f, 0, 0, 0, 0 }, false }, // two strong classes
        { { 1.2f, 0, 0, 0, 1.2f, 0, 0, 0.6f, 0, 0, 0, 0 }, true },
    };
    for (const auto& c : cases)
    {
        auto finder = preparedFinder();
        finder.chroma = c.chroma;
        finder.updateKey (kScoringSeconds);
        EXPECT_EQ (finder.locked, c.locks);
        if (c.locks)
        {
            EXPECT_EQ (finder.root, 0);
            EXPECT_FALSE (finder.minor);
        }
    }
}

TEST (KeyFinder, AChallengerTakesOverAfterSixScoringsInARow)
{
    auto finder = preparedFinder();
    lockOn (finder, 0, false);

    finder.chroma = profileChroma (7, false, 10.0f);
    // Five scorings give 5 · 0.512 = 2.56 seconds, short of the three a challenger needs. The
    // sixth brings 3.072 and moves the key. Candidate 14 is G major, 7 · 2 + 0.
    for (int i = 0; i < 5; ++i)
    {
        finder.updateKey (kScoringSeconds);
        EXPECT_EQ (finder.root, 0) << "scoring " << i;
        EXPECT_EQ (finder.candidate, 14);
    }
    EXPECT_NEAR (finder.candidateSeconds, 5 * kScoringSeconds, 1e-4f);
    finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.root, 7);
    EXPECT_FALSE (finder.minor);
    // Taking over clears the challenge, so the next challenger starts from zero.
    EXPECT_EQ (finder.candidate, -1);
    EXPECT_EQ (finder.candidateSeconds, 0.0f);
}

TEST (KeyFinder, AChallengerThatLosesItsPlaceStartsAgain)
{
    auto finder = preparedFinder();
    lockOn (finder, 0, false);

    finder.chroma = profileChroma (9, true, 10.0f);
    for (int i = 0; i < 5; ++i)
        finder.updateKey (kScoringSeconds);
    // A minor is 9 · 2 + 1 = 19.
    ASSERT_EQ (finder.candidate, 19);

    // One scoring in which another key leads restarts the count for the first.
    finder.chroma = profileChroma (4, false, 10.0f);
    finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.candidate, 8);
    EXPECT_EQ (finder.root, 0);

    finder.chroma = profileChroma (9, true, 10.0f);
    // If the five scorings before the interruption still counted, A minor would have taken over
    // here, at over five seconds. It again needs six in a row.
    for (int i = 0; i < 5; ++i)
        finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.root, 0);
    finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.root, 9);
    EXPECT_TRUE (finder.minor);
}

TEST (KeyFinder, ANarrowLeadIsNoChallengeAndTooLittleChromaChangesNothing)
{
    auto finder = preparedFinder();
    lockOn (finder, 0, false);

    // A blend of C and G major in which G leads, but by less than the margin.
    const auto c = profileChroma (0, false, 10.0f), g = profileChroma (7, false, 10.0f);
    // Steps through the blend until G major scores best of all 24 keys but leads C by less than
    // 0.045. That stays clear of the 0.05 margin, so rounding cannot decide the result.
    bool found = false;
    for (float t = 0.4f; t < 0.8f && ! found; t += 0.002f)
    {
        for (size_t i = 0; i < 12; ++i)
            finder.chroma[i] = (1.0f - t) * c[i] + t * g[i];
        const float lead = finder.scoreKey (7, false) - finder.scoreKey (0, false);
        bool gIsBest = lead > 0.0f;
        for (int r = 0; r < 12 && gIsBest; ++r)
            for (bool m : { false, true })
                if (! (r == 7 && ! m) && finder.scoreKey (r, m) >= finder.scoreKey (7, false))
                    gIsBest = false;
        found = gIsBest && lead < 0.045f;
    }
    ASSERT_TRUE (found);
    // A challenge already under way is planted, to show that a scoring without a clear lead drops
    // it instead of merely pausing it.
    finder.candidate = 14;
    finder.candidateSeconds = 2.0f;
    finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.candidate, -1);
    EXPECT_EQ (finder.candidateSeconds, 0.0f);

    // At or below 1.5 in total nothing is scored: a candidate survives.
    finder.chroma = profileChroma (7, false, 1.5f);
    finder.candidate = 14;
    // One more scoring would bring this to 3.412 seconds and move the key to G. The unchanged
    // values show that updateKey left before comparing anything.
    finder.candidateSeconds = 2.9f;
    finder.updateKey (kScoringSeconds);
    EXPECT_EQ (finder.root, 0);
    EXPECT_EQ (finder.candidate, 14);
    EXPECT_FLOAT_EQ (finder.candidateSeconds, 2.9f);
}

TEST (KeyFinder, SilenceOnlyFadesTheChroma)
{
    auto finder = preparedFinder();
    finder.chroma = profileChroma (2, false, 10.0f);
    finder.locked = true;
    finder.root = 2;
    finder.minor = false;
    const auto before = finder.chroma;
    // Three frames of 8192 samples. Each frame fades the chroma by e^-0.0085333, which is 0.17067
    // seconds over a time constant of 20, so about 97.5 percent is left after three.
    for (int i = 0; i < 3 * 8192; ++i)
        finder.pushSample (0.0f, 0.003f); // at the threshold: no weight
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (finder.chroma[i], before[i] * std::exp (-3.0f * 0.0085333f), 1e-5f);
    // A lock outlives the silence: the key stays while only the chroma behind it fades.
    EXPECT_TRUE (finder.locked);
    EXPECT_EQ (finder.root, 2);
}

TEST (EngineKey, ACMajorTriadLocksWhenTheLockRuleFirstHolds)
{
    // At full weight the chroma sum after n frames is 0.1706667·(1 − d^n)/(1 − d), d = e^−0.0085333;
    // the first scoring (every third frame) at which it reaches 3 is the lock.
    int lockFrame = 0;
    // After 18 frames the sum is about 2.86, still too little. After 19 it would be enough, but
    // the next scoring comes at frame 21, with about 3.30.
    for (int n = 3; lockFrame == 0; n += 3)
        if (0.1706667 * (1.0 - std::exp (-0.0085333 * n)) / (1.0 - std::exp (-0.0085333)) >= 3.0)
            lockFrame = n;
    // Frame 21 ends at sample 172032, after 3.584 seconds.
    const int64_t lockSample = (int64_t) lockFrame * 2048 * 4;
    ASSERT_GT (lockSample, (int64_t) (3.0f * kRate));

    auto engine = makePreparedEngine (kRate);
    BlockParameters p;
    p.keyAuto = true;
    p.keyRoot = 5; // ignored while keyAuto is on
    p.keyScale = 2;
    auto triad = chord ({ 60, 64, 67 }, 4.0f);

    int64_t firstLockedSample = -1;
    for (size_t start = 0; start < triad.size(); start += kBlock)
    {
        engine->process (triad.left.data() + start, triad.right.data() + start, kBlock, &p);
        const auto end = (int64_t) (start + kBlock);
        if (end == (int64_t) (3.0f * kRate))
        {
            EXPECT_FALSE (engine->keyFinder.locked);
            EXPECT_FALSE (engine->keyKnown);
            EXPECT_EQ (engine->scale, 0);
            EXPECT_EQ (engine->root, 0);
        }
        if (firstLockedSample < 0 && engine->keyFinder.locked)
            firstLockedSample = end;
    }
    // The lock can only be seen once process returns, so the expected sample is rounded up to the
    // end of its block.
    EXPECT_EQ (firstLockedSample, (lockSample + kBlock - 1) / kBlock * kBlock);

    // The block after the lock plays C major.
    EXPECT_TRUE (engine->keyFinder.locked);
    EXPECT_EQ (engine->keyFinder.root, 0);
    EXPECT_FALSE (engine->keyFinder.minor);
    EXPECT_TRUE (engine->keyKnown);
    // Scale 1 is major, with seven notes. Scale 2 is minor, and scale 0 allows all twelve.
    EXPECT_EQ (engine->scale, 1);
    EXPECT_EQ (engine->root, 0);
    EXPECT_EQ (engine->scaleNotes.count, 7);
}

TEST (EngineKey, AKeyChangeMovesTheKeyOnlyAfterThreeSecondsClearlyBetter)
{
    auto engine = makePreparedEngine (kRate);
    BlockParameters p;
    p.keyAuto = true;
    // Ten whole scorings, so the sample count stays aligned with the scorings when the next chord
    // follows. The lock comes at the seventh.
    auto cMajor = chord ({ 60, 64, 67 }, 10.0f * kSamplesPerScoring / kRate);
    renderInBlocks (*engine, cMajor, p, kBlock);
    ASSERT_TRUE (engine->keyFinder.locked);
    ASSERT_EQ (engine->keyFinder.root, 0);

    // F sharp major. Watch every scoring: the key may move only at the sixth scoring in a row at
    // which the same other key leads the current one by 0.05 or more (passing keys may come first).
    const auto& finder = engine->keyFinder;
    const int fSharpMajor = 6 * 2;
    int64_t sample = (int64_t) cMajor.size();
    auto fSharp = chord ({ 54, 58, 61 }, 30.0f, sample);
    int run = 0, runKey = -1, changes = 0;
    for (size_t start = 0; start < fSharp.size(); start += kBlock, sample += kBlock)
    {
        const int keyBefore = finder.root * 2 + (finder.minor ? 1 : 0);
        if (keyBefore == fSharpMajor)
            break;
        engine->process (fSharp.left.data() + start, fSharp.right.data() + start, kBlock, &p);
        const int keyAfter = finder.root * 2 + (finder.minor ? 1 : 0);
        if ((sample + kBlock) % kSamplesPerScoring != 0)
        {
            // Between scorings the chroma may change but the key must not.
            ASSERT_EQ (keyAfter, keyBefore) << "moved between scorings at sample " << sample;
            continue;
        }

        // Scores all 24 keys again from the chroma the finder has just used, which no later sample
        // has touched because the scoring falls on the end of the block.
        int best = 0;
        float bestScore = -2.0f;
        for (int k = 0; k < 24; ++k)
            if (finder.scoreKey (k / 2, k % 2 == 1) > bestScore)
            {
                bestScore = finder.scoreKey (k / 2, k % 2 == 1);
                best = k;
            }
        const bool clearlyBetter = best != keyBefore && bestScore >= finder.scoreKey (keyBefore / 2, keyBefore % 2 == 1) + 0.05f;
        // Repeats the finder's rule on its own. The run grows only while the same key stays
        // clearly better, starts at 1 for a different one, and falls to 0 when no key has the
        // margin.
        run = clearlyBetter ? (best == runKey ? run + 1 : 1) : 0;
        runKey = clearlyBetter ? best : -1;

        // Checks both directions: the key moves at the sixth scoring in a row, and at no other.
        ASSERT_EQ (keyAfter != keyBefore, run == 6) << "at sample " << sample;
        if (keyAfter != keyBefore)
        {
            ASSERT_EQ (keyAfter, runKey);
            ++changes;
            // A passing key may take over before F sharp major. The margin is then measured
            // against that key, and the count starts afresh.
            run = 0;
            runKey = -1;
        }
    }

    ASSERT_GE (changes, 1);
    EXPECT_EQ (finder.root, 6);
    EXPECT_FALSE (finder.minor);
    // The engine plays the new key from the next block on.
    StereoSignal block (kBlock);
    renderInBlocks (*engine, block, p, kBlock);
    EXPECT_EQ (engine->root, 6);
    EXPECT_EQ (engine->scale, 1);
}

TEST (EngineKey, ManualKeyAndPausedFinder)
{
    auto engine = makePreparedEngine (kRate);
    BlockParameters p;
    p.keyAuto = true;
    auto triad = chord ({ 57, 60, 64 }, 5.0f); // A minor
    renderInBlocks (*engine, triad, p, kBlock);
    ASSERT_TRUE (engine->keyFinder.locked);
    const auto chromaBefore = engine->keyFinder.chroma;

    struct Case { int keyRoot, keyScale; int root, scale; };
    // The root is limited to 0 to 11 and the scale to 0 to 8, so 14 becomes 11 and 12 becomes 8.
    // Scale 0 has no root of its own, so root 5 is reported as 0, and scale -1 ends up there too.
    const Case cases[] = { { 5, 0, 0, 0 }, { 5, 3, 5, 3 }, { 14, 1, 11, 1 }, { -3, 2, 0, 2 }, { 4, 12, 4, 8 }, { 4, -1, 0, 0 } };
    p.keyAuto = false;
    for (const auto& c : cases)
    {
        p.keyRoot = c.keyRoot;
        p.keyScale = c.keyScale;
        renderInBlocks (*engine, triad, p, kBlock);
        EXPECT_EQ (engine->root, c.root) << c.keyRoot << "/" << c.keyScale;
        EXPECT_EQ (engine->scale, c.scale) << c.keyRoot << "/" << c.keyScale;
        EXPECT_TRUE (engine->keyKnown);
    }
    // Off, the finder heard nothing and kept its key.
    EXPECT_EQ (engine->keyFinder.chroma, chromaBefore);

    // Frozen, it pauses too.
    p.keyAuto = true;
    p.freeze = true;
    engine->frozen = true;
    // One scoring's length of silence would fade the chroma if the finder were listening, so equal
    // chroma shows that it paused.
    StereoSignal other (kSamplesPerScoring);
    renderInBlocks (*engine, other, p, kBlock);
    EXPECT_EQ (engine->keyFinder.chroma, chromaBefore);

    // Back on: the lock is kept; after a reset the block key is All notes on 0 until a new lock.
    p.freeze = false;
    engine->frozen = false;
    StereoSignal block (kBlock);
    renderInBlocks (*engine, block, p, kBlock);
    EXPECT_TRUE (engine->keyKnown);
    // A minor comes from the finder's kept lock, not from the last manual values, which are still
    // in p.
    EXPECT_EQ (engine->root, 9);
    EXPECT_EQ (engine->scale, 2);
    // Resetting the engine drops the finder's lock, and the single block after it is far too short
    // to find a new one.
    engine->reset();
    renderInBlocks (*engine, block, p, kBlock);
    EXPECT_FALSE (engine->keyKnown);
    EXPECT_EQ (engine->root, 0);
    EXPECT_EQ (engine->scale, 0);
    EXPECT_EQ (engine->scaleNotes.count, 12);
}

TEST (EngineKey, ProcessAllocatesNothingWhileFindingTheKey)
{
    auto engine = makePreparedEngine (44100.0f);
    BlockParameters p;
    p.keyAuto = true;
    auto triad = chord ({ 60, 64, 67 }, 1.0f);
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        // Blocks of 333 do not divide a frame of 8192 samples, so frames finish in the middle of
        // blocks. One second holds five frames and with them one scoring.
        renderInBlocks (*engine, triad, p, 333);
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    // Shows that at least one frame was analysed inside the scope, so the zero count covers the
    // transform as well.
    EXPECT_GT (engine->keyFinder.chroma[0], 0.0f);
}
