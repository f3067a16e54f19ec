// A message box drawn inside its owner (the editor) over a veil, from the palette and the kit's fonts.
#include "InlineBox.h"

#include "Fonts.h"

namespace tovu::family
{
namespace
{
// Builds a modal card whose geometry is worked out in one place and drawn in another. Adding a
// field or a button, or resizing, runs layOut, which measures the texts, wraps the message and
// stores the rectangles; paint then draws from those stored results. Buttons and field are child
// components owned by the box, placed by the same pass. A click and a matching key press both end
// in exitModalState with the button's result, which the framework passes to the callback given
// when the box became modal.
constexpr int kTitleHeight = 22;
constexpr int kGap = 10;
constexpr int kFieldHeight = 28;
constexpr int kButtonHeight = 30;
constexpr int kButtonMinWidth = 84;
constexpr int kButtonSpacing = 8;
constexpr float kCardCorner = 6.0f;
constexpr float kVeilAlpha = 0.55f;

// Measuring and drawing share these three fonts, so the widths layOut and idealWidth compute fit
// what is painted. A font changed in only one of those places would clip or misplace text.
juce::Font titleFont() { return uiFont (16.0f, 2); }
juce::Font messageFont() { return uiFont (14.0f, 0); }
juce::Font buttonFont() { return uiFont (13.0f, 2); }

// An empty string means no icon: layOut then reserves no column for it and paint skips the circle.
juce::String iconGlyph (juce::MessageBoxIconType type)
{
    switch (type)
    {
        case juce::MessageBoxIconType::WarningIcon: return "!";
        case juce::MessageBoxIconType::QuestionIcon: return "?";
        case juce::MessageBoxIconType::InfoIcon: return "i";
        case juce::MessageBoxIconType::NoIcon: break;
    }
    return {};
}
} // namespace

// Carries its result and up to two keys, but does not listen for keys itself; the box asks it
// through answers.
struct InlineBox::BoxButton : public juce::Button
{
    BoxButton (const Palette& p, const juce::String& text, int r, const juce::KeyPress& k, const juce::KeyPress& other)
        : juce::Button (text), palette (p), result (r), key (k), otherKey (other)
    {
        // A click leaves the focus in the field or on the box, so Return and Escape keep reaching
        // InlineBox::keyPressed.
        setWantsKeyboardFocus (false);
        onClick = [this]
        {
            // The box is looked up at click time; a button outside a box does nothing.
            if (auto* box = findParentComponentOfClass<InlineBox>())
                box->exitModalState (result);
        };
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto r = getLocalBounds().toFloat().reduced (0.5f);
        const auto radius = palette.radiusFor (r.getHeight());
        g.setColour (down ? palette.control.darker (0.2f) : highlighted ? palette.controlHover.brighter (0.15f) : palette.control);
        g.fillRoundedRectangle (r, radius);
        // The button Return presses is outlined in the accent.
        const bool isDefault = answers (juce::KeyPress (juce::KeyPress::returnKey));
        g.setColour (isDefault || highlighted ? palette.accent.withAlpha (highlighted ? 0.95f : 0.7f) : palette.line.brighter (0.4f));
        g.drawRoundedRectangle (r, radius, 1.0f);
        g.setColour (palette.text);
        g.setFont (buttonFont());
        g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
    }

    // The validity checks matter because a button without keys holds default key presses, which
    // would equal another default one. Modifiers take part in the comparison, so Shift+Return is
    // not Return.
    bool answers (const juce::KeyPress& pressed) const
    {
        return (key.isValid() && key == pressed) || (otherKey.isValid() && otherKey == pressed);
    }

    // Text width rounded up plus 28 for padding, never under the minimum: a 70.5 px text gives 71
    // + 28 = 99, a 40 px text gives 68 and so 84.
    int idealWidth() const { return juce::jmax (kButtonMinWidth, (int) std::ceil (buttonFont().getStringWidthFloat (getButtonText())) + 28); }

    const Palette& palette;
    const int result;
    const juce::KeyPress key, otherKey;
};

// The palette pointer is dereferenced here and kept as a reference, so it must not be null and
// must outlive the box. The title also becomes the component's name.
InlineBox::InlineBox (const Palette* p, const juce::String& t, const juce::String& m, juce::MessageBoxIconType i)
    : juce::Component (t), palette (*p), title (t), message (m), icon (i)
{
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

// Defined here, where BoxButton is complete: the header only declares it, and destroying the
// vector of unique_ptrs needs the full type.
InlineBox::~InlineBox() = default;

void InlineBox::addTextEditor (const juce::String& name, const juce::String& initialText)
{
    jassert (field == nullptr);
    field = std::make_unique<juce::TextEditor> (name);
    // Font and text colour apply to text inserted afterwards, so both are set before setText
    // below.
    field->setFont (messageFont());
    field->setSelectAllWhenFocused (true);
    // Lets Return and Escape travel on from the field to the box's keyPressed; consumed here, they
    // could not press a button while the user types.
    field->setEscapeAndReturnKeysConsumed (false);
    field->setIndents (8, 6);
    field->setColour (juce::TextEditor::backgroundColourId, palette.background);
    field->setColour (juce::TextEditor::textColourId, palette.text);
    field->setColour (juce::TextEditor::highlightColourId, palette.accent.withAlpha (0.35f));
    field->setColour (juce::TextEditor::highlightedTextColourId, palette.text);
    field->setColour (juce::TextEditor::outlineColourId, palette.line.brighter (0.4f));
    field->setColour (juce::TextEditor::focusedOutlineColourId, palette.accent);
    field->setColour (juce::CaretComponent::caretColourId, palette.accent);
    field->setText (initialText, false);
    addAndMakeVisible (*field);
    layOut();
}

// The order of calls sets the order on screen and the order in which keys are matched. Each call
// lays the box out again, since a further button can widen the card.
void InlineBox::addButton (const juce::String& text, int result, const juce::KeyPress& key, const juce::KeyPress& otherKey)
{
    buttons.push_back (std::make_unique<BoxButton> (palette, text, result, key, otherKey));
    addAndMakeVisible (*buttons.back());
    layOut();
}

// Null when there is no field or its name differs.
juce::TextEditor* InlineBox::getTextEditor (const juce::String& name) const
{
    return field != nullptr && field->getName() == name ? field.get() : nullptr;
}

// With equal texts the button added first is returned; null when none matches.
juce::Button* InlineBox::getButton (const juce::String& text) const
{
    for (const auto& button : buttons)
        if (button->getButtonText() == text)
            return button.get();
    return nullptr;
}

// The first button, in the order added, that answers the key ends the modal state directly,
// without going through onClick. Returning false lets an unmatched key pass on.
bool InlineBox::keyPressed (const juce::KeyPress& key)
{
    for (const auto& button : buttons)
        if (button->answers (key))
        {
            exitModalState (button->result);
            return true;
        }
    return false;
}

void InlineBox::resized()
{
    layOut();
}

void InlineBox::layOut()
{
    // The floor of 200 keeps the text width positive before the box has a size: at width 0 with an
    // icon, 200 - 44 - 44 leaves 112 px.
    const int available = juce::jmax (200, getWidth() - 2 * kMargin);
    const int iconSpace = iconGlyph (icon).isNotEmpty() ? kIconSize + 14 : 0;
    // Starts one spacing below zero because n buttons have n - 1 gaps: two of 84 give -8 + 92 + 92
    // = 176.
    int buttonsWidth = -kButtonSpacing;
    for (const auto& button : buttons)
        buttonsWidth += button->idealWidth() + kButtonSpacing;

    const auto oneLine = juce::jmax (titleFont().getStringWidthFloat (title), messageFont().getStringWidthFloat (message));
    // The available width has the last word, even over the minimum: a box 400 wide gives a 356 px
    // card. In a wide box, a 500 px message with an icon asks for 500 + 44 + 44 = 588, is held to
    // 520 and wraps at 432.
    const int cardWidth = juce::jmin (available, juce::jlimit (kMinCardWidth, kMaxCardWidth,
                                                                 juce::jmax ((int) std::ceil (oneLine) + iconSpace + 2 * kMargin,
                                                                             buttonsWidth + 2 * kMargin)));
    const float textWidth = (float) (cardWidth - 2 * kMargin - iconSpace);

    juce::AttributedString text;
    // The message colour is stored in the layout, so a palette change shows in the message only
    // after the next layOut.
    text.append (message, messageFont(), palette.text.withAlpha (0.85f));
    text.setWordWrap (juce::AttributedString::byWord);
    messageLayout.createLayout (text, textWidth);
    const int messageHeight = (int) std::ceil (messageLayout.getHeight());

    const int fieldSpace = field != nullptr ? kGap + kFieldHeight : 0;
    // Depends on the wrapped message height, so it must follow createLayout. A 17 px message
    // without a field gives 22 + 22 + 5 + 17 + 22 + 30 + 22 = 140; a field adds 38.
    const int cardHeight = kMargin + kTitleHeight + kGap / 2 + messageHeight + fieldSpace + kMargin + kButtonHeight + kMargin;
    card = juce::Rectangle<int> (cardWidth, cardHeight).withCentre (getLocalBounds().getCentre());

    const float left = (float) (card.getX() + kMargin + iconSpace);
    // Raised by 4 so that circle and title share a centre line: -4 + 30 / 2 and 22 / 2 are both 11
    // below the margin.
    iconArea = { (float) (card.getX() + kMargin), (float) (card.getY() + kMargin - 4), (float) kIconSize, (float) kIconSize };
    titleArea = { left, (float) (card.getY() + kMargin), textWidth, (float) kTitleHeight };
    messageArea = { left, titleArea.getBottom() + kGap / 2, textWidth, (float) messageHeight };
    if (field != nullptr)
        field->setBounds (juce::roundToInt (left), juce::roundToInt (messageArea.getBottom()) + kGap, (int) textWidth, kFieldHeight);

    // Placed from the right edge in reverse, so the last button added ends up rightmost. With the
    // card's right edge at 520 and two 84 px buttons, the last starts at 414 and the first at 322.
    int x = card.getRight() - kMargin;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    {
        const int w = (*it)->idealWidth();
        x -= w;
        (*it)->setBounds (x, card.getBottom() - kMargin - kButtonHeight, w, kButtonHeight);
        x -= kButtonSpacing;
    }
}

// Draws what lies beneath the children; field and buttons paint themselves on top afterwards.
void InlineBox::paint (juce::Graphics& g)
{
    g.fillAll (palette.background.withAlpha (kVeilAlpha));

    const auto c = card.toFloat();
    g.setColour (palette.panel);
    g.fillRoundedRectangle (c, kCardCorner);
    g.setColour (palette.line.brighter (0.35f));
    // Half a pixel inwards, so the 1 px stroke falls on whole pixels inside the card.
    g.drawRoundedRectangle (c.reduced (0.5f), kCardCorner, 1.0f);

    const auto glyph = iconGlyph (icon);
    if (glyph.isNotEmpty())
    {
        const auto colour = icon == juce::MessageBoxIconType::WarningIcon ? palette.text : palette.accent;
        g.setColour (colour.withAlpha (0.14f));
        g.fillEllipse (iconArea);
        g.setColour (colour.withAlpha (0.7f));
        g.drawEllipse (iconArea.reduced (0.5f), 1.0f);
        g.setColour (colour);
        g.setFont (uiFont (16.0f, 3));
        g.drawText (glyph, iconArea, juce::Justification::centred, false);
    }

    g.setColour (palette.text);
    g.setFont (titleFont());
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);
    messageLayout.draw (g, messageArea);
}
} // namespace tovu::family
