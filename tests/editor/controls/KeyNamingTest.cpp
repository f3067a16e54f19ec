// Key, scale-note and chord names, the key read from the processor, and the per-note pick writer.
#include "editor/controls/KeyNaming.h"
#include "processor/Parameters.h"

#include "GestureCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The expected names hold the sharp and flat signs as raw UTF-8 bytes, which have to be decoded
// explicitly because juce::String takes a plain char pointer to be ASCII.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Pitch class n becomes bit n, so { 0, 4, 7 } gives 1 + 16 + 128 = 0x91. Order and duplicates make
// no difference. The values must not be negative, since they are used as shift counts.
int maskOf (std::initializer_list<int> pitchClasses)
{
    int mask = 0;
    for (int pc : pitchClasses)
        mask |= 1 << pc;
    return mask;
}

// The same notes can earn different names: A C E G is "A MINOR 7" over A but "C 6" over C, because
// the bass is tried as the root first. A bass of -1 or 12 is no pitch class and adds no slash.
// Notes that fit no chord are listed with two spaces between them, and an empty mask gives an
// empty string.
TEST (ChordName, NamesFromTheBassThenFromTheLowestRootThatFits)
{
    const struct
    {
        std::initializer_list<int> notes;
        int bass;
        const char* expected;
    } cases[] = {
        { { 0, 4, 7 }, 0, "C MAJOR" },
        { { 0, 4, 7 }, 4, "C MAJOR / E" }, // E fits nothing, C does: the bass goes after a slash
        { { 0, 4, 7 }, -1, "C MAJOR" },
        { { 0, 4, 7 }, 12, "C MAJOR" },
        { { 9, 0, 4, 7 }, 9, "A MINOR 7" },
        { { 9, 0, 4, 7 }, 0, "C 6" },
        { { 0, 4, 8 }, 8, "A\xe2\x99\xad AUG" },
        { { 11, 2, 5, 9 }, 11, "B HALF-DIM" },
        { { 6 }, 6, "F\xe2\x99\xaf" },
        { { 0, 7 }, 7, "C 5 / G" },
        { { 0, 2, 4, 5, 7 }, 0, "C  D  E  F  G" },
        { {}, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VaelUI::chordName (maskOf (c.notes), c.bass), utf8 (c.expected)) << c.expected;

    // Bits above the twelve pitch classes are not notes.
    EXPECT_EQ (VaelUI::chordName (0x1000, 0), juce::String());
    // 0x1000 is bit 12, one past B on bit 11. It neither makes a name by itself nor disturbs the D
    // major triad below it.
    EXPECT_EQ (VaelUI::chordName (0x1000 | maskOf ({ 2, 6, 9 }), 2), utf8 ("D MAJOR"));
}

// Seven-note scales use each letter once, which is why C♯ major has E♯ and B♯ and A♭ minor has C♭
// and F♭. Shorter scales skip letters and may prefer the plain name, as the B in A♭ blues. Scale 0
// lists all twelve notes from C, whatever the root.
TEST (ScaleNoteNames, SpelledFromTheRoot)
{
    const struct
    {
        int root, scale;
        const char* expected;
    } cases[] = {
        { 3, 1, "E\xe2\x99\xad F G A\xe2\x99\xad B\xe2\x99\xad C D" },
        { 1, 1, "C\xe2\x99\xaf D\xe2\x99\xaf E\xe2\x99\xaf F\xe2\x99\xaf G\xe2\x99\xaf A\xe2\x99\xaf B\xe2\x99\xaf" },
        { 6, 5, "F\xe2\x99\xaf G\xe2\x99\xaf A B C\xe2\x99\xaf D E\xe2\x99\xaf" },
        { 8, 2, "A\xe2\x99\xad B\xe2\x99\xad C\xe2\x99\xad D\xe2\x99\xad E\xe2\x99\xad F\xe2\x99\xad G\xe2\x99\xad" },
        { 11, 5, "B C\xe2\x99\xaf D E F\xe2\x99\xaf G A\xe2\x99\xaf" },
        { 9, 7, "A C D E G" },
        { 7, 6, "G A B D E" },
        { 1, 6, "C\xe2\x99\xaf D\xe2\x99\xaf F G\xe2\x99\xaf A\xe2\x99\xaf" },
        { 3, 7, "E\xe2\x99\xad G\xe2\x99\xad A\xe2\x99\xad B\xe2\x99\xad D\xe2\x99\xad" },
        { 8, 8, "A\xe2\x99\xad B D\xe2\x99\xad D E\xe2\x99\xad G\xe2\x99\xad" },
        { 4, 8, "E G A A\xe2\x99\xaf B D" }, // a natural root on a sharp reference key
        { 5, 0, "C C\xe2\x99\xaf D E\xe2\x99\xad E F F\xe2\x99\xaf G A\xe2\x99\xad A B\xe2\x99\xad B" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VaelUI::scaleNoteNames (c.root, c.scale).joinIntoString (" "), utf8 (c.expected))
            << c.root << " " << c.scale;
}

// Ties the two naming functions together over 96 keys, so a heading cannot say E♭ while the note
// list begins with D♯. Scale 0 is left out because its key name, "ALL NOTES", contains no root.
TEST (ScaleNoteNames, FirstNameIsTheKeyNamesRootForEveryKey)
{
    for (int scale = 1; scale <= 8; ++scale)
        for (int root = 0; root < 12; ++root)
        {
            const auto names = VaelUI::scaleNoteNames (root, scale);
            ASSERT_EQ (names.size(), ScaleTable::notes (scale).count);
            // Cuts the key name at its first space, so "E♭ HARMONIC MINOR" leaves "E♭".
            EXPECT_EQ (names[0], VaelUI::keyName (root, scale).upToFirstOccurrenceOf (" ", false, false))
                << root << " " << scale;
        }
}

// Roots out of range are clamped here, not wrapped: 14 becomes 11, a B, and -3 becomes 0, a C.
// Scales outside 1 to 8 read as all notes.
TEST (KeyName, RootAndScaleInCapitals)
{
    EXPECT_EQ (VaelUI::keyName (3, 5), utf8 ("E\xe2\x99\xad HARMONIC MINOR"));
    EXPECT_EQ (VaelUI::keyName (9, 7), juce::String ("A MINOR PENTATONIC"));
    EXPECT_EQ (VaelUI::keyName (14, 1), juce::String ("B MAJOR"));
    EXPECT_EQ (VaelUI::keyName (-3, 8), juce::String ("C BLUES"));
    for (int scale : { 0, -1, 9 })
        EXPECT_EQ (VaelUI::keyName (4, scale), juce::String ("ALL NOTES")) << scale;
}

//==============================================================================
struct KeyStateTest : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so each one starts from the parameters'
    // defaults.
    std::unique_ptr<VaelProcessor> processor = std::make_unique<VaelProcessor>();

    // The bits are intervals above the root, not pitch classes. "picksFor" stores the scale plus
    // one, so 0 is left to mean that the picks belong to no scale, and passing -1 writes exactly
    // that. The loop also writes the picks that are off, which clears those of an earlier call.
    void setPicks (int intervals, int scale)
    {
        for (int i = 0; i < VaelParameters::kNumPicks; ++i)
            setPlain (*processor, VaelParameters::pickId (i).toRawUTF8(), (intervals >> i) & 1 ? 1.0f : 0.0f);
        setPlain (*processor, "picksFor", (float) (scale + 1));
    }
};

// The key set by hand (2, 1) differs from the snapshot's (7, 2) in both parts, so the result shows
// which source was read. Picks of -1 mean that none apply.
TEST_F (KeyStateTest, AutoTakesTheDetectedKeyWithoutPicks)
{
    setPlain (*processor, "keyRoot", 2);
    setPlain (*processor, "keyScale", 1);
    setPicks (maskOf ({ 0, 4 }), 1);
    setPlain (*processor, "keyAuto", 1);
    UiSnapshot snapshot;
    snapshot.root = 7;
    snapshot.scale = 2;
    const auto state = VaelUI::readKeyState (*processor, snapshot);
    EXPECT_EQ (state.root, 7);
    EXPECT_EQ (state.scale, 2);
    EXPECT_EQ (state.picks, -1);
    EXPECT_TRUE (state.fromDetection);
}

TEST_F (KeyStateTest, HandKeyWithPicksAsPitchClasses)
{
    setPlain (*processor, "keyRoot", 9);
    setPlain (*processor, "keyScale", 2);
    setPicks (maskOf ({ 0, 4 }), 2);
    auto state = VaelUI::readKeyState (*processor, UiSnapshot {});
    EXPECT_EQ (state.root, 9);
    EXPECT_EQ (state.scale, 2);
    EXPECT_FALSE (state.fromDetection);
    // The stored intervals 0 and 4 are moved up by the root 9: 9 + 0 = 9 and 9 + 4 = 13, which
    // wraps to 1. Bits 9 and 1 make 0x202.
    EXPECT_EQ (state.picks, 0x202); // A and C♯

    // Picks stored for another scale do not count, nor do any while chords lead the key.
    setPlain (*processor, "keyScale", 3);
    EXPECT_EQ (VaelUI::readKeyState (*processor, UiSnapshot {}).picks, -1);
    // Puts the matching scale back first, so that the chords switch alone is what drops the picks.
    setPlain (*processor, "keyScale", 2);
    setPlain (*processor, "chords", 1);
    state = VaelUI::readKeyState (*processor, UiSnapshot {});
    EXPECT_TRUE (state.chords);
    EXPECT_EQ (state.picks, -1);
}

// The stored root 5 is ignored while the scale is 0.
TEST_F (KeyStateTest, AllNotesIsRootedOnC)
{
    setPlain (*processor, "keyRoot", 5);
    setPlain (*processor, "keyScale", 0);
    const auto state = VaelUI::readKeyState (*processor, UiSnapshot {});
    EXPECT_EQ (state.root, 0);
    EXPECT_EQ (state.scale, 0);
}

//==============================================================================
TEST_F (KeyStateTest, WriteNotePicksMakesOneGesturePerChangedValue)
{
    // Switches on all twelve picks with "picksFor" at 0. This comes before the counter exists, so
    // the set-up does not count.
    setPicks (maskOf ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }), -1);
    GestureCounter gestures (*processor);

    // Of the twelve picks, 0, 4 and 7 are already on and must not be touched, hence no gesture for
    // "pick4" below.
    VaelUI::writeNotePicks (*processor, maskOf ({ 0, 4, 7 }), 4);
    EXPECT_EQ (gestures.totalBegins(), 10); // nine picks go off, "picksFor" becomes 5
    EXPECT_EQ (gestures.totalEnds(), 10);
    EXPECT_EQ (gestures.of ("picksFor").begins, 1);
    EXPECT_EQ (gestures.of ("pick4").begins, 0);
    EXPECT_EQ (gestures.deepest(), 1);
    for (auto id : { "pick0", "pick4", "pick7" })
        EXPECT_GE (processor->parameters.getRawParameterValue (id)->load(), 0.5f) << id;
    EXPECT_EQ (processor->customScaleMask (4), maskOf ({ 0, 4, 7 }));

    gestures.clear();
    // Writing the same picks again finds every value in place, so the host sees neither a gesture
    // nor a change.
    VaelUI::writeNotePicks (*processor, maskOf ({ 0, 4, 7 }), 4);
    EXPECT_EQ (gestures.totalBegins(), 0);
    EXPECT_EQ (gestures.totalChanges(), 0);
}

// Masks of -1 and 0 both clear. Only "picksFor" goes to 0, while the pick parameters keep their
// values; "pick3" is still on afterwards, yet the processor reports no custom scale.
TEST_F (KeyStateTest, ClearingWritesOnlyPicksFor)
{
    VaelUI::writeNotePicks (*processor, maskOf ({ 0, 3, 7 }), 2);
    for (int mask : { -1, 0 })
    {
        // Ties the picks to scale 2 again (2 + 1 = 3), because the round before has left 0 here
        // and the second clearing would have nothing to write.
        setPlain (*processor, "picksFor", 3);
        GestureCounter gestures (*processor);
        VaelUI::writeNotePicks (*processor, mask, 2);
        EXPECT_EQ (gestures.totalBegins(), 1) << mask;
        EXPECT_EQ (gestures.of ("picksFor").begins, 1) << mask;
        EXPECT_EQ (processor->parameters.getRawParameterValue ("picksFor")->load(), 0.0f) << mask;
        EXPECT_GE (processor->parameters.getRawParameterValue ("pick3")->load(), 0.5f) << mask;
        EXPECT_EQ (processor->customScaleMask (2), -1) << mask;
    }
}
} // namespace
