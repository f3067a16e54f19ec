// The full edition's parameter layout as a host sees it, and the snapping switch type.
#include "ExpectedParameters.h"
#include "ProcessorFixture.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

using testing_support::parameterOf;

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
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected.defaultText)) << expected.id;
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
    EXPECT_NEAR (range ("grainSize").skew, std::log (0.5f) / std::log (0.2f), 1.0e-6f);
    EXPECT_NEAR (range ("noteAttack").convertFrom0to1 (0.5f), 0.2f, 1.0e-5f);
    EXPECT_NEAR (range ("noteRelease").convertFrom0to1 (0.5f), 0.8f, 1.0e-5f);
    EXPECT_EQ (range ("noteRelease").end, 8.0f);
    EXPECT_EQ (range ("mix").skew, 1.0f);

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameterOf (*processor, "echoTime")).choices.size(), 8);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameterOf (*processor, "keyScale")).choices[8], juce::String ("Blues"));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameterOf (*processor, "picksFor")).getRange().getEnd(), 9);
}

TEST (ParameterLayout, NoteNamesUseSharpAndFlatSigns)
{
    const auto& names = VaelParameters::noteNames();
    ASSERT_EQ (names.size(), 12);
    const char* expected[] = { "C", "C\xe2\x99\xaf", "D", "E\xe2\x99\xad", "E", "F", "F\xe2\x99\xaf", "G",
                               "A\xe2\x99\xad", "A", "B\xe2\x99\xad", "B" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (names[i], juce::String (juce::CharPointer_UTF8 (expected[i]))) << i;
    EXPECT_EQ (&names, &VaelParameters::noteNames());
}

TEST (ParameterLayout, TypedTextsReachThePlainValue)
{
    auto processor = std::make_unique<VaelProcessor>();
    const auto plainFor = [&] (const char* id, const char* text)
    {
        auto& p = parameterOf (*processor, id);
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
    EXPECT_EQ (s.getText (0.5f, 10), juce::String ("On"));
    EXPECT_EQ (s.getText (0.49f, 10), juce::String ("Off"));
}

TEST (SnappedBool, ReadsTextsAsOnOrOff)
{
    tovu::SnappedBool s (juce::ParameterID { "s", 1 }, "S", false);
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
    freeze.setValueNotifyingHost (0.7f);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("freeze")->load(), 1.0f);
    freeze.setValueNotifyingHost (0.3f);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("freeze")->load(), 0.0f);
}
