// The pedal toggle's label boxes and its click rule.
#include "PedalToggle.h"

namespace VaelUI
{
namespace
{
// Label positions in the artwork's pixels (twice the view's): a column per toggle, a row per position.
constexpr float kLabelX[] = { 303.5f, 522.1f, 740.8f };
constexpr float kLabelY[] = { 832.8f, 861.5f, 890.2f };
constexpr float kBoxLeft = 4.0f, kBoxUp = 7.0f, kBoxWidth = 52.0f, kBoxHeight = 14.0f;
} // namespace

PedalToggle::PedalToggle (int toggleIndex) : index (juce::jlimit (0, 2, toggleIndex))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Rectangle<float> PedalToggle::labelBox (int toggleIndex, int position)
{
    const auto t = (size_t) juce::jlimit (0, 2, toggleIndex);
    const auto p = (size_t) juce::jlimit (0, kPositions - 1, position);
    return { kLabelX[t] / 2.0f - kBoxLeft, kLabelY[p] / 2.0f - kBoxUp, kBoxWidth, kBoxHeight };
}

bool PedalToggle::noteShown (int position)
{
    if (position == shownPosition)
        return false;
    shownPosition = position;
    return true;
}

void PedalToggle::mouseDown (const juce::MouseEvent& event)
{
    // getPosition names the position getter here, so the top left comes from the bounds
    const auto inView = event.position + getBounds().getPosition().toFloat();
    int chosen = -1;
    for (int p = 0; p < kPositions && chosen < 0; ++p)
        if (labelBox (index, p).contains (inView))
            chosen = p;
    if (chosen < 0)
        chosen = ((getPosition ? getPosition() : 0) + 1) % kPositions;
    if (setPosition)
        setPosition (chosen);
}
} // namespace VaelUI
