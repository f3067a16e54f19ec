// The family header: logo, product name and subtitle, the preset pill and the circular About button.
#pragma once

#include "Palette.h"
#include "PresetPill.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovu::family
{
/** The circular "i" button that opens the About card. */
class InfoButton : public juce::Button
{
public:
    explicit InfoButton (const Palette* palette);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const Palette* palette;
};

class Header : public juce::Component
{
public:
    Header (const Palette* palette, juce::String productName, juce::String subtitle, PresetModel model);

    /** Called on a click of the About button. */
    std::function<void()> onInfo;
    int style = 0;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PresetPill& getPill() noexcept { return pill; }
    InfoButton& getInfoButton() noexcept { return infoButton; }

    static constexpr float kLogoWidth = 115.92296f;
    static constexpr float kLogoHeight = 26.0f;

private:
    const Palette* palette;
    juce::String productName, subtitle;
    PresetPill pill;
    InfoButton infoButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace tovu::family
