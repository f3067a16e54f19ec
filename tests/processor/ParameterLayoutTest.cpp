// The full edition's parameter layout as a host sees it, and the snapping switch type.
#include "ExpectedParameters.h"
#include "ProcessorFixture.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::parameterOf;

// Builds a real processor and checks what hosts and saved sessions depend on: parameter order,
// IDs, texts, ranges, skews and defaults. This first test walks the host's list by index against
// expectedParameters (false), while the last one holds its own table, so a layout change has to
// pass both. Others convert typed text through the normalised value to the plain one, and exercise
// tovu::SnappedBool alone and then through the processor's raw parameter value.
TEST (ParameterLayout, FullEditionOrderNamesDefaultsAndAutomation)
{
    auto processor = std::make_unique<VaelProcessor>();
    const auto& list = processor->getParameters();
    const auto expectedLayout = testing_support::expectedParameters (false);
    ASSERT_EQ (list.size(), VaelParameters::kNumParametersFull);
    ASSERT_EQ ((int) expectedLayout.size(), VaelParameters::kNumParametersFull);

    for (int i = 0; i < list.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        const auto& expected = expectedLayout[(size_t) i];
        EXPECT_EQ (p->getParameterID(), juce::String (expected.id)) << i;
        EXPECT_EQ (p->getName (100), juce::String (expected.name)) << expected.id;
        // Nothing has been set yet, so the current text is the default's text.
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected.defaultText)) << expected.id;
        // Units are part of the value text, as in "-6.0 dB", and a label could make hosts show
        // them twice.
        EXPECT_EQ (p->getLabel(), juce::String()) << expected.id;
        EXPECT_EQ (p->getVersionHint(), 1) << expected.id;
        EXPECT_EQ (p->isAutomatable(), expected.automatable()) << expected.id;
    }
}

TEST (ParameterLayout, RangesAndSkews)
{
    auto processor = std::make_unique<VaelProcessor>();
    const auto range = [&] (const char* id) { return parameterOf (*processor, id).getNormalisableRange(); };

    EXPECT_EQ (range ("output").start, -24.0f);
    EXPECT_EQ (range ("output").end, 12.0f);
    EXPECT_EQ (range ("tone").start, -1.0f);
    EXPECT_EQ (range ("glideSpeed").start, -2.0f);

    // The skewed ranges put their centre value at the middle of the control.
    EXPECT_NEAR (range ("grainSize").convertFrom0to1 (0.5f), 1.0f, 1.0e-5f);
    // The control position is ((value - start) / (end - start)) ^ skew. For a centre of 1 in 0.25
    // to 4 that base is 0.75 / 3.75 = 0.2, and 0.2 ^ skew = 0.5 gives about 0.431.
    EXPECT_NEAR (range ("grainSize").skew, std::log (0.5f) / std::log (0.2f), 1.0e-6f);
    EXPECT_NEAR (range ("noteAttack").convertFrom0to1 (0.5f), 0.2f, 1.0e-5f);
    EXPECT_NEAR (range ("noteRelease").convertFrom0to1 (0.5f), 0.8f, 1.0e-5f);
    EXPECT_EQ (range ("noteRelease").end, 8.0f);
    EXPECT_EQ (range ("mix").skew, 1.0f);

    // A cast to a reference throws when the parameter is of another kind, which fails the test
    // without a separate null check.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameterOf (*processor, "echoTime")).choices.size(), 8);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameterOf (*processor, "keyScale")).choices[8], juce::String ("Blues"));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameterOf (*processor, "picksFor")).getRange().getEnd(), 9);
}

TEST (ParameterLayout, NoteNamesUseSharpAndFlatSigns)
{
    const auto& names = VaelParameters::noteNames();
    ASSERT_EQ (names.size(), 12);
    // Each sign is three UTF-8 bytes written as escapes, so the source file's encoding cannot
    // change them.
    const char* expected[] = { "C", "C\xe2\x99\xaf", "D", "E\xe2\x99\xad", "E", "F", "F\xe2\x99\xaf", "G",
                               "A\xe2\x99\xad", "A", "B\xe2\x99\xad", "B" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (names[i], juce::String (juce::CharPointer_UTF8 (expected[i]))) << i;
    // Equal addresses show that one shared list is returned, not a new copy for each call.
    EXPECT_EQ (&names, &VaelParameters::noteNames());
}

TEST (ParameterLayout, TypedTextsReachThePlainValue)
{
    auto processor = std::make_unique<VaelProcessor>();
    const auto plainFor = [&] (const char* id, const char* text)
    {
        auto& p = parameterOf (*processor, id);
        // Text goes to 0..1 first, as a host would do it, then back through the range: "dark 40"
        // becomes 0.3 and then -1 + 0.3 * 2 = -0.4.
        return p.convertFrom0to1 (p.getValueForText (text));
    };
    EXPECT_NEAR (plainFor ("mix", "45%"), 0.45f, 1.0e-5f);
    EXPECT_NEAR (plainFor ("tone", "dark 40"), -0.4f, 1.0e-5f);
    EXPECT_NEAR (plainFor ("output", "-6.0 dB"), -6.0f, 1.0e-4f);
    EXPECT_NEAR (plainFor ("noteRelease", "250 ms"), 0.25f, 1.0e-4f);
    EXPECT_NEAR (plainFor ("glideSpeed", "back 0.5"), -0.5f, 1.0e-5f);
    EXPECT_NEAR (plainFor ("noteAttack", "20"), 0.02f, 1.0e-5f);
}

TEST (SnappedBool, SnapsAtOneHalfAndKeepsOnlyTheBool)
{
    tovu::SnappedBool s (juce::ParameterID { "s", 1 }, "S", false);
    // One half itself counts as on, and the 0.0 after it shows the switch going back to off.
    for (const auto [set, expected] : { std::pair { 0.49f, 0.0f }, { 0.5f, 1.0f }, { 0.0f, 0.0f }, { 0.77f, 1.0f }, { 1.0f, 1.0f } })
    {
        s.setValue (set);
        EXPECT_EQ (s.getValue(), expected) << set;
    }
    EXPECT_EQ (s.getNumSteps(), 2);
    EXPECT_TRUE (s.isBoolean());
    EXPECT_TRUE (s.isDiscrete());
    EXPECT_EQ (s.getDefaultValue(), 0.0f);
    EXPECT_EQ (tovu::SnappedBool (juce::ParameterID { "t", 1 }, "T", true).getDefaultValue(), 1.0f);
    // getText judges the value it is given: the switch is on at this point, yet 0.49 reads as Off.
    EXPECT_EQ (s.getText (0.5f, 10), juce::String ("On"));
    EXPECT_EQ (s.getText (0.49f, 10), juce::String ("Off"));
}

TEST (SnappedBool, ReadsTextsAsOnOrOff)
{
    tovu::SnappedBool s (juce::ParameterID { "s", 1 }, "S", false);
    // Case and outer spaces do not count, and a number other than zero means on, even a negative
    // one.
    for (const char* on : { "TRUE ", "2", "yes", "On", " on", "-1" })
        EXPECT_EQ (s.getValueForText (on), 1.0f) << on;
    for (const char* off : { "no", "0", "maybe", "Off", "" })
        EXPECT_EQ (s.getValueForText (off), 0.0f) << off;
}

TEST (SnappedBool, UsesTheTextFunctionsItIsGiven)
{
    const auto attributes = juce::AudioParameterBoolAttributes()
                                .withStringFromValueFunction ([] (bool on, int) { return on ? "lit" : "dark"; })
                                .withValueFromStringFunction ([] (const juce::String& t) { return t == "lit"; });
    tovu::SnappedBool s (juce::ParameterID { "s", 1 }, "S", false, attributes);
    EXPECT_EQ (s.getText (1.0f, 10), juce::String ("lit"));
    EXPECT_EQ (s.getValueForText ("lit"), 1.0f);
    EXPECT_EQ (s.getValueForText ("on"), 0.0f);
}

TEST (SnappedBool, ParameterStateSeesExactlyZeroOrOne)
{
    auto processor = std::make_unique<VaelProcessor>();
    auto& freeze = parameterOf (*processor, "freeze");
    // The raw value must be 1 and not the 0.7 that was sent, so a reader of the atomic sees one of
    // two states.
    freeze.setValueNotifyingHost (0.7f);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("freeze")->load(), 1.0f);
    freeze.setValueNotifyingHost (0.3f);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("freeze")->load(), 0.0f);
}

// Hosts store normalised values for ever: every range, skew and default must stay exactly as published.
TEST (ParameterLayout, EveryRangeSkewAndDefaultAsPublished)
{
    struct Published
    {
        const char* id;
        // Zero can serve as the linear mark because no skewed row here is centred on zero.
        float start, end, interval, centre, defaultValue; // centre 0: linear
    };
    // Row order is the host's parameter index, so a parameter inserted in the middle would shift
    // those after it. Switches, choices and whole numbers step by 1; continuous ranges have
    // interval 0. grainSize, noteAttack and noteRelease are the rows with a skew.
    const std::vector<Published> table {
        { "glitter", 0, 1, 0, 0, 0.6f }, { "swirl", 0, 1, 0, 0, 0.4f }, { "bloom", 0, 1, 0, 0, 0.6f },
        { "massive", 0, 1, 0, 0, 0 }, { "mix", 0, 1, 0, 0, 0.4f }, { "freeze", 0, 1, 1, 0, 0 },
        { "echoOn", 0, 1, 1, 0, 1 }, { "echo", 0, 1, 0, 0, 0.3f }, { "echoTime", 0, 7, 1, 0, 3 },
        { "shimmerOn", 0, 1, 1, 0, 0 }, { "shimmer", 0, 1, 0, 0, 0.4f }, { "shimmerHeight", 0, 2, 1, 0, 0 },
        { "deepOn", 0, 1, 1, 0, 0 }, { "deep", 0, 1, 0, 0, 0.4f }, { "deepTail", 0, 4, 1, 0, 0 },
        { "ghostOn", 0, 1, 1, 0, 0 }, { "ghost", 0, 1, 0, 0, 0.45f }, { "ghostSwell", 0, 2, 1, 0, 1 },
        { "drumsIn", 0, 1, 1, 0, 0 }, { "keyAuto", 0, 1, 1, 0, 0 }, { "keyRoot", 0, 11, 1, 0, 0 },
        { "keyScale", 0, 8, 1, 0, 0 },
        { "pick0", 0, 1, 1, 0, 1 }, { "pick1", 0, 1, 1, 0, 1 }, { "pick2", 0, 1, 1, 0, 1 }, { "pick3", 0, 1, 1, 0, 1 },
        { "pick4", 0, 1, 1, 0, 1 }, { "pick5", 0, 1, 1, 0, 1 }, { "pick6", 0, 1, 1, 0, 1 }, { "pick7", 0, 1, 1, 0, 1 },
        { "pick8", 0, 1, 1, 0, 1 }, { "pick9", 0, 1, 1, 0, 1 }, { "pick10", 0, 1, 1, 0, 1 }, { "pick11", 0, 1, 1, 0, 1 },
        { "picksFor", 0, 9, 1, 0, 0 }, { "duck", 0, 1, 0, 0, 0 }, { "tone", -1, 1, 0, 0, 0 },
        { "output", -24, 12, 0, 0, 0 }, { "mixLock", 0, 1, 1, 0, 0 }, { "chords", 0, 1, 1, 0, 0 },
        { "play", 0, 1, 1, 0, 0 }, { "position", 0, 1, 0, 0, 0.25f }, { "glide", 0, 1, 1, 0, 0 },
        { "grainSize", 0.25f, 4, 0, 1, 1 }, { "grainShape", 0, 1, 0, 0, 0.5f }, { "grainReverse", 0, 1, 0, 0, 0 },
        { "grainColour", 0, 1, 0, 0, 0 }, { "grainDrift", 0, 1, 0, 0, 0 }, { "glideSpeed", -2, 2, 0, 0, 1 },
        { "noteAttack", 0.001f, 4, 0, 0.2f, 0.015f }, { "noteRelease", 0.02f, 8, 0, 0.8f, 0.5f },
        { "tail", 0, 2, 1, 0, 1 }, { "bypass", 0, 1, 1, 0, 0 },
    };

    auto processor = std::make_unique<VaelProcessor>();
    ASSERT_EQ (processor->getParameters().size(), (int) table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        auto& parameter = parameterOf (*processor, row.id);
        EXPECT_EQ (parameter.getParameterIndex(), (int) i) << row.id;
        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_EQ (range.interval, row.interval) << row.id;
        // A symmetric skew would bend the range about its middle, so the same skew number would
        // map to other values.
        EXPECT_FALSE (range.symmetricSkew) << row.id;
        // The inverse of the position formula, with the centre placed at 0.5. For noteAttack: (0.2
        // - 0.001) / (4 - 0.001) is about 0.0498, and log 0.5 / log 0.0498 gives a skew of about
        // 0.231.
        const float skew = row.centre == 0.0f ? 1.0f : std::log (0.5f) / std::log ((row.centre - row.start) / (row.end - row.start));
        EXPECT_NEAR (range.skew, skew, 1.0e-6f) << row.id;
        EXPECT_NEAR (range.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue, 1.0e-6f) << row.id;
        // Both sides take the same conversion, so this one can be exact where the table value
        // above needs a tolerance.
        EXPECT_EQ (processor->parameters.getRawParameterValue (row.id)->load(), parameter.convertFrom0to1 (parameter.getDefaultValue())) << row.id;
        EXPECT_EQ (parameter.getVersionHint(), 1) << row.id;
    }

    // Choices are stored by index, so the order of the texts matters as much as the words:
    // echoTime's default 3 must stay "1/4".
    const auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice&> (parameterOf (*processor, id)).choices; };
    EXPECT_EQ (choices ("echoTime"), juce::StringArray ({ "1/16", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2", "1 bar", "Unwind" }));
    EXPECT_EQ (choices ("shimmerHeight"), juce::StringArray ({ "1 octave", "2 octaves", "Climb" }));
    EXPECT_EQ (choices ("deepTail"), juce::StringArray ({ "Short", "Long", "Sub", "Rumble", "Two octaves" }));
    EXPECT_EQ (choices ("ghostSwell"), juce::StringArray ({ "Short", "Long", "Dark" }));
    EXPECT_EQ (choices ("keyScale"), juce::StringArray ({ "All notes", "Major", "Minor", "Dorian", "Mixolydian", "Harmonic minor",
                                                          "Major pentatonic", "Minor pentatonic", "Blues" }));
    EXPECT_EQ (choices ("tail"), juce::StringArray ({ "Short", "Normal", "Endless" }));
}
