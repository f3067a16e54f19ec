// The moons panel: tabs for ECHO, SHIMMER, DEEP and GHOST, the chosen moon's amount knob, its switch and its stepped setting.
#pragma once

#include "HoveredArea.h"
#include "editor/controls/BigKnob.h"
#include "editor/controls/BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace VaelUI
{
class MoonsPanel : public juce::Component
{
public:
    explicit MoonsPanel (juce::AudioProcessorValueTreeState& state);
    ~MoonsPanel() override;

    /** Told the moon index whenever a moon is selected, by a tab or by selectMoon. */
    std::function<void (int)> onMoonSelected;

    /** Shows moon 0..3 (other indices are clamped) and tells onMoonSelected. */
    void selectMoon (int index);
    int getSelectedMoon() const noexcept { return selected; }
    int getNumMoons() const noexcept { return (int) rows.size(); }

    BigKnob& getKnob (int moon) const { return *rows[(size_t) moon]->knob; }
    bool isMoonOn (int moon) const;
    /** The step of the moon's setting, 0 up to its last. */
    int currentStep (int moon) const;

    /** The texts shown for the selected moon's setting: the value (without " dotted") and its description. */
    juce::String shownValueText() const;
    juce::String shownDescription() const;

    /** The menu of the selected moon's steps, and what answers it: the answer goes to the moon that was
        selected when it was made, and to nothing once the panel is gone. */
    juce::PopupMenu createStepMenu() const;
    std::function<void (int)> stepMenuAnswer();

    /** Where the parts are, in the panel's coordinates. */
    juce::Rectangle<int> tabBounds (int moon) const;
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }
    juce::Rectangle<int> getSettingArea() const noexcept { return settingArea; }
    juce::Rectangle<int> getSwitchArea() const noexcept { return switchArea; }
    juce::Rectangle<int> valueBoxBounds() const;
    juce::Rectangle<int> descriptionBounds() const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    struct Row
    {
        juce::String label, settingLabel;
        std::function<juce::String (int)> valueText, description;
        std::unique_ptr<BigKnob> knob;
        std::unique_ptr<BoundParameter> onSwitch, steps; // each repaints the panel when its parameter moves
    };

    void addRow (juce::AudioProcessorValueTreeState& state, const juce::String& label, const juce::String& settingLabel,
                 const juce::String& amountID, const juce::String& switchID, const juce::String& steppedID,
                 std::function<juce::String (int)> description);
    void updateKnobAlpha (const Row& row);
    void setStep (int moon, int step);
    juce::Rectangle<int> valueTextBounds() const;
    juce::Rectangle<int> hoverTargetAt (juce::Point<int> point) const;
    void paintTabs (juce::Graphics& g) const;
    void paintSetting (juce::Graphics& g, const Row& row) const;

    std::vector<std::unique_ptr<Row>> rows;
    int selected = 0;
    juce::Rectangle<int> tabColumn, knobArea, settingArea, switchArea;
    HoveredArea hovered; // a tab, the switch or the value

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoonsPanel)
};
} // namespace VaelUI
