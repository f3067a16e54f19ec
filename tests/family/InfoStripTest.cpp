// The help strip: the search for a control's help, what the strip shows, and the shared on/off switch.
#include "family/InfoStrip.h"
#include "family/MakerSettings.h"

#include "SettingsHome.h"

#include <gtest/gtest.h>

namespace
{
// Tests the help strip at three levels: the search for the component under a point, the text and
// layout of a strip, and the on/off switch kept in a settings file. A strip gets its switch from a
// settings object shared within the process, while other processes meet it through the file alone,
// which the tests imitate with a second settings object. Each test starts without the file, which
// reads as on. Change messages and timers need the message loop, so tests that wait for either
// must run it before they look.
juce::File settingsFile()
{
    return tovu::detail::makerSettingsFile ("Settings");
}

// Change broadcasts arrive asynchronously and timers fire from the message loop, so neither
// happens in a test until this runs.
void runMessageLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// A component that takes clicks only where its hit test says so.
struct HolePunched : juce::Component
{
    bool hitTest (int, int) override { return false; }
};

class InfoStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing_support::useTemporarySettingsHome();
        // Removes what an earlier test may have written, so that each one starts with the switch
        // on.
        settingsFile().deleteFile();

        root.setSize (400, 300);
        tovu::setHelp (root, "Root", "never shown");

        panel.setBounds (10, 10, 200, 200);
        tovu::setHelp (panel, "Panel", "Holds things.");
        root.addAndMakeVisible (panel);

        // Gets no help text on purpose: a point here that misses the label has to fall back to the
        // panel's help. In root coordinates it covers 20 to 120 both ways.
        inner.setBounds (10, 10, 100, 100);
        panel.addAndMakeVisible (inner);

        label.setBounds (0, 0, 50, 20);
        // JUCE's own getComponentAt would pass over such a component, so the help search cannot
        // rely on it.
        label.setInterceptsMouseClicks (false, false);
        tovu::setHelp (label, "Label", "Says what the knob is.");
        inner.addAndMakeVisible (label);

        below.setBounds (250, 10, 100, 100);
        tovu::setHelp (below, "Below", "Under the hidden one.");
        root.addAndMakeVisible (below);

        // Same bounds as the one before and added later, so it lies in front; addChildComponent
        // leaves it invisible.
        hidden.setBounds (250, 10, 100, 100);
        tovu::setHelp (hidden, "Hidden", "not visible");
        root.addChildComponent (hidden);

        punched.setBounds (250, 150, 100, 100);
        tovu::setHelp (punched, "Punched", "hit test refuses");
        root.addAndMakeVisible (punched);
    }

    static juce::String helpAt (juce::Component& r, int x, int y)
    {
        // The point is relative to r. A null result becomes "none", which no component here uses
        // as its help name.
        auto* target = tovu::findHelpTarget (r, { x, y });
        return target != nullptr ? target->getProperties()["tovuHelpName"].toString() : juce::String ("none");
    }

    juce::Component root, panel, inner, label, hidden, below;
    HolePunched punched;
};
} // namespace

TEST_F (InfoStripTest, SetHelpStoresTheTwoProperties)
{
    juce::Component knob;
    tovu::setHelp (knob, "Mix", "first");
    // The second call must replace the first text, not add to it.
    tovu::setHelp (knob, "Mix", "Dry against wet.");
    EXPECT_EQ (knob.getProperties()["tovuHelpName"].toString(), "Mix");
    EXPECT_EQ (knob.getProperties()["tovuHelpDescription"].toString(), "Dry against wet.");
}

TEST_F (InfoStripTest, HelpIsFoundThroughChildrenWithoutHelpAndSkipsInvisibleOnes)
{
    // The label covers 20 to 70 across and 20 to 40 down in root coordinates: panel at 10 plus
    // inner at 10.
    EXPECT_EQ (helpAt (root, 25, 25), "Label") << "a label that ignores the mouse still gives its help";
    EXPECT_EQ (helpAt (root, 80, 80), "Panel") << "a child without help gives its parent's";
    EXPECT_EQ (helpAt (root, 300, 50), "Below") << "the invisible component in front is skipped";
    EXPECT_EQ (helpAt (root, 300, 200), "none") << "a child whose hit test refuses is not entered";
    EXPECT_EQ (helpAt (root, 390, 290), "none") << "the root's own help is never shown";
    EXPECT_EQ (helpAt (root, 500, 20), "none") << "outside the root";
    EXPECT_EQ (tovu::componentAtPoint (root, { 25, 25 }), &label);
}

TEST_F (InfoStripTest, ShowsTheTargetsHelpOrTheHintAndOnlyTheButtonWhileOff)
{
    tovu::InfoStrip strip (root);
    strip.setSize (600, 28);

    strip.showHelpOf (&label);
    EXPECT_EQ (strip.getShownName(), "Label");
    EXPECT_EQ (strip.getShownDescription(), "Says what the knob is.");

    // No target stands for a mouse over nothing that has help.
    strip.showHelpOf (nullptr);
    EXPECT_TRUE (strip.getShownName().isEmpty());
    EXPECT_TRUE (strip.isActive()) << "the hint shows";

    // Reaches the strip through the settings object they share; the next showHelpOf already obeys
    // it, with no message loop in between.
    tovu::detail::sharedInfoSettings()->setEnabled (false);
    strip.showHelpOf (&label);
    EXPECT_TRUE (strip.getShownName().isEmpty());
    EXPECT_FALSE (strip.isActive());

    strip.showHelpOf (&strip.getHelpButton());
    EXPECT_EQ (strip.getShownName(), "Info") << "the button explains itself while help is off";
    EXPECT_TRUE (strip.isActive());
}

TEST_F (InfoStripTest, LayoutPlacesTheButtonAndTheTextArea)
{
    tovu::InfoStrip strip (root);
    strip.setSize (600, 30);
    EXPECT_EQ (strip.getHelpButton().getBounds(), juce::Rectangle<int> (0, 4, 22, 22));
    // The text starts 12 after the 22-wide button, and 600 - 34 = 566 remain.
    EXPECT_EQ (strip.getTextArea(), juce::Rectangle<int> (34, 0, 566, 30));

    strip.setSize (16, 30);
    // The button keeps its 22 and is centred on the 16 available: (16 - 22) / 2 = -3.
    EXPECT_EQ (strip.getHelpButton().getX(), -3);
    EXPECT_TRUE (strip.getTextArea().isEmpty());
}

TEST_F (InfoStripTest, LongHelpIsLaidOutAgainSmaller)
{
    const juce::String description ("A long description that will not fit on one line of a narrow strip at all.");
    const auto big = tovu::InfoStrip::buildHelpLayout ("Swirl", description, 300.0f, 11.0f, 12.5f,
                                                       juce::Colours::white, juce::Colours::grey);
    EXPECT_GT (big.getNumLines(), 1);
    // Width and font sizes match the call above, so the text alone decides the number of lines.
    const auto wide = tovu::InfoStrip::buildHelpLayout ("Swirl", "Short.", 300.0f, 11.0f, 12.5f,
                                                        juce::Colours::white, juce::Colours::grey);
    EXPECT_EQ (wide.getNumLines(), 1);
}

TEST_F (InfoStripTest, TheSwitchIsSharedByTheStripsOfAProcess)
{
    tovu::InfoStrip first (root), second (root);
    EXPECT_TRUE (first.getHelpButton().getToggleState()) << "a missing file reads as on";

    first.getHelpButton().onClick();
    // Lets the change message reach the second strip.
    runMessageLoop (50);

    EXPECT_FALSE (second.getHelpButton().getToggleState());
    EXPECT_FALSE (second.isActive());
    EXPECT_TRUE (settingsFile().existsAsFile()) << "written at once";
    // A separate settings object reads the file itself. The fallback is true, so false can only
    // come from a stored value.
    EXPECT_FALSE (tovu::detail::openMakerSettings ("Settings")->getBoolValue ("infoStrip", true));

    second.getHelpButton().onClick();
    runMessageLoop (50);
    EXPECT_TRUE (first.getHelpButton().getToggleState());
}

TEST_F (InfoStripTest, AnotherInstanceFollowsEveryWriteEvenWithinOneTimestamp)
{
    // Another process has its own settings object and shares only the file.
    auto mine = tovu::detail::sharedInfoSettings();
    // Built directly rather than through sharedInfoSettings, which would hand back the object that
    // mine already holds.
    tovu::detail::InfoSettings theirs;
    ChangeCounter heard;
    theirs.addChangeListener (&heard);

    for (const bool on : { false, true, false, true })
    {
        mine->setEnabled (on);
        // Called by hand instead of waiting for the timer, so the writes follow each other closely
        // and a file time alone might not tell them apart.
        theirs.checkFile();
        EXPECT_EQ (theirs.isEnabled(), on);
        // Run after each write, because JUCE merges change messages that are still pending and the
        // count would fall short of 4.
        runMessageLoop (20);
    }
    EXPECT_EQ (heard.changes, 4);
    // The counter is destroyed before the settings object, which must not keep a pointer to it.
    theirs.removeChangeListener (&heard);
}

TEST_F (InfoStripTest, AStripInAnotherInstancePicksUpTheSwitchWithinASecond)
{
    tovu::InfoStrip strip (root);
    ASSERT_TRUE (strip.getHelpButton().getToggleState());

    // Written by another process, or by hand.
    {
        auto other = tovu::detail::openMakerSettings ("Settings");
        other->setValue ("infoStrip", "0");
        // Saved at once, so the file is complete before the wait for the strip's check begins.
        tovu::detail::saveMakerSettingsNow (*other);
    }

    // The check runs once a second; a loaded machine may run the timer late, so wait generously.
    for (int waited = 0; waited < 8000 && strip.getHelpButton().getToggleState(); waited += 50)
        runMessageLoop (50);
    EXPECT_FALSE (strip.getHelpButton().getToggleState());
}

TEST_F (InfoStripTest, ADeletedOrUnparsableFileReadsAsOn)
{
    auto settings = tovu::detail::sharedInfoSettings();

    // Switched off first, so that reading on afterwards comes from the missing file and not from
    // the starting state. The second half repeats this for a file cut off in the middle of a tag.
    settings->setEnabled (false);
    ASSERT_TRUE (settingsFile().deleteFile());
    settings->checkFile();
    EXPECT_TRUE (settings->isEnabled());

    settings->setEnabled (false);
    ASSERT_TRUE (settingsFile().replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"infoStr"));
    settings->checkFile();
    EXPECT_TRUE (settings->isEnabled());
}

TEST_F (InfoStripTest, TheSharedSettingsLiveWhileSomeoneHoldsThem)
{
    auto first = tovu::detail::sharedInfoSettings();
    EXPECT_EQ (tovu::detail::sharedInfoSettings(), first);

    first->setEnabled (false);
    // Drops the last holder, which ends the shared object; its value survives in the file.
    first.reset();

    // A new one is made and reads the file.
    auto next = tovu::detail::sharedInfoSettings();
    // A missing value would read as on, so false shows that the new object took it from the file.
    EXPECT_FALSE (next->isEnabled());
}
