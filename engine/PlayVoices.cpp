// Play voices: note-on, grain spawning from the frozen capture and per-sample rendering.
#include "PlayVoices.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSemitonesPerOctave = 12;
} // namespace

void PlayVoices::prepare (float sampleRate, float attackSeconds, float releaseSeconds) noexcept
{
    attackStep = vael::timeCoefficient (attackSeconds, sampleRate);
    releaseStep = vael::timeCoefficient (releaseSeconds, sampleRate);
    cutStep = vael::timeCoefficient (kCutSeconds, sampleRate);
}

int32_t PlayVoices::foldRoot (int64_t root) noexcept
{
    // The same as stepping by octaves into 48..71, but in one step whatever the root.
    constexpr int64_t upperOctave = kLowestRoot + kSemitonesPerOctave;
    // A root of 100 becomes 60 + 40 % 12 = 64, the same pitch class in the upper octave. Roots
    // from 48 to 71 match neither branch and pass unchanged.
    if (root >= upperOctave + kSemitonesPerOctave)
        return (int32_t) (upperOctave + (root - upperOctave) % kSemitonesPerOctave);
    if (root < kLowestRoot)
    {
        // The remainder of a negative number is negative or zero, so it is moved up an octave:
        // root 40 gives -8, then 4, and folds to 52.
        int64_t offset = (root - kLowestRoot) % kSemitonesPerOctave;
        if (offset < 0)
            offset += kSemitonesPerOctave;
        return (int32_t) (kLowestRoot + offset);
    }
    return (int32_t) root;
}

void PlayVoices::noteOn (int note, float velocity, int32_t playRoot, int64_t& voiceStamp) noexcept
{
    if (note < 0 || note >= kNumKeys)
        return;

    GrainVoice& voice = startNote (note, voiceStamp);
    const int distance = std::abs (note - playRoot);
    // Equal temperament: 12 semitones above the root give a ratio of 2, 12 below give 0.5.
    voice.ratio = std::exp2 ((float) (note - playRoot) / (float) kSemitonesPerOctave);
    // With both timers at zero, the first render call already spawns a long grain, and a sparkle
    // grain if sparkles are on, so the note starts without waiting.
    voice.spawnTimer = 0.0f;
    voice.sparkleTimer = 0.0f;
    // Full level within an octave of the root, fading to nothing at two octaves.
    const float reach = std::max (0.0f, 1.0f - (float) std::max (0, distance - kSemitonesPerOctave) / (float) kSemitonesPerOctave);
    // Even velocity 0 keeps 0.3 of the level. Velocity 0.5 at 18 semitones from the root gives
    // 0.65 · 1.6 · 0.5 = 0.52.
    voice.gain = (0.3f + 0.7f * std::clamp (velocity, 0.0f, 1.0f)) * kVoiceGain * reach;
}

void PlayVoices::spawnGrain (GrainVoice& voice, uint8_t kind, const BlockParameters& p, const GrainCloud& cloud,
                             uint32_t& random) noexcept
{
    // Play voices exist only while frozen, so their grains always take the frozen span.
    if (Grain* grain = voice.freeGrain())
        cloud.startGrain (*grain, kind, p, true, voice.ratio, false, random);
}

void PlayVoices::render (float& left, float& right, const BlockParameters& p, const GrainCloud& cloud, uint32_t& random,
                         float sampleRate) noexcept
{
    const float longRate = cloud.getLongRate();
    const float sparkleRate = cloud.getSparkleRate();
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        // A cut voice starts no new grains, but those already running keep sounding under its
        // fade.
        if (! voice.cut)
        {
            voice.spawnTimer -= 1.0f;
            if (voice.spawnTimer <= 0.0f)
            {
                spawnGrain (voice, Grain::kLong, p, cloud, random);
                // Adding to the timer, rather than setting it, carries over the fraction of a
                // sample by which it passed zero, so the grain rate does not drift.
                voice.spawnTimer += (vael::nextRandom (random) + 0.5f) * sampleRate / longRate;
            }
            // Very low rates count as off, which also keeps the division below away from zero.
            if (sparkleRate > 0.05f)
            {
                voice.sparkleTimer -= 1.0f;
                if (voice.sparkleTimer <= 0.0f)
                {
                    spawnGrain (voice, Grain::kSparkle, p, cloud, random);
                    voice.sparkleTimer += (0.3f + 1.4f * vael::nextRandom (random)) * sampleRate / sparkleRate;
                }
            }
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (auto& grain : voice.grains)
            if (grain.active)
                cloud.renderGrain (grain, sumLeft, sumRight);

        // When stepEnvelope returns false the voice adds nothing for this sample, although its
        // grains have been rendered.
        if (! stepEnvelope (voice, attackStep, releaseStep, cutStep))
            continue;

        left += voice.envelope * voice.gain * sumLeft;
        right += voice.envelope * voice.gain * sumRight;
    }
}
