// Before the standalone program starts, makes sure a graphical display can be opened.
// The framework's window code does not check this and crashes without one (as over a plain ssh login),
// so the program says what it needs in one line and ends with status 1 instead.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace
{
using OpenDisplay = void* (*) (const char*);
using CloseDisplay = int (*) (void*);

[[gnu::constructor]] void requireDisplay()
{
    // The framework loads the X library at run time too; without it, it reports the problem itself.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    const auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    void* display = open != nullptr ? open (nullptr) : nullptr;
    if (display == nullptr && open != nullptr)
    {
        const char* name = std::getenv ("DISPLAY");
        std::fprintf (stderr, "VELDORAN needs a graphical display, and %s\n",
                      name == nullptr || *name == 0 ? "none is set (DISPLAY is empty)" : "the one in DISPLAY could not be opened");
        std::_Exit (1);
    }
    if (display != nullptr && close != nullptr)
        close (display);
    dlclose (x11);
}
} // namespace
