// What a host must see of each parameter, in host order: ID, name, default text and automation flag.
#pragma once

#include <cstring>
#include <vector>

namespace testing_support
{
// One hand-written table serves both editions: expectedParameters copies its rows in order and
// leaves out those that pedal() rejects. The flags are derived from the ID, so a new row needs no
// extra column, but its ID decides how both tests treat it. The full list has 53 rows and the
// Pedal list 40.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;

    // The whole ID is compared, so "ghostOn" is not automatable while "ghost" and "ghostSwell"
    // are.
    bool automatable() const { return std::strcmp (id, "ghostOn") != 0 && std::strcmp (id, "picksFor") != 0; }
    // Only the first four characters are compared, which drops "picksFor" along with "pick0" to
    // "pick11", 13 rows in all. Any new ID starting with "pick" would be dropped too.
    bool pedal() const { return std::strncmp (id, "pick", 4) != 0; } // the Pedal edition has no picks
};

// The skewed "grainSize" default comes back from its normalised form a hair below 1, so it shows two decimals.
inline std::vector<ExpectedParameter> expectedParameters (bool pedalEdition)
{
    // Row order is part of the expectation, so a parameter belongs at its host position, not at
    // the end by default.
    static const ExpectedParameter full[] = {
        { "glitter", "Glitter", "60%" }, { "swirl", "Swirl", "40%" }, { "bloom", "Bloom", "60%" },
        { "massive", "Massive", "0%" }, { "mix", "Mix", "40%" }, { "freeze", "Freeze", "Off" },
        { "echoOn", "Echo On", "On" }, { "echo", "Echo", "30%" }, { "echoTime", "Echo Time", "1/4" },
        { "shimmerOn", "Shimmer On", "Off" }, { "shimmer", "Shimmer", "40%" }, { "shimmerHeight", "Shimmer Height", "1 octave" },
        { "deepOn", "Deep On", "Off" }, { "deep", "Deep", "40%" }, { "deepTail", "Deep Tail", "Short" },
        { "ghostOn", "Ghost On", "Off" }, { "ghost", "Ghost", "45%" }, { "ghostSwell", "Ghost Swell", "Long" },
        { "drumsIn", "Drums In", "Off" }, { "keyAuto", "Key Auto", "Off" }, { "keyRoot", "Key", "C" },
        { "keyScale", "Scale", "All notes" },
        { "pick0", "Bloom Root", "On" }, { "pick1", "Bloom +1", "On" }, { "pick2", "Bloom +2", "On" },
        { "pick3", "Bloom +3", "On" }, { "pick4", "Bloom +4", "On" }, { "pick5", "Bloom +5", "On" },
        { "pick6", "Bloom +6", "On" }, { "pick7", "Bloom +7", "On" }, { "pick8", "Bloom +8", "On" },
        { "pick9", "Bloom +9", "On" }, { "pick10", "Bloom +10", "On" }, { "pick11", "Bloom +11", "On" },
        { "picksFor", "Note Picks", "0" }, { "duck", "Duck", "0%" }, { "tone", "Tone", "neutral" },
        { "output", "Output", "0.0 dB" }, { "mixLock", "Mix Lock", "Off" }, { "chords", "Chords", "Off" },
        { "play", "Play", "Off" }, { "position", "Sample Position", "25%" }, { "glide", "Sample Glide", "Off" },
        { "grainSize", "Grain Size", "x1.00" }, { "grainShape", "Grain Shape", "soft" }, { "grainReverse", "Grain Reverse", "0%" },
        { "grainColour", "Grain Colour", "0%" }, { "grainDrift", "Grain Drift", "0%" }, { "glideSpeed", "Glide Speed", "x1.00" },
        { "noteAttack", "Note Attack", "15 ms" }, { "noteRelease", "Note Release", "500 ms" }, { "tail", "Tail", "Normal" },
        { "bypass", "Bypass", "Off" },
    };
    // Skipped rows leave no gap: "duck" is at index 35 in the full list and at 22 in the Pedal
    // list, right after "keyScale".
    std::vector<ExpectedParameter> list;
    for (const auto& p : full)
        if (! pedalEdition || p.pedal())
            list.push_back (p);
    return list;
}
} // namespace testing_support
