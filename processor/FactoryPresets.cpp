// The factory bank and the group builders its presets are made of.
#include "FactoryPresets.h"

#include <cmath>

namespace
{
// The shimmer and deep knobs are perceptual curves over the listed amounts.
constexpr float kShimmerCurve = 0.4f;
constexpr float kDeepCurve = 1.0f / 2.2f;
} // namespace

// The four values every preset in the bank sets, written to the knobs as given, without a curve.
// The arguments are plain floats in a row, so a swapped pair compiles and merely sounds different.
PresetValues presetCore (float glitter, float swirl, float bloom, float mix)
{
    return { { "glitter", glitter }, { "swirl", swirl }, { "bloom", bloom }, { "mix", mix } };
}

// Returns between three and nine entries: one switch per moon, plus an amount and a mode for each
// that is on. The switch is written even when off, so a moon left on by an earlier preset is
// turned off.
PresetValues presetMoons (float echo, int echoTime, float shimmer, int shimmerHeight, float deep, int deepTail)
{
    // A moon that is off lists only its switch, so its amount and mode return to their defaults.
    PresetValues values;
    // The amount alone decides the switch. A mode passed along with an amount of 0 has no effect
    // and is dropped.
    values.push_back ({ "echoOn", echo > 0.0f ? 1.0f : 0.0f });
    if (echo > 0.0f)
    {
        // Echo goes to its knob unchanged, unlike the other two moons, so 0.2 in the bank is 0.2
        // on the knob.
        values.push_back ({ "echo", echo });
        values.push_back ({ "echoTime", (float) echoTime });
    }
    values.push_back ({ "shimmerOn", shimmer > 0.0f ? 1.0f : 0.0f });
    if (shimmer > 0.0f)
    {
        // Turns the listed amount into a knob position: 0.5 becomes about 0.76. The bank below
        // must therefore hold amounts, not values read off the knob.
        values.push_back ({ "shimmer", std::pow (shimmer, kShimmerCurve) });
        values.push_back ({ "shimmerHeight", (float) shimmerHeight });
    }
    values.push_back ({ "deepOn", deep > 0.0f ? 1.0f : 0.0f });
    if (deep > 0.0f)
    {
        // The same idea with the gentler deep curve: 0.6 becomes about 0.79, and 1.0 stays 1.0.
        values.push_back ({ "deep", std::pow (deep, kDeepCurve) });
        values.push_back ({ "deepTail", (float) deepTail });
    }
    return values;
}

// Passed on without a curve. Presets that do not use it leave the group out instead of listing 0.
PresetValues presetMassive (float value) { return { { "massive", value } }; }

PresetValues presetTone (float value) { return { { "tone", value } }; }

// Exists only in the on form; a preset that wants it off simply does not list it.
PresetValues presetDrumsIn() { return { { "drumsIn", 1.0f } }; }

// Appends the groups in the order given and does not look for repeated names. The builders above
// use separate names, so each group can appear once in a preset without a clash.
PresetValues joinPresetGroups (std::initializer_list<PresetValues> groups)
{
    PresetValues joined;
    for (const auto& group : groups)
        joined.insert (joined.end(), group.begin(), group.end());
    return joined;
}

// Builds the whole bank anew on each call and returns it by value. Presets keep the order in which
// they are written here.
std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> bank;
    // Matches the 75 presets below, so the vector does not move while it is filled. Going past it
    // would cost a reallocation, not an error.
    bank.reserve (75);
    juce::String category;
    // The lambda holds category by reference and copies its value at each call, so a preset
    // belongs to the category assigned last before it. Moving a line across an assignment moves
    // the preset to another category.
    const auto add = [&] (const char* name, std::initializer_list<PresetValues> groups)
    { bank.push_back ({ juce::String (name), category, joinPresetGroups (groups) }); };

    category = "Sound Design: Atmospheres";
    // Comes to 11 entries: four core values, three for echo, three for shimmer with 0.5 stored as
    // about 0.76, and only the switch for deep.
    add ("Frozen Comet", { presetCore (0.7f, 0.6f, 0.9f, 0.7f), presetMoons (0.2f, 6, 0.5f, 1, 0.0f, 0) });
    add ("Nebula", { presetCore (0.5f, 0.85f, 1.0f, 0.68f), presetMoons (0.0f, 0, 0.4f, 0, 0.35f, 1) });
    add ("Crystal Cave", { presetCore (0.9f, 0.35f, 0.7f, 0.6f), presetMoons (0.35f, 2, 0.0f, 0, 0.0f, 0) });
    add ("Deep Space Drift", { presetCore (0.3f, 0.7f, 1.0f, 0.8f), presetMoons (0.25f, 6, 0.0f, 0, 0.6f, 3) });
    add ("Aurora", { presetCore (0.75f, 0.8f, 0.85f, 0.6f), presetMoons (0.0f, 0, 0.45f, 0, 0.0f, 0) });
    add ("Glass Rain", { presetCore (1.0f, 0.5f, 0.65f, 0.55f), presetMoons (0.3f, 0, 0.35f, 0, 0.0f, 0) });
    add ("Haunted Halo", { presetCore (0.4f, 0.6f, 0.9f, 0.5f), presetMoons (0.0f, 0, 0.25f, 0, 0.3f, 1) });
    add ("Choir of Moons", { presetCore (0.6f, 0.6f, 0.9f, 0.55f), presetMoons (0.3f, 5, 0.35f, 0, 0.25f, 1) });

    // From here on some presets add presetDrumsIn as a third group; the category before this one
    // uses core and moons alone.
    category = "Sound Design: Trailers & FX";
    add ("Monolith", { presetCore (0.2f, 0.3f, 1.0f, 0.55f), presetMoons (0.2f, 6, 0.0f, 0, 0.6f, 4) });
    add ("Glitter Riser", { presetCore (1.0f, 0.8f, 0.6f, 0.7f), presetMoons (0.0f, 0, 0.7f, 1, 0.0f, 0) });
    add ("Impact Bloom", { presetCore (0.5f, 0.4f, 0.9f, 0.6f), presetMoons (0.0f, 0, 0.0f, 0, 0.6f, 1), presetDrumsIn() });
    add ("Satellite Signal", { presetCore (0.6f, 0.5f, 0.5f, 0.5f), presetMoons (0.62f, 2, 0.0f, 0, 0.0f, 0) });
    add ("Magic Spell", { presetCore (0.95f, 0.7f, 0.7f, 0.6f), presetMoons (0.3f, 0, 0.5f, 1, 0.0f, 0) });
    add ("Time Stands Still", { presetCore (0.7f, 0.5f, 1.0f, 0.6f), presetMoons (0.0f, 0, 0.3f, 0, 0.0f, 0) });
    // A deep amount of 1.0 is the top of the range and passes through the curve unchanged.
    add ("Sub Drop Glow", { presetCore (0.15f, 0.3f, 0.8f, 0.5f), presetMoons (0.0f, 0, 0.0f, 0, 1.0f, 4), presetDrumsIn() });
    // All three moons are on, so this one lists 13 entries, nine of them from presetMoons.
    add ("Alien Transmission", { presetCore (0.8f, 0.9f, 0.5f, 0.6f), presetMoons (0.6f, 0, 0.4f, 1, 0.3f, 0) });
    add ("Spiral Down", { presetCore (0.7f, 0.6f, 0.6f, 0.45f), presetMoons (0.75f, 7, 0.3f, 0, 0.0f, 0) });
    add ("Creature Breath", { presetCore (0.3f, 0.7f, 0.7f, 0.55f), presetMoons (0.0f, 0, 0.0f, 0, 0.5f, 3), presetDrumsIn() });

    // Each preset in this category carries a massive group, from 0.7 to 1.0; tone and drumsIn are
    // added only where needed.
    category = "Sound Design: Huge & Wide";
    add ("Colossus", { presetCore (0.3f, 0.5f, 1.0f, 0.65f), presetMoons (0.2f, 6, 0.0f, 0, 0.6f, 4), presetMassive (1.0f), presetTone (0.2f) });
    add ("Cathedral of Light", { presetCore (0.7f, 0.6f, 1.0f, 0.6f), presetMoons (0.0f, 0, 0.45f, 1, 0.3f, 1), presetMassive (0.8f) });
    // Uses all five groups and all three moons, which makes 16 entries.
    add ("Supernova", { presetCore (0.9f, 0.8f, 0.9f, 0.5f), presetMoons (0.3f, 6, 0.4f, 2, 0.25f, 1), presetMassive (0.9f), presetTone (0.35f), presetDrumsIn() });
    add ("Event Horizon", { presetCore (0.25f, 0.7f, 1.0f, 0.75f), presetMoons (0.25f, 5, 0.0f, 0, 0.6f, 3), presetMassive (1.0f) });
    add ("Titan Impact", { presetCore (0.4f, 0.4f, 0.85f, 0.55f), presetMoons (0.0f, 0, 0.0f, 0, 0.7f, 4), presetMassive (0.85f), presetDrumsIn() });
    add ("Wide Horizon", { presetCore (0.6f, 0.7f, 0.9f, 0.6f), presetMoons (0.3f, 4, 0.35f, 0, 0.0f, 0), presetMassive (0.7f) });
    add ("Galaxy Swell", { presetCore (0.8f, 0.85f, 1.0f, 0.7f), presetMoons (0.0f, 0, 0.5f, 2, 0.3f, 1), presetMassive (0.9f), presetTone (0.15f) });
    add ("Stadium of Stars", { presetCore (0.95f, 0.6f, 0.8f, 0.6f), presetMoons (0.35f, 0, 0.4f, 1, 0.0f, 0), presetMassive (0.75f) });
    add ("Leviathan", { presetCore (0.2f, 0.6f, 0.9f, 0.6f), presetMoons (0.0f, 0, 0.0f, 0, 0.55f, 3), presetMassive (0.9f), presetTone (0.15f), presetDrumsIn() });
    add ("Endless Canyon", { presetCore (0.5f, 0.5f, 0.8f, 0.5f), presetMoons (0.55f, 6, 0.0f, 0, 0.25f, 1), presetMassive (0.8f) });

    // The five categories from here to the keys use only core and moons, so massive, tone and
    // drumsIn go unlisted in them.
    category = "Music: Vocals";
    add ("Halo Vocal", { presetCore (0.45f, 0.35f, 0.55f, 0.3f), presetMoons (0.25f, 4, 0.3f, 0, 0.0f, 0) });
    add ("Ballad Bloom", { presetCore (0.4f, 0.3f, 0.75f, 0.44f), presetMoons (0.2f, 5, 0.0f, 0, 0.0f, 0) });
    add ("Choir in the Glass", { presetCore (0.5f, 0.55f, 0.85f, 0.55f), presetMoons (0.0f, 0, 0.45f, 0, 0.0f, 0) });
    add ("Airy Doubles", { presetCore (0.7f, 0.6f, 0.45f, 0.42f), presetMoons (0.15f, 0, 0.0f, 0, 0.0f, 0) });
    add ("Dream Pop Vocal", { presetCore (0.6f, 0.7f, 0.8f, 0.5f), presetMoons (0.35f, 2, 0.28f, 0, 0.0f, 0) });
    add ("Unravel", { presetCore (0.45f, 0.3f, 0.45f, 0.25f), presetMoons (0.8f, 7, 0.0f, 0, 0.0f, 0) });
    add ("Distant Hymn", { presetCore (0.3f, 0.4f, 1.0f, 0.65f), presetMoons (0.0f, 0, 0.3f, 0, 0.25f, 1) });

    category = "Music: Acoustic & Clean Guitar";
    add ("Fingerpicked Glow", { presetCore (0.5f, 0.35f, 0.6f, 0.4f), presetMoons (0.2f, 2, 0.0f, 0, 0.0f, 0) });
    add ("Strum Shimmer", { presetCore (0.65f, 0.45f, 0.5f, 0.3f), presetMoons (0.0f, 0, 0.3f, 0, 0.0f, 0) });
    add ("Open Tuning", { presetCore (0.4f, 0.3f, 0.8f, 0.45f), presetMoons (0.0f, 0, 0.0f, 0, 0.2f, 1) });
    add ("Clean Arpeggio Sparkle", { presetCore (0.8f, 0.5f, 0.45f, 0.35f), presetMoons (0.3f, 1, 0.0f, 0, 0.0f, 0) });
    // With all three amounts at 0 the moons still contribute their three off switches, giving
    // seven entries in all.
    add ("Campfire Halo", { presetCore (0.35f, 0.25f, 0.65f, 0.38f), presetMoons (0.0f, 0, 0.0f, 0, 0.0f, 0) });
    add ("Nylon Moonlight", { presetCore (0.45f, 0.4f, 0.7f, 0.4f), presetMoons (0.25f, 3, 0.2f, 0, 0.0f, 0) });

    category = "Music: Lead Guitar";
    add ("Soaring Lead", { presetCore (0.55f, 0.4f, 0.6f, 0.35f), presetMoons (0.4f, 4, 0.25f, 0, 0.0f, 0) });
    add ("Cathedral Solo", { presetCore (0.45f, 0.5f, 0.9f, 0.45f), presetMoons (0.3f, 5, 0.0f, 0, 0.2f, 1) });
    add ("Glass Bends", { presetCore (0.75f, 0.6f, 0.5f, 0.38f), presetMoons (0.3f, 2, 0.0f, 0, 0.0f, 0) });
    add ("Slow Burn", { presetCore (0.35f, 0.3f, 0.75f, 0.4f), presetMoons (0.35f, 3, 0.0f, 0, 0.25f, 0) });
    add ("Unwinding Solo", { presetCore (0.55f, 0.45f, 0.6f, 0.38f), presetMoons (0.55f, 7, 0.0f, 0, 0.2f, 0) });
    add ("Starlit Ambient Lead", { presetCore (0.65f, 0.7f, 1.0f, 0.6f), presetMoons (0.3f, 5, 0.5f, 1, 0.0f, 0) });

    category = "Music: Piano";
    add ("Felt Piano Halo", { presetCore (0.3f, 0.3f, 0.65f, 0.35f), presetMoons (0.0f, 0, 0.0f, 0, 0.0f, 0) });
    add ("Sparkling Grand", { presetCore (0.7f, 0.4f, 0.6f, 0.36f), presetMoons (0.0f, 0, 0.25f, 0, 0.0f, 0) });
    add ("Lullaby", { presetCore (0.5f, 0.35f, 0.75f, 0.4f), presetMoons (0.2f, 3, 0.2f, 0, 0.0f, 0) });
    add ("Underwater Piano", { presetCore (0.15f, 0.55f, 0.8f, 0.5f), presetMoons (0.0f, 0, 0.0f, 0, 0.35f, 1) });
    add ("Film Score Piano", { presetCore (0.45f, 0.4f, 0.9f, 0.45f), presetMoons (0.2f, 5, 0.0f, 0, 0.25f, 1) });

    category = "Music: Keys & Synths";
    add ("Electric Piano Dust", { presetCore (0.65f, 0.5f, 0.6f, 0.48f), presetMoons (0.3f, 2, 0.0f, 0, 0.0f, 0) });
    add ("Pad Bloom", { presetCore (0.45f, 0.6f, 0.95f, 0.6f), presetMoons (0.0f, 0, 0.3f, 0, 0.0f, 0) });
    add ("Pluck Constellation", { presetCore (0.85f, 0.55f, 0.5f, 0.48f), presetMoons (0.45f, 1, 0.3f, 1, 0.0f, 0) });
    add ("Night Drive", { presetCore (0.55f, 0.45f, 0.65f, 0.48f), presetMoons (0.4f, 2, 0.0f, 0, 0.3f, 0) });
    // Differs from the preset above only in the echo, with amount 0.6 instead of 0.4 and mode 7
    // instead of 2. A change to the shared values has to be made in both.
    add ("Night Drive Unwind", { presetCore (0.55f, 0.45f, 0.65f, 0.48f), presetMoons (0.6f, 7, 0.0f, 0, 0.3f, 0) });
    add ("Organ Sanctuary", { presetCore (0.4f, 0.3f, 0.85f, 0.5f), presetMoons (0.0f, 0, 0.0f, 0, 0.2f, 1) });
    add ("Arp Galaxy", { presetCore (0.75f, 0.7f, 0.6f, 0.5f), presetMoons (0.4f, 0, 0.3f, 0, 0.0f, 0) });

    // The mix stays low here, from 0.08 to 0.32, so the dry hits remain in front.
    category = "Music: Drums & Percussion";
    add ("Dub Snare Echo", { presetCore (0.3f, 0.2f, 0.3f, 0.1f), presetMoons (0.55f, 2, 0.0f, 0, 0.0f, 0) });
    // Shares its core values with the first preset of this category; only echo amount and mode
    // differ.
    add ("Unwind Fill", { presetCore (0.3f, 0.2f, 0.3f, 0.1f), presetMoons (0.6f, 7, 0.0f, 0, 0.0f, 0) });
    add ("Sub Kick Glow", { presetCore (0.2f, 0.2f, 0.3f, 0.08f), presetMoons (0.0f, 0, 0.0f, 0, 0.55f, 2) });
    add ("Cymbal Sparkle", { presetCore (0.5f, 0.3f, 0.3f, 0.1f), presetMoons (0.0f, 0, 0.55f, 0, 0.0f, 0) });
    add ("Tuned Ring", { presetCore (0.4f, 0.2f, 0.15f, 0.32f), presetMoons (0.0f, 0, 0.0f, 0, 0.0f, 0), presetDrumsIn() });
    add ("Cavern Kit", { presetCore (0.2f, 0.3f, 0.45f, 0.26f), presetMoons (0.2f, 5, 0.0f, 0, 0.3f, 1), presetDrumsIn() });

    // Like its sound design counterpart, this category gives each preset a massive group, here
    // from 0.6 to 1.0.
    category = "Music: Huge & Wide";
    add ("Anthem Vocal", { presetCore (0.5f, 0.45f, 0.75f, 0.42f), presetMoons (0.3f, 4, 0.3f, 0, 0.0f, 0), presetMassive (0.6f) });
    add ("Wall of Voices", { presetCore (0.55f, 0.65f, 0.95f, 0.55f), presetMoons (0.0f, 0, 0.4f, 0, 0.2f, 1), presetMassive (0.9f) });
    add ("Arena Lead", { presetCore (0.55f, 0.45f, 0.7f, 0.4f), presetMoons (0.45f, 4, 0.25f, 0, 0.0f, 0), presetMassive (0.7f) });
    add ("Post-Rock Swell", { presetCore (0.6f, 0.6f, 1.0f, 0.55f), presetMoons (0.35f, 5, 0.4f, 2, 0.25f, 1), presetMassive (0.9f) });
    add ("Big Sky Guitar", { presetCore (0.55f, 0.5f, 0.8f, 0.42f), presetMoons (0.3f, 2, 0.15f, 0, 0.0f, 0), presetMassive (0.75f) });
    add ("Cinematic Grand", { presetCore (0.55f, 0.45f, 0.95f, 0.48f), presetMoons (0.2f, 5, 0.0f, 0, 0.18f, 1), presetMassive (0.8f), presetTone (0.45f) });
    // The deep amount of 0.28 reaches the knob as about 0.56, so the moon is set higher than the
    // listed number suggests.
    add ("Hymn of the Deep", { presetCore (0.5f, 0.4f, 1.0f, 0.55f), presetMoons (0.0f, 0, 0.0f, 0, 0.28f, 4), presetMassive (0.85f), presetTone (0.45f) });
    add ("Widescreen Keys", { presetCore (0.6f, 0.55f, 0.8f, 0.5f), presetMoons (0.35f, 2, 0.3f, 0, 0.0f, 0), presetMassive (0.7f) });
    add ("Mountain Pad", { presetCore (0.45f, 0.7f, 1.0f, 0.65f), presetMoons (0.0f, 0, 0.35f, 0, 0.35f, 1), presetMassive (1.0f) });
    // Keeps the low mix of the drum presets, 0.12, although all three moons and the massive group
    // are on.
    add ("Huge Drums", { presetCore (0.3f, 0.2f, 0.4f, 0.12f), presetMoons (0.45f, 2, 0.2f, 0, 0.45f, 2), presetMassive (0.8f), presetTone (0.2f) });

    return bank;
}
