// The pitch tracker's analysis and the root detection of a whole sound.
#include "PitchTracker.h"

#include "SignalMath.h"

#include <algorithm>
#include <xmmintrin.h>

namespace
{
// Whole samples in a duration; the nudge keeps e.g. 0.03 s at 44.1 kHz at 1323 despite binary rounding.
int32_t samplesIn (double seconds, double rate) noexcept
{
    return (int32_t) std::floor (seconds * rate + 1.0e-6);
}

// Vertex offset of the parabola through (-1, a), (0, b), (1, c), within ±0.5.
float parabolicShift (float a, float b, float c, float threshold) noexcept
{
    // The denominator is the curvature at the middle point. When it is near zero the three points
    // lie almost on a line, no vertex can be located, and the caller keeps its whole-number lag.
    const float den = a - 2.0f * b + c;
    if (std::abs (den) <= threshold)
        return 0.0f;
    // The shift leans towards the lower neighbour of a dip: a = 3, b = 1, c = 2 gives 1 / 6, about
    // 0.17 towards c.
    return std::clamp ((a - c) / (2.0f * den), -0.5f, 0.5f);
}

// Σ (a[l] − b[l + j])² for the lags j = 0 .. lags - 1 of b, each in eight partial sums (lanes l mod 8, then the
// rest of the window, then the lanes in order), so it runs in vector lanes without fast-math. Several lags at
// once keep the adders busy instead of waiting on one lag's running sums.
template <int lags>
void squaredDistances (const float* a, const float* b, int32_t count, float* out) noexcept
{
    __m128 low[lags], high[lags];
    for (int j = 0; j < lags; ++j)
        low[j] = high[j] = _mm_setzero_ps();
    int32_t l = 0;
    for (; l + 8 <= count; l += 8)
    {
        const __m128 aLow = _mm_loadu_ps (a + l), aHigh = _mm_loadu_ps (a + l + 4);
        for (int j = 0; j < lags; ++j)
        {
            const __m128 dLow = _mm_sub_ps (aLow, _mm_loadu_ps (b + j + l));
            const __m128 dHigh = _mm_sub_ps (aHigh, _mm_loadu_ps (b + j + l + 4));
            low[j] = _mm_add_ps (low[j], _mm_mul_ps (dLow, dLow));
            high[j] = _mm_add_ps (high[j], _mm_mul_ps (dHigh, dHigh));
        }
    }
    for (int j = 0; j < lags; ++j)
    {
        float sum = 0.0f;
        // The tail goes into the sum before the lanes, for every value of lags. A lag therefore
        // gets the same result whether it is computed alone or in a group of four.
        for (int32_t t = l; t < count; ++t)
        {
            const float diff = a[t] - b[j + t];
            sum += diff * diff;
        }
        alignas (16) float lanes[8];
        _mm_store_ps (lanes, low[j]);
        _mm_store_ps (lanes + 4, high[j]);
        for (float lane : lanes)
            sum += lane;
        out[j] = sum;
    }
}

int32_t wrapped (int32_t index, int32_t size) noexcept
{
    // The remainder keeps the sign of the index, so stepping back from slot 0 gives -1 and needs
    // one more size added to reach the last slot.
    index %= size;
    return index < 0 ? index + size : index;
}

constexpr float kRootGateFraction = 0.05f;
constexpr float kRootEnvelopeSeconds = 0.02f;
constexpr float kRootConfidence = 0.6f;
constexpr float kRootVoicedShare = 0.3f;
constexpr float kRootSilencePeak = 0.0001f;
constexpr float kMaxRootRate = 768000.0f;
} // namespace

void PitchTracker::prepare (float sampleRate)
{
    rate = sampleRate;
    decimation = vael::decimationFactor (sampleRate, kDecimatedTargetHz);
    decimatedRate = sampleRate / (float) decimation;

    // The window and both lag limits count decimated samples, while hop and refineLength below
    // count full-rate ones. At 12 kHz the lags run from 12 (1000 Hz) to 171 (70 Hz).
    window = samplesIn (kWindowSeconds, decimatedRate);
    maxLag = samplesIn (1.0 / kLowestHz, decimatedRate);
    minLag = samplesIn (1.0 / kHighestHz, decimatedRate);
    // Below 100 Hz the product rounds down to zero. The minimum of one matters because
    // detectRootNote divides by hop.
    hop = std::max (samplesIn (kHopSeconds, rate), 1);
    refineLength = samplesIn (kRefineSeconds, rate);

    // findDecimatedPeriod copies maxLag + window + 1 samples, so the ring must hold at least that
    // many.
    decimatedRing.assign ((size_t) (maxLag + window + 8), 0.0f);
    frame.assign (decimatedRing.size(), 0.0f);
    difference.assign ((size_t) (maxLag + 2), 0.0f);
    // Both full-rate buffers must cover refineFrequency's longest read: refineLength, plus the
    // largest lag, plus the lanes loaded past it. At 48 kHz with decimation 4 that is 1440 + 696 +
    // 4 = 2140 samples, against 2148 in the ring. Raising the lag limit there means raising both
    // sizes here.
    fullRing.assign ((size_t) ((maxLag + 4) * decimation + refineLength + 8), 0.0f);
    recent.assign ((size_t) (refineLength + (maxLag + 3) * decimation + kRefineLanes), 0.0f);

    // Uses the full rate, because push filters every input sample before it keeps one in each
    // decimation.
    lowpassCoefficient = vael::cutoffCoefficient (kLowPassHz, rate);
    reset();
}

void PitchTracker::reset() noexcept
{
    std::fill (decimatedRing.begin(), decimatedRing.end(), 0.0f);
    std::fill (fullRing.begin(), fullRing.end(), 0.0f);
    fullIndex = 0;
    writeIndex = 0;
    decimationCounter = 0;
    // Reads hop, so prepare has to set hop before it calls reset. The first analysis then comes a
    // full hop after the reset.
    hopCountdown = hop;
    s1 = s2 = 0.0f;
    note = 0.0f;
    confidence = 0.0f;
    level = 0.0f;
}

// Works in two passes: a coarse period from the decimated ring, then a finer search around it at
// the full rate. When the level is too low or no period is found, only confidence drops to zero;
// note keeps its last value, so readers must check confidence first.
void PitchTracker::analyse() noexcept
{
    if (level < kSilenceLevel || decimatedRing.empty())
    {
        confidence = 0.0f;
        return;
    }

    float dip = 1.0f;
    const float period = findDecimatedPeriod (dip);
    if (period <= 0.0f)
    {
        confidence = 0.0f;
        return;
    }

    const float frequencyHz = refineFrequency (decimatedRate / period);
    note = 69.0f + 12.0f * std::log2 (frequencyHz / 440.0f);
    // A deeper dip means a more periodic signal: a dip of 0.05 gives 0.75, and one at the
    // threshold of 0.2 gives 0.
    confidence = std::clamp (1.0f - dip / kYinThreshold, 0.0f, 1.0f);
}

float PitchTracker::findDecimatedPeriod (float& dipValue) noexcept
{
    const auto ringSize = (int32_t) decimatedRing.size();
    // writeIndex is the next slot to be written, so the newest sample sits one before it. Walking
    // backwards puts the newest first, and frame[l + k] is then the sample k steps older than
    // frame[l].
    int32_t index = wrapped (writeIndex - 1, ringSize);
    for (int32_t i = 0; i <= maxLag + window; ++i)
    {
        frame[(size_t) i] = decimatedRing[(size_t) index];
        index = index == 0 ? ringSize - 1 : index - 1;
    }

    // Cumulative mean normalised difference, in place: d'[k] = k·d[k] / Σ d[1..k].
    float* d = difference.data();
    d[0] = 1.0f;
    float runningSum = 0.0f;
    constexpr int kLagsAtOnce = 4;
    for (int32_t first = 1; first <= maxLag; first += kLagsAtOnce)
    {
        float sums[kLagsAtOnce];
        // The last group may be short: with maxLag 171, 42 groups of four leave three lags, which
        // are computed one by one so that no read goes past the lags wanted.
        const int32_t lags = std::min (kLagsAtOnce, maxLag + 1 - first);
        if (lags == kLagsAtOnce)
            squaredDistances<kLagsAtOnce> (frame.data(), frame.data() + first, window, sums);
        else
            for (int32_t j = 0; j < lags; ++j)
                squaredDistances<1> (frame.data(), frame.data() + first + j, window, sums + j);
        for (int32_t j = 0; j < lags; ++j)
        {
            const int32_t k = first + j;
            runningSum += sums[j];
            // The lags must be visited in rising order, as each value is divided by the sum of all
            // distances up to its own lag. A frame of pure zeros has no sum to divide by and reads
            // as 1, which is not periodic.
            d[k] = runningSum > 0.0f ? (float) k * sums[j] / runningSum : 1.0f;
        }
    }

    // Starting at 2 or above keeps the d[j - 1] read below on a computed lag.
    int32_t j = std::max (minLag, 2);
    // Takes the first lag under the threshold rather than the lowest of all, since multiples of
    // the true period dip as well and would give a note an octave or more too low.
    while (j < maxLag && d[j] >= kYinThreshold)
        ++j;
    if (j >= maxLag)
        return 0.0f;
    // The threshold is usually crossed on the way down, so this follows the slope to the bottom of
    // that dip. Stopping before maxLag keeps d[j + 1] inside the computed range.
    while (j + 1 < maxLag && d[j] > d[j + 1])
        ++j;

    dipValue = d[j];
    return (float) j + parabolicShift (d[j - 1], d[j], d[j + 1], 1.0e-9f);
}

float PitchTracker::refineFrequency (float frequencyHz) noexcept
{
    const float periodSamples = rate / frequencyHz;
    // A 440 Hz estimate at 48 kHz is a period of 109.09 samples, so lags 107 to 112 are tried. The
    // upper end is also held within what recent and energies can store.
    const int32_t lo = std::max ((int32_t) std::floor (periodSamples) - 2, 2);
    const int32_t hi = std::min ({ (int32_t) std::ceil (periodSamples) + 2,
                                   (maxLag + 3) * decimation,
                                   lo + kMaxRefineLags - 1 });
    if (hi < lo)
        return frequencyHz;

    // The newest samples, newest first, unwrapped: recent[l] is full[n - 1 - l].
    const auto ringSize = (int32_t) fullRing.size();
    const int32_t needed = refineLength + hi + kRefineLanes;
    int32_t index = wrapped (fullIndex - 1, ringSize);
    for (int32_t l = 0; l < needed; ++l)
    {
        recent[(size_t) l] = fullRing[(size_t) index];
        index = index == 0 ? ringSize - 1 : index - 1;
    }

    // Four lags at a time, one per lane; each lane sums its lag's squares in order.
    float energies[kMaxRefineLags + kRefineLanes];
    const float* r = recent.data();
    // The last group may compute lags beyond hi. The spare lanes in recent and energies leave room
    // for them, and the search below ignores them.
    for (int32_t lag = lo; lag <= hi; lag += kRefineLanes)
    {
        __m128 sum = _mm_setzero_ps();
        for (int32_t l = 0; l < refineLength; ++l)
        {
            const __m128 diff = _mm_sub_ps (_mm_set1_ps (r[l]), _mm_loadu_ps (r + l + lag));
            sum = _mm_add_ps (sum, _mm_mul_ps (diff, diff));
        }
        _mm_storeu_ps (energies + (lag - lo), sum);
    }
    int32_t best = lo;
    for (int32_t lag = lo + 1; lag <= hi; ++lag)
        if (energies[lag - lo] < energies[best - lo])
            best = lag;

    // A lowest value at either end is not a proven minimum, and the parabola needs a neighbour on
    // both sides, so the coarse estimate stands.
    if (best <= lo || best >= hi)
        return frequencyHz;
    const float shift = parabolicShift (energies[best - lo - 1], energies[best - lo], energies[best - lo + 1], 1.0e-12f);
    return rate / ((float) best + shift);
}

float detectRootNote (const float* samples, int count, float sampleRate)
{
    if (samples == nullptr || count < 1)
        return -1.0f;
    // A rate from a damaged file must not divide by zero or size absurd buffers.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0f || sampleRate > kMaxRootRate)
        return -1.0f;

    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    if (! (peak >= kRootSilencePeak))
        return -1.0f;

    PitchTracker tracker;
    tracker.prepare (sampleRate);
    const float gate = kRootGateFraction * peak;
    const float envelopeCoefficient = vael::timeCoefficient (kRootEnvelopeSeconds, sampleRate);

    std::vector<float> notes;
    // Each hop adds at most one note, so this capacity is enough for the whole loop.
    notes.reserve ((size_t) (count / tracker.hop + 1));
    int voiced = 0;
    float envelope = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Quiet samples are pushed too, because the tracker's filters and rings need an unbroken
        // signal. The gate below only decides which analyses count.
        const bool analysed = tracker.push (samples[i]);
        envelope += (std::abs (samples[i]) - envelope) * envelopeCoefficient;
        if (analysed && envelope > gate)
        {
            // Counts analyses that were loud enough, whether or not a pitch was found, so that
            // noisy sounds fail the share test below.
            ++voiced;
            if (tracker.confidence > kRootConfidence)
                notes.push_back (tracker.note);
        }
    }

    // With 100 loud analyses, at least 30 must be confident. An empty list also ends here, so the
    // median below has an element to return.
    if (voiced == 0 || (float) notes.size() < kRootVoicedShare * (float) voiced)
        return -1.0f;
    // The upper middle for an even count.
    const auto middle = notes.begin() + (std::ptrdiff_t) (notes.size() / 2);
    std::nth_element (notes.begin(), middle, notes.end());
    return *middle;
}
