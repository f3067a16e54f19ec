// The full edition's identity as its wrappers present it.
#include "processor/Edition.h"

#include <gtest/gtest.h>

// Pins the identity strings to fixed literals, so changing one by accident fails here.
TEST (PluginIdentity, FullEdition)
{
    const auto& id = vael::buildIdentity();
    EXPECT_EQ (vael::buildEdition(), vael::Edition::full);
    EXPECT_STREQ (id.productName, "VELDORAN");
    EXPECT_STREQ (id.maker, "brenvik");
    EXPECT_STREQ (id.manufacturerCode, "Brvk");
    EXPECT_STREQ (id.pluginCode, "Vae1");
    EXPECT_STREQ (id.version, "1.0.2");
    // One byte per part: 0x01, 0x00, 0x02 is 1.0.2, so both version lines change together.
    EXPECT_EQ (id.versionNumber, 0x00010002);
    EXPECT_STREQ (id.aaxIdentifier, "com.brenvik.veldoran");
    EXPECT_STREQ (id.vst3Categories, "Fx|Reverb");
}
