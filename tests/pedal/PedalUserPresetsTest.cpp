// The Pedal edition's preset files: a full edition's file loads without its note picks, and a Pedal file has none.
#include "PresetFolder.h"

using namespace testing_support;

using PedalUserPresets = PresetFolder;

TEST_F (PedalUserPresets, AFullEditionFileLoadsAndItsPicksAreIgnored)
{
    // The key root stands after the two picks on purpose: a loader that gave up at the first
    // unknown ID would still set glitter but never reach the 7.
    writePresetText ("Full.veldoranpreset",
                     "<VAEL preset=\"0\" presetName=\"Default\"><PARAM id=\"glitter\" value=\"0.1\"/>"
                     "<PARAM id=\"pick3\" value=\"0\"/><PARAM id=\"picksFor\" value=\"4\"/><PARAM id=\"keyRoot\" value=\"7\"/></VAEL>");
    ASSERT_TRUE (VaelUI::loadUserPreset ("Full", *processor));
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("glitter")->load(), 0.1f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor->parameters.getRawParameterValue ("keyRoot")->load(), 7.0f);
    EXPECT_EQ (processor->parameters.getParameter ("pick3"), nullptr);

    ASSERT_TRUE (VaelUI::saveUserPreset ("Pedal", *processor));
    const auto xml = juce::parseXML (VaelUI::userPresetFile ("Pedal"));
    ASSERT_NE (xml, nullptr);
    // One child for each parameter and nothing more, so the picks read from the full edition's
    // file have not been carried along in the state and written out again.
    EXPECT_EQ (xml->getNumChildElements(), processor->getParameters().size());
    EXPECT_EQ (xml->getChildByAttribute ("id", "picksFor"), nullptr);
}
