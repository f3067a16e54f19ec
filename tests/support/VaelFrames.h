// Scripted frame inputs for the vael view's simulation: silence, a loud sung note with all moons, a frozen pad.
#pragma once

#include "editor/vael/VaelSimulation.h"

#include <cmath>

namespace testing_support
{
// Nothing heard, defaults everywhere.
inline VaelUI::VaelSimulation::FrameInput silentFrame()
{
    return {};
}

// A loud note on degree 2 of C major, the other degrees glowing a little, every moon on and turning.
inline VaelUI::VaelSimulation::FrameInput loudFrame (float seconds, float massive = 0.0f)
{
    VaelUI::VaelSimulation::FrameInput frame;
    auto& s = frame.snapshot;
    s.inputLevel = 0.6f;
    s.root = 0;
    s.scale = 1;
    s.scaleNotes = ScaleTable::notes (1);
    for (int i = 0; i < s.scaleNotes.count; ++i)
        s.glow[(size_t) i] = 0.15f + 0.1f * (float) (i % 3);
    s.glow[2] = 1.2f;
    s.strongestDegree = 2;
    s.echoPhase = 0.7f * seconds;
    s.echoLevel = 0.6f;
    s.echoAmount = 0.5f;
    s.shimmerPhase = 0.5f * seconds + 1.0f;
    s.shimmerLevel = 0.5f;
    s.shimmerAmount = 0.6f;
    s.deepPhase = 0.3f * seconds + 2.5f;
    s.deepLevel = 0.4f;
    s.deepAmount = 0.7f;
    s.ghostPhase = 0.9f * seconds + 4.0f;
    s.ghostLevel = 0.5f;
    s.ghostAmount = 0.5f;
    for (int i = 0; i < UiSnapshot::kScopePoints; ++i)
        s.scope[(size_t) i] = 0.5f * std::sin ((float) i * 0.2f + seconds * 3.0f);
    frame.scopeRows[0] = s.scope;
    frame.massive = massive;
    frame.swell = massive > 0.45f ? 1.0f : 0.0f;
    frame.scopePeak = 0.5f;
    frame.mix = 0.6f;
    frame.pointerValid = true;
    frame.pointerX = 120.0f;
    frame.pointerY = -60.0f;
    return frame;
}

// Runs a simulation for a number of 33 ms ticks of a scene.
template <typename Scene>
inline void runTicks (VaelUI::VaelSimulation& simulation, int ticks, Scene scene, float dt = 0.033f)
{
    for (int i = 0; i < ticks; ++i)
        simulation.step (dt, scene ((float) simulation.time + dt));
}
} // namespace testing_support
