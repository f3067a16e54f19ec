// Saves pictures that tests render as PNG files in the build's test-artifacts folder, for a person to look at.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** Writes the image as a PNG file of that name into the artifacts folder (made if missing) and returns it. */
inline juce::File saveArtifact (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VAEL_TEST_ARTIFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

/** The component painted at the given scale, without a window. */
inline juce::Image snapshotAt (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace testing_support
