// The road of one audio block: MIDI intake, meters, bypass, tempo, the engine, mono fold and the snapshot.
#include "VaelProcessor.h"

#include "Parameters.h"

#include <cmath>
#include <limits>

namespace
{
// This is a time constant, not the time to reach zero: after 0.3 s of silence a meter still stands
// at about 37 percent of where it was.
constexpr float kMeterReleaseSeconds = 0.3f;
constexpr int kMaxKeyCount = 8;
constexpr float kMinVelocity = 0.01f;
constexpr int kSustainController = 64;
constexpr int kAllSoundOffController = 120;
constexpr int kAllNotesOffController = 123;

// Jumps straight up to a higher peak and otherwise decays by block length, so the fall looks the
// same at any buffer size. With 480 samples at 48000 Hz the factor is exp(-480 / 14400), about
// 0.967, so 0.5 falls to about 0.484 in a silent block.
float meterLevel (float previous, float peak, int numSamples, double sampleRate) noexcept
{
    const float rate = sampleRate > 0.0 ? (float) sampleRate : 48000.0f;
    return juce::jmax (previous * std::exp (-(float) numSamples / (kMeterReleaseSeconds * rate)), peak);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    return numSamples > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
}

// A null handle reads as the fallback, so callers pass the value they want for a parameter that
// was not bound.
float valueOf (const std::atomic<float>* handle, float fallback) noexcept
{
    return handle != nullptr ? handle->load (std::memory_order_relaxed) : fallback;
}

bool stateOf (const tovu::SnappedBool* handle) noexcept
{
    return handle != nullptr && handle->get();
}
} // namespace

// MIDI, the ghost check and the time stamp come before the early return, so they also run for a
// block with no samples. After that the order matters: the input meter reads the buffer before the
// engine overwrites it, and tempo is taken before the parameter record that carries it is built.
void VaelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const double fs = getSampleRate();

    handleMidi (midi, n);
    midi.clear();

    // Host automation of the ghost switch can bypass our listener; the latency follows on the message thread.
    const bool ghostOn = stateOf (ghostOnSwitch);
    if (ghostOn != ghostRequested.load())
    {
        ghostRequested.exchange (ghostOn);
        triggerAsyncUpdate();
    }

    lastBlockTime.store (juce::Time::getMillisecondCounterHiRes());

    const int inputs = getTotalNumInputChannels();
    const int outputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (outputs < 1 || n <= 0)
        return;
    for (int channel = inputs; channel < outputs; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, n);

    inputLevel.store (meterLevel (inputLevel.load(), peakOf (buffer, n), n, fs));

    // The bypass switch alone does not stop the engine. It keeps running with the bypass flag in
    // its record until its own fade has reached 1, and only then does the cheaper bypass path take
    // over.
    if (stateOf (switches.bypass) && engine.bypassFade >= 1.0f)
    {
        bypassBlock (buffer, n);
        outputLevel.store (inputLevel.load());
        wasBypassed = true;
        return;
    }

    // Coming back from bypass, the engine drops its old state and starts with the fade fully on
    // the bypassed side. The fade has to be set after the reset so that the reset cannot overwrite
    // it.
    if (wasBypassed && ! stateOf (switches.bypass))
    {
        engine.reset();
        engine.bypassFade = 1.0f;
        wasBypassed = false;
    }

    // Tempo and bar length are members, so a host that reports neither leaves the last good values
    // in force.
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A tempo that is not a positive number would poison every tempo-synced stage.
            if (const auto tempo = position->getBpm(); tempo.hasValue() && std::isfinite (*tempo) && *tempo > 0.0)
                bpm = *tempo;
            // Bar length is counted in quarter notes: 4/4 gives 4.0, 6/8 gives 3.0 and 7/8 gives
            // 3.5. The check on the denominator also keeps the division from dividing by zero.
            if (const auto signature = position->getTimeSignature())
                if (signature->numerator > 0 && signature->denominator > 0)
                    barLength = signature->numerator * 4.0 / signature->denominator;
        }
    }

    float* left = buffer.getWritePointer (0);
    float* right = nullptr;
    if (outputs >= 2)
    {
        right = buffer.getWritePointer (1);
    }
    else
    {
        // A host that breaks its promised block size gets the block back unprocessed, not an allocation.
        if (scratch.getNumSamples() < n)
            return;
        scratch.copyFrom (0, 0, buffer, 0, 0, n);
        right = scratch.getWritePointer (0);
    }

    BlockParameters record;
    makeBlockParameters (record);
    engine.process (left, right, n, &record);

    // The exchange returns the earlier flag, so the message thread is woken once for a finished
    // take and not again in every block while the state stays at 2.
    if (engine.recordState.load() == 2 && ! recordingNotified.exchange (true))
        triggerAsyncUpdate();

    // With a single output the engine's right channel exists only in the scratch buffer. Averaging
    // folds it back in without raising the level: 0.4 and 0.2 become 0.3.
    if (outputs < 2)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;

    outputLevel.store (meterLevel (outputLevel.load(), peakOf (buffer, n), n, fs));

    // The sum stops at the largest int32_t instead of overflowing. With the editor closed nothing
    // resets the counter, and at 48000 Hz it would pass that limit after about 12.4 hours.
    snapshotCounter = n > std::numeric_limits<int32_t>::max() - snapshotCounter ? std::numeric_limits<int32_t>::max()
                                                                                : snapshotCounter + n;
    // At 48000 Hz the threshold is 400 samples. Blocks of 256 publish on every second block,
    // because 256 is too few and 512 is enough; the remainder is dropped, so 120 records a second
    // is an upper limit.
    if (editorOpen.load() && snapshotCounter >= fs / 120.0)
    {
        snapshotCounter = 0;
        publishSnapshot();
    }
}

// Works in place. With the ghost switch off the buffer is left untouched, and the rings are marked
// as stale so that the next delayed bypass clears them before use.
void VaelProcessor::bypassBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto& e = engine;
    if (! stateOf (ghostOnSwitch))
    {
        e.ghostSwitchOn = false;
        e.ghostActive = false;
        e.dryRingsCleared = false;
        return;
    }

    // The reported latency stays one second while bypassed, so the dry sound must stay that late too.
    e.ghostSwitchOn = true;
    e.ghostActive = true;
    // Clearing happens once per stretch of bypass. Without the flag each block would wipe the
    // second of sound that is still on its way out.
    if (! e.dryRingsCleared)
    {
        for (auto& ring : e.dryRings)
            ring.clear();
        e.dryRingsCleared = true;
    }

    const auto oneSecond = (int32_t) e.getSampleRate() + 1; // counted from the sample just written
    const bool stereo = buffer.getNumChannels() >= 2 && getTotalNumOutputChannels() >= 2;
    float* left = buffer.getWritePointer (0);
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = stereo ? right[i] : l;
        // Both rings are written even for mono, with the same sample. The write must precede the
        // tap, since the delay is counted from the sample just written.
        e.dryRings[0].write (l);
        e.dryRings[1].write (r);
        left[i] = e.dryRings[0].tap (oneSecond);
        if (stereo)
            right[i] = e.dryRings[1].tap (oneSecond);
    }
}

// Starts from a default record and overwrites it field by field, so an unbound handle leaves
// either the record's own default or the fallback given here. It reads atomics and members only,
// without locks or allocation.
void VaelProcessor::makeBlockParameters (BlockParameters& record) const noexcept
{
    record = BlockParameters();

    record.glitter = valueOf (values.glitter, record.glitter);
    record.swirl = valueOf (values.swirl, record.swirl);
    record.bloom = valueOf (values.bloom, record.bloom);
    record.tail = juce::roundToInt (valueOf (values.tail, (float) record.tail));
    record.mix = valueOf (values.mix, record.mix);
    record.freeze = stateOf (switches.freeze);
    record.keyAuto = stateOf (switches.keyAuto);
    record.keyRoot = juce::roundToInt (valueOf (values.keyRoot, 0.0f));
    record.keyScale = juce::roundToInt (valueOf (values.keyScale, 0.0f));
    // A moon that is switched off is sent as amount 0, whatever its knob says. Shimmer, deep and
    // ghost follow the same rule.
    record.echo = stateOf (switches.echoOn) ? valueOf (values.echo, 0.0f) : 0.0f;
    record.echoTime = juce::roundToInt (valueOf (values.echoTime, (float) record.echoTime));
    record.shimmer = stateOf (switches.shimmerOn) ? valueOf (values.shimmer, 0.0f) : 0.0f;
    record.shimmerHeight = juce::roundToInt (valueOf (values.shimmerHeight, 0.0f));
    record.deep = stateOf (switches.deepOn) ? valueOf (values.deep, 0.0f) : 0.0f;
    record.deepTail = juce::roundToInt (valueOf (values.deepTail, 0.0f));
    record.drumsIn = stateOf (switches.drumsIn);
    record.bpm = bpm;
    record.duck = valueOf (values.duck, record.duck);
    record.tone = valueOf (values.tone, record.tone);
    record.massive = valueOf (values.massive, record.massive);
    record.outputGain = juce::Decibels::decibelsToGain (valueOf (values.output, 0.0f));
    record.hoveredMoon = hoveredMoon.load();
    record.ghostOn = stateOf (ghostOnSwitch);
    record.ghost = record.ghostOn ? valueOf (ghostValue, 0.0f) : 0.0f;
    record.ghostSwell = juce::roundToInt (valueOf (ghostSwellValue, (float) record.ghostSwell));
    record.chords = stateOf (switches.chords);
    // Keeps the twelve pitch-class bits, bit 0 for C up to bit 11 for B.
    record.heldMask = heldMask.load() & 0xFFF;
    // Needs the scale index set above, because picks count only for the scale they were made for.
    record.pickMask = customScaleMask (record.keyScale);
    record.barLength = barLength;
    record.bypass = stateOf (switches.bypass);
    record.editorOpen = editorOpen.load();
    record.play = stateOf (switches.play);
    record.position = valueOf (values.position, record.position);
    record.glide = stateOf (switches.glide);
    // Values near their defaults reach the engine as exactly the default, which it treats as "untouched".
    record.grainSize = snapTo (valueOf (values.grainSize, 1.0f), 1.0f, 0.002f);
    record.grainShape = snapTo (valueOf (values.grainShape, 0.5f), 0.5f, 0.002f);
    record.grainReverse = snapTo (valueOf (values.grainReverse, 0.0f), 0.0f, 0.001f);
    record.grainColour = snapTo (valueOf (values.grainColour, 0.0f), 0.0f, 0.001f);
    record.grainDrift = snapTo (valueOf (values.grainDrift, 0.0f), 0.0f, 0.001f);
    record.glideSpeed = snapTo (valueOf (values.glideSpeed, 1.0f), 1.0f, 0.002f);
    record.noteAttack = snapTo (valueOf (values.noteAttack, 0.015f), 0.015f, 0.0002f);
    record.noteRelease = snapTo (valueOf (values.noteRelease, 0.5f), 0.5f, 0.002f);
}

// Returns the picked degrees as bits, or -1 when no custom pick applies. The stored owner is the
// scale index plus one, so 0 matches no scale. Picks 0, 4 and 7 give 1 + 16 + 128 = 145; an empty
// pick gives -1 rather than a scale without notes.
int VaelProcessor::customScaleMask (int scaleIndex) const noexcept
{
    if (values.picksFor == nullptr)
        return -1;
    if (juce::roundToInt (values.picksFor->load()) != scaleIndex + 1)
        return -1;
    int mask = 0;
    for (int i = 0; i < VaelParameters::kNumPicks; ++i)
        if (valueOf (values.picks[(size_t) i], 0.0f) >= 0.5f)
            mask |= 1 << i;
    return mask == 0 ? -1 : mask;
}

//==============================================================================
void VaelProcessor::handleMidi (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Two sets of counts are kept. The engine's counts drive its sound and fall at each note-off,
    // while heldNotes describes the chord and lets the pedal postpone releases. The chord is
    // published at the end as a pitch-class mask and a lowest note.
    auto& h = heldNotes;
    bool changed = false;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        // Absolute time in samples: the counter holds the samples of all earlier blocks, so
        // release times can be compared across blocks.
        const int64_t t = h.sampleCounter + metadata.samplePosition;

        if (message.isNoteOnOrOff())
            lastMidiTime.store (juce::Time::getMillisecondCounterHiRes());

        if (message.isNoteOn())
        {
            const int k = message.getNoteNumber();
            if (k < 0 || k >= HeldNotes::kNumNotes)
                continue;
            // The first key after a full release starts a new chord, so leftovers of the old one
            // must not be mixed in.
            if (h.totalHeld == 0)
                h.chordReleaseMask = 0;
            h.heldCount[(size_t) k] += 1;
            h.totalHeld += 1;
            changed = true;

            // The softest MIDI velocity, 1 / 127 or about 0.008, is raised to 0.01.
            const float velocity = juce::jmax (message.getVelocity() / 127.0f, kMinVelocity);
            engine.velocity[(size_t) k] = velocity;
            if (engine.heldCount[(size_t) k] < kMaxKeyCount)
                engine.heldCount[(size_t) k] += 1;
            if (engine.playMode)
                engine.playNoteOn (k, velocity);
            if (engine.samplePlayer.sampleMode)
                engine.sampleNoteOn (k, velocity);
        }
        else if (message.isNoteOff())
        {
            const int k = message.getNoteNumber();
            if (k < 0 || k >= HeldNotes::kNumNotes)
                continue;

            // Only the last release of a key ends its note. A stray note-off also lands in the
            // else branch, which pins the count at 0 instead of letting it go negative.
            if (engine.heldCount[(size_t) k] > 1)
            {
                engine.heldCount[(size_t) k] -= 1;
            }
            else
            {
                engine.heldCount[(size_t) k] = 0;
                engine.velocity[(size_t) k] = 0.0f;
                engine.releaseNote (k);
            }

            // Under the pedal the release is counted, not carried out, so the key stays part of
            // the chord until the pedal comes up.
            if (h.sustain && h.heldCount[(size_t) k] > 0)
                h.sustainedCount[(size_t) k] += 1;
            else
                releaseHeldNote (k, t, changed);
        }
        else if (message.isController())
        {
            const int controller = message.getControllerNumber();
            if (controller == kSustainController)
            {
                if (message.getControllerValue() >= 64)
                {
                    h.sustain = true;
                    engine.sustain = true;
                }
                else
                {
                    h.sustain = false;
                    engine.setSustain (false);
                    // Pays back the postponed releases, all stamped with the pedal's time. A key
                    // struck and let go twice under the pedal has a count of 2 and is released
                    // twice here.
                    for (int k = 0; k < HeldNotes::kNumNotes; ++k)
                        for (; h.sustainedCount[(size_t) k] > 0; --h.sustainedCount[(size_t) k])
                            releaseHeldNote (k, t, changed);
                }
            }
            else if (controller == kAllNotesOffController || controller == kAllSoundOffController)
            {
                h.heldCount.fill (0);
                h.totalHeld = 0;
                h.chordReleaseMask = 0;
                h.sustainedCount.fill (0);
                h.sustain = false;
                engine.velocity.fill (0.0f);
                engine.heldCount.fill (0);
                engine.sustain = false;
                engine.playVoices.releaseAll();
                engine.samplePlayer.releaseAll();
            }
        }
    }

    h.sampleCounter += numSamples;

    // A key just let go stays in the chord for a short window while others are held, so lifting
    // fingers unevenly does not change the chord at once. This runs without new MIDI too, so an
    // expired note leaves the mask on time.
    if (h.chordReleaseMask != 0 && h.totalHeld > 0)
    {
        const double fs = engine.getSampleRate();
        const auto window = (int64_t) (fs * HeldNotes::kChordReleaseSeconds);
        int mask = 0;
        for (int k = 0; k < HeldNotes::kNumNotes; ++k)
            if (h.heldCount[(size_t) k] == 0 && h.releaseTime[(size_t) k] > 0
                && h.sampleCounter - h.releaseTime[(size_t) k] < window)
                mask |= 1 << (k % 12);
        if (mask != h.chordReleaseMask)
        {
            h.chordReleaseMask = mask;
            changed = true;
        }
    }

    // When the last key is up nothing is published, and the last chord stays in place.
    if (! changed || h.totalHeld == 0)
        return;

    // Held keys join those just released. Notes 52, 55 and 60 give bits 4, 7 and 0, a mask of 145,
    // with 4 as the lowest pitch class. At least one key is held here, so lowest is never -1
    // below.
    int mask = h.chordReleaseMask;
    int lowest = -1;
    for (int k = 0; k < HeldNotes::kNumNotes; ++k)
    {
        if (h.heldCount[(size_t) k] > 0)
        {
            mask |= 1 << (k % 12);
            if (lowest < 0)
                lowest = k;
        }
    }
    heldMask.exchange (mask);
    lowestHeldPitchClass.exchange (lowest % 12);
}

// Takes back one press. Surplus releases return early, which keeps totalHeld equal to the sum of
// the counts; only the last press of a key stamps the release time and enters the release mask.
void VaelProcessor::releaseHeldNote (int note, int64_t time, bool& changed) noexcept
{
    auto& h = heldNotes;
    if (h.heldCount[(size_t) note] <= 0)
        return;
    h.heldCount[(size_t) note] -= 1;
    h.totalHeld -= 1;
    if (h.heldCount[(size_t) note] == 0)
    {
        h.releaseTime[(size_t) note] = time;
        h.chordReleaseMask |= 1 << (note % 12);
    }
    changed = true;
}
