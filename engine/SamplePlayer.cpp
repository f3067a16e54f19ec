// The sample player: preparing and handing over the user's sound, and its grain voices.
#include "SamplePlayer.h"

#include "Filters.h"
#include "RaisedSineWindow.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Plays a user's recording as overlapping short grains that follow the held keys. The message
// thread stores the source and resamples it into a pending set of three copies, two of them
// low-passed. The audio thread swaps that set in at a block start, then beginBlock takes the
// settings and render runs once per sample, moving each voice, starting its grains and summing
// them into the outputs. The mutex guards the source and the pending set, and the audio thread
// only tries it. swapPending has to come before beginBlock, which restarts the held keys on the
// new sound.
constexpr float kCopyCutoffsHz[SamplePlayer::kNumCopies] = { 0.0f, 9000.0f, 4200.0f };
constexpr float kLowestPlaybackRoot = 47.5f;
constexpr float kHighestPlaybackRoot = 71.5f; // exclusive
constexpr float kDefaultPlaybackRoot = 60.0f;
constexpr float kMaxGrainRatio = 4.5f;
constexpr float kPositionFollow = 0.0005f; // per sample, toward the "position" point while not gliding
constexpr float kDriftFollowPerSecond = 1.5f;
} // namespace

void SamplePlayer::load (const float* samples, int count, float sampleRate, float rootNote)
{
    if (samples == nullptr || count <= 0 || ! std::isfinite (sampleRate)
        || sampleRate < kMinSourceRate || sampleRate > kMaxSourceRate)
        return;

    {
        // The inner block releases the mutex before publishPending locks it again; a std::mutex
        // must not be locked twice by one thread.
        const std::lock_guard<std::mutex> lock (mutex);
        const auto kept = std::min ((int64_t) count, (int64_t) ((double) kMaxSeconds * (double) sampleRate));
        source.assign (samples, samples + kept);
        sourceRate = sampleRate;
        // A root that is not a number cannot be folded or tuned to; treat it as unknown.
        sourceRoot = std::isfinite (rootNote) ? rootNote : -1.0f;
    }
    publishPending();
}

void SamplePlayer::clear()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // An empty source makes prepareCopies return 0, so the audio thread swaps in a length of 0
        // and falls silent.
        source.clear();
    }
    publishPending();
}

void SamplePlayer::publishPending()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // prepareCopies also rewrites playbackRoot and rootPeriod, so it has to run before they are
    // copied. It works under the lock, during which swapPending gives up and keeps the old set.
    pendingLength = prepareCopies (pending);
    pendingPlaybackRoot = playbackRoot;
    pendingRootPeriod = rootPeriod;
    hasSample.exchange (pendingLength > 0);
    pendingFlag.exchange (true);
}

void SamplePlayer::prepare (float sampleRate)
{
    attackStep = vael::timeCoefficient (std::max (kMinAttackSeconds, cachedAttack), sampleRate);
    releaseStep = vael::timeCoefficient (std::max (kMinReleaseSeconds, cachedRelease), sampleRate);

    const std::lock_guard<std::mutex> lock (mutex);
    engineRate = sampleRate;
    currentLength = prepareCopies (current);
    currentPlaybackRoot = playbackRoot;
    currentRootPeriod = rootPeriod;
    hasSample.exchange (currentLength > 0);
    // The current set was just built from the newest source, so a waiting pending set, perhaps
    // made for another rate, must not be swapped in over it.
    pendingFlag.exchange (false);
}

float SamplePlayer::foldRoot (float root) noexcept
{
    // The same as stepping by octaves into 47.5..71.5, but in one step whatever the root.
    double folded = root;
    if (folded >= kHighestPlaybackRoot)
        folded = kHighestPlaybackRoot - 12.0 + std::fmod (folded - (kHighestPlaybackRoot - 12.0), 12.0);
    else if (folded < kLowestPlaybackRoot)
    {
        // fmod keeps the sign of its dividend, so a low root can leave a negative offset that is
        // lifted by an octave: root 36 gives -11.5, then 0.5, and folds to 48.
        double offset = std::fmod (folded - kLowestPlaybackRoot, 12.0);
        if (offset < 0.0)
            offset += 12.0;
        folded = kLowestPlaybackRoot + offset;
    }
    return std::clamp ((float) folded, kLowestPlaybackRoot, std::nextafter (kHighestPlaybackRoot, 0.0f));
}

// Callers hold the mutex. A return of 0 leaves playbackRoot and rootPeriod as they were.
int32_t SamplePlayer::prepareCopies (CopySet& target)
{
    const double step = (double) sourceRate / (double) engineRate;
    int64_t length = 0;
    if (! source.empty() && sourceRate > 0.0f)
        length = std::min ((int64_t) ((double) source.size() / step), (int64_t) ((double) kMaxSeconds * (double) engineRate));

    for (auto& copy : target)
        copy.assign (length > 0 ? (size_t) length + kPadding : 0, 0.0f);
    if (length < 1)
        return 0;

    std::array<Biquad, 2> filters[kNumCopies];
    for (int c = 1; c < kNumCopies; ++c)
        for (auto& section : filters[c])
            designLowPass (section, kCopyCutoffsHz[c], engineRate);

    const auto lastSource = (int64_t) source.size() - 1;
    for (int64_t i = 0; i < length; ++i)
    {
        // Computed from i each time, so rounding does not build up. With a step of 0.5, i = 3
        // gives x = 1.5, halfway between source samples 1 and 2.
        const double x = (double) i * step;
        const auto k = (int64_t) x;
        const float a = source[(size_t) std::min (k, lastSource)];
        const float b = source[(size_t) std::min (k + 1, lastSource)];
        const float s = a + (b - a) * (float) (x - (double) k);
        target[0][(size_t) i] = s;
        for (int c = 1; c < kNumCopies; ++c)
            target[(size_t) c][(size_t) i] = filters[c][1].process (filters[c][0].process (s));
    }

    // The period needs the true root, while transposition uses the folded one. Root 69 at 48 kHz
    // gives 48000 / 440, about 109.1 samples.
    rootPeriod = sourceRoot > 0.0f ? (float) (engineRate / (440.0 * std::exp2 ((sourceRoot - 69.0) / 12.0))) : 0.0f;
    playbackRoot = sourceRoot >= 0.0f ? foldRoot (sourceRoot) : kDefaultPlaybackRoot;
    return (int32_t) length;
}

bool SamplePlayer::swapPending() noexcept
{
    if (! pendingFlag.load())
        return false;
    std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;

    // Swapping vectors only exchanges their buffers, so nothing is allocated or freed here; the
    // old copies stay in pending until publishPending refills them.
    current.swap (pending);
    currentLength = pendingLength;
    currentPlaybackRoot = pendingPlaybackRoot;
    currentRootPeriod = pendingRootPeriod;
    pendingFlag.exchange (false);
    lock.unlock();

    // Old voices fade, and leaving sample mode makes the next beginBlock with play on start the
    // held keys on the new sound.
    cutAll();
    sampleMode = false;
    // A fading voice would go on reading the new copies; with almost nothing in them, stop at once.
    if (currentLength < kMinPlayableLength)
        silenceAll();
    return true;
}

void SamplePlayer::beginBlock (const BlockParameters& p, const std::array<float, kNumKeys>& velocity, int64_t& voiceStamp) noexcept
{
    const bool wanted = p.play && currentLength >= 1;
    if (wanted && ! sampleMode)
    {
        sampleMode = true;
        for (int key = 0; key < kNumKeys; ++key)
            if (velocity[(size_t) key] > 0.0f)
                noteOn (key, velocity[(size_t) key], voiceStamp);
    }
    else if (! wanted && sampleMode)
    {
        sampleMode = false;
        cutAll();
    }

    position = std::clamp (p.position, 0.0f, 1.0f);
    glide = p.glide;
    // Written as negations so that a NaN always counts as a change; the floors then catch it.
    if (! (p.noteAttack == cachedAttack))
    {
        cachedAttack = p.noteAttack;
        // The floor must be the first argument: std::max returns its first argument when the
        // second is NaN, because the comparison is false.
        attackStep = vael::timeCoefficient (std::max (kMinAttackSeconds, cachedAttack), engineRate);
    }
    if (! (p.noteRelease == cachedRelease))
    {
        cachedRelease = p.noteRelease;
        releaseStep = vael::timeCoefficient (std::max (kMinReleaseSeconds, cachedRelease), engineRate);
    }
}

void SamplePlayer::noteOn (int note, float velocity, int64_t& voiceStamp) noexcept
{
    if (currentLength < kMinPlayableLength || note < 0 || note >= kNumKeys)
        return;

    GrainVoice& voice = startNote (note, voiceStamp);
    voice.ratio = std::exp2 (((float) note - currentPlaybackRoot) / 12.0f);
    voice.gain = (0.3f + 0.7f * std::clamp (velocity, 0.0f, 1.0f)) * kVoiceGain;
    voice.spawnTimer = 0.0f;
    voice.driftValue = voice.driftTarget = voice.driftTimer = 0.0f;
    voice.readPosition = (double) currentLength * (double) position;
}

SamplePlayer::Window SamplePlayer::updateWindow (float grainShape) noexcept
{
    const float s = std::clamp (grainShape, 0.0f, 1.0f);
    Window window;
    if (s == 0.5f)
    {
        windowGain = 1.0f;
        cachedShape = 0.5f;
        return window;
    }

    if (s < 0.5f)
    {
        window.kind = Window::flatTop;
        window.edge = 0.03f + 0.94f * s;
    }
    else
    {
        window.kind = Window::bell;
        window.exponent = 1.0f + 12.0f * (s - 0.5f);
    }

    // Keep the loudness of the overlapping grains near that of the plain window.
    if (s != cachedShape)
    {
        cachedShape = s;
        // Each raised-sine edge averages one half, so the window's mean is 1 - edge. Shape 0 has
        // edge 0.03, mean 0.97 and a gain of about 0.61.
        if (s < 0.5f)
            windowGain = std::pow (0.5f / (1.0f - window.edge), 0.75f);
        else
        {
            const double e = window.exponent;
            // The mean of a sine raised to the power 2e over half a turn: e = 1 gives 0.5 and gain
            // 1, e = 7 about 0.21 and gain about 1.55.
            const double mean = std::tgamma (e + 0.5) / (std::tgamma (e + 1.0) * std::sqrt (vael::kPiDouble));
            windowGain = (float) std::pow (0.5 / mean, 0.5);
        }
    }
    return window;
}

float SamplePlayer::readCopy (const Grain& grain) const noexcept
{
    const auto& copy = current[(size_t) grain.ring];
    const double position = grain.readPosition;
    const int64_t last = currentLength - 1;
    // A fading grain may hold a position from a longer sound that has since been swapped out, so
    // the index is held inside the current copy. This needs at least one sample, which render
    // checks.
    const int64_t i = std::clamp ((int64_t) position, (int64_t) 0, last);
    const int64_t next = std::min (i + 1, last);
    return copy[(size_t) i] + (copy[(size_t) next] - copy[(size_t) i]) * (float) (position - std::floor (position));
}

void SamplePlayer::spawnGrain (GrainVoice& voice, float length, const BlockParameters& p, uint32_t& random) noexcept
{
    Grain* grain = voice.freeGrain();
    if (grain == nullptr)
        return;

    const float b = std::clamp (p.swirl, 0.0f, 1.0f);
    const float ratio = std::exp2 ((2.0f * vael::nextRandom (random) - 1.0f) * (2.0f + 10.0f * b) / 1200.0f) * voice.ratio;
    if (ratio > kMaxGrainRatio)
        return;

    const auto soundLength = (double) currentLength;
    double grainLength = length;
    if (ratio * grainLength + 4.0 >= soundLength)
        grainLength = (soundLength - 4.0) / ratio;
    // Below 5 ms, 240 samples at 48 kHz, no grain starts; a negative length from a sound shorter
    // than 4 samples ends here too.
    if (grainLength < 0.005 * engineRate)
        return;

    const double span = grainLength * ratio;
    const double last = soundLength - span - 2.0;
    double start = voice.readPosition - 0.5 * span
                   + (0.004 + 0.3 * b * b) * engineRate * (2.0 * vael::nextRandom (random) - 1.0);
    if (p.grainDrift > 0.0f)
        start += voice.driftValue * 0.25 * std::clamp (p.grainDrift, 0.0f, 1.0f) * soundLength;

    const bool reversed = p.grainReverse > 0.0f && std::clamp (p.grainReverse, 0.0f, 1.0f) > vael::nextRandom (random);

    // Start every grain at the same phase of the root's period, so overlapping grains add up in tune.
    if (currentRootPeriod > 2.0f && ! reversed)
    {
        const double period = currentRootPeriod;
        // The clock times the voice's ratio is a reference read position common to the voice's
        // grains; start moves forward by less than a period until it agrees with it modulo the
        // period.
        double phase = std::fmod ((double) clock * voice.ratio - start, period);
        if (phase < 0.0)
            phase += period;
        start += phase;
        // Whole periods back into the sound, counted at once instead of stepped.
        if (start > last && start - period >= 0.0)
            start -= period * std::min (std::ceil ((start - last) / period), std::floor (start / period));
        // The mirror case: a start before the sound steps forward by whole periods, which keep the
        // phase. With a period of 100, -30 becomes 70.
        if (start < 0.0 && start + period <= last)
            start += period * std::min (std::ceil (-start / period), std::floor ((last - start) / period));
    }
    start = std::clamp (start, 0.0, std::max (last, 0.0));

    const float pan = 0.5f + (2.0f * vael::nextRandom (random) - 1.0f) * 0.5f * (0.15f + 0.6f * b);

    grain->active = true;
    grain->kind = Grain::kLong;
    // Faster reading shifts the spectrum up, so a duller copy limits aliasing: 9 kHz read at 2.2
    // reaches 19.8 kHz, and 4.2 kHz read at 4.5 reaches 18.9 kHz.
    grain->ring = ratio > 2.2f ? 2 : (ratio > 1.15f ? 1 : 0);
    grain->readPosition = reversed ? start + span : start;
    grain->rate = reversed ? -ratio : ratio;
    grain->length = (float) grainLength;
    grain->age = 0.0f;
    grain->gain = kGrainGain * windowGain;
    grain->startLeft = grain->endLeft = std::cos (pan * vael::kHalfPi);
    grain->startRight = grain->endRight = std::sin (pan * vael::kHalfPi);
    grain->lowPassCoefficient = 1.0f;
    grain->lowPassState = 0.0f;

    if (p.grainColour > 0.0f)
    {
        // Log-uniform between 20 kHz and 20 kHz·0.025^colour.
        const float darkest = std::pow (0.025f, std::clamp (p.grainColour, 0.0f, 1.0f));
        const float cutoffHz = 20000.0f * std::pow (darkest, vael::nextRandom (random));
        grain->lowPassCoefficient = std::min (1.0f - std::exp (-vael::kTwoPi * cutoffHz / engineRate), 1.0f);
    }
}

void SamplePlayer::render (float& left, float& right, const BlockParameters& p, uint32_t& random, float cutStep) noexcept
{
    if (currentLength < kMinPlayableLength)
        return;

    float grainLength = (0.05f + 0.2f * std::clamp (p.bloom, 0.0f, 1.0f)) * engineRate;
    if (p.grainSize != 1.0f)
        grainLength *= std::clamp (p.grainSize, 0.25f, 4.0f);
    ++clock;
    const Window window = updateWindow (p.grainShape);
    const float speed = std::clamp (p.glideSpeed, -2.0f, 2.0f);
    const float drift = std::clamp (p.grainDrift, 0.0f, 1.0f);

    const auto soundLength = (double) currentLength;
    const double halfGrain = 0.5 * grainLength;
    const double target = soundLength * position;

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        if (! voice.cut)
        {
            // The timer may end below zero, and the next wait is added to it rather than replacing
            // it, so the overshoot does not stretch the spacing.
            voice.spawnTimer -= 1.0f;
            if (voice.spawnTimer <= 0.0f)
            {
                spawnGrain (voice, (0.95f + 0.1f * vael::nextRandom (random)) * grainLength, p, random);
                // About four grains overlap.
                voice.spawnTimer += (0.92f + 0.16f * vael::nextRandom (random)) * grainLength / 4.0f;
            }
        }

        if (glide)
        {
            voice.readPosition += speed;
            // Past the last half grain the voice jumps back to the position point, or to 0 if that
            // point lies in the same stretch. With 48000 samples and a half grain of 2400 this
            // happens at 45600.
            if (voice.readPosition >= soundLength - halfGrain)
                voice.readPosition = target < soundLength - halfGrain ? target : 0.0;
            if (speed < 0.0f && voice.readPosition <= halfGrain)
                voice.readPosition = target > halfGrain ? target : soundLength - halfGrain;
        }
        else
        {
            voice.readPosition += (target - voice.readPosition) * kPositionFollow;
        }

        if (drift > 0.0f)
        {
            voice.driftTimer -= 1.0f;
            if (voice.driftTimer <= 0.0f)
            {
                voice.driftTarget = 2.0f * vael::nextRandom (random) - 1.0f;
                voice.driftTimer = (0.8f + 1.6f * vael::nextRandom (random)) * engineRate;
            }
            voice.driftValue += (kDriftFollowPerSecond / engineRate) * (voice.driftTarget - voice.driftValue);
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (auto& grain : voice.grains)
        {
            if (! grain.active)
                continue;

            const float phase = grain.age / grain.length;
            float w;
            if (window.kind == Window::plain)
                w = raisedSineWindow (phase);
            else if (window.kind == Window::flatTop)
            {
                const float d = std::min (phase, 1.0f - phase);
                // Dividing by twice the edge maps the edge onto the first half of the raised sine,
                // so it rises from 0 to 1: half an edge in reads phase 0.25.
                w = d >= window.edge ? 1.0f : raisedSineWindow (d / (2.0f * window.edge));
            }
            else
                w = std::pow (raisedSineWindow (phase), window.exponent);

            float value = readCopy (grain);
            if (grain.lowPassCoefficient < 1.0f)
            {
                grain.lowPassState += (value - grain.lowPassState) * grain.lowPassCoefficient;
                value = grain.lowPassState;
            }
            value *= w * grain.gain;
            sumLeft += value * grain.startLeft;
            sumRight += value * grain.startRight;

            grain.age += 1.0f;
            grain.readPosition += grain.rate;
            if (grain.age >= grain.length)
                grain.active = false;
        }

        // The grains have already moved on; when the envelope step returns false, the voice adds
        // nothing to this sample.
        if (! stepEnvelope (voice, attackStep, releaseStep, cutStep))
            continue;

        left += voice.envelope * voice.gain * sumLeft;
        right += voice.envelope * voice.gain * sumRight;
    }
}
