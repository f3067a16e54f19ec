// The vael view's state: construction with its sky, the per-frame update, hit tests and mouse input.
#include "Hero.h"

#include "Easing.h"
#include "editor/panels/CloseButton.h"
#include "editor/panels/SmallKnob.h"
#include "family/InfoStrip.h"
#include "processor/Parameters.h"
#include "processor/VaelProcessor.h"

#include <cmath>

namespace VaelUI
{
namespace
{
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// The order fixes the moon numbers used throughout: moonAmounts, the hit tests and onMoonSelected
// share these indices.
constexpr const char* kMoonAmountIds[4] { "echo", "shimmer", "deep", "ghost" };
// The first four cells follow the moon order, so mouseUp can pass a cell index to onMoonSelected.
// The fifth has no moon.
constexpr const char* kRowSwitchIds[Hero::kRowCells] { "echoOn", "shimmerOn", "deepOn", "ghostOn", "freeze" };
} // namespace

// Parameter handles are looked up once and kept. An unknown id gives a null handle, which value,
// plain and writeGesture accept.
Hero::Hero (VaelProcessor& p)
    : processor (p),
      sampleStrip (p),
      grainsPanel (p),
      pedal (vael::buildEdition() == vael::Edition::pedal)
{
    auto parameter = [this] (const char* id) { return processor.parameters.getParameter (id); };
    for (size_t i = 0; i < moonAmounts.size(); ++i)
        moonAmounts[i] = parameter (kMoonAmountIds[i]);
    for (size_t i = 0; i < rowSwitches.size(); ++i)
        rowSwitches[i] = parameter (kRowSwitchIds[i]);
    freezeParameter = parameter ("freeze");
    keyAutoParameter = parameter ("keyAuto");
    glitterParameter = parameter ("glitter");
    swirlParameter = parameter ("swirl");
    bloomParameter = parameter ("bloom");
    mixParameter = parameter ("mix");
    massiveParameter = parameter ("massive");
    tailParameter = parameter ("tail");
    // The host-facing bypass parameter may be of another type or absent. The cast then gives null
    // and switchOn reads it as off.
    bypassParameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getBypassParameter());
    moonModes = { parameter ("echoTime"), parameter ("shimmerHeight"), parameter ("deepTail"), parameter ("ghostSwell") };
    makeFonts();

    for (auto& area : bottomRowHelpAreas)
    {
        // The help areas lie over zones that Hero hit-tests itself, so clicks have to pass through
        // them to reach its mouse handlers.
        area.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (area);
    }
    if (! pedal)
    {
        for (auto& area : noteHelpAreas)
        {
            area.setInterceptsMouseClicks (false, false);
            tovu::setHelp (area, "Note", "Click to switch this note's bloom on or off. ALL ON puts the key back.");
            addAndMakeVisible (area);
        }
    }

    addAndMakeVisible (sampleStrip);
    // Added without being made visible, so the panel starts closed.
    addChildComponent (grainsPanel);
    sampleStrip.onGrainsClicked = [this] { toggleGrainsPanel(); };
    sampleStrip.isGrainsOpen = [this] { return isGrainsPanelOpen(); };
    grainsPanel.getCloseButton().onClick = [this] { closeGrainsPanel(); };

    buildStars();
    // Setting the size calls resized(), which places the help areas, the strip and the panel.
    setSize (kWidth, kHeight);
}

Hero::~Hero() = default;

// Margins are 10 at the sides and bottom and 38 at the top. At 1268 x 540 this gives 1248 x 492
// with its bottom at 530; the clamps keep a tiny view from getting a negative size.
juce::Rectangle<float> Hero::contentArea (float width, float height)
{
    return { 10.0f, 38.0f, juce::jmax (0.0f, width - 20.0f), juce::jmax (0.0f, height - 48.0f) };
}

// Cell 0 sits at the top and the numbers run clockwise: k = 3 gives an angle of a quarter turn, so
// the centre is (847, 262).
juce::Point<float> Hero::noteCellCentre (int k)
{
    const auto angle = kTwoPi * (float) k / 12.0f;
    return { kCentreX + kNoteCellRadius * std::sin (angle), kCentreY - kNoteCellRadius * std::cos (angle) };
}

// At the design height the content ends at 530, so the row starts at 490 and, being 32 high, ends
// at 522.
float Hero::rowTop() const
{
    return contentArea ((float) getWidth(), (float) getHeight()).getBottom() - 40.0f;
}

// Rejection sampling: random points are drawn until each layer has its count. The fixed seed gives
// the same sky each time, so adding, removing or reordering a u() call changes the stars that
// follow.
void Hero::buildStars()
{
    static constexpr float sizes[4] { 0.7f, 1.0f, 1.4f, 2.0f };
    static constexpr float brightnesses[4] { 0.14f, 0.28f, 0.45f, 0.8f };
    // The farthest corners are the bottom ones, about 692 from the centre. Stars out to 702 keep
    // the corners filled while update() turns the sky.
    const float reach = std::hypot (kCentreX, (float) kHeight - kCentreY) + 10.0f;
    juce::Random random (2310);
    auto u = [&random] { return random.nextFloat(); };

    stars.clear();
    // The sum of kLayerCounts: 320 + 230 + 120 + 34.
    stars.reserve (704);
    for (int layer = 0; layer < 4; ++layer)
    {
        int accepted = 0;
        while (accepted < kLayerCounts[layer])
        {
            const float x = (2.0f * u() - 1.0f) * reach;
            const float y = (2.0f * u() - 1.0f) * reach;
            // Distance in disc radii, measured on an ellipse 196 wide and about 170 high from its
            // centre. Points inside it are rejected.
            const float e = std::hypot (x, 1.15f * y) / kDiscRadius;
            if (std::hypot (x, y) > reach || e < 1.0f)
                continue;

            // Thin out near the disc, gather along a tilted band through the scene.
            const float f = juce::jlimit (0.0f, 1.0f, (e - 1.05f) / 0.7f);
            // Signed distance from a line tilted by 0.32 radians that passes about 126 above the
            // centre.
            const float across = y * std::cos (0.32f) - x * std::sin (0.32f) + 120.0f;
            // A bell curve over that distance: 1 on the line, about 0.37 at 130 away, since 130
            // squared is 16900.
            const float band = std::exp (-(across * across) / 16900.0f);
            // The chance of keeping a point. Far from the disc it is 1 on the band and near 0.35
            // off it; up to e = 1.05 it is 0.06 on the band and about 0.02 off it.
            if (u() > (0.94f * f * f + 0.06f) * (0.65f * band + 0.35f))
                continue;

            Star star;
            star.layer = layer;
            star.radius = std::hypot (x, y);
            star.angle = std::atan2 (y, x);
            star.size = (0.8f + 0.4f * u()) * sizes[layer];
            star.brightness = (u() + 0.5f) * brightnesses[layer];
            star.phase = kTwoPi * u();
            star.rate = 0.8f + 2.4f * u();
            star.random = u();
            stars.push_back (star);
            ++accepted;
        }
    }
}

float Hero::value (const juce::RangedAudioParameter* parameter) const
{
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// Unlike value(), which stays in 0..1, this returns the parameter's own units.
float Hero::plain (const juce::RangedAudioParameter* parameter) const
{
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

bool Hero::switchOn (const juce::RangedAudioParameter* parameter) const
{
    return value (parameter) >= 0.5f;
}

// One complete host gesture for a single change. A value that is already set is skipped, so the
// host sees no empty gesture. Moon drags don't come through here, because their gesture stays open
// from mouseDown to mouseUp.
void Hero::writeGesture (juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter == nullptr || std::abs (parameter->getValue() - normalised) < 1.0e-6f)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void Hero::toggleSwitch (juce::RangedAudioParameter* parameter)
{
    writeGesture (parameter, value (parameter) < 0.5f ? 1.0f : 0.0f);
}

int Hero::steppedIndex (const juce::String& parameterId) const
{
    return steppedIndexOf (processor.parameters.getParameter (parameterId));
}

// Turns the normalised value into a whole step: on a range of 0 to 4 in steps of 1, 0.5 gives 2. A
// null parameter counts as step 0.
int Hero::steppedIndexOf (const juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return 0;
    const auto& range = parameter->getNormalisableRange();
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
    return juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
}

// Uses the normalised position, not the plain value, so 0.256 reads "26%" whatever the parameter's
// range.
juce::String Hero::percentText (const juce::String& parameterId) const
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    return juce::String (juce::roundToInt (value (parameter) * 100.0f)) + "%";
}

// The order matters: the snapshot is read first and faded for silence next, then the scope is
// smoothed from it, and the simulation and the strip get the result. The repaint comes last.
void Hero::update (float dt)
{
    snapshot = processor.readSnapshot();
    keyState = readKeyState (processor, snapshot);

    const float b = easeFactor (dt, 0.12f);
    // The same two conditions make noteCellAt refuse hits, so the ring doesn't light up where it
    // can't be clicked.
    const bool ringLive = ! pedal && ! keyState.chords;
    ringHoverEase += ((ringHovered && ringLive ? 1.0f : 0.0f) - ringHoverEase) * b;
    for (int k = 0; k < 12; ++k)
    {
        auto& hover = cellHoverEase[(size_t) k];
        hover += ((k == hoveredCell && ringLive ? 1.0f : 0.0f) - hover) * b;
        auto& click = cellClickEase[(size_t) k];
        // The clicked cell holds full strength until the pointer moves to another cell and
        // updateRingHover clears clickedCell. After that the mark fades.
        click = k == clickedCell ? 1.0f : click - click * b;
    }

    outLevel = processor.outputLevel.load();
    inLevel = processor.inputLevel.load();
    bypassed = switchOn (bypassParameter);

    // The exponential form makes the speed independent of the frame rate: about 63 % of the way
    // after 0.25 s.
    bypassVeil += ((bypassed ? 1.0f : 0.0f) - bypassVeil) * (1.0f - std::exp (-4.0f * dt));
    bypassedSeconds = bypassed ? bypassedSeconds + dt : 0.0f;

    applySilenceFade();

    for (auto& hold : peakHold)
    {
        hold.age += dt;
        // A peak stands for 1.5 s and then sinks by 0.5 per second, so a level of 1.0 needs two
        // more seconds to reach zero.
        if (hold.age > 1.5f)
            hold.level = juce::jmax (0.0f, hold.level - 0.5f * dt);
    }

    const bool freezeOn = switchOn (freezeParameter);
    // The wave starts on the change from off to on. A freeze switched on from the disc spreads
    // from the click; one from the bottom row or the host spreads from the centre.
    if (freezeOn && ! frozen)
    {
        waveTime = 0.0f;
        waveOrigin = clickPointSet ? clickPoint : juce::Point<float> (kCentreX, kCentreY);
    }
    frozen = freezeOn;
    // Cleared each frame, so a freeze switched on later from elsewhere can't pick up an old click.
    clickPointSet = false;
    waveTime += dt;

    // Moons can move under a resting pointer, so hover is tested again each frame. During a press
    // it stays on the pressed moon.
    if (pressedMoon < 0)
        refreshHover();

    // The engine's reverb decay for these settings, shaped by the tail choice as the engine shapes it.
    const float bloom = plain (bloomParameter);
    const float massiveValue = plain (massiveParameter);
    // Bloom 0.5 with massive 0 gives 4 + 2 = 6 s. Tail choice 0 then makes it 2.4 s, with a floor
    // of 1.2 s; choice 2 ignores both settings and choice 1 leaves the 6 s as they are.
    tailSeconds = 16.0f * bloom * bloom + 2.0f + 8.0f * juce::jlimit (0.0f, 1.0f, massiveValue);
    const int tail = juce::roundToInt (plain (tailParameter));
    if (tail == 0)
        tailSeconds = juce::jmax (0.4f * tailSeconds, 1.2f);
    else if (tail == 2)
        tailSeconds = 40.0f;

    VaelSimulation::FrameInput input;
    input.snapshot = snapshot;
    input.glitter = plain (glitterParameter);
    input.swirl = plain (swirlParameter);
    input.bloom = bloom;
    input.mix = plain (mixParameter);
    input.massive = massiveValue;
    // Must run before the copies below, since it fills scopeRows, swell and scopePeak for this
    // frame.
    smoothScope (dt, massiveValue);
    for (size_t row = 0; row < input.scopeRows.size(); ++row)
        std::copy (std::begin (scopeRows[row]), std::end (scopeRows[row]), input.scopeRows[row].begin());
    input.swell = swell;
    input.scopePeak = scopePeak;
    input.frozen = frozen;
    if (isMouseOver())
    {
        // The simulation takes the pointer relative to the disc centre, the same origin that
        // moonGeometry answers in.
        const auto mouse = getMouseXYRelative().toFloat();
        input.pointerX = mouse.x - kCentreX;
        input.pointerY = mouse.y - kCentreY;
        input.pointerValid = true;
    }
    simulation.step (dt, input);

    sampleStrip.setVeil (veilColour());
    sampleStrip.update (&snapshot);

    if (grainsPanel.isVisible())
    {
        if (snapshot.sampleLoaded)
        {
            // The knobs' enabled state follows live values.
            for (int i = 0; i < grainsPanel.getNumKnobs(); ++i)
                grainsPanel.getKnob (i).repaint();
        }
        else
        {
            // The sound was unloaded while its panel was open. The strip is repainted because its
            // isGrainsOpen callback now answers differently.
            grainsPanel.setVisible (false);
            sampleStrip.repaint();
        }
    }

    // The louder of output and input counts, and a level of 0.625 already gives full activity.
    const float a = juce::jlimit (0.0f, 1.0f, 1.6f * juce::jmax (outLevel, snapshot.inputLevel));
    activity += (a - activity) * easeFactor (dt, a > activity ? 0.3f : 2.5f);
    twinkle += (snapshot.inputHighBand - twinkle) * b;

    for (auto& star : stars)
    {
        // A slow drift, counter-clockwise on screen as y points down: one turn takes about nine
        // and a half minutes.
        star.angle -= 0.011f * dt;
        // The two far layers twinkle at half their rate. The near ones speed up with the input's
        // high band, to four times their rate at a twinkle of 1.
        star.phase += dt * star.rate * (star.layer < 2 ? 0.5f : 1.0f + 3.0f * twinkle);
    }

    repaint();
}

// Lets the picture die away when the processor is bypassed or its audio blocks stop coming. It
// scales values that update() has just read afresh, so the factor doesn't compound from frame to
// frame.
void Hero::applySilenceFade()
{
    auto secondsSinceBlock = [this] {
        return (juce::Time::getMillisecondCounterHiRes() - processor.lastBlockTime.load()) / 1000.0;
    };
    // Whichever silence has lasted longer sets the fade.
    const double t = juce::jmax ((double) bypassedSeconds, secondsSinceBlock());
    if (t <= 0.15)
        return;

    // Starts at 1 after 0.15 s, so nothing jumps, and falls to about 0.37 at 1.35 s.
    const double f = std::exp (-(t - 0.15) / 1.2);
    // The meters fade just when blocks have stopped. In bypass with blocks still running they keep
    // showing the live levels.
    const double g = secondsSinceBlock() > 0.15 ? f : 1.0;
    snapshot.inputLevel = 0.0f;
    snapshot.detectedNote = -1.0f;
    snapshot.strongestDegree = -1;
    const auto fade = (float) f;
    for (auto& glow : snapshot.glow)
        glow *= fade;
    snapshot.echoLevel *= fade;
    snapshot.shimmerLevel *= fade;
    snapshot.deepLevel *= fade;
    snapshot.ghostLevel *= fade;
    for (auto& point : snapshot.scope)
        point *= fade;
    inLevel *= (float) g;
    outLevel *= (float) g;
}

void Hero::smoothScope (float dt, float massiveValue)
{
    constexpr int n = UiSnapshot::kScopePoints;
    massive = massiveValue;
    // Nothing happens up to massive 0.45; 0.725 gives 0.5 and 1.0 gives 1. The bypass veil then
    // scales the swell back down.
    const float x = juce::jlimit (0.0f, 1.0f, (massiveValue - 0.45f) / 0.55f);
    swell += (smoothstep (x) * (1.0f - bypassVeil) - swell) * easeFactor (dt, 0.3f);

    float p = 0.0f;
    for (auto point : snapshot.scope)
        p = juce::jmax (p, std::abs (point));
    // The trace is divided by this running peak, so quiet sound still draws a visible shape. The
    // floor of 0.03 keeps silence from being blown up or divided by zero.
    scopeNorm += (juce::jmax (0.03f, p) - scopeNorm) * 0.1f;
    // Full at a peak of one third; it rises faster than it falls.
    scopePeak += (juce::jmin (3.0f * p, 1.0f) - scopePeak) * (p > scopePeak ? 0.4f : 0.08f);

    // The last 8 % of the trace fade into its first point, so the loop closes.
    float s[n];
    for (int i = 0; i < n; ++i)
    {
        const float position = (float) i / (float) n;
        // Zero up to 92 % of the trace, 0.5 at 96 % and close to 1 at the last point.
        const float w = position > 0.92f ? (position - 0.92f) / 0.08f : 0.0f;
        s[i] = ((1.0f - w) * snapshot.scope[(size_t) i] + w * snapshot.scope[0]) / scopeNorm;
    }
    // Wraps around the closed loop, so the smoothing below can reach two points past either end.
    auto at = [&s] (int i) { return s[(i + n) % n]; };
    for (int i = 0; i < n; ++i)
    {
        // The five weights add up to 1, so smoothing leaves the overall level alone.
        const float smoothed = 0.36f * s[i] + 0.22f * (at (i - 1) + at (i + 1)) + 0.1f * (at (i - 2) + at (i + 2));
        scopeRows[0][i] += (smoothed - scopeRows[0][i]) * 0.3f;
    }

    if (++scopeFrame % 4 == 0)
    {
        // Every fourth call the rows move back by one. Row 2 has to take row 1's old content
        // before row 1 is overwritten.
        std::memcpy (scopeRows[2], scopeRows[1], sizeof (scopeRows[1]));
        std::memcpy (scopeRows[1], scopeRows[0], sizeof (scopeRows[0]));
    }
}

// Finds the moon under the point, or -1. Almost invisible moons are skipped, and where several
// overlap the one with the greatest depth value wins.
int Hero::moonAt (juce::Point<float> point) const
{
    int best = -1;
    float bestDepth = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const auto moon = simulation.moonGeometry (i, 0.0f);
        if (moon.weight < 0.02f)
            continue;
        const juce::Point<float> centre (kCentreX + moon.x, kCentreY + moon.y);
        // Small moons get a target of at least 22: a radius of 10 would give 12.5 and is raised,
        // while a radius of 20 gives 25.
        if (point.getDistanceFrom (centre) > juce::jmax (22.0f, 1.25f * moon.radius))
            continue;
        if (best < 0 || moon.depth > bestDepth)
        {
            best = i;
            bestDepth = moon.depth;
        }
    }
    return best;
}

// A hovered moon takes precedence over the note cells, so the answer depends on hoveredMoon being
// up to date.
int Hero::noteCellAt (juce::Point<float> point) const
{
    if (pedal || keyState.chords || hoveredMoon >= 0)
        return -1;
    for (int k = 0; k < 12; ++k)
        if (point.getDistanceFrom (noteCellCentre (k)) <= kNoteCellHit)
            return k;
    return -1;
}

void Hero::updateRingHover (juce::Point<float> point)
{
    const auto distance = point.getDistanceFrom ({ kCentreX, kCentreY });
    ringHovered = distance > 168.0f && distance < 243.0f;
    const int cell = noteCellAt (point);
    if (cell != hoveredCell)
    {
        hoveredCell = cell;
        if (cell != clickedCell)
            clickedCell = -1;
    }
}

void Hero::setHoveredMoon (int moon)
{
    // refreshHover calls this each frame, so an unchanged moon must not cause another store and
    // repaint.
    if (moon == hoveredMoon)
        return;
    hoveredMoon = moon;
    processor.hoveredMoon.exchange (moon);
    repaint();
}

void Hero::refreshHover()
{
    setHoveredMoon (isMouseOver() ? moonAt (getMouseXYRelative().toFloat()) : -1);
}

void Hero::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.position;
    // Has to come before updateRingHover, which asks noteCellAt and so reads hoveredMoon.
    setHoveredMoon (moonAt (position));
    updateRingHover (position);

    const auto top = rowTop();
    const bool onRow = position.x >= kRowX && position.x < kRowX + kRowCellWidth * kRowCells && position.y >= top
                       && position.y < top + kRowHeight;
    const bool onDisc = position.getDistanceFrom ({ kCentreX, kCentreY }) <= kDiscRadius;
    const bool onCell = noteCellAt (position) >= 0;
    setMouseCursor (hoveredMoon >= 0 || onDisc || onRow || onCell ? juce::MouseCursor::PointingHandCursor
                                                                   : juce::MouseCursor::NormalCursor);
}

void Hero::mouseExit (const juce::MouseEvent&)
{
    if (pressedMoon < 0)
        setHoveredMoon (-1);
    // A point far outside the ring clears both the ring hover and the hovered cell.
    updateRingHover ({ -1000.0f, -1000.0f });
}

// Pressing a moon opens a host gesture that stays open through the drag; mouseUp closes it, even
// if nothing moved.
void Hero::mouseDown (const juce::MouseEvent& e)
{
    pressedMoon = moonAt (e.position);
    dragging = false;
    if (pressedMoon < 0)
        return;
    auto* amount = moonAmounts[(size_t) pressedMoon];
    dragStartValue = value (amount);
    if (amount != nullptr)
        amount->beginChangeGesture();
    setHoveredMoon (pressedMoon);
}

void Hero::mouseDrag (const juce::MouseEvent& e)
{
    // Movement under 3 pixels still counts as a click, which mouseUp turns into a selection.
    if (pressedMoon < 0 || e.getDistanceFromDragStart() < 3)
        return;
    dragging = true;
    const float pixelsPerRange = e.mods.isShiftDown() ? 1000.0f : 200.0f;
    const auto offset = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    auto* amount = moonAmounts[(size_t) pressedMoon];
    // Dragging up raises the value: from 0.5, 40 pixels up gives 0.7, or 0.54 with shift. Working
    // from the start value keeps rounding and clamping from adding up over the drag.
    const auto target = juce::jlimit (0.0f, 1.0f, dragStartValue - offset / pixelsPerRange);
    if (amount != nullptr && std::abs (amount->getValue() - target) >= 1.0e-6f)
        amount->setValueNotifyingHost (target);
}

// Tries the targets in order: the pressed moon, a note cell, the bottom row, then the disc. Each
// handled hit returns, so one click has one effect.
void Hero::mouseUp (const juce::MouseEvent& e)
{
    if (pressedMoon >= 0)
    {
        const int moon = pressedMoon;
        if (auto* amount = moonAmounts[(size_t) moon])
            amount->endChangeGesture();
        if (! dragging && onMoonSelected)
            onMoonSelected (moon);
        pressedMoon = -1;
        setHoveredMoon (moonAt (e.position));
        return;
    }

    if (e.mouseWasDraggedSinceMouseDown())
        return;

    const auto position = e.position;
    if (const int cell = noteCellAt (position); cell >= 0)
    {
        noteClick (cell);
        return;
    }

    const auto top = rowTop();
    if (position.y >= top && position.y < top + kRowHeight && position.x >= kRowX
        && position.x < kRowX + kRowCellWidth * kRowCells)
    {
        // x = 500 gives 156 / 116 = 1.34, so cell 1. The clamp guards the index against rounding
        // at the right edge.
        const int cell = juce::jlimit (0, kRowCells - 1, (int) ((position.x - kRowX) / kRowCellWidth));
        toggleSwitch (rowSwitches[(size_t) cell]);
        if (cell < 4 && onMoonSelected)
            onMoonSelected (cell);
        return;
    }

    // The second click of a double click is ignored, otherwise it would undo the freeze that the
    // first one switched on.
    if (e.getNumberOfClicks() == 1 && position.getDistanceFrom ({ kCentreX, kCentreY }) <= kDiscRadius)
    {
        // The point matters just for switching on. It is stored before the toggle so that update()
        // finds it when it sees the change.
        if (! switchOn (freezeParameter))
        {
            clickPoint = position;
            clickPointSet = true;
        }
        toggleSwitch (freezeParameter);
    }
}

// Resets the moon's amount to its default. JUCE calls this after mouseUp, so the gesture from
// mouseDown has already ended.
void Hero::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int moon = moonAt (e.position);
    if (moon < 0)
        return;
    if (auto* amount = moonAmounts[(size_t) moon])
        writeGesture (amount, amount->getDefaultValue());
}

// Switches one note in or out of the key's set. Sets are bit masks counted in semitones above the
// root, so they don't depend on the pitch class of the root.
void Hero::noteClick (int cell)
{
    const int root = keyState.root;
    const int scale = keyState.scale;
    if (switchOn (keyAutoParameter))
    {
        // With automatic key and nothing found yet there is no root to count from, so the click
        // does nothing.
        if (! snapshot.keyKnown)
            return;
        // The key the finder found becomes the manual key, so that the picks have a key to belong to.
        writeGesture (keyAutoParameter, 0.0f);
        for (auto [id, plainValue] : { std::pair { "keyRoot", root }, std::pair { "keyScale", scale } })
        {
            auto* parameter = processor.parameters.getParameter (id);
            if (parameter == nullptr)
                continue;
            const auto& range = parameter->getNormalisableRange();
            writeGesture (parameter, range.convertTo0to1 (range.snapToLegalValue ((float) plainValue)));
        }
    }

    const auto notes = ScaleTable::notes (scale);
    int scaleBits = 0;
    for (int i = 0; i < notes.count; ++i)
        scaleBits |= 1 << notes.notes[(size_t) i];
    // -1 means there are no picks of its own for this scale, so editing starts from the scale's
    // notes.
    int current = processor.customScaleMask (scale);
    if (current == -1)
        current = scaleBits;
    // Adding 12 keeps the remainder positive: cell 0 with root 9 gives 3, so bit 3.
    const int clicked = 1 << ((cell - root + 12) % 12);
    if (current == clicked)
        return; // the last lit note stays lit

    // The exclusive or flips the clicked note. If that brings back exactly the scale's notes, -1
    // is stored instead of an equal mask.
    const int next = current ^ clicked;
    writeNotePicks (processor, next == scaleBits ? -1 : next, scale);
    clickedCell = cell;
}

void Hero::showGrainsPanel (bool show)
{
    grainsPanel.setVisible (show);
    if (show)
        grainsPanel.toFront (false);
    repaint();
}

void Hero::toggleGrainsPanel()
{
    showGrainsPanel (! grainsPanel.isVisible());
}

bool Hero::isGrainsPanelOpen() const
{
    return grainsPanel.isVisible();
}

void Hero::closeGrainsPanel()
{
    grainsPanel.setVisible (false);
    repaint();
}

void Hero::resized()
{
    const auto top = juce::roundToInt (rowTop());
    // Uses the same row geometry as the hit tests in mouseMove and mouseUp, so labels and
    // clickable cells stay aligned.
    for (int i = 0; i < kRowCells; ++i)
        bottomRowHelpAreas[(size_t) i].setBounds (juce::roundToInt (kRowX + kRowCellWidth * (float) i), top,
                                                  (int) kRowCellWidth, (int) kRowHeight);
    for (int k = 0; k < 12; ++k)
    {
        const auto centre = noteCellCentre (k);
        noteHelpAreas[(size_t) k].setBounds (juce::roundToInt (centre.x - 12.0f), juce::roundToInt (centre.y - 12.0f),
                                             24, 24);
    }
    // The strip must be placed before the panel, which takes its position from it: the panel spans
    // 150 to 346 in y and ends 6 above the strip.
    sampleStrip.setBounds (98, 352, 290, 100);
    grainsPanel.setBounds (sampleStrip.getX() - 4, sampleStrip.getY() - 202, 290, 196);
}
} // namespace VaelUI
