// The kit's shaded look: a shaded knob with a drop shadow, ticks and a pointer, "voiceStyle" buttons and
// popup menus; everything else as the flat look.
#pragma once

#include "FlatLookAndFeel.h"
#include "ShadowCache.h"

namespace tovu
{
class ShadedLookAndFeel : public FlatLookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    const ShadowCache& getShadowCache() const noexcept { return *shadows; }

    static constexpr float kKnobInset = 8.0f;
    static constexpr int kTicksOnLargeKnob = 21;
    static constexpr int kTicksOnSmallKnob = 15;
    static constexpr float kLargeKnobSide = 60.0f;

private:
    // Held for the look's whole life, so that knob shadows and glows are blurred once and then reused.
    std::shared_ptr<ShadowCache> shadows = ShadowCache::shared();
};
} // namespace tovu
