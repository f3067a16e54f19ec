// Sizing and clearing of the allpass stages.
#include "DiffuserChain.h"

namespace
{
// Sizes and clears the allpass rings; a delay of 142 asks for 150 samples and gets 256.
constexpr int32_t kStageMargin = 8;
}

void DiffuserChain::prepare (const Delays& delaysSamples)
{
    for (int k = 0; k < kNumStages; ++k)
        stages[(size_t) k].prepare (delaysSamples[(size_t) k] + kStageMargin);
}

void DiffuserChain::clear() noexcept
{
    for (auto& stage : stages)
        stage.clear();
}
