// The engine's life operations and the road of one block, in its fixed order.
#include "VaelEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
float smootherCoefficient (float seconds, float fs) noexcept
{
    return 1.0f - std::exp (-1.0f / std::max (seconds * fs, 1.0f));
}

float sanitisedRate (float sampleRate) noexcept
{
    // A host can hand us anything here; clamp so nothing divides by zero or sizes absurd buffers.
    if (! std::isfinite (sampleRate))
        return 48000.0f;
    return std::clamp (sampleRate, VaelEngine::kMinSampleRate, VaelEngine::kMaxSampleRate);
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void VaelEngine::prepare (float sampleRate)
{
    fs = sanitisedRate (sampleRate);

    mix.coefficient = smootherCoefficient (0.05f, fs);
    toneLowGain.coefficient = smootherCoefficient (0.05f, fs);
    toneHighGain.coefficient = smootherCoefficient (0.05f, fs);
    outputGain.coefficient = smootherCoefficient (0.05f, fs);
    dryToReverb.coefficient = smootherCoefficient (0.08f, fs);
    massive.coefficient = smootherCoefficient (0.1f, fs);
    highBandCoefficient = vael::cutoffCoefficient (4000.0f, fs);
    bypassFadeStep = 1.0f / (0.02f * fs);

    {
        const std::lock_guard<std::mutex> lock (frozenBuffer.mutex);
        const auto frozenLength = (size_t) (3.0f * fs) + 16;
        if (frozenBuffer.samples.size() < frozenLength)
            frozenBuffer.samples.resize (frozenLength, 0.0f);
    }

    playVoices.prepare (fs);
    bloomFadeCoefficient = vael::timeCoefficient (0.25f, fs);
    samplePlayer.prepare (fs);

    recordBuffer.assign ((size_t) (10.0f * fs) + 16, 0.0f);
    recordState.exchange (0);
    recordCount.exchange (0);

    reset();
}

void VaelEngine::reset() noexcept
{
    highBandState = 0.0f;
    highBandLevel = 0.0f;
    duckGain = 1.0f;
    toneLowGain.value = toneLowGain.target = 1.0f;
    toneHighGain.value = toneHighGain.target = 1.0f;
    outputGain.value = outputGain.target = 1.0f;
    outputGainPending = true;
    massive.value = massive.target = 0.0f;

    ghostFade = 1.0f;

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
}

void VaelEngine::setKeyOfBlock (const BlockParameters& p) noexcept
{
    root = ((p.keyRoot % 12) + 12) % 12;
    scale = (p.keyScale >= 0 && p.keyScale < ScaleTable::kNumScales) ? p.keyScale : 0;
    scaleNotes = ScaleTable::notes (scale);
    keyKnown = true;
}

void VaelEngine::setChordsAndPicks (const BlockParameters& p, int& allowedClasses) noexcept
{
    chords = p.chords;
    chordMask = chords ? (p.heldMask & 0xFFF) : 0;
    allowedClasses = 0xFFF;
    if (chords)
    {
        allowedClasses = chordMask;
        if (chordMask == 0)
            for (int k = 0; k < scaleNotes.count; ++k)
                allowedClasses |= 1 << ((root + scaleNotes.notes[(size_t) k]) % 12);
    }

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

void VaelEngine::process (float* left, float* right, int numSamples, const BlockParameters* parameters) noexcept
{
    const BlockParameters& p = *parameters;

    // Block setup, in its fixed order.
    setKeyOfBlock (p);

    int allowedClasses = 0xFFF;
    setChordsAndPicks (p, allowedClasses);

    editorWasOpen = p.editorOpen;

    lastNoteAge += std::max (numSamples, 0);

    // 6. Sound hand-over from the message thread.
    samplePlayer.swapPending();

    if (customPickMask >= 1 && ! chords)
        scaleNotes = ScaleTable::notes (0);
    if (chords)
    {
        root = 0;
        scale = 0;
        scaleNotes = ScaleTable::notes (0);
    }
    (void) allowedClasses;

    // 9. Play mode. 10. Sample mode.
    updatePlayMode (p);
    samplePlayer.beginBlock (p, velocity, voiceStamp);

    const int32_t localRecordState = recordState.load();
    int32_t localRecordCount = recordCount.load();
    const auto recordLength = (int32_t) recordBuffer.size();

    const float m = std::clamp (p.massive, 0.0f, 1.0f);
    massive.target = m;
    mix.target = std::clamp (p.mix, 0.0f, 1.0f);

    echoAmount = std::clamp (p.echo, 0.0f, 1.0f);
    shimmerAmount = std::clamp (p.shimmer, 0.0f, 1.0f);
    deepAmount = std::clamp (p.deep, 0.0f, 1.0f);
    ghostAmount = std::clamp (p.ghost, 0.0f, 1.0f);

    dryToReverb.target = frozen ? 0.0f : 1.0f;

    const float focusStep = 1.0f - std::exp (-(float) std::max (numSamples, 0) / (0.3f * fs));
    for (int i = 0; i < kNumMoons; ++i)
        focusWeights[(size_t) i] += ((p.hoveredMoon == i ? kHoveredMoonSpeed : 1.0f) - focusWeights[(size_t) i]) * focusStep;

    outputGain.target = std::max (p.outputGain, 0.0f);
    if (outputGainPending)
    {
        outputGain.value = outputGain.target;
        outputGainPending = false;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // 1. Input; one non-finite sample from a host must not poison every recursive state.
        float L = finiteOrZero (left[i]);
        float R = finiteOrZero (right[i]);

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
        const float dryL = L, dryR = R;

        // 5. Mono analysis input and its levels.
        const float O = 0.5f * (L + R);
        vael::followLevel (inputLevel, O);
        highBandState += (O - highBandState) * highBandCoefficient;
        vael::followLevel (highBandLevel, O - highBandState);

        // 6. Bloom bank.
        float bl = 0.0f, br = 0.0f;
        vael::followLevel (bloomLevel, 0.5f * (bl + br));

        // 7. Capture.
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

        // 9. Pitch feed. 10. Key feed. 11. Grain spawning. 12. Grain rendering.
        float cl = 0.0f, cr = 0.0f;
        // 13. Play voices. 14. Cloud high-pass.
        const float hl = cl, hr = cr;

        // 15. Dry into the reverb, faded out while frozen.
        const float s = dryToReverb.step();
        (void) s;

        // 16. Main reverb. 17. Glitter feedback. 18. Tail.
        float tL = 0.0f, tR = 0.0f;
        (void) hl;
        (void) hr;

        // 19. Moons. 20. Massive deep.
        float mL = 0.0f, mR = 0.0f;

        // 21. Mix and output gain.
        const float mixValue = mix.step();
        const float wet = std::min (2.0f * mixValue, 1.0f) * duckGain;
        const float wetL = duckGain * mL + wet * tL;
        const float wetR = duckGain * mR + wet * tR;
        const float dryScale = std::min (2.0f * (1.0f - mixValue), 1.0f);
        const float dryGain = dryScale * dryScale;
        const float k = outputGain.step() * ghostFade;
        left[i] = (wetL + dryGain * dryL) * k;
        right[i] = (wetR + dryGain * dryR) * k;

        // 22. Bypass crossfade toward the dry input; at its end the output is exactly the dry input.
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
