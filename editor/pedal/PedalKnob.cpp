// The pedal knob's mouse handling: vertical drags in one gesture, a double click for the default.
#include "PedalKnob.h"

#include "editor/controls/BoundParameter.h"
#include "editor/controls/ParameterGesture.h"

#include <cmath>

namespace VaelUI
{
PedalKnob::~PedalKnob()
{
    // A drag cut short by the editor closing still ends its gesture, so the host never sees it open.
    if (dragParameter != nullptr)
        dragParameter->endChangeGesture();
}

bool PedalKnob::noteShown (juce::RangedAudioParameter* p, float value)
{
    if (p == shownParameter && std::abs (value - shownValue) < kShownTolerance)
        return false;
    shownParameter = p;
    shownValue = value;
    return true;
}

bool PedalKnob::hitTest (int x, int y)
{
    const auto radius = (float) getWidth() / 2.0f;
    return juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ radius, radius }) < radius;
}

void PedalKnob::mouseDown (const juce::MouseEvent&)
{
    if (onPress)
        onPress();
    auto* p = parameter ? parameter() : nullptr;
    if (p == nullptr)
        return;
    dragParameter = p;
    dragStart = p->getValue();
    p->beginChangeGesture();
}

void PedalKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (dragParameter == nullptr)
        return;
    const auto value = dragValue (dragStart, event, kPixelsPerRange);
    if (std::abs (dragParameter->getValue() - value) < kMinimumNormalisedChange)
        return;
    dragParameter->setValueNotifyingHost (value);
    if (onChange)
        onChange();
}

void PedalKnob::mouseUp (const juce::MouseEvent&)
{
    if (dragParameter == nullptr)
        return;
    dragParameter->endChangeGesture();
    dragParameter = nullptr;
}

void PedalKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* p = parameter ? parameter() : nullptr;
    if (p == nullptr)
        return;
    writeNormalised (*p, p->getDefaultValue());
    if (onChange)
        onChange();
}
} // namespace VaelUI
