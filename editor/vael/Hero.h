// The central animated view: the vael with its moons, the note ring, the starfield, the status texts,
// the meters and the bottom row of switches.
#pragma once

#include "CoverageMask.h"
#include "HeroCompositor.h"
#include "HeroPaintHelpers.h"
#include "SampleStrip.h"
#include "VaelSimulation.h"
#include "editor/controls/KeyNaming.h"
#include "editor/panels/GrainsPanel.h"

#include "family/Compat.h"
#include "processor/UiSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VaelProcessor;

namespace VaelUI
{
class Hero : public juce::Component
{
public:
    struct Star
    {
        int32_t layer = 0; // 0 and 1 faint and far, 2 and 3 near, 3 the brightest
        float radius = 0.0f; // from the vael centre, design pixels
        float angle = 0.0f; // radians, y downwards
        float size = 0.0f;
        float brightness = 0.0f;
        float phase = 0.0f;
        float rate = 0.0f; // radians per second
        float random = 0.0f; // picks the colour
    };

    struct PeakHold
    {
        float level = 0.0f;
        float age = 0.0f;
    };

    static constexpr int kWidth = 1268;
    static constexpr int kHeight = 540;
    static constexpr float kCentreX = 634.0f;
    static constexpr float kCentreY = 262.0f;
    static constexpr float kDiscRadius = 196.0f;
    static constexpr float kNoteCellRadius = 213.0f;
    static constexpr float kNoteCellHit = 14.0f;
    static constexpr float kRowX = 344.0f;
    static constexpr float kRowCellWidth = 116.0f;
    static constexpr float kRowHeight = 32.0f;
    static constexpr int kRowCells = 5;
    static constexpr int kLayerCounts[4] { 320, 230, 120, 34 };

    explicit Hero (VaelProcessor& processor);
    ~Hero() override;

    std::function<void (int)> onMoonSelected;
    /** Called after every paint with its duration, for the frame valve (the content's own paint is
        skipped under this opaque view, so it cannot time it). */
    std::function<void (const tovu::compat::PaintRecord&)> onPainted;

    /** The strip of the user's sound, whose messages the content shows. */
    SampleStrip& getSampleStrip() noexcept { return sampleStrip; }

    /** One animation frame; dt in seconds, already limited to 0..0.1 by the caller. */
    void update (float dt);

    void showGrainsPanel (bool show);
    void toggleGrainsPanel();
    bool isGrainsPanelOpen() const;
    void closeGrainsPanel();

    int moonAt (juce::Point<float> point) const;
    int noteCellAt (juce::Point<float> point) const;
    void updateRingHover (juce::Point<float> point);

    int steppedIndex (const juce::String& parameterId) const;
    static int steppedIndexOf (const juce::RangedAudioParameter* parameter);
    juce::String percentText (const juce::String& parameterId) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The picture built layer by layer with one JUCE image draw per layer: slow, kept to check the
        compositor against. */
    void paintLayered (juce::Graphics&);
    void setLayeredPaint (bool layered) noexcept { layeredPaint = layered; }

    /** Where the last paint spent its time, in milliseconds (for the benchmark). */
    struct PaintTimes
    {
        double simulation = 0.0, layers = 0.0, compositing = 0.0, vector = 0.0;
    };
    const PaintTimes& getPaintTimes() const noexcept { return paintTimes; }

    // Read-only views for the editor content and tests.
    const UiSnapshot& getSnapshot() const noexcept { return snapshot; }
    const std::vector<Star>& getStars() const noexcept { return stars; }
    int getHoveredMoon() const noexcept { return hoveredMoon; }
    int getHoveredCell() const noexcept { return hoveredCell; }
    float getInLevel() const noexcept { return inLevel; }
    float getOutLevel() const noexcept { return outLevel; }
    float getTailSeconds() const noexcept { return tailSeconds; }
    bool isFrozen() const noexcept { return frozen; }
    const std::array<PeakHold, 2>& getPeakHolds() const noexcept { return peakHold; } // IN, OUT; raised by the paint
    float getBypassVeil() const noexcept { return bypassVeil; }
    juce::Point<float> getWaveOrigin() const noexcept { return waveOrigin; }
    float getWaveTime() const noexcept { return waveTime; }
    /** What the key line names after "KEY": "LISTENING", the chord played or the key. */
    juce::String keyLineName() const;
    const VaelSimulation& getSimulation() const noexcept { return simulation; }
    const juce::Image& getStarImage() const noexcept { return starImage; }

    /** The texts of the status block, the readouts and the bottom-row values, as painted. */
    struct StatusTexts
    {
        juce::String caption, name, category, hearing, tail;
        std::array<juce::String, 5> rowValues;
    };
    StatusTexts statusTexts() const;

    static juce::Rectangle<float> contentArea (float width, float height);
    static juce::Point<float> noteCellCentre (int pitchClass);

    // Help targets that the editor content labels.
    std::array<juce::Component, 5> bottomRowHelpAreas;
    std::array<juce::Component, 12> noteHelpAreas;

private:
    VaelProcessor& processor;
    SampleStrip sampleStrip;
    GrainsPanel grainsPanel;
    UiSnapshot snapshot;
    juce::Image backdropImage;
    float backdropScale = 0.0f;
    KeyState keyState;
    bool ringHovered = false;
    int32_t hoveredCell = -1;
    int32_t clickedCell = -1;
    float ringHoverEase = 0.0f;
    std::array<float, 12> cellHoverEase {};
    std::array<float, 12> cellClickEase {};
    VaelSimulation simulation;
    std::vector<Star> stars;
    float activity = 0.0f;
    float twinkle = 0.0f;
    juce::Image starImage;
    bool starsRedraw = true;
    bool starImageValid = false;
    juce::Image backgroundImage;
    float backgroundScale = 0.0f;
    juce::Image glossImage;
    float glossScale = 0.0f;
    std::vector<int> touchedPixels;
    float scopeRows[3][UiSnapshot::kScopePoints] {};
    float swell = 0.0f;
    float scopeNorm = 0.1f;
    float scopePeak = 0.0f;
    float massive = 0.0f;
    int32_t scopeFrame = 0;
    float tailSeconds = 12.0f;
    float outLevel = 0.0f, inLevel = 0.0f;
    float bypassedSeconds = 0.0f;
    float bypassVeil = 0.0f;
    bool bypassed = false;
    std::array<PeakHold, 2> peakHold {};
    bool frozen = false;
    int32_t hoveredMoon = -1;
    int32_t pressedMoon = -1;
    bool dragging = false;
    float dragStartValue = 0.0f;
    float waveTime = 10.0f;
    juce::Point<float> waveOrigin { kCentreX, kCentreY };
    juce::Point<float> clickPoint;
    bool clickPointSet = false;

    // Beyond the view's own state: the edition, parameter handles, where the sky is lit and the
    // compositor's layers.
    std::vector<uint64_t> starChunks; // per row of starImage, one bit per lit chunk of columns
    int starChunkWidth = 1;
    std::vector<uint8_t> starChunkOfColumn;
    const bool pedal;
    bool layeredPaint = false;
    PaintTimes paintTimes;
    std::array<juce::RangedAudioParameter*, 4> moonAmounts {};
    std::array<juce::RangedAudioParameter*, kRowCells> rowSwitches {};
    juce::RangedAudioParameter *freezeParameter = nullptr, *keyAutoParameter = nullptr;
    juce::RangedAudioParameter *glitterParameter = nullptr, *swirlParameter = nullptr, *bloomParameter = nullptr,
                               *mixParameter = nullptr, *massiveParameter = nullptr, *tailParameter = nullptr,
                               *bypassParameter = nullptr;

    // A soft picture drawn by the framework at a reduced resolution each frame, and stretched back by the
    // compositor: the moons and the floor glow are smooth gradients, so nothing is lost.
    struct SoftLayer
    {
        juce::Image image;
        std::unique_ptr<juce::Graphics> graphics;
        juce::Rectangle<int> usedPixels; // drawn last frame, cleared before the next
        juce::Rectangle<float> area; // design rectangle of usedPixels
        float scale = 0.0f; // pixels per design unit
        bool drawn = false;
    };

    // A soft layer drawn once and shown again while its look stays the same to the eye: it follows its
    // subject's centre and size by where the compositor places it, and its alpha by a scaled copy.
    struct CachedSoftLayer
    {
        SoftLayer master; // drawn at the reference alpha
        juce::Image shown; // the master's pixels at this frame's share of that alpha
        int shownOpacity = -1; // of shown, in 256ths
        juce::Point<float> centre; // what the master was drawn for
        float size = 0.0f, alpha = 0.0f;
        juce::Colour colour;
        bool valid = false;
        juce::Rectangle<float> whole, area; // this frame's place of the image and of its drawn part
        bool visible = false;
    };

    struct CompositorCaches
    {
        HeroCompositor compositor;
        juce::Image base; // panel background at frame resolution
        juce::Image backdrop, gloss; // at frame resolution, with their frame positions
        juce::Point<int> backdropAt, glossAt;
        HeroCompositor::LitRuns backdropLit, glossLit; // where their rows hold light
        juce::Image rim; // the settled freeze rim, clipped to the disc
        juce::Image bodyTrails; // the trails over the body, cell by cell
        juce::Point<int> rimAt;
        std::array<CachedSoftLayer, 4> moons;
        std::array<bool, 4> moonInFront {};
        CachedSoftLayer floor;
        // The frame split into what it sends out, where the base is opaque, and the rim around that, which
        // comes from the base with its alpha: parts of either image, in frame pixels; found for one base
        // and frame.
        std::vector<juce::Image> framePieces, rimPieces;
        std::vector<juce::Point<int>> framePieceAt, rimPieceAt;
        const juce::ImagePixelData* piecesBase = nullptr;
        const juce::ImagePixelData* piecesFrame = nullptr;
        // What the caches above were built for: rebuilt when the zoom, render scale or device offset change.
        float builtScale = 0.0f;
        juce::Point<float> builtOffset;
        int builtRenderScale = 0;
    };
    CompositorCaches caches;

    // Fonts, laid-out texts and the strings they show, remade only when what they show changes.
    struct Texts
    {
        juce::Font caption, name, readout, meterLabel, rowName, rowValue, ring, ringTight, tooltipName, tooltipValue,
            keyLine;
        std::array<heroPaint::CachedText, 7> status;
        std::array<heroPaint::CachedText, 3> meterLabels;
        std::array<heroPaint::CachedText, kRowCells> rowNames, rowValues;
        std::array<heroPaint::CachedText, 12> ringLabels;
        std::array<heroPaint::CachedText, 2> tooltip;
        StatusTexts shown;
        std::array<int, 12> shownKey {};
        juce::String shownUserPreset;
        bool shownValid = false;
        int shownVersion = 0; // counts the changes of shown
        juce::TextLayout keyLineLayout;
        std::array<int, 5> keyLineKey {};
        bool keyLineValid = false;
        std::array<juce::String, 12> ringNames;
        int ringNamesRoot = -1, ringNamesScale = -1, ringInScale = 0;
        std::array<juce::Path, 12> dashedCells; // the outline of an unlit cell, dashed
        std::array<juce::Path, 12> litCells; // the outline of a lit cell, stroked at litCellWidths
        std::array<float, 12> litCellWidths {};
    };
    mutable Texts texts;
    std::array<juce::RangedAudioParameter*, 4> moonModes {}; // "echoTime", "shimmerHeight", "deepTail", "ghostSwell"

    void buildStars();
    void smoothScope (float dt, float massiveValue);
    void applySilenceFade();
    void refreshHover();
    void setHoveredMoon (int moon);
    void noteClick (int cell);
    void toggleSwitch (juce::RangedAudioParameter* parameter);
    void writeGesture (juce::RangedAudioParameter* parameter, float normalised);
    float value (const juce::RangedAudioParameter* parameter) const;
    float plain (const juce::RangedAudioParameter* parameter) const;
    bool switchOn (const juce::RangedAudioParameter* parameter) const;
    float rowTop() const;

    // Scene
    bool updateStarImage (juce::Point<float> centre, float scale);
    void paintStarfield (juce::Graphics&, juce::Point<float> centre, float scale);
    void splatStar (juce::Image::BitmapData& pixels, float x, float y, float size, juce::Colour colour, float alpha,
                    float scale);
    void addLight (juce::Image::BitmapData& pixels, int col, int row, float coverage, juce::Colour colour);
    void paintMoons (juce::Graphics&, juce::Point<float> centre, bool front) const;
    void paintMoon (juce::Graphics&, juce::Point<float> p, float radius, float weight, float shade, juce::Colour colour) const;
    float moonStrength (float weight, float shade) const;
    static void paintMoonShape (juce::Graphics&, juce::Point<float> p, float radius, float strength, juce::Colour colour);
    juce::Colour bodyColour() const; // the simulation's, opaque
    std::array<juce::Colour, 4> moonColours() const;
    void paintNoteRing (juce::Graphics&, juce::Point<float> centre, bool withCircle = true, HeroCompositor* direct = nullptr) const;
    static void paintRingCircle (juce::Graphics&, juce::Point<float> centre);
    void paintMoonTooltip (juce::Graphics&, juce::Point<float> centre) const;

    // Paint
    static int renderScaleOf (juce::Graphics&);
    void ensureBackground (float renderScale);
    void ensureBackdrop (float renderScale);
    void ensureGloss (float renderScale);
    void paintKeyLine (juce::Graphics&, juce::Rectangle<int> bounds) const;
    static void drawGlowImage (juce::Graphics&, const GlowGrid::DirtyImage& part);
    static void drawHighlight (juce::Graphics&, juce::Point<float> p, float a, float b, float theta, float alpha);
    void drawCaption (juce::Graphics&, heroPaint::CachedText&, const juce::String& text, juce::Colour colour, float gap,
                      juce::Rectangle<float>& area) const;
    void drawReadout (juce::Graphics&, heroPaint::CachedText& caption, heroPaint::CachedText& value,
                      const juce::String& captionText, const juce::String& valueText, juce::Rectangle<float>& area) const;
    const StatusTexts& shownTexts() const;
    void makeFonts();
    void paintFloorGlow (juce::Graphics&) const;
    float floorGlowAlpha() const;
    static void paintFloorGlowShape (juce::Graphics&, juce::Colour colour, float alpha);
    void paintFreezeWave (juce::Graphics&, HeroCompositor* direct) const;
    static void paintFreezeRim (juce::Graphics&, float opacity);
    void paintStatus (juce::Graphics&) const;
    enum MeterParts
    {
        meterFrames = 1, // tracks and labels
        meterLevels = 2, // bars and peak holds
    };
    void paintMeters (juce::Graphics&, int parts = meterFrames | meterLevels, HeroCompositor* direct = nullptr);
    static void paintMeterBar (juce::Graphics&, float x, float top, float length);
    bool blendMeterBar (HeroCompositor&, int meter, float x, float top, float length) const;
    void paintBottomRow (juce::Graphics&) const;
    int hoveredRowCell() const; // -1 for none
    int rowSwitchesOn() const; // one bit per cell

    // Parts of the overlay that change only with what they show: drawn once into an image at frame
    // resolution and blended over each frame, where they look as crisp as drawn onto it.
    struct CachedOverlay
    {
        juce::Image image;
        juce::Point<int> at;
        HeroCompositor::LitRuns lit;
        std::array<int, 4> key {};
        float builtScale = 0.0f;
        juce::Point<float> builtOffset;
        bool valid = false;
    };
    struct OverlayCaches
    {
        CachedOverlay ringCircle, status, meterFrames, bottomRow;
        std::array<CachedOverlay, 3> meterBars; // each bar at full length
        juce::Image meterCap; // the top of a bar, drawn for its length
        std::unique_ptr<juce::Graphics> meterCapGraphics;
        HeroCompositor::LitRuns rimLit;
        juce::Image rimLitOf; // the rim image rimLit was found for
    };
    mutable OverlayCaches overlays;
    // Per note cell, its shapes' masks on the frame: the tick at its two widths, the dashed outline,
    // the lit disc and its outline.
    struct RingMasks
    {
        std::array<CoverageMask, 2> ticks;
        CoverageMask dashed, disc, outline;
    };
    mutable std::array<RingMasks, 12> ringMasks;
    template <typename Paint>
    bool prepareCachedOverlay (HeroCompositor&, CachedOverlay&, juce::Rectangle<float> designArea,
                               const std::array<int, 4>& key, Paint&& paint) const;
    template <typename Paint>
    void blendCachedOverlay (HeroCompositor&, CachedOverlay&, juce::Rectangle<float> designArea,
                             const std::array<int, 4>& key, Paint&& paint) const;
    // The bypass veil's colour this frame, transparent while there is none.
    juce::Colour veilColour() const;
    void paintVeil (juce::Graphics&, HeroCompositor* direct) const;
    // With a compositor, the parts it composes itself (the moons in front, the settled freeze rim, the
    // veil) go straight into its frame.
    void paintOverlay (juce::Graphics&, HeroCompositor* direct);
    juce::Rectangle<int> sceneClip() const;
    void paintComposited (juce::Graphics&);
    void rebuildCompositorCaches (float frameScale, juce::Point<float> offset, int renderScale);
    void splitFrameFromRim();
    static juce::Graphics* beginSoftLayer (SoftLayer& layer, juce::Rectangle<float> designArea, float scale);
    static void addSoftLayer (HeroCompositor& compositor, const SoftLayer& layer);
    template <typename Paint>
    static void placeCachedLayer (CachedSoftLayer& layer, juce::Point<float> centre, float size, float alpha,
                                  juce::Colour colour, juce::Rectangle<float> designArea, float scale, Paint&& paint);
    static void addCachedLayer (HeroCompositor& compositor, const CachedSoftLayer& layer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Hero)
};
} // namespace VaelUI
