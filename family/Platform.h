// The operating-system services the kit needs: the per-user application-data folder, a monotonic
// high-resolution clock and the main display's user area, each replaceable by tests.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tovu::platform
{
/** The per-user application-data folder (%APPDATA% on Windows, $XDG_CONFIG_HOME or ~/.config on Linux). */
juce::File applicationDataFolder();

/** Milliseconds from a monotonic high-resolution counter (the performance counter on Windows). */
double millisecondCounter();

/** The user area of the first display marked as main, or nothing when no display is main. */
std::optional<juce::Rectangle<int>> mainDisplayUserArea();

using Clock = std::function<double()>;
using DisplayQuery = std::function<std::optional<juce::Rectangle<int>>()>;

/** Replace the clock or the display query; an empty function brings back the real one. */
void setClock (Clock clock);
void setDisplayQuery (DisplayQuery query);

/** Replace the application-data folder (tests: a temporary one, which on Windows no environment variable
    can give); a default-constructed file brings back the real one. */
void setApplicationDataFolder (juce::File folder);

/** Inside a host on Linux: X errors caused by the framework's own requests stay on its own connection, dropped
    as a standalone program drops them, instead of reaching the host's handler (GTK hosts exit on any X error,
    and the host may destroy the windows around the editor at any moment). Call it on the message thread
    before the editor's window exists; it does nothing elsewhere and may be called again. */
void keepWindowErrorsFromHost();
} // namespace tovu::platform
