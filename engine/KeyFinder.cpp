// The key finder's analysis frames, its 24-key scoring and the rules for locking and changing key.
#include "KeyFinder.h"

#include "ScaleTable.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Estimates the musical key of the sound from a slowly fading sum of twelve pitch classes.
// pushSample low-passes, decimates and stores the input, and after every 2048 stored samples calls
// analyseFrame, which folds the spectral peaks into frameChroma and adds that, weighted by level,
// to chroma. Every third frame or so updateKey scores the keys against chroma and decides whether
// root and minor change. prepare must run before any sample arrives, and it leaves chroma and the
// key themselves to reset.
float sum (const std::array<float, 12>& values) noexcept
{
    float total = 0.0f;
    for (float v : values)
        total += v;
    return total;
}
} // namespace

void KeyFinder::prepare (float sampleRate)
{
    decimation = vael::decimationFactor (sampleRate, kDecimatedTargetHz);
    // The rate really reached by a whole-number decimation; bin frequencies must come from it, not
    // from the 12 kHz target.
    decimatedRate = sampleRate / (float) decimation;

    window.resize ((size_t) kFrameSize);
    for (int j = 0; j < kFrameSize; ++j)
        window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (vael::kTwoPiDouble * j / kFrameSize));
    ring.assign ((size_t) kFrameSize, 0.0f);
    spectrum.assign ((size_t) kFrameSize, {});
    fft.prepare (kFrameSize);

    const float binWidth = decimatedRate / (float) kFrameSize;
    // At 12 kHz a bin is 2.93 Hz wide, which gives bins 22 to 682. The limits also keep the
    // neighbours k - 1 and k + 1, which the peak search reads, inside the lower half of the
    // spectrum.
    firstBin = std::max (kFirstBin, (int32_t) (kLowestHz / binWidth));
    lastBin = std::min (kLastBin, (int32_t) (kHighestHz / binWidth));
    chromaDecay = std::exp (-kChromaDecayPerFrame);

    for (auto& section : antiAlias)
        designLowPass (section, kAntiAliasHz, sampleRate);

    writeIndex = 0;
    decimationCounter = 0;
    hopCounter = 0;
    frameChroma.fill (0.0f);
}

void KeyFinder::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    decimationCounter = 0;
    hopCounter = 0;
    frameChroma.fill (0.0f);
    chroma.fill (0.0f);
    root = 0;
    // Until the first lock the key reads as root 0, minor, which is C minor, as pitch classes are
    // MIDI notes modulo 12.
    minor = true;
    locked = false;
    candidate = -1;
    candidateSeconds = 0.0f;
    secondsSinceScoring = 0.0f;
    for (auto& section : antiAlias)
        section.clearState();
}

void KeyFinder::analyseFrame (float inputLevel) noexcept
{
    // The last 4096 stored samples, oldest first.
    for (int j = 0; j < kFrameSize; ++j)
        spectrum[(size_t) j] = { ring[(size_t) ((writeIndex + j) & (kFrameSize - 1))] * window[(size_t) j], 0.0f };
    fft4096();

    // Peaks within 35 cents of a semitone, folded by their magnitude (not power) into pitch classes.
    frameChroma.fill (0.0f);
    const float binWidth = decimatedRate / (float) kFrameSize;
    float previous = std::abs (spectrum[(size_t) (firstBin - 1)]);
    float current = std::abs (spectrum[(size_t) firstBin]);
    for (int k = firstBin; k <= lastBin; ++k)
    {
        const float next = std::abs (spectrum[(size_t) (k + 1)]);
        // Strict on one side only, so two equal neighbouring bins count as one peak.
        if (current > previous && current >= next)
        {
            // MIDI note number, with 440 Hz as 69. At 12 kHz bin 150 lies at 439.5 Hz, giving
            // 68.98, which rounds to 69 and lands in pitch class 9.
            const float note = 69.0f + 12.0f * std::log2 ((float) k * binWidth / 440.0f);
            const float nearest = std::round (note);
            if (std::abs (note - nearest) <= kMaxCentsOffSemitone)
            {
                const int n = (int) nearest;
                frameChroma[(size_t) (((n % 12) + 12) % 12)] += current;
            }
        }
        previous = current;
        current = next;
    }

    // Scaling the frame to a sum of 1 leaves loudness to act through weight alone.
    const float frameTotal = sum (frameChroma);
    if (frameTotal > 0.0f)
        for (auto& bin : frameChroma)
            bin /= frameTotal;

    // A level of 0.02 weighs 0.4, and from 0.05 up the weight is 1. Silent frames add nothing, yet
    // chroma still fades.
    const float weight = inputLevel > kSilentLevel ? std::min (kLevelWeightScale * inputLevel, 1.0f) : 0.0f;
    for (size_t i = 0; i < 12; ++i)
    {
        chroma[i] *= chromaDecay;
        if (weight > 0.0f)
            chroma[i] += kFrameSeconds * weight * frameChroma[i];
    }

    secondsSinceScoring += kFrameSeconds;
    // Three frames make 0.512 seconds, so scoring normally falls on every third frame.
    if (secondsSinceScoring >= kScoringSeconds)
    {
        updateKey (secondsSinceScoring);
        secondsSinceScoring = 0.0f;
    }
}

// Pearson correlation between the profile and chroma rotated to start at keyRoot; the result lies
// between -1 and 1 whatever the size of chroma.
float KeyFinder::profileCorrelation (int keyRoot, const std::array<float, 12>& profile) const noexcept
{
    const float chromaMean = sum (chroma) / 12.0f;
    const float profileMean = sum (profile) / 12.0f;
    float xy = 0.0f, xx = 0.0f, yy = 0.0f;
    for (int k = 0; k < 12; ++k)
    {
        const float x = chroma[(size_t) ((keyRoot + k) % 12)] - chromaMean;
        const float y = profile[(size_t) k] - profileMean;
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    // A flat chroma has no variance, and dividing by it would give NaN.
    if (! (xx > 0.0f))
        return 0.0f;
    return xy / std::sqrt (xx * yy);
}

float KeyFinder::scoreKey (int keyRoot, bool keyMinor) const noexcept
{
    const float total = sum (chroma);
    float outFraction = 0.0f;
    if (total > 0.0f)
    {
        float inScale = 0.0f;
        const ScaleNotes scale = ScaleTable::notes (keyMinor ? ScaleTable::kMinor : ScaleTable::kMajor);
        for (int k = 0; k < scale.count; ++k)
            inScale += chroma[(size_t) ((keyRoot + scale.notes[(size_t) k]) % 12)];
        outFraction = 1.0f - inScale / total;
    }
    // With a fifth of the chroma outside the scale, the score loses 0.3.
    return profileCorrelation (keyRoot, keyMinor ? kMinorProfile : kMajorProfile) - kOutOfScalePenalty * outFraction;
}

void KeyFinder::updateKey (float seconds) noexcept
{
    const float total = sum (chroma);
    // Written as a negation so that a NaN total also returns here.
    if (! (total > kMinChromaToScore))
        return;

    // Ties keep the earlier key: root 0 first, major before minor.
    float bestScore = -2.0f;
    int bestRoot = 0;
    bool bestMinor = false;
    for (int r = 0; r < 12; ++r)
        for (bool m : { false, true })
        {
            const float score = scoreKey (r, m);
            if (score > bestScore)
            {
                bestScore = score;
                bestRoot = r;
                bestMinor = m;
            }
        }

    const float currentScore = scoreKey (root, minor);

    if (! locked)
    {
        int strongBins = 0;
        for (float bin : chroma)
            if (bin > kStrongBinShare * total)
                ++strongBins;
        // The first key is taken without any margin or waiting, so it needs enough evidence spread
        // over several pitch classes. At full level total passes 3 after 19 frames, which makes
        // the scoring at frame 21 the first that can lock.
        if (total >= kMinChromaToLock && strongBins >= kMinStrongBins)
        {
            root = bestRoot;
            minor = bestMinor;
            locked = true;
        }
        return;
    }

    const int best = bestRoot * 2 + (bestMinor ? 1 : 0);
    // A challenger that loses its lead even once forfeits all the time it has gathered.
    if ((bestRoot == root && bestMinor == minor) || bestScore < currentScore + kChallengeMargin)
    {
        candidate = -1;
        candidateSeconds = 0.0f;
        return;
    }

    // Time counts for one particular key, so a different challenger starts again from zero.
    if (candidate != best)
    {
        candidate = best;
        candidateSeconds = 0.0f;
    }
    candidateSeconds += seconds;
    // At 0.512 seconds per scoring, the same challenger must win six times in a row.
    if (candidateSeconds >= kChallengeSeconds)
    {
        root = bestRoot;
        minor = bestMinor;
        candidate = -1;
        candidateSeconds = 0.0f;
    }
}
