// The Pedal edition's identity: the same maker and version, its own name and codes.
#include "processor/Edition.h"

#include <gtest/gtest.h>

TEST (PluginIdentity, PedalEdition)
{
    const auto& id = vael::buildIdentity();
    EXPECT_EQ (vael::buildEdition(), vael::Edition::pedal);
    EXPECT_STREQ (id.productName, "VELDORAN Pedal");
    EXPECT_STREQ (id.maker, "brenvik");
    EXPECT_STREQ (id.manufacturerCode, "Brvk");
    EXPECT_STREQ (id.pluginCode, "GVel");
    EXPECT_STREQ (id.version, "1.0.2");
    EXPECT_EQ (id.versionNumber, 0x00010002);
    EXPECT_STREQ (id.aaxIdentifier, "com.brenvik.veldoranpedal");
    EXPECT_STREQ (id.vst3Categories, "Fx|Reverb");
}
