// The particle model of the vael view: note particles, wisps, moon motes and plumes, fed by the sound.
#pragma once

#include "GlowGrid.h"
#include "processor/UiSnapshot.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace VaelUI
{
// A moon's place relative to the vael centre.
struct MoonGeometry
{
    float x = 0.0f, y = 0.0f;
    float radius = 0.0f;
    float depth = 0.0f; // the sine of the moon's phase: negative behind the vael
    float weight = 0.0f; // how visible it is
};

class VaelSimulation
{
public:
    static constexpr float kDiscRadius = 196.0f;
    static constexpr int kScopePoints = UiSnapshot::kScopePoints;
    static constexpr size_t kMaxParticles = 2000, kMaxPlumes = 160, kMaxEchoMotes = 900, kMaxMoonMotes = 1000;
    static constexpr int kNumWisps = 8;
    static constexpr uint32_t kSeed = 2310;

    enum Moon
    {
        echoMoon = 0,
        shimmerMoon = 1,
        deepMoon = 2,
        ghostMoon = 3
    };

    // The seven glow layers, in the order the view lays them down.
    enum Grid
    {
        haloGrid = 0,
        bodyGrid,
        trailGrid,
        sparkGrid,
        markGrid,
        frontGrid,
        backGrid,
        numGrids
    };

    // What the view hands over on every tick.
    struct FrameInput
    {
        UiSnapshot snapshot;
        float glitter = 0.6f, swirl = 0.4f, bloom = 0.6f, mix = 0.4f, massive = 0.0f; // normalised values
        std::array<std::array<float, kScopePoints>, 3> scopeRows {}; // the view's smoothed scope, newest first
        float swell = 0.0f, scopePeak = 0.0f;
        bool frozen = false;
        float pointerX = 0.0f, pointerY = 0.0f; // offset from the vael centre
        bool pointerValid = false;
    };

    struct NoteParticle
    {
        bool entering = true, sparkle = false;
        float joinProgress = 0.0f, bend = 0.0f, x = 0.0f, y = kDiscRadius, depth = 1.0f, radius = 0.0f, angle = 0.0f,
              verticalOffset = 0.0f, fadeIn = 0.0f;
        int degree = 0;
        float age = 0.0f, life = 0.0f, sizeFactor = 0.0f, twinkleRate = 0.0f, seed = 0.0f, speed = 1.0f, startX = 0.0f,
              startY = 0.0f, endX = 0.0f, endY = 0.0f, arrivalProgress = 0.0f, arrivalDuration = 0.5f;
    };

    // A mote of the ECHO moon or of one of the other three moons (only those use the bright flag).
    struct Mote
    {
        float appearProgress = 0.0f, appearRate = 0.0f, wobble = 0.0f, size = 0.0f, twinkleRate = 0.0f,
              twinklePhase = 0.0f;
        int degree = 0;
        float angle = 0.0f, circlingRadius = 0.0f, startRadius = 1.0f; // radii in moon radii
        float age = 0.0f, life = 0.0f;
        bool bright = false;
    };

    struct Plume
    {
        float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f, size = 0.0f, growth = 0.0f, age = 0.0f, life = 0.0f,
              brightness = 0.0f, swayPhase = 0.0f;
        GlowColour colour;
        bool bright = false;
    };

    struct MoonSystem
    {
        std::vector<Mote> motes;
        float phase = 0.0f, amount = 0.0f, level = 0.0f, scale = 1.0f;
    };

    struct Wisp
    {
        float phase = 0.0f, rate1 = 0.0f, rate2 = 0.0f, baseAngle = 0.0f, angle = 0.0f, brightness = 0.0f,
              pull = 0.0f, hover = 0.0f;
    };

    // The path of each moon and the look of its motes.
    struct MoonPath
    {
        float a, b, cosine, sine, size;
    };
    struct MoteStyle
    {
        float squash, tiltCos, tiltSin, radiusMin, radiusMax, periodSeconds;
        GlowColour colour;
        float colourMix, ringStrength, brightChance, sizeFactor, moteStrength, emissionRate;
    };
    static const std::array<MoonPath, 4> moonPaths;
    static const std::array<MoteStyle, 4> moteStyles; // entry 0, ECHO, only for its squash and tilt

    VaelSimulation();

    void step (float dt, const FrameInput& frame);
    // Draws the state into the seven grids at the render scale (1, or 2 on dense screens).
    void render (float renderScale);
    // The same, with the sparks, front and back grids laid cell for pixel on a device frame that maps a
    // view point v to v * frameScale + frameOffset, so that they need no resampling; each one's top-left
    // cell is the frame pixel at framePosition.
    void renderOnFrame (float frameScale, juce::Point<float> frameOffset);
    juce::Point<int> framePosition (int grid) const noexcept { return gridFramePositions[(size_t) grid]; }
    // moon: 0 ECHO, 1 SHIMMER, 2 DEEP, 3 GHOST; the offset is subtracted from the moon's phase.
    MoonGeometry moonGeometry (int moon, float phaseOffset = 0.0f) const noexcept;

    // Where a mote of a moon is drawn, relative to the vael centre, with its fade and depth.
    struct MotePlace
    {
        float x = 0.0f, y = 0.0f, fade = 0.0f, depth = 0.0f;
    };
    MotePlace motePlace (const Mote& mote, int moon, const MoonGeometry& geometry) const noexcept;

    float uniform01() noexcept { return (float) (generator() >> 8) * (1.0f / 16777216.0f); }
    float uniform (float a, float b) noexcept { return a + (b - a) * uniform01(); }

    // Read by the view and the renderer.
    std::mt19937 generator { kSeed };
    FrameInput input;
    std::vector<NoteParticle> particles;
    std::vector<Plume> plumes;
    std::vector<Mote> echoMotes;
    std::array<MoonSystem, 3> moonSystems; // SHIMMER, DEEP, GHOST
    float echoScale = 1.0f, echoPhase = 0.0f, echoAmount = 0.0f, echoLevel = 0.0f;
    std::array<Wisp, kNumWisps> wisps;
    float bodyR = 0.0f, bodyG = 0.0f, bodyB = 0.0f; // the constructor sets the starting colour
    bool bodyColourSet = false;
    double time = 0.0;
    float activity = 0.0f, glowLevel = 0.0f, slowGlow = 0.0f, peak = 0.0f, motion = 0.0f, angularRate = 0.0f,
          rotation = 0.0f, frozenLevel = 0.3f;
    int noteIndex = 0;
    bool wasFrozen = false;
    std::array<GlowGrid, numGrids> grids;
    std::array<juce::Point<int>, numGrids> gridFramePositions {};

    // The pull toward the centre of the last step (0 while frozen and not playing).
    float pull = 0.0f;

    GlowColour bodyColour() const noexcept { return { bodyR, bodyG, bodyB }; }
    // The colour of a scale degree: by its interval above the key root.
    GlowColour degreeColour (int degree) const noexcept;
    int noteCount() const noexcept;

private:
    bool frozenStill = false;
    std::array<float, GlowGrid::kAngleSteps> haloTable {}, edgeTable {};
    // This frame's colour of each scale degree, and of a mote of each moon at each degree.
    std::array<GlowColour, 12> noteColours {};
    std::array<std::array<GlowColour, 12>, 4> moteColours {};

    GlowColour averageNoteColour() const;
    int pickNoteByGlow() noexcept;
    void spawnParticle (int degree);
    void advanceParticles (float dt);
    void advanceWisps (float dt);
    void addEchoMote();
    void addMoonMote (MoonSystem& system, const MoteStyle& style);
    void advanceMotes (std::vector<Mote>& motes, int moon, float dt);
    void addPlume();
    void advancePlumes (float dt);

    // Renderer parts.
    // sharpScale: the cell scale of the sparks, front and back grids; with a frame offset they are laid on
    // that frame's pixels.
    void configureGrids (float sharpScale, const juce::Point<float>* frameOffset);
    void renderLayers();
    void renderHalo (float brightness);
    void renderBody (float brightness);
    void renderPlumes (float brightness);
    void renderSpirals (float brightness);
    void renderWisp (const Wisp& wisp, float intensity);
    void renderCore (float brightness);
    void renderEcho (float brightness);
    void renderMoonSystem (int moon, float brightness);
    void renderMote (const Mote& mote, int moon, const MoonGeometry& geometry, float amount, float level,
                     float brightness);
    void renderPeakMarker();
    void renderParticles (float brightness);
};
} // namespace VaelUI
