// Cost of one tick of the vael simulation and of drawing it into its glow grids, in scripted scenes.
#include "tests/support/VaelFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
using VaelUI::VaelSimulation;

enum Scene
{
    silent,
    loud,
    loudMassive,
    frozenPlaying
};

VaelSimulation::FrameInput sceneFrame (int scene, float seconds)
{
    switch (scene)
    {
        case loud: return testing_support::loudFrame (seconds);
        case loudMassive: return testing_support::loudFrame (seconds, 1.0f);
        case frozenPlaying:
        {
            auto frame = testing_support::loudFrame (seconds);
            frame.frozen = true;
            frame.snapshot.playMode = true;
            frame.snapshot.inputLevel = 0.0f;
            frame.snapshot.strongestDegree = -1;
            return frame;
        }
        default: return testing_support::silentFrame();
    }
}

// range 0: the scene; range 1: the render scale; range 2: 0 step and render, 1 step only, 2 render only.
void vaelTick (benchmark::State& state)
{
    const auto scene = (int) state.range (0);
    const auto renderScale = (float) state.range (1);
    const auto part = state.range (2);
    auto simulation = std::make_unique<VaelSimulation>();
    testing_support::runTicks (*simulation, 700, [scene] (float t) { return sceneFrame (scene, t); });
    simulation->render (renderScale);

    // Each frame timed on its own, for the median and the 95th percentile of single frames.
    std::vector<double> frameMs;
    frameMs.reserve (100000);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (part != 2)
            simulation->step (0.033f, sceneFrame (scene, (float) simulation->time + 0.033f));
        if (part != 1)
            simulation->render (renderScale);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (took.count());
        if (frameMs.size() < frameMs.capacity())
            frameMs.push_back (took.count() * 1000.0);
    }
    std::sort (frameMs.begin(), frameMs.end());
    const auto at = [&frameMs] (double share) { return frameMs.empty() ? 0.0 : frameMs[(size_t) (share * (double) (frameMs.size() - 1))]; };
    state.counters["median_ms"] = at (0.5);
    state.counters["p95_ms"] = at (0.95);
    state.counters["particles"] = (double) simulation->particles.size();
}

void scenes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scene", "scale", "part" });
    for (int scene : { silent, loud, loudMassive, frozenPlaying })
        for (int scale : { 1, 2 })
            for (int part : { 0, 1, 2 })
                b->Args ({ scene, scale, part });
}
BENCHMARK (vaelTick)->Apply (scenes)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
