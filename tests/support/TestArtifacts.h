// Saves a picture as a PNG in the tests' artifact folder (build/test-artifacts) for a person to look at.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_support
{
inline juce::File saveTestArtifact (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VAEL_TEST_ARTIFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace testing_support
