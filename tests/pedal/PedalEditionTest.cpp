// The Pedal edition: its own name and the layout without the note picks.
#include "ExpectedParameters.h"
#include "ProcessorFixture.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (PedalEdition, NameAndFortyParameters)
{
    auto p = std::make_unique<VaelProcessor>();
    EXPECT_EQ (p->getName(), juce::String ("VELDORAN Pedal"));
    // An ASSERT, as are the ones below on the size and the cast: the loop indexes both lists by
    // the same i and uses the cast pointer, so going on after a mismatch would read past an end or
    // through null.
    ASSERT_EQ (p->getParameters().size(), VaelParameters::kNumParametersPedal);
    // The parameter tree returns null for an unknown ID, which shows that the picks are absent and
    // not merely hidden.
    EXPECT_EQ (p->parameters.getParameter ("picksFor"), nullptr);
    for (int i = 0; i < VaelParameters::kNumPicks; ++i)
        EXPECT_EQ (p->parameters.getParameter (VaelParameters::pickId (i)), nullptr);

    // Same order, names, defaults and flags as the full edition otherwise.
    const auto expected = expectedParameters (true);
    ASSERT_EQ ((int) expected.size(), VaelParameters::kNumParametersPedal);
    const auto& list = p->getParameters();
    for (int i = 0; i < list.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (expected[(size_t) i].id)) << i;
        EXPECT_EQ (parameter->getName (100), juce::String (expected[(size_t) i].name)) << i;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (expected[(size_t) i].defaultText)) << i;
        EXPECT_EQ (parameter->isAutomatable(), expected[(size_t) i].automatable()) << i;
    }
}

// Checks the mask at both places: asked for each of the nine scales, and in the record made for a
// block. In both, -1 stands for no picks.
TEST (PedalEdition, PickMaskIsAlwaysNone)
{
    auto p = makePreparedProcessor();
    for (int scale = 0; scale < 9; ++scale)
        EXPECT_EQ (p->customScaleMask (scale), -1);
    BlockParameters record;
    p->makeBlockParameters (record);
    EXPECT_EQ (record.pickMask, -1);
}
