// The preset pill: the current preset's category and name, arrows that step, a middle that opens the menu.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tovu::family
{
/** How the kit reads and drives the product's presets; an empty member is skipped. */
struct PresetModel
{
    std::function<juce::String()> category;
    std::function<juce::String()> name;
    std::function<bool()> isModified;
    std::function<void (int delta)> step;
    std::function<void (juce::Component& anchor)> showMenu;
};

/** Strokes a small chevron: direction -1 left, +1 right, 0 down. */
void drawChevron (juce::Graphics& g, juce::Point<float> centre, int direction, juce::Colour colour);

class PresetPill : public juce::Component, private juce::Timer
{
public:
    PresetPill (const Palette* palette, PresetModel model);
    ~PresetPill() override;

    /** 0 the header look, 1 the compact look without a box. */
    int style = 0;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;

    /** Reads the model again and repaints when the texts changed; the timer calls it every 200 ms. */
    void poll();

    const juce::String& getNameText() const noexcept { return nameText; }
    const juce::String& getCategoryText() const noexcept { return categoryText; }
    /** The category as drawn in the current style. */
    juce::String getCategoryLabel() const;

    static constexpr int kArrowZoneWidth = 34;

private:
    enum class Zone { none, left, middle, right };

    static constexpr int kPollIntervalMs = 200;

    void timerCallback() override { poll(); }
    Zone hoveredZone() const;
    void paintHeaderLook (juce::Graphics& g, Zone zone);
    void paintCompactLook (juce::Graphics& g, Zone zone);

    const Palette* palette;
    PresetModel model;
    juce::String nameText, categoryText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPill)
};
} // namespace tovu::family
