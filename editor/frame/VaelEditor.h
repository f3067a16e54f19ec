// The plug-in window: the content, built first, shown scaled by the family's editor base.
#pragma once

#include "VaelContent.h"

#include "family/MenuLookAndFeel.h"
#include "family/ScaledEditor.h"

class VaelProcessor;

/** Holds the content, so that it exists before the scaled editor is built on it and outlives it. */
struct VaelContentHolder
{
    explicit VaelContentHolder (VaelProcessor& processor) : content (processor) {}
    VaelContent content;
};

class VaelEditor : private VaelContentHolder, public tovu::ScaledEditor
{
public:
    static constexpr double kMinScale = 0.6, kMaxScale = 1.6, kDefaultScale = 0.9;

    explicit VaelEditor (VaelProcessor& processor);
    ~VaelEditor() override;

    void resized() override;

    VaelContent& getContent() noexcept { return VaelContentHolder::content; }

    /** "VELDORAN", or "VELDORAN Pedal" in the Pedal edition: the name the zoom is kept under. */
    static juce::String editorName();

private:
    void updateSizeButton();
    VaelProcessor& vaelProcessor() const noexcept;

    // The look of every menu of the editor; its palette is the content's, which outlives it.
    tovu::family::MenuLookAndFeel menuLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaelEditor)
};
