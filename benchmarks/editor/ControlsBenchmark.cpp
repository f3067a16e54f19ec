// Paint cost of the parameter controls: a big knob (each mouse move of a drag repaints it), the FREEZE switch
// and the whole GRAINS card, at render scales 1 and 2.
#include "editor/controls/BigKnob.h"
#include "editor/controls/BigSwitch.h"
#include "editor/panels/GrainsPanel.h"
#include "processor/VaelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintAtScale (benchmark::State& state, juce::Component& component)
{
    const auto scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, component.getWidth() * scale, component.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    for (auto _ : state)
        component.paintEntireComponent (g, true);
}

void bigKnob (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    VaelUI::BigKnob knob (processor->parameters, "bloom", "BLOOM", "Normal tail");
    knob.large = true;
    knob.onSubtitleClick = [] {};
    knob.setSize (103, 136);
    paintAtScale (state, knob);
}
BENCHMARK (bigKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void freezeSwitch (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    juce::Path icon;
    icon.addStar ({}, 6, 4.0f, 10.0f);
    auto freeze = VaelUI::makeFreezeSwitch (processor->parameters, icon);
    processor->parameters.getParameter ("freeze")->setValueNotifyingHost (1.0f);
    freeze->setSize (130, 160);
    paintAtScale (state, *freeze);
}
BENCHMARK (freezeSwitch)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void grainsPanel (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    for (const auto* id : { "grainSize", "grainShape", "grainReverse", "noteRelease" })
        processor->parameters.getParameter (id)->setValueNotifyingHost (0.8f);
    VaelUI::GrainsPanel panel (*processor);
    panel.setSize (290, 196);
    paintAtScale (state, panel);
}
BENCHMARK (grainsPanel)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// The card buffered to an image, as a frame of the view under it would pay while no knob changes. Faster, but
// at a zoom that puts the card between device pixels the cached image is resampled and its text goes soft.
void grainsPanelBuffered (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    VaelUI::GrainsPanel panel (*processor);
    panel.setBufferedToImage (true);
    juce::Component view;
    view.setSize (290, 196);
    view.addAndMakeVisible (panel);
    panel.setSize (290, 196);
    paintAtScale (state, view);
}
BENCHMARK (grainsPanelBuffered)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
