// A processor and a temporary application-data folder for tests of the user's preset files.
#pragma once

#include "ProcessorFixture.h"
#include "SoundFileFolder.h"

#include "editor/frame/UserPresets.h"
#include "family/Platform.h"

#include <gtest/gtest.h>

namespace testing_support
{
// The temporary folder stands in for the application-data folder.
class PresetFolder : public SoundFileFolder
{
protected:
    // Another name for the inherited folder, not a copy, so both always refer to the same File
    // object.
    const juce::File& home = folder;
    std::unique_ptr<VaelProcessor> processor;

    void SetUp() override
    {
        SoundFileFolder::SetUp();
        // Redirect before the processor is constructed, so that whatever it looks up in the
        // application-data folder, even from its constructor, lands in the temporary one.
        tovu::platform::setApplicationDataFolder (home);
        processor = std::make_unique<VaelProcessor>();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the processor goes while its data folder is still in place, then
        // the redirection, then the base fixture.
        processor.reset();
        tovu::platform::setApplicationDataFolder ({});
        SoundFileFolder::TearDown();
    }

    juce::File presetsFolder() const { return VaelUI::userPresetsFolder(); }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (file.getFileName());
        // The directory scan promises no order, so sort for stable comparisons. The sort is
        // case-sensitive: "B" comes before "a".
        names.sort (false);
        return names;
    }

    juce::File writePresetText (const juce::String& fileName, const juce::String& text)
    {
        // Lets a test write a file before anything else has created the presets folder.
        presetsFolder().createDirectory();
        const auto file = presetsFolder().getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    // Values here run from 0 to 1, not in plain units; an unknown id throws from parameterOf.
    float normalised (const char* id) { return parameterOf (*processor, id).getValue(); }
    void setNormalised (const char* id, float value) { parameterOf (*processor, id).setValueNotifyingHost (value); }
    juce::String activePreset() { return VaelUI::currentUserPreset (*processor); }
};
} // namespace testing_support
