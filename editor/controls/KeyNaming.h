// The editor's view of the key, the writer of the per-note picks, and the names of keys, scale notes and chords.
#pragma once

#include <juce_core/juce_core.h>

class VaelProcessor;
struct UiSnapshot;

namespace VaelUI
{
struct KeyState
{
    int root = 0;  // 0..11
    int scale = 0; // 0..8
    int picks = -1; // absolute pitch classes (bit 0 = C), or -1 when no picks apply
    bool chords = false;
    bool fromDetection = false; // root and scale come from listening (AUTO)
};

/** The key the sound rings in: the snapshot's in AUTO, else the parameters', with the picks that count. */
KeyState readKeyState (const VaelProcessor& processor, const UiSnapshot& snapshot);

/** Stores per-note picks (a mask of intervals above the root) for a scale; 0 or -1 only clears "picksFor".
    Each changed parameter is its own gesture. Does nothing in an edition without picks. */
void writeNotePicks (VaelProcessor& processor, int mask, int scale);

/** "ALL NOTES", or the root's name and the scale's in capitals, such as "E♭ HARMONIC MINOR". */
juce::String keyName (int root, int scale);

/** The scale's notes spelled from the root, in scale order. */
juce::StringArray scaleNoteNames (int root, int scale);

/** The chord a 12-bit pitch-class mask makes, named from the bass when it can be ("C MAJOR / E"), else the
    held notes' names; empty for an empty mask. */
juce::String chordName (int mask, int bass);
} // namespace VaelUI
