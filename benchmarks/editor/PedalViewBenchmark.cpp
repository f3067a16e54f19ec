// Paint cost of the pedal view on the software renderer: the whole view at the smallest and largest common
// zooms, and the band one knob's change repaints.
#include "editor/pedal/PedalView.h"
#include "processor/VaelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintPedal (benchmark::State& state, float zoom, bool oneKnob)
{
    VaelProcessor processor;
    VaelUI::PedalView view (processor);
    view.update (0.0f);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (VaelUI::PedalView::kWidth * zoom),
                       juce::roundToInt (VaelUI::PedalView::kHeight * zoom), true);
    auto* glitter = processor.parameters.getParameter ("glitter");
    float value = 0.0f;
    for (auto _ : state)
    {
        // A new frame of the strip each time, as a turning knob asks for.
        value = value >= 1.0f ? 0.0f : value + 0.0125f;
        glitter->setValueNotifyingHost (value);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (zoom));
        if (oneKnob)
            g.reduceClipRegion (VaelUI::PedalView::knobArea (0));
        view.paintEntireComponent (g, false);
    }
}

void fullPaint (benchmark::State& state)
{
    paintPedal (state, (float) state.range (0) / 100.0f, false);
}
BENCHMARK (fullPaint)->Arg (90)->Arg (160)->Unit (benchmark::kMillisecond);

void oneKnobRepaint (benchmark::State& state)
{
    paintPedal (state, (float) state.range (0) / 100.0f, true);
}
BENCHMARK (oneKnobRepaint)->Arg (90)->Arg (160)->Unit (benchmark::kMillisecond);
} // namespace
