// Key state from the processor, the pick writer, and the spelling of keys, scales and chords.
#include "KeyNaming.h"

#include "ParameterGesture.h"
#include "processor/Parameters.h"
#include "processor/VaelProcessor.h"

#include <array>
#include <initializer_list>

namespace VaelUI
{
namespace
{
constexpr int kAllBits = 0xfff;

const juce::String& sharpSign()
{
    static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x99\xaf"));
    return sign;
}

const juce::String& flatSign()
{
    static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x99\xad"));
    return sign;
}

int wrapPitchClass (int pitchClass) { return ((pitchClass % 12) + 12) % 12; }

bool isSwitchOn (const VaelProcessor& processor, const char* id)
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr && value->load() >= 0.5f;
}

int roundedValue (const VaelProcessor& processor, const char* id)
{
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? juce::roundToInt (value->load()) : 0;
}

// Rotates a 12-bit mask so that bit `by` becomes bit 0.
int rotateDown (int mask, int by) { return ((mask >> by) | (mask << (12 - by))) & kAllBits; }

// Rotates a 12-bit mask so that bit 0 becomes bit `by`.
int rotateUp (int mask, int by) { return ((mask >> (12 - by)) | (mask << by)) & kAllBits; }

//==============================================================================
constexpr std::array<char, 7> kLetters { 'C', 'D', 'E', 'F', 'G', 'A', 'B' };
constexpr std::array<int, 7> kLetterPitchClasses { 0, 2, 4, 5, 7, 9, 11 };
// The letter each root is spelled with: roots 1, 3, 6, 8 and 10 are C♯, E♭, F♯, A♭ and B♭.
constexpr std::array<int, 12> kRootLetters { 0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6 };

juce::String accidentalName (int pitchClass, bool sharps)
{
    // Pitch classes on a black key sit between two letters: the one below with a sharp, above with a flat.
    static const std::array<int, 12> below { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    const int letter = below[(size_t) pitchClass];
    if (kLetterPitchClasses[(size_t) letter] == pitchClass)
        return juce::String::charToString (kLetters[(size_t) letter]);
    return sharps ? juce::String::charToString (kLetters[(size_t) letter]) + sharpSign()
                  : juce::String::charToString (kLetters[(size_t) (letter + 1)]) + flatSign();
}

// Seven-note scales: each degree takes the next letter, with whatever signs it needs to reach its pitch.
juce::StringArray spellByLetters (int root, const ScaleNotes& notes)
{
    juce::StringArray names;
    for (int d = 0; d < notes.count; ++d)
    {
        const int letter = (kRootLetters[(size_t) root] + d) % 7;
        int offset = wrapPitchClass (root + notes.notes[(size_t) d]) - kLetterPitchClasses[(size_t) letter];
        offset = wrapPitchClass (offset + 5) - 5; // into -5..6
        juce::String name = juce::String::charToString (kLetters[(size_t) letter]);
        if (offset == 1 || offset == 2)
            name << juce::String::repeatedString (sharpSign(), offset);
        else if (offset == -1 || offset == -2)
            name << juce::String::repeatedString (flatSign(), -offset);
        names.add (name);
    }
    return names;
}

// Pentatonic and blues scales skip letters, so they take one table of names: sharps or flats.
juce::StringArray spellFromTable (int root, int scale, const ScaleNotes& notes)
{
    const auto& rootName = VaelParameters::noteNames()[root];
    bool sharps;
    if (rootName.contains (sharpSign()))
        sharps = true;
    else if (rootName.contains (flatSign()))
        sharps = false;
    else
    {
        // A natural root follows its reference key; minor-type scales borrow their relative major's.
        const int reference = (scale == 7 || scale == 8) ? (root + 3) % 12 : root;
        static constexpr std::array<bool, 12> sharpKeys { false, false, true,  false, true,  false,
                                                          true,  true,  false, true,  false, true };
        sharps = sharpKeys[(size_t) reference];
    }

    juce::StringArray names;
    for (int d = 0; d < notes.count; ++d)
        names.add (accidentalName (wrapPitchClass (root + notes.notes[(size_t) d]), sharps));
    return names;
}

//==============================================================================
constexpr int bitsOf (std::initializer_list<int> intervals)
{
    int mask = 0;
    for (int i : intervals)
        mask |= 1 << i;
    return mask;
}

struct ChordPattern
{
    int intervals; // above the candidate root, as a 12-bit mask
    const char* suffix;
};

// Searched in this order: the first pattern that fits names the chord.
constexpr ChordPattern kChordPatterns[] {
    { bitsOf ({ 0, 4, 7 }), "MAJOR" },
    { bitsOf ({ 0, 3, 7 }), "MINOR" },
    { bitsOf ({ 0, 4, 7, 10 }), "7" },
    { bitsOf ({ 0, 4, 7, 11 }), "MAJOR 7" },
    { bitsOf ({ 0, 3, 7, 10 }), "MINOR 7" },
    { bitsOf ({ 0, 4, 7, 9 }), "6" },
    { bitsOf ({ 0, 3, 7, 9 }), "MINOR 6" },
    { bitsOf ({ 0, 2, 7 }), "SUS2" },
    { bitsOf ({ 0, 5, 7 }), "SUS4" },
    { bitsOf ({ 0, 5, 7, 10 }), "7 SUS4" },
    { bitsOf ({ 0, 2, 4, 7 }), "ADD9" },
    { bitsOf ({ 0, 2, 3, 7 }), "MINOR ADD9" },
    { bitsOf ({ 0, 2, 4, 7, 10 }), "9" },
    { bitsOf ({ 0, 2, 4, 7, 11 }), "MAJOR 9" },
    { bitsOf ({ 0, 2, 3, 7, 10 }), "MINOR 9" },
    { bitsOf ({ 0, 3, 6 }), "DIM" },
    { bitsOf ({ 0, 3, 6, 9 }), "DIM 7" },
    { bitsOf ({ 0, 3, 6, 10 }), "HALF-DIM" },
    { bitsOf ({ 0, 4, 8 }), "AUG" },
    { bitsOf ({ 0, 7 }), "5" },
    { bitsOf ({ 0 }), "" }, // a single note
};

const char* chordSuffix (int rotatedMask)
{
    for (const auto& pattern : kChordPatterns)
        if (pattern.intervals == rotatedMask)
            return pattern.suffix;
    return nullptr;
}
} // namespace

//==============================================================================
KeyState readKeyState (const VaelProcessor& processor, const UiSnapshot& snapshot)
{
    KeyState state;
    state.chords = isSwitchOn (processor, "chords");

    if (isSwitchOn (processor, "keyAuto"))
    {
        state.root = juce::jlimit (0, 11, (int) snapshot.root);
        state.scale = juce::jlimit (0, ScaleTable::kNumScales - 1, (int) snapshot.scale);
        state.fromDetection = true;
        return state;
    }

    const int scale = roundedValue (processor, "keyScale");
    if (scale < 0)
        return state;
    state.scale = juce::jmin (scale, ScaleTable::kNumScales - 1);
    state.root = state.scale != 0 ? juce::jlimit (0, 11, roundedValue (processor, "keyRoot")) : 0;

    // The stored picks are intervals above the root; the view wants the pitch classes they land on.
    const int mask = processor.customScaleMask (state.scale);
    if (mask > 0 && ! state.chords)
        state.picks = rotateUp (mask & kAllBits, state.root);
    return state;
}

void writeNotePicks (VaelProcessor& processor, int mask, int scale)
{
    if (processor.parameters.getParameter ("picksFor") == nullptr)
        return;

    const auto write = [&processor] (const juce::String& id, int plainValue)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
            writeNormalised (*parameter, parameter->convertTo0to1 ((float) plainValue));
    };

    if (mask >= 1)
    {
        for (int i = 0; i < VaelParameters::kNumPicks; ++i)
            write (VaelParameters::pickId (i), (mask >> i) & 1);
        write ("picksFor", scale + 1);
    }
    else
    {
        // The picks keep their values; without "picksFor" they no longer count.
        write ("picksFor", 0);
    }
}

juce::String keyName (int root, int scale)
{
    if (scale < 1 || scale >= ScaleTable::kNumScales)
        return "ALL NOTES";
    return VaelParameters::noteNames()[juce::jlimit (0, 11, root)] + " "
           + VaelParameters::scaleNames()[scale].toUpperCase();
}

juce::StringArray scaleNoteNames (int root, int scale)
{
    root = juce::jlimit (0, 11, root);
    const auto notes = ScaleTable::notes (scale);
    if (notes.count == 12)
        return VaelParameters::noteNames();
    if (notes.count == 7)
        return spellByLetters (root, notes);
    return spellFromTable (root, scale, notes);
}

juce::String chordName (int mask, int bass)
{
    mask &= kAllBits;
    if (mask == 0)
        return {};

    const auto& names = VaelParameters::noteNames();
    const bool bassKnown = bass >= 0 && bass < 12;

    const auto nameFrom = [&] (int root) -> juce::String
    {
        if ((mask >> root & 1) == 0)
            return {};
        const char* suffix = chordSuffix (rotateDown (mask, root));
        if (suffix == nullptr)
            return {};
        juce::String name = names[root];
        if (*suffix != 0)
            name << " " << suffix;
        return name;
    };

    if (bassKnown)
        if (auto name = nameFrom (bass); name.isNotEmpty())
            return name;

    for (int root = 0; root < 12; ++root)
        if (auto name = nameFrom (root); name.isNotEmpty())
            return bassKnown && bass != root ? name + " / " + names[bass] : name;

    juce::StringArray held;
    for (int pc = 0; pc < 12; ++pc)
        if (mask >> pc & 1)
            held.add (names[pc]);
    return held.joinIntoString ("  ");
}
} // namespace VaelUI
