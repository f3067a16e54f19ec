// The kit's flat look for the maker's standard controls: flat knobs with a value arc, heat and glow, pill
// buttons, bar sliders and slider text boxes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovu
{
/** The colours both of the kit's looks draw from. */
namespace lookColours
{
inline const juce::Colour accent { 0xff9b7fe8 };
inline const juce::Colour textGrey { 0xff85878f };
inline const juce::Colour line { 0xff2f3137 };
inline const juce::Colour off { 0xffe8e8ec };
inline const juce::Colour warning { 0xffef5b5b };
inline const juce::Colour outline { 0xff3e4048 };
inline const juce::Colour darkSurface { 0xff222328 };
inline const juce::Colour flatTrack { 0xff35373e };
inline const juce::Colour shadedTrack { 0xff34363d };
inline const juce::Colour shadedTick { 0xff4a4c54 };
inline const juce::Colour disabledArc { 0xff5c5e66 };
inline const juce::Colour softText { 0xff8a8c94 };
inline const juce::Colour screenFace { 0xff1a1b1f };
inline const juce::Colour screenRim { 0xff2e3036 };
inline const juce::Colour screenInk { 0xff17181b };
inline const juce::Colour knobTop { 0xff3b3d45 };
inline const juce::Colour knobBottom { 0xff141518 };
inline const juce::Colour heatCold { 0xff5b4bc4 };
inline const juce::Colour heatHot { 0xffe86bd8 };
} // namespace lookColours

/** The heat ramp: cold violet through the accent to hot pink, over a position clamped to 0..1. */
juce::Colour heatColour (float position);

/** The component properties through which controls ask the looks for their variants. */
namespace lookProperties
{
inline const juce::Identifier warning { "tovuWarning" };
inline const juce::Identifier bipolar { "tovuBipolar" };
inline const juce::Identifier origin { "tovuOrigin" };
inline const juce::Identifier glow { "tovuGlow" };
inline const juce::Identifier glowColour { "tovuGlowColour" };
inline const juce::Identifier heat { "tovuHeat" };
inline const juce::Identifier arcColour { "tovuArcColour" };
inline const juce::Identifier subText { "tovuSubText" };
inline const juce::Identifier voiceStyle { "voiceStyle" };
} // namespace lookProperties

namespace detail
{
/** A colour stored in a component property as an ARGB integer, or the fallback when it is absent. */
juce::Colour colourProperty (const juce::Component& component, const juce::Identifier& name, juce::Colour fallback);

/** The slider value at which a knob's value arc starts: the minimum, or 0 clamped into the range when the
    slider is bipolar. */
double arcOriginValue (const juce::Slider& slider);

float angleOfValue (juce::Slider& slider, double value, float startAngle, float endAngle);

/** The point at an angle (clockwise from twelve o'clock) on a circle. */
juce::Point<float> pointOnArc (float centreX, float centreY, float radius, float angle);

juce::Path arcPath (float centreX, float centreY, float radius, float fromAngle, float toAngle);
} // namespace detail

class FlatLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FlatLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float minPosition, float maxPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    juce::Font getPopupMenuFont() override;

    static constexpr float kKnobInset = 2.0f;
    static constexpr float kTrackPerSide = 0.035f;
    static constexpr float kMinTrack = 2.0f;
    static constexpr float kArcInsetPerTrack = 1.2f;
    static constexpr float kDisabledAlpha = 0.35f;
    static constexpr float kMinGlow = 0.02f;
    static constexpr float kHeatPieceRadians = 0.03f;
    static constexpr float kValueDotPerTrack = 2.2f;
    static constexpr float kTextBoxFontHeight = 13.0f;
    static constexpr float kMenuFontHeight = 15.0f;
};
} // namespace tovu
