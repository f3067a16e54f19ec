// Shared by the vael view's tests and benchmark: a processor with a view, scripted display records,
// gesture counting and mouse events with a press point.
#pragma once

#include "editor/vael/Hero.h"
#include "processor/VaelProcessor.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/WideLoops.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace hero_testing
{
inline std::unique_ptr<VaelProcessor> makeProcessor() { return testing_support::makePreparedProcessor(); }

using testing_support::setPlain;

inline juce::RangedAudioParameter& parameter (VaelProcessor& processor, const char* id)
{
    return testing_support::parameterOf (processor, id);
}

// getValue gives the normalised 0 to 1 value; convertFrom0to1 turns it back into the parameter's
// own range, the counterpart of setPlain.
inline float plainOf (VaelProcessor& processor, const char* id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValue());
}

// Counts change gestures per parameter and notices a gesture begun while another of the same is open.
struct GestureCounter : juce::AudioProcessorListener
{
    // The counter listens from construction to destruction and keeps a reference, so it must go
    // out of scope before the processor does.
    explicit GestureCounter (VaelProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        // Checked before the count goes up, so it sees a gesture that is still open. The flag is
        // never reset: one nested begin makes balanced() false for the rest of the counter's life,
        // even if the ends match later.
        if (open[(size_t) index] > 0)
            nested = true;
        ++open[(size_t) index];
        ++begins[(size_t) index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        --open[(size_t) index];
        ++ends[(size_t) index];
    }

    // The id is looked up on each call and turned into the parameter index that the listener
    // callbacks use for counting.
    int beginsOf (const char* id) const { return begins[(size_t) parameter (processor, id).getParameterIndex()]; }
    int endsOf (const char* id) const { return ends[(size_t) parameter (processor, id).getParameterIndex()]; }
    // An open gesture leaves a positive count and a surplus end a negative one, so both fail the
    // test against zero.
    bool balanced() const
    {
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i] != 0)
                return false;
        return ! nested;
    }

    VaelProcessor& processor;
    // Indexed by parameter index without a range check, so the processor must have at most 4096
    // parameters.
    std::array<int, 4096> begins {}, ends {}, open {};
    bool nested = false;
};

// The component is both receiver and originator, and the press time equals the event time. The
// distance dragged comes from position and pressedAt, while `dragged` sets separately whether the
// mouse counts as moved since the press, so a drag needs both.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> pressedAt, int clicks = 1, juce::ModifierKeys modifiers = {},
                                 bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now, clicks, dragged };
}

// Uses one point for press and event, so the drag distance is zero and the event reads as a click
// in place.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    return mouseAt (component, position, position, clicks);
}

// The scenes the view is measured and pictured in.
enum class Scene
{
    silent,
    loud,
    moons,
    massive,
    frozenPlay,
    bypass
};

// The switch has no default, which lets the compiler point out a scene added without a name; the
// return after it serves only values outside the enum.
inline const char* sceneName (Scene scene)
{
    switch (scene)
    {
        case Scene::silent: return "silent";
        case Scene::loud: return "loud";
        case Scene::moons: return "moons";
        case Scene::massive: return "massive";
        case Scene::frozenPlay: return "frozen-play";
        case Scene::bypass: return "bypass";
    }
    return "";
}

// Parameters the scene needs, set once before the first tick.
inline void setUpScene (VaelProcessor& processor, Scene scene)
{
    if (scene == Scene::moons || scene == Scene::massive)
    {
        for (auto* id : { "echoOn", "shimmerOn", "deepOn", "ghostOn" })
            setPlain (processor, id, 1.0f);
        for (auto* id : { "echo", "shimmer", "deep", "ghost" })
            setPlain (processor, id, 1.0f);
    }
    if (scene == Scene::massive)
        setPlain (processor, "massive", 1.0f);
    if (scene == Scene::frozenPlay)
    {
        setPlain (processor, "freeze", 1.0f);
        setPlain (processor, "play", 1.0f);
    }
    if (scene == Scene::bypass)
        processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    // Set for each scene, to match the root of 9 and the scale of 1 that sceneSnapshot writes into
    // its records.
    setPlain (processor, "keyScale", 1.0f);
    setPlain (processor, "keyRoot", 9.0f);
}

// The display record block processing would publish at that time of the scene.
inline UiSnapshot sceneSnapshot (Scene scene, int tick)
{
    // The record depends on nothing but scene and tick, so two processors given the same tick show
    // the same thing. That is what lets drawThroughBothWidths compare their pictures.
    UiSnapshot s;
    // Ticks run at 30 per second, matching the 1/30 s the callers pass to update: tick 45 is t =
    // 1.5.
    const float t = (float) tick / 30.0f;
    s.root = 9;
    s.scale = 1;
    s.scaleNotes = ScaleTable::notes (1);
    s.keyKnown = true;
    s.pickMask = -1;
    // Silence still carries the key and scale set above; levels, glows and phases stay at the
    // record's defaults.
    if (scene == Scene::silent)
        return s;

    // A frozen scene has no input and no detected note, though its glows and scope keep moving
    // below.
    const bool sounding = scene != Scene::frozenPlay;
    s.inputLevel = sounding ? 0.55f + 0.25f * std::sin (t * 1.7f) : 0.0f;
    s.inputHighBand = sounding ? 0.4f + 0.3f * std::sin (t * 2.3f) : 0.0f;
    s.detectedNote = sounding ? 57.0f : -1.0f;
    float strongest = 0.0f;
    for (int j = 0; j < s.scaleNotes.count; ++j)
    {
        // Each degree swings between 0.1 and 1.0 at its own rate and phase, so the strongest one
        // changes over time. At tick 0, degree 0 has 0.55 and degree 1 about 0.93.
        s.glow[(size_t) j] = 0.55f + 0.45f * std::sin (t * (0.7f + 0.13f * (float) j) + (float) j);
        // The strict comparison lets the lower degree win a tie. As glows stay above zero, the
        // first degree always replaces the starting 0.
        if (s.glow[(size_t) j] > strongest)
        {
            strongest = s.glow[(size_t) j];
            s.strongestDegree = sounding ? j : -1;
        }
    }
    // The slow factor moves between 0.2 and 1.0, so the curve's peak ranges from 0.1 to 0.5.
    for (int i = 0; i < UiSnapshot::kScopePoints; ++i)
        s.scope[(size_t) i] = 0.5f * std::sin ((float) i * 0.098f + t * 3.0f) * (0.6f + 0.4f * std::sin (t));

    const bool allMoons = scene == Scene::moons || scene == Scene::massive;
    // The phases grow with time and are not wrapped here, and the deep one runs backwards, so the
    // view meets values beyond one turn and below zero.
    s.echoPhase = 0.9f * t;
    s.shimmerPhase = 2.0f + 0.7f * t;
    s.deepPhase = 4.0f - 0.3f * t;
    s.ghostPhase = 1.0f + 0.5f * t;
    s.echoAmount = allMoons ? 1.0f : 0.3f;
    s.echoLevel = 0.5f + 0.4f * std::sin (t * 1.3f);
    if (allMoons)
    {
        s.shimmerAmount = s.deepAmount = s.ghostAmount = 1.0f;
        s.shimmerLevel = 0.6f + 0.3f * std::sin (t * 0.9f);
        s.deepLevel = 0.7f;
        s.ghostLevel = 0.5f + 0.4f * std::sin (t * 0.6f);
    }
    if (scene == Scene::frozenPlay)
    {
        s.playMode = true;
        s.playRoot = 57;
        s.strongestDegree = -1;
    }
    return s;
}

// The processor's side of a tick: a fresh record, fresh block time and the meters.
inline void publish (VaelProcessor& processor, Scene scene, int tick)
{
    // Built before the lock is taken, so the spin lock is held only for the copy.
    const auto snapshot = sceneSnapshot (scene, tick);
    {
        const juce::SpinLock::ScopedLockType lock (processor.snapshotBusy);
        processor.snapshotSlot = snapshot;
    }
    // A current block time keeps the view from fading the picture as it does when blocks stop
    // arriving.
    processor.lastBlockTime.store (juce::Time::getMillisecondCounterHiRes());
    const bool sounding = scene != Scene::silent;
    // The meters are stored apart from the record and follow the tick, not t: the input moves
    // between 0.1 and 0.5, the output between 0.2 and 0.8.
    processor.inputLevel.store (sounding ? 0.3f + 0.2f * std::sin ((float) tick * 0.05f) : 0.0f);
    processor.outputLevel.store (sounding ? 0.5f + 0.3f * std::sin ((float) tick * 0.04f) : 0.0f);
}

// Holds the view the way the editor does: a content scaled by the zoom, the view inside it.
struct ScaledHost : juce::Component
{
    ScaledHost (juce::Component& view, float zoom)
    {
        addAndMakeVisible (content);
        // The content keeps its unscaled size and the transform does the zooming, while the host
        // takes the scaled size so that a snapshot covers it all: at 1.6 that is 2080 by 1328.
        content.setBounds (0, 0, 1300, 830);
        content.setTransform (juce::AffineTransform::scale (zoom));
        content.addAndMakeVisible (view);
        view.setTopLeftPosition (16, 58);
        setSize (juce::roundToInt (1300 * zoom), juce::roundToInt (830 * zoom));
    }
    // The view belongs to the caller, so it is detached here and can outlive the host or move to
    // another one.
    ~ScaledHost() override { content.removeAllChildren(); }

    juce::Component content;
};
// Two views of one scene on the same ticks, one drawn through the 128-bit loops and one through the 256-bit
// ones; for each of the last `compared` ticks, compare (narrow view, wide view, their pictures, tick).
template <typename Compare>
void drawThroughBothWidths (Scene scene, float zoom, int ticks, int compared, Compare&& compare)
{
    auto narrowProcessor = makeProcessor(), wideProcessor = makeProcessor();
    VaelUI::Hero narrowView (*narrowProcessor), wideView (*wideProcessor);
    ScaledHost narrowHost (narrowView, zoom), wideHost (wideView, zoom);
    setUpScene (*narrowProcessor, scene);
    setUpScene (*wideProcessor, scene);
    const auto frame = [&] (VaelProcessor& processor, VaelUI::Hero& view, ScaledHost& host, bool wide, int tick)
    {
        // The chosen width lasts until the lambda returns, so it covers the update and the drawing
        // of the snapshot alike.
        const testing_support::WideLoops loops (wide);
        publish (processor, scene, tick);
        view.update (1.0f / 30.0f);
        // With 10 ticks and 3 compared, ticks 7, 8 and 9 are drawn. Earlier ones still update, to
        // carry the views' state forward, but return an invalid image.
        return tick >= ticks - compared ? host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f) : juce::Image();
    };
    for (int tick = 0; tick < ticks; ++tick)
    {
        const auto narrow = frame (*narrowProcessor, narrowView, narrowHost, false, tick);
        const auto wide = frame (*wideProcessor, wideView, wideHost, true, tick);
        // Both pictures depend on the same tick test, so checking one is enough.
        if (narrow.isValid())
            compare (narrowView, wideView, narrow, wide, tick);
    }
}

// Pixels of the note ring that differ between two views alike but for the chords switch: the full
// edition draws its cells' circles only without chords, the Pedal edition never.
inline int ringPixelsChangedByChords()
{
    auto plainProcessor = makeProcessor(), chordsProcessor = makeProcessor();
    setPlain (*chordsProcessor, "chords", 1.0f);
    VaelUI::Hero plainView (*plainProcessor), chordsView (*chordsProcessor);
    // Both views see the same silent records on the same ticks, so a difference can only come from
    // the chords switch.
    for (int tick = 0; tick < 20; ++tick)
    {
        publish (*plainProcessor, Scene::silent, tick);
        plainView.update (1.0f / 30.0f);
        publish (*chordsProcessor, Scene::silent, tick);
        chordsView.update (1.0f / 30.0f);
    }
    const auto a = plainView.createComponentSnapshot (plainView.getLocalBounds());
    const auto b = chordsView.createComponentSnapshot (chordsView.getLocalBounds());
    int changed = 0;
    // A square of 460 by 460 pixels around (634, 262). The snapshots are unscaled, so view
    // coordinates serve as pixel coordinates, and the result is at most 211600.
    for (int y = 262 - 230; y < 262 + 230; ++y)
        for (int x = 634 - 230; x < 634 + 230; ++x)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return changed;
}
} // namespace hero_testing
