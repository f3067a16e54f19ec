// The particle model of the vael view: note particles, wisps, moon motes and plumes, fed by the sound.
#include "VaelSimulation.h"

#include "Easing.h"
#include "editor/controls/Drawing.h"

#include <algorithm>
#include <cmath>

namespace VaelUI
{
namespace
{
// Advances the moving state of the vael view by one tick at a time, as numbers that the view and
// the renderer then read. A call to step stores the frame in input, eases the shared levels from
// it, and only then spawns and moves particles, wisps, motes and plumes, since those read the
// levels just set. The lists share one pattern: entries are added at the end up to a fixed cap,
// and one forward pass ages them, drops the dead and closes the gaps in order. Randomness comes
// from the one seeded generator, so adding, removing or reordering a draw changes everything drawn
// after it.
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Lengths are in view units; most sizes below are written as multiples of this radius, 196.
constexpr float R = VaelSimulation::kDiscRadius;

// Notes fly in from just outside the note ring and land on the disc's rim.
constexpr float kRingRadius = 207.0f;
// 0.9 of the disc radius.
constexpr float kLandingRadius = 176.4f;
constexpr float kJoinSeconds = 0.8f;
// Circling particles lie on an ellipse squashed to 0.52 and turned like the ECHO path.
constexpr float kOrbitSquash = 0.52f, kOrbitCos = 0.978f, kOrbitSin = 0.208f;
// 0.07 of the disc radius; a circling particle that sinks below it gets at most 0.35 seconds more.
constexpr float kTooCloseRadius = 13.72f;

} // namespace

// Indexed by Moon, so the order must match that enum. The first two numbers are the half-axes of
// the ellipse, the next two the cosine and sine of its turn, the last the moon's radius before
// scaling.
const std::array<VaelSimulation::MoonPath, 4> VaelSimulation::moonPaths { {
    { 1.95f * R, 0.36f * R, 0.978f, -0.208f, 0.22f * R },
    { 1.6f * R, 0.5f * R, 0.985f, 0.174f, 0.16f * R },
    { 2.2f * R, 0.26f * R, 0.995f, -0.1f, 0.26f * R },
    { 1.32f * R, 0.66f * R, 0.94f, -0.34f, 0.13f * R },
} };

// Also indexed by Moon. A negative period makes the motes circle the other way. The ECHO entry has
// a period of 0, which advanceMotes must not divide by; its ECHO branch uses a speed of its own.
const std::array<VaelSimulation::MoteStyle, 4> VaelSimulation::moteStyles { {
    { 0.3f, 0.956f, 0.292f, 1.45f, 2.35f, 0.0f, {}, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f },
    { 0.55f, 0.82f, -0.57f, 1.55f, 1.85f, 7.0f, GlowColour::from (Colours::shimmerMote), 0.75f, 0.9f, 0.25f, 1.0f, 1.0f, 1.0f },
    { 0.16f, 0.995f, -0.1f, 1.35f, 2.6f, -20.0f, GlowColour::from (Colours::deepMote), 0.75f, 2.4f, 0.0f, 0.8f, 0.95f, 1.7f },
    { 0.42f, 0.94f, 0.34f, 1.4f, 2.4f, -9.0f, GlowColour::from (Colours::ghostMote), 0.8f, 2.0f, 0.35f, 0.7f, 0.7f, 0.8f },
} };

VaelSimulation::VaelSimulation()
{
    // Holds only until the first step: bodyColourSet is still false, so that step replaces this
    // colour outright instead of easing from it.
    const auto start = GlowColour::from (Colours::vaelBodyStart);
    bodyR = start.r;
    bodyG = start.g;
    bodyB = start.b;

    // Room for every list up front, so that no tick allocates.
    particles.reserve (kMaxParticles);
    plumes.reserve (kMaxPlumes);
    echoMotes.reserve (kMaxEchoMotes);
    // Together with the size checks that step makes before adding, these caps keep the lists
    // within their reserved room; the advance passes only ever shrink them.
    for (auto& system : moonSystems)
        system.motes.reserve (kMaxMoonMotes);

    configureGrids (1.0f, nullptr);

    for (int i = 0; i < kNumWisps; ++i)
    {
        auto& wisp = wisps[(size_t) i];
        wisp.phase = uniform (0.0f, 50.0f);
        wisp.rate1 = uniform (0.05f, 0.11f);
        wisp.rate2 = uniform (0.03f, 0.07f);
        // Three eighths of a turn between neighbours in the list: indices 0 to 7 land on eighths
        // 0, 3, 6, 1, 4, 7, 2, 5, each used once. Low indices light up first in advanceWisps, so
        // the first few lit wisps are spread around the vael instead of bunched on one side.
        wisp.baseAngle = uniform (-0.2f, 0.2f) + (float) ((3 * i) % 8) * kTwoPi / 8.0f;
    }
}

int VaelSimulation::noteCount() const noexcept
{
    // Can be 0, so callers that need an index clamp count - 1 up to 0.
    return juce::jlimit (0, 12, (int) input.snapshot.scaleNotes.count);
}

GlowColour VaelSimulation::degreeColour (int degree) const noexcept
{
    // Bounds the index to the array only; whether the degree lies within the current scale is for
    // the caller to check.
    const auto index = (size_t) juce::jlimit (0, 11, degree);
    return GlowColour::from (pitchClassColour (input.snapshot.scaleNotes.notes[index]));
}

// Takes a point on the moon's ellipse at its phase, turns it by the path's tilt and scales the
// moon by its depth. It reads the eased amount, level and scale, so step must update those before
// it advances the motes.
MoonGeometry VaelSimulation::moonGeometry (int moon, float phaseOffset) const noexcept
{
    moon = juce::jlimit (0, 3, moon);
    const auto& path = moonPaths[(size_t) moon];
    const auto isEcho = moon == echoMoon;
    // Null for ECHO, whose state lives in separate members; hence the isEcho test before each read
    // through it. The other moons sit one place lower in moonSystems than in the enum.
    const auto* system = isEcho ? nullptr : &moonSystems[(size_t) moon - 1];

    const auto phi = (isEcho ? echoPhase : system->phase) - phaseOffset;
    const auto px = path.a * std::cos (phi);
    const auto py = path.b * std::sin (phi);
    const auto s = std::sin (phi);

    MoonGeometry geometry;
    geometry.x = path.cosine * px - path.sine * py;
    geometry.y = path.sine * px + path.cosine * py;
    // Nearer looks larger: the depth factor runs from 0.82 at the far point (s = -1) to 1.04 at
    // the near one (s = 1).
    geometry.radius = ((s * 0.5f + 0.5f) * 0.22f + 0.82f) * path.size * (isEcho ? echoScale : system->scale);
    geometry.depth = s;
    const auto level = isEcho ? echoLevel : system->level;
    const auto amount = isEcho ? echoAmount : system->amount;
    // A silent moon at full amount still weighs 0.3, one at level 1 weighs 0.66, and at amount 0
    // it vanishes.
    geometry.weight = (level * 0.36f + 0.3f) * amount;
    return geometry;
}

GlowColour VaelSimulation::averageNoteColour() const
{
    const auto& snapshot = input.snapshot;
    const auto count = noteCount();
    float sum = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto glow = snapshot.glow[(size_t) i];
        // Cubing lets the strongest notes set the colour: glows of 1 and 0.5 weigh 1 and 0.125.
        const auto w = glow * glow * glow;
        const auto c = degreeColour (i);
        sum += w;
        r += w * c.r;
        g += w * c.g;
        b += w * c.b;
    }

    // With next to no glow the division below would blow up, so the current note's colour stands
    // in, drawn toward grey: a channel of 0 becomes 56 and one of 255 becomes 209.
    if (sum < 1.0e-6f)
    {
        const auto c = degreeColour (noteIndex);
        return { 0.6f * c.r + 56.0f, 0.6f * c.g + 56.0f, 0.6f * c.b + 56.0f };
    }

    const juce::Colour mean ((uint8_t) (r / sum), (uint8_t) (g / sum), (uint8_t) (b / sum));
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    mean.getHSB (hue, saturation, brightness);
    // Averaging different hues dulls them, so saturation is raised again: 0.4 becomes 0.7, and
    // from 0.6 upward it is full.
    return GlowColour::from (juce::Colour::fromHSV (hue, std::min (1.0f, 1.5f * saturation + 0.1f), brightness, 1.0f));
}

// Draws a degree with a chance in proportion to its glow. With glows 0.2, 0.6, 0.2 and u = 0.5,
// the first leaves 0.3 and the second takes it below zero, so degree 1 is returned. It walks all
// twelve slots, not just noteCount(), so the result may need clamping.
int VaelSimulation::pickNoteByGlow() noexcept
{
    const auto& glow = input.snapshot.glow;
    float sum = 0.0f;
    for (auto g : glow)
        sum += g;
    if (sum < 0.01f)
        return noteIndex;

    auto u = uniform01() * sum;
    for (int degree = 0; degree < 12; ++degree)
    {
        u -= glow[(size_t) degree];
        if (u <= 0.0f)
            return degree;
    }
    // Reached when rounding leaves a sliver of u after the last degree.
    return noteIndex;
}

void VaelSimulation::step (float dt, const FrameInput& frame)
{
    time += dt;
    // Stored before anything else, because noteCount, degreeColour and the spawning methods read
    // the member and not the argument.
    input = frame;
    const auto& snapshot = input.snapshot;
    const auto level = juce::jlimit (0.0f, 1.0f, 1.5f * snapshot.inputLevel);
    const auto count = noteCount();

    // 1. The body takes the colour of what glows, slowly.
    const auto target = averageNoteColour();
    if (! bodyColourSet)
    {
        bodyR = target.r;
        bodyG = target.g;
        bodyB = target.b;
        bodyColourSet = true;
    }
    else
    {
        ease (bodyR, target.r, dt, 3.5f);
        ease (bodyG, target.g, dt, 3.5f);
        ease (bodyB, target.b, dt, 3.5f);
    }

    // Rises much faster than it falls, so an attack shows at once and its end lingers.
    ease (activity, level, dt, level > activity ? 0.03f : 0.25f);

    // A negative degree means no note stands out; the last one is then kept.
    if (snapshot.strongestDegree >= 0)
        noteIndex = snapshot.strongestDegree;
    // The outer max comes last on purpose: with an empty scale count - 1 is -1, and the result
    // must still be 0.
    noteIndex = std::max (0, std::min (noteIndex, count - 1));
    // The scale may have become shorter since these particles were spawned.
    for (auto& particle : particles)
        particle.degree = std::max (0, std::min (particle.degree, count - 1));

    // 2. Freeze: a held pad glows on its own notes; a frozen, unplayed pad stands still.
    const auto frozen = input.frozen;
    float maxGlow = 0.0f;
    if (frozen && snapshot.playMode)
    {
        // The strongest glowing note overrides the choice above; on a tie the lower degree wins,
        // and with no glow the choice stands.
        int strongest = -1;
        for (int i = 0; i < count; ++i)
        {
            const auto g = std::min (snapshot.glow[(size_t) i], 1.0f);
            if (g > maxGlow)
            {
                maxGlow = g;
                strongest = i;
            }
        }
        if (strongest >= 0)
            noteIndex = strongest;
    }
    frozenStill = frozen && ! snapshot.playMode;
    float glowSum = 0.0f;
    for (auto g : snapshot.glow)
        glowSum += g;

    // Catches the glow of the moment the freeze begins, before the easing below changes it. The
    // test needs the previous tick's wasFrozen, so that flag is updated only afterwards.
    if (frozen && ! wasFrozen)
        frozenLevel = juce::jlimit (0.3f, 0.7f, glowLevel);
    wasFrozen = frozen;

    // Unfrozen, the notes alone lift the target to 0.45 at most: a glow sum of 1 gives 0.35, a sum
    // of 2 would give 0.7 and is capped. Louder activity takes over above that.
    ease (glowLevel, frozen ? frozenLevel : std::max (std::min (0.35f * glowSum, 0.45f), activity), dt, 0.15f);
    ease (slowGlow, glowLevel, dt, 0.6f);
    // So peak follows the input when unfrozen, the strongest held note in a played freeze, and
    // falls to 0 in a still one.
    if (! frozen)
        maxGlow = activity;
    ease (peak, maxGlow, dt, 0.08f);

    const auto busy = frozen || glowSum > 0.02f || particles.size() > 8;
    ease (motion, busy ? 1.0f : 0.0f, dt, busy ? 0.6f : 1.5f);
    // At full motion a turn takes 16 seconds with swirl 0 and 5 with swirl 1; the default 0.4
    // gives 11.6.
    angularRate = kTwoPi / (16.0f - 11.0f * input.swirl) * motion;
    rotation += angularRate * dt;

    // 3. New note particles: the whole part of the expected count is certain, its fraction a chance.
    const auto emit = [this] (float n, int degree)
    {
        // An n of 2.3 passes twice for certain, as uniform01 stays below 1, and a third time with
        // a chance of 0.3.
        while (n > 0.0f)
        {
            const auto u = uniform01();
            if (n > u && particles.size() < kMaxParticles)
                spawnParticle (degree);
            n -= 1.0f;
        }
    };
    // Scaling by dt keeps the rate per second the same at any frame rate. Glitter 0.6, bloom 0.6
    // and level 1 give 136 * 1.1, about 150 particles a second, or 2.5 per tick at 60 ticks a
    // second.
    if (! frozen && level > 0.03f && snapshot.strongestDegree >= 0)
        emit ((input.glitter * 160.0f + 40.0f) * level * dt * (input.bloom + 0.5f), snapshot.strongestDegree);
    if (frozen && snapshot.playMode)
        for (int j = 0; j < count; ++j)
        {
            const auto g = std::min (snapshot.glow[(size_t) j], 1.0f);
            if (g > 0.05f)
                emit ((input.glitter * 120.0f + 30.0f) * g * dt * (input.bloom + 0.5f), j);
        }

    // Inward speed in units per second, read by advanceParticles just below: swirl 0.4 at full
    // motion gives 0.044 * 196, about 8.6.
    pull = frozenStill ? 0.0f : (input.swirl * 0.06f + 0.02f) * R * (motion * 0.6f + 0.4f);
    advanceParticles (dt);
    advanceWisps (dt);

    // 4. The ECHO moon and its motes.
    echoPhase = snapshot.echoPhase;
    const auto echoOn = snapshot.echoAmount > 0.001f;
    // Even a faint moon is clearly there: an amount just above the threshold aims for 0.65, a full
    // one for 1.
    ease (echoAmount, echoOn ? snapshot.echoAmount * 0.35f + 0.65f : 0.0f, dt, 0.6f);
    ease (echoLevel, snapshot.echoLevel, dt, snapshot.echoLevel > echoLevel ? 0.4f : 1.2f);
    // Scale is left alone once the moon is off, so it fades out at its size instead of shrinking.
    if (echoOn)
        ease (echoScale, snapshot.echoAmount * 0.8f + 0.6f, dt, 0.3f);

    // The same certain-plus-chance count as emit. A draw can fail only when n is below 1, so the
    // break gives up nothing but the last fraction.
    for (auto n = (echoLevel * 45.0f + 9.0f) * echoAmount * dt; n > 0.0f && echoMotes.size() < kMaxEchoMotes; n -= 1.0f)
    {
        if (! (n > uniform01()))
            break;
        addEchoMote();
    }
    advanceMotes (echoMotes, echoMoon, dt);

    // 5. The other three moons.
    const std::array<float, 3> phases { snapshot.shimmerPhase, snapshot.deepPhase, snapshot.ghostPhase };
    // The order here must match moonSystems, and m + 1 below skips the ECHO entry of the styles
    // and the enum.
    const std::array<float, 3> amounts { snapshot.shimmerAmount, snapshot.deepAmount, snapshot.ghostAmount };
    const std::array<float, 3> levels { snapshot.shimmerLevel, snapshot.deepLevel, snapshot.ghostLevel };
    for (size_t m = 0; m < moonSystems.size(); ++m)
    {
        auto& system = moonSystems[m];
        const auto& style = moteStyles[m + 1];
        const auto on = amounts[m] > 0.001f;
        system.phase = phases[m];
        ease (system.amount, on ? amounts[m] * 0.35f + 0.65f : 0.0f, dt, 0.6f);
        ease (system.level, levels[m], dt, levels[m] > system.level ? 0.5f : 1.5f);
        if (on)
            ease (system.scale, amounts[m] * 0.8f + 0.6f, dt, 0.3f);

        for (auto n = (system.level * 42.0f + 8.0f) * system.amount * style.emissionRate * dt;
             n > 0.0f && system.motes.size() < kMaxMoonMotes;
             n -= 1.0f)
        {
            if (! (n > uniform01()))
                break;
            addMoonMote (system, style);
        }
        advanceMotes (system.motes, (int) m + 1, dt);
    }

    // 6. Plumes rising past the vael.
    const auto chance = frozen ? 2.0f : (slowGlow * 3.5f + 0.8f) * motion;
    if (uniform01() < chance * dt && plumes.size() < kMaxPlumes)
        addPlume();
    advancePlumes (dt);
}

void VaelSimulation::spawnParticle (int degree)
{
    const auto& snapshot = input.snapshot;
    const auto noteDegree = (size_t) juce::jlimit (0, std::max (noteCount() - 1, 0), degree);
    // The second modulo keeps the result in 0 to 11 for a negative sum too: 10 + 5 gives 3, and -1
    // gives 11.
    const auto pitchClass = ((snapshot.scaleNotes.notes[noteDegree] + snapshot.root) % 12 + 12) % 12;
    const auto theta = (float) pitchClass * kTwoPi / 12.0f;
    // Pitch class 0 sits at the top, as y grows downward, and the others follow clockwise; 3 is at
    // the right. The pair tx, ty points along the ring there, for scatter that stays on it.
    const auto sx = std::sin (theta), cy = -std::cos (theta);
    const auto tx = std::cos (theta) * kRingRadius / 201.0f, ty = std::sin (theta) * kRingRadius / 201.0f;

    NoteParticle p;
    p.degree = degree;
    p.bend = uniform (-1.0f, 1.0f);
    p.startX = kRingRadius * sx + uniform (-2.0f, 2.0f) * tx;
    p.startY = kRingRadius * cy + uniform (-2.0f, 2.0f) * ty;
    p.endX = kLandingRadius * sx + 6.0f * p.bend * tx;
    p.endY = kLandingRadius * cy + 6.0f * p.bend * ty;
    p.arrivalDuration = uniform (0.5f, 0.75f);
    p.radius = uniform (0.45f, 0.88f) * R;
    // Around a quarter turn the sine is near 1, so the particle joins its orbit on the near side,
    // below the centre.
    p.angle = uniform (-0.5f, 0.5f) + kPi / 2.0f;
    const auto offset = uniform (-0.05f, 0.05f) * R;
    p.verticalOffset = offset * (1.0f + uniform01());
    // With bloom 0.6 the base is 12.8 seconds, so lives run from about 7 to 14.7.
    p.life = uniform (0.55f, 1.15f) * (input.bloom * 18.0f + 2.0f);
    p.sizeFactor = uniform (0.25f, 0.8f) * (input.glitter * 0.4f + 0.6f);
    p.twinkleRate = uniform (1.5f, 5.0f);
    // Serves twice: as the phase of the sideways wobble, and as the particle's fixed place in the
    // band that the swell pushes toward.
    p.seed = uniform (0.0f, kTwoPi);
    p.sparkle = uniform01() < input.glitter * 0.08f + 0.03f;
    p.speed = uniform (0.85f, 1.15f);
    particles.push_back (p);
}

void VaelSimulation::advanceParticles (float dt)
{
    const auto swellPush = (activity * 0.8f + 0.6f) * input.swell;
    const auto circlingPoint = [] (const NoteParticle& p, float& x, float& y)
    {
        const auto X = p.radius * std::cos (p.angle);
        const auto Y = kOrbitSquash * p.radius * std::sin (p.angle) + p.verticalOffset;
        x = kOrbitCos * X + kOrbitSin * Y;
        y = kOrbitCos * Y - kOrbitSin * X;
    };

    // Each particle moves on its own, so one pass that keeps the living in order does.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i)
    {
        auto& p = particles[i];
        // In a still freeze age stands still, so no particle runs out of life, not even one cut
        // short near the centre.
        if (! frozenStill)
            p.age += dt;
        if (p.age > p.life)
            continue;

        if (p.entering && p.arrivalProgress < 1.0f)
        {
            const auto t = p.arrivalProgress = std::min (p.arrivalProgress + dt / p.arrivalDuration, 1.0f);
            const auto s = (3.0f - 2.0f * t) * t * t;
            const auto k = 0.06f * p.bend;
            // The control point is the midpoint of start and end, moved at right angles to the
            // start direction, so paths bow to either side by up to 0.06 of the ring radius. The
            // weights a, b, c below form a quadratic Bezier curve.
            const auto controlX = (p.startX + p.endX) * 0.5f - k * p.startY;
            const auto controlY = (p.startY + p.endY) * 0.5f + k * p.startX;
            const auto a = (1.0f - s) * (1.0f - s), b = 2.0f * s * (1.0f - s), c = s * s;
            p.x = a * p.startX + b * controlX + c * p.endX + 1.2f * std::sin (9.0f * t + p.seed);
            p.y = a * p.startY + b * controlY + c * p.endY;
            p.depth = 1.0f;
        }
        // The phases run in turn within a tick, so a particle always shows the phase it is in.
        if (p.entering && p.arrivalProgress >= 1.0f)
        {
            p.joinProgress += dt / kJoinSeconds;
            const auto q = std::min (p.joinProgress, 1.0f);
            const auto e = (3.0f - 2.0f * q) * q * q;
            float ox = 0.0f, oy = 0.0f;
            circlingPoint (p, ox, oy);
            // Angle and radius do not change while joining, so the blend aims at a fixed point.
            // The sway carries the factor 1 - q and is gone at q = 1, which lets circling take
            // over without a jump.
            p.x = p.endX + (ox - p.endX) * e + 4.0f * (1.0f - q) * std::sin (5.0f * q + p.seed);
            p.y = p.endY + (oy - p.endY) * e;
            p.depth = 1.0f;
            if (p.joinProgress >= 1.0f)
                p.entering = false;
        }
        if (! p.entering)
        {
            // Ramps spin and pull up from nothing over one second, so a particle that has just
            // joined does not jerk into motion.
            p.fadeIn = std::min (p.fadeIn + dt, 1.0f);
            // The floor is 0.06 of the disc radius and keeps the division below finite as the
            // radius nears 0. Inner particles circle faster: the factor is 1 at u = 0.35, about
            // 0.8 at 0.88 and 1.77 at the cap.
            const auto u = std::max (p.radius, 11.76f) / R;
            p.angle += (std::min (std::sqrt (0.35f / u), 2.4f) * 0.55f + 0.45f) * angularRate * p.speed * p.fadeIn
                       * (0.9f * swellPush + 1.0f) * dt;
            p.radius = std::max (0.0f, p.radius - p.fadeIn * pull * (0.8f * u + 0.6f) * dt);
            if (swellPush > 0.001f)
            {
                // The seed spreads particles over a band instead of one ring: a push of 0.5 gives
                // 0.54 R times 0.55 to 1, so about 0.3 R to 0.54 R.
                const auto target = (0.66f - 0.24f * swellPush) * R * (p.seed / kTwoPi * 0.45f + 0.55f);
                // The cap at 1 stops a long tick from overshooting the target.
                p.radius += (target - p.radius) * std::min (dt / 2.0f * swellPush, 1.0f);
            }
            // The min keeps the first deadline: on later ticks age + 0.35 is beyond it, so the
            // countdown never restarts.
            if (p.radius < kTooCloseRadius)
                p.life = std::min (p.life, p.age + 0.35f);
            circlingPoint (p, p.x, p.y);
            p.depth = p.radius / R * std::sin (p.angle);
        }

        // kept never passes i, so a copy overwrites only entries this pass has already handled.
        if (kept != i)
            particles[kept] = p;
        ++kept;
    }
    particles.resize (kept);
}

void VaelSimulation::advanceWisps (float dt)
{
    const auto e6 = easeFactor (dt, 0.6f);
    const auto e8 = easeFactor (dt, 0.8f);
    const auto t = (float) time;
    const auto pointerDistance = std::hypot (input.pointerX, input.pointerY);
    const auto pointerAngle = std::atan2 (input.pointerY, input.pointerX);

    for (int i = 0; i < kNumWisps; ++i)
    {
        auto& wisp = wisps[(size_t) i];
        wisp.angle = wisp.baseAngle + 0.12f * std::sin (t * wisp.rate2 * 1.7f + 2.0f * wisp.phase)
                     + 0.22f * std::sin (t * wisp.rate1 + wisp.phase);

        float hoverTarget = 0.0f, pullTarget = 0.0f;
        if (input.pointerValid)
        {
            // Full within 0.7 R of the centre, fading to nothing at 1.7 R.
            const auto near = juce::jlimit (0.0f, 1.0f, 1.7f - pointerDistance / R);
            // The shortest turn from wisp to pointer, across the wrap too: 3.0 minus -3.0 is 6.0,
            // which becomes about -0.28 and not nearly a full circle.
            auto d = std::remainder (pointerAngle - wisp.angle, kTwoPi);
            hoverTarget = std::exp (-d * d / 0.64f) * near;
            pullTarget = 0.5f * d * hoverTarget;
        }
        wisp.pull += (pullTarget - wisp.pull) * e8;
        wisp.hover += (hoverTarget - wisp.hover) * e8;

        // Each later wisp needs more glow, so they light in turn. Leaving out the sine and the
        // hover, a glowLevel of 0.45 gives 0.75, 0.51, 0.28 and 0.04 for the first four and 0 for
        // the rest.
        const auto target = juce::jlimit (0.0f, 1.0f, 0.1f * std::sin (0.3f * t + 1.7f * (float) i) + glowLevel * 1.4f
                                                          + 0.12f - 0.2375f * (float) i + 0.5f * wisp.hover);
        wisp.brightness += (target - wisp.brightness) * e6;
    }
}

void VaelSimulation::addEchoMote()
{
    Mote mote;
    mote.appearRate = uniform (0.22f, 0.32f);
    mote.wobble = uniform (-6.0f, 6.0f);
    mote.size = uniform (0.25f, 0.7f);
    mote.twinkleRate = uniform (1.5f, 4.0f);
    mote.twinklePhase = uniform (0.0f, kTwoPi);
    mote.degree = pickNoteByGlow();
    mote.angle = uniform (0.0f, kTwoPi);
    mote.circlingRadius = uniform (1.45f, 2.35f);
    mote.life = uniform (14.0f, 22.0f);
    echoMotes.push_back (mote);
}

void VaelSimulation::addMoonMote (MoonSystem& system, const MoteStyle& style)
{
    Mote mote;
    mote.appearRate = uniform (0.22f, 0.32f);
    mote.wobble = uniform (-5.0f, 5.0f);
    mote.size = uniform (0.2f, 0.6f) * style.sizeFactor;
    mote.twinkleRate = uniform (1.5f, 4.5f);
    mote.twinklePhase = uniform (0.0f, kTwoPi);
    mote.degree = pickNoteByGlow();
    // Counted from arrival, since age stands still during the flight out, which takes about 3 to
    // 4.5 seconds at these appear rates.
    mote.life = uniform (14.0f, 22.0f);
    mote.circlingRadius = uniform (style.radiusMin, style.radiusMax);
    mote.bright = uniform01() < style.brightChance;
    system.motes.push_back (mote);
}

void VaelSimulation::advanceMotes (std::vector<Mote>& motes, int moon, float dt)
{
    const auto& style = moteStyles[(size_t) moon];
    const auto meanRadius = (style.radiusMin + style.radiusMax) * 0.5f;
    const auto geometry = moonGeometry (moon);
    const auto isEcho = moon == echoMoon;

    size_t kept = 0;
    for (size_t i = 0; i < motes.size(); ++i)
    {
        auto& mote = motes[i];
        // The phases run in turn: the step that ends the flight out also places the mote and starts it
        // circling, so no frame draws it circling from where it has not been placed.
        const bool arriving = mote.appearProgress < 1.0f;
        if (arriving)
            mote.appearProgress = std::min (mote.appearProgress + mote.appearRate * dt, 1.0f);
        if (mote.appearProgress >= 1.0f)
        {
            if (arriving)
            {
                // It arrives on the moon's side that faces the vael and circles on from there.
                const auto D = std::max (std::hypot (geometry.x, geometry.y), 1.0f);
                const auto px = -geometry.x / D * 0.6f * geometry.radius;
                const auto py = -geometry.y / D * 0.6f * geometry.radius;
                // Undoes the tilt and then the squash of the mote orbit, so the angle and radius
                // taken from u and v are those of the plain circle behind the ellipse.
                const auto u = style.tiltCos * px + style.tiltSin * py;
                const auto v = (style.tiltCos * py - style.tiltSin * px) / style.squash;
                mote.angle = std::atan2 (v, u);
                mote.startRadius = std::hypot (u, v) / (isEcho ? geometry.radius : std::max (geometry.radius, 1.0f));
            }
            mote.age += dt;
            if (isEcho)
                mote.angle -= 1.5f * dt / std::pow (mote.circlingRadius, 1.5f);
            else
                mote.angle += std::pow (meanRadius / mote.circlingRadius, 1.5f) * kTwoPi / style.periodSeconds * dt;
            if (mote.age > mote.life)
                continue;
        }

        if (kept != i)
            motes[kept] = mote;
        ++kept;
    }
    motes.resize (kept);
}

void VaelSimulation::addPlume()
{
    Plume plume;
    // The sine stays positive over this range, so plumes start below the centre and rise past it.
    const auto t = uniform (0.12f, 0.88f) * kPi;
    const auto dist = uniform (0.85f, 1.35f) * R;
    const auto side = uniform01() < 0.5f ? 1.0f : -1.0f;
    plume.x = std::cos (t) * dist * side;
    plume.y = 0.75f * std::sin (t) * dist;
    plume.vx = uniform (-6.0f, 6.0f);
    plume.vy = -uniform (0.05f, 0.12f) * R;
    plume.size = uniform (0.12f, 0.24f) * R;
    plume.growth = uniform (0.25f, 0.45f) * R;
    plume.life = uniform (5.0f, 9.0f);
    plume.brightness = uniform (0.07f, 0.12f) * (input.frozen ? 1.3f : 1.0f);
    if (input.frozen)
        plume.colour = GlowColour::from (Colours::frozenPlume);
    else
        plume.colour = degreeColour (std::max (0, std::min (pickNoteByGlow(), noteCount() - 1)));
    plume.bright = uniform01() < 0.28f;
    plume.swayPhase = uniform (0.0f, 50.0f);
    plumes.push_back (plume);
}

void VaelSimulation::advancePlumes (float dt)
{
    const auto t = (float) time;
    size_t kept = 0;
    for (size_t i = 0; i < plumes.size(); ++i)
    {
        auto& plume = plumes[i];
        plume.age += dt;
        if (plume.age > plume.life)
            continue;
        // A sideways speed to drift toward, not a position. It depends on height as well as time,
        // so plumes at different heights lean different ways.
        const auto sway = 0.07f * R * std::sin (0.35f * t + plume.swayPhase + 0.012f * plume.y);
        plume.vx += (sway - plume.vx) * std::min (0.8f * dt, 1.0f);
        // Negative y is up, so the rise gathers speed, by 0.01 of the disc radius per second each
        // second.
        plume.vy -= 1.96f * dt;
        plume.x += plume.vx * dt;
        plume.y += plume.vy * dt;

        if (kept != i)
            plumes[kept] = plume;
        ++kept;
    }
    plumes.resize (kept);
}
} // namespace VaelUI
