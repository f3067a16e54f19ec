// A control's parameter binding: gestures, snapping and the skip of changes too small to matter.
#include "BoundParameter.h"

#include "ParameterGesture.h"

namespace VaelUI
{
namespace
{
constexpr float kFineDragFactor = 5.0f;

juce::RangedAudioParameter& findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr); // controls are only ever built on the layout's own IDs
    return *parameter;
}
} // namespace

BoundParameter::BoundParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                std::function<void()> onChange)
    : parameter (findParameter (state, parameterID)),
      attachment (parameter, [callback = std::move (onChange)] (float) { if (callback) callback(); })
{
    attachment.sendInitialUpdate();
}

BoundParameter::~BoundParameter()
{
    endGesture();
}

float BoundParameter::getSnappedDefault() const
{
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

bool BoundParameter::changes (float plainValue) const
{
    return std::abs (parameter.convertTo0to1 (plainValue) - parameter.getValue()) >= kMinimumNormalisedChange;
}

void BoundParameter::beginGesture()
{
    if (gestureOpen)
        return;
    gestureOpen = true;
    attachment.beginGesture();
}

void BoundParameter::setNormalisedInGesture (float normalisedValue)
{
    const auto plain = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue));
    if (gestureOpen && changes (plain))
        attachment.setValueAsPartOfGesture (plain);
}

void BoundParameter::endGesture()
{
    if (! gestureOpen)
        return;
    gestureOpen = false;
    attachment.endGesture();
}

void BoundParameter::setNormalisedAsGesture (float normalisedValue)
{
    const auto plain = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue));
    if (! changes (plain))
        return;

    // A reset that arrives while a drag is open (a double click) ends that drag first, so gestures never nest.
    endGesture();
    attachment.setValueAsCompleteGesture (plain);
}

float dragValue (float startValue, const juce::MouseEvent& event, float pixelsPerRange)
{
    const auto dy = juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    const auto pixels = event.mods.isShiftDown() ? pixelsPerRange * kFineDragFactor : pixelsPerRange;
    return juce::jlimit (0.0f, 1.0f, startValue - (float) dy / pixels);
}
} // namespace VaelUI
