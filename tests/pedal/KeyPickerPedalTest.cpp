// The key picker in the Pedal edition, which has no picks to reset.
#include "editor/panels/KeyPicker.h"

#include "ComponentEvents.h"
#include "GestureCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (KeyPickerPedal, AnotherScaleWritesOnlyTheKey)
{
    auto processor = std::make_unique<VaelProcessor>();
    // Starting at 1 makes the final 0 a real change instead of a value that was there all along.
    setPlain (*processor, "keyScale", 1);
    VaelUI::KeyPicker picker (processor->parameters, { 600, 700, 100, 20 }, 0, 1, false);
    picker.setBounds (0, 0, 1300, 830);
    int closes = 0;
    picker.onClose = [&] { ++closes; };

    GestureCounter gestures (*processor);
    // One picker takes both choices: the close callback only counts, so the picker outlives the
    // first.
    for (int option : { 6, VaelUI::KeyPicker::kAllNotesOption })
    {
        const auto event = mouseEventAt (picker, picker.optionBounds (option).getCentre().toFloat());
        picker.mouseUp (event);
    }
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("keyScale")->load(), 0.0f);
    // Two choices make two gestures over all parameters, so a choice that also wrote something
    // else would push the total past 2.
    EXPECT_EQ (gestures.totalBegins(), 2);
}
