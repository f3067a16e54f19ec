// The MIDI intake's bookkeeping: what is held, since when, and what the pedal keeps.
#pragma once

#include <array>
#include <cstdint>

struct HeldNotes
{
    static constexpr int kNumNotes = 128;
    // Notes released this long ago still belong to the chord while another key stays held.
    static constexpr double kChordReleaseSeconds = 0.12;

    std::array<int32_t, kNumNotes> heldCount {};
    std::array<int64_t, kNumNotes> releaseTime {}; // sample time the count last fell to 0, 0 = never
    int64_t sampleCounter = 0;
    int32_t totalHeld = 0;
    int32_t chordReleaseMask = 0;
    std::array<int32_t, kNumNotes> sustainedCount {};
    bool sustain = false;
};
