// The engine's glides after a move: they must end exactly where settings held from the start put them.
#pragma once

#include "VaelEngine.h"

#include <gtest/gtest.h>

namespace testing_support
{
// The glides have ended exactly where the settings put them: the same line lengths and loop gains, the
// same resonators with the same gains and pans, no note still fading, the same massive shape.
inline void expectSettledAsIfSetAllAlong (const VaelEngine& moved, const VaelEngine& held)
{
    for (int i = 0; i < FdnReverb::kNumLines; ++i)
    {
        EXPECT_EQ (moved.reverb.getCurrentLineLength (i), held.reverb.getCurrentLineLength (i)) << i;
        EXPECT_EQ (moved.reverb.getFeedbackGain (i), held.reverb.getFeedbackGain (i)) << i;
    }
    const auto& a = moved.bloomBank;
    const auto& b = held.bloomBank;
    ASSERT_EQ (a.count, b.count);
    EXPECT_EQ (a.fadingNotes(), 0);
    for (auto i = (size_t) 0; i < (size_t) a.count; ++i)
    {
        EXPECT_EQ (a.resonators.note[i], b.resonators.note[i]);
        EXPECT_EQ (a.resonators.gain[i], b.resonators.gain[i]) << a.resonators.note[i];
        EXPECT_EQ (a.resonators.panLeft[i], b.resonators.panLeft[i]) << a.resonators.note[i];
        EXPECT_EQ (a.resonators.panRight[i], b.resonators.panRight[i]) << a.resonators.note[i];
        EXPECT_EQ (a.resonators.a1[i], b.resonators.a1[i]) << a.resonators.note[i];
    }
    EXPECT_EQ (moved.massiveStage.getShape(), held.massiveStage.getShape());
}
} // namespace testing_support
