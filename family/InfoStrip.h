// The one-line help strip: shows the help of the control under the mouse, with the shared "?" switch.
#pragma once

#include "InfoSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tovu
{
/** Gives a component help: the strip shows the name and the description while the mouse is over it. */
void setHelp (juce::Component& component, const juce::String& name, const juce::String& description);

/** The deepest visible descendant under the point (in c's coordinates). Children that ignore the mouse
    are searched too, so labels and decorations still yield their help. */
juce::Component* componentAtPoint (juce::Component& c, juce::Point<int> point);

/** The nearest component with help at the point (in root's coordinates), searched upward from the
    deepest one there; root's own help never counts. */
juce::Component* findHelpTarget (juce::Component& root, juce::Point<int> pointInRoot);

class InfoStrip : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    /** Explains root's descendants; root is borrowed and outlives the strip. */
    explicit InfoStrip (juce::Component& root);
    ~InfoStrip() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the help of that component, or none for nullptr; the mouse poll calls this. */
    void showHelpOf (juce::Component* target);

    static juce::TextLayout buildHelpLayout (const juce::String& name, const juce::String& description, float width,
                                             float nameHeight, float descriptionHeight, juce::Colour nameColour,
                                             juce::Colour descriptionColour);

    class HelpButton : public juce::Button
    {
    public:
        HelpButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    juce::Colour accentColour { 0xff9b7fe8 };
    juce::Colour textColour { 0xff85878f };
    juce::Colour lineColour { 0xff2f3137 };
    juce::Colour offColour { 0xffe8e8ec };

    const juce::String& getShownName() const noexcept { return shownName; }
    const juce::String& getShownDescription() const noexcept { return shownDescription; }
    bool isActive() const noexcept { return active; }
    HelpButton& getHelpButton() noexcept { return helpButton; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }

private:
    static constexpr int kPollIntervalMs = 66;
    static constexpr int kButtonSize = 22;
    static constexpr int kTextGap = 12;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::Component* componentUnderMouse() const;

    juce::Component* root;
    std::shared_ptr<detail::InfoSettings> settings;
    HelpButton helpButton;
    juce::Rectangle<int> textArea;
    juce::String shownName, shownDescription;
    bool active = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoStrip)
};
} // namespace tovu
