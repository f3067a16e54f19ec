// Filling the display record from the engine and handing it over through the one-slot mailbox.
#include "VaelProcessor.h"

#include <algorithm>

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

void VaelProcessor::fillSnapshot (UiSnapshot& s) const noexcept
{
    const auto& e = engine;

    s.inputLevel = std::min (4.0f * e.inputLevel, 1.0f);
    const bool audible = e.inputLevel > VaelEngine::kConfidentNoteLevel;
    s.detectedNote = (e.pitchTracker.confidence > VaelEngine::kConfidentNote && audible) ? e.pitchTracker.note : -1.0f;

    s.root = e.root;
    s.scale = e.scale;
    s.scaleNotes = e.scaleNotes;
    s.keyKnown = e.keyKnown;
    s.chords = e.chords;
    s.chordMask = e.chordMask;
    s.pickMask = e.customPickMask;

    s.echoAmount = e.echoAmount;
    s.shimmerAmount = e.shimmerAmount;
    s.deepAmount = e.deepAmount;
    s.ghostAmount = e.ghostAmount;
    s.duckGain = e.duckGain;

    s.inputHighBand = std::min (12.0f * e.highBandLevel, 1.0f);

    if (! e.scopeRing.empty())
        UiScope::traceScope (s.scope, e.scopeRing.data(), (int) e.scopeRing.size(), e.scopeWrite, e.getSampleRate());

    s.samplePosition.fill (-1.0f);

    const float fs = e.getSampleRate();
    s.recording = e.recordState.load() == 1;
    s.recordedSeconds = (float) e.recordCount.load() / fs;

    s.playMode = e.playMode;
    s.playRoot = e.playMode ? e.playRoot : -1;
}
