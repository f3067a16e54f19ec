// The preset pill's poll, click zones and its two looks.
#include "PresetPill.h"

#include "Fonts.h"

namespace tovu::family
{
namespace
{
// Polls the preset model through its callbacks, keeps the last texts and repaints when they
// differ. A press is sorted by its x position into step back, step on or open menu, then polls
// again. Painting works out the hovered zone from the live mouse position and hands it to one of
// two looks, which share the category label and the chevron drawing. The palette is borrowed and
// read on each paint, so it must outlive the pill.
constexpr float kChevronHalfWidth = 1.75f;
constexpr float kChevronHalfHeight = 4.0f;
constexpr float kChevronStroke = 1.5f;
constexpr float kTextStart = 50.5f;
constexpr float kCompactChevronGap = 26.0f;
} // namespace

void drawChevron (juce::Graphics& g, juce::Point<float> centre, int direction, juce::Colour colour)
{
    const auto cx = centre.x, cy = centre.y;
    juce::Path p;

    if (direction == 0)
    {
        p.startNewSubPath (cx - 3.5f, cy - 1.5f);
        p.lineTo (cx, cy + 2.0f);
        p.lineTo (cx + 3.5f, cy - 1.5f);
    }
    else
    {
        // The sign mirrors the shape: with -1 the open ends lie 1.75 right of the centre and the
        // tip 1.75 left of it. Values other than -1 and +1 would stretch it.
        const auto d = (float) direction;
        p.startNewSubPath (cx - d * kChevronHalfWidth, cy - kChevronHalfHeight);
        p.lineTo (cx + d * kChevronHalfWidth, cy);
        p.lineTo (cx - d * kChevronHalfWidth, cy + kChevronHalfHeight);
    }

    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (kChevronStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

PresetPill::PresetPill (const Palette* p, PresetModel m)
    : palette (p), model (std::move (m))
{
    setRepaintsOnMouseActivity (true);
    // Fills the texts before the first paint instead of one timer interval later.
    poll();
    startTimer (kPollIntervalMs);
}

PresetPill::~PresetPill()
{
    stopTimer();
}

void PresetPill::poll()
{
    auto text = model.name ? model.name() : juce::String();
    // The marker becomes part of the stored name, so a change of the modified state alone also
    // fails the comparison below and repaints.
    if (model.isModified && model.isModified())
        text << " *";
    auto cat = model.category ? model.category() : juce::String();

    if (text == nameText && cat == categoryText)
        return;

    nameText = std::move (text);
    categoryText = std::move (cat);
    repaint();
}

void PresetPill::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.position.x;

    // In a pill 200 wide, x below 34 steps back, x above 166 steps on and the rest opens the menu.
    // The left zone is tested first, so it wins where the zones overlap in a pill narrower than
    // 68.
    if (x < kArrowZoneWidth)
    {
        if (model.step)
            model.step (-1);
    }
    else if (x > (float) (getWidth() - kArrowZoneWidth))
    {
        if (model.step)
            model.step (+1);
    }
    else if (model.showMenu)
    {
        model.showMenu (*this);
    }

    // Shows the result of a step at once. A choice made after showMenu has returned is picked up
    // by the timer.
    poll();
}

juce::String PresetPill::getCategoryLabel() const
{
    if (style == 1)
        return categoryText.isEmpty() ? juce::String ("Init") : categoryText;
    return categoryText.isEmpty() ? juce::String ("INIT") : categoryText.toUpperCase();
}

PresetPill::Zone PresetPill::hoveredZone() const
{
    // Without this check the last mouse position would keep a zone lit after the mouse has left.
    if (! isMouseOver())
        return Zone::none;

    const auto x = getMouseXYRelative().x;
    if (x < kArrowZoneWidth)
        return Zone::left;
    if ((float) x > (float) getWidth() - ((float) kArrowZoneWidth + 0.5f))
        return Zone::right;
    return Zone::middle;
}

void PresetPill::paint (juce::Graphics& g)
{
    const auto zone = hoveredZone();

    if (style == 1)
        paintCompactLook (g, zone);
    else
        paintHeaderLook (g, zone);
}

void PresetPill::paintHeaderLook (juce::Graphics& g, Zone zone)
{
    // One pixel less than the component, as the shapes start at 0.5; the clamp keeps an unsized
    // pill from going negative.
    const auto W = (float) juce::jmax (getWidth() - 1, 0);
    const auto H = (float) juce::jmax (getHeight() - 1, 0);
    const auto radius = palette->radiusFor (H);
    const auto middle = zone == Zone::middle;

    g.setColour (middle ? palette->controlHover : palette->control);
    g.fillRoundedRectangle (0.5f, 0.5f, W, H, radius);
    g.setColour (palette->line.brighter (0.2f));
    // Inset by half the stroke width, so the border's outer edge meets the edge of the fill.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), radius, 1.0f);

    g.setColour (palette->line.brighter (0.15f));
    g.fillRect (34.5f, 9.5f, 1.0f, H - 18.0f);
    g.fillRect (W + 0.5f - 34.0f, 9.5f, 1.0f, H - 18.0f);

    const auto cy = H / 2.0f + 0.5f;
    const auto arrowColour = [this] (bool hovered) { return hovered ? palette->text : palette->textDim; };
    drawChevron (g, { 18.5f, cy }, -1, arrowColour (zone == Zone::left));
    drawChevron (g, { W + 0.5f - 18.0f, cy }, +1, arrowColour (zone == Zone::right));
    drawChevron (g, { juce::jmax (W - 100.0f, 0.0f) + 46.5f, cy }, 0, arrowColour (middle));

    // For W = 300 the text gets 182, from 50.5 to 232.5, which ends short of the down chevron
    // centred at 246.5.
    const auto textWidth = juce::jmax (juce::jmax (W - 100.0f, 0.0f) - 18.0f, 0.0f);
    const auto categoryFont = uiFont (9.0f, 2).withExtraKerningFactor (0.16f);
    const auto nameFont = uiFont (13.0f, 1);
    const auto category = getCategoryLabel();

    // The category, including a gap of 12 before the name, takes at most half the width, and the
    // name is cut to what remains. With 182 available, a category of 52 and a name of 80 leave 50,
    // so the pair starts at 50.5 + 25 = 75.5.
    const auto categoryWidth = juce::jmin (categoryFont.getStringWidthFloat (category) + 12.0f, textWidth / 2.0f);
    const auto nameWidth = juce::jmin (nameFont.getStringWidthFloat (nameText), textWidth - categoryWidth);
    const auto x = kTextStart + (textWidth - categoryWidth - nameWidth) / 2.0f;

    g.setColour (palette->accent);
    g.setFont (categoryFont);
    g.drawText (category, juce::Rectangle<float> (x, 0.5f, categoryWidth, H), juce::Justification::centredLeft, true);
    g.setColour (palette->text);
    g.setFont (nameFont);
    g.drawText (nameText, juce::Rectangle<float> (x + categoryWidth, 0.5f, nameWidth, H),
                juce::Justification::centredLeft, true);
}

void PresetPill::paintCompactLook (juce::Graphics& g, Zone zone)
{
    const auto W = (float) juce::jmax (getWidth() - 1, 0);
    const auto H = (float) juce::jmax (getHeight() - 1, 0);
    const auto categoryFont = uiFont (9.0f, 1).withExtraKerningFactor (0.08f);
    const auto nameFont = uiFont (13.0f, 1);
    const auto category = getCategoryLabel();

    // Nothing is clamped here, so long texts widen the group.
    const auto categoryWidth = categoryFont.getStringWidthFloat (category) + 10.0f;
    const auto nameWidth = nameFont.getStringWidthFloat (nameText);
    const auto groupWidth = categoryWidth + nameWidth;
    const auto cx = W / 2.0f + 0.5f;
    const auto x = cx - groupWidth / 2.0f;

    g.setColour (palette->textDim);
    g.setFont (categoryFont);
    g.drawText (category, juce::Rectangle<float> (x, 0.5f, categoryWidth, H), juce::Justification::centredLeft, false);
    g.setColour (zone == Zone::middle ? juce::Colours::white : palette->text);
    g.setFont (nameFont);
    g.drawText (nameText, juce::Rectangle<float> (x + categoryWidth, 0.5f, nameWidth, H),
                juce::Justification::centredLeft, false);

    const auto cy = H / 2.0f + 0.5f;
    // The chevrons follow the text: with cx = 150 and a group of 120 they sit at 64 and 236. The
    // zones that light them are still measured from the component's edges.
    drawChevron (g, { cx - groupWidth / 2.0f - kCompactChevronGap, cy }, -1,
                 zone == Zone::left ? palette->text : palette->textDim);
    drawChevron (g, { cx + groupWidth / 2.0f + kCompactChevronGap, cy }, +1,
                 zone == Zone::right ? palette->text : palette->textDim);
}
} // namespace tovu::family
