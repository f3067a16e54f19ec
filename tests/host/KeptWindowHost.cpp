// A host whose plug-in window never gets smaller than the editor's first size, as Ardour's: it loads the built
// VST3 bundles, shows each editor in a real window, switches views and picks the smaller sizes with the mouse,
// and checks that the whole content stays visible and the stored zoom stays the one that shows.
// Usage: vael_kept_window_host <full edition .vst3> <Pedal edition .vst3> <folder for pictures>
#include "HostCheckSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The VST3 SDK headers set off these warnings, so they are silenced around the includes alone and
// stay on for the code below.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>

#include <iostream>
#include <list>
#include <map>
#include <set>

namespace
{
using namespace Steinberg;
using namespace host_check;

// Runs an external program and returns what it printed, or an empty string if it could not be
// started. The output is read before the wait, since a program that fills its pipe would otherwise
// block and never finish.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output;
}

// The product's design sizes and the scale the editor opens at, and its background colour.
constexpr int kFullWidth = 1300, kPedalWidth = 460, kDesignHeight = 830;
constexpr double kOpeningScale = 0.9;
// Compared as an exact ARGB value with each margin pixel in checkWholeView, so the smallest
// deviation in colour counts as wrong.
const juce::Colour kBackground { 0xff090b10 };
// The framework's resize corner at the editor's bottom right draws over whatever is there.
constexpr int kResizeCorner = 18;

// The plug-in's timers and X events, run from this program's message loop (a Linux VST3 host's duty).
class RunLoop : public Linux::IRunLoop
{
public:
    // The callbacks registered with JUCE capture this object, so they have to go before it does.
    // The timers need no such step, as each TimerCaller stops itself when the list is destroyed.
    ~RunLoop()
    {
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
    }

    // Several handlers may share one descriptor. JUCE gets a single callback per descriptor, which
    // passes the event on to each handler in the list.
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        auto& list = handlers[fd];
        // An empty list means that this descriptor has no callback yet. unregisterEventHandler
        // keeps that true by dropping the entry together with its callback when the last handler
        // leaves.
        if (list.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int descriptor)
            {
                for (auto* h : handlers[descriptor])
                    h->onFDIsSet (descriptor);
            });
        list.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // The plug-in names the handler but no descriptor, so each entry is searched. For example,
        // a handler registered on descriptors 5 and 7 leaves both, and a descriptor loses its
        // callback only if no other handler remains on it.
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            it->second.erase (std::remove (it->second.begin(), it->second.end(), handler), it->second.end());
            if (it->second.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                // erase returns the next entry. Stepping the erased iterator on would be
                // undefined, so the ++it belongs to the other branch alone.
                it = handlers.erase (it);
            }
            else
                ++it;
        }
        return kResultTrue;
    }

    // A null handler or an interval of zero or less is refused. The same handler may be registered
    // more than once and then has one entry for each registration.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds <= 0)
            return kInvalidArgument;
        timers.emplace_back (handler, (int) milliseconds);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        // Removes each entry of this handler, so one call ends its timers even if it was
        // registered twice. A handler that is not in the list is no error.
        timers.remove_if ([handler] (const TimerCaller& t) { return t.handler == handler; });
        return kResultTrue;
    }

    // The fixed count tells the plug-in that the object stays alive whatever it releases. The
    // lifetime belongs to KeptWindowFrame, which holds this object as a member.
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }
    tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }

private:
    struct TimerCaller : private juce::Timer
    {
        // The timer starts on construction, so an entry ticks as soon as emplace_back has built it
        // in the list.
        TimerCaller (Linux::ITimerHandler* h, int interval) : handler (h) { startTimer (interval); }
        ~TimerCaller() override { stopTimer(); }
        void timerCallback() override { handler->onTimer(); }
        Linux::ITimerHandler* handler;
    };

    std::map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> handlers;
    // A list builds each TimerCaller in place and never moves it. That matters because a running
    // juce::Timer cannot be copied or moved.
    std::list<TimerCaller> timers;
};

// The host's side of one editor: an embedding X window that takes any larger size the plug-in asks for but
// keeps at least the size the editor opened at, and answers each request later, from its own event loop,
// with the size it kept (as a GTK host's size allocation does).
class KeptWindowFrame : public juce::Component, public IPlugFrame
{
public:
    // Reads the view's size before it is attached and keeps it as the smallest size the window
    // will ever have. The frame is handed to the view before attach, so that the view can already
    // find its run loop and ask for a size while attaching.
    explicit KeptWindowFrame (IPlugView& pluginView) : view (pluginView)
    {
        ViewRect rect;
        view.getSize (&rect);
        first = { rect.getWidth(), rect.getHeight() };
        view.setFrame (this);
        setSize (first.x, first.y);
        addAndMakeVisible (embedded);
        embedded.setBounds (getLocalBounds());
    }

    ~KeptWindowFrame() override { detach(); }

    /** The view leaves while every window around it still exists; the embedding lets go of the plug-in's
        window first, so that it never touches that window once the plug-in has destroyed it. */
    void detach()
    {
        embedded.removeClient();
        // detach runs twice in a normal session, first from ~EditorSession and then from the
        // destructor here. The flag makes sure that removed() is called once, and not at all if
        // attaching failed.
        if (attached)
            view.removed();
        attached = false;
        view.setFrame (nullptr);
    }

    void attach()
    {
        // The view is given the X window of the embedding component as its parent, so the
        // surrounding window should be on the desktop first. EditorSession shows it and pumps
        // before calling this.
        attached = view.attached ((void*) embedded.getHostWindowID(), kPlatformTypeX11EmbedWindowID) == kResultOk;
        check (attached, "the view attaches to the host's window");
    }

    juce::Point<int> firstSize() const noexcept { return first; }

    // Each axis keeps the larger of the first size and the size asked for. With a first size of
    // 1170 x 747, a request for 414 x 747 keeps 1170 x 747, so the view hears 414 x 747 now and
    // 1170 x 747 a little later.
    tresult PLUGIN_API resizeView (IPlugView* incoming, ViewRect* asked) override
    {
        // A request from another view, or one without a size, is refused before anything is
        // changed.
        if (incoming != &view || asked == nullptr)
            return kInvalidArgument;

        // The request is acknowledged at once, as asked (Ardour does so); the window then keeps what it keeps.
        const juce::Point<int> kept { juce::jmax (first.x, asked->getWidth()), juce::jmax (first.y, asked->getHeight()) };
        view.onSize (asked);
        setSize (kept.x, kept.y);
        embedded.setBounds (getLocalBounds());
        embedded.updateEmbeddedBounds();
        // Runs from the message loop after this call has returned to the plug-in. The kept size is
        // captured by value, and the SafePointer turns null if the frame is destroyed before the
        // message arrives.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<KeptWindowFrame> (this), kept]
        {
            if (safeThis == nullptr)
                return;
            ViewRect rect { 0, 0, kept.x, kept.y };
            safeThis->view.onSize (&rect);
        });
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // A plug-in on Linux gets its run loop by asking the frame for this interface. Without it,
        // its timers and X events would not run.
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultTrue;
        }
        // The class also derives from juce::Component, so the cast is needed to give out the
        // address of the IPlugFrame part. A plain this would point to a different base.
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultTrue;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // Fixed for the same reason as in RunLoop: EditorSession owns the frame through a unique_ptr,
    // and a release by the plug-in must not delete it.
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

private:
    // Not owned. EditorSession releases the view after the frame has been destroyed, because
    // detach still calls it from the frame's destructor.
    IPlugView& view;
    RunLoop runLoop;
    // The first flag lets the embedded window take keyboard focus. The second keeps the plug-in's
    // window from resizing this component, so its size comes from the frame alone.
    juce::XEmbedComponent embedded { true, false };
    juce::Point<int> first;
    bool attached = false;
};

// A second edit controller on the instance's component, made through the bundle's own factory, so that this
// program owns the view and the frame around it.
class EditorSession
{
public:
    // Each step depends on the one before, and a failed one is counted and ends the constructor
    // early. The object is then only partly built: isOpen() returns false, and the destructor
    // tests each pointer before using it.
    EditorSession (juce::AudioPluginInstance& plugin, const juce::String& bundle)
    {
        struct ComponentOf : juce::ExtensionsVisitor
        {
            // Called back if the instance is a VST3 plug-in. Otherwise the component stays null,
            // and the check below reports it.
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);
        check (visitor.component != nullptr, "the instance's VST3 component");
        if (visitor.component == nullptr)
            return;

        // Builds the module's path from the bundle's own name: X.vst3 holds
        // Contents/x86_64-linux/X.so.
        const auto module = juce::File (bundle).getChildFile ("Contents/x86_64-linux")
                                .getChildFile (juce::File (bundle).getFileNameWithoutExtension() + ".so");
        // RTLD_NOLOAD returns a handle only if the module is already in memory. The controller
        // therefore comes from the same loaded copy as the instance's component, not from a second
        // one.
        auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
        check (handle != nullptr, "the bundle's module is loaded: " + module.getFullPathName());
        using GetFactory = IPluginFactory* (*)();
        auto getFactory = handle != nullptr ? (GetFactory) dlsym (handle, "GetPluginFactory") : nullptr;
        auto* factory = getFactory != nullptr ? getFactory() : nullptr;
        check (factory != nullptr, "the bundle's factory");
        if (factory == nullptr)
            return;

        TUID controllerId;
        // The component itself names the class of its controller, which the factory then creates.
        // The id therefore does not have to be written down here.
        visitor.component->getControllerClassId (controllerId);
        factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller);
        // The factory function hands over a reference, which is given back as soon as the
        // controller exists.
        factory->release();
        check (controller != nullptr, "an edit controller");
        if (controller == nullptr)
            return;
        controller->initialize (nullptr);

        visitor.component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        // Links the second controller to the running component, so that its editor works on this
        // instance. The link is made from the controller's side, and the destructor undoes it from
        // the same side.
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);

        view = controller->createView (Vst::ViewType::kEditor);
        check (view != nullptr, "the controller makes a view");
        if (view == nullptr)
            return;

        // The frame is built first because it reads the view's size, from which the window then
        // takes its own when the frame becomes its content.
        frame = std::make_unique<KeptWindowFrame> (*view);
        window = std::make_unique<juce::DocumentWindow> (context, juce::Colours::black, 0, false);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (frame.get(), true);
        window->setTopLeftPosition (40, 40);
        window->addToDesktop();
        window->setVisible (true);
        // Lets the window appear before the view is attached to it. The longer pump below gives
        // the editor time to attach, draw and settle its size.
        pump (500);
        frame->attach();
        pump (2500);
    }

    // Takes things down in the reverse order of their making: the view leaves its parent, the
    // frame and window go, then the view, the link and the controller. After a constructor that
    // stopped early, the parts that were never made are skipped.
    ~EditorSession()
    {
        if (frame != nullptr)
            frame->detach();
        pump (200);
        if (window != nullptr)
            window->clearContentComponent();
        // Has to come before view->release(), as the frame's destructor calls setFrame on the view
        // once more. The window has already dropped the frame as its content.
        frame.reset();
        window.reset();
        if (view != nullptr)
            view->release();
        if (controllerPoint != nullptr)
        {
            // The link is cut while both ends are still held, and only then are the two references
            // released.
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            // A VST3 object that was initialised must be terminated before its last reference
            // goes.
            controller->terminate();
            controller->release();
        }
        pump (300);
    }

    // True when the constructor got as far as making the view and the frame. The size, click and
    // grab methods use those without a test, so callers ask this first.
    bool isOpen() const noexcept { return frame != nullptr; }

    /** What the plug-in's editor says its size is: the editor's own bounds. */
    juce::Point<int> editorSize() const
    {
        ViewRect rect;
        view->getSize (&rect);
        return { rect.getWidth(), rect.getHeight() };
    }

    // The size the host kept, without the title bar. checkWholeView compares it with editorSize()
    // to see whether the plug-in followed the host's later answer.
    juce::Point<int> windowSize() const { return { frame->getWidth(), frame->getHeight() }; }
    juce::Point<int> firstSize() const { return frame->firstSize(); }

    /** A left click at a point of the editor area, with the real mouse. */
    void click (juce::Point<int> point)
    {
        // The external tool works in screen coordinates, so the point is converted from the
        // frame's own. The window must not be covered at that spot, because the click goes to
        // whatever lies under the pointer.
        const auto screen = frame->localPointToGlobal (point);
        run ({ "xdotool", "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
        pump (200);
        run ({ "xdotool", "click", "1" });
        // Long enough for the plug-in to react, ask for a new size and receive the delayed answer
        // from resizeView.
        pump (1500);
    }

    juce::Image grab (const juce::File& file) const
    {
        // With the old file gone, a failed grab gives an invalid image, which the caller tests,
        // instead of an outdated picture.
        file.deleteFile();
        const auto id = (juce::pointer_sized_int) window->getPeer()->getNativeHandle();
        run ({ "import", "-window", juce::String ((juce::int64) id), file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

private:
    // These four pointers each hold a counted VST3 reference that the destructor releases. A null
    // one means that the step was never reached or failed.
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    std::unique_ptr<KeptWindowFrame> frame;
    std::unique_ptr<juce::DocumentWindow> window;
};

// Opens the settings file anew on each call, so it reads what is on disk at that moment. A missing
// entry gives -1.0, which can never pass for a real zoom.
double storedZoom (const juce::String& editorName)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("tovuaudio/Window.settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (file, options);
    return settings.containsKey ("zoom." + editorName) ? settings.getDoubleValue ("zoom." + editorName) : -1.0;
}

// One view as the editor shows it in the kept window: its design width, where a design point lands.
struct ShownView
{
    int designWidth;
    juce::Point<int> window;

    // The tighter axis decides, so the whole design fits. A 1170 x 747 window gives 0.9 for the
    // full view on both axes. For the 460 wide pedal view the width would allow 2.54, but 747 /
    // 830 = 0.9 wins.
    double scale() const { return juce::jmin (window.x / (double) designWidth, window.y / (double) kDesignHeight); }
    // Centres the content across the window. The pedal view in a 1170 wide window is 414 wide and
    // starts at (1170 - 414) / 2 = 378. There is no such offset downwards, so the content starts
    // at the top.
    int left() const { return (window.x - juce::roundToInt (designWidth * scale())) / 2; }
    juce::Point<int> at (double x, double y) const
    {
        // For example, the pedal view button at (352, 784) in that window lands at 378 + 317 = 695
        // across and 706 down.
        return { left() + juce::roundToInt (x * scale()), juce::roundToInt (y * scale()) };
    }
    juce::Rectangle<int> area (double x, double y, double w, double h) const
    {
        // Both corners are rounded separately and the size follows from them, so areas that touch
        // in the design also touch on the screen.
        const auto a = at (x, y), b = at (x + w, y + h);
        return { a, b };
    }
};

// The whole content is visible at the opening scale: the editor took the kept size, everything beside the
// content is the background colour, and the footer's buttons (view and size) are drawn where they belong.
void checkWholeView (EditorSession& session, const ShownView& shown, const juce::Rectangle<int>& footerButton,
                     const juce::String& editorName, const juce::File& shot)
{
    // Holds only after the host's delayed second onSize has arrived, which is why the session
    // pumps after attaching and after each click.
    check (session.editorSize() == session.windowSize(),
           "the editor takes the kept size " + session.windowSize().toString() + ", got " + session.editorSize().toString());
    check (std::abs (shown.scale() - kOpeningScale) < 1e-9, "shown at 0.9, got " + juce::String (shown.scale()));
    // A wrong implementation would store the size picked in the menu or a scale worked out from
    // the kept width. Neither may replace the zoom that is really shown.
    const auto zoom = storedZoom (editorName);
    check (std::abs (zoom - kOpeningScale) < 1e-9, "the stored zoom stays 0.9, got " + juce::String (zoom));

    const auto image = session.grab (shot);
    check (image.isValid(), "a picture in " + shot.getFullPathName());
    if (! image.isValid())
        return;
    check (image.getWidth() == shown.window.x && image.getHeight() == shown.window.y,
           "the picture is the kept window, " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()));

    // In the pedal view within 1170 x 747 the content spans x from 378 to 792. That leaves 756
    // columns of margin, or 564408 pixels once the 18 x 18 corner is taken out. The full view
    // fills the window and has no margin to test.
    const auto content = shown.area (0, 0, shown.designWidth, kDesignHeight);
    // getBounds returns a copy, so cutting the strips off it leaves the image alone. What remains
    // is the 18 x 18 square at the bottom right.
    const auto corner = image.getBounds().removeFromBottom (kResizeCorner).removeFromRight (kResizeCorner);
    int marginPixels = 0, wrongMargin = 0;
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (content.contains (x, y))
                colours.insert (pixel.getARGB());
            else if (! corner.contains (x, y))
            {
                ++marginPixels;
                // The comparison adds 1 for each pixel that differs from the background and 0
                // otherwise.
                wrongMargin += pixel.getARGB() != kBackground.getARGB();
            }
        }
    check (wrongMargin == 0, juce::String (wrongMargin) + " of " + juce::String (marginPixels) + " margin pixels are not the background");
    check (colours.size() > 200, "the content is drawn (" + juce::String ((int) colours.size()) + " colours)");

    // Counts the light pixels inside the button's area. The background is far darker than 0.3, so
    // a button that is missing or drawn elsewhere leaves too few of them.
    int lit = 0;
    for (int y = footerButton.getY(); y < footerButton.getBottom(); ++y)
        for (int x = footerButton.getX(); x < footerButton.getRight(); ++x)
            lit += image.getPixelAt (x, y).getPerceivedBrightness() > 0.3f;
    check (lit > 30, "the label of the footer button at " + footerButton.toString() + " shows (" + juce::String (lit) + " light pixels)");
    std::cout << context << ": " << shot.getFileName() << " " << session.windowSize().toString() << ", content at "
              << content.toString() << ", zoom " << zoom << std::endl;
}

// The size menu opened with the SIZE button, and one of its items clicked; the menu is pictured once.
void chooseSize (EditorSession& session, juce::Point<int> sizeButton, const juce::String& item,
                 const juce::StringArray& items, const juce::File& menuShot)
{
    session.click (sizeButton);
    // The open menu is an X window of its own, found by its exact name. More than one match, or
    // none, counts as a failure, and with no match there is nothing to click.
    const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--name", "^menu$" }).trim());
    check (ids.size() == 1 && ids[0].isNotEmpty(), "one size menu opens (" + juce::String (ids.size()) + ")");
    if (ids.isEmpty() || ids[0].isEmpty())
        return;
    const auto geometry = juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", ids[0] }));
    std::map<juce::String, int> values;
    // Each line has the form NAME=number. A name that is missing from the output later reads as 0,
    // because the map creates it on lookup.
    for (const auto& line : geometry)
        values[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    // The picture is taken while the menu is still open, and later calls find the file and skip
    // it. main deletes the file at the start, so the picture comes from the current run.
    if (menuShot != juce::File() && ! menuShot.existsAsFile())
        run ({ "import", "-window", ids[0], menuShot.getFullPathName() });

    const auto index = items.indexOf (item);
    const auto x = values["X"] + values["WIDTH"] / 2;
    // Aims at the middle of the item's row, taking the rows as equally high. "85%" is at index 2
    // of 8, so the point lies at 2.5 / 8 = 0.3125 of the menu's height. The list must hold the
    // menu's entries completely and in order, or the click lands on another size.
    const auto y = values["Y"] + juce::roundToInt (values["HEIGHT"] * (index + 0.5) / items.size());
    run ({ "xdotool", "mousemove", "--sync", juce::String (x), juce::String (y) });
    // Gives the menu time to notice the pointer over the item before the button goes down.
    pump (300);
    run ({ "xdotool", "click", "1" });
    pump (1500);
}

// Design positions of the footer's buttons (view button, size button) in each view.
const juce::Rectangle<double> kFullViewButton { 1192, 784, 92, 24 }, kFullSizeButton { 1100, 784, 84, 24 };
const juce::Rectangle<double> kPedalViewButton { 352, 784, 92, 24 }, kPedalSizeButton { 260, 784, 84, 24 };
// This edition's size button ends at 360 + 84 = 444, the same right edge as the view button at 352
// + 92 in the pedal view above.
const juce::Rectangle<double> kPedalEditionSizeButton { 360, 784, 84, 24 };

juce::Rectangle<int> placed (const ShownView& shown, const juce::Rectangle<double>& r)
{
    return shown.area (r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

// Picks three sizes below the opening one. The host keeps its window each time, so the same view
// must still fill it at 0.9, and one ShownView serves for the clicks and checks of all three
// rounds. The button whose label is examined may be another than the one clicked.
void checkSmallerSizes (EditorSession& session, const ShownView& shown, const juce::Rectangle<double>& sizeButton,
                        const juce::Rectangle<double>& labelled, const juce::String& editorName,
                        const juce::File& artifacts, const juce::String& stem)
{
    // The whole menu in the order it is shown. chooseSize works out the click position from an
    // item's place in this list.
    const juce::StringArray items { "60%", "75%", "85%", "90%", "100%", "115%", "125%", "150%" };
    for (const auto* item : { "85%", "75%", "60%" })
    {
        // The size is added to the context so that failures name it. The copy puts the old text
        // back, or the next round would read ", 85%, 75%".
        const auto saved = context;
        context << ", " << item;
        chooseSize (session, placed (shown, sizeButton).getCentre(), item, items,
                    artifacts.getChildFile ("kept-window-size-menu.png"));
        // The percent sign is cut off for the file name, so "85%" ends in "-after-85.png".
        checkWholeView (session, shown, placed (shown, labelled), editorName,
                        artifacts.getChildFile (stem + "-after-" + juce::String (item).trimCharactersAtEnd ("%") + ".png"));
        context = saved;
    }
}

void checkEdition (const juce::String& bundle, const juce::String& product, bool pedalEdition, const juce::File& artifacts)
{
    context = product;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    check (types.size() == 1, "one plug-in in " + bundle);
    if (types.isEmpty())
        return;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    check (plugin != nullptr, "an instance: " + error);
    if (plugin == nullptr)
        return;
    plugin->prepareToPlay (48000.0, 512);
    const auto stem = juce::String (pedalEdition ? "kept-window-pedal-edition" : "kept-window-full-edition");

    {
        // The inner block closes this session before the second one opens on the same instance,
        // and before the plug-in is released.
        EditorSession session (*plugin, bundle);
        if (! session.isOpen())
            return;
        const auto first = session.firstSize();
        // At the opening scale of 0.9 the full edition should measure 1170 x 747 and the Pedal
        // edition 414 x 747.
        const auto expected = juce::Point<int> (juce::roundToInt ((pedalEdition ? kPedalWidth : kFullWidth) * kOpeningScale),
                                                juce::roundToInt (kDesignHeight * kOpeningScale));
        check (first == expected, "opens at " + expected.toString() + ", got " + first.toString());

        if (pedalEdition)
        {
            const ShownView pedal { kPedalWidth, session.windowSize() };
            checkSmallerSizes (session, pedal, kPedalEditionSizeButton, kPedalEditionSizeButton, product, artifacts, stem);
        }
        else
        {
            const ShownView full { kFullWidth, session.windowSize() };
            context = product + ", PEDAL clicked";
            session.click (placed (full, kFullViewButton).getCentre());
            // Built after the click from the size the window has now, which should still be the
            // full view's 1170 x 747. The pedal view then sits in the middle with margins on both
            // sides.
            const ShownView pedal { kPedalWidth, session.windowSize() };
            check (session.windowSize() == first, "the window kept its first size");
            checkWholeView (session, pedal, placed (pedal, kPedalViewButton), product, artifacts.getChildFile (stem + "-pedal-view.png"));
            context = product + ", pedal view";
            checkSmallerSizes (session, pedal, kPedalSizeButton, kPedalViewButton, product, artifacts, stem + "-pedal-view");

            context = product + ", FULL VIEW clicked";
            // The pedal view is still showing, so the button is looked up at its place there. From
            // the next line on, the full view's positions apply again.
            session.click (placed (pedal, kPedalViewButton).getCentre());
            checkWholeView (session, full, placed (full, kFullViewButton), product, artifacts.getChildFile (stem + "-full-view.png"));
            context = product + ", full view";
            checkSmallerSizes (session, full, kFullSizeButton, kFullViewButton, product, artifacts, stem + "-full-view");

            // Closed in the pedal view, so that the next opening starts at the pedal's own aspect.
            context = product + ", PEDAL clicked again";
            session.click (placed (full, kFullViewButton).getCentre());
        }
    }

    // Opened again (a reopened session): at the zoom that was showing, not at a scale the kept width implied.
    context = product + ", opened again";
    {
        EditorSession session (*plugin, bundle);
        if (session.isOpen())
        {
            // Both editions should come back at 414 x 747, the full one because it was closed in
            // the pedal view. A scale taken from the kept width of 1170 would be about 2.54
            // instead of 0.9.
            const auto expected = juce::Point<int> (juce::roundToInt (kPedalWidth * kOpeningScale), juce::roundToInt (kDesignHeight * kOpeningScale));
            check (session.firstSize() == expected, "opens at " + expected.toString() + ", got " + session.firstSize().toString());
        }
    }
    plugin->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: vael_kept_window_host <VELDORAN.vst3> <VELDORAN Pedal.vst3> <folder for pictures>" << std::endl;
        return 2;
    }
    // Brings up JUCE's message manager, on which the windows, the plug-in's timers and each pump
    // depend, so it stays alive until both editions are done.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File artifacts (juce::String::fromUTF8 (argv[3]));
    artifacts.createDirectory();
    artifacts.getChildFile ("kept-window-size-menu.png").deleteFile();

    checkEdition (juce::String::fromUTF8 (argv[1]), "VELDORAN", false, artifacts);
    checkEdition (juce::String::fromUTF8 (argv[2]), "VELDORAN Pedal", true, artifacts);

    std::cout << (failures == 0 ? "kept window host passed" : "kept window host FAILED") << " (" << failures << " failures)" << std::endl;
    // Gives 0 only when no check failed in either edition, so a script can rely on the exit code.
    return failures == 0 ? 0 : 1;
}
