// Draws the vael simulation into its seven glow grids: halo, body, trails, sparks, marks, front and back.
#include "VaelSimulation.h"

#include "Easing.h"

#include <algorithm>
#include <cmath>

namespace VaelUI
{
namespace
{
// Turns the simulation's current state into light in the glow grids, without advancing it. Both
// entry points first size and place the grids for the wanted scale, then run the same sequence of
// layers. That sequence fills the note and mote colours, has the layers add soft splats or hand
// over per-cell base light, and resolves the grids last. Base light is passed as raw pointers into
// the shape layers and angle tables, so these must stay untouched until the resolve. Coordinates
// are design units with the disc's centre at the origin and y pointing down.
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float R = VaelSimulation::kDiscRadius;
constexpr int kSteps = GlowGrid::kAngleSteps;

// The whole view, and the disc's square with room below it for the floor glow.
const juce::Rectangle<float> kViewArea { -634.0f, -262.0f, 1268.0f, 540.0f };
// Reaches from -226 to 226 across but from -226 to 276 down, which gives the 50 units of room
// below.
const juce::Rectangle<float> kDiscArea { -226.0f, -226.0f, 452.0f, 502.0f };
// The soft layers need no more than one cell per two design units.
constexpr float kSoftScale = 0.5f;
constexpr float kTrailPersistence = 0.8f;

// An odd count makes the last point land exactly on the tip, at 280 / 280. Splats add up where
// they overlap, so changing this count also changes how bright a wisp looks, not just how smooth
// it is.
constexpr int kWispPoints = 281;
constexpr int kEchoRingSplats = 72, kMoonRingSplats = 40;
// The same radius at which a wisp's tip ends in renderWisp: 176.4 + 9.8 = 186.2. Change them
// together to keep the tips on the marker's circle.
constexpr float kPeakMarkerRadius = 186.2f;

// Per row of the grid, the first column where the band is lit and one past its last (both 0 for none).
void findBandColumns (GlowGrid& grid, const std::vector<float>& band)
{
    // The band needs width x height cells, stored row by row. Only the dark ends of a row are
    // trimmed and gaps inside it stay in the range: cells 0, 0, 0.3, 0, 0.5, 0 give 2 and 5. The
    // test is for exact zero, so the shapes must write a real 0 where they end rather than a faint
    // tail.
    const auto width = grid.getWidth();
    grid.shapeColumns.assign ((size_t) (2 * grid.getHeight()), 0);
    for (int row = 0; row < grid.getHeight(); ++row)
    {
        const auto* cells = band.data() + (size_t) (row * width);
        int first = 0, end = width;
        while (first < end && cells[first] == 0.0f)
            ++first;
        while (end > first && cells[end - 1] == 0.0f)
            --end;
        grid.shapeColumns[(size_t) (2 * row)] = first < end ? first : 0;
        grid.shapeColumns[(size_t) (2 * row + 1)] = first < end ? end : 0;
    }
}

// The angle of a pitch class on the note ring: C at twelve o'clock, then clockwise.
inline float notePosition (int pitchClass, float radius, float& y) noexcept
{
    // With y pointing down, the minus on the cosine puts class 0 at the top. Class 3 gives a
    // quarter turn, so x = radius and y is about 0, which is three o'clock.
    const auto theta = (float) pitchClass * kTwoPi / 12.0f;
    y = -radius * std::cos (theta);
    return radius * std::sin (theta);
}
} // namespace

void VaelSimulation::configureGrids (float sharpScale, const juce::Point<float>* frameOffset)
{
    const auto mask = GlowGrid::insideDisc;
    // Most grids hold only splats and are cleared every frame: their light is added tile by tile at
    // resolve. The halo, lit everywhere by its base light, goes by whole rows; the body's cells fit in a
    // core's cache as they are.
    grids[haloGrid].drawByTiles (true, true);
    grids[markGrid].drawByTiles (true);
    grids[haloGrid].configure (kViewArea, kSoftScale, GlowGrid::noMask);
    grids[bodyGrid].configure (kDiscArea, kSoftScale, mask);
    grids[trailGrid].configure (kDiscArea, kSoftScale, mask);
    grids[markGrid].configure (kViewArea, kSoftScale, GlowGrid::noMask);
    for (auto index : { sparkGrid, frontGrid, backGrid })
    {
        // The spark grid is confined to the disc by its area and mask. The front and back grids
        // cover the whole view unmasked, because moons, motes and arriving particles travel
        // outside the disc.
        auto area = index == sparkGrid ? kDiscArea : kViewArea;
        const auto gridMask = index == sparkGrid ? mask : GlowGrid::noMask;
        if (frameOffset != nullptr)
        {
            // Moved up and left by less than a cell (and grown by as much) so that the cells fall on whole
            // frame pixels.
            const auto left = (GlowGrid::kCentreX + area.getX()) * sharpScale + frameOffset->x;
            const auto top = (GlowGrid::kCentreY + area.getY()) * sharpScale + frameOffset->y;
            const auto pixelLeft = std::floor (left), pixelTop = std::floor (top);
            // Both are zero or negative, since floor moves left and up. With left = 10.3 at scale
            // 2, the pixel is 10 and dx is -0.15 units; the width grows by 0.15, so the right edge
            // stays where it was.
            const auto dx = (pixelLeft - left) / sharpScale, dy = (pixelTop - top) / sharpScale;
            area = { area.getX() + dx, area.getY() + dy, area.getWidth() - dx, area.getHeight() - dy };
            gridFramePositions[(size_t) index] = { (int) pixelLeft, (int) pixelTop };
        }
        grids[index].drawByTiles (true);
        grids[index].configure (area, sharpScale, gridMask);
    }
    grids[trailGrid].setPersistence (kTrailPersistence);
    // The spirals and the moon rings overlap many times over; the plumes of the halo and mark grids do not.
    for (auto index : { bodyGrid, frontGrid, backGrid })
        grids[index].allowCoarseSplats (true);
}

void VaelSimulation::render (float renderScale)
{
    // Without a frame offset the grids start at their plain design areas and gridFramePositions is
    // left as it was, so those positions belong to renderOnFrame alone.
    configureGrids (renderScale, nullptr);
    renderLayers();
}

void VaelSimulation::renderOnFrame (float frameScale, juce::Point<float> frameOffset)
{
    configureGrids (frameScale, &frameOffset);
    renderLayers();
}

void VaelSimulation::renderLayers()
{
    // The dry end still keeps some light: a mix of 0 gives 0.35 and a mix of 1 gives 1.
    const auto brightness = input.mix * 0.65f + 0.35f;
    for (size_t degree = 0; degree < noteColours.size(); ++degree)
    {
        // Filled before any layer draws, because the spirals, motes and particles look their
        // colours up here by degree.
        noteColours[degree] = degreeColour ((int) degree);
        for (size_t moon = 0; moon < moteColours.size(); ++moon)
            moteColours[moon][degree] = noteColours[degree].toward (moteStyles[moon].colour, moteStyles[moon].colourMix);
    }

    renderHalo (brightness);
    renderBody (brightness);
    renderPlumes (brightness);
    renderSpirals (brightness);

    for (const auto& wisp : wisps)
        if (wisp.brightness > 0.01f)
            renderWisp (wisp, (0.26f * brightness + 0.32f) * wisp.brightness
                                  * (0.15f * std::sin (0.5f * (float) time + wisp.phase) + 0.85f) * (0.7f * wisp.hover + 1.0f));

    renderCore (brightness);
    renderEcho (brightness);
    // Relies on the moons from shimmerMoon to ghostMoon having consecutive numbers. The echo moon
    // keeps its state in fields of its own and is drawn by renderEcho instead.
    for (int moon = shimmerMoon; moon <= ghostMoon; ++moon)
        renderMoonSystem (moon, brightness);
    renderPeakMarker();
    renderParticles (brightness);

    // Must come after the last layer: the base light set by renderHalo and renderBody is added
    // here, along with the splats gathered by tile.
    for (auto& grid : grids)
        grid.resolve();
}

void VaelSimulation::renderHalo (float brightness)
{
    auto& grid = grids[haloGrid];
    const auto t = (float) time;
    const auto massive = input.massive;
    // The trailing 0.07 lies outside the product, so a faint halo remains even when slowGlow is 0.
    const auto h = (massive * 0.16f + 0.32f) * slowGlow * brightness + 0.07f;
    const auto D = (massive * 1.4f + 3.4f) * R;
    const auto E = (std::sin (kTwoPi * t / 5.5f) * 0.25f + 0.75f) * (input.scopePeak * 0.1f + 0.1f) * input.swell
                   * brightness;
    const auto band = E > 0.001f;

    if (band)
        for (int i = 0; i < kSteps; ++i)
        {
            // The middle of each angle step, running from -pi to pi. The sines below use whole
            // multiples of K, so the pattern meets itself at the seam; a fractional multiple would
            // show a jump there. The time terms make the lobes drift around the rim at different
            // speeds.
            const auto K = ((float) i + 0.5f) / (float) kSteps * kTwoPi - kPi;
            const auto v = juce::jlimit (0.0f, 1.0f, (std::sin (2.0f * K - 0.11f * t + 0.7f) * std::sin (3.0f * K + 0.17f * t)
                                                      + 0.4f * std::sin (5.0f * K - 0.23f * t + 2.0f)) * 0.65f + 0.35f);
            // Squaring v sharpens the lobes, and the 0.15 floor keeps the band from breaking up:
            // the table runs from 0.15 E to E.
            haloTable[(size_t) i] = (0.85f * v * v + 0.15f) * E;
        }

    const auto& distance = grid.polarDistance();
    const auto& angle = grid.polarAngle();
    const auto cells = distance.size();

    // Shape layers, A: the halo's density, B: the swell band around the rim; both follow the radius.
    if (grid.shapeRadius != D || grid.shapeVersion != grid.getVersion())
    {
        grid.shapeA.resize (cells);
        grid.shapeB.resize (cells);
        for (int row = 0; row < grid.getHeight(); ++row)
            for (int column = 0; column < grid.getWidth(); ++column)
            {
                const auto index = (size_t) (row * grid.getWidth() + column);
                // Stretching y by 1.15 makes the halo a little flatter than a circle. The factor
                // (1 - c) brings the density to exactly zero at the edge, where the exp alone
                // would leave a visible step; halfway out, at c = 0.5, about 0.16 is left.
                const auto c = std::hypot (grid.cellX (column), 1.15f * grid.cellY (row)) / D;
                grid.shapeA[index] = c <= 1.0f ? std::exp (-4.5f * c * c) * (1.0f - c) : 0.0f;
                const auto e = distance[index];
                // Rises inside the rim from 0.8 and falls off outside it, both sides reaching 1 at
                // the rim so that there is no seam. At 1.9 the tail is down to about 0.03 and is
                // cut to zero, which lets findBandColumns narrow the rows.
                grid.shapeB[index] = e >= 0.8f && e < 1.0f ? smoothstep ((e - 0.8f) / 0.2f)
                                     : e >= 1.0f && e <= 1.9f ? std::exp (-(e - 1.0f) / 0.26f)
                                                              : 0.0f;
            }
        findBandColumns (grid, grid.shapeB);
        grid.shapeRadius = D;
        grid.shapeVersion = grid.getVersion();
    }

    // The halo covers the whole grid: it is added as the grid resolves, in the same pass.
    GlowGrid::BaseLight light;
    light.weight = grid.shapeA.data();
    light.gain = h;
    // With no swell the band fields keep their defaults, so the haloTable left from an earlier
    // frame is not used.
    if (band)
    {
        light.band = grid.shapeB.data();
        light.angle = angle.data();
        light.bandTable = haloTable.data();
        light.bandColumns = grid.shapeColumns.data();
    }
    const auto colour = bodyColour();
    light.colour = { colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f };
    light.bandColour = light.colour;
    grid.setBaseLight (light);
}

void VaelSimulation::renderBody (float brightness)
{
    auto& grid = grids[bodyGrid];
    const auto t = (float) time;
    const auto massive = input.massive;
    const auto s = (slowGlow * 0.11f + 0.035f) * brightness * (0.9f * massive * massive + 1.0f);
    const auto G = brightness * input.swell;
    const auto swelling = G > 0.001f;

    if (swelling)
    {
        const auto& scope = input.scopeRows[0];
        for (int i = 0; i < kSteps; ++i)
        {
            const auto L = ((float) i + 0.5f) / (float) kSteps;
            // Lays the scope row once around the disc. A position of 5.25 mixes 0.75 of point 5
            // with 0.25 of point 6, and the modulo blends the last point into point 0, so the ring
            // closes without a jump.
            const auto position = L * (float) kScopePoints;
            const auto index = (int) position;
            const auto frac = position - (float) index;
            const auto a = scope[(size_t) (index % kScopePoints)] * (1.0f - frac)
                           + scope[(size_t) ((index + 1) % kScopePoints)] * frac;
            const auto P = std::min (std::abs (a), 1.5f) * 0.5f * input.scopePeak;
            const auto N = kTwoPi * L - kPi;
            // The drifting pattern alone spans -0.1 to 0.7. The scope's swing P is added to it, so
            // loud parts push the edge toward full, and the clamp keeps the square below from
            // brightening negative values.
            const auto f = juce::jlimit (0.0f, 1.0f, (0.5f * std::sin (4.0f * N + 0.31f * t) * std::sin (7.0f * N - 0.19f * t + 1.3f)
                                                      + 0.5f) * 0.8f - 0.1f + P);
            edgeTable[(size_t) i] = 0.5f * G * f * f;
        }
    }

    const auto& distance = grid.polarDistance();
    const auto& angle = grid.polarAngle();
    const auto cells = distance.size();

    // Shape layers, masked: A the lit sphere with its rim, B the swell's fill, C the swell's edge.
    if (grid.shapeVersion != grid.getVersion())
    {
        grid.shapeA.assign (cells, 0.0f);
        grid.shapeB.assign (cells, 0.0f);
        grid.shapeC.assign (cells, 0.0f);
        for (int row = 0; row < grid.getHeight(); ++row)
            for (int column = 0; column < grid.getWidth(); ++column)
            {
                const auto index = (size_t) (row * grid.getWidth() + column);
                const auto r = distance[index];
                // Leaves the zeros from assign in place, and keeps the square root below from
                // getting a negative number.
                if (r >= 1.0f)
                    continue;
                const auto m = grid.maskAt (column, row);
                const auto sphere = std::sqrt (1.0f - r * r);
                const auto rim = std::exp (-(r - 0.84f) * (r - 0.84f) / 0.0169f);
                // The peak sits at 0.9. By 0.7 the exp has fallen to about 0.00002, so the cut to
                // a true zero is invisible.
                const auto edge = r < 0.7f ? 0.0f : std::exp (-(r - 0.9f) * (r - 0.9f) / 0.0036f);
                grid.shapeA[index] = m * (0.75f * rim + 0.55f * sphere);
                grid.shapeB[index] = m * 0.035f * (0.6f * sphere + 0.4f);
                grid.shapeC[index] = m * edge;
            }
        findBandColumns (grid, grid.shapeC);
        grid.shapeVersion = grid.getVersion();
    }

    // Added as the grid resolves; only the disc holds light.
    const auto body = bodyColour();
    const auto lit = body.towardWhite (0.12f);
    GlowGrid::BaseLight light;
    light.weight = grid.shapeA.data();
    light.gain = s;
    light.colour = { body.r / 255.0f, body.g / 255.0f, body.b / 255.0f };
    if (swelling)
    {
        light.secondWeight = grid.shapeB.data();
        light.secondGain = G;
        light.band = grid.shapeC.data();
        light.angle = angle.data();
        light.bandTable = edgeTable.data();
        light.bandColumns = grid.shapeColumns.data();
        light.bandColour = { lit.r / 255.0f, lit.g / 255.0f, lit.b / 255.0f };
    }
    const auto scale = grid.getScale();
    const auto area = grid.getArea();
    // The disc's bounding square in cells, rounded outward so that no partly covered cell is
    // dropped. At scale 0.5 with an area starting at -226, a radius of 196 would give columns 15
    // to 211.
    grid.setBaseLight (light, juce::Rectangle<int>::leftTopRightBottom ((int) std::floor ((-R - area.getX()) * scale),
                                                                        (int) std::floor ((-R - area.getY()) * scale),
                                                                        (int) std::ceil ((R - area.getX()) * scale),
                                                                        (int) std::ceil ((R - area.getY()) * scale)));
}

void VaelSimulation::renderPlumes (float brightness)
{
    for (const auto& plume : plumes)
    {
        const auto k = plume.age / plume.life;
        // Fades in and out over the plume's life, strongest halfway. The max is needed because the
        // sine of a float pi can come out slightly negative, and pow of a negative base with
        // exponent 1.3 is not a number.
        const auto intensity = std::pow (std::max (0.0f, std::sin (k * kPi)), 1.3f) * plume.brightness * brightness
                               * (glowLevel + 0.5f);
        const auto radius = plume.size + k * plume.growth;
        auto& grid = grids[plume.bright ? markGrid : haloGrid];
        grid.splat (plume.x, plume.y, radius, plume.colour, intensity);
        // A narrower second splat gives the plume a denser middle without a shape of its own.
        grid.splat (plume.x, plume.y, 0.45f * radius, plume.colour, 0.8f * intensity);
    }
}

void VaelSimulation::renderSpirals (float brightness)
{
    auto& grid = grids[bodyGrid];
    const auto& glow = input.snapshot.glow;
    const auto radius = (input.bloom * 0.1f + 0.16f) * R;
    for (int i = 0; i < noteCount(); ++i)
    {
        const auto g = glow[(size_t) i];
        if (g < 0.01f)
            continue;
        // The cap is reached at a glow of about 1.67; louder notes add no more light, which keeps
        // many overlapping splats from burning out.
        const auto I = std::min (0.12f * g, 0.2f) * brightness;
        const auto colour = noteColours[(size_t) i];
        for (auto arm : { 0.0f, kPi })
            for (int k = 0; k < 9; ++k)
            {
                const auto L = (0.08f * (float) k + 0.14f) * R;
                // The logarithm of the distance makes a logarithmic spiral: from 0.14 R to 0.78 R
                // an arm turns by 1.4 * ln(5.57), about 2.4 radians. Each note is offset by 0.9
                // radians, and the second arm lies half a turn away.
                const auto P = 1.4f * std::log (L / 27.44f) + 0.9f * (float) i + rotation + arm;
                const auto X = L * std::cos (P), Y = 0.52f * L * std::sin (P);
                // 0.978 and 0.208 are the cosine and sine of about 12 degrees, tilting the
                // flattened spiral with its right side up. The strength grows with the sine, so
                // the lower half reads as nearer.
                grid.splat (0.978f * X + 0.208f * Y, 0.978f * Y - 0.208f * X, radius, colour,
                            ((L / R * std::sin (P) * 0.5f + 0.5f) * 0.5f + 0.5f) * I);
            }
    }
}

void VaelSimulation::renderWisp (const Wisp& wisp, float intensity)
{
    const auto t = (float) time;
    const auto c = bodyColour();
    const auto near = c.towardWhite (0.35f), far = c.towardWhite (0.08f);
    auto& sparks = grids[sparkGrid];
    auto& trails = grids[trailGrid];
    auto& body = grids[bodyGrid];

    float tipDistance = 0.0f, tipAngle = 0.0f;
    for (int j = 0; j < kWispPoints; ++j)
    {
        const auto g = (float) j / (float) (kWispPoints - 1);
        const auto K = 176.4f * g + 9.8f;
        // The sway is eased in over the first 35 percent of the length, so the root holds its
        // angle while the outer part wanders. The phase keeps wisps from moving alike.
        const auto a = wisp.angle + wisp.pull
                       + 0.22f * smoothstep (juce::jlimit (0.0f, 1.0f, g / 0.35f))
                             * (0.3f * std::sin (5.3f * g - 0.23f * t + 2.0f * wisp.phase)
                                + 0.5f * std::sin (2.6f * g + 0.31f * t + wisp.phase)
                                + 0.05f * std::sin (0.5f * t + 17.0f * g + 3.0f * wisp.phase));
        const auto N = 1.9f - 1.35f * g;
        const auto ramp = juce::jlimit (0.0f, 1.0f, g / 0.12f);
        const auto U = (1.0f - 0.5f * g) * intensity * ramp * ramp;
        // Full up to g = 0.3 and zero from 0.75 on. It is squared below, so at g = 0.525 a quarter
        // of the sharp line is left, and the outer end shows only in the soft grids.
        const auto S = juce::jlimit (0.0f, 1.0f, 1.0f - (g - 0.3f) / 0.45f);
        const auto x = K * std::cos (a), y = K * std::sin (a);

        if (S > 0.0f)
            sparks.splat (x, y, N, near.toward (far, g), 0.075f * U * S * S);
        // Wider splats need fewer points to look continuous: every third for the trail, every
        // eighth for the body glow.
        if (j % 3 == 0)
            trails.splat (x, y, 5.5f - 2.0f * g, c.toward (near, 0.4f * (1.0f - g)), 0.022f * U);
        if (j % 8 == 0)
            body.splat (x, y, 17.0f - 5.0f * g, c, 0.02f * U);
        tipDistance = K;
        tipAngle = a;
    }

    for (int k = -2; k <= 2; ++k)
    {
        // Five splats along the arc spread the tip into a soft fan, weighted 1 in the middle, 0.85
        // beside it and 0.4 at the ends.
        const auto a = tipAngle + 0.045f * (float) k;
        body.splat (tipDistance * std::cos (a), tipDistance * std::sin (a), 15.0f, c,
                    (1.0f - 0.15f * (float) (k * k)) * 0.05f * intensity);
    }
    trails.splat (tipDistance * std::cos (tipAngle), tipDistance * std::sin (tipAngle), 8.0f, far, 0.03f * intensity);
}

void VaelSimulation::renderCore (float brightness)
{
    const auto t = (float) time;
    const auto massive = input.massive;
    const auto swell = input.swell;
    const auto H = 0.5f * std::sin (kTwoPi * t / 4.5f) + 0.5f;
    const auto P0 = (glowLevel * 0.03f + 0.07f) * R * 3.2f;
    const auto X = ((input.scopePeak * 0.3f + 0.25f * H + 0.35f) * swell + 1.0f) * (0.6f * massive * massive + 1.0f);
    const auto body = bodyColour();

    // Radius and strength both scale with the swell, so this glow vanishes without it. The two
    // splats after it leave brightness out and keep the core lit at a low mix.
    grids[bodyGrid].splat (0.0f, 0.0f, (0.1f * H + 0.45f) * R * swell, body.towardWhite (0.2f),
                           (0.3f * H + 0.7f) * 0.16f * swell * brightness);
    grids[bodyGrid].splat (0.0f, 0.0f, (0.25f * massive + 1.0f) * P0, body, (0.4f * glowLevel + 0.35f) * X);
    grids[sparkGrid].splat (0.0f, 0.0f, 0.3f * P0, GlowColour::white(), (0.5f * glowLevel + 0.35f) * X);
}

void VaelSimulation::renderEcho (float brightness)
{
    if (echoAmount <= 0.01f)
        return;
    const auto geometry = moonGeometry (echoMoon);
    const auto& style = moteStyles[echoMoon];
    const auto r = geometry.radius;
    const auto body = bodyColour();
    const auto phaseSine = std::sin (echoPhase);

    for (int j = 0; j < kEchoRingSplats; ++j)
    {
        const auto a = kTwoPi * (float) j / (float) kEchoRingSplats;
        const auto lx = 1.9f * r * std::cos (a), ly = style.squash * 1.9f * r * std::sin (a);
        // Turns the squashed ring by the moon's tilt. The squash has to come first, or the ring
        // would be flattened along the screen's axes instead of its own.
        const auto x = geometry.x + style.tiltCos * lx - style.tiltSin * ly;
        const auto y = geometry.y + style.tiltSin * lx + style.tiltCos * ly;
        const auto intensity = brightness * echoAmount * (echoLevel * 0.014f + 0.01f)
                               * ((std::sin (a) * 0.5f + 0.5f) * 0.65f + 0.35f);
        // While phaseSine is between -0.25 and 0.25 the ring is split over both grids: at 0, its
        // lower half goes in front and its upper half behind. motePlace gives circling motes the
        // same 0.25 sine term.
        grids[phaseSine + 0.25f * std::sin (a) < 0.0f ? backGrid : frontGrid].splat (x, y, 0.45f * r, body, intensity);
    }

    for (const auto& mote : echoMotes)
        renderMote (mote, echoMoon, geometry, echoAmount, echoLevel, brightness);
}

void VaelSimulation::renderMoonSystem (int moon, float brightness)
{
    // moonSystems starts at moon 1, while moteStyles is indexed by the moon number itself.
    const auto& system = moonSystems[(size_t) moon - 1];
    if (system.amount <= 0.01f)
        return;
    const auto geometry = moonGeometry (moon);
    const auto& style = moteStyles[(size_t) moon];
    const auto r = geometry.radius;
    // The ring runs midway between the motes' inner and outer radius, and its splats widen with
    // that range: 1.2 to 2.0 gives a ring at 1.6 r with splats of 0.288 r.
    const auto ringRadius = (style.radiusMin + style.radiusMax) * 0.5f * r;
    const auto colour = bodyColour().toward (style.colour, style.colourMix);
    const auto phaseSine = std::sin (system.phase);

    for (int i = 0; i < kMoonRingSplats; ++i)
    {
        const auto a = kTwoPi * (float) i / (float) kMoonRingSplats;
        const auto lx = ringRadius * std::cos (a), ly = style.squash * ringRadius * std::sin (a);
        const auto x = geometry.x + style.tiltCos * lx - style.tiltSin * ly;
        const auto y = geometry.y + style.tiltSin * lx + style.tiltCos * ly;
        const auto intensity = brightness * system.amount * style.ringStrength * (system.level * 0.022f + 0.016f)
                               * ((std::sin (a) * 0.5f + 0.5f) * 0.65f + 0.35f);
        grids[phaseSine + 0.25f * std::sin (a) < 0.0f ? backGrid : frontGrid]
            .splat (x, y, ((style.radiusMax - style.radiusMin) * 0.16f + 0.16f) * r, colour, intensity);
    }

    for (const auto& mote : system.motes)
        renderMote (mote, moon, geometry, system.amount, system.level, brightness);
}

VaelSimulation::MotePlace VaelSimulation::motePlace (const Mote& mote, int moon, const MoonGeometry& geometry) const noexcept
{
    const auto& style = moteStyles[(size_t) moon];
    const auto r = geometry.radius;
    const auto phaseSine = geometry.depth;
    MotePlace place;

    if (mote.appearProgress < 1.0f)
    {
        // On its way out from the vael to the moon's near rim, along a curve that rises a little.
        const auto n = mote.appearProgress;
        // At least 1, so that a moon right over the centre does not cause a division by zero.
        const auto Q = std::max (std::hypot (geometry.x, geometry.y), 1.0f);
        const auto rimX = geometry.x - geometry.x / Q * 0.6f * r;
        const auto rimY = geometry.y - geometry.y / Q * 0.6f * r;
        const auto controlX = rimX * 0.5f, controlY = rimY * 0.5f - (0.12f * Q + 49.0f);
        const auto side = mote.wobble * std::sin (n * kPi) / Q;
        // A quadratic Bezier curve whose start is the origin, so its first term drops out. The
        // wobble pushes at right angles to the path and is zero at both ends. Halfway, the curve
        // is lifted by half the control's rise: 42.5 units for Q = 300.
        place.x = 2.0f * n * (1.0f - n) * controlX + n * n * rimX - side * geometry.y;
        place.y = 2.0f * n * (1.0f - n) * controlY + n * n * rimY + side * geometry.x;
        place.fade = 0.25f + 0.75f * smoothstep (std::min (n / 0.3f, 1.0f));
        // Starts at 0, which counts as front, and reaches the moon's own depth on arrival.
        place.depth = n * phaseSine;
    }
    else
    {
        const auto k = mote.age / mote.life;
        const auto g = std::min (mote.age / 1.8f, 1.0f);
        const auto shrink = moon == echoMoon ? 0.12f : 0.1f;
        // Moves from the start radius to the circling radius by age 1.8, while the whole orbit
        // slowly tightens by 10 or 12 percent over the mote's life.
        const auto radius = (mote.startRadius + smoothstep (g) * (mote.circlingRadius - mote.startRadius))
                            * (1.0f - shrink * k) * r;
        const auto lx = std::cos (mote.angle) * radius, ly = style.squash * std::sin (mote.angle) * radius;
        place.x = geometry.x + style.tiltCos * lx - style.tiltSin * ly;
        place.y = geometry.y + style.tiltSin * lx + style.tiltCos * ly;
        // Brighter on the lower, nearer half. The last factor holds at 1 until k = 0.6 and then
        // falls to zero: at k = 0.8 it is 0.5.
        place.fade = ((std::sin (mote.angle) * 0.5f + 0.5f) * 0.7f + 0.3f) * std::min ((1.0f - k) * 2.5f, 1.0f);
        if (moon != echoMoon && mote.bright && mote.age > 2.5f)
        {
            // Bright motes leave their orbit and rise, slowly at first because q is squared. With
            // a life of 6.5 and an age of 4.5, q is 0.5: the mote is 0.55 r higher and half as
            // bright.
            const auto q = (mote.age - 2.5f) / (mote.life - 2.5f);
            place.y -= 2.2f * r * q * q;
            place.fade *= 1.0f - q;
        }
        place.depth = 0.25f * std::sin (mote.angle) + phaseSine;
    }
    return place;
}

void VaelSimulation::renderMote (const Mote& mote, int moon, const MoonGeometry& geometry, float amount, float level,
                                 float brightness)
{
    const auto& style = moteStyles[(size_t) moon];
    // Bound by position, so the names depend on the member order of MotePlace; A is the fade.
    const auto [x, y, A, depth] = motePlace (mote, moon, geometry);

    const auto w = 0.4f * std::sin (mote.twinkleRate * (float) time + mote.twinklePhase) + 0.6f;
    const auto intensity = w * A * brightness * amount * style.moteStrength * (level * 0.55f + 0.45f);
    const auto colour = moteColours[(size_t) moon][(size_t) juce::jlimit (0, 11, mote.degree)];
    // How far behind the vael the mote is, 0 for those in front. At depth -0.6 it is drawn 15
    // percent smaller and 27 percent dimmer.
    const auto e = juce::jlimit (0.0f, 1.0f, -depth);
    grids[depth < 0.0f ? backGrid : frontGrid].splatWithCore (x, y, (1.0f - 0.25f * e) * (3.0f * w + 4.0f) * mote.size,
                                                              colour, std::min ((1.0f - 0.45f * e) * intensity, 1.0f));
}

void VaelSimulation::renderPeakMarker()
{
    if (peak <= 0.02f)
        return;
    const auto& snapshot = input.snapshot;
    // The second modulo is for negative sums, since % keeps the sign in C++: -1 becomes 11. Note 9
    // with root 5 gives 14, so class 2, at two o'clock.
    const auto pitchClass = ((snapshot.scaleNotes.notes[(size_t) juce::jlimit (0, 11, noteIndex)] + snapshot.root) % 12 + 12) % 12;
    float y = 0.0f;
    const auto x = notePosition (pitchClass, kPeakMarkerRadius, y);
    grids[markGrid].splat (x, y, 16.0f * peak + 14.0f, degreeColour (noteIndex), std::min (2.5f * peak, 1.0f) * 0.12f);
}

void VaelSimulation::renderParticles (float brightness)
{
    const auto t = (float) time;
    const auto white = GlowColour::white();
    auto& sparks = grids[sparkGrid];

    for (const auto& p : particles)
    {
        const auto colour = noteColours[(size_t) juce::jlimit (0, 11, p.degree)];
        const auto w = 0.4f * std::sin (p.twinkleRate * t + p.seed) + 0.6f;
        const auto k = p.age / p.life;
        // Fades in until age 0.125 and out over the last 30 percent of life; at k = 0.85 half is
        // left.
        const auto f = std::min (8.0f * p.age, 1.0f) * (k > 0.7f ? 1.0f - (k - 0.7f) / 0.3f : 1.0f);
        const auto front = p.depth * 0.5f + 0.5f;
        const auto M = (3.0f * w + 4.0f) * p.sizeFactor * (0.7f * front + 0.55f);

        if (p.entering && p.arrivalProgress < 1.0f)
        {
            const auto a0 = p.arrivalProgress;
            const auto a = juce::jlimit (0.0f, 1.0f, std::min (6.0f * a0, 1.0f) * (a0 > 0.85f ? 1.0f - (a0 - 0.85f) / 0.15f : 1.0f)
                                                         * w * brightness * 0.9f);
            // Arriving particles may still be outside the disc, where the spark grid's mask would
            // hide them, so they go to the front grid and skip the trail and sparkle.
            grids[frontGrid].splatWithCore (p.x, p.y, M, colour, a);
            continue;
        }

        const auto d = juce::jlimit (0.0f, 1.0f, w * f * brightness * (0.7f * front + 0.3f));
        sparks.splatWithCore (p.x, p.y, M, colour, d);
        grids[trailGrid].splat (p.x, p.y, 1.4f * M, colour, 0.06f * d);

        if (p.sparkle && w > 0.94f && front > 0.55f)
        {
            const auto S = (input.glitter * 0.6f + 0.6f) * (9.0f * p.sizeFactor + 5.0f);
            // Zero right at the threshold of 0.94, so the cross grows out of the twinkle instead
            // of popping in.
            const auto c = (w - 0.94f) / 0.06f * f * brightness * 0.7f;
            // The 0.5 step stays below the splat radius of 0.55, so the arms look unbroken. The
            // upright arm is 0.8 times as long and as strong, and both are down to a quarter
            // halfway out.
            for (auto o = -S; o <= S; o += 0.5f)
            {
                const auto fall = 1.0f - std::abs (o) / S;
                const auto strength = c * fall * fall;
                sparks.splat (p.x + o, p.y, 0.55f, white, strength);
                sparks.splat (p.x, p.y + 0.8f * o, 0.55f, white, 0.8f * strength);
            }
        }
    }
}
} // namespace VaelUI
