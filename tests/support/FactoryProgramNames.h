// The names of the 76 programs in host order, as a host must see them.
#pragma once

namespace testing_support
{
// A name's position is its program number, counted from 0: "Default" is 0 and "Huge Drums" is 75.
// Inserting or moving a name therefore shifts the expected number of those after it. The size is
// written out, so a name too many does not compile, but a name too few leaves a null pointer at
// the end. A forgotten comma has the same effect, because C++ joins neighbouring string literals
// into one.
inline const char* const factoryProgramNames[76] = {
    "Default",
    "Frozen Comet", "Nebula", "Crystal Cave", "Deep Space Drift", "Aurora", "Glass Rain", "Haunted Halo",
    "Choir of Moons", "Monolith", "Glitter Riser", "Impact Bloom", "Satellite Signal", "Magic Spell",
    "Time Stands Still", "Sub Drop Glow", "Alien Transmission", "Spiral Down", "Creature Breath", "Colossus",
    "Cathedral of Light", "Supernova", "Event Horizon", "Titan Impact", "Wide Horizon", "Galaxy Swell",
    "Stadium of Stars", "Leviathan", "Endless Canyon", "Halo Vocal", "Ballad Bloom", "Choir in the Glass",
    "Airy Doubles", "Dream Pop Vocal", "Unravel", "Distant Hymn", "Fingerpicked Glow", "Strum Shimmer",
    "Open Tuning", "Clean Arpeggio Sparkle", "Campfire Halo", "Nylon Moonlight", "Soaring Lead",
    "Cathedral Solo", "Glass Bends", "Slow Burn", "Unwinding Solo", "Starlit Ambient Lead", "Felt Piano Halo",
    "Sparkling Grand", "Lullaby", "Underwater Piano", "Film Score Piano", "Electric Piano Dust", "Pad Bloom",
    "Pluck Constellation", "Night Drive", "Night Drive Unwind", "Organ Sanctuary", "Arp Galaxy",
    "Dub Snare Echo", "Unwind Fill", "Sub Kick Glow", "Cymbal Sparkle", "Tuned Ring", "Cavern Kit",
    "Anthem Vocal", "Wall of Voices", "Arena Lead", "Post-Rock Swell", "Big Sky Guitar", "Cinematic Grand",
    "Hymn of the Deep", "Widescreen Keys", "Mountain Pad", "Huge Drums",
};
} // namespace testing_support
