// The editor base that shows a fixed-size content scaled to the window, with a stored zoom per editor name.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovu
{
class ScaledEditor : public juce::AudioProcessorEditor
{
public:
    /** The content is borrowed: the derived editor builds it first and destroys it after this base. */
    ScaledEditor (juce::AudioProcessor& owner, juce::Component& content, juce::String editorName,
                  double minScale, double maxScale, double defaultScale);
    ~ScaledEditor() override;

    /** The scale lowered until the content fits the main display, never below minScale. */
    double fitScaleToDisplay (double scale);

    /** Resizes the editor to the design size times the scale, limited to minScale..maxScale. */
    void setScale (double scale);

    /** Lays the content out at the fitted scale, centred, and stores that scale as the zoom. Overrides call
        this first. */
    void resized() override;

    /** Fills what the content leaves uncovered when the host's size has another aspect. */
    void paint (juce::Graphics& g) override;

    /** The colour of the uncovered margins (black at first). */
    void setBackgroundColour (juce::Colour colour);

    /** Opens the size menu at the target, asynchronously. */
    void showSizeMenu (juce::Component& target);

    /** The menu showSizeMenu shows: fixed percentages within the limits, and the default scale where no
        percentage equals it, the current one ticked. */
    juce::PopupMenu createSizeMenu();

    /** The content's new design size; the stored zoom is applied to it again. */
    void setBaseSize (int width, int height);

    /** The largest scale at which the whole content fits the editor's size: the scale shown and stored. */
    double getScale() const noexcept;

    /** Where the content is drawn in the editor: at the scale shown, centred on whole pixels. */
    juce::Rectangle<int> getContentArea() const noexcept;

private:
    void applyDesignSize (int width, int height);

    juce::Component* content;
    juce::String editorName;
    double minScale;
    double maxScale;
    double defaultScale;
    juce::Colour backgroundColour { juce::Colours::black };
    int baseWidth = 1;
    int baseHeight = 1;
    bool skipNextZoomSave = false;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};

/** The process's zoom store, Window.settings: created on first use, read once, never reloaded. */
juce::PropertiesFile& windowSettings();

/** The stored zoom of that editor name; the default when it is missing or not a finite number. */
double getZoom (const juce::String& editorName, double defaultValue);

/** Stores the zoom, unless it is already stored, and writes the file at once. */
void setZoom (const juce::String& editorName, double zoom);
} // namespace tovu
