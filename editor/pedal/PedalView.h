// The pedal view: the whole sound as a pedal drawn from bitmaps, with six knobs, three toggles, two
// footswitches with lamps, and a name plate that sets the key to the note being played.
#pragma once

#include "Footswitch.h"
#include "PedalKnob.h"
#include "PedalToggle.h"

#include "family/Compat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VaelProcessor;

namespace VaelUI
{
class PedalView : public juce::Component
{
public:
    explicit PedalView (VaelProcessor& processor);
    ~PedalView() override;

    /** One refresh from the processor: repaints only what changed; dt (seconds) drives the lamp flash. */
    void update (float dt);

    /** Called after every paint with its duration, for the frame valve. */
    std::function<void (const tovu::compat::PaintRecord&)> onPainted;

    /** The moon the pedal plays (0 echo, 1 shimmer, 2 deep): the first one switched on, else the last chosen. */
    int selectedMoon() const;
    /** The on switch of moon index (clamped to 0..2). */
    juce::RangedAudioParameter* moonSwitch (int index) const;
    /** The amount of the selected moon: what the Moon knob turns. */
    juce::RangedAudioParameter* moonAmount() const;
    /** What a change of knob index repaints: its frame's place and its hit area. */
    static juce::Rectangle<int> knobArea (int index);

    /** Whether lamp 0 (bypass: lit while the effect is on) or 1 (freeze) is drawn lit now. */
    bool isLampLit (int index) const;
    float getFlashSeconds() const noexcept { return flashSeconds; }

    PedalKnob& getKnob (int index) { return *knobs[(size_t) index]; }
    PedalToggle& getToggle (int index) { return *toggles[(size_t) index]; }
    Footswitch& getFootswitch (int index) { return footswitches[(size_t) index]; }
    juce::Component& getNameArea() noexcept { return nameArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    static constexpr int kWidth = 460, kHeight = 774;
    static constexpr int kKnobs = 6, kToggles = 3;
    /** A freeze press held longer than this lets go on release. */
    static constexpr double kHoldSeconds = 0.45;
    /** Above this device scale the art is drawn from its own pixels, with nothing cached. */
    static constexpr float kLargestCachedScale = 2.0f;
    /** The name plate's lamp flash: how long, and its blink period (lit for the first half of each). */
    static constexpr float kFlashSeconds = 0.8f, kBlinkPeriod = 0.4f;

private:
    friend class tovu::compat::ScopedPaintTimer<PedalView>;
    void paintTimeReported (juce::Component&, const tovu::compat::PaintRecord& record);

    juce::RangedAudioParameter* parameter (const char* id) const;
    void addKnob (std::function<juce::RangedAudioParameter*()> getter, const juce::String& helpName,
                  const juce::String& helpText);
    void switchSelectedMoonOn();
    int moonTogglePosition() const;
    void setMoonTogglePosition (int position);
    int notesTogglePosition() const;
    void setNotesTogglePosition (int position);
    int tailTogglePosition() const;
    void setTailTogglePosition (int position);
    void bypassPressed();
    void freezePressed();
    void freezeReleased (double heldSeconds);
    void drawScaled (juce::Graphics& g, const juce::Image& art, juce::Image& scaled, float scale);
    void repaintLamps();
    bool flashLit() const;
    float plainValue (const char* id) const;

    VaelProcessor& processor;

    juce::Image baseImage, labelsImage, knobStrip, footUpImage, footDownImage;
    std::array<juce::Image, 2> lampImages;
    std::array<juce::Image, 9> toggleImages;
    std::array<juce::Image, 81> knobFrames; // rows of knobStrip, sharing its pixels
    juce::RectangleList<int> labelInk; // where labelsImage is not clear; it never changes
    // baseImage and labelsImage resampled for the device scale last painted at; another scale rebuilds them.
    juce::Image scaledBase, scaledLabels;
    float scaledFor = 0.0f;

    std::vector<std::unique_ptr<PedalKnob>> knobs;
    std::vector<std::unique_ptr<PedalToggle>> toggles;
    std::array<Footswitch, 2> footswitches;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    juce::RangedAudioParameter* freezeParameter = nullptr;
    juce::Component nameArea;
    bool freezeLatch = false;
    bool bypassLampLit = false, freezeLampLit = false;
    float lastDetectedNote = -1.0f;
    float flashSeconds = 0.0f;
    juce::String keyHelpName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalView)
};
} // namespace VaelUI
