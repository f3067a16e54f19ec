// Paint cost of the drawing helpers that glow (they blur an image of the shape on every call).
#include "editor/controls/Drawing.h"

#include <benchmark/benchmark.h>

namespace
{
void knobFace (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 120, 120, true);
    juce::Graphics g (image);
    const auto highlighted = state.range (0) != 0;
    for (auto _ : state)
        VaelUI::drawKnob (g, { 60.0f, 60.0f }, 40.0f, 30.0f, 0.7f, 0.0f, highlighted, true);
}
BENCHMARK (knobFace)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void capsLabel (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    juce::Graphics g (image);
    for (auto _ : state)
        VaelUI::drawCapsLabel (g, "Now blooming", { 0.0f, 0.0f, 200.0f, 30.0f }, juce::Justification::centred);
}
BENCHMARK (capsLabel)->Unit (benchmark::kMicrosecond);
} // namespace
