// The moons panel: its four rows, tab and switch presses, the step menu and the paint.
#include "MoonsPanel.h"

#include "editor/controls/Drawing.h"
#include "family/Fonts.h"

#include <iterator>

namespace VaelUI
{
namespace
{
// Shows the moons as a column of tabs and, for the selected one, its knob, its switch and a
// stepped setting. The constructor adds the rows first and then selects one; the order of adding
// is the moon index that the methods take. The areas stored by resized serve the hit tests, the
// hover and the paint alike. A press selects a tab, toggles the switch or opens the step menu,
// whose answer comes back later through setStep. Lamps, texts and fading are read from the
// parameters, and the bindings made in addRow ask for the repaint.
constexpr int kTabColumnWidth = 104;
constexpr int kKnobWidth = 104;
constexpr int kKnobHeight = 136;
constexpr int kKnobColumnWidth = 112;
constexpr int kSettingGap = 8;
constexpr int kSettingHeight = 84;
constexpr int kSettingDrop = 8;
constexpr int kSwitchWidth = 44;
constexpr int kSwitchHeight = 20;
// Measured from the panel's right edge to the left edge of the switch, so 16 remain to the right
// of its 44.
constexpr int kSwitchRightInset = 60;
constexpr int kSwitchReach = 4;

constexpr int kTabLeft = 18;
constexpr int kTabSpacing = 24;
constexpr int kTabNameLeft = 32;
constexpr int kTabNameHeight = 18;
constexpr float kLampSize = 6.0f;
constexpr float kLampGlowSize = 16.0f;

constexpr int kLabelLineHeight = 20;
// The box that takes the press runs from 18 to 56 below the top of the setting and encloses the
// value's text, which runs from 24 to 50. The description ends at 81, within the setting's 84.
constexpr int kValueBoxTop = 18;
constexpr int kValueBoxHeight = 38;
constexpr int kValueTop = 24;
constexpr int kValueHeight = 26;
constexpr int kDescriptionTop = 55;
constexpr int kDescriptionHeight = 26;

constexpr float kValueMinimumScale = 0.9f;
constexpr float kDescriptionMinimumScale = 0.85f;

constexpr float kCorner = 6.0f;
constexpr float kOffAlpha = 0.35f;

juce::Colour valueColour() { return Colours::accent.interpolatedWith (Colours::white, 0.45f); }

// A choice parameter gives its own text, with the step clamped to the list: step 9 of five choices
// gives the last. Another kind of parameter is asked to format the step after it has been
// normalised.
juce::String choiceText (const juce::RangedAudioParameter& parameter, int step)
{
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::jlimit (0, choice->choices.size() - 1, step)];
    return parameter.getText (parameter.convertTo0to1 ((float) step), 0);
}

// Indexed by the step of deepTail, so the order here has to follow the order of that parameter's
// steps.
const char* const kDeepDescriptions[] = { "an octave down, tight under you", "an octave down, blooming",
                                          "an octave down, clean: just weight", "a long dark space that slowly heaves",
                                          "two octaves down: huge" };
} // namespace

MoonsPanel::MoonsPanel (juce::AudioProcessorValueTreeState& state)
{
    addRow (state, "ECHO", "TIME", "echo", "echoOn", "echoTime", [this] (int step) -> juce::String
    {
        // From step 7 on the text is fixed. Below that, the step's own text decides whether it is
        // called dotted.
        if (step >= 7)
            return "quick repeats that slow down";
        // rows[0] is this very row, because ECHO is added first; adding another row before it
        // would make this read the wrong texts. The lookup runs only when a description is asked
        // for, by which time the row is in place.
        return rows[0]->valueText (step).contains ("dotted") ? "dotted, in time with the song" : "in time with the song";
    });
    addRow (state, "SHIMMER", "HEIGHT", "shimmer", "shimmerOn", "shimmerHeight", [] (int step) -> juce::String
    {
        return step >= 2 ? "an octave up, swelling higher and higher" : "up, rising a little as it hangs";
    });
    addRow (state, "DEEP", "KIND", "deep", "deepOn", "deepTail", [] (int step) -> juce::String
    {
        // A step beyond the five texts shows the last one.
        return kDeepDescriptions[juce::jlimit (0, (int) std::size (kDeepDescriptions) - 1, step)];
    });
    addRow (state, "GHOST", "SWELL", "ghost", "ghostOn", "ghostSwell", [] (int) -> juce::String
    {
        return "on: plays 1 s late";
    });
    // Has to come after the rows: it sets the alpha of every knob and makes one visible, and
    // addRow adds them all hidden.
    selectMoon (0);
}

MoonsPanel::~MoonsPanel() = default;

void MoonsPanel::addRow (juce::AudioProcessorValueTreeState& state, const juce::String& label,
                         const juce::String& settingLabel, const juce::String& amountID, const juce::String& switchID,
                         const juce::String& steppedID, std::function<juce::String (int)> description)
{
    auto row = std::make_unique<Row>();
    row->label = label;
    row->settingLabel = settingLabel;
    row->knob = std::make_unique<BigKnob> (state, amountID, label, juce::String());
    addChildComponent (*row->knob);

    // The row is on the heap and only its pointer moves into the vector below, so the callback can
    // keep this reference while further rows are added.
    auto& rowRef = *row;
    row->onSwitch = std::make_unique<BoundParameter> (state, switchID, [this, &rowRef]
    {
        if (rowRef.onSwitch != nullptr) // not yet while it is being made
            updateKnobAlpha (rowRef);
        repaint();
    });
    row->steps = std::make_unique<BoundParameter> (state, steppedID, [this] { repaint(); });

    // The step texts are the parameter's own choices, so the panel, its menu and the host always agree.
    row->valueText = [&parameter = row->steps->getParameter()] (int step) { return choiceText (parameter, step); };
    row->description = std::move (description);
    rows.push_back (std::move (row));
}

//==============================================================================
bool MoonsPanel::isMoonOn (int moon) const { return rows[(size_t) moon]->onSwitch->isOn(); }

int MoonsPanel::currentStep (int moon) const
{
    const auto& parameter = rows[(size_t) moon]->steps->getParameter();
    const auto& range = parameter.getNormalisableRange();
    return juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue()))));
}

// Drops " dotted" from the large text, while the step menu keeps the full one. A text such as "1/8
// dotted" would show as "1/8", and a text without the word stays whole.
juce::String MoonsPanel::shownValueText() const
{
    return rows[(size_t) selected]->valueText (currentStep (selected)).upToFirstOccurrenceOf (" dotted", false, false);
}

juce::String MoonsPanel::shownDescription() const
{
    return rows[(size_t) selected]->description (currentStep (selected));
}

void MoonsPanel::updateKnobAlpha (const Row& row)
{
    // Faded, not disabled: a moon that is off can still be set up before it is switched on.
    row.knob->setAlpha (row.onSwitch->isOn() ? 1.0f : kOffAlpha);
}

void MoonsPanel::selectMoon (int index)
{
    // An index out of range selects the nearest row: 9 gives 3, the last of the four. The knobs
    // share one area, so just the selected one may be visible. The callback below also runs when
    // the same moon is selected again.
    selected = juce::jlimit (0, (int) rows.size() - 1, index);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        updateKnobAlpha (*rows[i]);
        rows[i]->knob->setVisible ((int) i == selected);
    }
    if (onMoonSelected)
        onMoonSelected (selected);
    repaint();
}

//==============================================================================
juce::PopupMenu MoonsPanel::createStepMenu() const
{
    const auto& row = *rows[(size_t) selected];
    const int current = currentStep (selected);
    // The end of the range is itself a step, so a range of 0 to 4 gives five items.
    const int last = juce::roundToInt (row.steps->getParameter().getNormalisableRange().end);
    juce::PopupMenu menu;
    // The IDs are one above the steps because a PopupMenu answers 0 when it is dismissed.
    // stepMenuAnswer takes the one off again.
    for (int step = 0; step <= last; ++step)
        menu.addItem (step + 1, row.valueText (step), true, step == current);
    return menu;
}

std::function<void (int)> MoonsPanel::stepMenuAnswer()
{
    // The answer arrives after mouseDown has returned. By then the panel may be gone, which the
    // SafePointer shows, or another tab may be selected, so the moon is fixed when the menu opens.
    // A dismissed menu changes nothing.
    return [panel = juce::Component::SafePointer<MoonsPanel> (this), moon = selected] (int chosenID)
    {
        if (panel != nullptr && chosenID > 0)
            panel->setStep (moon, chosenID - 1);
    };
}

void MoonsPanel::setStep (int moon, int step)
{
    // Goes by the moon it is given, not by the selected one, so a late menu answer reaches the
    // moon it was opened for.
    auto& steps = *rows[(size_t) moon]->steps;
    steps.setNormalisedAsGesture (steps.normalisedFor ((float) step));
}

//==============================================================================
juce::Rectangle<int> MoonsPanel::tabBounds (int moon) const
{
    // The first tab starts 40 above mid-height and each further one 24 lower: a height of 200
    // gives 60, 84, 108 and 132. The area begins 3 higher and is as tall as the spacing, so
    // neighbouring tabs touch and no press falls between them.
    const int top = tabColumn.getHeight() / 2 - 40 + kTabSpacing * moon;
    return { tabColumn.getX() + kTabLeft, top - 3, juce::jmax (tabColumn.getWidth() - 26, 0), kTabSpacing };
}

juce::Rectangle<int> MoonsPanel::valueBoxBounds() const
{
    return { settingArea.getX(), settingArea.getY() + kValueBoxTop, settingArea.getWidth(), kValueBoxHeight };
}

void MoonsPanel::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    tabColumn = { 0, 0, juce::jmin (width, kTabColumnWidth), height };

    // The knob column gets what the tabs leave, up to 112 and never less than zero. With full
    // width the knob of 104 has 4 free at either side and starts at 108.
    const int knobColumn = juce::jmax (0, juce::jmin (width - kTabColumnWidth, kKnobColumnWidth));
    knobArea = { tabColumn.getRight() + (knobColumn - kKnobWidth) / 2, (height - kKnobHeight) / 2, kKnobWidth,
                 kKnobHeight };

    const int settingLeft = tabColumn.getRight() + knobColumn;
    const int rest = juce::jmax (0, width - settingLeft);
    const int settingTop = (height - kSettingHeight) / 2 + kSettingDrop;
    // Taking both gaps from less than 16 would give a negative width, so the area shrinks to none
    // at the middle of what is left. In a panel 400 wide the setting starts at 224 and is 168
    // wide.
    if (rest < 2 * kSettingGap)
        settingArea = { settingLeft + rest / 2, settingTop, 0, kSettingHeight };
    else
        settingArea = { settingLeft + kSettingGap, settingTop, rest - 2 * kSettingGap, kSettingHeight };
    switchArea = { width - kSwitchRightInset, settingTop, kSwitchWidth, kSwitchHeight };

    // The hidden knobs are placed too, so selecting another moon needs no new layout.
    for (auto& row : rows)
        row->knob->setBounds (knobArea);
}

//==============================================================================
void MoonsPanel::mouseDown (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    for (int moon = 0; moon < (int) rows.size(); ++moon)
        if (tabBounds (moon).contains (p))
        {
            selectMoon (moon);
            return;
        }

    // Must be tested before the setting: the switch lies on the setting's label line, and a press
    // on it would otherwise open the step menu. The reach makes the target 52 by 28 around a pill
    // of 44 by 20.
    if (switchArea.expanded (kSwitchReach).contains (p))
    {
        rows[(size_t) selected]->onSwitch->toggle();
        return;
    }

    const juce::Rectangle<int> labelLine { settingArea.getX(), settingArea.getY(), settingArea.getWidth(), kLabelLineHeight };
    if (valueBoxBounds().contains (p) || labelLine.contains (p))
    {
        auto menu = createStepMenu();
        menu.setLookAndFeel (&getLookAndFeel()); // a menu takes no look from the component it is shown for
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), stepMenuAnswer());
    }
}

juce::Rectangle<int> MoonsPanel::valueTextBounds() const
{
    return { settingArea.getX(), settingArea.getY() + kValueTop, settingArea.getWidth(), kValueHeight };
}

juce::Rectangle<int> MoonsPanel::descriptionBounds() const
{
    return { settingArea.getX(), settingArea.getY() + kDescriptionTop, settingArea.getWidth(), kDescriptionHeight };
}

juce::Rectangle<int> MoonsPanel::hoverTargetAt (juce::Point<int> point) const
{
    for (int moon = 0; moon < (int) rows.size(); ++moon)
        if (tabBounds (moon).contains (point))
            return tabBounds (moon);
    // Smaller than what mouseDown accepts: the switch without its reach, and the value's text
    // without the box round it. These are the rectangles the paint compares with the hover, so a
    // larger one here would never light up.
    for (const auto& area : { switchArea, valueTextBounds() })
        if (area.contains (point))
            return area;
    return {};
}

// Only what the mouse leaves and enters is drawn again: the panel's glowing texts are not cheap.
void MoonsPanel::mouseMove (const juce::MouseEvent& event) { hovered.moveTo (*this, hoverTargetAt (event.getPosition())); }

void MoonsPanel::mouseExit (const juce::MouseEvent&) { hovered.moveTo (*this, {}); }

//==============================================================================
void MoonsPanel::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), kCorner);
    const auto tabs = tabColumn.toFloat();
    drawCapsLabel (g, "MOONS", { tabs.getX() + kTabLeft, 9.0f, tabs.getWidth() + 40.0f, 20.0f },
                   juce::Justification::centredLeft);
    g.setColour (Colours::line);
    g.fillRect (tabs.getRight() - 1.0f, 36.0f, 1.0f, juce::jmax (0.0f, tabs.getHeight() - 52.0f));

    paintTabs (g);

    const auto& row = *rows[(size_t) selected];
    const bool on = isMoonOn (selected);
    drawPill (g, switchArea.toFloat(), on ? "ON" : "OFF", on, hovered.is (switchArea), false, true);

    // The layer fades the whole setting as one picture, texts included. The pill is drawn before
    // it and keeps its full strength, so the switch of a moon that is off stays easy to see. A
    // layer that was begun has to be ended, hence the same test after the drawing.
    if (! on)
        g.beginTransparencyLayer (kOffAlpha);
    paintSetting (g, row);
    if (! on)
        g.endTransparencyLayer();
}

void MoonsPanel::paintTabs (juce::Graphics& g) const
{
    const auto font = labelFont (9.5f);
    for (int moon = 0; moon < (int) rows.size(); ++moon)
    {
        // The same sum as in tabBounds, without the lift of 3. If one changes the other has to
        // follow, or the labels drift away from the areas that take the press.
        const auto top = (float) (tabColumn.getHeight() / 2 - 40 + kTabSpacing * moon);
        const juce::Rectangle<float> lamp { (float) tabColumn.getX() + kTabLeft, top + 6.0f, kLampSize, kLampSize };
        if (isMoonOn (moon))
        {
            // The glow reaches zero 7 from the centre, inside the ellipse's radius of 8, so no
            // hard rim shows round the lamp.
            const auto centre = lamp.getCentre();
            g.setGradientFill (juce::ColourGradient (Colours::accent.withAlpha ((juce::uint8) 0x73), centre,
                                                     Colours::accent.withAlpha (0.0f), centre.translated (7.0f, 0.0f),
                                                     true));
            g.fillEllipse (juce::Rectangle<float> (kLampGlowSize, kLampGlowSize).withCentre (centre));
            g.setColour (Colours::accent);
        }
        else
        {
            g.setColour (Colours::track.brighter (0.3f));
        }
        g.fillEllipse (lamp);

        const juce::Rectangle<float> name { (float) tabColumn.getX() + kTabNameLeft, top,
                                            juce::jmax (0.0f, (float) tabColumn.getWidth() - kTabNameLeft), kTabNameHeight };
        if (moon == selected)
        {
            // The selected label looks the same with or without the mouse on it; the hover only
            // brightens the others.
            drawGlowText (g, rows[(size_t) moon]->label, font, name, juce::Justification::centredLeft, valueColour(), 0.5f);
        }
        else
        {
            g.setColour (hovered.is (tabBounds (moon)) ? Colours::white.withAlpha ((juce::uint8) 0xd9) : Colours::textSoft);
            g.setFont (font);
            g.drawText (rows[(size_t) moon]->label, name, juce::Justification::centredLeft, false);
        }
    }
}

void MoonsPanel::paintSetting (juce::Graphics& g, const Row& row) const
{
    const auto area = settingArea;
    g.setColour (Colours::textSoft);
    g.setFont (labelFont (9.0f));
    g.drawText (row.settingLabel, area.withHeight (kLabelLineHeight), juce::Justification::centredLeft, false);

    // The widest value ("Two octaves") is a few pixels wider than the column: squeezed a little, never cut.
    const auto value = valueTextBounds();
    // Has to be the rectangle from valueTextBounds, the one hoverTargetAt returns, for the hover
    // to match.
    g.setColour (hovered.is (value) ? Colours::white : Colours::text);
    g.setFont (tovu::displayFont (15.0f).withExtraKerningFactor (0.08f));
    g.drawFittedText (shownValueText(), value, juce::Justification::centredLeft, 1, kValueMinimumScale);

    // A description too long for one line goes onto the second before any of it is squeezed; only a text that
    // two whole lines cannot hold is squeezed, down to 0.85.
    const auto description = shownDescription().trim();
    const auto box = descriptionBounds().toFloat();
    const auto font = tovu::uiFont (9.5f);
    g.setColour (Colours::textFaint);
    juce::GlyphArrangement wrapped;
    // A trial layout: two lines at most, and a minimum scale of 1.0 so that nothing is squeezed.
    // It is drawn only if the whole text went in.
    wrapped.addFittedText (font, description, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                           juce::Justification::topLeft, 2, 1.0f);
    const int glyphs = wrapped.getNumGlyphs();
    // The text went in whole if the last glyph laid out is its last character; the trim above
    // keeps a trailing space from upsetting that comparison. An empty description has no glyphs
    // and takes the other branch, where there is nothing to draw.
    if (glyphs > 0 && wrapped.getGlyph (glyphs - 1).getCharacter() == description.getLastCharacter())
    {
        wrapped.draw (g);
    }
    else
    {
        g.setFont (font);
        g.drawFittedText (description, descriptionBounds(), juce::Justification::topLeft, 2, kDescriptionMinimumScale);
    }
}
} // namespace VaelUI
