// The plug-in window: the content, built first, shown scaled by the family's editor base.
#include "VaelEditor.h"

#include "processor/Edition.h"
#include "processor/VaelProcessor.h"

// Connects the content to the scaled window around it. The constructor lends the content's palette
// to the menu look, routes the content's size-menu and base-size requests to the scaled editor,
// and sets the processor's editorOpen flag, which the destructor clears. After a resize or a new
// base size, the footer's size button is given the current scale.
juce::String VaelEditor::editorName()
{
    return vael::buildEdition() == vael::Edition::pedal ? "VELDORAN Pedal" : "VELDORAN";
}

VaelEditor::VaelEditor (VaelProcessor& processor)
    : VaelContentHolder (processor),
      tovu::ScaledEditor (processor, VaelContentHolder::content, editorName(), kMinScale, kMaxScale, kDefaultScale),
      menuLook (&VaelContentHolder::content.getPalette())
{
    setLookAndFeel (&menuLook);
    auto& content = getContent();
    setBackgroundColour (content.getPalette().background);
    content.onShowSizeMenu = [this] (juce::Component& target) { showSizeMenu (target); };
    content.onBaseSizeChange = [this] (int width, int height)
    {
        setBaseSize (width, height);
        updateSizeButton();
    };
    updateSizeButton();
    vaelProcessor().editorOpen.exchange (true);
}

VaelEditor::~VaelEditor()
{
    // The look is a member and goes before the Component base does, so the base must let go of it
    // first.
    setLookAndFeel (nullptr);
    vaelProcessor().editorOpen.exchange (false);
}

VaelProcessor& VaelEditor::vaelProcessor() const noexcept
{
    // The editor is only ever built on a VaelProcessor.
    return static_cast<VaelProcessor&> (processor);
}

void VaelEditor::resized()
{
    tovu::ScaledEditor::resized();
    updateSizeButton();
}

void VaelEditor::updateSizeButton()
{
    auto& sizeButton = getContent().getFooter().getSizeButton();
    // The scale is a factor: the default 0.9 shows as 90.
    sizeButton.percent = juce::roundToInt (getScale() * 100.0);
    sizeButton.repaint();
}
