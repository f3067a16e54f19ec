// CPU seconds per second of 48 kHz stereo audio through VaelEngine::process.
#include "VaelEngine.h"

#include <benchmark/benchmark.h>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr float kSampleRate = 48000.0f;

using Scenario = std::function<void (VaelEngine&, BlockParameters&)>;

void runScenario (benchmark::State& state, const Scenario& setUp)
{
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);

    const int blockSize = (int) state.range (0);
    auto engine = std::make_unique<VaelEngine>();
    engine->prepare (kSampleRate);
    BlockParameters parameters;
    setUp (*engine, parameters);

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    uint32_t noise = 0x1234567u;
    int64_t phase = 0;
    // One second of audio per iteration, so the reported CPU time is CPU seconds per audio second.
    const int blocksPerSecond = (int) kSampleRate / blockSize;
    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++phase)
            {
                noise ^= noise << 13; noise ^= noise >> 17; noise ^= noise << 5;
                const float n = ((float) (noise >> 8) / 16777216.0f - 0.5f) * 0.05f;
                const float tone = 0.2f * std::sin (6.2831853f * 220.0f * (float) phase / kSampleRate);
                left[(size_t) i] = tone + n;
                right[(size_t) i] = tone - n;
            }
            engine->process (left.data(), right.data(), blockSize, &parameters);
        }
        benchmark::DoNotOptimize (left.data());
    }
    state.SetLabel ("CPU seconds per second of audio");
}

void defaults (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters&) {});
}

// The heaviest sound the controls allow: every moon, massive, a dense endless tail, ducking, editor open.
void allOn (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters& p) {
        p.echo = p.shimmer = p.deep = p.ghost = 1.0f;
        p.ghostOn = true;
        p.massive = 1.0f;
        p.glitter = p.swirl = p.bloom = 1.0f;
        p.tail = 2; // Endless
        p.duck = 1.0f;
        p.editorOpen = true;
    });
}

// Without an editor the pitch tracker stops.
void noEditor (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters& p) { p.editorOpen = false; });
}

void keyAuto (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters& p) { p.keyAuto = true; });
}

// The densest cloud: the most sparkle grains, the longest long grains and the strongest glitter feedback.
void glitterSwirlBloom (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters& p) {
        p.glitter = 1.0f;
        p.swirl = 1.0f;
        p.bloom = 1.0f;
    });
}
} // namespace

BENCHMARK (defaults)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (noEditor)->Arg (512)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (keyAuto)->Arg (512)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (glitterSwirlBloom)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (allOn)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
