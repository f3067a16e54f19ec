// The whole editor on the software renderer: opening it (construction and first paint), the first time in a
// process and again, and one content frame (the tick's update and the repaint of what it dirties) while
// input plays, at zoom 0.9 and 1.6.
#include "editor/frame/VaelEditor.h"
#include "processor/VaelProcessor.h"
#include "tests/support/SettingsHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// One 33 ms tick's worth of audio, so every frame sees a new display record.
constexpr int kBlocksPerTick = 3;

double percentile (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[(size_t) std::ceil (fraction * (double) values.size()) - 1];
}

// Each iteration's own time, so that the median and the 95th percentile are of single frames.
class FrameTimes
{
public:
    void start() { startMs = juce::Time::getMillisecondCounterHiRes(); }
    void stop() { times.push_back (juce::Time::getMillisecondCounterHiRes() - startMs); }

    void report (benchmark::State& state) const
    {
        state.counters["median_ms"] = percentile (times, 0.5);
        state.counters["p95_ms"] = percentile (times, 0.95);
        state.counters["max_ms"] = percentile (times, 1.0);
    }

private:
    double startMs = 0.0;
    std::vector<double> times;
};

std::unique_ptr<VaelProcessor> makeProcessor()
{
    testing_support::useTemporarySettingsHome();
    auto processor = std::make_unique<VaelProcessor>();
    processor->setRateAndBufferSizeDetails (kRate, kBlock);
    processor->prepareToPlay (kRate, kBlock);
    return processor;
}

// A chord of three sines with a slow swell, as a guitar might give.
class InputPlayer
{
public:
    void play (VaelProcessor& processor, int blocks)
    {
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i, ++sample)
            {
                const double t = (double) sample / kRate;
                const auto x = (float) (0.2 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                               + std::sin (2.0 * juce::MathConstants<double>::pi * 277.18 * t)
                                               + std::sin (2.0 * juce::MathConstants<double>::pi * 329.63 * t))
                                        * (0.6 + 0.4 * std::sin (t)));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
        }
    }

private:
    juce::AudioBuffer<float> buffer { 2, kBlock };
    int64_t sample = 0;
};

void paintWhole (juce::Component& editor)
{
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (frame);
    editor.paintEntireComponent (g, true);
}

void openEditor (benchmark::State& state)
{
    static auto processor = makeProcessor();
    FrameTimes times;
    for (auto _ : state)
    {
        times.start();
        auto editor = std::make_unique<VaelEditor> (*processor);
        paintWhole (*editor);
        times.stop();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    times.report (state);
}
// The first opening in a process builds the shared caches (fonts, images); run it once, first.
BENCHMARK (openEditor)->Name ("openEditor/first")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (openEditor)->Name ("openEditor/again")->Iterations (20)->Unit (benchmark::kMillisecond);

void contentFrame (benchmark::State& state)
{
    static auto processor = makeProcessor();
    InputPlayer input;
    auto editor = std::make_unique<VaelEditor> (*processor);
    editor->setScale ((double) state.range (0) / 100.0);
    auto& content = editor->getContent();
    const float scale = (float) editor->getScale();
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    // What a tick dirties: the whole vael view, and the mode row when its texts or switches changed.
    const auto scaled = [scale] (juce::Rectangle<int> r) { return (r.toFloat() * scale).getSmallestIntegerContainer(); };
    input.play (*processor, 40);
    for (int i = 0; i < 10; ++i)
        content.refreshStatus();

    FrameTimes times;
    for (auto _ : state)
    {
        state.PauseTiming();
        input.play (*processor, kBlocksPerTick);
        state.ResumeTiming();

        times.start();
        const bool modeRowChanged = content.refreshStatus();
        juce::Graphics g (frame);
        juce::RectangleList<int> dirty (scaled (content.getHero().getBounds()));
        if (modeRowChanged)
            dirty.add (scaled (content.getModeRowRects().modeRowArea));
        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);
        times.stop();
    }
    times.report (state);
}
BENCHMARK (contentFrame)
    ->Name ("contentFrame/zoom")
    ->Arg (90)
    ->Arg (160)
    ->Iterations (200)
    ->Unit (benchmark::kMillisecond);
} // namespace
