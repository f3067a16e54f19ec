// The host-facing audio processor: parameters, the engine, MIDI intake, meters and the display mailbox.
#pragma once

#include "HeldNotes.h"
#include "PresetManager.h"
#include "SnappedBool.h"
#include "UiSnapshot.h"
#include "UndoSnapshot.h"
#include "VaelEngine.h"
#include "WaveformOverview.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class VaelProcessor : public juce::AudioProcessor,
                      private juce::AudioProcessorListener,
                      private juce::AsyncUpdater
{
public:
    VaelProcessor();
    ~VaelProcessor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    juce::AudioProcessorParameter* getBypassParameter() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Sets the reported latency to follow the ghost switch; message thread.
    void updateLatency();

    // The record the engine gets for this block, from the cached handles; audio thread.
    void makeBlockParameters (BlockParameters& record) const noexcept;

    // The custom pick mask for a scale index, relative to the key root, or -1.
    int customScaleMask (int scaleIndex) const noexcept;

    // Copies the newest display record out of the mailbox; message thread.
    UiSnapshot readSnapshot() const;

    // Undo and randomise, for the editor's buttons; message thread.
    UndoSnapshot takeUndoSnapshot() const;
    void undo();
    bool canUndo() const;
    bool isUndoTracked (const juce::AudioProcessorParameter* parameter) const noexcept;
    void randomise (juce::Random& random);
    // One change gesture with the value limited to 0..1; nothing when the ID names no parameter.
    void setParameterNormalised (const juce::String& id, float value);
    float normalisedValueFor (const juce::String& id, int plainValue) const;

    // The user's own sound; message thread. Each returns the message to show, empty for none.
    void startRecording();
    juce::String stopRecording();
    juce::String finishRecording();
    juce::String acceptSample (std::vector<float> samples, float rate, const juce::String& name);
    juce::String loadSampleFile (const juce::File& file);
    void clearSample();
    void setWaveformOverview (const float* samples, size_t count, float rate, float root, const juce::String& name)
    {
        waveformOverview.publish (samples, count, rate, root, name);
    }
    WaveformOverview::Contents getWaveformOverview() const { return waveformOverview.copy(); }

    // Members in construction order: the parameter state comes first, every handle is resolved from it.
    juce::AudioProcessorValueTreeState parameters;
    PresetManager presetManager;

    std::atomic<bool> editorOpen { false };
    std::atomic<int32_t> hoveredMoon { -1 };
    int32_t pedalMoon = 0;

private:
    std::vector<UndoSnapshot> undoList; // oldest first
    double lastGestureMs = 0.0;
    bool applyingUndo = false;

public:
    // The clock of the 200 ms gesture window, in milliseconds; tests may replace it.
    std::function<double()> undoClock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    VaelEngine engine;

private:
    struct SwitchHandles
    {
        tovu::SnappedBool *bypass = nullptr, *freeze = nullptr, *keyAuto = nullptr, *echoOn = nullptr,
                          *shimmerOn = nullptr, *deepOn = nullptr, *drumsIn = nullptr;
        tovu::SnappedBool *mixLock = nullptr, *chords = nullptr, *play = nullptr, *glide = nullptr;
    };
    struct ValueHandles
    {
        std::atomic<float> *glitter = nullptr, *swirl = nullptr, *bloom = nullptr, *tail = nullptr, *mix = nullptr,
                           *massive = nullptr, *keyRoot = nullptr, *keyScale = nullptr;
        std::array<std::atomic<float>*, 12> picks {};
        std::atomic<float> *picksFor = nullptr, *echo = nullptr, *echoTime = nullptr, *shimmer = nullptr,
                           *shimmerHeight = nullptr, *deep = nullptr, *deepTail = nullptr, *duck = nullptr,
                           *tone = nullptr, *output = nullptr;
        std::atomic<float> *position = nullptr, *grainSize = nullptr, *grainShape = nullptr, *grainReverse = nullptr,
                           *grainColour = nullptr, *grainDrift = nullptr, *glideSpeed = nullptr, *noteAttack = nullptr,
                           *noteRelease = nullptr;
    };

    // Null when the edition has no such parameter.
    SwitchHandles switches;
    ValueHandles values;

public:
    // Guarded by its own lock; the sample strip copies it out.
    WaveformOverview waveformOverview;
    std::atomic<bool> recordingNotified { false };

private:
    tovu::SnappedBool* ghostOnSwitch = nullptr;
    std::atomic<float>* ghostValue = nullptr;
    std::atomic<float>* ghostSwellValue = nullptr;

    double bpm = 120.0;
    double barLength = 4.0; // quarter notes

    std::atomic<bool> ghostRequested { false };
    std::atomic<int32_t> pendingProgram { -1 };
    bool ghostApplied = false;

    HeldNotes heldNotes;

public:
    std::atomic<int32_t> heldMask { 0 };
    std::atomic<int32_t> lowestHeldPitchClass { 0 };
    std::atomic<double> lastMidiTime { -1.0e9 }; // high-resolution milliseconds

private:
    juce::AudioBuffer<float> scratch;

public:
    // The display mailbox: the audio thread only try-enters it; readers hold it for one copy.
    mutable juce::SpinLock snapshotBusy;
    UiSnapshot snapshotSlot;

private:
    int32_t snapshotCounter = 0x100000; // large, so the first block with an editor open publishes at once

public:
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<double> lastBlockTime { 0.0 }; // high-resolution milliseconds

private:
    bool wasBypassed = false;

    // Mirrors the program named in the state tree, so host threads never read the tree.
    struct ProgramMirror : juce::ValueTree::Listener
    {
        explicit ProgramMirror (VaelProcessor& p) : owner (p) {}
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeRedirected (juce::ValueTree&) override { owner.refreshCurrentProgram(); }
        VaelProcessor& owner;
    };
    std::atomic<int32_t> currentProgram { 0 };
    ProgramMirror programMirror { *this };

    void resolveHandles();
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void handleAsyncUpdate() override;

    void refreshCurrentProgram();

    void handleMidi (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void releaseHeldNote (int note, int64_t time, bool& changed) noexcept;
    void bypassBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void publishSnapshot() noexcept;
    void fillSnapshot (UiSnapshot& snapshot) const noexcept;
    void fillGlowFromBank (UiSnapshot& snapshot) const noexcept;
    void fillGlowFromPlayVoices (UiSnapshot& snapshot) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaelProcessor)
};

// a + (b - a) * a uniform draw, with b - a in single precision.
float randomBetween (juce::Random& random, float a, float b);
