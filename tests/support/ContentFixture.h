// An editor content (or a whole editor) on a processor, with temporary settings and preset folders, a fixed
// clock and captured message boxes.
#pragma once

#include "ComponentEvents.h"
#include "GestureCounter.h"
#include "PresetFolder.h"
#include "SettingsHome.h"

#include "editor/frame/VaelEditor.h"
#include "family/Platform.h"

#include <gtest/gtest.h>

namespace testing_support
{
struct ShownBox
{
    juce::MessageBoxOptions options;
    std::function<void (int)> callback;
};

// Tests call makeContent() before the tick and content click helpers, which use the content
// pointer unchecked.
class ContentFixture : public PresetFolder
{
protected:
    double clockMs = 100000.0;
    std::unique_ptr<VaelContent> content;
    std::vector<ShownBox> boxes;

    void SetUp() override
    {
        useTemporarySettingsHome();
        PresetFolder::SetUp();
        // The clock reads clockMs through this fixture at each call, so it must be removed before
        // the fixture dies.
        tovu::platform::setClock ([this] { return clockMs; });
    }

    void TearDown() override
    {
        // The content refers to the processor, so it goes first, while the clock and the base
        // fixture's set-up are still in place.
        content.reset();
        tovu::platform::setClock ({});
        PresetFolder::TearDown();
    }

    VaelContent& makeContent()
    {
        // A second call destroys the earlier content, so references to it dangle; boxes already
        // captured stay in the list.
        content = std::make_unique<VaelContent> (*processor);
        captureBoxes (*content);
        return *content;
    }

    void captureBoxes (VaelContent& c)
    {
        // Nothing opens on screen. The callback is kept unanswered until a test calls it with the
        // result of its choice.
        c.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
        { boxes.push_back ({ options, std::move (callback) }); };
    }

    /** One tick of the status, a tick's time after the last. */
    bool tick (double ms = 33.0)
    {
        // Time moves before the refresh, so the first default tick runs at 100033 ms.
        clockMs += ms;
        return content->refreshStatus();
    }

    void clickContent (juce::Point<int> point)
    {
        content->mouseDown (mouseEventAt (*content, point.toFloat()));
    }

    void clickChild (juce::Component& child)
    {
        const auto centre = child.getLocalBounds().getCentre().toFloat();
        child.mouseDown (mouseEventAt (child, centre));
        child.mouseUp (mouseEventAt (child, centre));
    }

    float plain (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }

    void setSnapshot (const std::function<void (UiSnapshot&)>& change)
    {
        // The lock is held throughout the change, so the callback must not call anything that
        // takes snapshotBusy itself.
        const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
        change (processor->snapshotSlot);
    }
};
} // namespace testing_support
