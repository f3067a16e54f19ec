// Points HOME and XDG_CONFIG_HOME at a temporary folder for the rest of the test process, so that tests
// never read or write the user's own settings. Call it before the first settings file is opened.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testing_support
{
inline const juce::File& useTemporarySettingsHome()
{
    struct Home
    {
        Home()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vael-test-home", {}, false))
        {
            folder.createDirectory();
            setVariable ("HOME", folder);
            setVariable ("XDG_CONFIG_HOME", folder.getChildFile (".config"));
        }

        // Windows takes the application-data folder from the shell, not from the environment: there the
        // isolation is the test run's own Wine prefix, made afresh for every run.
        static void setVariable (const char* name, const juce::File& value)
        {
           #if JUCE_WINDOWS
            _putenv_s (name, value.getFullPathName().toRawUTF8());
           #else
            setenv (name, value.getFullPathName().toRawUTF8(), 1);
           #endif
        }

        ~Home() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static const Home home;
    return home.folder;
}
} // namespace testing_support
