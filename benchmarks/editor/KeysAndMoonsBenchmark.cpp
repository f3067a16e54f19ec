// Paint cost of the moons panel (moon on, and off with its setting in a transparency layer) and of the key
// picker, whole and for the one cell a mouse move repaints, at render scales 1 and 2.
#include "editor/panels/KeyPicker.h"
#include "editor/panels/MoonsPanel.h"
#include "processor/VaelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintAtScale (benchmark::State& state, juce::Component& component, juce::Rectangle<int> area)
{
    const auto scale = (int) state.range (0);
    juce::Image image (juce::Image::ARGB, component.getWidth() * scale, component.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.reduceClipRegion (area);
    for (auto _ : state)
        component.paintEntireComponent (g, true);
}

void moonsPanel (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    processor->parameters.getParameter ("echoOn")->setValueNotifyingHost (state.range (1) != 0 ? 1.0f : 0.0f);
    VaelUI::MoonsPanel panel (processor->parameters);
    panel.setSize (330, 160);
    paintAtScale (state, panel, panel.getLocalBounds());
}
BENCHMARK (moonsPanel)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->ArgNames ({ "scale", "on" })->Unit (benchmark::kMicrosecond);

void keyPicker (benchmark::State& state)
{
    auto processor = std::make_unique<VaelProcessor>();
    VaelUI::KeyPicker picker (processor->parameters, { 600, 700, 100, 20 }, 3, 5, false);
    picker.setSize (1300, 830);
    paintAtScale (state, picker, state.range (1) != 0 ? picker.rootCellBounds (5) : picker.getLocalBounds());
}
BENCHMARK (keyPicker)->ArgsProduct ({ { 1, 2 }, { 0, 1 } })->ArgNames ({ "scale", "oneCell" })->Unit (benchmark::kMicrosecond);
} // namespace
