// A program chosen while a sine plays: every parameter moves in one block, and still nothing clicks.
#include "EngineFixture.h"
#include "ProcessorFixture.h"
#include "SettledGlides.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
constexpr int kBlock = 512;
constexpr int kBeforeBlocks = 375;   // 4 s of the Default program
constexpr int kAfterBlocks = 94 + 140 + 94; // the change, its settling, then a steady second

int programNamed (VaelProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == name)
            return i;
    return -1;
}

// A -10 dBFS sine through the processor with the tail alone (mix 1 under Mix Lock); the program is
// chosen before block `changeAt` (0: from the start).
StereoSignal playWithProgramAt (VaelProcessor& processor, int program, int changeAt)
{
    setPlain (processor, "mixLock", 1.0f);
    setPlain (processor, "mix", 1.0f);
    const int blocks = kBeforeBlocks + kAfterBlocks;
    auto out = sine (440.0f, (float) (blocks * kBlock) / 48000.0f, 48000.0f, 0.316f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == changeAt)
            processor.setCurrentProgram (program);
        const auto start = (size_t) (b * kBlock);
        buffer.copyFrom (0, 0, out.left.data() + start, kBlock);
        buffer.copyFrom (1, 0, out.right.data() + start, kBlock);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), kBlock, out.left.data() + start);
        std::copy_n (buffer.getReadPointer (1), kBlock, out.right.data() + start);
    }
    return out;
}
} // namespace

TEST (ProgramChangeWhilePlaying, DefaultToAHugeProgramWithoutAClick)
{
    // Colossus moves nearly everything at once: bloom, massive to 1, tone, the echo to a bar, deep on.
    auto moved = makePreparedProcessor();
    const int colossus = programNamed (*moved, "Colossus");
    ASSERT_GE (colossus, 1);
    const auto s = playWithProgramAt (*moved, colossus, kBeforeBlocks);

    const size_t change = (size_t) kBeforeBlocks * kBlock;
    const size_t afterStart = change + (size_t) (94 + 140) * kBlock, afterEnd = s.size();
    const float steady = std::max (largestSecondDifference (s, change - 94 * kBlock, change),
                                   largestSecondDifference (s, afterStart, afterEnd));
    ASSERT_GT (steady, 0.0f);
    EXPECT_LT (largestSecondDifference (s, change, change + 94 * kBlock) / steady, 2.0f);

    auto held = makePreparedProcessor();
    playWithProgramAt (*held, colossus, 0);
    expectSettledAsIfSetAllAlong (moved->engine, held->engine);
}
