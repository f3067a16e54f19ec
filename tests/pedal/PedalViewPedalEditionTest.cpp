// The pedal view in the Pedal edition, where it is the whole face: every control finds its parameter.
#include "editor/pedal/PedalView.h"
#include "processor/VaelProcessor.h"

#include "ComponentEvents.h"
#include "GestureCounter.h"

#include <gtest/gtest.h>

using testing_support::GestureCounter;
using testing_support::mouseEventAt;

TEST (PedalViewPedalEdition, KnobsTogglesFootswitchesAndPlateWorkWithoutThePicks)
{
    auto processor = std::make_unique<VaelProcessor>();
    // An assertion, not an expectation: the rest of the test means nothing if the picks exist.
    ASSERT_EQ (processor->parameters.getParameter ("picksFor"), nullptr);
    VaelUI::PedalView view (*processor);
    view.setVisible (true);
    GestureCounter gestures (*processor);

    const char* const knobIds[] = { "glitter", "swirl", "bloom", "massive", "echo", "mix" };
    // The order of the IDs is the order of the view's knob indices, and kKnobs must not exceed the
    // six names listed.
    for (int i = 0; i < VaelUI::PedalView::kKnobs; ++i)
        EXPECT_EQ (view.getKnob (i).parameter(), processor->parameters.getParameter (knobIds[i])) << i;

    // Notes, stepped from beside its labels: major -> all -> minor.
    auto& notes = view.getToggle (1);
    auto& scale = *processor->parameters.getParameter ("keyScale");
    // The host setter takes a normalised value, hence the conversion. From 1 the two presses must
    // give 0, then 2.
    scale.setValueNotifyingHost (scale.convertTo0to1 (1.0f));
    for (const float expected : { 0.0f, 2.0f })
    {
        notes.mouseDown (mouseEventAt (notes, { 10.0f, 100.0f }));
        EXPECT_EQ (scale.convertFrom0to1 (scale.getValue()), expected);
    }

    // Freeze by a tap, and the name plate while B (71) sounds.
    auto& freeze = view.getFootswitch (1);
    freeze.mouseDown (mouseEventAt (freeze, { 46.0f, 46.0f }));
    freeze.mouseUp (mouseEventAt (freeze, { 46.0f, 46.0f }));
    EXPECT_GE (processor->parameters.getParameter ("freeze")->getValue(), 0.5f);
    {
        // The inner scope frees the lock before the view updates. A SpinLock is not re-entrant, so
        // waiting for it again on this thread would never end.
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        processor->snapshotSlot.detectedNote = 71.0f;
    }
    view.update (0.0f);
    view.mouseDown (mouseEventAt (view, { 230.0f, 526.0f }));
    auto& root = *processor->parameters.getParameter ("keyRoot");
    // The root is the note without its octave: 71 - 5 * 12 = 11.
    EXPECT_EQ (root.convertFrom0to1 (root.getValue()), 11.0f);
    // Compares begins with ends rather than with a fixed count, so a gesture left open by any of
    // the controls above shows here.
    EXPECT_EQ (gestures.totalBegins(), gestures.totalEnds());

    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), VaelUI::PedalView::kWidth);
    // At scale 1 image pixels match view coordinates; alpha 255 means the face is painted opaque
    // at this point.
    EXPECT_EQ (image.getPixelAt (230, 400).getAlpha(), 255);
}
