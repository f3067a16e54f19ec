// The editor content's 33 ms tick: animation, labels, the mode row's texts, its painting and its clicks.
#include "VaelContent.h"

#include "editor/controls/Drawing.h"
#include "editor/controls/KeyNaming.h"
#include "editor/controls/ParameterGesture.h"

#include "family/Fonts.h"
#include "family/Platform.h"
#include "processor/VaelProcessor.h"

#include <array>
#include <cmath>

namespace
{
// The longest step handed to the animations. After a two-second stall they advance by 0.1 s
// instead of jumping.
constexpr double kMaxTickSeconds = 0.1;
// How long after the last MIDI the lamp counts it as recent: at 499 ms it still does, at 500 ms it
// no longer does.
constexpr double kMidiRecentMs = 500.0;
// Added on every side of a pill for clicks only, so a pill 20 pixels high reacts over 26.
constexpr int kPillHitMargin = 3;
constexpr int kKeyLineHitX = 4, kKeyLineHitY = 8;
constexpr float kModeRowCorner = 6.0f;
constexpr float kDividerInset = 22.0f;
constexpr float kKeyLineFontHeight = 17.0f, kKeyLineKerning = 0.12f;
constexpr float kKeyLineFitStep = 0.25f; // the key line's size shrinks in steps this fine until the name fits
constexpr float kPicksDotAfterName = 9.0f, kPicksDotRoom = 12.0f; // the dot's centre past the name; room it takes
constexpr float kAdviceGap = 4.0f, kAdviceHeight = 14.0f, kAdviceGapBeforePill = 6.0f;
constexpr float kSmallTextHeight = 9.5f;
constexpr float kLampSize = 5.0f;

const char* const kPlainNoteNames[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

// The tick runs 30 times a second and allocates nothing while nothing changes: fixed texts are made once
// and shared, and the texts made from values are kept with the values they were made from.
const juce::String kTailShort ("tail: short"), kTailNormal ("tail: normal"), kTailEndless ("tail: endless");
const juce::String kKeyFound ("found from what's playing"), kListening ("listening for the key...");
const juce::String kNotesLeftOut ("notes outside it are left out");
const juce::String kEveryNote ("every note rings: click to choose a key");
const juce::String kChordRings ("the chord you're playing rings");
const juce::String kPlayAChord ("play a chord on MIDI (the KEY rings till then)");
const juce::String kPlaysSample ("your keys play your sound (SAMPLE)");
const juce::String kFreezeFirst ("FREEZE, then play what's inside from MIDI");

// Choice 0 is short and 2 is endless; every other number reads as normal. It returns a reference
// to a shared string, so asking on each tick builds no text.
const juce::String& tailText (int choice)
{
    return choice == 0 ? kTailShort : choice == 2 ? kTailEndless : kTailNormal;
}

// The 13 texts for 0 to 12 picks are built on the first call and kept. Only the count 1 gets the
// singular "note"; the clamp keeps other counts inside the table.
const juce::String& picksText (int count)
{
    static const auto texts = []
    {
        std::array<juce::String, 13> t;
        for (int n = 0; n <= 12; ++n)
            t[(size_t) n] = "your picks: " + juce::String (n) + (n == 1 ? " note" : " notes");
        return t;
    }();
    return texts[(size_t) juce::jlimit (0, 12, count)];
}
} // namespace

// Counts octaves so that note 60 is C4: 60 % 12 is 0, giving "C", and 60 / 12 - 1 is 4. The limits
// are 0, "C-1", and 127, "G9".
juce::String VaelContent::playNoteName (int midiNote)
{
    const int n = juce::jlimit (0, 127, midiNote);
    return juce::String (kPlainNoteNames[n % 12]) + juce::String (n / 12 - 1);
}

// The id must name an existing parameter: getParameter returns null for an unknown one, and the
// result is dereferenced at once.
juce::RangedAudioParameter& VaelContent::parameter (const char* id) const
{
    // Every ID the content reads exists in both editions.
    return *processor.parameters.getParameter (id);
}

// Gives the value in the parameter's own range, not the normalised 0..1 one, so the tail can be
// rounded straight to its choice number. Switches are compared with 0.5.
float VaelContent::plainValue (const char* id) const
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The scope object spans the whole tick, so the valve sees the work done inside it. A skipped tick
// does not touch lastTickMs either, so the next one that runs gets the full elapsed time, up to
// the limit.
void VaelContent::timerCallback()
{
    const tovu::FrameValve::FrameScope frame (frameValve);
    if (! frame.isSkipped())
        refreshStatus();
}

// Collects a new status, compares it with the shown one and repaints the mode row only on a
// difference. The advice text is settled by order, later blocks overwriting earlier ones: key,
// picks, CHORDS, PLAY. With picks set and PLAY on, PLAY's advice wins while the key name and the
// ALL ON pill stay.
bool VaelContent::refreshStatus()
{
    const double now = tovu::platform::millisecondCounter();
    // lastTickMs starts at 0, so the first tick would see a huge gap; the clamp cuts it to 0.1 s.
    // The lower limit keeps time from running backwards.
    const auto dt = (float) juce::jlimit (0.0, kMaxTickSeconds, (now - lastTickMs) / 1000.0);
    lastTickMs = now;

    // The wanted view is compared on each tick, so a change in the stored state switches the view
    // without a call from elsewhere. The pedal edition wants the pedal view whatever the state
    // says.
    if ((pedalEdition || isPedalView (processor)) != pedalShown)
        applyViewMode();

    if (pedalShown)
        pedalView.update (dt);
    else
        hero.update (dt);

    // The third knob carries the tail text as its subtitle, and showTailMenu opens at the same
    // index, so the order in which the knobs are added matters to both.
    auto& bloom = *knobs[2];
    const auto tail = tailText (juce::roundToInt (plainValue ("tail")));
    if (bloom.getSubtitle() != tail)
    {
        bloom.setSubtitle (tail);
        bloom.repaint();
    }

    if (const bool canUndo = processor.canUndo(); undoButton.isEnabled() != canUndo)
        undoButton.setEnabled (canUndo);

    StatusCache status;
    status.keyAutoOn = plainValue ("keyAuto") >= 0.5f;
    const auto snapshot = processor.readSnapshot();
    const auto key = VaelUI::readKeyState (processor, snapshot);
    // The name is rebuilt only when the root or the scale has changed; otherwise the stored string
    // is reused.
    if (key.root != texts.keyRoot || key.scale != texts.keyScale)
    {
        texts.keyRoot = key.root;
        texts.keyScale = key.scale;
        texts.keyName = VaelUI::keyName (key.root, key.scale);
    }
    status.keyLineText = texts.keyName;

    // With AUTO on, the advice says whether a key has been found yet. With AUTO off, scale 0 is
    // the case in which every note rings, and other scales leave notes out.
    if (status.keyAutoOn)
        status.detailText = snapshot.keyKnown ? kKeyFound : kListening;
    else
        status.detailText = key.scale != 0 ? kNotesLeftOut : kEveryNote;

    status.picksSet = key.picks > 0;
    // Each of the low 12 bits is one picked note, so a mask of 0x091 has bits 0, 4 and 7 set and
    // reads "your picks: 3 notes".
    if (status.picksSet)
        status.detailText = picksText (juce::countNumberOfBits ((uint32_t) key.picks & 0xfffu));

    status.chordsOn = plainValue ("chords") >= 0.5f;
    if (status.chordsOn)
    {
        const int held = processor.heldMask.load();
        // An empty mask means no key is held: the key line then keeps the key's name and only the
        // advice changes.
        if (held != 0)
        {
            const int bass = processor.lowestHeldPitchClass.load();
            // The bass is compared as well as the mask, since the name is made from both and the
            // same notes over another bass need a new one.
            if (held != texts.chordMask || bass != texts.chordBass)
            {
                texts.chordMask = held;
                texts.chordBass = bass;
                texts.chordName = VaelUI::chordName (held, bass).toUpperCase();
            }
            status.keyLineText = texts.chordName;
            status.detailText = kChordRings;
        }
        else
        {
            status.detailText = kPlayAChord;
        }
    }

    status.playOn = plainValue ("play") >= 0.5f;
    if (status.playOn)
    {
        // A loaded sample is tested first, so its advice wins even when the snapshot also reports
        // play mode.
        if (snapshot.sampleLoaded)
        {
            status.detailText = kPlaysSample;
        }
        else if (snapshot.playMode)
        {
            // The empty-text test makes the first text even if the root happens to equal the
            // starting value of -1.
            if (snapshot.playRoot != texts.playRoot || texts.playText.isEmpty())
            {
                texts.playRoot = snapshot.playRoot;
                texts.playText = "play the frozen vael from MIDI: it's " + playNoteName (snapshot.playRoot) + " at rest";
            }
            status.detailText = texts.playText;
        }
        else
        {
            status.detailText = kFreezeFirst;
        }
    }

    status.drumsOn = plainValue ("drumsIn") >= 0.5f;
    // Depends on the clock and not on an event, so the status differs once more when the time runs
    // out, and that repaint turns the lamp off.
    status.midiRecent = tovu::platform::millisecondCounter() - processor.lastMidiTime.load() < kMidiRecentMs;

    if (status == statusCache)
        return false;
    statusCache = status;
    // The help area follows the pill, which is drawn only while picks are set; otherwise an empty
    // spot would offer help.
    allOnHelp.setVisible (status.picksSet);
    repaint (modeRowRects.modeRowArea);
    return true;
}

//==============================================================================
void VaelContent::paintModeRow (juce::Graphics& g)
{
    namespace C = VaelUI::Colours;
    // Painting uses the cached status and never asks the processor, so the row shows the same
    // state that mouseDown tests and toggles.
    const auto& r = modeRowRects;
    const auto& s = statusCache;

    VaelUI::drawPanel (g, r.knobRowArea.toFloat(), kModeRowCorner);
    g.setColour (C::line);
    g.fillRect ((float) dividerX, (float) r.knobRowArea.getY() + kDividerInset, 1.0f,
                (float) r.knobRowArea.getHeight() - 2.0f * kDividerInset);

    VaelUI::drawPanel (g, r.modeRowArea.toFloat(), kModeRowCorner);
    VaelUI::drawCapsLabel (g, "KEY", { (float) r.modeRowArea.getX() + 20.0f, (float) r.autoPill.getY(), 60.0f, 20.0f },
                           juce::Justification::centredLeft);

    VaelUI::drawPill (g, r.autoPill.toFloat(), "AUTO", s.keyAutoOn, false, true, true);
    VaelUI::drawPill (g, r.drumsPill.toFloat(), "DRUMS", s.drumsOn, false, true, true);
    VaelUI::drawPill (g, r.chordsPill.toFloat(), "CHORDS", s.chordsOn, false, true, true);
    VaelUI::drawPill (g, r.playPill.toFloat(), "PLAY", s.playOn, false, true, true);

    // Recent MIDI alone does not light the lamp: CHORDS or PLAY must also be on, the two modes
    // whose advice asks for MIDI.
    const bool lampLit = s.midiRecent && (s.chordsOn || s.playOn);
    const auto play = r.playPill.toFloat();
    const juce::Rectangle<float> lamp (play.getRight() + 11.0f - kLampSize / 2.0f, play.getCentreY() - kLampSize / 2.0f,
                                       kLampSize, kLampSize);
    g.setColour (lampLit ? C::accent : C::track.brighter (0.3f));
    g.fillEllipse (lamp);

    const auto smallFont = tovu::uiFont (kSmallTextHeight);
    g.setColour (C::textFaint);
    g.setFont (smallFont);
    // The width works out so that the text ends 14 pixels before the row's right edge; longer text
    // is shortened with an ellipsis.
    g.drawText (lampLit ? "MIDI in" : "MIDI",
                juce::Rectangle<float> (lamp.getX() + 11.0f, play.getY(),
                                        (float) r.modeRowArea.getRight() - lamp.getRight() - 20.0f, play.getHeight()),
                juce::Justification::centredLeft, true);

    const auto keyLineFont = getKeyLineFont();
    g.setColour (C::text);
    g.setFont (keyLineFont);
    // The last argument turns the ellipsis off, since getKeyLineFont has already chosen a size at
    // which the name fits.
    g.drawText (s.keyLineText, r.keyLineArea.toFloat(), juce::Justification::centredLeft, false);

    g.setColour (C::textFaint);
    g.setFont (smallFont);
    g.drawText (s.detailText, getAdviceArea(), juce::Justification::centredLeft, true);

    paintAllOnPill (g, keyLineFont);
}

juce::Font VaelContent::getKeyLineFont() const
{
    // The name must show whole: a long one ("E♭ MINOR PENTATONIC") is set smaller rather than cut off.
    const auto& text = statusCache.keyLineText;
    const float room = (float) modeRowRects.keyLineArea.getWidth() - (statusCache.picksSet ? kPicksDotRoom : 0.0f);
    auto font = tovu::displayFont (kKeyLineFontHeight).withExtraKerningFactor (kKeyLineKerning);
    const float width = font.getStringWidthFloat (text);
    // Without any room, as before the first layout, no size could fit, so the normal font is
    // returned instead of dividing down to nothing.
    if (width <= room || room <= 0.0f)
        return font;
    // Widths grow with the size nearly in proportion; hinting can take a little more, so step down from there.
    auto height = std::floor (kKeyLineFontHeight * room / width / kKeyLineFitStep) * kKeyLineFitStep;
    // Example: a name 250 wide in a room of 200 gives 17 * 200 / 250 = 13.6, floored to the 0.25
    // grid as 13.5. If it still measures too wide, the loop tries 13.25 and so on, ending at one
    // step at the latest.
    font.setHeight (height);
    while (height > kKeyLineFitStep && font.getStringWidthFloat (text) > room)
        font.setHeight (height -= kKeyLineFitStep);
    return font;
}

// The text keeps clear of the ALL ON pill only while that is shown. The width is held at zero or
// more in case the pill lies left of the line's start.
juce::Rectangle<float> VaelContent::getAdviceArea() const
{
    const auto line = modeRowRects.keyLineArea.toFloat();
    auto right = line.getRight();
    if (statusCache.picksSet)
        right = juce::jmin (right, (float) modeRowRects.allOnPill.getX() - kAdviceGapBeforePill);
    return { line.getX(), line.getBottom() + kAdviceGap, juce::jmax (0.0f, right - line.getX()), kAdviceHeight };
}

void VaelContent::paintAllOnPill (juce::Graphics& g, const juce::Font& keyLineFont)
{
    if (! statusCache.picksSet)
        return;
    const auto& line = modeRowRects.keyLineArea;
    const float textWidth = keyLineFont.getStringWidthFloat (statusCache.keyLineText);
    const float cx = juce::jmin ((float) line.getRight() - 3.0f, (float) line.getX() + textWidth + kPicksDotAfterName);
    const float cy = (float) (line.getY() + line.getHeight() / 2 - 1);
    g.setColour (VaelUI::Colours::accent.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre ({ cx, cy }));
    g.setColour (VaelUI::Colours::accent);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ cx, cy }));
    VaelUI::drawPill (g, modeRowRects.allOnPill.toFloat(), "ALL ON", false, false, false, true);
}

// isOn is the state before the click, so a lit pill writes 0 and an unlit one writes 1. The pill
// itself changes when the next status tick reads the parameter back.
void VaelContent::toggleParameter (const char* parameterId, bool isOn)
{
    VaelUI::writeNormalised (parameter (parameterId), isOn ? 0.0f : 1.0f);
}

void VaelContent::mouseDown (const juce::MouseEvent& event)
{
    // The mode row belongs to the full view, so its areas must not react while the pedal view is
    // shown.
    if (pedalShown)
        return;
    const auto p = event.getEventRelativeTo (this).getPosition();
    const auto& r = modeRowRects;
    const auto hits = [p] (juce::Rectangle<int> area) { return area.expanded (kPillHitMargin).contains (p); };

    // The first match wins. The pills are tested before the key line, so where the widened areas
    // overlap, the pill gets the click.
    if (hits (r.autoPill))
        toggleParameter ("keyAuto", statusCache.keyAutoOn);
    else if (hits (r.chordsPill))
        toggleParameter ("chords", statusCache.chordsOn);
    else if (hits (r.playPill))
        toggleParameter ("play", statusCache.playOn);
    else if (hits (r.drumsPill))
        toggleParameter ("drumsIn", statusCache.drumsOn);
    else if (statusCache.picksSet && hits (r.allOnPill))
        VaelUI::writeNotePicks (processor, -1, 0);
    else if (r.keyLineArea.expanded (kKeyLineHitX, kKeyLineHitY).contains (p))
        showKeyPicker (true);
}

// Drops any open picker and builds a new one from the present root, scale and AUTO values. It
// covers the whole content but is told where the mode row lies, and it takes the focus last, once
// it is visible.
void VaelContent::showKeyPicker (bool show)
{
    keyPicker.reset();
    if (! show)
        return;
    keyPicker = std::make_unique<VaelUI::KeyPicker> (processor.parameters, modeRowRects.modeRowArea,
                                                     juce::roundToInt (plainValue ("keyRoot")),
                                                     juce::roundToInt (plainValue ("keyScale")),
                                                     plainValue ("keyAuto") >= 0.5f);
    keyPicker->setWantsKeyboardFocus (true);
    keyPicker->onClose = [this] { closeKeyPickerLater(); };
    addAndMakeVisible (*keyPicker);
    keyPicker->setBounds (getLocalBounds());
    keyPicker->grabKeyboardFocus();
}

// The picker asks for this from its own code, so its deletion is posted as a message instead of
// happening during that call. If the content is gone by then, nothing is done.
void VaelContent::closeKeyPickerLater()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VaelContent> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->keyPicker.reset();
                                     });
}
