// The strip for the user's own sound: its header, the waveform with marker, voices and spread, and four pills.
#pragma once

#include "editor/controls/BoundParameter.h"
#include "processor/VaelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace VaelUI
{
class DevicePixelCache;

class SampleStrip : public juce::Component
{
public:
    explicit SampleStrip (VaelProcessor& processor);
    ~SampleStrip() override;

    /** Shows a text to the user. */
    std::function<void (const juce::String&)> onMessage;
    /** The GRAINS pill: toggles the grains card. */
    std::function<void()> onGrainsClicked;
    /** Whether the grains card is showing. */
    std::function<bool()> isGrainsOpen;

    /** One frame: the overview when it is new, the recording, the marker, and (with a snapshot) the
        playheads of the sample voices. */
    void update (const UiSnapshot* snapshot);

    /** The veil the vael view lays over itself while bypassed: the strip dims under it with the view
        (transparent for none). Shown from the view's next paint. */
    void setVeil (juce::Colour colour);

    /** REC and STOP: starts a recording, or ends the one running or waiting, keeping what came in. */
    void recClicked();

    bool hasSound() const noexcept { return ! overview.peaks.empty(); }
    bool isRecording() const noexcept { return recording; }
    const WaveformOverview::Contents& getOverview() const noexcept { return overview; }
    /** "NAME   A3   2.5 s", or the hint without a sound. */
    juce::String infoText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    class Wave;
    class Pill;

    Wave& getWave() noexcept { return *wave; }
    Pill& getRecPill() noexcept { return *recPill; }
    Pill& getGlidePill() noexcept { return *glidePill; }
    Pill& getGrainsPill() noexcept { return *grainsPill; }
    Pill& getClearPill() noexcept { return *clearPill; }

    static constexpr int kVoices = UiSnapshot::kSampleVoices;
    static constexpr float kMaxRecordSeconds = 10.0f;

private:
    VaelProcessor& processor;
    WaveformOverview::Contents overview;
    BoundParameter position, glide;
    std::unique_ptr<Wave> wave;
    std::unique_ptr<Pill> recPill, glidePill, grainsPill, clearPill;
    DevicePixelCache* pixelCache = nullptr; // owned by the component as its cached image

    bool recording = false;
    float recordedSeconds = 0.0f;
    float positionValue = 0.25f, swirlValue = 0.4f;
    std::array<float, kVoices> playheadPosition {}, playheadLevel {};

    std::atomic<float>* swirlParameter = nullptr;

    // What the strip and its children show, so that a frame repaints them only when it moved: they are
    // kept as a picture between changes.
    struct Look
    {
        int32_t version = -1;
        bool recording = false, glideOn = false, grainsOpen = false;
        float recordedSeconds = 0.0f, position = 0.0f, swirl = 0.0f;
        std::array<float, kVoices> playheadPosition {}, playheadLevel {};
        bool operator== (const Look& other) const noexcept;
    };
    Look shownLook;

    void clearClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleStrip)
};

class SampleStrip::Wave : public juce::Component
{
public:
    explicit Wave (SampleStrip& owner);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    /** The marker's position for an x in the wave. */
    float positionAt (float x) const noexcept;

    static constexpr float kInset = 4.5f;

private:
    SampleStrip& strip;
    bool dragging = false;

    // The waveform drawn once for what it shows: the sound, the marker and spread, the size and scale.
    struct CacheKey
    {
        int32_t version = -1;
        float marker = 0.0f, spread = 0.0f;
        int width = 0, height = 0;
        float scale = 0.0f;
        bool operator== (const CacheKey& other) const noexcept
        {
            return version == other.version && marker == other.marker && spread == other.spread && width == other.width
                   && height == other.height && scale == other.scale;
        }
    };
    juce::Image cachedWave;
    CacheKey cacheKey;

    void paintEmpty (juce::Graphics& g, juce::Rectangle<float> r);
    void paintRecordingBar (juce::Graphics& g, juce::Rectangle<float> r);
    void renderWave (float marker, float spread, float scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wave)
};

class SampleStrip::Pill : public juce::Component
{
public:
    Pill();

    std::function<juce::String()> label;
    std::function<bool()> isOn;
    std::function<bool()> isEnabled;
    std::function<void()> onClick;
    bool lamp = true;
    bool opensPanel = false;
    bool recordStyle = false;
    juce::Colour lampColour;

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& event) override;

private:
    bool enabled() const { return isEnabled == nullptr || isEnabled(); }
    bool on() const { return isOn != nullptr && isOn(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pill)
};
} // namespace VaelUI
