// The help strip: the search for the control under the mouse, its layout and painting, and the "?" button.
#include "InfoStrip.h"

#include "Fonts.h"

namespace tovu
{
namespace
{
// Polls the mouse on a timer, finds the control under it and shows the help text stored on that
// control. The text travels as component properties: setHelp() writes them, findHelpTarget() looks
// for them, and showHelpOf() copies them into the strip. paint() works from those copies alone, so
// the control may be gone by the time the strip is drawn. The on/off switch lives in a settings
// object shared within the process, and a strip learns of a change, even one from its own button,
// through the change message.
constexpr auto kHelpName = "tovuHelpName";
constexpr auto kHelpDescription = "tovuHelpDescription";
constexpr auto kHint = "Point at any control to see what it does. Double-click a knob to reset it.";
constexpr auto kDefaultAccent = 0xff9b7fe8;
constexpr auto kDefaultOff = 0xffe8e8ec;
} // namespace

void setHelp (juce::Component& component, const juce::String& name, const juce::String& description)
{
    // A second call replaces the texts. The presence of the name property is what marks a help
    // target, so even an empty name stops the search at this component.
    auto& properties = component.getProperties();
    properties.set (kHelpName, name);
    properties.set (kHelpDescription, description);
}

// Descends one level at a time to the deepest component at the point, which is given in c's own
// coordinates. When no child matches, the component reached so far is the result, so this returns
// c itself at the least.
juce::Component* componentAtPoint (juce::Component& c, juce::Point<int> point)
{
    auto* current = &c;

    for (;;)
    {
        juce::Component* hit = nullptr;

        // Later children lie in front of earlier ones, so counting down finds the topmost first.
        for (int i = current->getNumChildComponents(); --i >= 0;)
        {
            auto* child = current->getChildComponent (i);

            if (! child->isVisible() || ! child->getBounds().contains (point))
                continue;

            bool interceptsSelf = false, interceptsChildren = false;
            child->getInterceptsMouseClicks (interceptsSelf, interceptsChildren);

            // The default hitTest() turns down a component that ignores clicks, so such a child is
            // matched by its bounds alone. That lets a display that takes no mouse input still
            // have help. Children that do take clicks can use hitTest() to exclude parts of their
            // bounds.
            if (! interceptsSelf || child->hitTest (point.x - child->getX(), point.y - child->getY()))
            {
                hit = child;
                break;
            }
        }

        if (hit == nullptr)
            return current;

        // Moves the point into the child's coordinates for the next round: (50, 20) over a child
        // at (40, 10) becomes (10, 10).
        point -= hit->getPosition();
        current = hit;
    }
}

juce::Component* findHelpTarget (juce::Component& root, juce::Point<int> pointInRoot)
{
    if (! root.getLocalBounds().contains (pointInRoot))
        return nullptr;

    // The nearest ancestor with help wins. The climb stops before the root, so help set on the
    // root itself is not shown.
    for (auto* c = componentAtPoint (root, pointInRoot); c != nullptr && c != &root; c = c->getParentComponent())
        if (c->getProperties().contains (kHelpName))
            return c;

    return nullptr;
}

InfoStrip::HelpButton::HelpButton() : juce::Button ("Info") {}

void InfoStrip::HelpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);

    // The colours are read from the parent at each paint, so changing them on the strip needs only
    // a repaint. The defaults serve a button placed elsewhere.
    const auto* strip = dynamic_cast<InfoStrip*> (getParentComponent());
    const auto accent = strip != nullptr ? strip->accentColour : juce::Colour (kDefaultAccent);
    const auto off = strip != nullptr ? strip->offColour : juce::Colour (kDefaultOff);

    g.setColour (getToggleState() ? accent.brighter (0.3f) : off.withAlpha (highlighted ? 0.9f : 0.6f));
    g.setFont (uiFont (13.0f, 2));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}

InfoStrip::InfoStrip (juce::Component& rootComponent)
    : root (&rootComponent), settings (detail::sharedInfoSettings())
{
    helpButton.setTitle ("Info");
    // The click changes only the shared setting. The button's toggle state follows in
    // changeListenerCallback(), which keeps it in step with changes made elsewhere too.
    helpButton.onClick = [this] { settings->setEnabled (! settings->isEnabled()); };
    helpButton.setToggleState (settings->isEnabled(), juce::dontSendNotification);
    setHelp (helpButton, "Info",
             "Shows what the control under the mouse does. Click to switch it off or on in every plugin that has it.");
    addAndMakeVisible (helpButton);
    settings->addChangeListener (this);

    // The strip itself lets clicks through, while its button still receives them.
    setInterceptsMouseClicks (false, true);
    startTimer (kPollIntervalMs);
}

InfoStrip::~InfoStrip()
{
    // Other strips may keep the settings alive after this one is gone, so the listener must be
    // removed before the pointer is released. The timer stops first as well, because its callback
    // reads the settings.
    settings->removeChangeListener (this);
    stopTimer();
    settings.reset();
}

void InfoStrip::resized()
{
    const auto w = getWidth(), h = getHeight();
    helpButton.setBounds (w < kButtonSize ? (w - kButtonSize) / 2 : 0, (h - kButtonSize) / 2, kButtonSize, kButtonSize);

    // Both steps take at most what is left, so x never passes w and the text width never goes
    // below 0. A strip no wider than the button gets an empty text area.
    const auto buttonPart = juce::jmin (w, kButtonSize);
    const auto x = buttonPart + juce::jmin (w - buttonPart, kTextGap);
    textArea = { x, 0, w - x, h };
}

juce::Component* InfoStrip::componentUnderMouse() const
{
    if (! root->isShowing())
        return nullptr;

    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    // Asking the desktop first rules out a mouse that is over another window or a popup covering
    // the root. The exact target is then searched for again below, because this lookup passes over
    // components that ignore clicks.
    auto* under = juce::Desktop::getInstance().findComponentAt (mouse.roundToInt());

    if (under == nullptr || (under != root && ! root->isParentOf (under)))
        return nullptr;

    return findHelpTarget (*root, root->getLocalPoint (nullptr, mouse).roundToInt());
}

void InfoStrip::timerCallback()
{
    showHelpOf (componentUnderMouse());
}

void InfoStrip::showHelpOf (juce::Component* target)
{
    // The button explains itself even while help is off.
    const auto nowActive = settings->isEnabled() || target == &helpButton;
    juce::String name, description;

    if (target != nullptr && nowActive)
    {
        name = target->getProperties()[kHelpName].toString();
        description = target->getProperties()[kHelpDescription].toString();
    }

    // The timer lands here on each poll, so without this test the strip would repaint constantly
    // while the mouse rests.
    if (name == shownName && description == shownDescription && nowActive == active)
        return;

    shownName = name;
    shownDescription = description;
    active = nowActive;
    repaint (textArea);
}

void InfoStrip::changeListenerCallback (juce::ChangeBroadcaster*)
{
    helpButton.setToggleState (settings->isEnabled(), juce::dontSendNotification);
    // Updates the text at once instead of at the next poll. The full repaint that follows is still
    // needed, since showHelpOf() may find no difference and otherwise repaints only the text area.
    timerCallback();
    repaint();
}

juce::TextLayout InfoStrip::buildHelpLayout (const juce::String& name, const juce::String& description, float width,
                                             float nameHeight, float descriptionHeight, juce::Colour nameColour,
                                             juce::Colour descriptionColour)
{
    juce::AttributedString text;
    text.setWordWrap (juce::AttributedString::byWord);
    text.setJustification (juce::Justification::centredLeft);
    text.append (name + "   ", labelFont (nameHeight), nameColour);
    text.append (description, uiFont (descriptionHeight), descriptionColour);

    juce::TextLayout layout;
    layout.createLayout (text, width);
    return layout;
}

void InfoStrip::paint (juce::Graphics& g)
{
    const auto lineStart = helpButton.getRight() + kTextGap;
    // The line begins past the button and its gap, leaving the button without a line above it.
    if (lineStart < getWidth())
    {
        g.setColour (lineColour);
        g.fillRect (lineStart, 0, getWidth() - lineStart, 1);
    }

    // Switched off, the strip shows just the line and its button. Switched on with no name to
    // show, it falls through to the hint.
    if (textArea.isEmpty() || ! active)
        return;

    const auto area = textArea.toFloat();

    if (shownName.isNotEmpty())
    {
        auto layout = buildHelpLayout (shownName, shownDescription, area.getWidth(), 11.0f, 12.5f,
                                       accentColour, textColour);
        // One smaller size is tried when the text wraps, and its result is used even if it still
        // takes several lines.
        if (layout.getNumLines() > 1)
            layout = buildHelpLayout (shownName, shownDescription, area.getWidth(), 10.0f, 11.5f,
                                      accentColour, textColour);

        // Centres the text vertically: a layout 18 high in an area of 30 starts 6 down. A taller
        // one is limited to the area and starts at its top.
        const auto height = juce::jmin (layout.getHeight(), area.getHeight());
        layout.draw (g, { area.getX(), area.getY() + (area.getHeight() - height) * 0.5f, area.getWidth(), height });
        return;
    }

    g.setColour (textColour.withAlpha ((juce::uint8) 0x8c));
    const auto hintFont = uiFont (12.0f);

    if (hintFont.getStringWidthFloat (kHint) <= area.getWidth())
    {
        g.setFont (hintFont);
        g.drawText (kHint, textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        g.setFont (uiFont (11.0f));
        // Allows up to two lines, and the minimum scale of 1.0 keeps the letters from being
        // squeezed horizontally.
        g.drawFittedText (kHint, textArea, juce::Justification::centredLeft, 2, 1.0f);
    }
}
} // namespace tovu
