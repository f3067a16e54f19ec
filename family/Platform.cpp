// The operating-system services of the kit, with the Windows calls where JUCE's substitutes differ.
#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>
#endif

#include "Platform.h"

namespace tovu::platform
{
namespace
{
// Each service first looks at a replacement held in a function-local static, then uses the Windows
// call where there is one, and otherwise JUCE. The setters write the same statics, so a
// replacement affects every later call in the process until an empty value is set.
Clock& clockOverride()
{
    static Clock clock;
    return clock;
}

DisplayQuery& displayOverride()
{
    static DisplayQuery query;
    return query;
}

juce::File& dataFolderOverride()
{
    static juce::File folder;
    return folder;
}

#if JUCE_WINDOWS
double performanceCounterMs()
{
    // The frequency is fixed while the system runs, so it is read once. At 10,000,000 ticks a
    // second this is 10,000, and 25,000 ticks give 2.5 ms.
    static const double ticksPerMs = []
    {
        LARGE_INTEGER frequency {};
        QueryPerformanceFrequency (&frequency);
        return static_cast<double> (frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now {};
    QueryPerformanceCounter (&now);
    return static_cast<double> (now.QuadPart) / ticksPerMs;
}
#endif
} // namespace

juce::File applicationDataFolder()
{
    if (const auto& folder = dataFolderOverride(); folder != juce::File())
        return folder;
   #if JUCE_WINDOWS
    wchar_t path[MAX_PATH] = {};
    // FALSE asks Windows not to create the folder; on failure the JUCE lookup below takes over.
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return juce::File (juce::String (path));
   #endif
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

double millisecondCounter()
{
    if (const auto& clock = clockOverride())
        return clock();
   #if JUCE_WINDOWS
    return performanceCounterMs();
   #else
    return juce::Time::getMillisecondCounterHiRes();
   #endif
}

std::optional<juce::Rectangle<int>> mainDisplayUserArea()
{
    // A replacement's empty result is returned as it is, so having no main display can be
    // simulated.
    if (const auto& query = displayOverride())
        return query();

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return display.userArea;

    return std::nullopt;
}

void setClock (Clock clock)
{
    clockOverride() = std::move (clock);
}

void setDisplayQuery (DisplayQuery query)
{
    displayOverride() = std::move (query);
}

void setApplicationDataFolder (juce::File folder)
{
    dataFolderOverride() = std::move (folder);
}
} // namespace tovu::platform
