// What the host programs share: failures counted under a context, and the message loop run for a while.
#pragma once

#include <juce_events/juce_events.h>

#include <iostream>

namespace host_check
{
inline int failures = 0;
inline juce::String context;

inline void check (bool ok, const juce::String& what)
{
    if (! ok)
    {
        ++failures;
        std::cerr << "FAIL [" << context << "] " << what << std::endl;
    }
}

inline void pump (int milliseconds = 100)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace host_check
