// CPU seconds per second of 48 kHz stereo audio through VaelEngine::process, and the engine's memory.
#include "VaelEngine.h"

#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
    #include <malloc.h>
#endif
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

// A 20 s sound of the user's own under eight held keys, with the costliest grain settings.
void sampleVoices (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine& engine, BlockParameters& p) {
        std::vector<float> sound ((size_t) (20.0f * kSampleRate));
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = 0.4f * std::sin (6.2831853f * 196.0f * (float) i / kSampleRate)
                       + 0.2f * std::sin (6.2831853f * 587.0f * (float) i / kSampleRate);
        engine.samplePlayer.load (sound.data(), (int) sound.size(), kSampleRate, 55.0f);
        p.play = true;
        p.glide = true;
        p.grainShape = 1.0f;
        p.grainColour = 1.0f;
        for (int key : { 48, 52, 55, 59, 60, 64, 67, 71 })
            engine.velocity[(size_t) key] = 0.8f;
    });
}

// Freeze on three seconds of the tone, then eight held keys replay it.
void playVoices (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine& engine, BlockParameters& p) {
        std::vector<float> left (512), right (512);
        for (int b = 0; b < (int) (3.0f * kSampleRate) / 512; ++b)
        {
            for (int i = 0; i < 512; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.3f * std::sin (6.2831853f * 220.0f * (float) (b * 512 + i) / kSampleRate);
            engine.process (left.data(), right.data(), 512, &p);
        }
        p.freeze = true;
        p.play = true;
        for (int key : { 57, 60, 64, 67, 69, 72, 76, 79 })
            engine.velocity[(size_t) key] = 0.8f;
    });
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

// The deep moon alone on its direct "Sub" tail.
void deepSub (benchmark::State& state)
{
    runScenario (state, [] (VaelEngine&, BlockParameters& p) {
        p.deep = 1.0f;
        p.deepTail = 2;
    });
}

// What leaving "Sub" costs once: the deep moon's reverb cleared, at the rate given as the argument. The
// reverb has stood untouched through "Sub", so the caches are flushed before each clear (untimed, hence
// the fixed count of iterations).
void reverbClear (benchmark::State& state)
{
    auto reverb = std::make_unique<FdnReverb>();
    reverb->prepare ((float) state.range (0));
    std::vector<float> elsewhere ((size_t) 8 << 20);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& x : elsewhere)
            x += 1.0f;
        benchmark::DoNotOptimize (elsewhere.data());
        state.ResumeTiming();
        reverb->reset();
        benchmark::DoNotOptimize (reverb.get());
    }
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
size_t heapInUse()
{
#if defined(__GLIBC__)
    // Large buffers come straight from mmap and are counted apart from the heap's own blocks.
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

// The engine object and everything prepare sizes for it, at the rate given as the argument.
void memoryAfterPrepare (benchmark::State& state)
{
    const size_t before = heapInUse();
    auto engine = std::make_unique<VaelEngine>();
    engine->prepare ((float) state.range (0));
    const size_t bytes = heapInUse() - before;
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.get());
    state.counters["engineMiB"] = (double) bytes / (1024.0 * 1024.0);
    state.counters["objectKiB"] = (double) sizeof (VaelEngine) / 1024.0;
}
} // namespace

BENCHMARK (memoryAfterPrepare)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Iterations (1);
BENCHMARK (defaults)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (noEditor)->Arg (512)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (keyAuto)->Arg (512)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (glitterSwirlBloom)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (allOn)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (deepSub)->Arg (512)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (reverbClear)->Arg (48000)->Arg (192000)->Iterations (400)->Unit (benchmark::kMicrosecond);
BENCHMARK (playVoices)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK (sampleVoices)->Arg (512)->Arg (64)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
