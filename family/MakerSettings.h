// The maker's per-user properties files ("Window", "Settings"), shared by every plug-in of the maker.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace tovu::detail
{
/** The options every one of the maker's properties files is opened with. */
juce::PropertiesFile::Options makerSettingsOptions (const juce::String& applicationName);

/** <application data>/tovuaudio/<applicationName>.settings. JUCE's own default path differs per platform,
    so the path is built here and every file of ours lives under the application-data folder. */
juce::File makerSettingsFile (const juce::String& applicationName);

std::unique_ptr<juce::PropertiesFile> openMakerSettings (const juce::String& applicationName);

/** Writes the file now instead of after the save delay, creating its folder first. */
void saveMakerSettingsNow (juce::PropertiesFile& file);
} // namespace tovu::detail
