// Programs applied through the processor give the bank's published values, and the skip list is exactly the 33 IDs.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace
{
// One program as the bank publishes it; moon amounts are the stored forms (0 = the moon is off).
struct PublishedProgram
{
    int program;
    const char* name;
    float glitter, swirl, bloom, mix;
    float echo;
    int echoTime;
    float shimmer;
    int shimmerHeight;
    float deep;
    int deepTail;
    float massive, tone;
    bool drumsIn;
};

// Spread over all ten categories; every moon combination and every optional group occurs.
const PublishedProgram kPublished[] = {
    { 2, "Nebula", 0.5f, 0.85f, 1.0f, 0.68f, 0.0f, 0, 0.693145f, 0, 0.620523f, 1, 0.0f, 0.0f, false },
    { 9, "Monolith", 0.2f, 0.3f, 1.0f, 0.55f, 0.2f, 6, 0.0f, 0, 0.792793f, 4, 0.0f, 0.0f, false },
    { 15, "Sub Drop Glow", 0.15f, 0.3f, 0.8f, 0.5f, 0.0f, 0, 0.0f, 0, 1.0f, 4, 0.0f, 0.0f, true },
    { 19, "Colossus", 0.3f, 0.5f, 1.0f, 0.65f, 0.2f, 6, 0.0f, 0, 0.792793f, 4, 1.0f, 0.2f, false },
    { 21, "Supernova", 0.9f, 0.8f, 0.9f, 0.5f, 0.3f, 6, 0.693145f, 2, 0.532521f, 1, 0.9f, 0.35f, true },
    { 34, "Unravel", 0.45f, 0.3f, 0.45f, 0.25f, 0.8f, 7, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, false },
    { 40, "Campfire Halo", 0.35f, 0.25f, 0.65f, 0.38f, 0.0f, 0, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, false },
    { 46, "Unwinding Solo", 0.55f, 0.45f, 0.6f, 0.38f, 0.55f, 7, 0.0f, 0, 0.481157f, 0, 0.0f, 0.0f, false },
    { 51, "Underwater Piano", 0.15f, 0.55f, 0.8f, 0.5f, 0.0f, 0, 0.0f, 0, 0.620523f, 1, 0.0f, 0.0f, false },
    { 55, "Pluck Constellation", 0.85f, 0.55f, 0.5f, 0.48f, 0.45f, 1, 0.617801f, 1, 0.0f, 0, 0.0f, 0.0f, false },
    { 64, "Tuned Ring", 0.4f, 0.2f, 0.15f, 0.32f, 0.0f, 0, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, true },
    { 72, "Hymn of the Deep", 0.5f, 0.4f, 1.0f, 0.55f, 0.0f, 0, 0.0f, 0, 0.560671f, 4, 0.85f, 0.45f, false },
};

// The plain value of every program parameter after applying the program; an off moon's amount and mode
// and every parameter the bank never lists are back at their defaults.
std::map<juce::String, float> expectedPlainValues (const PublishedProgram& p)
{
    const auto onOff = [] (float amount) { return amount > 0.0f ? 1.0f : 0.0f; };
    return {
        { "glitter", p.glitter }, { "swirl", p.swirl }, { "bloom", p.bloom }, { "mix", p.mix },
        { "echoOn", onOff (p.echo) }, { "echo", p.echo > 0.0f ? p.echo : 0.3f },
        { "echoTime", p.echo > 0.0f ? (float) p.echoTime : 3.0f },
        { "shimmerOn", onOff (p.shimmer) }, { "shimmer", p.shimmer > 0.0f ? p.shimmer : 0.4f },
        { "shimmerHeight", p.shimmer > 0.0f ? (float) p.shimmerHeight : 0.0f },
        { "deepOn", onOff (p.deep) }, { "deep", p.deep > 0.0f ? p.deep : 0.4f },
        { "deepTail", p.deep > 0.0f ? (float) p.deepTail : 0.0f },
        { "massive", p.massive }, { "tone", p.tone }, { "drumsIn", p.drumsIn ? 1.0f : 0.0f },
        { "ghost", 0.45f }, { "ghostSwell", 1.0f }, { "duck", 0.0f }, { "tail", 1.0f },
    };
}
} // namespace

TEST (FactoryBankValues, ProgramsSetThePublishedValues)
{
    auto p = std::make_unique<VaelProcessor>();
    for (const auto& published : kPublished)
    {
        // Start from a program with every moon and group on (or none), so nothing passes by staying put.
        p->setCurrentProgram (published.program == 21 ? 40 : 21);
        setPlain (*p, "ghost", 0.9f);
        setPlain (*p, "ghostSwell", 2.0f);
        setPlain (*p, "duck", 0.7f);
        setPlain (*p, "tail", 2.0f);
        p->setCurrentProgram (published.program);
        ASSERT_EQ (p->getProgramName (published.program), published.name);
        EXPECT_EQ (p->getCurrentProgram(), published.program);
        for (const auto& [id, value] : expectedPlainValues (published))
            EXPECT_NEAR (p->parameters.getRawParameterValue (id)->load(), value, 2.0e-6f) << published.name << " " << id;
    }
}

TEST (FactoryBankValues, TheSkipListIsExactlyTheThirtyThreeIds)
{
    const juce::StringArray expected { "keyAuto", "keyRoot", "keyScale", "picksFor", "pick0", "pick1", "pick2",
        "pick3", "pick4", "pick5", "pick6", "pick7", "pick8", "pick9", "pick10", "pick11", "chords", "play",
        "freeze", "output", "mixLock", "bypass", "ghostOn", "position", "glide", "grainSize", "grainShape",
        "grainReverse", "grainColour", "grainDrift", "glideSpeed", "noteAttack", "noteRelease" };
    EXPECT_EQ (presetSkipIds(), expected);

    // What a program may set is the rest of the layout: the twenty sound parameters, in host order.
    const juce::StringArray programParameters { "glitter", "swirl", "bloom", "massive", "mix", "echoOn", "echo",
        "echoTime", "shimmerOn", "shimmer", "shimmerHeight", "deepOn", "deep", "deepTail", "ghost", "ghostSwell",
        "drumsIn", "duck", "tone", "tail" };
    auto p = std::make_unique<VaelProcessor>();
    juce::StringArray rest;
    for (auto* base : p->getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base); ! expected.contains (parameter->paramID))
            rest.add (parameter->paramID);
    EXPECT_EQ (rest, programParameters);
}
