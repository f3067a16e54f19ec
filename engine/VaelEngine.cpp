// The engine's life operations and the road of one block, in its fixed order.
#include "VaelEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
float sanitisedRate (float sampleRate) noexcept
{
    // A host can hand us anything here; clamp so nothing divides by zero or sizes absurd buffers.
    if (! std::isfinite (sampleRate))
        return 48000.0f;
    return std::clamp (sampleRate, VaelEngine::kMinSampleRate, VaelEngine::kMaxSampleRate);
}

// Far beyond any real signal (+60 dBFS), yet small enough that no square or sum of it overflows a float.
constexpr float kInputCeiling = 1000.0f;

// One sample from the host: a non-finite one becomes 0 and an absurd one is held at the ceiling, so that
// neither can poison the recursive states.
float boundedInput (float x) noexcept { return std::isfinite (x) ? std::clamp (x, -kInputCeiling, kInputCeiling) : 0.0f; }

// True when some sample is an infinity or a NaN (all exponent bits set); a branch-free scan.
bool holdsNonFinite (const float* samples, int numSamples) noexcept
{
    uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        found |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}

constexpr int32_t kDryRingMargin = 12;
constexpr float kGhostFadeSeconds = 0.008f;
constexpr float kBypassFadeSeconds = 0.02f;
constexpr float kMassiveDeepCutoffHz = 100.0f;
constexpr float kToneSplitHz = 900.0f;
constexpr float kHighBandHz = 4000.0f;
constexpr size_t kFrozenBufferMargin = 16;
constexpr float kBloomFadeSeconds = 0.25f;
constexpr float kRecordSeconds = 10.0f;
constexpr size_t kRecordMargin = 16;
constexpr float kFocusSeconds = 0.3f;

constexpr float kBloomGain = 5.0f;
constexpr float kBankBoostStep = 0.0002f;
constexpr float kBankBoostSnap = 1e-5f;
constexpr float kChordBoost = 1.8f;
constexpr float kDryToReverbGain = 0.2f;
constexpr float kTailCeiling = 0.9f; // the soft clip reaches ±1 at ±3; the tail stays below
constexpr float kFrozenDecaySeconds = 60.0f;
constexpr float kEndlessDecaySeconds = 40.0f;
constexpr float kMassiveDeepAmount = 0.75f;
} // namespace

void VaelEngine::prepare (float sampleRate)
{
    // 1. The rate; the capture rings with their low-passes, and the cloud high-pass.
    fs = sanitisedRate (sampleRate);
    cloud.prepare (fs);

    // 2. Pitch tracker; key finder with its anti-alias low-passes.
    pitchTracker.prepare (fs);
    keyFinder.prepare (fs);

    // 3. Bloom bank and main reverb.
    bloomBank.prepare (fs);
    reverb.prepare (fs);

    // 5. Glitter feedback.
    glitter.prepare (fs);

    // 6. Moons.
    echo.prepare (fs);
    shimmer.prepare (fs);
    deep.prepare (fs);
    ghost.prepare (fs);

    // 7. The ghost's dry path and the two fades.
    for (auto& ring : dryRings)
        ring.prepare ((int32_t) fs + kDryRingMargin);
    ghostFadeStep = 1.0f / (kGhostFadeSeconds * fs);
    bypassFadeStep = 1.0f / (kBypassFadeSeconds * fs);

    // 8. Massive deep and the output stages; toneCache forces the tone gains' design on the next block.
    massiveDeep.dryOnly = true;
    toneCache = -2.0f;
    massiveDeep.prepare (fs);
    for (auto& filter : massiveDeepLowPass)
        designLowPass (filter, kMassiveDeepCutoffHz, fs);
    massiveStage.prepare (fs);
    mix.coefficient = vael::smootherCoefficient (0.05f, fs);
    dryToReverb.coefficient = vael::smootherCoefficient (0.08f, fs);
    toneLowGain.coefficient = vael::smootherCoefficient (0.05f, fs);
    toneHighGain.coefficient = vael::smootherCoefficient (0.05f, fs);
    outputGain.coefficient = vael::smootherCoefficient (0.05f, fs);
    massive.coefficient = vael::smootherCoefficient (0.1f, fs);
    for (auto& split : toneSplit)
        split.setCutoff (kToneSplitHz, fs);
    duckAttack = vael::timeCoefficient (0.005f, fs);
    duckRelease = vael::timeCoefficient (0.12f, fs);
    duckDown = vael::timeCoefficient (0.025f, fs);
    duckUp = vael::timeCoefficient (0.45f, fs);
    highBandSplit.setCutoff (kHighBandHz, fs);
    scopeRing.assign ((size_t) kScopeSize, 0.0f);
    scopeWrite = 0;

    // 9. The frozen span's room, under its mutex.
    {
        const std::lock_guard<std::mutex> lock (frozenBuffer.mutex);
        const auto frozenLength = (size_t) (GrainCloud::kFrozenSeconds * fs) + kFrozenBufferMargin;
        if (frozenBuffer.samples.size() < frozenLength)
            frozenBuffer.samples.resize (frozenLength, 0.0f);
    }

    // 10. Voice coefficients. 11. The user's sound again at this rate, under its mutex.
    playVoices.prepare (fs, playAttackTime, playReleaseTime);
    bloomFadeCoefficient = vael::timeCoefficient (kBloomFadeSeconds, fs);
    samplePlayer.prepare (fs);

    // 12. Recording.
    recordBuffer.assign ((size_t) (kRecordSeconds * fs) + kRecordMargin, 0.0f);
    recordState.exchange (0);
    recordCount.exchange (0);

    // 13.
    reset();
}

void VaelEngine::reset() noexcept
{
    // The rings are about to be cleared: the next block copies the frozen span back.
    if (frozen && frozenBuffer.captured)
        frozenBuffer.restorePending.exchange (true);

    cloud.reset();
    glitter.reset();
    highBandSplit.state = 0.0f;
    highBandLevel = 0.0f;
    for (auto& split : toneSplit)
        split.state = 0.0f;
    duckEnvelope = 0.0f;
    duckGain = 1.0f;
    toneLowGain.value = toneLowGain.target = 1.0f;
    toneHighGain.value = toneHighGain.target = 1.0f;
    outputGain.value = outputGain.target = 1.0f;
    outputGainPending = true;
    massive.value = massive.target = 0.0f;
    massiveStage.reset();

    pitchTracker.reset();
    keyFinder.reset();

    bloomBank.reset();
    reverb.reset();
    echo.reset();
    shimmer.reset();
    deep.reset();
    ghost.reset();
    ghostFade = 1.0f;
    massiveDeep.reset();
    for (auto& filter : massiveDeepLowPass)
        filter.clearState();

    frozen = false;
    inputLevel = 0.0f;
    bloomLevel = 0.0f;

    playVoices.silenceAll();
    samplePlayer.silenceAll();
    samplePlayer.sampleMode = false;

    playMode = false;
    velocity.fill (0.0f);
    heldCount.fill (0);
    sustain = false;

    bloomFade = 1.0f;
    freezeRoot = -1;
    lastNoteAge = int64_t (1) << 30;

    toneCache = -2.0f;
}

void VaelEngine::startAgainSilent (float* left, float* right, int numSamples) noexcept
{
    std::fill_n (left, numSamples, 0.0f);
    std::fill_n (right, numSamples, 0.0f);
    // The display must not draw what went wrong, nor the ghost's late dry path play it a second later.
    std::fill (scopeRing.begin(), scopeRing.end(), 0.0f);
    for (auto& ring : dryRings)
        ring.clear();
    // The keys and the pedal held on MIDI are still held: only the sound starts again.
    const auto heldVelocity = velocity;
    const auto heldKeys = heldCount;
    const bool heldSustain = sustain;
    reset();
    velocity = heldVelocity;
    heldCount = heldKeys;
    sustain = heldSustain;
}

void VaelEngine::setKeyOfBlock (const BlockParameters& p) noexcept
{
    if (p.keyAuto)
    {
        // Until the finder locks, every note is in key.
        scale = keyFinder.locked ? (keyFinder.minor ? ScaleTable::kMinor : ScaleTable::kMajor) : 0;
        root = keyFinder.locked ? keyFinder.root : 0;
    }
    else
    {
        scale = std::clamp (p.keyScale, 0, ScaleTable::kNumScales - 1);
        root = scale == 0 ? 0 : std::clamp (p.keyRoot, 0, 11);
    }
    scaleNotes = ScaleTable::notes (scale);
    keyKnown = ! p.keyAuto || keyFinder.locked;
}

void VaelEngine::setChords (const BlockParameters& p, int& allowedClasses) noexcept
{
    chords = p.chords;
    chordMask = chords ? (p.heldMask & 0xFFF) : 0;
    allowedClasses = 0xFFF;
    if (chords)
    {
        // With no chord held the bank keeps to the key's own notes.
        allowedClasses = chordMask;
        if (chordMask == 0)
            for (int k = 0; k < scaleNotes.count; ++k)
                allowedClasses |= 1 << ((root + scaleNotes.notes[(size_t) k]) % 12);
    }
}

void VaelEngine::setCustomPicks (const BlockParameters& p) noexcept
{
    // The picks are relative to the key root; the bank wants pitch classes.
    if (p.pickMask >= 1 && ! p.chords && ! p.keyAuto)
    {
        const int mask = p.pickMask & 0xFFF;
        customPickMask = ((mask >> (12 - root)) | (mask << root)) & 0xFFF;
    }
    else
    {
        customPickMask = -1;
    }
}

void VaelEngine::updatePlayMode (const BlockParameters& p) noexcept
{
    const bool wanted = p.play && frozen && samplePlayer.currentLength == 0;
    if (wanted && ! playMode)
    {
        playMode = true;
        int64_t unfolded = freezeRoot;
        if (freezeRoot < 0)
        {
            int lowest = -1;
            for (int pitchClass = 0; pitchClass < 12 && lowest < 0; ++pitchClass)
                if ((chordMask >> pitchClass) & 1)
                    lowest = pitchClass;
            unfolded = ((chords && lowest >= 0) ? lowest : root) + 60;
        }
        playRoot = PlayVoices::foldRoot (unfolded);
        for (int key = 0; key < VoiceBank::kNumKeys; ++key)
            if (velocity[(size_t) key] > 0.0f)
                playNoteOn (key, velocity[(size_t) key]);
    }
    else if (! wanted && playMode)
    {
        playMode = false;
        playVoices.cutAll();
    }
}

void VaelEngine::setSustain (bool down) noexcept
{
    sustain = down;
    if (down)
        return;
    playVoices.liftSustain (velocity);
    samplePlayer.liftSustain (velocity);
}

void VaelEngine::releaseNote (int note) noexcept
{
    playVoices.releaseNote (note, sustain);
    samplePlayer.releaseNote (note, sustain);
}

void VaelEngine::updateFreeze (const BlockParameters& p) noexcept
{
    followFreezeSwitch (p);
    restoreStoredSpan (p);
    captureFrozenSpan();
}

void VaelEngine::followFreezeSwitch (const BlockParameters& p) noexcept
{
    if (p.freeze && ! frozen)
    {
        cloud.markFreeze();
        frozen = true;
        frozenBuffer.captured = false;
        freezeRoot = bloomBank.loudestNote();
        if (freezeRoot < 0 && lastNoteAge < (int64_t) (2.0f * fs))
            freezeRoot = (int32_t) std::round (lastNote);
    }
    else if (! p.freeze && frozen)
    {
        frozen = false;
    }
}

void VaelEngine::restoreStoredSpan (const BlockParameters& p) noexcept
{
    if (! frozenBuffer.restorePending.load())
        return;
    if (! p.freeze)
    {
        frozenBuffer.restorePending.exchange (false);
        return;
    }
    std::unique_lock<std::mutex> lock (frozenBuffer.mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return;
    // Cleared under the lock, so a span stored meanwhile is not lost.
    frozenBuffer.restorePending.exchange (false);
    if (cloud.restoreFrozen (frozenBuffer))
    {
        freezeRoot = frozenBuffer.root;
        frozen = true;
        if (playMode)
        {
            // The next block enters play mode again from the restored root.
            playMode = false;
            playVoices.cutAll();
        }
    }
}

void VaelEngine::captureFrozenSpan() noexcept
{
    // A span waiting to be restored is the one to keep: capturing now would overwrite it with what the
    // rings hold. The flag is read again under the lock, since the reader raises it while holding the lock.
    if (! frozen || frozenBuffer.captured || frozenBuffer.restorePending.load())
        return;
    std::unique_lock<std::mutex> lock (frozenBuffer.mutex, std::try_to_lock);
    if (lock.owns_lock() && ! frozenBuffer.restorePending.load())
        cloud.copyFrozenSpan (frozenBuffer, freezeRoot);
}

void VaelEngine::setBloomNotes (const BlockParameters& p, int allowedClasses) noexcept
{
    const float q = 120.0f + 280.0f * p.bloom;
    if (chords)
    {
        root = 0;
        scale = 0;
        scaleNotes = ScaleTable::notes (0);
        bloomBank.setNotes (root, scaleNotes, q, p.glitter, p.bloom);
    }
    else if (customPickMask >= 1)
    {
        scaleNotes = ScaleTable::notes (0);
        bloomBank.setNotes (root, scaleNotes, q, p.glitter, p.bloom);
        allowedClasses = customPickMask;
    }
    else
    {
        bloomBank.setNotes (root, scaleNotes, q, p.glitter, p.bloom);
    }

    const bool chordHeld = chords && chordMask != 0;
    bloomBank.classMask = allowedClasses & 0xFFF;
    bloomBank.noiseTarget = chordHeld ? chordNoise : 0.0f;
    bankBoostTarget = chordHeld ? kChordBoost : 1.0f;
    bloomBank.frozen = frozen;
    bloomBank.crossfadeTarget = p.drumsIn ? 1.0f : 0.0f;
}

void VaelEngine::setMainReverb (const BlockParameters& p, float m) noexcept
{
    float decay = kFrozenDecaySeconds;
    if (! frozen || playMode)
    {
        decay = 2.0f + 16.0f * p.bloom * p.bloom + 8.0f * m;
        if (! frozen)
        {
            if (p.tail == 0)
                decay = std::max (0.4f * decay, 1.2f);
            else if (p.tail == 2)
                decay = kEndlessDecaySeconds;
        }
    }
    reverb.setParameters ({ decay, 0.45f + 0.4f * p.glitter, 0.6f + 0.4f * p.bloom + 0.4f * m });
}

void VaelEngine::setOutputStages (const BlockParameters& p) noexcept
{
    const float t = std::clamp (p.tone, -1.0f, 1.0f);
    if (t != toneCache)
    {
        // Bright lowers the lows by up to 3 dB and lifts the highs by 6; dark only cuts the highs, by up to 12.
        toneCache = t;
        toneLowGain.target = std::pow (10.0f, (t > 0.0f ? -3.0f * t : 0.0f) / 20.0f);
        toneHighGain.target = std::pow (10.0f, t * (t > 0.0f ? 6.0f : 12.0f) / 20.0f);
    }

    outputGain.target = std::max (p.outputGain, 0.0f);
    if (outputGainPending)
    {
        outputGain.value = outputGain.target;
        outputGainPending = false;
    }

    // The duck gain 10^(-depth·Z/20), Z = (20·log10(envelope) + 42)/24, is envelope^(-depth/24) times a
    // constant between the two knees: one pow per sample instead of a log and a pow.
    duckDepthDb = 20.0f * std::clamp (p.duck, 0.0f, 1.0f);
    duckExponent = -duckDepthDb / 24.0f;
    duckScale = std::pow (10.0f, -duckDepthDb * kDuckStartDb / 480.0f);
    duckFullGain = std::pow (10.0f, -duckDepthDb / 20.0f);
}

void VaelEngine::tiltTone (float& tL, float& tR) noexcept
{
    const float lowGain = toneLowGain.step();
    const float highGain = toneHighGain.step();
    const float lowL = toneSplit[0].lowPass (tL);
    const float lowR = toneSplit[1].lowPass (tR);
    tL = lowGain * lowL + highGain * (tL - lowL);
    tR = lowGain * lowR + highGain * (tR - lowR);
}

void VaelEngine::followDuck (float O) noexcept
{
    // Ducking starts at an input of -42 dBFS and reaches its full depth at -18 dBFS.
    constexpr float kDuckFloor = 0.0079f;
    constexpr float kDuckFullLevel = 0.12589254f; // -18 dBFS
    const float level = std::abs (O);
    duckEnvelope += (level - duckEnvelope) * (level > duckEnvelope ? duckAttack : duckRelease);
    float g = 1.0f;
    if (duckDepthDb > 0.0f && duckEnvelope > kDuckFloor)
        g = duckEnvelope >= kDuckFullLevel ? duckFullGain : std::min (duckScale * std::pow (duckEnvelope, duckExponent), 1.0f);
    duckGain += (g - duckGain) * (g < duckGain ? duckDown : duckUp);
}

float VaelEngine::limit (float x) noexcept
{
    // A soft knee above 0.7 that never passes 1.
    constexpr float kKnee = 0.7f, kRange = 0.3f;
    const float magnitude = std::abs (x);
    if (magnitude <= kKnee)
        return x;
    return std::copysign (kKnee + kRange * std::tanh ((magnitude - kKnee) / kRange), x);
}

void VaelEngine::runGhostDryPath (float& L, float& R, float& gL, float& gR) noexcept
{
    if (! dryRingsCleared)
    {
        // A new run: neither the old dry signal nor the ghost's old swells may come back.
        for (auto& ring : dryRings)
            ring.clear();
        ghost.reset();
        dryRingsCleared = true;
    }
    dryRings[0].write (L);
    dryRings[1].write (R);

    // Switching fades the output out, changes the delay at silence, and fades back in.
    if (ghostActive != ghostSwitchOn)
    {
        ghostFade -= ghostFadeStep;
        if (ghostFade <= 0.0f)
        {
            ghostFade = 0.0f;
            ghostActive = ghostSwitchOn;
        }
    }
    else if (ghostFade < 1.0f)
    {
        ghostFade = std::min (1.0f, ghostFade + ghostFadeStep);
    }

    if (ghostActive)
    {
        ghost.process (L, R, gL, gR);
        const int32_t oneSecond = (int32_t) fs + 1; // counted from the sample just written
        L = dryRings[0].tap (oneSecond);
        R = dryRings[1].tap (oneSecond);
    }
}

void VaelEngine::process (float* left, float* right, int numSamples, const BlockParameters* parameters) noexcept
{
    const BlockParameters& p = *parameters;

    // Block setup, in its fixed order.
    // 1. Key of the block.
    setKeyOfBlock (p);

    // 2. Chords.
    int allowedClasses = 0xFFF;
    setChords (p, allowedClasses);

    // 3. Editor. A tracker reopened on a new editor must not show the note it heard before it was closed.
    if (p.editorOpen && ! editorWasOpen)
        pitchTracker.reset();
    // A stopped tracker hears nothing: its last note must not keep counting as freshly tracked.
    if (! p.editorOpen && editorWasOpen)
        pitchTracker.confidence = 0.0f;
    editorWasOpen = p.editorOpen;

    // 4. Tracked note.
    if (pitchTracker.confidence > kConfidentNote && inputLevel > kConfidentNoteLevel)
    {
        lastNote = pitchTracker.note;
        lastNoteAge = 0;
    }
    else
    {
        lastNoteAge += std::max (numSamples, 0);
    }

    // 5. Freeze edge, restore and capture.
    updateFreeze (p);

    // 6. Sound hand-over from the message thread.
    samplePlayer.swapPending();

    // 7. Custom note picks. 8. Bloom bank notes.
    setCustomPicks (p);
    setBloomNotes (p, allowedClasses);

    // 9. Play mode. 10. Sample mode.
    updatePlayMode (p);
    samplePlayer.beginBlock (p, velocity, voiceStamp);

    // 11. The recording members, read once for the loop.
    const int32_t localRecordState = recordState.load();
    int32_t localRecordCount = recordCount.load();
    const auto recordLength = (int32_t) recordBuffer.size();

    // 12. Massive, main reverb and cloud high-pass. 13. Mix.
    const float m = std::clamp (p.massive, 0.0f, 1.0f);
    massive.target = m;
    setMainReverb (p, m);
    cloud.designHighPass (m);
    mix.target = std::clamp (p.mix, 0.0f, 1.0f);

    // 14. Moons, in this order.
    echoAmount = std::clamp (p.echo, 0.0f, 1.0f);
    echo.setMassive (m);
    echo.setParameters (echoAmount, p.echoTime, p.bpm, p.barLength);
    shimmerAmount = std::clamp (p.shimmer, 0.0f, 1.0f);
    shimmer.setMassive (m);
    shimmer.setParameters (shimmerAmount, p.shimmerHeight, p.bpm);
    deepAmount = std::clamp (p.deep, 0.0f, 1.0f);
    deep.setParameters (deepAmount, p.deepTail, p.bpm);
    ghostAmount = std::clamp (p.ghost, 0.0f, 1.0f);
    ghost.setParameters (ghostAmount, p.ghostSwell, p.bpm);
    ghostSwitchOn = p.ghostOn;

    // 15. Massive deep.
    const float G = vael::massiveShape (m);
    massiveDeep.setParameters (kMassiveDeepAmount * G, DeepMoon::kSub, p.bpm);

    // 16. No fresh input into a frozen tail.
    dryToReverb.target = frozen ? 0.0f : 1.0f;

    // 17. Focus: the moon under the mouse slows to a crawl within about a third of a second.
    const float focusStep = 1.0f - std::exp (-(float) std::max (numSamples, 0) / (kFocusSeconds * fs));
    for (int i = 0; i < kNumMoons; ++i)
        focusWeights[(size_t) i] += ((p.hoveredMoon == i ? kHoveredMoonSpeed : 1.0f) - focusWeights[(size_t) i]) * focusStep;
    echo.focus = focusWeights[0];
    shimmer.focus = focusWeights[1];
    deep.focus = focusWeights[2];
    ghost.focus = focusWeights[3];

    // 18. Tone, output gain target and duck depth.
    setOutputStages (p);

    // 19. Per-block rates and shapes.
    cloud.setBlockRates (p);
    glitter.setGain (p);
    massiveStage.setShape (G);
    const bool cloudMaySpawn = ! playMode;

    // 20. A block of no samples goes straight to the stores after the loop.
    // The loudest bounded input: at the ceiling, the host sent what no real signal is (most likely an
    // unstable plug-in before us).
    float inputPeak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        // 1. Input; one non-finite or absurd sample from a host must not poison every recursive state.
        float L = boundedInput (left[i]);
        float R = boundedInput (right[i]);
        inputPeak = std::max (inputPeak, std::max (std::abs (L), std::abs (R)));

        // 2. Recording.
        if (localRecordState == 1 && localRecordCount < recordLength)
            recordBuffer[(size_t) localRecordCount++] = 0.5f * (L + R);

        // 3. Sample voices: the user's sound becomes part of the input of everything below.
        if (samplePlayer.activeCount >= 1)
        {
            float sampleLeft = 0.0f, sampleRight = 0.0f;
            samplePlayer.render (sampleLeft, sampleRight, p, grainRandom, playVoices.cutStep);
            L += sampleLeft;
            R += sampleRight;
        }

        // 4. Ghost dry path.
        float gL = 0.0f, gR = 0.0f;
        if (ghostSwitchOn || ghostActive || ghostFade < 1.0f)
            runGhostDryPath (L, R, gL, gR);
        else
            dryRingsCleared = false;
        const float dryL = L, dryR = R;

        // 5. Mono analysis input and its levels.
        const float O = 0.5f * (L + R);
        vael::followLevel (inputLevel, O);
        vael::followLevel (highBandLevel, highBandSplit.highPass (O));

        // 6. Bloom bank.
        float bl = 0.0f, br = 0.0f;
        bloomBank.process (O, bl, br);
        bl *= kBloomGain;
        br *= kBloomGain;
        if (bankBoost != 1.0f || bankBoostTarget != 1.0f)
        {
            // A step too small to change the float would stall short of the target for ever: snap then too.
            const float stepped = bankBoost + (bankBoostTarget - bankBoost) * kBankBoostStep;
            bankBoost = stepped == bankBoost ? bankBoostTarget : snapTo (stepped, bankBoostTarget, kBankBoostSnap);
            bl *= bankBoost;
            br *= bankBoost;
        }
        vael::followLevel (bloomLevel, 0.5f * (bl + br));

        // 7. Capture.
        if (! frozen)
            cloud.capture (0.5f * (bl + br));

        // 8. Bloom fade.
        if (playMode)
        {
            bloomFade += (0.0f - bloomFade) * bloomFadeCoefficient;
        }
        else if (bloomFade < 1.0f)
        {
            bloomFade += (1.0f - bloomFade) * bloomFadeCoefficient;
            if (bloomFade > 0.9999f)
                bloomFade = 1.0f;
        }
        bl *= bloomFade;
        br *= bloomFade;

        // 9. Pitch feed: the tracker only serves the display, so it costs nothing while no editor is open.
        if (p.editorOpen)
            pitchTracker.push (O);

        // 10. Key feed: while frozen the finder pauses and keeps what it has heard.
        if (p.keyAuto && ! frozen)
            keyFinder.pushSample (O, inputLevel);

        // 11. Grain spawning.
        if (cloudMaySpawn && (frozen || bloomLevel > GrainCloud::kSpawnLevel))
            cloud.runSpawnTimers (p, frozen, grainRandom);

        // 12. Grain rendering.
        float cl = 0.0f, cr = 0.0f;
        cloud.render (cl, cr);

        // 13. Play voices, also after play mode until the last has faded.
        if (playVoices.activeCount >= 1)
            playVoices.render (cl, cr, p, cloud, grainRandom, fs);

        // 14. Cloud high-pass.
        float hl = 0.0f, hr = 0.0f;
        cloud.highPass (cl, cr, hl, hr);

        // 15. Dry into the reverb, faded out while frozen.
        const float s = dryToReverb.step();

        // 16. Main reverb, fed back with the previous sample's glitter.
        const float feedback = glitter.getFeedback();
        float revL = 0.0f, revR = 0.0f;
        reverb.process (hl + 0.5f * bl + kDryToReverbGain * s * dryL + feedback,
                        hr + 0.5f * br + kDryToReverbGain * s * dryR + feedback, revL, revR);

        // 17. Glitter feedback.
        glitter.process (revL, revR);

        // 18. Tail.
        float tL = kTailCeiling * vael::softClip (revL + 0.9f * hl + 0.8f * bl);
        float tR = kTailCeiling * vael::softClip (revR + 0.9f * hr + 0.8f * br);

        // 19. Moons.
        float mL = 0.0f, mR = 0.0f;
        echo.process (O, mL, mR);
        shimmer.process (O, mL, mR);
        deep.process (O, mL, mR);
        mL += gL;
        mR += gR;

        // 20. Massive deep, kept below 100 Hz.
        float dL = 0.0f, dR = 0.0f;
        massiveDeep.process (O, dL, dR);
        mL += massiveDeepLowPass[1].process (massiveDeepLowPass[0].process (dL));
        mR += massiveDeepLowPass[3].process (massiveDeepLowPass[2].process (dR));

        // 21. Tone, duck, mix, massive stage, output gain and the ghost fade.
        tiltTone (tL, tR);
        followDuck (O);
        const float mixValue = mix.step();
        // The moons are ducked but not scaled by the mix; above mix 0.5 the dry falls with a squared law.
        const float wet = std::min (2.0f * mixValue, 1.0f) * duckGain;
        float eL = duckGain * mL + wet * tL;
        float eR = duckGain * mR + wet * tR;
        const float dryScale = std::min (2.0f * (1.0f - mixValue), 1.0f);
        const float dryGain = dryScale * dryScale;
        const float Y = massive.step();
        const bool massiveOn = Y > kMassiveRest;
        if (massiveOn)
            massiveStage.process (eL, eR, Y);
        else
            massiveStage.rest();
        const float k = outputGain.step() * ghostFade;
        left[i] = (eL + dryGain * dryL) * k;
        right[i] = (eR + dryGain * dryR) * k;

        // 22. Oscilloscope, limiter, and the bypass crossfade toward the dry input, which at its end
        // gives exactly the dry input.
        scopeRing[(size_t) scopeWrite] = 0.5f * (left[i] + right[i]);
        scopeWrite = (scopeWrite + 1) & (kScopeSize - 1);
        if (massiveOn)
        {
            left[i] = limit (left[i]);
            right[i] = limit (right[i]);
        }
        if (p.bypass)
            bypassFade = std::min (bypassFade + bypassFadeStep, 1.0f);
        else if (bypassFade > 0.0f)
            bypassFade = std::max (bypassFade - bypassFadeStep, 0.0f);
        if (bypassFade > 0.0f)
        {
            left[i] = (1.0f - bypassFade) * left[i] + bypassFade * dryL;
            right[i] = (1.0f - bypassFade) * right[i] + bypassFade * dryR;
        }
    }

    // Input beyond the ceiling would ring at full scale for seconds, and should the sound have gone
    // non-finite all the same, it would stay so: either way the host gets silence for this block and the
    // audio state starts again from rest, so that the next blocks sound as they should.
    if (numSamples > 0 && (inputPeak >= kInputCeiling || holdsNonFinite (left, numSamples) || holdsNonFinite (right, numSamples)))
        startAgainSilent (left, right, numSamples);

    // After the loop: a cancel that came in meanwhile must never be turned into "full".
    if (localRecordState == 1)
    {
        int32_t expected = 1;
        if (recordState.load() == 1)
            recordCount.exchange (localRecordCount);
        if (localRecordCount >= recordLength)
            recordState.compare_exchange_strong (expected, 2);
    }
}
