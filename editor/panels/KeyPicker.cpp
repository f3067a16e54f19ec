// The key picker card: layout, choices written as gestures, and its paint.
#include "KeyPicker.h"

#include "ScaleTable.h"
#include "editor/controls/Drawing.h"
#include "family/Fonts.h"
#include "processor/Parameters.h"

namespace VaelUI
{
namespace
{
// Dims the area behind a card of twelve root cells and ten options, and writes what is clicked to
// the key parameters. The card rectangle set by resized is the origin for rootCellBounds and
// optionBounds, which the hit tests, the hover and the paint share, so a part answers where it is
// drawn. A click on a root writes at once and leaves the card open, while an option goes through
// choose, which writes and then asks the owner to close. The highlights follow the picker's own
// copies of root, scale and AUTO, taken at construction and updated by clicks.
constexpr int kCardWidth = 464;
constexpr int kCardHeight = 250;
constexpr int kEdgeMargin = 8;
constexpr int kGapAboveAnchor = 8;
constexpr int kPadding = 16;
// Comes to 216, so two option columns fill the 432 between the paddings, just as twelve cells of
// 36 do.
constexpr int kColumnWidth = (kCardWidth - 2 * kPadding) / 2;
constexpr int kCellWidth = 36;
constexpr int kCellHeight = 34;
constexpr int kCellTop = 40;
constexpr int kScaleLabelTop = 78;
// Four rows of 26 end at 196, which leaves 12 before the last row at 208. That row ends at 234,
// one padding above the card's lower edge.
constexpr int kScaleRowsTop = 92;
constexpr int kOptionHeight = 26;
constexpr int kLastRowTop = 208;
constexpr float kCellCorner = 6.0f;

const char* const kAllNotesText = "All notes: whatever you play rings";
const char* const kAutoText = "AUTO: find it by listening";
} // namespace

// Root and scale are clamped, not refused: a root of 14 becomes 11, so there is always a cell to
// highlight.
KeyPicker::KeyPicker (juce::AudioProcessorValueTreeState& parameterState, juce::Rectangle<int> anchorArea, int root,
                      int scale, bool autoOn)
    : state (parameterState),
      anchor (anchorArea),
      chosenRoot (juce::jlimit (0, 11, root)),
      chosenScale (juce::jlimit (0, ScaleTable::kNumScales - 1, scale)),
      chosenAuto (autoOn)
{
    const auto attach = [this] (const char* id) -> std::unique_ptr<BoundParameter>
    {
        // An ID that the state does not have gives null here instead of a binding.
        if (state.getParameter (id) == nullptr)
            return nullptr;
        return std::make_unique<BoundParameter> (state, id, [this] { repaint (card); });
    };
    keyRoot = attach ("keyRoot");
    keyScale = attach ("keyScale");
    keyAuto = attach ("keyAuto");
    picksFor = attach ("picksFor");
    // These three must exist, since mouseUp and choose write through them without asking. Only
    // picksFor may be missing.
    jassert (keyRoot != nullptr && keyScale != nullptr && keyAuto != nullptr);

    // Needed for keyPressed to receive Escape.
    setWantsKeyboardFocus (true);
}

KeyPicker::~KeyPicker() = default;

// The cells touch, so a click between two drawn boxes still lands on a root. The visible gap comes
// from paintRootCells, which fills only 32 of the 36 pixels.
juce::Rectangle<int> KeyPicker::rootCellBounds (int pitchClass) const
{
    return { card.getX() + kPadding + kCellWidth * pitchClass, card.getY() + kCellTop, kCellWidth, kCellHeight };
}

juce::Rectangle<int> KeyPicker::optionBounds (int option) const
{
    const int left = card.getX() + kPadding;
    if (option == kAllNotesOption)
        return { left, card.getY() + kLastRowTop, kColumnWidth, kOptionHeight };
    if (option == kAutoOption)
        return { left + kColumnWidth, card.getY() + kLastRowTop, kColumnWidth, kOptionHeight };
    // The scales run down the left column first: option 6 gives row 5, which is the right column
    // and its second line, 118 below the card's top.
    const int row = option - 1;
    return { left + kColumnWidth * (row / 4), card.getY() + kScaleRowsTop + kOptionHeight * (row % 4), kColumnWidth,
             kOptionHeight };
}

void KeyPicker::resized()
{
    // jlimit needs an upper bound that is not below the lower one. In a parent 400 wide the plain
    // sum gives -72, which the jmax lifts to 8.
    const int rightmost = juce::jmax (kEdgeMargin, getWidth() - kCardWidth - kEdgeMargin);
    const int x = juce::jlimit (kEdgeMargin, rightmost, anchor.getCentreX() - kCardWidth / 2);
    // Without room above the anchor the card stops at the top margin and may cover the anchor: an
    // anchor at y 200 would put it at -58, so it goes to 8.
    const int y = juce::jmax (anchor.getY() - kCardHeight - kGapAboveAnchor, kEdgeMargin);
    card = { x, y, kCardWidth, kCardHeight };
}

//==============================================================================
juce::Rectangle<int> KeyPicker::hoverTargetAt (juce::Point<int> point) const
{
    // What is returned has to be the very rectangle the paint hands to hovered.is, which compares
    // whole rectangles. An empty one means that nothing is hovered.
    for (int pc = 0; pc < 12; ++pc)
        if (rootCellBounds (pc).contains (point))
            return rootCellBounds (pc);
    for (int option = kAllNotesOption; option <= kAutoOption; ++option)
        if (optionBounds (option).contains (point))
            return optionBounds (option);
    return {};
}

// The card covers the whole content, which is not drawn again for a move of the mouse across it.
void KeyPicker::mouseMove (const juce::MouseEvent& event) { hovered.moveTo (*this, hoverTargetAt (event.getPosition())); }

void KeyPicker::mouseExit (const juce::MouseEvent&) { hovered.moveTo (*this, {}); }

void KeyPicker::write (BoundParameter& parameter, int plainValue)
{
    // The binding takes normalised values, so a plain one, such as root 7, is converted first.
    parameter.setNormalisedAsGesture (parameter.normalisedFor ((float) plainValue));
}

void KeyPicker::mouseUp (const juce::MouseEvent& event)
{
    const auto p = event.getPosition();
    // Closing this way writes nothing, but a root clicked earlier stays written. A click inside
    // the card that meets neither a cell nor an option does nothing.
    if (! card.contains (p))
    {
        if (onClose)
            onClose();
        return;
    }

    for (int pc = 0; pc < 12; ++pc)
        if (rootCellBounds (pc).contains (p))
        {
            // A root sounds at once; the card stays open for the scale.
            chosenRoot = pc;
            // From here on paintRootCells marks the root even under "All notes" or AUTO, so that
            // the click can be seen.
            rootClicked = true;
            write (*keyRoot, pc);
            repaint (card);
            return;
        }

    for (int option = kAllNotesOption; option <= kAutoOption; ++option)
        if (optionBounds (option).contains (p))
        {
            choose (option);
            return;
        }
}

void KeyPicker::choose (int option)
{
    if (option == kAutoOption)
    {
        // Only the switch changes: root, scale and picks keep their values.
        write (*keyAuto, 1);
        chosenAuto = true;
    }
    else
    {
        // Picks belong to one scale: they survive only when the scale stays.
        if (option != chosenScale)
            resetPicks();
        // "All notes" has no root, so keyRoot is left alone. With a scale the root is written even
        // if it was not clicked, so that the key set is the one the card shows.
        if (option != kAllNotesOption)
            write (*keyRoot, chosenRoot);
        // Options 0 to 8 are the values of keyScale themselves, so nothing is mapped.
        write (*keyScale, option);
        write (*keyAuto, 0);
        chosenScale = option;
        chosenAuto = false;
    }

    if (onClose)
        onClose();
}

void KeyPicker::resetPicks()
{
    if (picksFor != nullptr)
        write (*picksFor, 0);
}

bool KeyPicker::keyPressed (const juce::KeyPress& key)
{
    // Escape together with Shift, Ctrl or Alt is not taken: false lets the key travel on to the
    // parent components.
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown()
        && ! modifiers.isAltDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

//==============================================================================
void KeyPicker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x59));

    const auto c = card.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    // The shadow reaches 3 beyond the card at either side and 9 below it, and starts 3 lower than
    // its top.
    g.fillRoundedRectangle (c.getX() - 3.0f, c.getY() + 3.0f, c.getWidth() + 6.0f, c.getHeight() + 6.0f, 16.0f);
    drawPanel (g, c, kCellCorner);

    const juce::Rectangle<int> titleLine { card.getX() + kPadding, card.getY() + kPadding, card.getWidth() - 2 * kPadding,
                                           16 };
    g.setFont (tovu::uiFont (10.0f, 2).withExtraKerningFactor (0.2f));
    g.setColour (Colours::text.withAlpha ((juce::uint8) 0xc7));
    g.drawText ("KEY", titleLine, juce::Justification::centredLeft, false);
    g.setFont (tovu::uiFont (10.0f));
    g.setColour (Colours::textDim);
    g.drawText ("pick a note, then a scale", titleLine, juce::Justification::centredRight, true);

    paintRootCells (g);

    g.setFont (tovu::uiFont (9.0f, 2).withExtraKerningFactor (0.2f));
    g.setColour (Colours::textDim);
    g.drawText ("SCALE", card.getX() + kPadding, card.getY() + kScaleLabelTop, 100, 14, juce::Justification::centredLeft,
                false);

    const auto& names = VaelParameters::scaleNames();
    // Starts at 1 because option 0 has its own row and text below. While AUTO is on no scale is
    // marked, although chosenScale keeps its value.
    for (int scale = 1; scale < ScaleTable::kNumScales; ++scale)
        paintOption (g, scale, names[scale], ! chosenAuto && chosenScale == scale);
    paintOption (g, kAllNotesOption, kAllNotesText, ! chosenAuto && chosenScale == 0);
    paintOption (g, kAutoOption, kAutoText, chosenAuto);
}

void KeyPicker::paintRootCells (juce::Graphics& g) const
{
    const auto& names = VaelParameters::noteNames();
    const bool keyIsChosen = (chosenScale != 0 && ! chosenAuto) || rootClicked;
    g.setFont (tovu::uiFont (12.0f, 2));

    for (int pc = 0; pc < 12; ++pc)
    {
        const auto cell = rootCellBounds (pc);
        const auto x = (float) cell.getX();
        const auto y = (float) cell.getY();
        const bool selected = keyIsChosen && pc == chosenRoot;
        const bool underMouse = hovered.is (cell);
        const auto noteColour = pitchClassColour (pc);

        g.setColour (selected ? noteColour.withAlpha ((juce::uint8) 0x38) : (underMouse ? Colours::cellHover : Colours::cell));
        g.fillRoundedRectangle (x + 2.0f, y + 2.0f, 32.0f, 30.0f, kCellCorner);
        g.setColour (selected ? noteColour.withAlpha ((juce::uint8) 0xcc)
                              : Colours::cellLine.brighter (underMouse ? 0.4f : 0.15f));
        // A one-pixel stroke centred on these half pixels covers 2 to 3 and 33 to 34, so the
        // outline stays within the filled box.
        g.drawRoundedRectangle (x + 2.5f, y + 2.5f, 31.0f, 29.0f, kCellCorner, 1.0f);

        g.setColour (selected ? Colours::white : Colours::text.withAlpha ((juce::uint8) 0xd9));
        g.drawText (names[pc], cell, juce::Justification::centred, true);
    }
}

void KeyPicker::paintOption (juce::Graphics& g, int option, const juce::String& text, bool selected) const
{
    const auto area = optionBounds (option);
    const bool underMouse = hovered.is (area);

    if (selected || underMouse)
    {
        g.setColour (selected ? Colours::selection.withAlpha ((juce::uint8) 0x24) : Colours::cellHover);
        g.fillRoundedRectangle (area.toFloat().reduced (2.0f), kCellCorner);
    }

    g.setFont (tovu::uiFont (11.5f, selected ? 2 : 0));
    g.setColour (selected ? Colours::selection : (underMouse ? Colours::text : Colours::text.withAlpha ((juce::uint8) 0xcc)));
    g.drawText (text, area.reduced (10, 0), juce::Justification::centredLeft, true);
}
} // namespace VaelUI
