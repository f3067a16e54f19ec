// Knob turns and key changes while sound plays: no click, and the sound they arrive at is the steady one.
#include "EngineFixture.h"
#include "SettledGlides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace testing_support;

namespace
{
constexpr int kBlock = 512;
constexpr int kWarmUpBlocks = 375; // 4 s
constexpr int kMoveBlocks = 94;    // one second, one step per block
constexpr int kSettleBlocks = 140; // the sound after the move settles in about 1.5 s
constexpr int kSteadyBlocks = 94;  // the steady windows before and after: about a second each
constexpr float kLargestRatio = 2.0f;

struct Move
{
    const char* name;
    // Sets the parameters at the fraction t of the move: 0 before it, 1 at its end and after.
    std::function<void (BlockParameters&, float t)> at;
    bool cluster = false; // the input: a steady chromatic cluster instead of a sine
    int blocks = kMoveBlocks; // 1: the whole move in one block, as a program change makes it
};

float lerp (float from, float to, float t) { return from + (to - from) * t; }

// -10 dBFS.
constexpr float kSineAmplitude = 0.316f;

StereoSignal input (bool cluster, size_t n)
{
    return cluster ? chromaticCluster (n, kSineAmplitude / 6.0f) : sine (440.0f, (float) n / 48000.0f, 48000.0f, kSineAmplitude);
}

struct Rendered
{
    StereoSignal signal;
    std::unique_ptr<VaelEngine> engine = makePreparedEngine();
};

// Renders the input block by block with the parameters the move gives each block; `moving` false holds
// the end of the move from the first block on.
Rendered renderMove (const Move& move, bool moving)
{
    const size_t total = (size_t) (kWarmUpBlocks + kMoveBlocks + kSettleBlocks + kSteadyBlocks) * kBlock;
    Rendered r { input (move.cluster, total) };
    for (size_t block = 0; block * kBlock < total; ++block)
    {
        BlockParameters p;
        p.mix = 1.0f;
        const int intoMove = (int) block - kWarmUpBlocks + 1;
        move.at (p, moving ? std::clamp ((float) intoMove / (float) move.blocks, 0.0f, 1.0f) : 1.0f);
        r.engine->process (r.signal.left.data() + block * kBlock, r.signal.right.data() + block * kBlock, kBlock, &p);
    }
    return r;
}

const Move kMoves[] = {
    { "bloom 0.6 to 0", [] (BlockParameters& p, float t) { p.bloom = lerp (0.6f, 0.0f, t); } },
    { "bloom 0.6 to 1", [] (BlockParameters& p, float t) { p.bloom = lerp (0.6f, 1.0f, t); } },
    { "massive 0 to 1", [] (BlockParameters& p, float t) { p.massive = lerp (0.0f, 1.0f, t); } },
    { "massive 0 to 0.4", [] (BlockParameters& p, float t) { p.massive = lerp (0.0f, 0.4f, t); } },
    { "massive 1 to 0", [] (BlockParameters& p, float t) { p.massive = lerp (1.0f, 0.0f, t); } },
    { "massive 0 to 1 at once", [] (BlockParameters& p, float t) { p.massive = lerp (0.0f, 1.0f, t); }, false, 1 },
    { "bloom 0.6 to 1 at once", [] (BlockParameters& p, float t) { p.bloom = lerp (0.6f, 1.0f, t); }, false, 1 },
    { "all notes to D major on a cluster", [] (BlockParameters& p, float t) { p.keyRoot = 2; p.keyScale = t > 0.0f ? 1 : 0; }, true },
    { "all notes to C minor", [] (BlockParameters& p, float t) { p.keyScale = t > 0.0f ? 2 : 0; } },
    { "C major to A minor on a cluster", [] (BlockParameters& p, float t) {
         p.keyRoot = t > 0.0f ? 9 : 0;
         p.keyScale = t > 0.0f ? 2 : 1;
     }, true },
    { "glitter 0.6 to 1", [] (BlockParameters& p, float t) { p.glitter = lerp (0.6f, 1.0f, t); } },
    { "swirl 0.4 to 1", [] (BlockParameters& p, float t) { p.swirl = lerp (0.4f, 1.0f, t); } },
    { "tone 0 to 1", [] (BlockParameters& p, float t) { p.tone = lerp (0.0f, 1.0f, t); } },
    { "tone 0 to -1", [] (BlockParameters& p, float t) { p.tone = lerp (0.0f, -1.0f, t); } },
    { "echo 0 to 1", [] (BlockParameters& p, float t) { p.echo = lerp (0.0f, 1.0f, t); } },
    { "echo off at once", [] (BlockParameters& p, float t) { p.echo = lerp (0.3f, 0.0f, t); }, false, 1 },
    { "echo a quarter to a bar at once", [] (BlockParameters& p, float t) { p.echo = 0.3f; p.echoTime = t > 0.0f ? 6 : 3; }, false, 1 },
    { "massive 0 to 1 at once with echo and shimmer", [] (BlockParameters& p, float t) {
         p.echo = p.shimmer = 0.5f;
         p.massive = lerp (0.0f, 1.0f, t);
     }, false, 1 },
    { "shimmer 0 to 1", [] (BlockParameters& p, float t) { p.shimmer = lerp (0.0f, 1.0f, t); } },
    { "deep 0 to 1", [] (BlockParameters& p, float t) { p.deep = lerp (0.0f, 1.0f, t); } },
    { "ghost 0 to 1", [] (BlockParameters& p, float t) { p.ghostOn = true; p.ghost = lerp (0.0f, 1.0f, t); } },
    { "duck 0 to 1", [] (BlockParameters& p, float t) { p.duck = lerp (0.0f, 1.0f, t); } },
    { "mix 1 to 0.4", [] (BlockParameters& p, float t) { p.mix = lerp (1.0f, 0.4f, t); } },
};
} // namespace

TEST (ParameterMoves, NoClickAndTheSteadySoundTheyArriveAt)
{
    const size_t moveStart = (size_t) kWarmUpBlocks * kBlock;
    const size_t moveEnd = moveStart + (size_t) kMoveBlocks * kBlock;
    const size_t afterStart = moveEnd + (size_t) kSettleBlocks * kBlock;
    const size_t afterEnd = afterStart + (size_t) kSteadyBlocks * kBlock;
    for (const auto& move : kMoves)
    {
        SCOPED_TRACE (move.name);
        const auto moved = renderMove (move, true);
        const auto& s = moved.signal;
        const float steady = std::max (largestSecondDifference (s, moveStart - (size_t) kSteadyBlocks * kBlock, moveStart),
                                       largestSecondDifference (s, afterStart, afterEnd));
        // The move and the short fades that follow it.
        const float during = largestSecondDifference (s, moveStart, moveEnd + 4800);
        ASSERT_GT (steady, 0.0f);
        EXPECT_LT (during / steady, kLargestRatio);

        const auto held = renderMove (move, false);
        expectSettledAsIfSetAllAlong (*moved.engine, *held.engine);
    }
}
