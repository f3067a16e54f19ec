// Points the settings at a temporary folder for the rest of the test process, so that tests never read or
// write the user's own settings. Call it before the first settings file is opened.
#pragma once

#include "family/Platform.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testing_support
{
inline const juce::File& useTemporarySettingsHome()
{
    struct Home
    {
        // A name no other test process can pick at the same moment: parallel test processes would otherwise
        // share a folder, and the first to end would delete it under the others.
        Home()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vael-test-home-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
           #if JUCE_WINDOWS
            // Windows takes the application-data folder from the shell, not from the environment.
            tovu::platform::setApplicationDataFolder (folder.getChildFile ("AppData"));
           #else
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
           #endif
        }

        ~Home() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static const Home home;
    return home.folder;
}
} // namespace testing_support
