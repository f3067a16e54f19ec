// The vael view's texts: fonts, the status texts and readouts, the key line and the bottom row of moons
// and freeze.
#include "Hero.h"

#include "HeroPaintHelpers.h"
#include "editor/controls/Drawing.h"
#include "family/Fonts.h"
#include "processor/Parameters.h"
#include "processor/StateProperties.h"
#include "processor/VaelProcessor.h"

#include <cmath>

namespace VaelUI
{
namespace
{
using namespace heroPaint;

// Clamps index to 0..count - 1 before the lookup, so an index of 9 into a list of 8 gives the last
// name and a negative one gives the first. The count is passed by hand and has to match the
// array's length, and it must be at least 1.
juce::String choiceName (const char* const* names, int count, int index)
{
    return names[juce::jlimit (0, count - 1, index)];
}
} // namespace

// Fills in the fonts and dashed rings that the paint methods reuse, so none of them is built
// during painting. It has to run before the first paint, and again if the position of the note
// cells changes, because the ring paths hold absolute coordinates.
void Hero::makeFonts()
{
    auto medium = [] (float height, float kerning) {
        return juce::Font (tovu::uiTypeface (1)).withHeight (height).withExtraKerningFactor (kerning);
    };
    texts.caption = medium (8.5f, 0.26f);
    texts.name = tovu::uiFont (26.0f, 2);
    texts.readout = tovu::monoFont (11.0f);
    texts.meterLabel = medium (8.0f, 0.22f);
    texts.rowName = medium (8.5f, 0.2f);
    texts.rowValue = tovu::uiFont (9.5f);
    texts.ring = juce::Font (tovu::uiTypeface (1)).withHeight (8.5f);
    texts.ringTight = texts.ring.withExtraKerningFactor (-0.14f);
    texts.tooltipName = tovu::uiFont (9.5f, 2).withExtraKerningFactor (0.18f);
    texts.tooltipValue = tovu::monoFont (10.0f);
    texts.keyLine = labelFont (8.5f);

    const float dashes[2] { 2.0f, 2.5f };
    for (int k = 0; k < 12; ++k)
    {
        const auto centre = noteCellCentre (k);
        juce::Path ring;
        ring.addEllipse (centre.x - 8.5f, centre.y - 8.5f, 17.0f, 17.0f);
        // Stores the dashes as a filled outline, 2 px on and 2.5 px off, around a circle of radius
        // 8.5 centred on the cell. Painting a ring then needs only a path fill.
        juce::PathStrokeType (1.0f).createDashedStroke (texts.dashedCells[(size_t) k], ring, dashes, 2);
    }
}

// Draws one line at the top of area and cuts the line and its gap off that rectangle, so
// successive calls stack downwards. Line and gap are each capped at the height that is left, so a
// short area gives thinner strips instead of running past its bottom.
void Hero::drawCaption (juce::Graphics& g, heroPaint::CachedText& cache, const juce::String& text, juce::Colour colour,
                        float gap, juce::Rectangle<float>& area) const
{
    g.setColour (colour);
    cache.draw (g, text, texts.caption, area.removeFromTop (juce::jmin (12.0f, area.getHeight())),
                juce::Justification::centredLeft);
    area.removeFromTop (juce::jmin (gap, area.getHeight()));
}

// Takes 48 px from area when there is room: 12 for the caption, 4 for its gap, 16 for the value
// and 16 below it. Caption and value each need a cache of their own, as they hold different text
// in different fonts.
void Hero::drawReadout (juce::Graphics& g, heroPaint::CachedText& caption, heroPaint::CachedText& value,
                        const juce::String& captionText, const juce::String& valueText, juce::Rectangle<float>& area) const
{
    drawCaption (g, caption, captionText, Colours::textFaint, 4.0f, area);
    g.setColour (Colours::text);
    value.draw (g, valueText, texts.readout, area.removeFromTop (juce::jmin (16.0f, area.getHeight())),
                juce::Justification::centredLeft);
    area.removeFromTop (juce::jmin (16.0f, area.getHeight()));
}

// Returns the cached texts and rebuilds them only when something they show has changed.
// paintStatus and paintBottomRow both call it, so the second call in a pass normally costs just
// the comparison. Anything new that statusTexts reads must also go into the key here, or the view
// keeps showing the old text.
const Hero::StatusTexts& Hero::shownTexts() const
{
    const int note = snapshot.detectedNote >= 0.0f && ! frozen ? (int) std::round (snapshot.detectedNote) : -1;
    // Values are rounded to the precision worth redrawing for: the tail to tenths of a second, the
    // amounts to whole percent. A tail moving from 3.21 to 3.24 s stays at 32 and keeps the texts,
    // while 3.26 s gives 33 and rebuilds them.
    const std::array<int, 12> key { frozen ? 1 : 0,
                                    note,
                                    juce::roundToInt (tailSeconds * 10.0f),
                                    processor.presetManager.getCurrentProgram(),
                                    steppedIndexOf (moonModes[0]),
                                    steppedIndexOf (moonModes[1]),
                                    steppedIndexOf (moonModes[2]),
                                    steppedIndexOf (moonModes[3]),
                                    juce::roundToInt (value (moonAmounts[0]) * 100.0f),
                                    juce::roundToInt (value (moonAmounts[1]) * 100.0f),
                                    juce::roundToInt (value (moonAmounts[2]) * 100.0f),
                                    juce::roundToInt (value (moonAmounts[3]) * 100.0f) };
    const auto userPreset = processor.parameters.state.getProperty (StateProperties::userPreset).toString();
    if (! texts.shownValid || key != texts.shownKey || userPreset != texts.shownUserPreset)
    {
        texts.shown = statusTexts();
        texts.shownKey = key;
        texts.shownUserPreset = userPreset;
        texts.shownValid = true;
        // Rises with each rebuild, so a holder of an earlier number can tell that the texts have
        // changed since.
        ++texts.shownVersion;
    }
    return texts.shown;
}

// Builds every text afresh from the current state, without touching the cache; shownTexts decides
// when that is worth doing.
Hero::StatusTexts Hero::statusTexts() const
{
    // This local hides the member of the same name, so nothing below writes to the cached texts.
    StatusTexts texts;
    texts.caption = frozen ? "FROZEN" : "NOW BLOOMING";

    const auto userPreset = processor.parameters.state.getProperty (StateProperties::userPreset).toString();
    const int program = processor.presetManager.getCurrentProgram();
    // A user preset's name wins over the program's, and the category follows the same choice, so
    // name and category describe the same preset.
    texts.name = userPreset.isNotEmpty() ? userPreset : processor.presetManager.getProgramName (program);
    if (userPreset.isNotEmpty())
    {
        texts.category = "YOURS";
    }
    else
    {
        const auto category = processor.presetManager.getProgramCategory (program);
        // Keeps what follows the last colon, so "Pads: Warm" becomes "WARM"; a category without a
        // colon is kept whole. Nothing left after trimming falls back to "INIT".
        texts.category = category.fromLastOccurrenceOf (":", false, false).trim().toUpperCase();
        if (texts.category.isEmpty())
            texts.category = "INIT";
    }

    // Text beyond ASCII has to go through CharPointer_UTF8, because juce::String's plain char
    // constructor expects ASCII only.
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
    if (snapshot.detectedNote >= 0.0f && ! frozen)
    {
        const auto note = (int) std::round (snapshot.detectedNote);
        // Folds the note to a pitch class: a detected 61.4 rounds to 61 and picks entry 1 of the
        // names.
        texts.hearing = VaelParameters::noteNames()[((note % 12) + 12) % 12];
    }
    else
    {
        texts.hearing = dash;
    }
    texts.tail = frozen ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e  frozen")) : juce::String (tailSeconds, 1) + " s";

    // The order of these names is the order of the mode parameters' steps, and the counts passed
    // to choiceName below must follow any change in length.
    static const char* const echoTimes[] { "1/16", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2", "1 bar", "Unwind" };
    static const char* const deepTails[] { "Short", "Long", "Sub", "Rumble", "Two octaves" };
    static const char* const ghostSwells[] { "Short", "Long", "Dark" };
    const int height = steppedIndexOf (moonModes[1]);
    texts.rowValues[0] = choiceName (echoTimes, 8, steppedIndexOf (moonModes[0])) + ", " + percentText ("echo");
    texts.rowValues[1] = juce::String (height < 1 ? "1 octave" : height == 1 ? "2 octaves" : "Climb") + ", "
                         + percentText ("shimmer");
    texts.rowValues[2] = choiceName (deepTails, 5, steppedIndexOf (moonModes[2])) + ", " + percentText ("deep");
    texts.rowValues[3] = choiceName (ghostSwells, 3, steppedIndexOf (moonModes[3])) + ", " + percentText ("ghost");
    // Entry 4 is the freeze cell, which has no mode or amount. The order of the five entries must
    // match the names in paintBottomRow and the bits of rowSwitchesOn.
    texts.rowValues[4] = frozen ? "frozen" : "off";
    return texts;
}

// Picks by priority: "LISTENING" while the automatic key has found nothing yet, then the chord
// being held, then the key itself. paintKeyLine repeats these conditions for its cache key, so the
// two must be changed together.
juce::String Hero::keyLineName() const
{
    if (switchOn (keyAutoParameter) && ! snapshot.keyKnown)
        return "LISTENING";
    if (snapshot.chords && snapshot.chordMask != 0)
        return chordName (snapshot.chordMask, processor.lowestHeldPitchClass.load()).toUpperCase();
    return keyName (keyState.root, keyState.scale);
}

void Hero::paintKeyLine (juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    const bool listening = switchOn (keyAutoParameter) && ! snapshot.keyKnown;
    const bool chord = ! listening && snapshot.chords && snapshot.chordMask != 0;
    // Chord fields are set to -1 while no chord is shown, so a change in the held notes does not
    // force a new layout when the line shows only the key.
    const std::array<int, 5> key { listening ? 1 : 0, chord ? snapshot.chordMask : -1,
                                   chord ? processor.lowestHeldPitchClass.load() : -1, keyState.root, keyState.scale };
    // Right-aligned with a 16 px margin: if bounds end at x = 900, the area runs from 484 to 884.
    const juce::Rectangle<float> area ((float) bounds.getRight() - 416.0f, 9.0f, 400.0f, 20.0f);
    if (! texts.keyLineValid || key != texts.keyLineKey)
    {
        juce::AttributedString line;
        line.setJustification (juce::Justification::centredRight);
        line.append ("KEY   ", texts.keyLine, Colours::textFaint);
        line.append (keyLineName(), texts.keyLine, Colours::accent.interpolatedWith (Colours::white, 0.45f));
        texts.keyLineLayout.createLayout (line, area.getWidth(), area.getHeight());
        texts.keyLineKey = key;
        texts.keyLineValid = true;
    }
    texts.keyLineLayout.draw (g, area);
}

void Hero::paintStatus (juce::Graphics& g) const
{
    const auto& shown = shownTexts();
    auto& cache = texts.status;
    // One rectangle is used up from the top by every call below, so their order is the layout. The
    // second readout's value ends at y = 336, which leaves 14 px of the 200 for its last 16 px
    // gap; the cap in drawReadout absorbs the difference.
    juce::Rectangle<float> area (98.0f, 150.0f, 230.0f, 200.0f);
    drawCaption (g, cache[0], shown.caption, Colours::accent, 8.0f, area);
    g.setColour (Colours::text);
    cache[1].draw (g, shown.name, texts.name, area.removeFromTop (juce::jmin (34.0f, area.getHeight())),
                   juce::Justification::centredLeft, 0.75f);
    area.removeFromTop (juce::jmin (6.0f, area.getHeight()));
    drawCaption (g, cache[2], shown.category, Colours::accent, 34.0f, area);
    static const juce::String hearing ("HEARING"), tail ("TAIL");
    drawReadout (g, cache[3], cache[4], hearing, shown.hearing, area);
    drawReadout (g, cache[5], cache[6], tail, shown.tail, area);
}

// Gives the cell under the mouse, or -1 if there is none. It tests the same rectangles
// paintBottomRow draws, so both must use the same origin and cell size.
int Hero::hoveredRowCell() const
{
    if (! isMouseOver())
        return -1;
    const auto mouse = getMouseXYRelative().toFloat();
    const float y = rowTop();
    for (int i = 0; i < kRowCells; ++i)
        if (juce::Rectangle<float> (kRowX + kRowCellWidth * (float) i, y, kRowCellWidth, kRowHeight).contains (mouse))
            return i;
    return -1;
}

// Packs the cells' states into bits, cell i in bit i. Cell 4 is freeze and reads frozen instead of
// a switch parameter; with DEEP and FREEZE on, the result is 4 + 16 = 20.
int Hero::rowSwitchesOn() const
{
    int on = 0;
    for (int i = 0; i < kRowCells; ++i)
        if (i == 4 ? frozen : switchOn (rowSwitches[(size_t) i]))
            on |= 1 << i;
    return on;
}

void Hero::paintBottomRow (juce::Graphics& g) const
{
    const float y = rowTop();
    g.setColour (Colours::rowPlate.withAlpha (alphaOf (0.86f)));
    g.fillRoundedRectangle (kRowX, y, kRowCellWidth * kRowCells, kRowHeight, 5.0f);
    g.setColour (Colours::line);
    // The half-pixel inset centres the 1 px line on whole pixels and keeps it inside the plate.
    g.drawRoundedRectangle (kRowX + 0.5f, y + 0.5f, kRowCellWidth * kRowCells - 1.0f, kRowHeight - 1.0f, 5.0f, 1.0f);

    static const juce::String names[kRowCells] { "ECHO", "SHIMMER", "DEEP", "GHOST", "FREEZE" };
    const auto& shown = shownTexts();
    const int hoveredCell = hoveredRowCell();
    const int switchesOn = rowSwitchesOn();

    for (int i = 0; i < kRowCells; ++i)
    {
        const float x = kRowX + kRowCellWidth * (float) i;
        const bool on = ((switchesOn >> i) & 1) != 0;
        const bool hovered = i == hoveredCell;
        if (hovered)
        {
            g.setColour (Colours::white.withAlpha ((juce::uint8) 0x12));
            g.fillRoundedRectangle (x + 3.0f, y + 3.0f, 110.0f, 26.0f, 4.0f);
        }

        const juce::Point<float> dot (x + 14.0f, y + 10.0f);
        if (on)
        {
            // A radial glow that has faded out 6 px from the dot. The ellipse reaches 7.5 px, so
            // its edge falls where the gradient is already transparent and does not show.
            g.setGradientFill (juce::ColourGradient (Colours::accent.withAlpha ((juce::uint8) 0x80), dot,
                                                     Colours::accent.withAlpha ((juce::uint8) 0), dot.translated (6.0f, 0.0f), true));
            g.fillEllipse (dot.x - 7.5f, dot.y - 7.5f, 15.0f, 15.0f);
        }
        g.setColour (on ? Colours::accent : Colours::knobRim);
        g.fillEllipse (dot.x - 2.5f, dot.y - 2.5f, 5.0f, 5.0f);

        // The on state is tested first, so hovering a lit cell changes only its plate, not its
        // name's colour.
        g.setColour (on ? Colours::accent.interpolatedWith (Colours::white, 0.45f)
                        : hovered ? Colours::white.withAlpha ((juce::uint8) 0xd9) : Colours::textSoft);
        texts.rowNames[(size_t) i].draw (g, names[i], texts.rowName, { x + 24.0f, y + 4.0f, 92.0f, 12.0f },
                                         juce::Justification::centredLeft);

        g.setColour (on ? Colours::textSoft : Colours::textFaint);
        texts.rowValues[(size_t) i].draw (g, shown.rowValues[(size_t) i], texts.rowValue, { x + 24.0f, y + 16.0f, 86.0f, 12.0f },
                                          juce::Justification::centredLeft, 0.8f);
    }
}
} // namespace VaelUI
