// The frozen span handed between the engine and state saving and restoring.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct FrozenBuffer
{
    // The message thread and prepare lock this blocking; the audio thread only try-locks it.
    std::mutex mutex;
    std::vector<float> samples; // at least trunc(3·fs) + 16 after prepare, never shrunk
    int32_t count = 0;
    int32_t root = -1; // MIDI note of the frozen sound, -1 for none
    float rate = 48000.0f;
    bool captured = false; // the span holds the current freeze
    // Written only by exchange: a stored span must be copied back into the capture rings.
    std::atomic<bool> restorePending { false };
};
