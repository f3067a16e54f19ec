// The family footer: the help strip and the window size button.
#pragma once

#include "InfoStrip.h"
#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovu::family
{
class Footer : public juce::Component
{
public:
    /** root: the component whose controls the strip explains. */
    Footer (juce::Component& root, const Palette* palette);

    /** Called with the size button on its click. */
    std::function<void (juce::Component&)> onSizeClick;

    void resized() override;

    class SizeButton : public juce::Button
    {
    public:
        explicit SizeButton (const Palette* palette);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** The window's scale in per cent; the owner writes it, then repaints the button. */
        int percent = 100;

    private:
        const Palette* palette;
    };

    InfoStrip& getStrip() noexcept { return strip; }
    SizeButton& getSizeButton() noexcept { return sizeButton; }

private:
    static constexpr int kSizeButtonWidth = 84;
    static constexpr int kSizeButtonHeight = 24;
    static constexpr int kStripGap = 10;

    const Palette* palette;
    InfoStrip strip;
    SizeButton sizeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
} // namespace tovu::family
