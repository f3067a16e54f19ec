// The kit's operating-system services with their real calls (the shell folder and performance counter on
// Windows), not the replacements the other tests install.
#include "family/Platform.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Platform, ApplicationDataIsTheUsersApplicationDataFolder)
{
    const auto folder = tovu::platform::applicationDataFolder();
    EXPECT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName())) << folder.getFullPathName();
    EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

TEST (Platform, TheCounterNeverGoesBackAndCountsMilliseconds)
{
    tovu::platform::setClock ({});
    double previous = tovu::platform::millisecondCounter();
    for (int i = 0; i < 10000; ++i)
    {
        const double now = tovu::platform::millisecondCounter();
        ASSERT_GE (now, previous);
        previous = now;
    }

    // Loose bounds: they catch a counter in ticks or seconds, not a slow machine.
    const double start = tovu::platform::millisecondCounter();
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const double elapsedMs = tovu::platform::millisecondCounter() - start;
    EXPECT_GT (elapsedMs, 20.0);
    EXPECT_LT (elapsedMs, 5000.0);
}
