// The factory bank: names, categories and the stored values of its presets.
#include "FactoryProgramNames.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Checks the bank as plain data, as the preset manager numbers it, and through presetMoons, which
// turns listed amounts into stored ones. This lookup returns the first value under an ID, or -1
// when the preset does not list it; stored values run from 0 to 7, so -1 cannot be mistaken for
// one. The bank holds 75 presets and the manager puts the default program in front, so program n
// is bank entry n - 1.
float valueOf (const FactoryPreset& preset, const juce::String& id)
{
    for (const auto& [key, value] : preset.values)
        if (key == id)
            return value;
    return -1.0f;
}
} // namespace

TEST (FactoryPresets, SeventySixProgramsWithTheirNamesAtEveryIndex)
{
    const PresetManager manager (nullptr, buildFactoryPresets());
    // Stops the test on a wrong count, before the loop reads the name table by index.
    ASSERT_EQ (manager.getNumPrograms(), 76);
    for (int i = 0; i < 76; ++i)
        EXPECT_EQ (manager.getProgramName (i), juce::String (testing_support::factoryProgramNames[i])) << "program " << i;
    // An index past either end falls back to the default name, and below to an empty category,
    // instead of failing.
    EXPECT_EQ (manager.getProgramName (76), "Default");
    EXPECT_EQ (manager.getProgramName (-1), "Default");
    EXPECT_EQ (manager.getProgramCategory (0), "");
    EXPECT_EQ (manager.getProgramCategory (76), "");
    EXPECT_EQ (manager.getProgramCategory (1), "Sound Design: Atmospheres");
    EXPECT_EQ (manager.getProgramCategory (75), "Music: Huge & Wide");
}

TEST (FactoryPresets, TenCategoriesInBankOrder)
{
    const std::vector<std::pair<juce::String, int>> expected {
        { "Sound Design: Atmospheres", 8 }, { "Sound Design: Trailers & FX", 10 }, { "Sound Design: Huge & Wide", 10 },
        { "Music: Vocals", 7 }, { "Music: Acoustic & Clean Guitar", 6 }, { "Music: Lead Guitar", 6 },
        { "Music: Piano", 5 }, { "Music: Keys & Synths", 7 }, { "Music: Drums & Percussion", 6 },
        { "Music: Huge & Wide", 10 },
    };
    std::vector<std::pair<juce::String, int>> found;
    for (const auto& preset : buildFactoryPresets())
    {
        // Counts runs of neighbours, not totals: a category that came back later in the bank would
        // open a second entry and break the comparison. Testing for empty first matters, as back()
        // on an empty vector is undefined.
        if (found.empty() || found.back().first != preset.category)
            found.push_back ({ preset.category, 0 });
        ++found.back().second;
    }
    EXPECT_EQ (found, expected);
}

TEST (FactoryPresets, EveryPresetSetsOnlyProgramParametersOnceEach)
{
    const std::set<juce::String> programParameters { "glitter", "swirl", "bloom", "massive", "mix", "echoOn",
        "echo", "echoTime", "shimmerOn", "shimmer", "shimmerHeight", "deepOn", "deep", "deepTail", "ghost",
        "ghostSwell", "drumsIn", "duck", "tone", "tail" };
    const auto skipped = presetSkipIds();
    EXPECT_EQ (skipped.size(), 33);
    for (const auto& preset : buildFactoryPresets())
    {
        std::set<juce::String> seen;
        // The shortest preset has four main values and three moon switches. The check also guards
        // the fixed positions read next.
        ASSERT_GE (preset.values.size(), 7u);
        EXPECT_EQ (preset.values[0].first, "glitter");
        EXPECT_EQ (preset.values[3].first, "mix");
        for (const auto& [id, value] : preset.values)
        {
            // insert returns false in its second member when the ID was already there, which
            // exposes a duplicate.
            EXPECT_TRUE (seen.insert (id).second) << preset.name << " lists " << id << " twice";
            EXPECT_EQ (programParameters.count (id), 1u) << preset.name << " sets " << id;
            EXPECT_FALSE (skipped.contains (id));
            // The upper limit comes from echoTime, a choice index that reaches 7; amounts stay far
            // below it.
            EXPECT_TRUE (value >= 0.0f && value <= 7.0f) << preset.name << " " << id;
        }
    }
}

TEST (FactoryPresets, ListedValuesAndTheirStoredForms)
{
    const auto bank = buildFactoryPresets();
    const auto& comet = bank[0];
    // Compares order as well as content. The shimmer amount is listed as 0.5 and stored as 0.5^0.4
    // = 0.757858, and the deep moon, being off, adds its switch and nothing else.
    const PresetValues cometValues { { "glitter", 0.7f }, { "swirl", 0.6f }, { "bloom", 0.9f }, { "mix", 0.7f },
        { "echoOn", 1.0f }, { "echo", 0.2f }, { "echoTime", 6.0f }, { "shimmerOn", 1.0f },
        { "shimmer", std::pow (0.5f, 0.4f) }, { "shimmerHeight", 1.0f }, { "deepOn", 0.0f } };
    EXPECT_EQ (comet.values, cometValues);
    EXPECT_NEAR (valueOf (comet, "shimmer"), 0.757858f, 1.0e-6f);

    // Entry 20 is program 21; the name check catches a shifted bank before the values are read.
    const auto& supernova = bank[20];
    ASSERT_EQ (supernova.name, "Supernova");
    // This is the stored form of a listed 0.25, as in the deep table below.
    EXPECT_NEAR (valueOf (supernova, "deep"), 0.532521f, 1.0e-6f);
    EXPECT_EQ (valueOf (supernova, "shimmerHeight"), 2.0f);
    EXPECT_EQ (valueOf (supernova, "massive"), 0.9f);
    EXPECT_EQ (valueOf (supernova, "tone"), 0.35f);
    EXPECT_EQ (valueOf (supernova, "drumsIn"), 1.0f);
    EXPECT_EQ (supernova.values.back().first, "drumsIn");

    const auto& nebula = bank[1];
    EXPECT_EQ (valueOf (nebula, "echoOn"), 0.0f);
    EXPECT_EQ (valueOf (nebula, "echo"), -1.0f); // an off moon lists only its switch
    EXPECT_EQ (valueOf (nebula, "echoTime"), -1.0f);
    EXPECT_EQ (valueOf (nebula, "massive"), -1.0f);

    // The stored curves for every listed amount.
    const std::map<float, float> shimmer { { 0.15f, 0.468205f }, { 0.2f, 0.525306f }, { 0.25f, 0.574349f },
        { 0.28f, 0.600984f }, { 0.3f, 0.617801f }, { 0.35f, 0.657094f }, { 0.4f, 0.693145f }, { 0.45f, 0.726583f },
        { 0.5f, 0.757858f }, { 0.55f, 0.787309f }, { 0.7f, 0.86704f } };
    // With echo off the list begins echoOn, shimmerOn, shimmer, so the amount sits at index 2. The
    // curve is listed^0.4: 0.2 becomes 0.525306.
    for (const auto& [listed, stored] : shimmer)
        EXPECT_NEAR (presetMoons (0.0f, 0, listed, 0, 0.0f, 0)[2].second, stored, 1.0e-6f) << listed;
    const std::map<float, float> deep { { 0.18f, 0.458656f }, { 0.2f, 0.481157f }, { 0.25f, 0.532521f },
        { 0.28f, 0.560671f }, { 0.3f, 0.578533f }, { 0.35f, 0.620523f }, { 0.45f, 0.695616f }, { 0.5f, 0.72974f },
        { 0.55f, 0.762049f }, { 0.6f, 0.792793f }, { 0.7f, 0.850335f }, { 1.0f, 1.0f } };
    // Echo and shimmer each add just a switch here, so deepOn is at index 2 and the amount at 3.
    // This curve is listed^(1 / 2.2), which lifts small amounts and leaves 1 at 1: 0.5 becomes
    // 0.72974.
    for (const auto& [listed, stored] : deep)
        EXPECT_NEAR (presetMoons (0.0f, 0, 0.0f, 0, listed, 0)[3].second, stored, 1.0e-6f) << listed;
}
