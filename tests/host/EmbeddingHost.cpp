// A host of our own that embeds the editors of the built VST3 bundles the way GTK hosts on Linux do, and that
// treats every X error as fatal, as those hosts do. Each cycle opens a view in a top-level window of the host,
// gives it focus, then tears it down in one of the orders a host may use when its window is closed.
// Usage: vael_embedding_host <cycles per edition> <bundle.vst3>...
// The cycles of an edition are shared out among the orders.
// Runs under a window manager (with-window-manager.sh), which frames and unframes the host's windows.
#define INIT_CLASS_IID
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// The handler is process-wide, so the display is kept to tell an error on the host's own
// connection from one on a connection the plug-in opened.
struct XErrorRecord
{
    Display* display;
    int code, request;
    unsigned long resource;
};

// Grows over the whole run and is never cleared. main notes its size before each order and reads
// from that index on, so an order's errors are the tail of the list.
std::vector<XErrorRecord> xErrors;
int failures = 0;

// Takes the place of Xlib's default handler, which would end the process. Xlib reads errors
// asynchronously, so one may turn up well after the call that caused it, and the handler must send
// no X requests itself. Xlib ignores the return value.
int recordXError (Display* display, XErrorEvent* event)
{
    xErrors.push_back ({ display, event->error_code, event->request_code, event->resourceid });
    return 0;
}

void fail (const std::string& what)
{
    ++failures;
    std::fprintf (stderr, "FAIL %s\n", what.c_str());
}

// Reference counting is not under test: every object here lives as long as the host.
#define VAEL_STATIC_REFS                                     \
    uint32 PLUGIN_API addRef() override { return 1; }        \
    uint32 PLUGIN_API release() override { return 1; }

struct HostApplication final : public Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Embedding host";
        // Widens each character to the 16-bit type and stops once the terminating zero is written,
        // here at i = 14. The limit of 128 is the size of String128.
        for (int i = 0; i < 128; ++i)
            if ((name[i] = static_cast<Vst::TChar> (text[i])) == 0)
                break;
        return kResultTrue;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // The pointer is cleared first so that a caller that ignores the result does not read an
        // unset one.
        return kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid))
        {
            *obj = this;
            return kResultTrue;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    VAEL_STATIC_REFS
};

// The host's run loop: the plug-in's file descriptors are polled on the host's (this) thread.
struct RunLoop final : public Linux::IRunLoop
{
    // A multimap, because one handler may be registered for several descriptors.
    std::multimap<Linux::IEventHandler*, int> handlers;

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace (handler, fd);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // Erasing by key drops every descriptor of that handler at once.
        handlers.erase (handler);
        return kResultTrue;
    }

    // Timers are refused, so this loop wakes plug-in code through its descriptors alone.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    VAEL_STATIC_REFS

    void runFor (Display* hostDisplay, int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        for (;;)
        {
            // XPending sends what the host has buffered and reads what has arrived. Events Xlib
            // has already queued would not wake poll, so they are drained first. They are thrown
            // away: a MapNotify must be awaited with waitForMap before the loop runs. Reading here
            // also brings the host's pending errors to recordXError.
            while (XPending (hostDisplay) > 0)
            {
                XEvent event;
                XNextEvent (hostDisplay, &event);
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return;

            // Built anew on each pass, because a handler may register or unregister descriptors
            // while it runs.
            std::vector<pollfd> fds;
            std::vector<Linux::IEventHandler*> owners;
            for (auto& [handler, fd] : handlers)
            {
                fds.push_back ({ fd, POLLIN, 0 });
                owners.push_back (handler);
            }
            // The host's connection comes last and has no entry in owners, so the indices of the
            // two lists match and the loop below never reaches it. It is there to end the wait;
            // the next pass drains it.
            fds.push_back ({ ConnectionNumber (hostDisplay), POLLIN, 0 });
            // Waits at most 10 ms: with 150 ms left it waits 10, with 4 left it waits 4. A timeout
            // and an interrupted poll both go back to the top, where the deadline is checked.
            if (poll (fds.data(), fds.size(), static_cast<int> (std::min<long long> (left, 10))) <= 0)
                continue;

            // Handlers may unregister themselves while they run: call them from the copy.
            for (size_t i = 0; i < owners.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    owners[i]->onFDIsSet (fds[i].fd);
        }
    }
};

// What a view sees of the host: a way to ask for a new size and, through queryInterface, the run
// loop. Both fields are set before the view gets the frame.
struct Frame final : public IPlugFrame
{
    RunLoop* runLoop = nullptr;
    std::function<void (int, int)> onResize;

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        // The host's windows are resized first and the view is told within the same call, so it
        // knows its new size before resizeView returns.
        if (onResize)
            onResize (size->getWidth(), size->getHeight());
        view->onSize (size);
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // A VST3 view on Linux finds the run loop by asking its frame for this interface. It is a
        // separate object, so the frame hands out that pointer and not itself.
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = runLoop;
            return kResultTrue;
        }
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
        {
            *obj = this;
            return kResultTrue;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    VAEL_STATIC_REFS
};

// XEMBED messages as a GTK socket sends them to the window it embeds.
enum XEmbedMessage : long { embeddedNotify = 0, windowActivate = 1, windowDeactivate = 2, focusIn = 4, focusOut = 5 };

// With an empty event mask the X server delivers the event to the client that created the window,
// which is how it reaches the plug-in's connection. The call only buffers the request, so the
// caller must flush or sync. Fields not set here stay zero.
void sendXEmbed (Display* display, Window to, XEmbedMessage message, long detail = 0, long data1 = 0)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    XSendEvent (display, to, False, NoEventMask, &event);
}

// The window must have StructureNotifyMask selected before it is mapped, or the event is never
// sent and this gives up after five seconds. A check that finds nothing flushes the output buffer,
// so a map request made just before needs no flush. Other events stay queued.
bool waitForMap (Display* display, Window window)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (std::chrono::steady_clock::now() < end)
    {
        XEvent event;
        if (XCheckTypedWindowEvent (display, window, MapNotify, &event))
            return true;
        pollfd fd { ConnectionNumber (display), POLLIN, 0 };
        poll (&fd, 1, 10);
    }
    return false;
}

// runCycle's switch carries out the steps and nameOf gives the text for the report. A new value
// needs a case in both and a place in main's list.
enum class Order { destroyFirst, removeFirst, unmapFirst, focusOutPending, reparentFirst };
const char* nameOf (Order order)
{
    switch (order)
    {
        case Order::destroyFirst:    return "window destroyed, then view removed";
        case Order::removeFirst:     return "view removed, then window destroyed";
        case Order::unmapFirst:      return "window unmapped, then view removed";
        case Order::focusOutPending: return "focus-out pending as the window dies";
        case Order::reparentFirst:   return "socket reparented away, then window destroyed";
    }
    return "";
}

// Filled by loadPlugin stage by stage. One instance serves every cycle of its bundle; main
// terminates and releases it.
struct Plugin
{
    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
};

// Goes from binary to factory to audio module to edit controller, then links the two. The first
// stage that fails is reported through fail and ends the loading.
bool loadPlugin (const std::filesystem::path& bundle, HostApplication& host, Plugin& plugin)
{
    // For a bundle "Name.vst3" this gives Name.vst3/Contents/x86_64-linux/Name.so.
    const auto binary = bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a cycle. RTLD_LOCAL
    // keeps one bundle's symbols from being used to resolve those of the next, as several are
    // loaded into this process.
    plugin.module = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin.module == nullptr)
    {
        fail ("dlopen " + binary.string() + ": " + dlerror());
        return false;
    }

    using ModuleEntry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*)();
    auto entry = reinterpret_cast<ModuleEntry> (dlsym (plugin.module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (plugin.module, "GetPluginFactory"));
    // The order of the tests matters: ModuleEntry gets the library handle and must succeed before
    // the factory is asked for.
    if (entry == nullptr || getFactory == nullptr || ! entry (plugin.module) || (plugin.factory = getFactory()) == nullptr)
    {
        fail ("entry points of " + binary.string());
        return false;
    }

    // A factory can list other classes too, such as the controller, so the category picks out the
    // audio module.
    for (int32 i = 0; i < plugin.factory->countClasses(); ++i)
    {
        PClassInfo info;
        plugin.factory->getClassInfo (i, &info);
        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            plugin.factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&plugin.component));
    }
    if (plugin.component == nullptr || plugin.component->initialize (&host) != kResultOk)
    {
        fail ("audio module of " + binary.string());
        return false;
    }

    TUID controllerId;
    if (plugin.component->getControllerClassId (controllerId) != kResultTrue
        || plugin.factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&plugin.controller)) != kResultOk
        || plugin.controller->initialize (&host) != kResultOk)
    {
        fail ("edit controller of " + binary.string());
        return false;
    }

    // Component and controller are separate objects that send each other messages over these
    // points. The host has to link them, in both directions, before it asks for a view.
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    plugin.component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
    plugin.controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
    if (componentPoint == nullptr || controllerPoint == nullptr)
    {
        fail ("connection points of " + binary.string());
        return false;
    }
    controllerPoint->connect (componentPoint);
    componentPoint->connect (controllerPoint);
    return true;
}

// Finds the editor's window by looking inside the socket, as the view interface does not give it
// out. Xlib lists children from bottom to top, so the last is the topmost. Returns 0 when there is
// none; the list belongs to the caller and is freed here.
Window childOf (Display* display, Window parent)
{
    Window root = 0, up = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) && count > 0)
        found = children[count - 1];
    if (children != nullptr)
        XFree (children);
    return found;
}

// One open-and-close of the editor; returns false when the view could not be opened.
bool runCycle (Display* display, Plugin& plugin, RunLoop& runLoop, Window bystander, Order order)
{
    const auto screen = DefaultScreen (display);
    const auto root = RootWindow (display, screen);

    // The host's plug-in window, and the socket inside it that the editor is attached to.
    const Window window = XCreateSimpleWindow (display, root, 100, 100, 400, 300, 0, 0, BlackPixel (display, screen));
    // Selected before the window is mapped, as waitForMap depends on it.
    XSelectInput (display, window, StructureNotifyMask | FocusChangeMask);
    XStoreName (display, window, "VELDORAN in the embedding host");
    const Window socket = XCreateSimpleWindow (display, window, 0, 0, 400, 300, 0, 0, BlackPixel (display, screen));
    XMapWindow (display, socket);
    XMapWindow (display, window);
    if (! waitForMap (display, window))
    {
        fail ("the host's window was not mapped");
        return false;
    }

    auto* view = plugin.controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        fail ("no X11 editor view");
        return false;
    }

    Frame frame;
    frame.runLoop = &runLoop;
    frame.onResize = [&] (int w, int h)
    {
        XResizeWindow (display, window, static_cast<unsigned> (w), static_cast<unsigned> (h));
        XResizeWindow (display, socket, static_cast<unsigned> (w), static_cast<unsigned> (h));
    };
    view->setFrame (&frame);
    // The windows start at 400 x 300 and take the view's own size before it is attached, so the
    // editor opens in a socket that already fits.
    if (ViewRect size; view->getSize (&size) == kResultTrue)
        frame.onResize (size.getWidth(), size.getHeight());
    // The window id itself travels in the pointer argument, not the address of a variable holding
    // it.
    if (view->attached (reinterpret_cast<void*> (socket), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        fail ("attached");
        view->release();
        return false;
    }
    // Gives the editor time to handle its first events before its window is looked up.
    runLoop.runFor (display, 150);

    const Window editor = childOf (display, socket);
    if (editor == 0)
        fail ("the editor made no window inside the socket");

    // Focus as a GTK socket gives it: the host's window takes X focus, the embedded window is told.
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    if (editor != 0)
    {
        sendXEmbed (display, editor, embeddedNotify, 0, static_cast<long> (socket));
        sendXEmbed (display, editor, windowActivate);
        sendXEmbed (display, editor, focusIn, 1);
    }
    XFlush (display);
    runLoop.runFor (display, 100);

    // Windows of other clients move while the host closes ours: the editor hears of them through the root.
    // After each step of the host the editor's connection is served, as the host's run loop would.
    int bystanderStep = 0;
    // The sync makes the server carry out the host's last step before any plug-in code runs. The
    // bystander then alternates between x = 20 and x = 10, because moving it to where it already
    // is would cause no event.
    const auto settle = [&] (int milliseconds)
    {
        XSync (display, False);
        XMoveWindow (display, bystander, 10 + (++bystanderStep % 2) * 10, 10);
        XFlush (display);
        runLoop.runFor (display, milliseconds);
    };

    switch (order)
    {
        case Order::destroyFirst:
            // Takes the socket and the editor's window inside it along, so the view is removed
            // when its window no longer exists.
            XDestroyWindow (display, window);
            settle (50);
            view->removed();
            break;

        case Order::removeFirst:
            // The reverse case: the view closes while its parent windows still exist.
            view->removed();
            settle (20);
            XDestroyWindow (display, window);
            break;

        case Order::unmapFirst:
            // An unmapped window still exists, so its id stays valid while the view is removed.
            XUnmapWindow (display, window);
            settle (50);
            view->removed();
            XDestroyWindow (display, window);
            break;

        case Order::focusOutPending:
            // The messages and the destruction go out with no wait between them, so the editor may
            // read the focus change when its window is already gone.
            if (editor != 0)
            {
                sendXEmbed (display, editor, focusOut);
                sendXEmbed (display, editor, windowDeactivate);
            }
            XDestroyWindow (display, window);
            settle (50);
            view->removed();
            break;

        case Order::reparentFirst:
            // Once moved under the bystander, the socket is no longer a child of the host's window
            // and survives its destruction, so it needs a destroy call of its own. The wait before
            // that lets the editor notice its new ancestors.
            XReparentWindow (display, socket, bystander, 0, 0);
            settle (50);
            XDestroyWindow (display, window);
            XDestroyWindow (display, socket);
            settle (50);
            view->removed();
            break;
    }

    // Also sends any destroy request still buffered and collects late errors while they still
    // count for this order.
    settle (50);
    // The frame is local to this call, so the view must let go of it before the function returns.
    view->setFrame (nullptr);
    view->release();
    runLoop.runFor (display, 20);
    return true;
}
} // namespace

// Exits with 2 for wrong arguments or no display, 1 when anything was reported through fail,
// otherwise 0. A bundle that does not load counts as a failure, but the next ones still run.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <cycles per edition> <bundle.vst3>...\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 2;
    }
    // Set before any bundle is loaded. It also receives errors from connections the plug-in opens
    // through the same Xlib, as long as nothing installs another handler.
    XSetErrorHandler (recordXError);

    // Another client's top-level window, moved during the teardowns and used as a foreign parent.
    const auto screen = DefaultScreen (display);
    const Window bystander = XCreateSimpleWindow (display, RootWindow (display, screen), 10, 10, 200, 100, 0, 0,
                                                  WhitePixel (display, screen));
    XSelectInput (display, bystander, StructureNotifyMask);
    XMapWindow (display, bystander);
    waitForMap (display, bystander);

    // Declared outside the loop over bundles because plug-ins hold plain pointers to both, and
    // their reference counts keep nothing alive.
    HostApplication host;
    RunLoop runLoop;
    const Order orders[] = { Order::destroyFirst, Order::removeFirst, Order::unmapFirst, Order::focusOutPending,
                             Order::reparentFirst };
    // Integer division with a minimum of one: 12 gives 2 cycles for each of the five orders, 10 in
    // all; 3 gives 0, raised to 1, so 5 in all.
    const int cycles = std::max (1, std::atoi (argv[1]) / static_cast<int> (std::size (orders)));

    for (int b = 2; b < argc; ++b)
    {
        const std::filesystem::path bundle (argv[b]);
        Plugin plugin;
        if (! loadPlugin (bundle, host, plugin))
            continue;

        for (auto order : orders)
        {
            const auto errorsBefore = xErrors.size();
            int opened = 0;
            for (int cycle = 0; cycle < cycles; ++cycle)
                opened += runCycle (display, plugin, runLoop, bystander, order) ? 1 : 0;

            const auto errors = xErrors.size() - errorsBefore;
            std::printf ("%s, %s: %d of %d cycles, %zu X errors\n", bundle.filename().c_str(), nameOf (order),
                         opened, cycles, errors);
            // Prints the first five errors of this order at most; the count above covers them all.
            for (auto i = errorsBefore; i < xErrors.size() && i < errorsBefore + 5; ++i)
                std::printf ("    error %d on request %d, resource 0x%lx, %s connection\n", xErrors[i].code,
                             xErrors[i].request, xErrors[i].resource, xErrors[i].display == display ? "the host's" : "the plug-in's");
            // A view that could not be opened fails the order even without an X error.
            if (errors > 0 || opened < cycles)
                fail (bundle.filename().string() + ": " + nameOf (order));
        }

        // Both halves are terminated before either is released, since they are still connected to
        // each other.
        plugin.controller->terminate();
        plugin.component->terminate();
        plugin.controller->release();
        plugin.component->release();
        runLoop.runFor (display, 50);
    }

    XCloseDisplay (display);
    std::printf ("%s\n", failures == 0 ? "no X error reached the host" : "X errors reached the host");
    return failures == 0 ? 0 : 1;
}
