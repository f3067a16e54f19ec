// One frame of the vael view, update and paint with its children, through the editor's scale, in each
// scene and at three zooms; reports the median and 95th percentile and where the time went. Each runs
// again with the 128-bit loops only, straight after, so that the two widths meet the machine alike.
#include "editor/vael/WideVectors.h"
#include "tests/editor/vael/HeroTest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace hero_testing;

namespace
{
constexpr int kWarmUpTicks = 700;
constexpr int kPaintedWarmUpTicks = 60; // the last ticks of the warm-up paint too, so the trails and caches settle
constexpr int kFrames = 240;

double percentile (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::min ((double) values.size() - 1.0, std::floor (share * (double) values.size()));
    return values[index];
}

void heroFrame (benchmark::State& state, Scene scene, float zoom, bool narrow)
{
    VaelUI::setWideVectorsAllowed (! narrow);
    auto processor = makeProcessor();
    VaelUI::Hero hero (*processor);
    ScaledHost host (hero, zoom);
    setUpScene (*processor, scene);

    juce::Image target (juce::Image::ARGB, host.getWidth(), host.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (target);
    auto paint = [&] {
        juce::Graphics::ScopedSaveState saved (g);
        host.paintEntireComponent (g, false);
    };

    int tick = 0;
    for (; tick < kWarmUpTicks; ++tick)
    {
        publish (*processor, scene, tick);
        hero.update (1.0f / 30.0f);
        if (tick >= kWarmUpTicks - kPaintedWarmUpTicks)
            paint();
    }

    std::vector<double> frames, updates, simulation, layers, compositing, vector;
    for (auto* v : { &frames, &updates, &simulation, &layers, &compositing, &vector })
        v->reserve (kFrames * 4);

    for (auto _ : state)
    {
        publish (*processor, scene, tick++);
        const double start = juce::Time::getMillisecondCounterHiRes();
        hero.update (1.0f / 30.0f);
        const double afterUpdate = juce::Time::getMillisecondCounterHiRes();
        paint();
        const double end = juce::Time::getMillisecondCounterHiRes();

        const auto& times = hero.getPaintTimes();
        frames.push_back (end - start);
        updates.push_back (afterUpdate - start);
        simulation.push_back (times.simulation);
        layers.push_back (times.layers);
        compositing.push_back (times.compositing);
        vector.push_back (times.vector);
    }

    state.counters["median_ms"] = percentile (frames, 0.5);
    state.counters["p95_ms"] = percentile (frames, 0.95);
    state.counters["update_ms"] = percentile (updates, 0.5);
    state.counters["simulation_ms"] = percentile (simulation, 0.5);
    state.counters["layers_ms"] = percentile (layers, 0.5);
    state.counters["compositing_ms"] = percentile (compositing, 0.5);
    state.counters["vector_ms"] = percentile (vector, 0.5);
    VaelUI::setWideVectorsAllowed (true);
}

// The two loop widths side by side: two views of one scene take turns in short blocks of frames, so that
// the machine's changes of speed meet both alike. Reports each width's median and their ratio.
constexpr int kBlock = 8; // frames a view draws before the other takes its turn

void heroWidths (benchmark::State& state, Scene scene, float zoom)
{
    struct View
    {
        explicit View (float zoom) : host (hero, zoom) {}
        std::unique_ptr<VaelProcessor> processor = makeProcessor();
        VaelUI::Hero hero { *processor };
        ScaledHost host;
        juce::Image target { juce::Image::ARGB, host.getWidth(), host.getHeight(), true, juce::SoftwareImageType() };
        std::vector<double> frames;
    };
    View wideView (zoom), narrowView (zoom);
    const std::array<View*, 2> views { &wideView, &narrowView };
    int tick = 0;
    const auto frame = [&] (View& view, bool wide, bool timed)
    {
        VaelUI::setWideVectorsAllowed (wide);
        publish (*view.processor, scene, tick);
        const double start = juce::Time::getMillisecondCounterHiRes();
        view.hero.update (1.0f / 30.0f);
        {
            juce::Graphics g (view.target);
            view.host.paintEntireComponent (g, false);
        }
        if (timed)
            view.frames.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    };
    for (auto* view : views)
    {
        setUpScene (*view->processor, scene);
        view->frames.reserve (kFrames * 2);
    }
    for (; tick < kWarmUpTicks; ++tick)
        for (size_t v = 0; v < views.size(); ++v)
        {
            VaelUI::setWideVectorsAllowed (v == 0);
            publish (*views[v]->processor, scene, tick);
            views[v]->hero.update (1.0f / 30.0f);
            if (tick >= kWarmUpTicks - kPaintedWarmUpTicks)
                frame (*views[v], v == 0, false);
        }

    // Each block of ticks is drawn by one view, then the same ticks by the other.
    for (auto _ : state)
    {
        const int first = tick;
        for (size_t v = 0; v < views.size(); ++v)
            for (tick = first; tick < first + kBlock; ++tick)
                frame (*views[v], v == 0, true);
    }
    VaelUI::setWideVectorsAllowed (true);
    const auto wide = percentile (wideView.frames, 0.5), narrow = percentile (narrowView.frames, 0.5);
    state.counters["wide_ms"] = wide;
    state.counters["narrow_ms"] = narrow;
    state.counters["wide_p95_ms"] = percentile (wideView.frames, 0.95);
    state.counters["narrow_p95_ms"] = percentile (narrowView.frames, 0.95);
    state.counters["ratio"] = wide / narrow;
}

const struct Registration
{
    Registration()
    {
        for (auto scene : { Scene::silent, Scene::loud, Scene::moons, Scene::massive, Scene::frozenPlay, Scene::bypass })
            for (float zoom : { 0.9f, 1.0f, 1.6f })
                for (bool narrow : { false, true })
                    benchmark::RegisterBenchmark ((std::string ("HeroFrame/") + sceneName (scene) + "/zoom"
                                                   + std::to_string (juce::roundToInt (zoom * 100)) + (narrow ? "/narrow" : ""))
                                                      .c_str(),
                                                  [scene, zoom, narrow] (benchmark::State& state) { heroFrame (state, scene, zoom, narrow); })
                        ->Iterations (kFrames)
                        ->Unit (benchmark::kMillisecond);
        for (auto scene : { Scene::silent, Scene::loud, Scene::moons, Scene::massive, Scene::frozenPlay, Scene::bypass })
            for (float zoom : { 0.9f, 1.6f })
                benchmark::RegisterBenchmark ((std::string ("HeroWidths/") + sceneName (scene) + "/zoom"
                                               + std::to_string (juce::roundToInt (zoom * 100)))
                                                  .c_str(),
                                              [scene, zoom] (benchmark::State& state) { heroWidths (state, scene, zoom); })
                    ->Iterations (kFrames / kBlock)
                    ->Unit (benchmark::kMillisecond);
    }
} registration;
} // namespace
