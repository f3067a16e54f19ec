// Capture, freeze hand-over, spawning and rendering of the cloud grains.
#include "GrainCloud.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Records a mono signal into three rings of different brightness, starts short grains that read
// them back at changed speeds, and sums those grains into stereo. prepare comes first, since ring
// length, filters and attack time all depend on the sample rate. setBlockRates gives the rates
// from which runSpawnTimers sets its intervals; a due timer goes through spawnGrain to startGrain,
// which fills a free slot that render then plays to its end. totalWritten and freezePosition are
// running sample counts rather than ring indices, and capturing, freezing and grain placement all
// work in them.
constexpr float kRing1CutoffHz = 9000.0f;
constexpr float kRing2CutoffHz = 4200.0f;
// Pitched-up grains read the low-passed copies so the octaves do not alias into glitter of their own.
constexpr float kRing1AboveRate = 1.15f;
constexpr float kRing2AboveRate = 2.2f;

constexpr float kHighPassHz = 140.0f;
// With "massive" at 1 the cutoff falls from 140 Hz to 60 Hz.
constexpr float kHighPassMassiveDropHz = 80.0f;

constexpr float kSparkleAttackSeconds = 0.004f;

// Both sections keep state, so one pair may serve only one stream, fed sample by sample in order.
float runPair (std::array<Biquad, 2>& pair, float x) noexcept
{
    return pair[1].process (pair[0].process (x));
}
} // namespace

void GrainCloud::prepare (float sampleRate)
{
    fs = sampleRate;
    captureLength = (int32_t) (kCaptureSeconds * fs);
    // Has to follow each change of captureLength, because ringIndex multiplies by it instead of
    // dividing.
    inverseCaptureLength = 1.0 / (double) captureLength;
    sparkleAttackSamples = kSparkleAttackSeconds * fs;
    for (auto& ring : captureRings)
        ring.assign ((size_t) captureLength, 0.0f);
    for (auto& f : ring1Filters)
        designLowPass (f, kRing1CutoffHz, fs);
    for (auto& f : ring2Filters)
        designLowPass (f, kRing2CutoffHz, fs);
    highPassLeft.setCutoff (kHighPassHz, fs);
    highPassRight.setCutoff (kHighPassHz, fs);
    // No "massive" value in 0 to 1 equals -1, so the next designHighPass call cannot return early.
    cloudHighPassMassive = -1.0f;
    highPassGlide.restartAt (highPassLeft.coefficient);
    reset();
}

void GrainCloud::reset() noexcept
{
    for (auto& ring : captureRings)
        std::fill (ring.begin(), ring.end(), 0.0f);
    switchOffGrains();
    for (auto& f : ring1Filters)
        f.clearState();
    for (auto& f : ring2Filters)
        f.clearState();
    highPassLeft.state = highPassRight.state = 0.0f;
    // With the states at rest a glide has nothing to smooth: the design stands where it was going.
    highPassGlide.land();
    highPassLeft.coefficient = highPassRight.coefficient = highPassGlide.value;
    captureWriteIndex = 0;
    // From a count of zero startGrain finds each unfrozen start negative and refuses it, until
    // enough samples have been captured.
    totalWritten = 0;
    // A timer at zero comes due on its first countdown step.
    longGrainTimer = sparkleTimer = 0.0f;
}

void GrainCloud::switchOffGrains() noexcept
{
    for (auto& g : grains)
        g.active = false;
    activeEnd = 0;
}

int GrainCloud::activeGrainCount() const noexcept
{
    return (int) std::count_if (grains.begin(), grains.end(), [] (const Grain& g) { return g.active; });
}

void GrainCloud::capture (float x) noexcept
{
    const auto index = (size_t) captureWriteIndex;
    // All rings are written at the same index, so one read position means the same moment in
    // whichever ring a grain uses.
    captureRings[0][index] = x;
    captureRings[1][index] = runPair (ring1Filters, x);
    captureRings[2][index] = runPair (ring2Filters, x);
    if (++captureWriteIndex == captureLength)
        captureWriteIndex = 0;
    // Moves in step with captureWriteIndex, which stays equal to totalWritten modulo
    // captureLength; readForward relies on that to find its index.
    totalWritten += 1;
}

void GrainCloud::copyFrozenSpan (FrozenBuffer& buffer, int32_t root) const noexcept
{
    const int64_t count = std::min ({ freezePosition, (int64_t) (kFrozenSeconds * fs), (int64_t) buffer.samples.size() });
    // Only the unfiltered ring is stored; restoreFrozen filters it again to rebuild the other two.
    const auto& ring = captureRings[0];
    // count never exceeds freezePosition, so the position cannot go negative before the modulo. At
    // 48 kHz, with a freeze at 200000 and 144000 samples to copy, reading starts at index 56000,
    // wraps at 192000 and ends at 7999.
    for (int64_t i = 0; i < count; ++i)
        buffer.samples[(size_t) i] = ring[(size_t) ((freezePosition - count + i) % captureLength)];
    buffer.rate = fs;
    buffer.root = root;
    buffer.count = (int32_t) count;
    buffer.captured = true;
}

bool GrainCloud::restoreFrozen (FrozenBuffer& buffer) noexcept
{
    // The span may come from a saved project: trust neither its count nor its rate.
    const int64_t count = std::min ((int64_t) buffer.count, (int64_t) buffer.samples.size());
    const double rate = (double) buffer.rate;
    if (count <= 0 || ! std::isfinite (rate) || rate <= 0.0)
        return false;
    // The length in samples at the present rate: 132300 samples stored at 44.1 kHz become 144000
    // at 48 kHz. The limit is applied while the value is still a double, so a tiny stored rate
    // cannot overflow the integer conversion.
    const double lengthAtOurRate = std::min ((double) (captureLength - kGuardSamples), std::trunc ((double) fs * (double) count / rate));
    const auto n = (int64_t) lengthAtOurRate;
    if (n <= 0)
        return false;

    // Each refusal returns before this point, so a false result leaves the rings and counters
    // untouched.
    for (auto& ring : captureRings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    // Fresh filter states, so the engine's running capture filters are left as they were.
    auto pair1 = ring1Filters;
    auto pair2 = ring2Filters;
    for (auto& f : pair1)
        f.clearState();
    for (auto& f : pair2)
        f.clearState();

    // Stored samples per ring sample. From 44.1 to 48 kHz this is 0.91875, so i = 2 reads at
    // 1.8375, between samples 1 and 2.
    const double step = rate / (double) fs;
    const auto* samples = buffer.samples.data();
    for (int64_t i = 0; i < n; ++i)
    {
        const double x = (double) i * step;
        const auto k = (int64_t) x;
        const float a = samples[std::min (k, count - 1)];
        // Past the last stored sample the final value is held instead of reading beyond the span.
        const float b = samples[std::min (k + 1, count - 1)];
        const float s = a + (b - a) * (float) (x - (double) k);
        captureRings[0][(size_t) i] = s;
        captureRings[1][(size_t) i] = runPair (pair1, s);
        captureRings[2][(size_t) i] = runPair (pair2, s);
    }

    // The counters now stand as if n samples had just been captured and then frozen, so startGrain
    // needs no special case for a restored span.
    totalWritten = freezePosition = n;
    captureWriteIndex = (int32_t) (n % captureLength);
    buffer.captured = true;
    // Running grains hold positions in the old sample count, which mean nothing in the rebuilt
    // rings.
    switchOffGrains();
    return true;
}

void GrainCloud::designHighPass (float m) noexcept
{
    if (m == cloudHighPassMassive)
        return;
    cloudHighPassMassive = m;
    highPassGlide.setTarget (vael::cutoffCoefficient (kHighPassHz - kHighPassMassiveDropHz * m, fs),
                             (int32_t) (kHighPassGlideSeconds * fs));
    // Needed when the design is taken at once, because highPass() copies the coefficient only
    // while a glide runs.
    highPassLeft.coefficient = highPassRight.coefficient = highPassGlide.value;
}

void GrainCloud::setBlockRates (const BlockParameters& p) noexcept
{
    const float g = vael::massiveShape (std::clamp (p.massive, 0.0f, 1.0f));
    // Grains per second, from 3.6 with swirl and bloom at 0 to 26 with both at 1; it must stay
    // above zero because runSpawnTimers divides by it.
    longRate = (0.6f + 0.4f * p.swirl) * (6.0f + 20.0f * p.bloom);
    sparkleRate = 14.0f * g + 40.0f * p.glitter * p.glitter * (1.0f + 1.2f * g);
}

void GrainCloud::runSpawnTimers (const BlockParameters& p, bool frozen, uint32_t& random) noexcept
{
    longGrainTimer -= 1.0f;
    if (longGrainTimer <= 0.0f)
    {
        spawnGrain (Grain::kLong, p, frozen, random);
        // Adding to the timer, rather than setting it, keeps the fraction by which it ran past
        // zero. The interval is renewed even if no grain could start, so a refused grain is not
        // retried before the next one is due.
        longGrainTimer += fs / longRate * (0.5f + vael::nextRandom (random));
    }
    // Keeps the division below away from a zero rate; meanwhile the timer holds its count.
    if (sparkleRate > 0.05f)
    {
        sparkleTimer -= 1.0f;
        if (sparkleTimer <= 0.0f)
        {
            spawnGrain (Grain::kSparkle, p, frozen, random);
            sparkleTimer += fs / sparkleRate * (0.3f + 1.4f * vael::nextRandom (random));
        }
    }
}

void GrainCloud::spawnGrain (uint8_t kind, const BlockParameters& p, bool frozen, uint32_t& random) noexcept
{
    auto slot = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return ! g.active; });
    // With all slots busy the grain is dropped. activeEnd rises only after a successful start, and
    // must then lie beyond the slot or render would not reach it.
    if (slot != grains.end() && startGrain (*slot, kind, p, frozen, 1.0f, true, random))
        activeEnd = std::max (activeEnd, (int32_t) (slot - grains.begin()) + 1);
}

// Everything that can refuse comes before the first write to g, so a false result leaves the grain
// as it was. Refused calls still advance the random state.
bool GrainCloud::startGrain (Grain& g, uint8_t kind, const BlockParameters& p, bool frozen, float pitchRatio,
                             bool panTravels, uint32_t& random) const noexcept
{
    const bool sparkle = kind == Grain::kSparkle;
    const float u1 = vael::nextRandom (random);
    const float durationSeconds = sparkle ? 0.025f + 0.06f * u1 : 0.12f + 0.3f * p.bloom + 0.12f * u1;
    const float durationSamples = durationSeconds * fs;
    const float m = std::clamp (p.massive, 0.0f, 1.0f);

    const float u2 = vael::nextRandom (random);
    const float ratio = sparkle ? (u2 < 0.55f ? 2.0f : 4.0f) : (u2 < 0.6f ? 1.0f : 2.0f);

    const float u3 = vael::nextRandom (random);
    const float cents = (3.0f + 18.0f * p.swirl + 9.0f * m) * (2.0f * u3 - 1.0f);
    const float rate = ratio * std::exp2 (cents / 1200.0f) * pitchRatio;
    // A play voice's sparkle at ratio 4 with pitchRatio 1.5 reads at about 6 and is refused.
    if (rate > kMaxGrainRate)
        return false;

    const float u4 = vael::nextRandom (random);
    // Ring samples the grain will pass over: at rate 2, 0.2 seconds at 48 kHz need 19200.
    const auto need = (int64_t) (rate * durationSamples);
    int64_t start = 0;
    if (frozen)
    {
        const auto back = (int64_t) ((double) std::min ((int64_t) (kFrozenSeconds * fs), freezePosition) * (double) u4);
        // A random distance too short for the whole grain is lengthened until it just fits: with
        // need 19200, a distance of 10000 becomes 19216, and the grain ends 16 samples before the
        // freeze.
        start = back >= need + kGuardSamples ? freezePosition - back : freezePosition - (need + kGuardSamples);
    }
    else
    {
        start = totalWritten - (int64_t) (u4 * (0.02f + 0.5f * p.swirl) * fs) - (need + kGuardSamples);
    }
    // Refuses a start before the first captured sample, or one so old that the ring has
    // overwritten it or is about to.
    if (start < 0 || totalWritten - start > captureLength - kGuardSamples)
        return false;

    const float u5 = vael::nextRandom (random);
    const float spread = (0.3f + 0.65f * p.swirl) * (sparkle ? 1.0f : 0.8f) + 0.5f * m;
    // The cap keeps pan within 0 to 1, as spread can reach 1.45 for a sparkle with swirl and
    // "massive" at 1.
    const float pan = 0.5f + (2.0f * u5 - 1.0f) * 0.5f * std::min (spread, 1.0f);
    // Long grains overlap; their gain falls with the expected number sounding at once.
    const float density = sparkle ? 1.0f : std::max ((6.0f + 20.0f * p.bloom) * durationSamples / fs, 1.0f);

    g.active = true;
    g.kind = kind;
    g.rate = rate;
    g.length = durationSamples;
    // With swirl and "massive" at 1 the detune is at most 30 cents, so at pitchRatio 1 the ratios
    // 1, 2 and 4 stay near 1.02, 2.03 and 4.07 and pick rings 0, 1 and 2.
    g.ring = rate > kRing2AboveRate ? 2 : (rate > kRing1AboveRate ? 1 : 0);
    g.age = 0.0f;
    g.readPosition = (double) start;
    // With bloom at 1 a 0.48 second long grain has a density of 12.48 and a gain of about 0.23.
    g.gain = (sparkle ? 0.6f : 0.8f) / std::sqrt (density);
    g.startLeft = g.endLeft = std::cos (pan * vael::kHalfPi);
    g.startRight = g.endRight = std::sin (pan * vael::kHalfPi);

    if (panTravels && sparkle && m > 0.0f)
    {
        const float h = vael::massiveShape (m);
        if (h > 0.0f)
        {
            // Heavy settings let sparkles glide toward the mirrored side during their life.
            const float u6 = vael::nextRandom (random);
            const float target = std::clamp ((1.0f - pan) + 0.25f * (2.0f * u6 - 1.0f), 0.0f, 1.0f);
            // With pan 0.2, target 0.8 and h 0.5 the sparkle ends in the centre; renderGrain
            // blends the two pairs of gains over its life.
            const float endPan = pan + h * (target - pan);
            g.endLeft = std::cos (endPan * vael::kHalfPi);
            g.endRight = std::sin (endPan * vael::kHalfPi);
        }
    }
    return true;
}

void GrainCloud::render (float& left, float& right) noexcept
{
    // Summed in locals, in slot order: adding into the caller's floats would chain a store and a load per grain.
    float sumLeft = left, sumRight = right;
    for (int32_t i = 0; i < activeEnd; ++i)
        if (grains[(size_t) i].active)
            renderGrain (grains[(size_t) i], sumLeft, sumRight);
    left = sumLeft;
    right = sumRight;
    // Drops only the finished slots at the end; gaps further down stay and are skipped by the
    // active test. If slots 0 and 2 play and slot 2 ends, activeEnd falls from 3 to 1.
    while (activeEnd > 0 && ! grains[(size_t) (activeEnd - 1)].active)
        --activeEnd;
}

void GrainCloud::highPass (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    // One glide step per sample serves both channels, so left and right are always filtered alike.
    if (highPassGlide.gliding())
        highPassLeft.coefficient = highPassRight.coefficient = highPassGlide.next();
    outLeft = highPassLeft.highPass (inLeft);
    outRight = highPassRight.highPass (inRight);
}
