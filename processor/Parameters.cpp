// The parameter layout with IDs, names, ranges, defaults, automation flags and text forms.
#include "Parameters.h"

#include "ParameterText.h"
#include "ScaleTable.h"

namespace VaelParameters
{
namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

// Both functions work on plain values, not on the normalised 0 to 1. The unnamed int is the
// longest text the host asks for; it is ignored, so a text may come out longer than that. The
// lambdas capture the function pointers by value, so they stay valid after this returns.
Attributes withText (juce::String (*toText) (float), float (*fromText) (const juce::String&))
{
    return Attributes()
        .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
        .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
}

// The stored value is a fraction: 0.6 shows as "60%", and a typed "45%" comes back as 0.45,
// clamped to 0..1.
Attributes percent() { return withText (ParameterText::percentText, ParameterText::percentFromText); }

juce::NormalisableRange<float> unitRange() { return { 0.0f, 1.0f }; }

// Bends the range so that `centre` lands on normalised 0.5, which gives the low end more of the
// knob's travel. `centre` must lie strictly between start and end.
juce::NormalisableRange<float> skewedRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    range.setSkewForCentre (centre);
    return range;
}

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// `defaultValue` is a fraction, so 0.6f means 60%.
void addPercent (Layout& layout, const char* id, const char* name, float defaultValue)
{
    layout.add (makeFloatParameter (id, name, unitRange(), defaultValue, percent()));
}

// Takes strings rather than literals because the note picks build their IDs and names at run time.
void addSwitch (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (makeSnappedBool (id, name, defaultValue));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (makeChoiceParameter (id, name, choices, defaultIndex));
}
} // namespace

// The version hint goes into every ParameterID made here. JUCE uses it to order Audio Unit
// parameters, so one added in a later release needs a higher hint for the existing ones to keep
// their places.
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::AudioParameterFloatAttributes& attributes)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name, range, defaultValue, attributes);
}

// addSwitch leaves the attributes at their default; "ghostOn" calls this directly because it has
// to switch automation off.
std::unique_ptr<tovu::SnappedBool> makeSnappedBool (const juce::String& id,
                                                    const juce::String& name,
                                                    bool defaultValue,
                                                    const juce::AudioParameterBoolAttributes& attributes)
{
    return std::make_unique<tovu::SnappedBool> (juce::ParameterID { id, kVersionHint }, name, defaultValue, attributes);
}

// The plain value of a choice is its index, so presets and `defaultIndex` both count from 0 in the
// order of `choices`.
std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id,
                                                                 const juce::String& name,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kVersionHint }, name, choices, defaultIndex);
}

const juce::StringArray& noteNames()
{
    // Built once on first use and kept for the whole run, so callers may hold on to the reference.
    static const juce::StringArray names = []
    {
        // The sharp and flat signs are given as UTF-8 bytes and need CharPointer_UTF8, because
        // juce::String reads a plain char pointer as ASCII.
        const auto sharp = juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xaf"));
        const auto flat = juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xad"));
        // The position is the pitch class and also the stored "keyRoot" value, so reordering would
        // change the key of saved sessions.
        return juce::StringArray { "C", "C" + sharp, "D", "E" + flat, "E", "F",
                                   "F" + sharp, "G", "A" + flat, "A", "B" + flat, "B" };
    }();
    return names;
}

const juce::StringArray& scaleNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray result;
        // Names are added in table order, which keeps the "keyScale" value equal to the scale's
        // index in ScaleTable.
        for (int i = 0; i < ScaleTable::kNumScales; ++i)
            result.add (ScaleTable::name (i));
        return result;
    }();
    return names;
}

// The index is not checked; the layout calls this with 0 to kNumPicks - 1.
juce::String pickId (int index)
{
    return "pick" + juce::String (index);
}

// The order of the add calls is the order hosts see, so moving a line renumbers parameters for
// hosts that go by index. A parameter added or removed here also changes kNumParametersFull, and
// kNumParametersPedal too if it lies outside the edition block.
Layout createParameterLayout (vael::Edition edition)
{
    Layout layout;

    addPercent (layout, "glitter", "Glitter", 0.6f);
    addPercent (layout, "swirl", "Swirl", 0.4f);
    addPercent (layout, "bloom", "Bloom", 0.6f);
    addPercent (layout, "massive", "Massive", 0.0f);
    addPercent (layout, "mix", "Mix", 0.4f);
    addSwitch (layout, "freeze", "Freeze", false);

    addSwitch (layout, "echoOn", "Echo On", true);
    addPercent (layout, "echo", "Echo", 0.3f);
    // A choice is normalised as its index over the last index, so the default "1/4" is 3/7. Even
    // an entry appended at the end would shift automation already recorded.
    addChoice (layout, "echoTime", "Echo Time",
               { "1/16", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2", "1 bar", "Unwind" }, 3);
    addSwitch (layout, "shimmerOn", "Shimmer On", false);
    addPercent (layout, "shimmer", "Shimmer", 0.4f);
    addChoice (layout, "shimmerHeight", "Shimmer Height", { "1 octave", "2 octaves", "Climb" }, 0);
    addSwitch (layout, "deepOn", "Deep On", false);
    addPercent (layout, "deep", "Deep", 0.4f);
    addChoice (layout, "deepTail", "Deep Tail", { "Short", "Long", "Sub", "Rumble", "Two octaves" }, 0);
    // Switching ghost changes the latency, which hosts cannot follow in the middle of automation.
    layout.add (makeSnappedBool ("ghostOn", "Ghost On", false, juce::AudioParameterBoolAttributes().withAutomatable (false)));
    addPercent (layout, "ghost", "Ghost", 0.45f);
    addChoice (layout, "ghostSwell", "Ghost Swell", { "Short", "Long", "Dark" }, 1);

    addSwitch (layout, "drumsIn", "Drums In", false);
    addSwitch (layout, "keyAuto", "Key Auto", false);
    addChoice (layout, "keyRoot", "Key", noteNames(), 0);
    addChoice (layout, "keyScale", "Scale", scaleNames(), 0);

    // The picks sit in the middle of the list, so later parameters have different positions in the
    // two editions: "duck" is at index 35 in the full one and 22 in the Pedal. Code shared by both
    // must look parameters up by ID.
    if (edition == vael::Edition::full)
    {
        // Pick 0 is the root and pick 7 is named "Bloom +7". All twelve start switched on.
        for (int i = 0; i < kNumPicks; ++i)
            addSwitch (layout, pickId (i), i == 0 ? juce::String ("Bloom Root") : "Bloom +" + juce::String (i), true);
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "picksFor", kVersionHint }, "Note Picks", 0, 9, 0,
                                                               juce::AudioParameterIntAttributes().withAutomatable (false)));
    }

    addPercent (layout, "duck", "Duck", 0.0f);
    // The sign picks the word: -0.4 shows as "dark 40". Typing "dark 40" or a bare "-40" gives
    // -0.4 again, and "neutral" holds no digits, so it reads as 0.
    layout.add (makeFloatParameter ("tone", "Tone", { -1.0f, 1.0f }, 0.0f,
                                    withText (ParameterText::toneText, ParameterText::toneFromText)));
    // The range is linear in decibels but not symmetric, so 0 dB sits at 24/36, about two thirds
    // of the travel.
    layout.add (makeFloatParameter ("output", "Output", { -24.0f, 12.0f }, 0.0f,
                                    Attributes().withStringFromValueFunction ([] (float value, int) { return ParameterText::decibelText (value); })));
    addSwitch (layout, "mixLock", "Mix Lock", false);
    addSwitch (layout, "chords", "Chords", false);
    addSwitch (layout, "play", "Play", false);

    addPercent (layout, "position", "Sample Position", 0.25f);
    addSwitch (layout, "glide", "Sample Glide", false);
    // Without the skew, x1 would sit at 0.2 of the travel (0.75 of 3.75); with it, halving and
    // doubling get equal room on either side of the middle.
    layout.add (makeFloatParameter ("grainSize", "Grain Size", skewedRange (0.25f, 4.0f, 1.0f), 1.0f,
                                    withText (ParameterText::ratioText, ParameterText::ratioFromText)));
    // The neutral shape is the middle, not zero: 0.5 shows as "soft", 0.25 as "hard 50" and 0.75
    // as "thin 50".
    layout.add (makeFloatParameter ("grainShape", "Grain Shape", unitRange(), 0.5f,
                                    withText (ParameterText::shapeText, ParameterText::shapeFromText)));
    addPercent (layout, "grainReverse", "Grain Reverse", 0.0f);
    addPercent (layout, "grainColour", "Grain Colour", 0.0f);
    addPercent (layout, "grainDrift", "Grain Drift", 0.0f);
    // Negative speeds run backwards and show as "back x0.50". A typed "back 0.5" gives -0.5, and
    // any text containing "stop" gives 0.
    layout.add (makeFloatParameter ("glideSpeed", "Glide Speed", { -2.0f, 2.0f }, 1.0f,
                                    withText (ParameterText::speedText, ParameterText::speedFromText)));
    // Shared by attack and release: 0.015 shows as "15 ms", and a bare typed "250" becomes 0.25 s.
    const auto time = withText (ParameterText::timeText, ParameterText::timeFromText);
    // The default of 15 ms lies at about 0.27 of the travel; on a linear range it would be at
    // 0.0035, too close to the end to adjust.
    layout.add (makeFloatParameter ("noteAttack", "Note Attack", skewedRange (0.001f, 4.0f, 0.2f), 0.015f, time));
    // The 8 s upper end is also the limit up to which timeFromText takes a bare number as seconds,
    // so the two must change together.
    layout.add (makeFloatParameter ("noteRelease", "Note Release", skewedRange (0.02f, 8.0f, 0.8f), 0.5f, time));

    addChoice (layout, "tail", "Tail", { "Short", "Normal", "Endless" }, 1);
    addSwitch (layout, "bypass", "Bypass", false);

    return layout;
}
} // namespace VaelParameters
