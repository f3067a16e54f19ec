// The strip for the user's own sound: its header, the waveform with marker, voices and spread, and four pills.
#include "SampleStrip.h"

#include "DevicePixelCache.h"
#include "editor/controls/Drawing.h"
#include "family/Compat.h"
#include "family/Fonts.h"
#include "family/InfoStrip.h"
#include "processor/Parameters.h"

#include <cmath>

namespace VaelUI
{
namespace
{
// A record state equal to neither value counts as not recording in update, yet recClicked still
// treats it as a take to stop.
constexpr int32_t kRecordIdle = 0, kRecording = 1;

// Layout, in the strip's own pixels.
constexpr int kHeaderHeight = 18, kWaveHeight = 48, kWaveGap = 8, kPillHeight = 22, kPillGap = 6;
// REC, GLIDE and GRAINS with two gaps take 238 px and CLEAR another 46, so a strip narrower than
// 284 px starts to squeeze the pills.
constexpr int kRecWidth = 92, kGlideWidth = 64, kGrainsWidth = 70, kClearWidth = 46;
constexpr float kCaptionHeight = 12.0f, kInfoLeft = 56.0f;

constexpr float kWellAlpha = 0.92f;

juce::Font captionFont (float kerning)
{
    return tovu::compat::fontFromTypeface (tovu::uiTypeface (1), 8.5f).withExtraKerningFactor (kerning);
}

juce::String secondsText (float seconds)
{
    return juce::String (seconds, 1);
}

juce::Colour litTextColour()
{
    return Colours::accent.interpolatedWith (Colours::white, 0.45f);
}

void setHelpOf (juce::Component& c, const char* name, const char* text)
{
    tovu::setHelp (c, name, juce::String (juce::CharPointer_UTF8 (text)));
}
} // namespace

// The pills hold no state of their own: each gets callbacks that look up the current state when it
// paints or is clicked. These capture this, which holds because the strip owns the pills.
SampleStrip::SampleStrip (VaelProcessor& p)
    : processor (p),
      position (p.parameters, "position", [this] { repaint(); }),
      glide (p.parameters, "glide", [this] { repaint(); }),
      wave (std::make_unique<Wave> (*this)),
      recPill (std::make_unique<Pill>()),
      glidePill (std::make_unique<Pill>()),
      grainsPill (std::make_unique<Pill>()),
      clearPill (std::make_unique<Pill>()),
      swirlParameter (p.parameters.getRawParameterValue ("swirl"))
{
    recPill->label = [this] { return recording ? "STOP  " + secondsText (recordedSeconds) + " s" : juce::String ("REC"); };
    recPill->isOn = [this] { return recording; };
    recPill->onClick = [this] { recClicked(); };
    // Makes the pill draw its own red lamp over a body that stays in its off look; see
    // Pill::paint.
    recPill->recordStyle = true;
    recPill->lampColour = Colours::record;

    glidePill->label = [] { return juce::String ("GLIDE"); };
    glidePill->isOn = [this] { return glide.isOn(); };
    glidePill->isEnabled = [this] { return hasSound(); };
    glidePill->onClick = [this] { glide.toggle(); };
    glidePill->lampColour = Colours::accent;

    grainsPill->label = [] { return juce::String ("GRAINS"); };
    // Both grain callbacks are supplied by the owner and may be unset, in which case the pill
    // reads as closed and a click does nothing.
    grainsPill->isOn = [this] { return isGrainsOpen != nullptr && isGrainsOpen(); };
    grainsPill->isEnabled = [this] { return hasSound(); };
    grainsPill->onClick = [this] { if (onGrainsClicked != nullptr) onGrainsClicked(); };
    grainsPill->lamp = false;
    grainsPill->opensPanel = true;

    clearPill->label = [] { return juce::String ("CLEAR"); };
    clearPill->isOn = [] { return false; };
    clearPill->isEnabled = [this] { return hasSound(); };
    clearPill->onClick = [this] { clearClicked(); };
    clearPill->lamp = false;

    setHelpOf (*recPill, "Rec", "Records what comes into VELDORAN (up to 10 s), then plays it from your keys.");
    setHelpOf (*glidePill, "Glide", "On: each note plays on through your sound. Off: it holds at the marker, as a pad.");
    setHelpOf (*grainsPill, "Grains", "Opens the grain controls: size, shape, reverse, drift and more.");
    setHelpOf (*clearPill, "Clear", "Takes your sound out. The keys go back to playing a frozen vael.");
    setHelpOf (*wave, "Sample", "Your sound. Drag the marker to choose where the notes play from.");

    for (auto* child : std::initializer_list<juce::Component*> { wave.get(), recPill.get(), glidePill.get(),
                                                                grainsPill.get(), clearPill.get() })
        addAndMakeVisible (child);
    pixelCache = new DevicePixelCache (*this);
    // The component takes ownership of the cache here, so pixelCache is only a plain pointer kept
    // for setVeil and must not be deleted.
    setCachedComponentImage (pixelCache);

    // A negative position means that the voice has no playhead, and Wave::paint skips it. Filling
    // this in first matters because update (nullptr) leaves the playheads alone.
    playheadPosition.fill (-1.0f);
    update (nullptr);
}

SampleStrip::~SampleStrip() = default;

void SampleStrip::setVeil (juce::Colour colour) { pixelCache->setVeil (colour); }

// Gathers everything the strip shows and repaints only if it differs from what was shown last.
// Pass nullptr to refresh without new voice data: the playheads then keep their last positions.
// The click and drag handlers do this so that their effect shows at once.
void SampleStrip::update (const UiSnapshot* snapshot)
{
    processor.waveformOverview.copyIfNewer (overview);

    recording = processor.engine.recordState.load() == kRecording;
    const auto rate = processor.engine.getSampleRate();
    // Samples over rate gives seconds: 96000 at 48000 Hz is 2.0 s. A rate of zero gives 0 instead
    // of a division by zero.
    recordedSeconds = rate > 0.0f ? (float) processor.engine.recordCount.load() / rate : 0.0f;

    positionValue = position.getParameter().convertFrom0to1 (position.getNormalised());
    swirlValue = swirlParameter != nullptr ? swirlParameter->load() : 0.4f;

    if (snapshot != nullptr)
        for (size_t i = 0; i < (size_t) kVoices; ++i)
        {
            playheadPosition[i] = snapshot->samplePosition[i];
            playheadLevel[i] = snapshot->sampleEnvelope[i];
        }

    // The values are listed in the order of Look's fields, so a field added there needs its value
    // in the same place here.
    const Look look { overview.version, recording, glide.isOn(), isGrainsOpen != nullptr && isGrainsOpen(), recordedSeconds,
                      positionValue, swirlValue, playheadPosition, playheadLevel };
    if (! (look == shownLook))
    {
        shownLook = look;
        repaint();
    }
}

// Every field that affects the picture has to be compared here, or a change in it alone would not
// cause a repaint. Floats are compared exactly, so even a tiny move of a playhead counts.
bool SampleStrip::Look::operator== (const Look& other) const noexcept
{
    return version == other.version && recording == other.recording && glideOn == other.glideOn
           && grainsOpen == other.grainsOpen && recordedSeconds == other.recordedSeconds && position == other.position
           && swirl == other.swirl && playheadPosition == other.playheadPosition && playheadLevel == other.playheadLevel;
}

void SampleStrip::recClicked()
{
    // A take that filled up by itself waits, full, until the processor collects it: keep it, as STOP would.
    if (processor.engine.recordState.load() != kRecordIdle)
    {
        // An empty message means there is nothing to tell the user.
        const auto message = processor.stopRecording();
        if (message.isNotEmpty() && onMessage != nullptr)
            onMessage (message);
    }
    else
    {
        processor.startRecording();
    }
    // Reads the record state back straight away, so the label switches between REC and STOP
    // without waiting for the next regular update.
    update (nullptr);
}

void SampleStrip::clearClicked()
{
    processor.clearSample();
    update (nullptr);
}

juce::String SampleStrip::infoText() const
{
    if (! hasSound())
        return "YOUR OWN SOUND, FROM THE KEYS";

    auto text = overview.name.toUpperCase();
    // A negative root note means that no pitch is known, and the note name is left out.
    if (overview.rootNote >= 0.0f)
    {
        const auto note = (int) std::lround (overview.rootNote);
        // Note 69 gives name 69 % 12 = 9 and octave 69 / 12 - 1 = 4, so middle C, note 60, reads
        // as octave 4.
        text << "   " << VaelParameters::noteNames()[note % 12] << juce::String (note / 12 - 1);
    }
    text << "   " << secondsText (overview.durationSeconds) << " s";
    return text;
}

void SampleStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto hh = juce::jmin ((float) getHeight(), kCaptionHeight);

    g.setFont (captionFont (0.26f));
    g.setColour (hasSound() ? Colours::accent : Colours::textFaint);
    g.drawText ("SAMPLE", juce::Rectangle<float> (0.0f, 0.0f, w, hh), juce::Justification::centredLeft, false);

    g.setFont (captionFont (0.12f));
    g.setColour (Colours::textFaint);
    g.drawFittedText (infoText(), juce::Rectangle<float> (kInfoLeft, 0.0f, juce::jmax (w - kInfoLeft, 0.0f), hh).toNearestInt(),
                      juce::Justification::centredRight, 1, 0.8f);
}

// Shares out the height from the top, each part taking at most what is left. At a height of 80 the
// header, wave and gap use 74 and the pills get 6; at 50 the wave shrinks to 32 and the pills to
// nothing. No size goes negative.
void SampleStrip::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto header = juce::jmin (h, kHeaderHeight);
    const auto waveHeight = juce::jmin (h - header, kWaveHeight);
    wave->setBounds (0, header, w, waveHeight);

    const auto gap = juce::jmin (kWaveGap, h - header - waveHeight);
    const auto y = header + waveHeight + gap;
    const auto rowHeight = juce::jmin (kPillHeight, h - y);

    // Each pill takes what it wants of what is left; CLEAR sits at the right edge.
    int x = 0;
    // Returns the width granted and moves x past it, so the order of the calls is the order on
    // screen. With w = 200, REC gets 92, GLIDE 64 and GRAINS the remaining 32, and CLEAR is left
    // with 0.
    const auto take = [&x, w] (int wanted) { const auto width = juce::jlimit (0, juce::jmax (0, w - x), wanted); x += width; return width; };
    const auto recWidth = take (kRecWidth);
    recPill->setBounds (0, y, recWidth, rowHeight);
    take (kPillGap);
    // Read before take moves x on. Passing x and take (...) in the same call would depend on the
    // order in which the arguments are evaluated, which C++ leaves open.
    const auto glideX = x;
    glidePill->setBounds (glideX, y, take (kGlideWidth), rowHeight);
    take (kPillGap);
    const auto grainsX = x;
    grainsPill->setBounds (grainsX, y, take (kGrainsWidth), rowHeight);
    const auto clearWidth = juce::jlimit (0, juce::jmax (0, w - x), kClearWidth);
    clearPill->setBounds (w - clearWidth, y, clearWidth, rowHeight);
}

//==============================================================================
SampleStrip::Wave::Wave (SampleStrip& owner) : strip (owner)
{
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

// Turns an x coordinate into a fraction of the inner width. Positions beyond either end clamp to 0
// or 1, so a drag may leave the component, and a component too narrow to have an inner width gives
// 0.
float SampleStrip::Wave::positionAt (float x) const noexcept
{
    const auto inner = juce::jmax ((float) getWidth() - 2.0f * kInset, 0.0f);
    return inner > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - kInset) / inner) : 0.0f;
}

// Opens the parameter gesture that mouseUp closes. The dragging flag records that it is open, so a
// press without a sound starts nothing for the other handlers to continue or end.
void SampleStrip::Wave::mouseDown (const juce::MouseEvent& event)
{
    if (! strip.hasSound())
        return;
    strip.position.beginGesture();
    // Has to be set before the call below, which returns at once when no drag is open. That call
    // moves the marker on the press itself, so a plain click is enough to place it.
    dragging = true;
    mouseDrag (event);
}

void SampleStrip::Wave::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;
    // positionAt gives the position as a value, and normalisedFor converts it to the normalised
    // scale that the gesture call takes.
    strip.position.setNormalisedInGesture (strip.position.normalisedFor (positionAt (event.position.x)));
    strip.update (nullptr);
}

void SampleStrip::Wave::mouseUp (const juce::MouseEvent&)
{
    // Checks the flag, not hasSound(), so the gesture is still closed if the sound goes away
    // during a drag.
    if (! dragging)
        return;
    dragging = false;
    strip.position.endGesture();
}

void SampleStrip::Wave::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! strip.hasSound())
        return;
    // The second press of the double click opened a drag; close it, so the reset is a gesture of its own
    // even when the press already put the marker on the default.
    if (dragging)
    {
        dragging = false;
        strip.position.endGesture();
    }
    // With dragging false by now, a mouseUp arriving later finds no open gesture and cannot end
    // one twice.
    strip.position.setNormalisedAsGesture (strip.position.getSnappedDefault());
    strip.update (nullptr);
}

// Shows how much of the longest allowed take is used: in a 300 px wide rectangle the bar is 147 px
// at half the limit. The fraction is clamped, so it cannot grow past the right end.
void SampleStrip::Wave::paintRecordingBar (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (Colours::record.withAlpha ((juce::uint8) 0xb2));
    g.fillRect (r.getX() + 3.0f, r.getBottom() - 3.0f,
                (r.getWidth() - 6.0f) * juce::jlimit (0.0f, 1.0f, strip.recordedSeconds / kMaxRecordSeconds), 1.5f);
}

// Drawn in place of the waveform while there is no sound, which includes the whole of a first
// recording. A recording made over an existing sound is shown by paint instead.
void SampleStrip::Wave::paintEmpty (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path outline;
    outline.addRoundedRectangle (r, 4.0f);
    juce::Path dashed;
    const float dashes[] = { 3.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (Colours::line.withAlpha (0.5f));
    g.fillPath (dashed);

    g.setFont (tovu::uiFont (10.0f, 0));
    if (strip.recording)
    {
        g.setColour (Colours::record);
        g.drawText ("Recording...  " + secondsText (strip.recordedSeconds) + " s of 10", r, juce::Justification::centred, false);
        paintRecordingBar (g, r);
    }
    else
    {
        g.setColour (Colours::textFaint);
        g.drawText ("Drop a sound on the window, or press REC", r, juce::Justification::centred, false);
    }
}

// Renders the waveform into cachedWave, including the lit part around the marker. Everything this
// method depends on must therefore be in the CacheKey that paint compares.
void SampleStrip::Wave::renderWave (float marker, float spread, float scale)
{
    const auto& peaks = strip.overview.peaks;
    const auto W = juce::jmax ((float) getWidth() - 1.0f, 0.0f), H = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
    const auto iw = juce::jmax (W - 8.0f, 0.0f), ih = juce::jmax (H - 10.0f, 0.0f);
    // For a height of 48, H is 47 and ih 37, so the centre line lies at y = 24 and a peak of 0.5
    // reaches 9.25 px to either side.
    const auto mid = ih / 2.0f + 5.5f;
    const auto n = (int) peaks.size();

    juce::Path shape;
    // A single peak would make n - 1 zero, so it is placed at the left inset without dividing.
    const auto xOf = [&] (int j) { return kInset + (n > 1 ? (float) j * iw / (float) (n - 1) : 0.0f); };
    // The 0.6 px minimum keeps silent stretches visible as a thin line.
    const auto halfHeight = [&] (int j) { return juce::jmax (ih / 2.0f * peaks[(size_t) j], 0.6f); };
    shape.startNewSubPath (xOf (0), mid - halfHeight (0));
    for (int j = 1; j < n; ++j)
        shape.lineTo (xOf (j), mid - halfHeight (j));
    // The lower edge runs back from right to left, so that closing the path gives one solid shape
    // mirrored about the centre line.
    for (int j = n - 1; j >= 0; --j)
        shape.lineTo (xOf (j), mid + halfHeight (j));
    shape.closeSubPath();

    // Sized in physical pixels to stay sharp: 300 x 48 at a scale of 2 makes 600 x 96. Each side
    // is at least 1 pixel, so an empty component still gets a valid image.
    cachedWave = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                              juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), true);
    juce::Graphics g (cachedWave);
    // Lets the drawing below go on in component coordinates while it fills the larger image.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (Colours::sampleWave);
    g.fillPath (shape);

    // The part the grains start in, lit.
    g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (marker - spread - 1.0f), 4,
                                                                  juce::roundToInt (marker + spread + 1.0f),
                                                                  juce::roundToInt (ih + 6.5f)));
    g.setColour (litTextColour().withAlpha ((juce::uint8) 0xbf));
    g.fillPath (shape);
}

// Paints from back to front: well, border, spread band, cached waveform, voices, marker, recording
// text. The playheads stay out of the cached image, so they can move without the waveform being
// rendered again.
void SampleStrip::Wave::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    const auto W = juce::jmax ((float) getWidth() - 1.0f, 0.0f), H = juce::jmax ((float) getHeight() - 1.0f, 0.0f);

    g.setColour (Colours::sampleWell.withAlpha (kWellAlpha));
    g.fillRoundedRectangle (r, 4.0f);

    if (! strip.hasSound())
    {
        paintEmpty (g, r);
        return;
    }

    g.setColour (Colours::line);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const auto iw = juce::jmax (W - 8.0f, 0.0f), ih = juce::jmax (H - 10.0f, 0.0f);
    const auto marker = kInset + strip.positionValue * iw;
    const auto duration = strip.overview.durationSeconds;
    // The jitter of the grain starts, drawn to scale.
    const auto spread = duration > 0.0f ? iw * (0.3f * strip.swirlValue * strip.swirlValue + 0.004f) / duration : 0.0f;

    // Cuts the band off at the inner edges when the marker is near an end, so it does not spill
    // onto the border.
    const auto bandLeft = juce::jmax (kInset, marker - spread), bandRight = juce::jmin (iw + kInset, marker + spread);
    if (bandRight > bandLeft)
    {
        g.setColour (Colours::accent.withAlpha (0.1f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (bandLeft, 5.5f, bandRight, 5.5f + ih));
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Marker and spread belong in the key because the lit part is rendered into the image. The
    // scale is there so that a move to a display of another density renders it sharply again.
    const CacheKey key { strip.overview.version, marker, spread, getWidth(), getHeight(), scale };
    if (! (key == cacheKey) || ! cachedWave.isValid())
    {
        renderWave (marker, spread, scale);
        cacheKey = key;
    }
    // Images take the opacity of the current colour: the band's would draw the waveform faint.
    g.setOpacity (1.0f);
    g.drawImage (cachedWave, getLocalBounds().toFloat());

    for (size_t i = 0; i < (size_t) kVoices; ++i)
    {
        if (strip.playheadPosition[i] < 0.0f)
            continue;
        // The level sets the opacity from 0.25 to 0.85, for instance 0.55 at half level, so a
        // voice that has almost faded can still be seen.
        g.setColour (Colours::white.withAlpha (0.25f + 0.6f * juce::jlimit (0.0f, 1.0f, strip.playheadLevel[i])));
        g.fillRect (kInset + juce::jlimit (0.0f, 1.0f, strip.playheadPosition[i]) * iw - 0.5f, 7.5f, 1.0f, ih - 4.0f);
    }

    g.setColour (Colours::accent);
    // Drawn after the playheads, so that the marker stays visible when a voice passes over it.
    g.fillRect (marker - 0.75f, 2.5f, 1.5f, H - 4.0f);
    juce::Path triangle;
    triangle.addTriangle (marker - 4.5f, 1.5f, marker + 4.5f, 1.5f, marker, 7.5f);
    g.fillPath (triangle);

    if (strip.recording)
    {
        g.setColour (Colours::record);
        g.setFont (tovu::uiFont (9.5f, 0));
        g.drawText ("Recording...  " + secondsText (strip.recordedSeconds) + " s",
                    juce::Rectangle<float> (6.5f, 3.5f, juce::jmax (W - 12.0f, 0.0f), juce::jmax (H - 6.0f, 0.0f)),
                    juce::Justification::topRight, false);
        paintRecordingBar (g, r);
    }
}

//==============================================================================
SampleStrip::Pill::Pill()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Acts on release, and only if the mouse was not dragged since the press, so sliding away cancels
// a click. A disabled pill or one without a callback ignores it.
void SampleStrip::Pill::mouseUp (const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown() || ! enabled() || onClick == nullptr)
        return;
    onClick();
}

void SampleStrip::Pill::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto isEnabledNow = enabled();
    const auto hover = isMouseOver() && isEnabledNow;
    const auto text = label != nullptr ? label() : juce::String();

    if (! opensPanel)
    {
        // A record pill reports itself as off here even when on, because its lit look is added by
        // the block below in lampColour.
        drawPill (g, bounds, text, recordStyle ? false : on(), hover, lamp, isEnabledNow);
        if (recordStyle && on())
        {
            const juce::Point<float> centre { 11.5f, h / 2.0f };
            // The glow fades to nothing 7 px from the centre, inside the 16 px circle that is
            // filled, so no edge shows. The 6 px lamp then goes on top around the same centre.
            g.setGradientFill (juce::ColourGradient (lampColour.withAlpha ((juce::uint8) 0x8c), centre,
                                                     lampColour.withAlpha (0.0f), centre.translated (7.0f, 0.0f), true));
            g.fillEllipse (3.5f, h / 2.0f - 8.0f, 16.0f, 16.0f);
            g.setColour (lampColour);
            g.fillEllipse (8.5f, h / 2.0f - 3.0f, 6.0f, 6.0f);
        }
        return;
    }

    // A pill that opens a card: its label and a chevron pointing up, toward the card.
    drawPill (g, bounds, {}, on(), hover, false, isEnabledNow);
    // The order sets the priority: disabled wins over open, and open over hover.
    const auto colour = ! isEnabledNow ? Colours::disabled
                        : on()          ? litTextColour()
                        : hover         ? Colours::white.withAlpha ((juce::uint8) 0xe6)
                                        : Colours::textSoft;
    g.setColour (colour);
    g.setFont (labelFont (9.0f));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, juce::jmax (w - 14.0f, 0.0f), h), juce::Justification::centred, false);

    juce::Path chevron;
    // y grows downwards, so the middle point, 1.8 px above the centre, makes the chevron point up.
    // On a 70 px pill it runs from x = 51.5 over 55 to 58.5.
    chevron.startNewSubPath (w - 18.5f, h / 2.0f + 1.8f);
    chevron.lineTo (w - 15.0f, h / 2.0f - 1.8f);
    chevron.lineTo (w - 11.5f, h / 2.0f + 1.8f);
    g.strokePath (chevron, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace VaelUI
