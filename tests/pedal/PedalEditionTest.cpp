// The Pedal edition: its own name and the layout without the note picks.
#include "ProcessorFixture.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (PedalEdition, NameAndFortyParameters)
{
    auto p = std::make_unique<VaelProcessor>();
    EXPECT_EQ (p->getName(), juce::String ("VELDORAN Pedal"));
    ASSERT_EQ (p->getParameters().size(), VaelParameters::kNumParametersPedal);
    EXPECT_EQ (p->parameters.getParameter ("picksFor"), nullptr);
    for (int i = 0; i < VaelParameters::kNumPicks; ++i)
        EXPECT_EQ (p->parameters.getParameter (VaelParameters::pickId (i)), nullptr);

    // Same order as the full edition otherwise: the picks sat between "keyScale" and "duck".
    const auto& list = p->getParameters();
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (list[21])->getParameterID(), juce::String ("keyScale"));
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (list[22])->getParameterID(), juce::String ("duck"));
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (list[39])->getParameterID(), juce::String ("bypass"));
}

TEST (PedalEdition, PickMaskIsAlwaysNone)
{
    auto p = makePreparedProcessor();
    for (int scale = 0; scale < 9; ++scale)
        EXPECT_EQ (p->customScaleMask (scale), -1);
    BlockParameters record;
    p->makeBlockParameters (record);
    EXPECT_EQ (record.pickMask, -1);
}
