// Paint cost of the kit's looks: a shadow from the cache against the framework's blur of the same shadow,
// and one shaded and one flat knob.
#include "family/FlatLookAndFeel.h"
#include "family/ShadedLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
juce::Path knobDisc()
{
    juce::Path disc;
    disc.addEllipse (20.0f, 24.0f, 72.0f, 72.0f);
    return disc;
}

juce::DropShadow knobShadow()
{
    juce::DropShadow shadow;
    shadow.colour = juce::Colours::black.withAlpha ((juce::uint8) 0x8c);
    shadow.radius = 16;
    return shadow;
}

void shadowFromCache (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 120, 120, true);
    juce::Graphics g (image);
    tovu::ShadowCache cache;
    const auto disc = knobDisc();
    for (auto _ : state)
        cache.draw (g, knobShadow(), disc);
}
BENCHMARK (shadowFromCache)->Unit (benchmark::kMicrosecond);

void shadowBlurredEachTime (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, 120, 120, true);
    juce::Graphics g (image);
    const auto disc = knobDisc();
    for (auto _ : state)
        knobShadow().drawForPath (g, disc);
}
BENCHMARK (shadowBlurredEachTime)->Unit (benchmark::kMicrosecond);

// A 96 px knob with a glowing arc; argument 0 paints the flat look (with heat), 1 the shaded one.
void knobPaint (benchmark::State& state)
{
    tovu::FlatLookAndFeel flat;
    tovu::ShadedLookAndFeel shaded;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (state.range (0) == 0 ? static_cast<juce::LookAndFeel*> (&flat) : &shaded);
    knob.setBounds (0, 0, 96, 96);
    knob.setValue (0.7, juce::dontSendNotification);
    knob.getProperties().set ("tovuGlow", 0.8);
    knob.getProperties().set ("tovuHeat", true);

    juce::Image image (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (image);
    for (auto _ : state)
        knob.paintEntireComponent (g, true);
    knob.setLookAndFeel (nullptr);
}
BENCHMARK (knobPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
