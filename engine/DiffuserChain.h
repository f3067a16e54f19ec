// Four Schroeder allpass stages in series: the input diffusion of one reverb channel.
#pragma once

#include "DelayLine.h"

#include <array>
#include <cstdint>

struct DiffuserChain
{
    static constexpr int kNumStages = 4;
    static constexpr float kAllpassCoefficient = 0.62f;

    using Delays = std::array<int32_t, kNumStages>;

    std::array<DelayLine, kNumStages> stages;

    // Each stage's ring holds at least its delay plus a small margin.
    void prepare (const Delays& delaysSamples);
    void clear() noexcept;

    float process (float x, const Delays& delaysSamples) noexcept
    {
        for (int k = 0; k < kNumStages; ++k)
        {
            auto& stage = stages[(size_t) k];
            const float v = stage.tap (delaysSamples[(size_t) k]);
            const float w = x + kAllpassCoefficient * v;
            stage.write (w);
            x = v - kAllpassCoefficient * w;
        }
        return x;
    }
};
