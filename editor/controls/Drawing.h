// The editor's one colour set and the stateless drawing helpers every painted control goes through.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VaelUI
{
namespace Colours
{
inline const juce::Colour background { 0xff090b10 };
inline const juce::Colour panel { 0xff0e1118 };
inline const juce::Colour line { 0xff1d212a };
inline const juce::Colour text { 0xffe6e9f0 };
inline const juce::Colour textDim { 0xff6f778a };
inline const juce::Colour accent { 0xff6fd3c0 };
inline const juce::Colour control { 0xff0f1115 };
inline const juce::Colour controlHover { 0xff171a20 };
inline const juce::Colour textFaint { 0xff646a76 };
inline const juce::Colour textSoft { 0xff9aa0ac };
inline const juce::Colour disabled { 0xff464c57 };
inline const juce::Colour track { 0xff22262e };
inline const juce::Colour knobTop { 0xff2b2f37 };
inline const juce::Colour knobBottom { 0xff15171c };
inline const juce::Colour knobRim { 0xff3a3f48 };
inline const juce::Colour panelTop { 0xff101218 };
inline const juce::Colour panelBottom { 0xff0d0f13 };
inline const juce::Colour echo { 0xffd8ecff };
inline const juce::Colour shimmer { 0xfff6e2b0 };
inline const juce::Colour deep { 0xff7d7cff };
inline const juce::Colour ghost { 0xffd6cdfa };
inline const juce::Colour record { 0xffe8685e };
inline const juce::Colour veil { 0xff04050a };
inline const juce::Colour warning { 0xffffb54a };
inline const juce::Colour cell { 0xff151925 };
inline const juce::Colour cellHover { 0xff1d2231 };
inline const juce::Colour cellLine { 0xff1c2130 };
inline const juce::Colour selection { 0xff22c8ff };

// The helpers' own: the knob's pointer dot, and the target of every blend toward white.
inline const juce::Colour pointer { 0xfff2f3f5 };
inline const juce::Colour white { 0xffffffff };

// The grains card, a shade darker than the view it floats over.
inline const juce::Colour grainsTop { 0xff0c1016 };
inline const juce::Colour grainsBottom { 0xff07090d };

// The sample strip: the well its waveform sits in (darker than any panel), and the waveform outside the
// grain spread.
inline const juce::Colour sampleWell { 0xff090b0e };
inline const juce::Colour sampleWave { 0xff3b414b };

// The vael's own lights: its body before it first hears a note, the icy plumes of a frozen pad, and the
// motes of the SHIMMER, DEEP and GHOST moons.
inline const juce::Colour vaelBodyStart { 0xff7878a0 };
inline const juce::Colour frozenPlume { 0xffbedcff };
inline const juce::Colour shimmerMote { 0xffffd68c };
inline const juce::Colour deepMote { 0xff6864ff };
inline const juce::Colour ghostMote { 0xffd6cdfa };

// The vael view: its sky (the content area's gradient and outline, the dark halo round the vael), the
// starlight, the note ring's ticks and labels, the moon tooltip's box, the freeze wave, the clipping
// peak and the bottom row's plate.
inline const juce::Colour heroSkyCentre { 0xff0d1012 };
inline const juce::Colour heroSkyEdge { 0xff07080a };
inline const juce::Colour heroSkyOutline { 0xff1a1d23 };
inline const juce::Colour vaelBackdrop { 0xff070a14 };
inline const juce::Colour starCold { 0xffcfdcff };
inline const juce::Colour starWarm { 0xfffff1e0 };
inline const juce::Colour starBlue { 0xffb8d0ff };
inline const juce::Colour starGold { 0xffffe2c4 };
inline const juce::Colour ringTick { 0xff2c3138 };
inline const juce::Colour ringTickLit { 0xff4a505a };
inline const juce::Colour ringLabel { 0xff5a606b }; // a lit cell's while chords are shown, an unlit scale note's
inline const juce::Colour ringLabelDark { 0xff353a42 }; // an unlit cell's while chords are shown
inline const juce::Colour ringLabelSounding { 0xff6a707b }; // the base of a glowing cell's while chords are shown
inline const juce::Colour ringLabelOutside { 0xff3d434c }; // a note outside the scale
inline const juce::Colour ringLabelHover { 0xffaeb8c2 };
inline const juce::Colour ringLabelPicked { 0xff9aa1ab };
inline const juce::Colour ringLabelPickedBright { 0xffe6ebef }; // a picked note's while the ring is hovered
inline const juce::Colour tooltipFill { 0xc707090e };
inline const juce::Colour freezeWave { 0xffb4dcff };
inline const juce::Colour freezeCrest { 0xffcdeaff };
inline const juce::Colour freezeRim { 0xffa0d2ff };
inline const juce::Colour freezeSparkle { 0xffdcf0ff };
inline const juce::Colour meterClip { 0xffff5a5a };
inline const juce::Colour rowPlate { 0xff0c0d10 };
} // namespace Colours

/** One line in Inter SemiBold with the given extra kerning, never ellipsised. */
void drawText (juce::Graphics& g, const juce::String& text, float fontHeight, float kerning,
               juce::Rectangle<float> area, juce::Justification justification);

/** Inter Medium with an extra kerning factor of 0.16. */
juce::Font labelFont (float height);

/** Text on one line (never squashed) with a two-layer glow of its own colour under it when glow > 0. */
void drawGlowText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float glow);

/** A small upper-case label in the accent colour, glowing. */
void drawCapsLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification);

/** A framed panel with a dark vertical gradient. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** A rotary knob face: track, value arc from the origin (glowing when enabled), body and pointer dot.
    Value and origin are 0..1 over a 270 degree sweep. */
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float arcRadius, float bodyRadius, float value,
               float origin, bool highlighted, bool enabled);

/** A pill-shaped button face, optionally with a lamp at its left. */
void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool on, bool hover,
               bool lamp, bool enabled);

/** The colour of a pitch class (any integer, wrapped into 0..11): naturals have their own colour, an
    accidental lies half-way between its neighbours. */
juce::Colour pitchClassColour (int pitchClass);
} // namespace VaelUI
