// The GRAINS card: its eight knobs in two rows, the close cross, the card's face and title.
#include "GrainsPanel.h"

#include "CloseButton.h"
#include "SmallKnob.h"
#include "editor/controls/Drawing.h"
#include "family/Fonts.h"
#include "family/InfoStrip.h"
#include "processor/VaelProcessor.h"

namespace VaelUI
{
namespace
{
// Builds a card of knobs with a close cross, lays the knobs out in rows of four and paints the
// face behind them. The constructor makes the knobs through addKnob, and the order of those calls
// fixes both the grid cell of a knob and the index that getKnob takes. The layout and the paint
// each work out the row height from the same constants, which keeps the divider between the rows.
constexpr int kMargin = 10;
constexpr int kCrossSize = 16, kCrossFromRight = 26, kCrossTop = 8;
// The 50 is the 32 above the first row, the 10 between the rows and 8 left free below the second,
// so a change to either of the first two has to be carried into the third.
constexpr int kFirstRowTop = 32, kRowGap = 10, kRowsTakeFromHeight = 50;
constexpr int kColumns = 4;
constexpr float kCorner = 5.0f;
constexpr int kDividerInset = 18, kHighlightInset = 6;
constexpr int kTitleTop = 8, kTitleHeight = 16, kSubtitleLeft = 84, kSubtitleRightMargin = 32;
} // namespace

GrainsPanel::GrainsPanel (VaelProcessor& owner) : processor (owner)
{
    // The first four calls fill the upper row from left to right, the next four the lower.
    addKnob ("grainSize", "SIZE", "Grain Size", "How long each grain is, from tiny and buzzy to long and smooth.");
    addKnob ("grainShape", "SHAPE", "Grain Shape", "The grains' edges: hard and choppy, soft, or thin, breathy puffs.");
    addKnob ("grainReverse", "REVERSE", "Grain Reverse", "How many of the grains play backwards.");
    addKnob ("grainColour", "COLOUR", "Grain Colour",
             "Makes each grain darker by a different amount, for a dusty, shifting tone.");
    addKnob ("grainDrift", "DRIFT", "Grain Drift",
             "The notes wander slowly round the marker, so the sound keeps changing.");
    auto& speed = addKnob ("glideSpeed", "SPEED", "Glide Speed",
                           "How fast GLIDE moves through your sound. Below zero it goes backwards.");
    addKnob ("noteAttack", "ATTACK", "Note Attack", "How quickly a note swells in.");
    addKnob ("noteRelease", "RELEASE", "Note Release", "How long a note takes to fade once you let go.");

    // SPEED only means something while GLIDE moves through the sound.
    auto* glide = processor.parameters.getParameter ("glide");
    jassert (glide != nullptr);
    // getValue is normalised to 0..1, so 0.5 is where the switch turns from off to on. It is read
    // afresh at each call.
    speed.enabledWhen = [glide] { return glide->getValue() >= 0.5f; };

    closeButton = std::make_unique<CloseButton>();
    addAndMakeVisible (*closeButton);
}

// Defined here because the header only declares SmallKnob and CloseButton, and unique_ptr needs
// the full types to delete them.
GrainsPanel::~GrainsPanel() = default;

GrainsPanel::SmallKnob& GrainsPanel::addKnob (const juce::String& parameterID, const juce::String& label,
                                              const juce::String& helpTitle, const juce::String& helpText)
{
    // Each knob lives on the heap, so the returned reference survives the vector growing: the
    // constructor still uses the one for SPEED after two more knobs were added.
    auto& knob = *knobs.emplace_back (std::make_unique<SmallKnob> (processor.parameters, parameterID, label));
    tovu::setHelp (knob, helpTitle, helpText);
    addAndMakeVisible (knob);
    return knob;
}

void GrainsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Held at zero or more, so a card narrower than its two margins gives knobs of no width, not
    // of a negative one.
    const auto a = juce::jmax (w - 2 * kMargin, 0);
    closeButton->setBounds (w - kCrossFromRight, kCrossTop, juce::jmin (a, kCrossSize), juce::jmin (h - 16, kCrossSize));

    const auto rowHeight = (h - kRowsTakeFromHeight) / 2;
    const auto knobWidth = a / kColumns;
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Index 5, SPEED, gives row 1 and column 1: the second knob of the lower row.
        const auto row = (int) i / kColumns, column = (int) i % kColumns;
        knobs[i]->setBounds (kMargin + column * knobWidth, kFirstRowTop + row * (rowHeight + kRowGap), knobWidth,
                             rowHeight);
    }
}

void GrainsPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient::vertical (Colours::grainsTop, 0.0f, Colours::grainsBottom, h));
    g.fillRoundedRectangle (bounds, kCorner);

    // Clear at both ends and strongest at 30 % of the width, so the line along the top edge fades
    // out towards the corners.
    juce::ColourGradient highlight (Colours::accent.withAlpha (0.0f), 0.0f, 0.0f, Colours::accent.withAlpha (0.0f), w,
                                    0.0f, false);
    highlight.addColour (0.3, Colours::accent.withAlpha ((juce::uint8) 0x61));
    g.setGradientFill (highlight);
    g.fillRect (juce::Rectangle<float> ((float) kHighlightInset, 0.0f, w - 2.0f * kHighlightInset, 1.0f));

    // Half-way between the two rows of knobs.
    const auto rowHeight = (getHeight() - kRowsTakeFromHeight) / 2;
    // At a height of 250 the rows are 100 high: the upper ends at 132, the lower starts at 142,
    // and the line lies at 137.
    const auto dividerY = kFirstRowTop + rowHeight + kRowGap / 2;
    g.setColour (Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (juce::Rectangle<float> ((float) kDividerInset, (float) dividerY, w - 2.0f * kDividerInset, 1.0f));

    drawCapsLabel (g, "Grains", { (float) kMargin, (float) kTitleTop, w - 2.0f * kMargin, (float) kTitleHeight },
                   juce::Justification::centredLeft);
    g.setColour (Colours::textFaint);
    g.setFont (tovu::uiFont (9.5f));
    g.drawText ("how your sound is played",
                juce::Rectangle<float> ((float) kSubtitleLeft, (float) kTitleTop,
                                        w - (float) (kSubtitleLeft + kSubtitleRightMargin), (float) kTitleHeight),
                juce::Justification::centredLeft, false);
}
} // namespace VaelUI
