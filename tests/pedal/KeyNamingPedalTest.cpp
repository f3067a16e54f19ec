// The Pedal edition has no note picks: the key view never shows any and the pick writer touches nothing.
#include "editor/controls/KeyNaming.h"

#include "GestureCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (KeyNamingPedal, PickWriterWritesNothing)
{
    auto processor = std::make_unique<VaelProcessor>();
    setPlain (*processor, "keyRoot", 9);
    setPlain (*processor, "keyScale", 2);
    GestureCounter gestures (*processor);
    for (int mask : { 0x11, 0, -1 })
        VaelUI::writeNotePicks (*processor, mask, 2);
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (gestures.totalChanges(), 0);

    const auto state = VaelUI::readKeyState (*processor, UiSnapshot {});
    EXPECT_EQ (state.root, 9);
    EXPECT_EQ (state.scale, 2);
    EXPECT_EQ (state.picks, -1);
}
