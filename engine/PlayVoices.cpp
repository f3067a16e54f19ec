// Play voices: note-on, grain spawning from the frozen capture and per-sample rendering.
#include "PlayVoices.h"

#include "RaisedSineWindow.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr int kSemitonesPerOctave = 12;
constexpr int kRingGuard = 16; // samples kept between a grain's reads and the freeze point
constexpr float kFrozenSeconds = 3.0f;
constexpr float kSparkleAttackSeconds = 0.004f;

float readRing (const float* ring, int32_t ringLength, double position) noexcept
{
    const double k = std::floor (position);
    int64_t index = (int64_t) k % ringLength;
    if (index < 0)
        index += ringLength;
    const int64_t next = (index + 1) % ringLength;
    return ring[index] + (ring[next] - ring[index]) * (float) (position - k);
}

float grainWindow (const Grain& grain, float p, float sampleRate) noexcept
{
    if (grain.kind == Grain::kLong)
        return raisedSineWindow (p);
    return std::exp (-4.0f * p) * std::min (grain.age / (kSparkleAttackSeconds * sampleRate), 1.0f) * (1.0f - p);
}
} // namespace

void PlayVoices::prepare (float sampleRate) noexcept
{
    attackStep = vael::timeCoefficient (kAttackSeconds, sampleRate);
    releaseStep = vael::timeCoefficient (kReleaseSeconds, sampleRate);
    cutStep = vael::timeCoefficient (kCutSeconds, sampleRate);
}

int32_t PlayVoices::foldRoot (int64_t root) noexcept
{
    // The same as stepping by octaves into 48..71, but in one step whatever the root.
    constexpr int64_t highestRoot = kLowestRoot + 2 * kSemitonesPerOctave - 1;
    if (root > highestRoot)
        return (int32_t) (highestRoot + 1 - kSemitonesPerOctave + (root - (highestRoot + 1 - kSemitonesPerOctave)) % kSemitonesPerOctave);
    if (root < kLowestRoot)
    {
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
    voice.ratio = std::exp2 ((float) (note - playRoot) / (float) kSemitonesPerOctave);
    voice.spawnTimer = 0.0f;
    voice.sparkleTimer = 0.0f;
    // Full level within an octave of the root, fading to nothing at two octaves.
    const float reach = std::max (0.0f, 1.0f - (float) std::max (0, distance - kSemitonesPerOctave) / (float) kSemitonesPerOctave);
    voice.gain = (0.3f + 0.7f * std::clamp (velocity, 0.0f, 1.0f)) * kVoiceGain * reach;
}

void PlayVoices::spawnGrain (GrainVoice& voice, uint8_t kind, const BlockParameters& p, const FrozenCapture& capture,
                             uint32_t& random, float sampleRate) noexcept
{
    Grain* grain = voice.freeGrain();
    if (grain == nullptr)
        return;

    const bool sparkle = kind == Grain::kSparkle;
    const float u1 = vael::nextRandom (random);
    const float seconds = sparkle ? 0.025f + 0.06f * u1 : 0.12f + 0.3f * p.bloom + 0.12f * u1;
    const float m = std::clamp (p.massive, 0.0f, 1.0f);

    const float u2 = vael::nextRandom (random);
    const float octave = sparkle ? (u2 < 0.55f ? 2.0f : 4.0f) : (u2 < 0.6f ? 1.0f : 2.0f);

    const float u3 = vael::nextRandom (random);
    const float cents = (3.0f + 18.0f * p.swirl + 9.0f * m) * (2.0f * u3 - 1.0f);
    const float ratio = std::exp2 (cents / 1200.0f) * octave * voice.ratio;
    if (ratio > kMaxGrainRatio)
        return;

    const float length = seconds * sampleRate;
    const float u4 = vael::nextRandom (random);
    const auto frozenSpan = std::min ((int64_t) (kFrozenSeconds * sampleRate), capture.freezePosition);
    const auto back = (int64_t) ((float) frozenSpan * u4);
    const auto span = (int64_t) (ratio * length);
    const int64_t start = capture.freezePosition - std::max (back, span + kRingGuard);
    if (start < 0 || capture.totalWritten - start > capture.length - kRingGuard)
        return;

    const float u5 = vael::nextRandom (random);
    const float width = (0.3f + 0.65f * p.swirl) * (sparkle ? 1.0f : 0.8f) + 0.5f * m;
    const float pan = 0.5f + (2.0f * u5 - 1.0f) * 0.5f * std::min (width, 1.0f);

    // Long grains overlap by their density; keep the sum near unity whatever the bloom.
    const float overlap = std::max (1.0f, (20.0f * p.bloom + 6.0f) * length / sampleRate);

    grain->active = true;
    grain->kind = kind;
    grain->ring = ratio > 2.2f ? 2 : (ratio > 1.15f ? 1 : 0);
    grain->readPosition = (double) start;
    grain->rate = ratio;
    grain->gain = sparkle ? 0.6f : 0.8f / std::sqrt (overlap);
    grain->startLeft = grain->endLeft = std::cos (pan * kHalfPi);
    grain->startRight = grain->endRight = std::sin (pan * kHalfPi);
    grain->age = 0.0f;
    grain->length = length;
}

void PlayVoices::render (float& left, float& right, const BlockParameters& p, float longRate, float sparkleRate,
                         const FrozenCapture& capture, uint32_t& random, float sampleRate) noexcept
{
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        if (! voice.cut)
        {
            voice.spawnTimer -= 1.0f;
            if (voice.spawnTimer <= 0.0f)
            {
                spawnGrain (voice, Grain::kLong, p, capture, random, sampleRate);
                voice.spawnTimer += (vael::nextRandom (random) + 0.5f) * sampleRate / longRate;
            }
            if (sparkleRate > 0.05f)
            {
                voice.sparkleTimer -= 1.0f;
                if (voice.sparkleTimer <= 0.0f)
                {
                    spawnGrain (voice, Grain::kSparkle, p, capture, random, sampleRate);
                    voice.sparkleTimer += (0.3f + 1.4f * vael::nextRandom (random)) * sampleRate / sparkleRate;
                }
            }
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (auto& grain : voice.grains)
        {
            if (! grain.active)
                continue;
            const float position = grain.age / grain.length;
            const float v = readRing (capture.rings[grain.ring], capture.length, grain.readPosition)
                            * grainWindow (grain, position, sampleRate) * grain.gain;
            sumLeft += v * grain.startLeft;
            sumRight += v * grain.startRight;
            grain.readPosition += grain.rate;
            grain.age += 1.0f;
            if (grain.age >= grain.length)
                grain.active = false;
        }

        if (! stepEnvelope (voice, attackStep, releaseStep, cutStep))
            continue;

        left += voice.envelope * voice.gain * sumLeft;
        right += voice.envelope * voice.gain * sumRight;
    }
}
