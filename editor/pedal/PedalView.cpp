// The pedal view: artwork, controls and their parameter rules, the name plate's key setting and lamp flash.
#include "PedalView.h"

#include "editor/controls/ParameterGesture.h"

#include "VaelBinaryData.h"
#include "family/InfoStrip.h"
#include "processor/Parameters.h"
#include "processor/VaelProcessor.h"

#include <algorithm>
#include <cmath>

namespace VaelUI
{
namespace
{
// All positions come from the artwork, which is drawn at twice the view's resolution.
struct KnobSpec
{
    float cx, cy; // reference point in artwork pixels
    const char* id; // null for the Moon knob, which turns the selected moon's amount
    const char* helpName;
    const char* helpText;
};

// An entry's place here is the knob's index everywhere: the constructor adds knobs in this order,
// and knobBounds, knobFrameArea and paint look them up by it.
const KnobSpec knobSpecs[PedalView::kKnobs] = {
    { 241.3f, 278.3f, "glitter", "Glitter", "Sparkle: from a smooth glow to bright, high glints." },
    { 460.0f, 278.3f, "swirl", "Swirl", "Movement: from a gentle shimmer to a wide, swirling cloud." },
    { 678.7f, 278.3f, "bloom", "Bloom", "How big it grows, and how long it rings on." },
    { 241.3f, 584.8f, "massive", "Massive", "Makes the vael and moons wider, deeper and heavier." },
    { 460.0f, 584.8f, nullptr, "Moon", "How much of the moon picked on the MOON switch." },
    { 678.7f, 584.8f, "mix", "Mix", "Your sound on its own, through to all vael." },
};

// A knob frame of the strip turns about (120, 117.4) of its 303 x 312 pixels; the hit circle sits 5.7 view
// pixels above the reference point.
constexpr float kFrameLeft = 120.0f, kFrameTop = 128.8f, kFrameWidth = 151.5f, kFrameHeight = 156.0f;
// The raise is 11.4 artwork pixels, which is also the gap between the turning point at 117.4 and
// kFrameTop at 128.8. Change both together, or the hit circle drifts off the drawn knob.
constexpr float kKnobRadius = 42.0f, kKnobRaise = 5.7f;
constexpr int kStripFrames = 81;

// Unlike knobSpecs, these rectangles and the ones for footswitches, lamps and name plate are
// already in view coordinates and are used without halving.
const juce::Rectangle<float> toggleImageAreas[PedalView::kToggles] = {
    { 81.5f, 383.0f, 134.5f, 114.5f }, { 191.0f, 383.0f, 134.5f, 114.5f }, { 300.5f, 383.0f, 134.0f, 114.5f }
};
const char* const toggleNames[PedalView::kToggles] = { "Moon", "Notes", "Tail" };
const char* const toggleHelp[PedalView::kToggles] = {
    "Which moon plays: ECHO, SHIMMER (octaves up) or DEEP (an octave down).",
    "The key's major or minor notes ring, or all twelve. Click VELDORAN to set the key.",
    "How long the bloom hangs on: shorter, as BLOOM sets it, or endless.",
};

const juce::Rectangle<int> footswitchAreas[2] = { { 75, 612, 92, 92 }, { 293, 612, 92, 92 } };
const juce::Rectangle<float> footswitchImageAreas[2] = { { 65.5f, 603.5f, 139.0f, 144.0f },
                                                         { 284.2f, 603.5f, 139.0f, 144.0f } };
const juce::Rectangle<float> lampAreas[2] = { { 92.0f, 565.5f, 57.5f, 58.5f }, { 310.5f, 565.5f, 57.5f, 58.5f } };

const juce::Rectangle<int> nameAreaBounds { 74, 500, 311, 52 };
const juce::Rectangle<float> namePlateClicks { 74.5f, 500.5f, 311.0f, 52.0f };

// The index 0 to 2 is shared by both ID tables, the Moon toggle's positions and
// processor.pedalMoon, so reordering one means reordering the others.
const char* const moonSwitchIds[3] = { "echoOn", "shimmerOn", "deepOn" };
const char* const moonAmountIds[3] = { "echo", "shimmer", "deep" };

// Positions of the Notes toggle, top to bottom, as "keyScale" choices.
constexpr int kScaleAll = 0, kScaleMajor = 1, kScaleMinor = 2;
// The toggle's order differs from the parameter's: position 0 writes choice 1, position 1 writes
// choice 0 and position 2 writes choice 2.
constexpr int notesScales[3] = { kScaleMajor, kScaleAll, kScaleMinor };
constexpr int kMajorThird = 4;

juce::Image embedded (const char* data, int size)
{
    // The cache hands out the same decoded picture for the same data while it holds it, so several
    // open views need not decode it again.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Rectangle<int> knobBounds (int index)
{
    const auto& k = knobSpecs[index];
    // Knob 0 gives x = 241.3 / 2 - 42 = 78.65, rounded to 79, and y = 278.3 / 2 - 5.7 - 42 =
    // 91.45, rounded to 91, in a square of 84 px.
    return { juce::roundToInt (k.cx / 2.0f - kKnobRadius), juce::roundToInt (k.cy / 2.0f - kKnobRaise - kKnobRadius),
             (int) (2 * kKnobRadius), (int) (2 * kKnobRadius) };
}

juce::Rectangle<int> knobFrameArea (int index)
{
    const auto& k = knobSpecs[index];
    // Rounding outwards gives the rectangle that paint stretches the frame into. Knob 0 starts at
    // (60.65, 74.75) and measures 151.5 x 156, which becomes (60, 74) with 153 x 157, so
    // repainting this area covers the whole drawn frame.
    return juce::Rectangle<float> ((k.cx - kFrameLeft) / 2.0f, (k.cy - kFrameTop) / 2.0f, kFrameWidth, kFrameHeight)
        .getSmallestIntegerContainer();
}

// The places of an image drawn over the view (at twice its size) that hold any ink, as tiles of the view. A
// tile counts when ink lies within a few pixels of it, since resampling reaches across its edge.
juce::RectangleList<int> inkTiles (const juce::Image& image)
{
    // A tile is 16 view pixels, so 32 image pixels, and the reach is in image pixels. Tile column
    // 3 covers x 96 to 128 and is searched from 92 to 132.
    constexpr int kTile = 16, kReach = 4;
    juce::RectangleList<int> tiles;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const juce::Rectangle<int> all (image.getWidth(), image.getHeight());
    for (int ty = 0; ty * 2 * kTile < image.getHeight(); ++ty)
        for (int tx = 0; tx * 2 * kTile < image.getWidth(); ++tx)
        {
            const auto area = juce::Rectangle<int> (tx * 2 * kTile, ty * 2 * kTile, 2 * kTile, 2 * kTile)
                                  .expanded (kReach)
                                  .getIntersection (all);
            bool inked = false;
            for (int y = area.getY(); y < area.getBottom() && ! inked; ++y)
                for (int x = area.getX(); x < area.getRight() && ! inked; ++x)
                    inked = pixels.getPixelColour (x, y).getAlpha() != 0;
            if (inked)
                tiles.addWithoutMerging ({ tx * kTile, ty * kTile, kTile, kTile });
        }
    // The tiles were added without merging because they cannot overlap; joining neighbours once at
    // the end leaves fewer rectangles to clip against in paint.
    tiles.consolidate();
    return tiles;
}

juce::String keyHelpText (const juce::String& rootName)
{
    return "Now " + rootName + ". Click VELDORAN while a note plays to set the key to that note.";
}
} // namespace

PedalView::PedalView (VaelProcessor& p) : processor (p)
{
    using namespace VaelBinaryData;
    baseImage = embedded (base_png, base_pngSize);
    labelsImage = embedded (labels_png, labels_pngSize);
    // The labels are mostly clear: blitting them only where they have ink saves most of their cost. The
    // embedded picture never changes, so one search serves every view of the process.
    static const auto labelTiles = inkTiles (labelsImage);
    labelInk = labelTiles;
    knobStrip = embedded (knob_png, knob_pngSize);
    footUpImage = embedded (foot_up_png, foot_up_pngSize);
    footDownImage = embedded (foot_down_png, foot_down_pngSize);
    lampImages = { embedded (led0_on_png, led0_on_pngSize), embedded (led1_on_png, led1_on_pngSize) };
    // The order is toggle by toggle with three positions apiece, because paint picks toggle * 3 +
    // position: toggle 1 at position 2 is image 5.
    toggleImages = { embedded (toggle0_0_png, toggle0_0_pngSize), embedded (toggle0_1_png, toggle0_1_pngSize),
                     embedded (toggle0_2_png, toggle0_2_pngSize), embedded (toggle1_0_png, toggle1_0_pngSize),
                     embedded (toggle1_1_png, toggle1_1_pngSize), embedded (toggle1_2_png, toggle1_2_pngSize),
                     embedded (toggle2_0_png, toggle2_0_pngSize), embedded (toggle2_1_png, toggle2_1_pngSize),
                     embedded (toggle2_2_png, toggle2_2_pngSize) };
    // One sub-image per frame, made once: a knob's repaint is then a single blit of one band of the strip.
    const auto frameHeight = knobStrip.getHeight() / kStripFrames;
    // A clipped image refers to the strip's own pixels rather than copying them, so the 81 frames
    // add little memory.
    for (int f = 0; f < kStripFrames; ++f)
        knobFrames[(size_t) f] = knobStrip.getClippedImage ({ 0, f * frameHeight, knobStrip.getWidth(), frameHeight });

    for (int i = 0; i < kKnobs; ++i)
    {
        const auto& k = knobSpecs[i];
        if (k.id == nullptr)
        {
            addKnob ([this] { return moonAmount(); }, k.helpName, k.helpText);
            // PedalKnob runs onPress before it asks for its parameter, so a moon that was off is
            // switched on before the drag of its amount begins.
            knobs.back()->onPress = [this] { switchSelectedMoonOn(); };
        }
        else
        {
            // The lookup happens once and the lambda keeps the pointer. A null result is
            // tolerated: the knob then cannot be dragged and shows frame 0.
            auto* knobParameter = parameter (k.id);
            addKnob ([knobParameter] { return knobParameter; }, k.helpName, k.helpText);
        }
    }

    for (int t = 0; t < kToggles; ++t)
    {
        auto toggle = std::make_unique<PedalToggle> (t);
        tovu::setHelp (*toggle, toggleNames[t], toggleHelp[t]);
        addAndMakeVisible (*toggle);
        toggles.push_back (std::move (toggle));
    }
    toggles[0]->getPosition = [this] { return moonTogglePosition(); };
    toggles[0]->setPosition = [this] (int position) { setMoonTogglePosition (position); };
    toggles[1]->getPosition = [this] { return notesTogglePosition(); };
    toggles[1]->setPosition = [this] (int position) { setNotesTogglePosition (position); };
    toggles[2]->getPosition = [this] { return tailTogglePosition(); };
    toggles[2]->setPosition = [this] (int position) { setTailTogglePosition (position); };

    bypassParameter = parameter ("bypass");
    freezeParameter = parameter ("freeze");

    auto& bypass = footswitches[0];
    bypass.onPress = [this] { bypassPressed(); };
    // The parameter changed on the press already; the release only needs a repaint, and Footswitch
    // has cleared its pressed flag by then, so the raised picture is drawn.
    bypass.onRelease = [this] (double) { repaint (footswitchImageAreas[0].getSmallestIntegerContainer()); };
    tovu::setHelp (bypass, "Bypass", "Your sound passes through untouched. The light shows VELDORAN is on.");
    addAndMakeVisible (bypass);
    auto& freeze = footswitches[1];
    freeze.onPress = [this] { freezePressed(); };
    freeze.onRelease = [this] (double heldSeconds) { freezeReleased (heldSeconds); };
    tovu::setHelp (freeze, "Freeze", "Tap to hold the vael as an endless pad. Hold it down to freeze only while held.");
    addAndMakeVisible (freeze);

    // Clicks on the plate must fall through to the view, whose own mouseDown tests them against
    // namePlateClicks.
    nameArea.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameArea);
    // This stays last: setting the size calls resized, which indexes the knobs and toggles and
    // therefore needs them to exist.
    setSize (kWidth, kHeight);
}

PedalView::~PedalView() = default;

juce::RangedAudioParameter* PedalView::parameter (const char* id) const
{
    return processor.parameters.getParameter (id);
}

float PedalView::plainValue (const char* id) const
{
    const auto* p = parameter (id);
    // A missing parameter reads as 0, which puts the Notes toggle on its middle position and the
    // Tail toggle on its top one.
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

void PedalView::addKnob (std::function<juce::RangedAudioParameter*()> getter, const juce::String& helpName,
                         const juce::String& helpText)
{
    auto knob = std::make_unique<PedalKnob>();
    knob->parameter = std::move (getter);
    // Taken before the push_back below, so it equals the place the knob is about to get, and
    // onChange repaints the right area.
    const auto index = (int) knobs.size();
    knob->onChange = [this, index] { repaint (knobArea (index)); };
    tovu::setHelp (*knob, helpName, helpText);
    addAndMakeVisible (*knob);
    knobs.push_back (std::move (knob));
}

//==============================================================================
int PedalView::selectedMoon() const
{
    // The first switch that is on wins, so with shimmer and deep both on the result is 1. With the
    // three off, the moon last picked here is used, clamped in case the stored number is out of
    // range.
    for (int i = 0; i < 3; ++i)
        if (const auto* s = moonSwitch (i); s != nullptr && s->convertFrom0to1 (s->getValue()) >= 0.5f)
            return i;
    return juce::jlimit (0, 2, (int) processor.pedalMoon);
}

juce::RangedAudioParameter* PedalView::moonSwitch (int index) const
{
    return parameter (moonSwitchIds[juce::jlimit (0, 2, index)]);
}

juce::RangedAudioParameter* PedalView::moonAmount() const
{
    return parameter (moonAmountIds[selectedMoon()]);
}

juce::Rectangle<int> PedalView::knobArea (int index)
{
    index = juce::jlimit (0, kKnobs - 1, index);
    return knobFrameArea (index).getUnion (knobBounds (index));
}

void PedalView::switchSelectedMoonOn()
{
    // A switch that is already fully on is left alone, so pressing the Moon knob does not write to
    // the parameter again.
    if (auto* s = moonSwitch (selectedMoon()); s != nullptr && s->getValue() < 1.0f)
        writeNormalised (*s, 1.0f);
}

int PedalView::moonTogglePosition() const
{
    return selectedMoon();
}

void PedalView::setMoonTogglePosition (int position)
{
    position = juce::jlimit (0, 2, position);
    // The three switches are written, not just the chosen one, because selectedMoon returns the
    // first that is on: leaving echo on would hide a choice of deep.
    for (int i = 0; i < 3; ++i)
        if (auto* s = moonSwitch (i))
            writeNormalised (*s, i == position ? 1.0f : 0.0f);
    // Remembered so that selectedMoon still names this moon after its switch is turned off
    // elsewhere.
    processor.pedalMoon = position;
    repaint (toggleImageAreas[0].getSmallestIntegerContainer());
}

int PedalView::notesTogglePosition() const
{
    const auto scale = juce::roundToInt (plainValue ("keyScale"));
    // The three scales the toggle can set map straight back to their positions; choice 0, for
    // example, is found at position 1.
    for (int p = 0; p < 3; ++p)
        if (notesScales[p] == scale)
            return p;
    // Another scale is shown by its character: one holding the note 4 semitones above the root
    // counts as major and shows position 0, the rest show position 2. This affects the display
    // only; the parameter keeps its scale until the toggle is clicked.
    const auto notes = ScaleTable::notes (scale);
    for (int k = 0; k < notes.count; ++k)
        if (notes.notes[(size_t) k] == kMajorThird)
            return 0;
    return 2;
}

void PedalView::setNotesTogglePosition (int position)
{
    if (auto* scale = parameter ("keyScale"))
        writeNormalised (*scale, scale->convertTo0to1 ((float) notesScales[juce::jlimit (0, 2, position)]));
    repaint (toggleImageAreas[1].getSmallestIntegerContainer());
}

int PedalView::tailTogglePosition() const
{
    return juce::roundToInt (plainValue ("tail"));
}

void PedalView::setTailTogglePosition (int position)
{
    // Positions and the parameter's plain values are the same numbers here, so no table like
    // notesScales is needed.
    if (auto* tail = parameter ("tail"))
        writeNormalised (*tail, tail->convertTo0to1 ((float) juce::jlimit (0, 2, position)));
    repaint (toggleImageAreas[2].getSmallestIntegerContainer());
}

//==============================================================================
void PedalView::bypassPressed()
{
    if (bypassParameter != nullptr)
        writeNormalised (*bypassParameter, bypassParameter->getValue() >= 0.5f ? 0.0f : 1.0f);
    repaint (footswitchImageAreas[0].getSmallestIntegerContainer());
}

void PedalView::freezePressed()
{
    if (freezeParameter != nullptr)
    {
        // The latch records whether this press was the one that froze. A press while frozen clears
        // it and unfreezes at once, and freezeReleased then changes nothing, however long the
        // switch was held.
        freezeLatch = freezeParameter->getValue() < 0.5f;
        writeNormalised (*freezeParameter, freezeLatch ? 1.0f : 0.0f);
    }
    repaint (footswitchImageAreas[1].getSmallestIntegerContainer());
}

void PedalView::freezeReleased (double heldSeconds)
{
    // A tap that froze leaves it frozen; a longer hold freezes only while held.
    if (freezeLatch && heldSeconds > kHoldSeconds && freezeParameter != nullptr)
        writeNormalised (*freezeParameter, 0.0f);
    repaint (footswitchImageAreas[1].getSmallestIntegerContainer());
}

void PedalView::repaintLamps()
{
    for (const auto& area : lampAreas)
        repaint (area.getSmallestIntegerContainer());
}

bool PedalView::flashLit() const
{
    // flashSeconds counts down, so within a period the lamps are lit first and dark afterwards.
    // With half a period or less left they are dark, and the flash ends that way.
    return std::fmod (flashSeconds, kBlinkPeriod) > kBlinkPeriod / 2.0f;
}

bool PedalView::isLampLit (int index) const
{
    // During a flash both lamps blink together and ignore their parameters.
    if (flashSeconds > 0.0f)
        return flashLit();
    // This rule and the one for freeze are repeated in update, which uses them to notice changes;
    // keep the two places in step. A missing bypass parameter counts as lit, a missing freeze
    // parameter as dark.
    if (index == 0)
        return bypassParameter == nullptr || bypassParameter->getValue() < 0.5f;
    return freezeParameter != nullptr && freezeParameter->getValue() >= 0.5f;
}

void PedalView::mouseDown (const juce::MouseEvent& event)
{
    // A negative note means none is detected, and the click is then ignored. The value is the one
    // update last read, so it is as old as the latest update.
    if (! namePlateClicks.contains (event.position) || lastDetectedNote < 0.0f)
        return;
    // The note is rounded and folded into 0 to 11: 61.4 becomes 61 and then 1. Adding 12 before
    // the second remainder keeps the result from going negative.
    const auto root = ((juce::roundToInt (lastDetectedNote) % 12) + 12) % 12;
    if (auto* keyAuto = parameter ("keyAuto"))
        writeNormalised (*keyAuto, 0.0f);
    if (auto* keyRoot = parameter ("keyRoot"))
        writeNormalised (*keyRoot, keyRoot->convertTo0to1 ((float) root));
    // Only the countdown is set here; update runs it down and repaints the lamps as they change.
    flashSeconds = kFlashSeconds;
}

//==============================================================================
void PedalView::update (float dt)
{
    // The view polls here instead of listening, so changes made by the host or another panel show
    // up too. The getter is asked afresh because the Moon knob's parameter changes with the
    // selected moon; noteShown compares the parameter as well as the value.
    for (int i = 0; i < kKnobs; ++i)
    {
        auto& knob = *knobs[(size_t) i];
        auto* p = knob.parameter ? knob.parameter() : nullptr;
        if (knob.noteShown (p, p != nullptr ? p->getValue() : 0.0f))
            repaint (knobArea (i));
    }

    // getPosition is called without a check, which relies on the constructor having set it for the
    // three toggles.
    for (int t = 0; t < kToggles; ++t)
        if (toggles[(size_t) t]->noteShown (toggles[(size_t) t]->getPosition()))
            repaint (toggleImageAreas[t].getSmallestIntegerContainer());

    const auto bypassLit = bypassParameter == nullptr || bypassParameter->getValue() < 0.5f;
    const auto freezeLit = freezeParameter != nullptr && freezeParameter->getValue() >= 0.5f;
    // Comparing with the last lit states keeps an unchanged pair of lamps from being repainted on
    // every update.
    if (bypassLit != bypassLampLit || freezeLit != freezeLampLit)
    {
        bypassLampLit = bypassLit;
        freezeLampLit = freezeLit;
        repaintLamps();
    }

    const auto snapshot = processor.readSnapshot();
    lastDetectedNote = snapshot.detectedNote;

    if (flashSeconds > 0.0f)
    {
        const auto before = flashLit();
        flashSeconds = std::max (flashSeconds - dt, 0.0f);
        const auto after = flashSeconds > 0.0f && flashLit();
        // The last step repaints even if the blink did not change, because from then on isLampLit
        // follows the parameters again.
        if (before != after || flashSeconds <= 0.0f)
            repaintLamps();
    }

    const auto rootName = VaelParameters::noteNames()[juce::jlimit (0, 11, (int) snapshot.root)];
    // The help text is rebuilt only when the root's name differs from the one last used.
    if (rootName != keyHelpName)
    {
        keyHelpName = rootName;
        tovu::setHelp (nameArea, "Key", keyHelpText (rootName));
    }
}

// The two whole-view pictures cost most of a paint when resampled each time; resampled once for the device
// scale, each is then one blit at whole device pixels (JUCE blits without resampling at low quality).
void PedalView::drawScaled (juce::Graphics& g, const juce::Image& art, juce::Image& scaled, float scale)
{
    const auto whole = getLocalBounds().toFloat();
    // Above this scale no enlarged copy is made; the picture is resampled on each paint, which
    // costs time but keeps memory bounded.
    if (scale > kLargestCachedScale)
    {
        g.drawImage (art, whole, juce::RectanglePlacement::stretchToFit);
        return;
    }
    // The copy is made on the first paint and again when the device scale changes. scaledFor is
    // shared by both pictures, so this method must not update it.
    if (scaledFor != scale || ! scaled.isValid())
    {
        scaled = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (whole.getWidth() * scale)),
                              juce::jmax (1, juce::roundToInt (whole.getHeight() * scale)), true);
        juce::Graphics sg (scaled);
        sg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        sg.drawImage (art, scaled.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    // The saved state confines the low quality setting to this blit.
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The factor comes from the copy's real size, since that was rounded: a view 461 wide at scale
    // 1.25 gives 576 pixels, and 461 / 576 fills the width exactly where 1 / 1.25 would fall
    // slightly short.
    g.drawImageTransformed (scaled, juce::AffineTransform::scale (whole.getWidth() / (float) scaled.getWidth(),
                                                                  whole.getHeight() / (float) scaled.getHeight()));
}

void PedalView::paint (juce::Graphics& g)
{
    const tovu::compat::ScopedPaintTimer<PedalView> timer (*this, *this);
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    drawScaled (g, baseImage, scaledBase, scale);
    // drawScaled puts back the quality it found, so the smaller pictures below need high quality
    // set here.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (int i = 0; i < 2; ++i)
        if (isLampLit (i))
            g.drawImage (lampImages[(size_t) i], lampAreas[i], juce::RectanglePlacement::stretchToFit);

    for (int t = 0; t < kToggles; ++t)
    {
        const auto& toggle = *toggles[(size_t) t];
        const auto position = juce::jlimit (0, 2, toggle.getPosition ? toggle.getPosition() : 0);
        g.drawImage (toggleImages[(size_t) (t * 3 + position)], toggleImageAreas[t],
                     juce::RectanglePlacement::stretchToFit);
    }

    for (int i = 0; i < kKnobs; ++i)
    {
        const auto& knob = *knobs[(size_t) i];
        const auto* p = knob.parameter ? knob.parameter() : nullptr;
        // The value picks the nearest of 81 frames: 0 gives frame 0, 0.5 gives frame 40 and 1
        // gives frame 80. The clamp keeps the index inside knobFrames.
        const auto frame = juce::jlimit (0, kStripFrames - 1,
                                         juce::roundToInt ((p != nullptr ? p->getValue() : 0.0f) * (kStripFrames - 1)));
        g.drawImage (knobFrames[(size_t) frame], knobFrameArea (i).toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    for (int i = 0; i < 2; ++i)
        g.drawImage (footswitches[(size_t) i].isPressed() ? footDownImage : footUpImage, footswitchImageAreas[i],
                     juce::RectanglePlacement::stretchToFit);

    // The clip is not undone, so the labels must stay the last thing drawn; anything added after
    // this would show only where the labels have ink.
    g.reduceClipRegion (labelInk);
    drawScaled (g, labelsImage, scaledLabels, scale);
    // Set only after both pictures are drawn. Setting it after the first would make the labels
    // look up to date and keep their copy at the old scale.
    scaledFor = scale;
}

void PedalView::paintTimeReported (juce::Component&, const tovu::compat::PaintRecord& record)
{
    if (onPainted)
        onPainted (record);
}

void PedalView::resized()
{
    // The places are fixed by the artwork and do not follow the component's size; another size
    // would crop or leave space, not rearrange the controls.
    for (int i = 0; i < kKnobs; ++i)
        knobs[(size_t) i]->setBounds (knobBounds (i));
    for (int t = 0; t < kToggles; ++t)
        toggles[(size_t) t]->setBounds (toggleImageAreas[t].getSmallestIntegerContainer());
    for (int i = 0; i < 2; ++i)
        footswitches[(size_t) i].setBounds (footswitchAreas[i]);
    nameArea.setBounds (nameAreaBounds);
}
} // namespace VaelUI
