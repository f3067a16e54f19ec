// The vael simulation: determinism, silence, the still frozen pad, scale changes and the moons' paths.
#include "AllocationCounter.h"
#include "SamePixels.h"
#include "VaelFrames.h"
#include "editor/controls/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace testing_support;
using VaelUI::VaelSimulation;

namespace
{
// Every moving value of the model, in a fixed order, for bit-exact comparison.
std::vector<float> fingerprint (const VaelSimulation& s)
{
    // The two list lengths go in as numbers ahead of the list entries, so models that hold
    // different amounts of particles or plumes already differ here. Positions in the vector carry
    // the meaning, so a value added later must be added for both sides through this one function.
    std::vector<float> v { s.bodyR, s.bodyG, s.bodyB, s.activity, s.glowLevel, s.slowGlow, s.peak, s.motion, s.rotation,
                           s.echoAmount, s.echoLevel, s.echoScale, (float) s.particles.size(), (float) s.plumes.size() };
    for (const auto& p : s.particles)
        v.insert (v.end(), { p.x, p.y, p.depth, p.radius, p.angle, p.age, p.life, p.sizeFactor, (float) p.degree });
    for (const auto& p : s.plumes)
        v.insert (v.end(), { p.x, p.y, p.vx, p.vy, p.size, p.colour.r, p.colour.g, p.colour.b });
    // Each mote list is preceded by its own length. Without it, two motes in one list and one in
    // the next could not be told from one and two, since both add up to the same number of floats.
    const auto addMotes = [&v] (const std::vector<VaelSimulation::Mote>& motes)
    {
        v.push_back ((float) motes.size());
        for (const auto& m : motes)
            v.insert (v.end(), { m.appearProgress, m.angle, m.startRadius, m.circlingRadius, m.age, (float) m.degree });
    };
    addMotes (s.echoMotes);
    for (const auto& system : s.moonSystems)
        addMotes (system.motes);
    for (const auto& w : s.wisps)
        v.insert (v.end(), { w.angle, w.brightness, w.pull, w.hover });
    return v;
}

// Compares the stored bytes, not the values: 0.0f and -0.0f count as different, and two NaNs with
// the same bits as equal. The size test comes first and short-circuits, so memcmp never reads past
// the shorter vector.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// A silent frame with the freeze switched on. The time passed in doubles as the echo phase, so a
// caller that hands over a growing time keeps the echo moon's phase moving while the pad is
// frozen.
VaelSimulation::FrameInput frozenFrame (float seconds, bool playing)
{
    auto frame = silentFrame();
    frame.frozen = true;
    frame.snapshot.playMode = playing;
    frame.snapshot.echoPhase = seconds;
    return frame;
}
} // namespace

TEST (VaelSimulation, TwoFreshRunsOnTheSameTicksAgreeBitForBit)
{
    auto a = std::make_unique<VaelSimulation>();
    auto b = std::make_unique<VaelSimulation>();
    // The scene takes both models through three states. With t = (tick + 1) * 0.033, ticks 0 to
    // 120 are loud (the last at 3.993 s), ticks 121 to 180 are frozen without playing, and from
    // tick 181 (6.006 s) the frozen pad plays.
    const auto scene = [] (float t) { return t < 4.0f ? loudFrame (t, 0.8f) : frozenFrame (t, t > 6.0f); };
    for (int tick = 0; tick < 240; ++tick)
    {
        const auto t = (float) (tick + 1) * 0.033f;
        a->step (0.033f, scene (t));
        b->step (0.033f, scene (t));
        // Renders on ticks 39, 79 and so on up to 239, six times in all. Both models render on the
        // same ticks, so whatever rendering leaves behind in the state is left behind in both.
        if (tick % 40 == 39)
        {
            a->render (1.0f);
            b->render (1.0f);
            for (size_t g = 0; g < a->grids.size(); ++g)
                EXPECT_TRUE (samePixels (a->grids[g].getImage(), b->grids[g].getImage())) << "grid " << g << " tick " << tick;
        }
    }
    // Two empty models would agree trivially, so the final comparison counts only if particles and
    // echo motes exist by then.
    EXPECT_FALSE (a->particles.empty());
    EXPECT_FALSE (a->echoMotes.empty());
    EXPECT_TRUE (sameBits (fingerprint (*a), fingerprint (*b)));
}

TEST (VaelSimulation, SilenceSpawnsNothingAndTheMotionDies)
{
    VaelSimulation fresh;
    runTicks (fresh, 200, [] (float) { return silentFrame(); });
    EXPECT_TRUE (fresh.particles.empty());
    EXPECT_TRUE (fresh.plumes.empty());
    EXPECT_TRUE (fresh.echoMotes.empty());
    for (const auto& system : fresh.moonSystems)
        EXPECT_TRUE (system.motes.empty());

    // After sound, silence: no new note particles, the old ones live out their life, the turning slows.
    VaelSimulation s;
    runTicks (s, 60, [] (float t) { return loudFrame (t); });
    // The decline below needs something to decline from; with no particles at the start the loop
    // would prove nothing.
    ASSERT_GT (s.particles.size(), 8u);
    auto previous = s.particles.size();
    const auto rateWhileLoud = s.angularRate;
    // 1200 ticks of 0.033 s are 39.6 s of silence. The count is compared with that of the tick
    // before, not with the starting count, so a rise in the middle of the decline fails too.
    for (int tick = 0; tick < 1200; ++tick)
    {
        s.step (0.033f, silentFrame());
        ASSERT_LE (s.particles.size(), previous) << "tick " << tick;
        previous = s.particles.size();
    }
    EXPECT_TRUE (s.particles.empty());
    EXPECT_LT (s.motion, 0.01f);
    // Measured against the rate reached while loud, so the check holds whatever speed the sound
    // produced: at most one hundredth of it may be left.
    EXPECT_LT (s.angularRate, 0.01f * rateWhileLoud);
}

TEST (VaelSimulation, FrozenAndNotPlayingNothingDiesAndTheGlowHolds)
{
    struct Case
    {
        const char* name;
        float levelBefore;
        float expectedFrozenLevel;
    };
    // The two cases sit at the ends of the level range: a level of 0 before the freeze must be
    // held as 0.3, and a level of 1 as 0.7.
    for (const auto& c : { Case { "after silence", 0.0f, 0.3f }, Case { "after a loud note", 1.0f, 0.7f } })
    {
        VaelSimulation s;
        runTicks (s, 90, [&c] (float t)
        {
            auto frame = loudFrame (t);
            frame.snapshot.inputLevel = c.levelBefore;
            // The exact comparison works because levelBefore is the literal from the table, never
            // a computed value. Clearing the glow as well removes the degrees that loudFrame
            // lights, which a zero input level alone would leave lit.
            if (c.levelBefore == 0.0f)
                frame.snapshot.glow = {};
            return frame;
        });
        const auto particlesBefore = s.particles.size();

        for (int tick = 0; tick < 900; ++tick) // half a minute, longer than any life
        {
            s.step (0.033f, frozenFrame ((float) s.time, false));
            // During the freeze the count may not drop on a single tick; the equality after the
            // loop adds that it has not grown either.
            ASSERT_GE (s.particles.size(), particlesBefore) << c.name;
            ASSERT_EQ (s.pull, 0.0f) << c.name;
        }
        EXPECT_EQ (s.particles.size(), particlesBefore) << c.name;
        EXPECT_FLOAT_EQ (s.frozenLevel, c.expectedFrozenLevel) << c.name;
        EXPECT_GE (s.glowLevel, 0.3f - 1.0e-4f) << c.name;
        EXPECT_LE (s.glowLevel, 0.7f + 1.0e-4f) << c.name;
        // The glow level is compared with a tolerance, unlike frozenLevel, because it has to
        // arrive at the held level and stay there rather than be set to it exactly.
        EXPECT_NEAR (s.glowLevel, c.expectedFrozenLevel, 1.0e-3f) << c.name;
        // Frozen plumes are icy.
        ASSERT_FALSE (s.plumes.empty()) << c.name;
        EXPECT_EQ (s.plumes.back().colour.b, 255.0f) << c.name;
        EXPECT_EQ (s.plumes.back().colour.r, 190.0f) << c.name;
    }
}

TEST (VaelSimulation, AFrozenPadThatPlaysSpawnsOnItsGlowingDegrees)
{
    VaelSimulation s;
    runTicks (s, 90, [] (float t)
    {
        auto frame = frozenFrame (t, true);
        frame.snapshot.scaleNotes = ScaleTable::notes (1);
        // Degree 4 is the one degree this test lights, so a particle with another degree would
        // have been picked without regard to the glow.
        frame.snapshot.glow[4] = 0.9f;
        return frame;
    });
    // The loop below passes on an empty list, so particles have to exist first.
    ASSERT_FALSE (s.particles.empty());
    for (const auto& p : s.particles)
        EXPECT_EQ (p.degree, 4);
    EXPECT_EQ (s.noteIndex, 4);
    // The counterpart of the frozen pad that is not playing, where the pull must be exactly 0 on
    // each tick.
    EXPECT_GT (s.pull, 0.0f);
}

TEST (VaelSimulation, AShorterScaleLimitsEveryDegree)
{
    VaelSimulation s;
    runTicks (s, 60, [] (float t)
    {
        auto frame = loudFrame (t);
        frame.snapshot.scaleNotes = ScaleTable::notes (0);
        frame.snapshot.glow = {};
        // Degree 11 is the last of a twelve-note scale, which makes it an index that the five-note
        // scale further down does not have.
        frame.snapshot.glow[11] = 1.0f;
        frame.snapshot.strongestDegree = 11;
        return frame;
    });
    ASSERT_FALSE (s.particles.empty());
    EXPECT_EQ (s.noteIndex, 11);
    EXPECT_EQ (s.particles.front().degree, 11);

    auto pentatonic = loudFrame ((float) s.time);
    pentatonic.snapshot.scaleNotes = ScaleTable::notes (6);
    // No strongest degree and no glow: the frame offers no new note. The index can therefore reach
    // 4 only by the old 11 being brought down to the last degree of the shorter scale, and a
    // single step has to do it.
    pentatonic.snapshot.strongestDegree = -1;
    pentatonic.snapshot.glow = {};
    s.step (0.033f, pentatonic);
    EXPECT_EQ (s.noteIndex, 4);
    // The particles born under the long scale are still alive and carried degree 11, so they must
    // be limited as well, not just the current note.
    for (const auto& p : s.particles)
        EXPECT_LE (p.degree, 4);
    s.render (1.0f); // and the renderer copes with what it finds
}

TEST (VaelSimulation, ATickOfNoTimeSpawnsAndMovesNothing)
{
    VaelSimulation s;
    runTicks (s, 45, [] (float t) { return loudFrame (t); });
    const auto before = fingerprint (s);
    // A copy, so the step is not handed the model's own field. With the input repeated unchanged,
    // the zero time is all that sets this step apart from the one before.
    const auto lastInput = s.input;
    s.step (0.0f, lastInput);
    const auto after = fingerprint (s);
    // Fatal on purpose of the loop below, which indexes both vectors by the length of the first.
    ASSERT_EQ (before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (before[i], after[i]) << "entry " << i;
}

TEST (VaelSimulation, NoteParticlesFlyInFromTheirNoteOnTheRingInTheirIntervalsColour)
{
    struct Case
    {
        int root, scale, degree;
        float degrees; // the note's place on the ring: C at twelve o'clock, clockwise
    };
    // The place on the ring is (root + interval) modulo 12, times 30 degrees. For the third case A
    // is 9 and its minor third adds 3, giving 12, which wraps to 0; for the last, 2 + 11 = 13
    // wraps to 1, so 30 degrees.
    const Case cases[] = {
        { 0, 1, 0, 0.0f }, // C
        { 0, 1, 2, 120.0f }, // E
        { 9, 2, 2, 0.0f }, // C, the minor third of A
        { 2, 0, 11, 30.0f }, // C sharp, a semitone under D
    };
    for (const auto& c : cases)
    {
        // A new model for each case, stepped once, so the particles checked were all born from
        // this note.
        VaelSimulation s;
        auto frame = loudFrame (0.033f);
        frame.snapshot.root = c.root;
        frame.snapshot.scaleNotes = ScaleTable::notes (c.scale);
        frame.snapshot.strongestDegree = c.degree;
        s.step (0.033f, frame);
        ASSERT_FALSE (s.particles.empty()) << c.degree;

        const auto theta = juce::degreesToRadians (c.degrees);
        // The interval above the root, not the pitch class. The C over A is therefore expected in
        // the colour of interval 3, although it starts at the same place as the C over C, which
        // has interval 0.
        const auto interval = frame.snapshot.scaleNotes.notes[(size_t) c.degree];
        for (const auto& p : s.particles)
        {
            // The angle runs clockwise from twelve o'clock with y growing downward, hence sine for
            // x and minus cosine for y. E at 120 degrees gives about (179.3, 103.5), to the lower
            // right.
            EXPECT_NEAR (p.startX, 207.0f * std::sin (theta), 2.1f) << c.degrees;
            EXPECT_NEAR (p.startY, -207.0f * std::cos (theta), 2.1f) << c.degrees;
            // The flight ends nearer the centre than the ring's 207, so the particles travel
            // inward. Just the distance is checked, as the end angle is left open.
            EXPECT_NEAR (std::hypot (p.endX, p.endY), 176.4f, 6.5f) << c.degrees;
            EXPECT_TRUE (p.entering);
            const auto colour = s.degreeColour (p.degree);
            const auto expected = VaelUI::pitchClassColour (interval);
            EXPECT_EQ (juce::Colour ((juce::uint8) colour.r, (juce::uint8) colour.g, (juce::uint8) colour.b), expected);
        }
    }
}

TEST (VaelSimulation, WispsLeanTowardThePointerAndLetGoWhenItLeaves)
{
    VaelSimulation s;
    runTicks (s, 30, [] (float) { return silentFrame(); });
    // Taken once, after the warm-up: the pointer then rests at a fixed place 0.3 radians ahead of
    // where the first wisp was.
    const auto target = s.wisps[0].angle + 0.3f;
    const auto pointedAt = [target] (float)
    {
        auto frame = silentFrame();
        frame.pointerValid = true;
        frame.pointerX = 120.0f * std::cos (target);
        frame.pointerY = 120.0f * std::sin (target);
        return frame;
    };
    runTicks (s, 150, pointedAt);
    EXPECT_GT (s.wisps[0].hover, 0.5f);
    EXPECT_GT (s.wisps[0].pull, 0.05f); // toward the pointer, the larger angle
    EXPECT_LT (s.wisps[4].hover, 0.05f); // the wisp on the far side stays as it is

    runTicks (s, 300, [] (float) { return silentFrame(); });
    EXPECT_LT (s.wisps[0].hover, 0.01f);
    EXPECT_LT (std::abs (s.wisps[0].pull), 0.01f);
}

TEST (VaelSimulation, MoonGeometryFollowsEachPath)
{
    struct Case
    {
        int moon;
        float phase;
        float x, y, radius;
    };
    const Case cases[] = {
        { VaelSimulation::echoMoon, 0.0f, 373.8f, -79.5f, 40.1f },
        { VaelSimulation::echoMoon, juce::MathConstants<float>::halfPi, 14.7f, 69.0f, 44.8f },
        { VaelSimulation::deepMoon, 0.0f, 429.0f, -43.1f, 0.93f * 50.96f },
        { VaelSimulation::ghostMoon, -juce::MathConstants<float>::halfPi, -44.0f, -121.6f, 0.82f * 25.48f },
    };
    for (const auto& c : cases)
    {
        VaelSimulation s;
        // The echo moon's phase is kept apart from those of the other moons. Setting them all lets
        // one table serve each moon.
        s.echoPhase = c.phase;
        for (auto& system : s.moonSystems)
            system.phase = c.phase;
        const auto g = s.moonGeometry (c.moon);
        EXPECT_NEAR (g.x, c.x, 0.05f) << "moon " << c.moon << " phase " << c.phase;
        EXPECT_NEAR (g.y, c.y, 0.05f) << "moon " << c.moon << " phase " << c.phase;
        EXPECT_NEAR (g.radius, c.radius, 0.05f) << "moon " << c.moon << " phase " << c.phase;
        EXPECT_FLOAT_EQ (g.depth, std::sin (c.phase));
        EXPECT_EQ (g.weight, 0.0f); // no amount yet: invisible
        // The offset is taken off the phase.
        const auto shifted = s.moonGeometry (c.moon, 0.5f);
        // The shifted geometry was taken before the phases change. Asking with offset 0.5 at phase
        // p must give the same place as asking without an offset at phase p - 0.5; in the other
        // order the shift would be counted twice.
        s.echoPhase = c.phase - 0.5f;
        for (auto& system : s.moonSystems)
            system.phase = c.phase - 0.5f;
        EXPECT_FLOAT_EQ (shifted.x, s.moonGeometry (c.moon).x);
    }
}

TEST (VaelSimulation, AMoteStartsCirclingWhereItsFlightOutEnds)
{
    // Every mote that has just ended its flight from the vael is drawn on its first circling frame where
    // that flight ended (the moon's rim facing the vael), give or take one tick of circling, never a moon
    // radius off at an angle it has not been given yet.
    VaelSimulation s;
    constexpr float dt = 0.033f;
    int checked = 0;
    for (int tick = 0; tick < 600; ++tick)
    {
        s.step (dt, loudFrame ((float) s.time + dt));
        for (int moon = 0; moon < 4; ++moon)
        {
            const auto geometry = s.moonGeometry (moon);
            // The echo moon's motes have a list of their own, and the other moons sit one index
            // lower in moonSystems. Moon 0 must take the first branch, because (size_t) 0 - 1
            // wraps around to a huge index.
            const auto& motes = moon == VaelSimulation::echoMoon ? s.echoMotes : s.moonSystems[(size_t) moon - 1].motes;
            // Held at 1 or more so that a moon at the centre does not cause a division by zero.
            const auto Q = std::max (std::hypot (geometry.x, geometry.y), 1.0f);
            // Goes back from the moon's centre toward the origin by 0.6 of its radius. A moon at
            // (14.7, 69.0) with radius 44.8 is 70.5 away, so the point lies 26.9 nearer, at about
            // (9.1, 42.7).
            const float rimX = geometry.x - geometry.x / Q * 0.6f * geometry.radius;
            const float rimY = geometry.y - geometry.y / Q * 0.6f * geometry.radius;
            for (const auto& mote : motes)
            {
                // Lets through motes that have finished the flight and are at most one tick old in
                // their circling. The factor 1.001 absorbs float rounding, so an age of exactly
                // one tick is not lost.
                if (mote.appearProgress < 1.0f || mote.age > dt * 1.001f)
                    continue;
                const auto place = s.motePlace (mote, moon, geometry);
                ASSERT_LT (std::hypot (place.x - rimX, place.y - rimY), 0.15f * geometry.radius)
                    << "moon " << moon << " tick " << tick << " age " << mote.age;
                ++checked;
            }
        }
    }
    // The filter above skips most moments of a mote's life, so this proves that enough motes
    // really were measured.
    EXPECT_GT (checked, 100);
}

TEST (VaelSimulation, StepAndRenderAllocateNothingOnceWarm)
{
    VaelSimulation s;
    // The warm-up and the render must come before the scope is opened: they let the containers and
    // images reach their working size, and those allocations are not to be counted.
    runTicks (s, 300, [] (float t) { return loudFrame (t, 0.9f); });
    s.render (1.0f);
    AllocationScope scope;
    for (int tick = 0; tick < 30; ++tick)
    {
        s.step (0.033f, loudFrame ((float) s.time, 0.9f));
        s.render (1.0f);
    }
    EXPECT_EQ (scope.count(), 0u);
}

TEST (VaelSimulation, SharpGridsLaidOnAFrameFallOnItsPixelsAndStillCoverTheirAreas)
{
    struct Case
    {
        float scale;
        juce::Point<float> offset;
    };
    for (const auto& c : { Case { 0.9f, { 0.4f, 0.25f } }, Case { 1.6f, { 0.7f, 0.05f } }, Case { 1.0f, {} } })
    {
        VaelSimulation s;
        runTicks (s, 120, [] (float t) { return loudFrame (t, 0.9f); });
        // A plain render first, to record the area each grid asks for when no frame dictates its
        // position.
        s.render (1.0f);
        std::array<juce::Rectangle<float>, VaelSimulation::numGrids> wanted;
        for (size_t i = 0; i < wanted.size(); ++i)
            wanted[i] = s.grids[i].viewArea (s.grids[i].allCells());

        s.renderOnFrame (c.scale, c.offset);
        std::array<int, VaelSimulation::numGrids> versions {};
        for (int index : { (int) VaelSimulation::sparkGrid, (int) VaelSimulation::frontGrid, (int) VaelSimulation::backGrid })
        {
            const auto& grid = s.grids[(size_t) index];
            EXPECT_EQ (grid.getScale(), c.scale);
            // Cell (0, 0) starts on the frame pixel given for it, and cell steps are pixel steps.
            const auto corner = grid.viewArea ({ 0, 0, 1, 1 });
            const auto at = s.framePosition (index);
            // A view position becomes a frame pixel by scaling and then adding the offset. At
            // scale 1.6 and offset 0.7, frame pixel 10 corresponds to view position (10 - 0.7) /
            // 1.6 = 5.8125.
            EXPECT_NEAR (corner.getX() * c.scale + c.offset.x, (float) at.x, 1.0e-3f) << index << " at " << c.scale;
            EXPECT_NEAR (corner.getY() * c.scale + c.offset.y, (float) at.y, 1.0e-3f) << index << " at " << c.scale;
            EXPECT_NEAR (corner.getWidth() * c.scale, 1.0f, 1.0e-4f);
            // Moved by less than a pixel, never leaving a strip of the area uncovered.
            const auto area = grid.viewArea (grid.allCells());
            EXPECT_TRUE (area.expanded (1.0e-3f).contains (wanted[(size_t) index])) << index << " at " << c.scale;
            // One frame pixel is 1 / scale view units, 0.625 at scale 1.6, so the left edge may
            // move outward by less than that.
            EXPECT_LT (wanted[(size_t) index].getX() - area.getX(), 1.0f / c.scale + 1.0e-3f);
        }
        // The grids that do not follow the frame keep their place.
        for (int index : { (int) VaelSimulation::haloGrid, (int) VaelSimulation::bodyGrid, (int) VaelSimulation::markGrid })
            EXPECT_EQ (s.grids[(size_t) index].viewArea (s.grids[(size_t) index].allCells()), wanted[(size_t) index]);

        // The same frame again configures nothing anew.
        for (size_t i = 0; i < versions.size(); ++i)
            versions[i] = s.grids[i].getVersion();
        // The step changes what the grids show while scale and offset stay the same, so an
        // unchanged version means that new content alone does not reconfigure a grid.
        s.step (0.033f, loudFrame ((float) s.time, 0.9f));
        s.renderOnFrame (c.scale, c.offset);
        for (size_t i = 0; i < versions.size(); ++i)
            EXPECT_EQ (s.grids[i].getVersion(), versions[i]) << i;
    }
}
