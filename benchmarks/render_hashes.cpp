// Render fingerprints: fixed scenarios with unchanging parameters, hashed, so a change that must keep the
// sound can be checked bit for bit (or, with a saved render, to the largest difference) against an earlier build.
#include "VaelEngine.h"

#include <xmmintrin.h>
#include <pmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Rate, block size and length all shape the samples that get hashed, so hashes and saved renders
// only compare between builds that share these three values.
constexpr float kSampleRate = 48000.0f;
constexpr int kBlockSize = 512;
constexpr float kSeconds = 6.0f;

struct Scenario
{
    // Serves as the printed label, as the stem of the saved file's name and, through isCluster, as
    // the choice of input signal.
    const char* name;
    // Runs once, after prepare and before the first block; the same BlockParameters object then
    // goes to each process call.
    std::function<void (VaelEngine&, BlockParameters&)> setUp;
};

// A tone with a little noise, as the benchmark plays, or a chromatic cluster for the key scenarios.
std::vector<float> renderScenario (const Scenario& scenario, bool cluster)
{
    auto engine = std::make_unique<VaelEngine>();
    engine->prepare (kSampleRate);
    BlockParameters p;
    // Set ahead of setUp, so a scenario can still override it.
    p.mix = 1.0f;
    scenario.setUp (*engine, p);

    // Whole blocks only: 6 s is 288000 frames, or 562.5 blocks, which rounds down to 562 blocks
    // and 287744 frames.
    const auto total = (size_t) (kSeconds * kSampleRate) / kBlockSize * kBlockSize;
    std::vector<float> out (2 * total);
    std::vector<float> left ((size_t) kBlockSize), right ((size_t) kBlockSize);
    // Seeded afresh for each render, so a scenario's input doesn't depend on which scenarios ran
    // before it.
    uint32_t noise = 0x1234567u;
    for (size_t start = 0; start < total; start += (size_t) kBlockSize)
    {
        for (int i = 0; i < kBlockSize; ++i)
        {
            // Counted from the start of the render, so the tone runs on unbroken across blocks.
            // The phase is worked out in double because near the end it exceeds 16384 radians,
            // where neighbouring floats are about 0.002 apart.
            const auto n = (double) (start + (size_t) i);
            float tone = 0.0f;
            // Twelve equal-tempered semitones, from about 261.6 Hz (k = 0) to 493.9 Hz (k = 11),
            // with a summed peak of at most 0.48.
            if (cluster)
                for (int k = 0; k < 12; ++k)
                    tone += 0.04f * (float) std::sin (6.283185307179586 * 261.6255653 * std::exp2 (k / 12.0) * n / kSampleRate);
            else
                tone = 0.3f * (float) std::sin (6.283185307179586 * 440.0 * n / kSampleRate);
            const float hiss = ((float) (vael::nextRandom (noise)) - 0.5f) * 0.01f;
            // The hiss enters the two channels with opposite signs, which makes the input true
            // stereo while the tone stays identical in both.
            left[(size_t) i] = tone + hiss;
            right[(size_t) i] = tone - hiss;
        }
        // The buffers are processed in place: they hold the input before this call and are read as
        // output after it.
        engine->process (left.data(), right.data(), kBlockSize, &p);
        for (int i = 0; i < kBlockSize; ++i)
        {
            // Frames are interleaved, so frame 3 lands in out[6] and out[7].
            out[2 * (start + (size_t) i)] = left[(size_t) i];
            out[2 * (start + (size_t) i) + 1] = right[(size_t) i];
        }
    }
    return out;
}

// Hashes each sample's bit pattern, low byte first whatever the machine's byte order. It is
// stricter than the numeric comparison in main: 0.0 and -0.0 hash differently, yet their
// difference is 0.
uint64_t fnv1a (const std::vector<float>& samples)
{
    uint64_t h = 1469598103934665603ull;
    for (float s : samples)
    {
        uint32_t bits;
        std::memcpy (&bits, &s, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            h ^= (bits >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

const std::vector<Scenario>& scenarios()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. List
    // order is print order.
    static const std::vector<Scenario> list {
        { "defaults", [] (VaelEngine&, BlockParameters&) {} },
        { "noEditor", [] (VaelEngine&, BlockParameters& p) { p.editorOpen = false; } },
        { "bloom0", [] (VaelEngine&, BlockParameters& p) { p.bloom = 0.0f; } },
        { "bloom1", [] (VaelEngine&, BlockParameters& p) { p.bloom = 1.0f; } },
        { "massive04", [] (VaelEngine&, BlockParameters& p) { p.massive = 0.4f; } },
        { "massive1", [] (VaelEngine&, BlockParameters& p) { p.massive = 1.0f; } },
        { "glitterSwirlBloom", [] (VaelEngine&, BlockParameters& p) { p.glitter = p.swirl = p.bloom = 1.0f; } },
        { "allOn", [] (VaelEngine&, BlockParameters& p) {
             p.echo = p.shimmer = p.deep = p.ghost = 1.0f;
             p.ghostOn = true;
             p.massive = 1.0f;
             p.glitter = p.swirl = p.bloom = 1.0f;
             p.tail = 2;
             p.duck = 1.0f;
         } },
        { "freeze", [] (VaelEngine&, BlockParameters& p) { p.freeze = true; } },
        { "deepLong", [] (VaelEngine&, BlockParameters& p) { p.deep = 1.0f; p.deepTail = 1; } },
        { "deepSub", [] (VaelEngine&, BlockParameters& p) { p.deep = 1.0f; p.deepTail = 2; } },
        { "sampleGrains", [] (VaelEngine& engine, BlockParameters& p) {
             std::vector<float> sound ((size_t) (2.0f * kSampleRate));
             for (size_t i = 0; i < sound.size(); ++i)
                 sound[i] = 0.4f * (float) std::sin (6.283185307179586 * 196.0 * (double) i / kSampleRate);
             engine.samplePlayer.load (sound.data(), (int) sound.size(), kSampleRate, 55.0f);
             p.play = true;
             p.grainReverse = 0.5f;
             p.grainColour = 0.7f;
             p.grainDrift = 0.6f;
             // The velocities are set once, before the first block, and the render loop doesn't
             // change them.
             for (int key : { 48, 55, 64 })
                 engine.velocity[(size_t) key] = 0.8f;
         } },
        { "keyMajorCluster", [] (VaelEngine&, BlockParameters& p) { p.keyScale = 1; p.keyRoot = 2; } },
        { "keyMinorCluster", [] (VaelEngine&, BlockParameters& p) { p.keyScale = 2; p.keyRoot = 9; } },
        { "keyAutoCluster", [] (VaelEngine&, BlockParameters& p) { p.keyAuto = true; } },
        { "chordsCluster", [] (VaelEngine&, BlockParameters& p) { p.chords = true; p.heldMask = 0x091; } },
        { "picksCluster", [] (VaelEngine&, BlockParameters& p) { p.keyScale = 1; p.keyRoot = 4; p.pickMask = 0x095; } },
    };
    return list;
}

// Case-sensitive, and part of the render: adding "Cluster" to a name or removing it swaps the
// input and so changes the hash.
bool isCluster (const char* name) { return std::strstr (name, "Cluster") != nullptr; }
} // namespace

// No argument: print the hashes. "--write DIR": also save each render. "--compare DIR": print, beside each
// hash, the largest difference from the render saved there.
int main (int argc, char** argv)
{
    // These modes belong to the calling thread and affect the results of tiny values, so they are
    // set before the first render.
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
    // An option without a folder counts as no option, so only the hashes are printed.
    const std::string mode = argc > 2 ? argv[1] : "";
    const std::string folder = argc > 2 ? argv[2] : "";
    int differing = 0;
    for (const auto& scenario : scenarios())
    {
        const auto render = renderScenario (scenario, isCluster (scenario.name));
        const std::string path = folder + "/" + scenario.name + ".f32";
        std::printf ("%-20s %016llx", scenario.name, (unsigned long long) fnv1a (render));
        if (mode == "--write")
        {
            // Raw interleaved floats in the machine's own byte order, with no header; the
            // temporary stream closes the file at the end of the statement.
            std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (render.data()), (std::streamsize) (render.size() * sizeof (float)));
        }
        else if (mode == "--compare")
        {
            // Starts as zeros, so whatever the file doesn't supply is compared as silence. With no
            // file at all, the peak prints as 0 and the largest difference is the render's own
            // peak.
            std::vector<float> saved (render.size());
            std::ifstream (path, std::ios::binary).read (reinterpret_cast<char*> (saved.data()), (std::streamsize) (saved.size() * sizeof (float)));
            double largest = 0.0, peak = 0.0;
            for (size_t i = 0; i < render.size(); ++i)
            {
                largest = std::max (largest, (double) std::abs (render[i] - saved[i]));
                peak = std::max (peak, (double) std::abs (saved[i]));
            }
            // There is no tolerance: the smallest nonzero difference marks the scenario as
            // differing.
            differing += largest > 0.0 ? 1 : 0;
            std::printf ("  largest difference %.3g (peak %.3g)", largest, peak);
        }
        std::printf ("\n");
    }
    // Only a comparison can raise the count, so printing or writing hashes exits with 0.
    return differing == 0 ? 0 : 1;
}
