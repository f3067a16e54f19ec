// The pop-up card on which the key is chosen by hand: a root, then a scale, "All notes" or AUTO.
#pragma once

#include "HoveredArea.h"
#include "editor/controls/BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace VaelUI
{
class KeyPicker : public juce::Component
{
public:
    /** Covers its parent; the card sits above the anchor. Root, scale and AUTO are the parameters' values. */
    KeyPicker (juce::AudioProcessorValueTreeState& state, juce::Rectangle<int> anchor, int root, int scale,
               bool autoOn);
    ~KeyPicker() override;

    /** Asked to close: a choice was made, Escape, or a click beside the card. The owner deletes it later. */
    std::function<void()> onClose;

    juce::Rectangle<int> getCardBounds() const noexcept { return card; }

    /** Where the card's parts are, in the picker's coordinates (option 0 is "All notes", 1..8 the scales,
        9 AUTO). */
    juce::Rectangle<int> rootCellBounds (int pitchClass) const;
    juce::Rectangle<int> optionBounds (int option) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int kAllNotesOption = 0;
    static constexpr int kAutoOption = 9;

private:
    void choose (int option);
    void resetPicks();
    void write (BoundParameter& parameter, int plainValue);
    juce::Rectangle<int> hoverTargetAt (juce::Point<int> point) const;
    void paintRootCells (juce::Graphics& g) const;
    void paintOption (juce::Graphics& g, int option, const juce::String& text, bool selected) const;

    juce::AudioProcessorValueTreeState& state;
    juce::Rectangle<int> anchor;
    juce::Rectangle<int> card;
    int chosenRoot = 0;
    int chosenScale = 0;
    bool chosenAuto = false;
    bool rootClicked = false;

    std::unique_ptr<BoundParameter> keyRoot, keyScale, keyAuto, picksFor; // picksFor is null in the Pedal edition
    HoveredArea hovered; // a root cell or an option row

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyPicker)
};
} // namespace VaelUI
