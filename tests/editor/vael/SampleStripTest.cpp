// The sample strip: inert without a sound, REC and STOP, the marker, the pills, the header and its pictures.
#include "editor/vael/SampleStrip.h"

#include "AllocationCounter.h"
#include "Artifacts.h"
#include "ComponentEvents.h"
#include "GestureCounter.h"
#include "HeroTest.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing_support::dragEventAt;
using testing_support::GestureCounter;
using testing_support::mouseEventAt;
using VaelUI::SampleStrip;

constexpr float kRate = 48000.0f;

class SampleStripTest : public ::testing::Test
{
protected:
    // The callbacks stand in for the editor: messages and grains clicks are collected for the
    // tests to count, and the grains panel always reads as closed.
    SampleStripTest()
    {
        strip.setSize (290, 100);
        strip.onMessage = [this] (const juce::String& text) { messages.add (text); };
        strip.onGrainsClicked = [this] { ++grainsClicks; };
        strip.isGrainsOpen = [] { return false; };
    }

    // A 220 Hz tone of the given length (dying away unless told not to), as a dropped sound would arrive.
    void loadTone (float seconds, float root, const juce::String& name, float decay = 3.0f)
    {
        // The step of 0.0288 radians per sample gives 0.0288 x 48000 / 2 pi, about 220 Hz. The
        // decay is spread over the whole length, so the default of 3 ends near 5 % of the start
        // whatever the duration, and 0 gives a steady tone.
        std::vector<float> x ((size_t) (seconds * kRate));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::exp (-decay * (float) i / (float) x.size()) * std::sin (0.0288f * (float) i);
        processor->setWaveformOverview (x.data(), x.size(), kRate, root, name);
        // The strip takes over a new overview in its update, so without this call the tests would
        // still see the sound before.
        strip.update (nullptr);
    }

    // Blocks of a steady tone through the processor, so a recording has something to take.
    void playInput (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            // The buffer is filled again for each block because processBlock writes its output
            // into it. Counting samples across blocks keeps the tone free of jumps within one
            // call.
            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, 0.4f * std::sin (0.0288f * (float) (b * 512 + i)));
            buffer.copyFrom (1, 0, buffer, 0, 0, 512);
            processor->processBlock (buffer, midi);
        }
        // Brings the strip's label and state up to date with the blocks just recorded.
        strip.update (nullptr);
    }

    // Calls the handlers directly, with press and release at the pill's centre. The pill itself
    // has to decide whether it reacts, which is what the tests of disabled pills rely on.
    static void click (SampleStrip::Pill& pill)
    {
        const auto event = mouseEventAt (pill, pill.getLocalBounds().getCentre().toFloat());
        pill.mouseDown (event);
        pill.mouseUp (event);
    }

    // Both this and glide() read normalised values, from 0 to 1.
    float position() { return processor->parameters.getParameter ("position")->getValue(); }
    float glide() { return processor->parameters.getParameter ("glide")->getValue(); }
    // In these tests 0 is idle, 1 is recording and 2 is a full take waiting to be collected.
    int recordState() { return processor->engine.recordState.load(); }

    std::unique_ptr<VaelProcessor> processor = testing_support::makePreparedProcessor (kRate);
    SampleStrip strip { *processor };
    juce::StringArray messages;
    int grainsClicks = 0;
};

TEST_F (SampleStripTest, WithoutASoundOnlyRecIsAliveAndTheWaveShowsTheHint)
{
    GestureCounter gestures (*processor);
    EXPECT_FALSE (strip.hasSound());
    EXPECT_EQ (strip.infoText(), "YOUR OWN SOUND, FROM THE KEYS");

    for (auto* pill : { &strip.getGlidePill(), &strip.getGrainsPill(), &strip.getClearPill() })
        click (*pill);
    auto& wave = strip.getWave();
    // A complete press, drag and double click, which would move and reset the marker if a sound
    // were loaded. The counts below show that the parameters get neither a gesture nor a change.
    wave.mouseDown (mouseEventAt (wave, { 200.0f, 20.0f }));
    wave.mouseDrag (dragEventAt (wave, { 200.0f, 20.0f }, { 250.0f, 20.0f }));
    wave.mouseUp (mouseEventAt (wave, { 250.0f, 20.0f }));
    wave.mouseDoubleClick (mouseEventAt (wave, { 250.0f, 20.0f }));

    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (gestures.totalChanges(), 0);
    EXPECT_EQ (grainsClicks, 0);
    EXPECT_EQ (recordState(), 0);
    EXPECT_TRUE (messages.isEmpty());
    EXPECT_EQ (strip.getRecPill().label(), "REC");
    for (auto* pill : { &strip.getGlidePill(), &strip.getGrainsPill(), &strip.getClearPill() })
        EXPECT_FALSE (pill->isEnabled());
}

TEST_F (SampleStripTest, TheHeaderNamesTheSoundItsRootAndItsLength)
{
    struct Case
    {
        float root;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { 57.4f, "Kalimba", "KALIMBA   A3   1.5 s" },
        { 60.0f, "pad one", "PAD ONE   C4   1.5 s" },
        { 22.6f, "Sub", "SUB   B0   1.5 s" }, // rounds up to 23
        { -1.0f, "Noise", "NOISE   1.5 s" }, // unknown root: only name and length
    };
    for (const auto& c : cases)
    {
        loadTone (1.5f, c.root, c.name);
        EXPECT_EQ (strip.infoText(), juce::String (c.expected)) << c.name;
    }
}

TEST_F (SampleStripTest, TheOverviewIsCopiedOnlyWhenItsVersionMoves)
{
    loadTone (0.5f, 57.0f, "One");
    // The address is kept to compare after the updates: a copy into new storage would show here,
    // and the allocation count below would catch it too.
    const auto* peaks = strip.getOverview().peaks.data();
    ASSERT_EQ (strip.getOverview().peaks.size(), (size_t) WaveformOverview::kNumPeaks);
    UiSnapshot snapshot;
    {
        testing_support::AllocationScope allocations;
        // Ten updates with a display record, as in normal running, must neither allocate nor touch
        // the peaks while the overview stays the same.
        for (int frame = 0; frame < 10; ++frame)
            strip.update (&snapshot);
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (strip.getOverview().peaks.data(), peaks);

    loadTone (0.5f, 57.0f, "Two");
    EXPECT_EQ (strip.getOverview().name, "Two");
}

TEST_F (SampleStripTest, RecThenStopTakesTheInputAndAnEmptyTakeSaysSo)
{
    click (strip.getRecPill());
    EXPECT_EQ (recordState(), 1);
    EXPECT_TRUE (strip.isRecording());
    EXPECT_EQ (strip.getRecPill().label(), "STOP  0.0 s");

    // 47 blocks of 512 samples are 24064 samples, or 0.501 s at 48 kHz, which the label shows as
    // 0.5.
    playInput (47); // half a second
    EXPECT_EQ (strip.getRecPill().label(), "STOP  0.5 s");
    click (strip.getRecPill());
    EXPECT_EQ (recordState(), 0);
    EXPECT_TRUE (messages.isEmpty());
    ASSERT_TRUE (strip.hasSound());
    EXPECT_EQ (strip.getOverview().name, "Recording");
    EXPECT_TRUE (strip.getClearPill().isEnabled());

    // No block is processed between these two clicks, so the take is empty. It must raise one
    // message and leave the sound already held alone.
    click (strip.getRecPill());
    click (strip.getRecPill());
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Nothing came in while recording. Is VELDORAN hearing a sound (the IN meter)?");
    EXPECT_EQ (strip.getOverview().name, "Recording"); // the earlier sound stays
}

TEST_F (SampleStripTest, RecWhileAFullTakeWaitsKeepsTheTake)
{
    click (strip.getRecPill());
    playInput (60);
    // The buffer filled: the engine marked it full, and the collection has not run yet.
    processor->engine.recordState.store (2);
    // The strip must stop showing a recording as soon as the engine reports a full buffer, before
    // the take has been collected.
    strip.update (nullptr);
    EXPECT_FALSE (strip.isRecording());

    // In this state the click collects the take. Starting a new recording instead would leave the
    // state at 1 and lose what was played.
    click (strip.getRecPill());
    EXPECT_EQ (recordState(), 0); // collected, and no new recording started over it
    ASSERT_TRUE (strip.hasSound());
    EXPECT_EQ (strip.getOverview().name, "Recording");
    // 60 blocks of 512 samples at 48 kHz last 0.64 s.
    EXPECT_NEAR (strip.getOverview().durationSeconds, 60.0f * 512.0f / kRate, 0.1f);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (SampleStripTest, TheMarkerFollowsTheMouseToTheEndsAndADoubleClickResetsIt)
{
    loadTone (2.0f, 57.0f, "Tone");
    GestureCounter gestures (*processor);
    auto& wave = strip.getWave();
    ASSERT_EQ (wave.getWidth(), 290);

    struct Case
    {
        float x;
        float expected;
    };
    // The marker's range has an inset of 4.5 on each side, so position is (x - 4.5) / 281, held
    // between 0 and 1. At 145 that is 140.5 / 281 = 0.5; -20 and 400 lie outside the wave and land
    // on the ends.
    const Case cases[] = { { -20.0f, 0.0f }, { 4.5f, 0.0f }, { 145.0f, 0.5f }, { 285.5f, 1.0f }, { 400.0f, 1.0f } };
    for (const auto& c : cases)
    {
        // Each case presses at 100, away from all targets, so the value must come from the drag
        // and not from where the press fell.
        wave.mouseDown (mouseEventAt (wave, { 100.0f, 20.0f }));
        wave.mouseDrag (dragEventAt (wave, { 100.0f, 20.0f }, { c.x, 20.0f }));
        wave.mouseUp (mouseEventAt (wave, { c.x, 20.0f }));
        EXPECT_FLOAT_EQ (position(), c.expected) << "x " << c.x;
    }
    // Five drags, one gesture each: the press, the move and the release together must open and
    // close exactly one.
    EXPECT_EQ (gestures.of ("position").begins, 5);
    EXPECT_EQ (gestures.of ("position").ends, 5);

    // Sent without a press before it, so the reset has to open and close its own gesture, the
    // sixth, for its change to count as inside one.
    wave.mouseDoubleClick (mouseEventAt (wave, { 200.0f, 20.0f }));
    EXPECT_FLOAT_EQ (position(), 0.25f);
    EXPECT_EQ (gestures.of ("position").begins, 6);
    EXPECT_EQ (gestures.of ("position").changesOutsideGestures, 0);
    EXPECT_EQ (gestures.deepest(), 1);
}

TEST_F (SampleStripTest, ADoubleClickInTheOrderTheMouseSendsItLeavesNoGestureOpen)
{
    loadTone (2.0f, 57.0f, "Tone");
    GestureCounter gestures (*processor);
    auto& wave = strip.getWave();
    // Down, up, down, double click, up; once far from the default, once right on it (x of 0.25).
    for (auto x : { 200.0f, 4.5f + 0.25f * 281.0f })
    {
        const auto at = mouseEventAt (wave, { x, 20.0f });
        wave.mouseDown (at);
        wave.mouseUp (at);
        wave.mouseDown (at);
        // The second press has opened a gesture by now, so the double click must not begin another
        // inside it, and the release that follows must not end one too many. A deepest level of 1
        // and equal counts check both.
        wave.mouseDoubleClick (at);
        wave.mouseUp (at);
        EXPECT_FLOAT_EQ (position(), 0.25f) << "x " << x;
        EXPECT_EQ (gestures.of ("position").begins, gestures.of ("position").ends) << "x " << x;
    }
    EXPECT_EQ (gestures.of ("position").changesOutsideGestures, 0);
    EXPECT_EQ (gestures.deepest(), 1);
}

TEST_F (SampleStripTest, WithASoundGlideGrainsAndClearDoTheirWork)
{
    loadTone (1.0f, 57.0f, "Tone");
    GestureCounter gestures (*processor);

    // Each click flips the parameter inside its own gesture, so two clicks give 1, then 0, and two
    // begins with two ends.
    click (strip.getGlidePill());
    EXPECT_EQ (glide(), 1.0f);
    EXPECT_TRUE (strip.getGlidePill().isOn());
    click (strip.getGlidePill());
    EXPECT_EQ (glide(), 0.0f);
    EXPECT_EQ (gestures.of ("glide").begins, 2);
    EXPECT_EQ (gestures.of ("glide").ends, 2);

    click (strip.getGrainsPill());
    EXPECT_EQ (grainsClicks, 1);

    // A press that became a drag is no click.
    auto& clear = strip.getClearPill();
    // The release lies 25 pixels from the press, so the pill must not act and the sound must still
    // be there.
    clear.mouseUp (dragEventAt (clear, { 5.0f, 5.0f }, { 30.0f, 5.0f }));
    EXPECT_TRUE (strip.hasSound());

    click (clear);
    EXPECT_FALSE (strip.hasSound());
    // Clearing must reach the engine's player as well as the strip's own picture and texts.
    EXPECT_FALSE (processor->engine.samplePlayer.hasSample.load());
    EXPECT_EQ (strip.infoText(), "YOUR OWN SOUND, FROM THE KEYS");
    EXPECT_FALSE (strip.getGlidePill().isEnabled());
}

TEST_F (SampleStripTest, PillsSitInOneRowUnderTheWaveAndFitANarrowStrip)
{
    // The pills stand 6 apart: 92 + 6 puts the second at 98, 64 + 6 the third at 168, 70 + 6 the
    // fourth at 244, and its 46 end exactly at the width of 290.
    EXPECT_EQ (strip.getWave().getBounds(), juce::Rectangle<int> (0, 18, 290, 48));
    EXPECT_EQ (strip.getRecPill().getBounds(), juce::Rectangle<int> (0, 74, 92, 22));
    EXPECT_EQ (strip.getGlidePill().getBounds(), juce::Rectangle<int> (98, 74, 64, 22));
    EXPECT_EQ (strip.getGrainsPill().getBounds(), juce::Rectangle<int> (168, 74, 70, 22));
    EXPECT_EQ (strip.getClearPill().getBounds(), juce::Rectangle<int> (244, 74, 46, 22));

    // At 120 the pills' full widths no longer fit, so the layout has to shrink or drop them and
    // still keep each child inside the strip. A size of zero must give empty bounds, not negative
    // ones.
    strip.setSize (120, 60);
    for (auto* child : strip.getChildren())
        EXPECT_TRUE (strip.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
    strip.setSize (0, 0);
    for (auto* child : strip.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());
}

TEST_F (SampleStripTest, TheGrainSpreadIsDrawnToScale)
{
    // Columns of the wave holding the lit part of the waveform (the accent blended toward white).
    const auto litColumns = [this]
    {
        // The swirl may have changed since the last update, so the strip is brought up to date
        // before its wave is drawn.
        strip.update (nullptr);
        const auto image = testing_support::snapshotAt (strip.getWave(), 1.0f);
        int count = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
            {
                const auto p = image.getPixelAt (x, y);
                // Bright green well above red picks out the lit colour. The break counts a column
                // once however many of its pixels match.
                if (p.getRed() > 120 && p.getGreen() - p.getRed() > 35 && p.getGreen() > 180)
                {
                    ++count;
                    break;
                }
            }
        return count;
    };
    auto& swirl = *processor->parameters.getParameter ("swirl");

    swirl.setValueNotifyingHost (0.0f);
    // A decay of 0 keeps the tone equally loud throughout, so the height of the wave doesn't
    // affect how many columns light up.
    loadTone (10.0f, 57.0f, "Long", 0.0f);
    // 281 x 0.004 / 10 is about 0.11 pixels to each side; the limit of 4 leaves room for smoothed
    // edges.
    EXPECT_LE (litColumns(), 4); // iw x 0.004 / 10 on each side: under a pixel

    swirl.setValueNotifyingHost (1.0f);
    // With a sound of only 0.1 s the full spread covers all of it, so nearly the whole width must
    // light up.
    loadTone (0.1f, 57.0f, "Short", 0.0f);
    EXPECT_GE (litColumns(), 275); // the whole inner width of 281
}

TEST_F (SampleStripTest, PicturesWithASoundWhileRecordingAndEmpty)
{
    const auto save = [this] (const char* name)
    {
        strip.update (nullptr);
        for (auto scale : { 1.0f, 2.0f })
        {
            // 310 by 120 holds the 290 by 100 strip with a margin of 10 around it, all multiplied
            // by the scale.
            juce::Image image (juce::Image::ARGB, juce::roundToInt (310 * scale), juce::roundToInt (120 * scale), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff07080a));
            // The offset is applied after the scaling, so it has to be multiplied by the scale
            // itself to keep the margin in proportion.
            g.addTransform (juce::AffineTransform::scale (scale).translated (10.0f * scale, 10.0f * scale));
            strip.paintEntireComponent (g, true);
            testing_support::saveArtifact (image, "sample-strip-" + juce::String (name) + "@" + juce::String ((int) scale) + "x.png");
        }
    };
    save ("empty");
    click (strip.getRecPill());
    playInput (90);
    save ("recording-empty");
    click (strip.getRecPill());

    UiSnapshot snapshot;
    // Positions run from 0 to 1, so -1 marks the entries that have none. Only the two set below
    // point into the sound, one at full level and one at 0.3.
    snapshot.samplePosition.fill (-1.0f);
    snapshot.samplePosition[0] = 0.4f;
    snapshot.sampleEnvelope[0] = 1.0f;
    snapshot.samplePosition[1] = 0.62f;
    snapshot.sampleEnvelope[1] = 0.3f;
    // Two plucks with a beating overtone, so the picture shows a sound rather than a bare sine.
    std::vector<float> pluck ((size_t) (2.4f * kRate));
    for (size_t i = 0; i < pluck.size(); ++i)
    {
        const auto t = (float) i / kRate;
        const auto second = t - 1.1f;
        // The second pluck starts 1.1 s in, at 0.7 of the first one's level. Its term is zero
        // before that, as exp of a negative `second` would grow instead of decay.
        const auto envelope = std::exp (-3.5f * t) + (second > 0.0f ? 0.7f * std::exp (-5.0f * second) : 0.0f);
        pluck[i] = envelope * (0.75f + 0.25f * std::sin (31.0f * t)) * std::sin (0.0288f * (float) i)
                   + 0.15f * envelope * std::sin (0.1f * (float) i) * std::sin (7.0f * t);
    }
    processor->setWaveformOverview (pluck.data(), pluck.size(), kRate, 57.4f, "Kalimba");
    processor->parameters.getParameter ("glide")->setValueNotifyingHost (1.0f);
    strip.update (&snapshot);
    save ("sound");

    // Starts a take while a sound is loaded, so the picture shows both. The recording is left
    // running, as the last check expects.
    click (strip.getRecPill());
    playInput (40);
    strip.update (&snapshot);
    save ("sound-recording");
    EXPECT_TRUE (strip.isRecording());
}
} // namespace

namespace
{
// How far two pictures of one size lie apart: the largest channel difference, and how many pixels
// differ by more than 2.
struct Difference
{
    // Both start at zero, so pictures without pixels count as equal.
    int largest = 0, pixelsAboveTwo = 0;
};

// Reads b at the coordinates of a, so both must have the same size. Alpha is not compared; the
// callers here paint on an opaque ground.
Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The channels are unsigned bytes, but the subtraction is done in int, so a negative
            // difference survives for abs to turn round.
            const auto here = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()));
            d.largest = juce::jmax (d.largest, here);
            d.pixelsAboveTwo += here > 2 ? 1 : 0;
        }
    return d;
}
} // namespace

TEST_F (SampleStripTest, TheKeptPictureLooksAsIfDrawnStraightAndFollowsWhatChanges)
{
    // Painted through its parent, the strip lays down a picture kept between changes. A second strip on
    // the same processor, without that picture, draws itself straight: the two must agree at every zoom,
    // and keep agreeing as the first one's picture is changed (a take recording, then kept; a pill
    // repainting itself; a sound).
    for (const float zoom : { 0.9f, 1.0f, 1.6f })
    {
        SCOPED_TRACE (zoom);
        SampleStrip straightStrip (*processor);
        straightStrip.setSize (290, 100);
        straightStrip.isGrainsOpen = [] { return false; };
        // Drops the kept picture, so this strip paints its shapes anew each time and can serve as
        // the reference.
        straightStrip.setCachedComponentImage (nullptr);
        // Declared after the second strip, so the hosts are destroyed first and release both
        // strips. The fixture's strip can then join a new host at the next zoom.
        hero_testing::ScaledHost host (strip, zoom), straightHost (straightStrip, zoom);
        // On a dark ground, as the view lies under the strip.
        const auto pictureOf = [] (juce::Component& c)
        {
            juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff10131a));
            c.paintEntireComponent (g, true);
            return image;
        };
        const auto compare = [&] (const char* step)
        {
            // Both strips are updated before either is drawn, so a take or a sound that arrived
            // since the last step shows in both.
            strip.update (nullptr);
            straightStrip.update (nullptr);
            const auto kept = pictureOf (host);
            const auto straight = pictureOf (straightHost);
            // Blending a picture with alpha rounds apart from blending each shape by itself on a few edge
            // pixels, by a few levels; a picture left behind by a change differs by far more.
            const auto d = differenceOf (kept, straight);
            // Allows a few rounded edge pixels but not a stale picture.
            EXPECT_LE (d.largest, 24) << step;
            // The allowance is 0.2 % of the strip's area on screen, so it grows with the zoom: 58
            // pixels at 1.0 and 148 at 1.6.
            EXPECT_LE (d.pixelsAboveTwo, juce::roundToInt (0.002f * 290.0f * 100.0f * zoom * zoom)) << step;
            // Nothing changed: the same picture again.
            EXPECT_EQ (differenceOf (kept, pictureOf (host)).largest, 0) << step;
        };
        compare ("empty");
        // Only the first strip is clicked. The second follows through the processor they share,
        // which is also why its message callback can stay unset.
        click (strip.getRecPill());
        playInput (30);
        compare ("recording");
        click (strip.getRecPill());
        // Both pills get the mouse, so the two pictures should still match, while the kept one has
        // to notice a change that came from a pill and not from an update.
        for (auto* pill : { &strip.getRecPill(), &straightStrip.getRecPill() })
            pill->mouseEnter (mouseEventAt (*pill, { 5.0f, 5.0f }));
        compare ("a pill repainted");
        loadTone (1.5f, 57.4f, "Tone");
        compare ("sound");
        // The processor and the first strip live on through the loop, so the sound is removed for
        // the next zoom to begin with its "empty" step.
        processor->clearSample();
    }
}
