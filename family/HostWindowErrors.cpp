// Keeps the framework's X errors away from the host's error handler (Linux only).
// The X headers are wanted for the framework's window system class, so they come before any JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Platform.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xproto.h>
 #include <dlfcn.h>
#endif

namespace tovu::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using WireToError = Bool (*) (::Display*, XErrorEvent*, xError*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);

// Returning False tells Xlib the error is handled: the process-wide handler (the host's) is not called.
Bool dropError (::Display*, XErrorEvent*, xError*)
{
    return False;
}

SetWireToError setWireToError()
{
    // The framework loads libX11 at run time rather than linking it; take the same library, only if loaded.
    static const auto function = []
    {
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<SetWireToError> (dlsym (library, "XESetWireToError")) : nullptr;
    }();
    return function;
}
} // namespace
#endif

void keepWindowErrorsFromHost()
{
#if JUCE_LINUX || JUCE_BSD
    // A standalone program has the framework's own handler, which drops them already.
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // JUCE 7.0.5 installs no X error handler inside a plug-in, and its window code queries windows the host
    // owns (the focus chain, the parents of the editor's window) without trapping the errors. Xlib lets a
    // connection filter its own errors before they reach the process-wide handler: every error code of the
    // framework's connection is filtered here, whichever request raised it and whenever it arrives. The
    // framework's display is opened, and its shared-memory check (which traps errors by the handler) made,
    // before any window exists.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto setFilter = setWireToError();
    if (display == nullptr || setFilter == nullptr)
        return;

    for (int code = 1; code < 256; ++code)
        setFilter (display, code, dropError);
#endif
}
} // namespace tovu::platform
