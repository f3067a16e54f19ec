// Renders a sheet of the kit's flat and shaded looks (knobs, buttons, bar slider, text box, menu) at scale
// 1 and 2 and saves it as a test artifact for a person to look at.
#include "family/FlatLookAndFeel.h"
#include "family/Fonts.h"
#include "family/ShadedLookAndFeel.h"

#include "Artifacts.h"

#include <gtest/gtest.h>

namespace
{
namespace colours = tovu::lookColours;

// Four knob cells need 30 + 4 * 130 = 550 of these 600 pixels. The positions further down are
// plain numbers, so a narrower column would push controls off the card without any error.
constexpr int kColumnWidth = 600;
constexpr int kSheetHeight = 640;
constexpr int kKnobCell = 130;
constexpr int kKnobSize = 100;
// The sheet's own page and card, a little darker than the kit's surfaces so that menus and editors stand out.
const juce::Colour kPage { 0xff121316 };
const juce::Colour kCard { 0xff1b1c21 };

// A popup menu as the look paints one: background, then each item in the look's ideal item size.
class MenuPicture : public juce::Component
{
public:
    // Filled by position in the constructor of LookColumn, so a field added or moved here shifts
    // the meaning of the values given there.
    struct Item
    {
        juce::String text;
        bool separator = false, active = true, highlighted = false, ticked = false, submenu = false;
        juce::String shortcut;
    };

    explicit MenuPicture (std::vector<Item> menuItems) : items (std::move (menuItems)) {}

    // Asks the current look for each item's height, so the result is right only once the component
    // has its look, its own or a parent's.
    int idealHeight()
    {
        int height = 2 * kBorder;
        for (const auto& item : items)
            height += itemHeight (item);
        return height;
    }

    void paint (juce::Graphics& g) override
    {
        auto& look = getLookAndFeel();
        look.drawPopupMenuBackground (g, getWidth(), getHeight());

        int y = kBorder;
        for (const auto& item : items)
        {
            const int h = itemHeight (item);
            // The two null pointers mean no icon and no text colour of the item's own, so the look
            // picks the text colour from the item's state.
            look.drawPopupMenuItem (g, { kBorder, y, getWidth() - 2 * kBorder, h }, item.separator, item.active,
                                    item.highlighted, item.ticked, item.submenu, item.text, item.shortcut, nullptr, nullptr);
            y += h;
        }
    }

private:
    static constexpr int kBorder = 2;

    // Both idealHeight() and paint() measure through this, so the height the column gives the menu
    // and the rows painted in it agree.
    int itemHeight (const Item& item)
    {
        int width = 0, height = 0;
        // A standard height of -1 sets no fixed row height and leaves it to the look. The width is
        // filled in too but not used, as rows span the component.
        getLookAndFeel().getIdealPopupMenuItemSize (item.text, item.separator, -1, width, height);
        return height;
    }

    std::vector<Item> items;
};

// One look's half of the sheet.
class LookColumn : public juce::Component
{
public:
    // The menu rows each show a different case: ticked, highlighted with a submenu, submenu alone,
    // separator, shortcut text, inactive, and a second ticked row.
    LookColumn (juce::String lookTitle, std::unique_ptr<juce::LookAndFeel> lookToUse, bool shadedLook)
        : title (std::move (lookTitle)), look (std::move (lookToUse)), shaded (shadedLook),
          menu ({ { "Show help strip", false, true, false, true },
                  { "Factory presets", false, true, true, false, true },
                  { "User presets", false, true, false, false, true },
                  { {}, true },
                  { "Undo", false, true, false, false, false, "Ctrl+Z" },
                  { "Revert to saved", false, false },
                  { "Snap to key", false, false, false, true } })
    {
        setSize (kColumnWidth, kSheetHeight);

        // Eight knobs in call order fill two rows of four; a ninth would start a third row at y =
        // 302, over the button captions.
        addKnob ("0", 0.0, 0.0, 1.0);
        addKnob ("0.5", 0.5, 0.0, 1.0).getProperties().set ("tovuSubText", "MIX");
        addKnob ("1", 1.0, 0.0, 1.0);
        addKnob ("BIPOLAR", -0.4, -1.0, 1.0).getProperties().set ("tovuBipolar", true);

        // The shaded knob reads neither an origin nor heat: there they show an arc colour and a glow.
        auto& origin = addKnob (shaded ? "ARC COLOUR" : "ORIGIN 0.7", 0.25, 0.0, 1.0);
        origin.getProperties().set ("tovuOrigin", 0.7);
        // A juce::var has no unsigned 32-bit type, and the opaque alpha byte takes the ARGB value
        // past the range of int, so int64 keeps it whole.
        origin.getProperties().set ("tovuArcColour", (juce::int64) juce::Colour (0xff6fd3c0).getARGB());
        auto& heat = addKnob (shaded ? "GLOW 0.6" : "HEAT", 0.85, 0.0, 1.0);
        heat.getProperties().set ("tovuHeat", true);
        heat.getProperties().set ("tovuGlow", 0.6);
        addKnob ("GLOW", 0.65, 0.0, 1.0).getProperties().set ("tovuGlow", 1.0);
        addKnob ("DISABLED", 0.6, 0.0, 1.0).setEnabled (false);

        addButton ("BYPASS", 0, 0, 96);
        addButton ("FREEZE", 0, 1, 96).setToggleState (true, juce::dontSendNotification);
        addButton ("CLIP", 0, 2, 96).getProperties().set ("tovuWarning", true);
        // The hover state is forced, as no mouse is over the sheet while it is rendered.
        addButton ("FREEZE", 0, 3, 96).setState (juce::Button::buttonOver);

        // One button for each state: "1" is plain, "2" toggled on and "3" hovered.
        for (int i = 0; i < 3; ++i)
        {
            auto& screen = addButton (juce::String (i + 1), 1, i, 40);
            screen.getProperties().set ("voiceStyle", "screen");
            screen.setToggleState (i == 1, juce::dontSendNotification);
            if (i == 2)
                screen.setState (juce::Button::buttonOver);
        }
        // SINE and SAW stay plain beside the toggled TRI and the hovered NOISE, so a toggled
        // segment is seen with a plain neighbour on both sides.
        for (int i = 0; i < 4; ++i)
        {
            auto& segment = addButton (juce::StringArray { "SINE", "TRI", "SAW", "NOISE" }[i], 2, i, 58);
            segment.getProperties().set ("voiceStyle", "segment");
            segment.setToggleState (i == 1, juce::dontSendNotification);
            if (i == 3)
                segment.setState (juce::Button::buttonOver);
        }

        for (auto* bar : { &barSlider, &textBoxSlider })
        {
            bar->setSliderStyle (juce::Slider::LinearBar);
            bar->setRange (0.0, 100.0, 0.1);
            bar->setTextValueSuffix (" %");
            bar->setTextBoxIsEditable (true);
            addAndMakeVisible (*bar);
        }
        // Set after the range: a slider starts with 0 to 10 and would clamp 42 to 10.
        barSlider.setValue (42.0, juce::dontSendNotification);
        textBoxSlider.setValue (61.5, juce::dontSendNotification);
        barSlider.setBounds (30, 470, 230, 28);
        textBoxSlider.setBounds (30, 540, 230, 28);

        addAndMakeVisible (menu);
        // Set last, so that every child (the sliders' text boxes too) is rebuilt in this look.
        setLookAndFeel (look.get());
        // Measured after the look is set; earlier, the menu would take its row heights from the
        // default look and the last rows could be cut off or leave a gap.
        menu.setBounds (320, 446, 250, menu.idealHeight());
    }

    ~LookColumn() override
    {
        for (auto* child : getChildren())
            child->setLookAndFeel (nullptr);
        // The component base is destroyed after the look member, so it has to let go of the look
        // here, while the look still exists.
        setLookAndFeel (nullptr);
    }

    // Works only because the constructor made the text box editable. The editor stays open, so one
    // call before rendering covers both scales.
    void openTextBox() { textBoxSlider.showTextBox(); }

    // Runs before the children paint, so the card and the segment strip lie behind the buttons and
    // knobs.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (kPage);
        const auto card = getLocalBounds().toFloat().reduced (12.0f);
        g.setColour (kCard);
        g.fillRoundedRectangle (card, 8.0f);
        g.setColour (colours::line);
        // The half pixel inset puts the one pixel stroke wholly on the card's outermost pixels;
        // centred on the edge it would blur over two.
        g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);

        g.setFont (tovu::labelFont (13.0f));
        g.setColour (colours::off);
        g.drawText (title, 30, 24, 300, 20, juce::Justification::centredLeft);

        g.setFont (tovu::labelFont (10.0f));
        g.setColour (colours::textGrey);
        for (const auto& [caption, area] : captions)
            g.drawText (caption, area, juce::Justification::centred);

        g.drawText ("BAR SLIDER", 30, 448, 230, 16, juce::Justification::centredLeft);
        g.drawText ("TEXT BOX, EDITING", 30, 518, 230, 16, juce::Justification::centredLeft);
        g.drawText ("PLAIN, TOGGLED, WARNING, HOVER", 30, 316, 420, 16,
                    juce::Justification::centredLeft);
        g.drawText (shaded ? "SCREEN AND SEGMENT BUTTONS" : "SCREEN AND SEGMENT BUTTONS (DRAWN FLAT)", 30, 378, 420, 16,
                    juce::Justification::centredLeft);
        g.drawText ("MENU", 320, 426, 230, 14, juce::Justification::centredLeft);

        if (! shaded)
            return;

        // The segment buttons sit in one recessed strip.
        const auto strip = segmentStrip.toFloat();
        g.setColour (colours::screenFace);
        g.fillRoundedRectangle (strip, 3.0f);
        g.setColour (colours::screenRim);
        g.drawRoundedRectangle (strip.reduced (0.5f), 3.0f, 1.0f);
    }

private:
    // Adds a knob in the next free cell and returns it, so that the caller can set properties on
    // it. The array owns the knob.
    juce::Slider& addKnob (const juce::String& caption, double value, double minimum, double maximum)
    {
        auto& knob = *knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        // The range comes before the value, or the bipolar knob's -0.4 would be clamped to 0 by
        // the slider's default range.
        knob.setRange (minimum, maximum);
        knob.setValue (value, juce::dontSendNotification);
        // A knob with a negative minimum shows its value, so -0.4 reads "-40%"; others show their
        // share of the range, so 0.25 in 0 to 1 reads "25%". Capturing by reference is sound
        // because the slider owns the function and keeps its address when the array grows.
        knob.textFromValueFunction = [&knob] (double v)
        {
            const double shown = knob.getMinimum() < 0.0 ? v : knob.valueToProportionOfLength (v);
            return juce::String (juce::roundToInt (100.0 * shown)) + "%";
        };
        const int index = knobs.size() - 1;
        const int x = 30 + (index % 4) * kKnobCell;
        const int y = 54 + (index / 4) * 124;
        // Centres the knob over its caption: both have their middle at x + 57.
        knob.setBounds (x + (kKnobCell - kKnobSize) / 2 - 8, y, kKnobSize, kKnobSize);
        captions.push_back ({ caption, { x - 8, y + kKnobSize + 2, kKnobCell, 14 } });
        addAndMakeVisible (knob);
        return knob;
    }

    // Row 0 has a line of its own; rows 1 and 2 share the line at y = 398, the first ending at x =
    // 166 and the second starting at 200.
    juce::TextButton& addButton (const juce::String& text, int row, int index, int width)
    {
        auto& button = *buttons.add (new juce::TextButton (text));
        const int y = row == 0 ? 336 : 398;
        // Row 2 steps by 58, the width its callers pass, so the segments touch. Rows 0 and 1 leave
        // gaps of 12 and 8.
        const int x = row == 0 ? 30 + index * 108 : row == 1 ? 30 + index * 48 : 200 + index * 58;
        button.setBounds (x, y, width, row == 0 ? 28 : 26);
        // Grows with each segment to the box around them all: four segments give 232 by 26 at
        // (200, 398), which paint() fills as the strip.
        if (row == 2)
            segmentStrip = segmentStrip.isEmpty() ? button.getBounds() : segmentStrip.getUnion (button.getBounds());
        addAndMakeVisible (button);
        return button;
    }

    juce::String title;
    // Declared before the controls, so that it is destroyed after them.
    std::unique_ptr<juce::LookAndFeel> look;
    bool shaded;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::TextButton> buttons;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    juce::Rectangle<int> segmentStrip;
    juce::Slider barSlider, textBoxSlider;
    MenuPicture menu;
};

// Puts the two columns side by side with the same layout, so a pixel in the left half has its
// counterpart exactly half the width to the right.
class LookSheet : public juce::Component
{
public:
    LookSheet()
    {
        setSize (2 * kColumnWidth, kSheetHeight);
        addAndMakeVisible (flat);
        addAndMakeVisible (shaded);
        flat.setTopLeftPosition (0, 0);
        shaded.setTopLeftPosition (kColumnWidth, 0);
    }

    LookColumn flat { "FLAT LOOK", std::make_unique<tovu::FlatLookAndFeel>(), false };
    LookColumn shaded { "SHADED LOOK", std::make_unique<tovu::ShadedLookAndFeel>(), true };
};
} // namespace

TEST (LookAndFeelScreenshot, RendersBothLooksAtScaleOneAndTwo)
{
    LookSheet sheet;
    sheet.flat.openTextBox();
    sheet.shaded.openTextBox();

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt ((float) sheet.getWidth() * scale));

        // The two halves differ: the shaded knobs, screen and segment buttons and menu are its own.
        const int half = image.getWidth() / 2;
        int differing = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < half; x += 2)
                differing += image.getPixelAt (x, y) != image.getPixelAt (x + half, y) ? 1 : 0;
        EXPECT_GT (differing, 2000);

        testing_support::saveArtifact (image, "family-looks@" + juce::String ((int) scale) + "x.png");
    }
}
