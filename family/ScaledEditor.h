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

    /** Lays the content out at the scale the width implies and stores it as the zoom. Overrides call this first. */
    void resized() override;

    /** Opens the size menu at the target, asynchronously. */
    void showSizeMenu (juce::Component& target);

    /** The menu showSizeMenu shows: fixed percentages within the limits, the current one ticked. */
    juce::PopupMenu createSizeMenu();

    /** The content's new design size; the stored zoom is applied to it again. */
    void setBaseSize (int width, int height);

    double getScale() const noexcept;

private:
    void applyDesignSize (int width, int height);

    juce::Component* content;
    juce::String editorName;
    double minScale;
    double maxScale;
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
