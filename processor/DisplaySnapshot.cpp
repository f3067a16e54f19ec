// Filling the display record from the engine and handing it over through the one-slot mailbox.
#include "VaelProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Glow is 25 times the root of the energy: 0.0016 gives 1.0, and the cap of 1.5 is reached at
// 0.0036.
constexpr float kGlowScale = 25.0f;
constexpr float kMaxGlow = 1.5f;
constexpr float kFaintestStrongestGlow = 0.05f;
constexpr float kVoiceGlow = 1.6f;
} // namespace

// Runs on the audio thread. The record is filled on the stack first, so the lock is held only for
// one copy.
void VaelProcessor::publishSnapshot() noexcept
{
    UiSnapshot snapshot;
    fillSnapshot (snapshot);

    // The editor holds the lock only for a copy; a busy slot drops this record rather than wait.
    if (snapshotBusy.tryEnter())
    {
        snapshotSlot = snapshot;
        snapshotBusy.exit();
    }
}

UiSnapshot VaelProcessor::readSnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotBusy);
    return snapshotSlot;
}

// Order matters: the scale notes must be in the record before either glow method runs, as both
// read them from there, and the played notes come last because they replace the glow of the bank.
void VaelProcessor::fillSnapshot (UiSnapshot& s) const noexcept
{
    const auto& e = engine;
    const bool audible = e.inputLevel > VaelEngine::kConfidentNoteLevel;

    s.inputLevel = std::min (4.0f * e.inputLevel, 1.0f);
    // -1 stands for no note; the tracker must be confident and the input loud enough.
    s.detectedNote = (e.pitchTracker.confidence > VaelEngine::kConfidentNote && audible) ? e.pitchTracker.note : -1.0f;

    s.root = e.root;
    s.scale = e.scale;
    s.scaleNotes = e.scaleNotes;
    s.keyKnown = e.keyKnown;
    s.chords = e.chords;
    s.chordMask = e.chordMask;
    s.pickMask = e.customPickMask;

    // The display turns the moons in single precision; the engine keeps their phases wrapped.
    s.echoPhase = (float) e.echo.phase;
    s.echoLevel = std::min (8.0f * e.echo.levelFast, 1.0f);
    s.echoPulses = e.echo.pulses;
    s.echoAmount = e.echoAmount;
    s.shimmerPhase = (float) e.shimmer.phase;
    s.shimmerLevel = std::min (12.0f * e.shimmer.level, 1.0f);
    s.shimmerAmount = e.shimmerAmount;
    s.deepPhase = (float) e.deep.phase;
    s.deepLevel = std::min (12.0f * e.deep.level, 1.0f);
    s.deepAmount = e.deepAmount;
    s.ghostPhase = (float) e.ghost.phase;
    s.ghostLevel = std::min (14.0f * e.ghost.level, 1.0f);
    s.ghostAmount = e.ghostAmount;
    s.duckGain = e.duckGain;

    s.inputHighBand = std::min (12.0f * e.highBandLevel, 1.0f);

    if (! e.scopeRing.empty())
        UiScope::traceScope (s.scope, e.scopeRing.data(), (int) e.scopeRing.size(), e.scopeWrite, e.getSampleRate());

    fillGlowFromBank (s);

    const auto& player = e.samplePlayer;
    s.sampleLoaded = player.currentLength > 0;
    // Idle voices keep -1, which tells them apart from a voice at the very start of the sample.
    s.samplePosition.fill (-1.0f);
    if (s.sampleLoaded)
    {
        for (size_t j = 0; j < player.voices.size(); ++j)
        {
            const auto& voice = player.voices[j];
            if (voice.active)
            {
                // Position as a fraction of the sample: frame 12000 of 48000 gives 0.25. The
                // length is above zero inside this branch.
                s.samplePosition[j] = (float) (voice.readPosition / (double) player.currentLength);
                s.sampleEnvelope[j] = voice.envelope;
            }
        }
    }

    const float fs = e.getSampleRate();
    s.recording = e.recordState.load() == 1;
    s.recordedSeconds = (float) e.recordCount.load() / fs;

    s.playMode = e.playMode;
    s.playRoot = e.playMode ? e.playRoot : -1;

    // Voices still sounding after play mode ends keep the played-note glow until the last one has
    // finished.
    if (e.playMode || e.playVoices.activeCount > 0)
        fillGlowFromPlayVoices (s);
}

void VaelProcessor::fillGlowFromPlayVoices (UiSnapshot& s) const noexcept
{
    // While notes replay the frozen sound, the degrees glow with the notes played, not the bank.
    s.glow.fill (0.0f);
    s.strongestDegree = -1;
    const int degrees = std::clamp ((int) s.scaleNotes.count, 0, 12);
    for (const auto& voice : engine.playVoices.voices)
    {
        if (! voice.active)
            continue;
        // The remainder in C++ can be negative, so 12 is added before the second one: note 2 with
        // root 9 gives -7, then 5.
        const int pitchClass = ((voice.note - s.root) % 12 + 12) % 12;
        for (int j = 0; j < degrees; ++j)
        {
            if (s.scaleNotes.notes[(size_t) j] == pitchClass)
            {
                // Notes an octave apart share a degree and add up. Two voices with gain 0.5 and
                // full envelope give 0.8 each, and the sum of 1.6 is held at 1.5.
                s.glow[(size_t) j] = std::min (s.glow[(size_t) j] + voice.gain * voice.envelope * kVoiceGlow, kMaxGlow);
                break;
            }
        }
    }
}

void VaelProcessor::fillGlowFromBank (UiSnapshot& s) const noexcept
{
    const auto& e = engine;
    const auto& bank = e.bloomBank;
    const int degrees = std::clamp ((int) s.scaleNotes.count, 0, 12);

    std::array<float, 12> energy {};
    // Resonators on the same degree pool their energy before the root is taken. Those with a
    // degree outside 0 to 11 are skipped, which also protects the array.
    for (int r = 0; r < std::clamp ((int) bank.count, 0, BloomBank::kMaxResonators); ++r)
    {
        const int32_t degree = bank.resonators.degree[(size_t) r];
        if (degree >= 0 && degree < 12)
            energy[(size_t) degree] += bank.resonators.energy[(size_t) r];
    }

    // With quiet input or a frozen sound the glow is still filled in, but no degree is picked out
    // as the strongest.
    const bool pointing = e.inputLevel > VaelEngine::kConfidentNoteLevel && ! e.frozen;
    float strongest = 0.0f;
    for (int j = 0; j < degrees; ++j)
    {
        const float glow = std::min (kGlowScale * std::sqrt (std::max (energy[(size_t) j], 0.0f)), kMaxGlow);
        s.glow[(size_t) j] = glow;
        // Strictly greater, so the lower degree wins a tie, for instance when several sit at the
        // cap.
        if (glow > strongest)
        {
            strongest = glow;
            if (pointing)
                s.strongestDegree = j;
        }
    }
    if (strongest < kFaintestStrongestGlow)
        s.strongestDegree = -1;
}
