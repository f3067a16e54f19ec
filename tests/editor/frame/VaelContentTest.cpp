// The editor content: layout of both views, the view switch, the status texts, the mode row's clicks, drops,
// the TAIL menu, the moon hand-over, help texts, the preset dialogs' logic and the About card.
#include "AllocationCounter.h"
#include "ContentFixture.h"

#include "editor/controls/Drawing.h"
#include "editor/controls/KeyNaming.h"
#include "editor/controls/ParameterGesture.h"
#include "family/InfoStrip.h"
#include "processor/StateProperties.h"

using namespace testing_support;

namespace
{
using VaelContentTest = ContentFixture;

// The help texts are stored as properties on the components. A component without one gives an
// empty string, so a missing help text fails the comparison and does not crash.
juce::String helpName (juce::Component& c)
{
    return c.getProperties()["tovuHelpName"].toString();
}

juce::String helpText (juce::Component& c)
{
    return c.getProperties()["tovuHelpDescription"].toString();
}
} // namespace

// Pins the full view's layout in unscaled content coordinates, before the editor applies its size.
// The lower panels are 8 pixels apart between margins of 16: the knob row ends at 16 + 558 = 574
// and the mode row starts at 582, and the moons panel ends at 954 + 330 = 1284, which is 1300 -
// 16.
TEST_F (VaelContentTest, FullViewLayout)
{
    auto& c = makeContent();
    ASSERT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 1300, 830));
    const auto& r = c.getModeRowRects();
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> placed[] = {
        { c.getHeader().getBounds(), { 16, 0, 1268, 58 } },
        { c.getRandomButton().getBounds(), { 346, 16, 92, 26 } },
        { c.getBypassButton().getBounds(), { 865, 16, 108, 26 } },
        { c.getUndoButton().getBounds(), { 978, 16, 78, 26 } },
        { c.getOutputKnob().getBounds(), { 1070, 11, 168, 36 } },
        { c.getHero().getBounds(), { 16, 66, 1268, 540 } },
        { r.knobRowArea, { 16, 614, 558, 160 } },
        { r.modeRowArea, { 582, 614, 226, 160 } },
        { c.getFreezeSwitch().getBounds(), { 816, 614, 130, 160 } },
        { c.getMoonsPanel().getBounds(), { 954, 614, 330, 160 } },
        { c.getLockButton().getBounds(), { 410, 628, 20, 20 } },
        { r.autoPill, { 740, 623, 52, 20 } },
        { r.drumsPill, { 672, 623, 62, 20 } },
        { r.keyLineArea, { 602, 669, 186, 26 } },
        { r.allOnPill, { 730, 697, 58, 18 } },
        { r.chordsPill, { 602, 734, 70, 20 } },
        { r.playPill, { 678, 734, 50, 20 } },
        { c.getFooter().getBounds(), { 16, 782, 1168, 28 } },
        { c.getViewButton().getBounds(), { 1192, 784, 92, 24 } },
        { c.getKeyHelp().getBounds(), { 582, 614, 226, 160 } },
    };
    for (size_t i = 0; i < std::size (placed); ++i)
        EXPECT_EQ (placed[i].first, placed[i].second) << "item " << i;

    // The knobs stand edge to edge: 22 + 74 = 96, and 170 + 103 = 273 after the wider knob 2, the
    // one with the tail subtitle. The divider at 421 is the left edge of knob 5.
    const int knobX[] = { 22, 96, 170, 273, 347, 421, 495 };
    const int knobWidth[] = { 74, 74, 103, 74, 74, 74, 74 };
    ASSERT_EQ (c.getNumKnobs(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (c.getKnob (i).getBounds(), juce::Rectangle<int> (knobX[i], 626, knobWidth[i], 136)) << i;
    EXPECT_EQ (c.getDividerX(), 421);
    EXPECT_FALSE (c.getPedalView().isVisible());
    EXPECT_FALSE (c.getPedalPresetPill().isVisible());
    EXPECT_EQ (c.getViewButton().getText(), "PEDAL");
}

TEST_F (VaelContentTest, PedalViewLayoutFromTheState)
{
    // The property must be set before the content is made, because the view is expected to be
    // right without a tick or a click.
    processor->parameters.state.setProperty (StateProperties::pedalView, true, nullptr);
    auto& c = makeContent();
    ASSERT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 460, 830));
    // The view starts 44 pixels above the content, so its top strip is cut off. It ends at 774 -
    // 44 = 730; the pill follows at 734 and ends at 768, and the footer starts at 776.
    EXPECT_EQ (c.getPedalView().getBounds(), juce::Rectangle<int> (0, -44, 460, 774));
    EXPECT_EQ (c.getPedalPresetPill().getBounds(), juce::Rectangle<int> (30, 734, 400, 34));
    EXPECT_EQ (c.getFooter().getBounds(), juce::Rectangle<int> (16, 776, 328, 40));
    EXPECT_EQ (c.getViewButton().getBounds(), juce::Rectangle<int> (352, 784, 92, 24));
    EXPECT_EQ (c.getViewButton().getText(), "FULL VIEW");
    EXPECT_TRUE (c.getPedalView().isVisible());
    EXPECT_TRUE (c.getPedalPresetPill().isVisible());
    std::vector<juce::Component*> fullViewControls { &c.getHeader(),       &c.getHero(),         &c.getLockButton(),
                                                     &c.getFreezeSwitch(), &c.getMoonsPanel(),   &c.getKeyHelp(),
                                                     &c.getUndoButton(),   &c.getRandomButton(), &c.getBypassButton(),
                                                     &c.getOutputKnob() };
    for (int i = 0; i < c.getNumKnobs(); ++i)
        fullViewControls.push_back (&c.getKnob (i));
    for (auto* hidden : fullViewControls)
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
    // An ARGB value of 0 is fully transparent, so the rule is not drawn.
    EXPECT_EQ (c.getFooter().getStrip().lineColour.getARGB(), 0u) << "the pedal view's strip has no rule";
}

// Follows the view through its three holders: the button, the state property and the window size.
// At 90 percent the full view is 1300 x 0.9 = 1170 wide, the pedal view 460 x 0.9 = 414, and both
// are 830 x 0.9 = 747 high.
TEST_F (VaelContentTest, TheSwitchResizesTheWindowAndKeepsTheState)
{
    // Held by pointer so that the test can close the editor itself and then look at the
    // processor's editorOpen flag.
    auto editor = std::make_unique<VaelEditor> (*processor);
    auto& c = editor->getContent();
    captureBoxes (c);
    ASSERT_EQ (editor->getWidth(), 1170);
    ASSERT_EQ (editor->getHeight(), 747);
    EXPECT_EQ (c.getFooter().getSizeButton().percent, 90);
    EXPECT_TRUE (processor->editorOpen.load());

    // Both overlays are open when the view changes, and they fare differently: the key picker
    // closes, while the About card stays and takes the new bounds.
    c.showKeyPicker (true);
    c.showAboutPanel (true);
    clickChild (c.getViewButton());
    EXPECT_TRUE ((bool) processor->parameters.state.getProperty (StateProperties::pedalView));
    EXPECT_EQ (editor->getWidth(), 414);
    EXPECT_EQ (editor->getHeight(), 747);
    EXPECT_EQ (c.getFooter().getSizeButton().percent, 90);
    EXPECT_EQ (c.getKeyPicker(), nullptr);
    ASSERT_NE (c.getAboutPanel(), nullptr);
    EXPECT_EQ (c.getAboutPanel()->getBounds(), juce::Rectangle<int> (0, 0, 460, 830));
    EXPECT_EQ (helpName (c.getViewButton()), "Full view") << "the help says where the button leads";

    clickChild (c.getViewButton());
    EXPECT_FALSE ((bool) processor->parameters.state.getProperty (StateProperties::pedalView));
    EXPECT_EQ (editor->getWidth(), 1170);
    EXPECT_EQ (editor->getHeight(), 747);
    EXPECT_TRUE (c.getHero().isVisible());
    EXPECT_EQ (c.getAboutPanel()->getBounds(), juce::Rectangle<int> (0, 0, 1300, 830));
    EXPECT_EQ (helpName (c.getViewButton()), "Pedal");

    // A state restored in the other view switches on the next tick.
    processor->parameters.state.setProperty (StateProperties::pedalView, true, nullptr);
    // refreshStatus is called directly in place of a tick. It has to notice that the property no
    // longer matches the shown view, as no button was clicked.
    c.refreshStatus();
    EXPECT_TRUE (c.isPedalShown());
    EXPECT_EQ (editor->getWidth(), 414);

    editor.reset();
    EXPECT_FALSE (processor->editorOpen.load());
}

TEST_F (VaelContentTest, ReopeningKeepsTheViewTheMoonAndTheUndoHistoryButNotTheCards)
{
    {
        // The inner scope closes the first editor. What the second one still knows must have been
        // kept outside the editor, in the processor or its state.
        VaelEditor editor (*processor);
        auto& c = editor.getContent();
        c.getHero().onMoonSelected (3);
        // Gives the undo history a step, so that the undo button of the second editor has a reason
        // to be enabled.
        VaelUI::writeNormalised (parameterOf (*processor, "glitter"), 0.2f);
        c.togglePedalView();
        c.showAboutPanel (true);
    }
    EXPECT_FALSE (processor->editorOpen.load());

    VaelEditor editor (*processor);
    auto& c = editor.getContent();
    EXPECT_TRUE (c.isPedalShown());
    EXPECT_EQ (editor.getWidth(), 414);
    EXPECT_EQ (c.getMoonsPanel().getSelectedMoon(), 3);
    EXPECT_TRUE (helpText (c.getMoonsPanel()).startsWith ("GHOST:"));
    EXPECT_TRUE (c.getUndoButton().isEnabled());
    EXPECT_EQ (c.getAboutPanel(), nullptr);
    EXPECT_EQ (c.getKeyPicker(), nullptr);
}

TEST_F (VaelContentTest, StatusTexts)
{
    // One row of the status table: set brings the processor into a situation before the content is
    // made, and the two texts are what the content must then show.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        juce::String keyLine; // empty: not checked
        juce::String detail;
    };
    // Automatic key finding is switched off first, since with it on the key comes from the
    // snapshot and not from these two parameters. Root counts semitones from C, so 2 is D and 9 is
    // A; scale 0 means all notes.
    const auto setScale = [this] (int root, int scale)
    {
        setPlain (*processor, "keyAuto", 0.0f);
        setPlain (*processor, "keyRoot", (float) root);
        setPlain (*processor, "keyScale", (float) scale);
    };
    const Case cases[] = {
        { "auto, no key yet", [this] { setPlain (*processor, "keyAuto", 1.0f); }, {}, "listening for the key..." },
        { "auto, key found",
          [this]
          {
              setPlain (*processor, "keyAuto", 1.0f);
              // In automatic mode the found key arrives through the snapshot: root 9 and scale 2
              // must come out as the key line's name though no key parameter was set.
              setSnapshot ([] (UiSnapshot& s) { s.keyKnown = true; s.root = 9; s.scale = 2; });
          },
          VaelUI::keyName (9, 2), "found from what's playing" },
        { "all notes", [this, setScale] { setScale (4, 0); }, "ALL NOTES", "every note rings: click to choose a key" },
        { "a scale", [this, setScale] { setScale (2, 3); }, VaelUI::keyName (2, 3), "notes outside it are left out" },
        { "one pick",
          [this, setScale]
          {
              setScale (0, 1);
              // One bit is one picked note, which checks the singular "1 note". The mask
              // 0b10010001 in the next row has bits 0, 4 and 7 set, that is C, E and G, and gives
              // "3 notes".
              VaelUI::writeNotePicks (*processor, 0b1, 1);
          },
          {}, "your picks: 1 note" },
        { "three picks",
          [this, setScale]
          {
              setScale (0, 1);
              VaelUI::writeNotePicks (*processor, 0b10010001, 1);
          },
          {}, "your picks: 3 notes" },
        { "chords, C E G held",
          [this, setScale]
          {
              setScale (0, 1);
              setPlain (*processor, "chords", 1.0f);
              processor->heldMask = 0b10010001;
              // The chord's name needs the held notes as well as the lowest one: C, E and G over
              // pitch class 0 read as C MAJOR.
              processor->lowestHeldPitchClass = 0;
          },
          "C MAJOR", "the chord you're playing rings" },
        { "chords, none held",
          [this, setScale]
          {
              setScale (0, 1);
              // There are picks here, but with chords on they must not be mentioned: while no
              // chord is held, the key line falls back to the key.
              VaelUI::writeNotePicks (*processor, 0b10010001, 1);
              setPlain (*processor, "chords", 1.0f);
          },
          VaelUI::keyName (0, 1), "play a chord on MIDI (the KEY rings till then)" },
        { "play with a sound",
          [this]
          {
              setPlain (*processor, "play", 1.0f);
              // Chords and play are both on. The key line still names the held chord, while the
              // detail line is play's, so play wins there.
              setPlain (*processor, "chords", 1.0f);
              processor->heldMask = 0b10010001;
              setSnapshot ([] (UiSnapshot& s) { s.sampleLoaded = true; s.playMode = true; s.playRoot = 60; });
          },
          "C MAJOR", "your keys play your sound (SAMPLE)" },
        { "play nothing frozen", [this] { setPlain (*processor, "play", 1.0f); }, {},
          "FREEZE, then play what's inside from MIDI" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row gets a new processor, so nothing set by an earlier row leaks into it. The rows
        // capture this and not the processor, so their lambdas reach the one SetUp has just made.
        TearDown();
        SetUp();
        c.set();
        makeContent();
        const auto& status = content->getStatus();
        if (c.keyLine.isNotEmpty())
            EXPECT_EQ (status.keyLineText, c.keyLine);
        EXPECT_EQ (status.detailText, c.detail);
        // The help for ALL ON must be visible exactly when the status says that picks are set,
        // whatever the row.
        EXPECT_EQ (content->getAllOnHelp().isVisible(), status.picksSet);
    }

    // The frozen vael's resting note, named in plain letters.
    const std::pair<int, const char*> roots[] = { { 60, "C4" }, { 61, "C#4" }, { 69, "A4" }, { -1, "C-1" }, { 200, "G9" } };
    // Note 60 is C4, as 60 / 12 - 1 = 4. Values outside the MIDI range are held at its ends: -1 is
    // named like note 0, C-1, and 200 like note 127, G9.
    for (const auto& [root, name] : roots)
    {
        TearDown();
        SetUp();
        setPlain (*processor, "play", 1.0f);
        // A name from a structured binding cannot be captured directly in C++17, so it is copied
        // into a capture of its own. sampleLoaded is not set, which makes the text speak of the
        // frozen vael and not of a sample.
        setSnapshot ([root = root] (UiSnapshot& s) { s.playMode = true; s.playRoot = root; });
        makeContent();
        EXPECT_EQ (content->getStatus().detailText,
                   "play the frozen vael from MIDI: it's " + juce::String (name) + " at rest");
    }
}

TEST_F (VaelContentTest, TheMidiLampTheTailTextUndoAndNoRepaintWhenNothingChanged)
{
    // The lamp needs chords or play to be on; without this line the notes below would not light
    // it.
    setPlain (*processor, "chords", 1.0f);
    makeContent();
    EXPECT_FALSE (tick()) << "a steady state repaints nothing";

    // A tick moves the clock on by 33 ms before the content looks: 466 + 33 = 499 ms, still
    // recent. The next tick adds 2 ms, which makes 501 and puts the lamp out. Each change must
    // also report a repaint.
    processor->lastMidiTime = clockMs - 466.0;
    EXPECT_TRUE (tick()); // 499 ms ago
    EXPECT_TRUE (content->getStatus().midiRecent);
    EXPECT_TRUE (tick (2.0)); // 501 ms ago: dark again
    EXPECT_FALSE (content->getStatus().midiRecent);

    const char* const tails[] = { "tail: short", "tail: normal", "tail: endless" };
    for (int choice = 0; choice < 3; ++choice)
    {
        setPlain (*processor, "tail", (float) choice);
        tick();
        EXPECT_EQ (content->getKnob (2).getSubtitle(), juce::String (tails[choice]));
    }

    // The parameters written with setPlain so far have left nothing to undo. The step below comes
    // from a change enclosed in a gesture, as a control or the host would make it.
    EXPECT_FALSE (content->getUndoButton().isEnabled());
    auto& glitter = parameterOf (*processor, "glitter");
    glitter.beginChangeGesture();
    glitter.setValueNotifyingHost (0.9f);
    glitter.endChangeGesture();
    tick();
    EXPECT_TRUE (content->getUndoButton().isEnabled());
    content->undoClicked();
    EXPECT_FALSE (content->getUndoButton().isEnabled()) << "greyed out at once, not on the next tick";
}

// Reads the lamp from the painted picture, so the time limit, the two modes and the drawing are
// tested together. Recent notes must leave it dark when neither chords nor play is on.
TEST_F (VaelContentTest, TheMidiLampLightsForRecentNotesOnlyWhileChordsOrPlayListen)
{
    auto& c = makeContent();
    const auto play = c.getModeRowRects().playPill;
    // With the PLAY pill at x 678 and 50 wide, the lamp's centre is at 728 + 11 = 739, level with
    // the pill's middle at y 744.
    const juce::Point<int> lampCentre (play.getRight() + 11, play.getCentreY());
    struct Case
    {
        bool chords, play;
        double msAgo;
        bool lit;
    };
    const Case cases[] = {
        { true, false, 499.0, true },  { true, false, 501.0, false }, { false, true, 499.0, true },
        { false, true, 501.0, false }, { true, true, 10.0, true },    { false, false, 10.0, false },
    };
    for (const auto& cs : cases)
    {
        SCOPED_TRACE (juce::String (cs.chords ? "chords " : "") + (cs.play ? "play " : "") + juce::String (cs.msAgo));
        setPlain (*processor, "chords", cs.chords ? 1.0f : 0.0f);
        setPlain (*processor, "play", cs.play ? 1.0f : 0.0f);
        // The 33 ms make up for the clock's step in the tick below, so the note is exactly msAgo
        // old when the content looks at it.
        processor->lastMidiTime = clockMs + 33.0 - cs.msAgo;
        tick();
        // An empty rectangle at the centre, expanded by 4, is 8 by 8 pixels. Its pixel (4, 4) is
        // therefore the lamp's centre itself, well away from any softened edge.
        const auto image = c.createComponentSnapshot (juce::Rectangle<int> (lampCentre, lampCentre).expanded (4), false);
        const auto pixel = image.getPixelAt (4, 4);
        const auto expected = cs.lit ? VaelUI::Colours::accent : VaelUI::Colours::track.brighter (0.3f);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2);
    }
}

// Clicks go to the content itself, which compares the point with its pill rectangles. Each hit
// must change one parameter within one complete gesture, and each miss must start none.
TEST_F (VaelContentTest, ModeRowClicks)
{
    auto& c = makeContent();
    GestureCounter gestures (*processor);
    const auto& r = c.getModeRowRects();
    struct Case
    {
        const char* what;
        juce::Point<int> point;
        const char* toggled; // nullptr: nothing changes
    };
    // A pill takes clicks up to 3 pixels outside its edge. getRight and getBottom are one past the
    // last pixel, so + 2 is 3 pixels out: AUTO covers x 740 to 791 and 794 still hits. Going up,
    // getY() - 3 would be the last hit, so - 4 misses.
    const Case cases[] = {
        { "AUTO", r.autoPill.getCentre(), "keyAuto" },
        { "3 px left of AUTO", { r.autoPill.getX() - 3, r.autoPill.getCentreY() }, "keyAuto" },
        { "4 px above AUTO", { r.autoPill.getCentreX(), r.autoPill.getY() - 4 }, nullptr },
        { "3 px right of AUTO", { r.autoPill.getRight() + 2, r.autoPill.getCentreY() }, "keyAuto" },
        { "3 px under AUTO", { r.autoPill.getCentreX(), r.autoPill.getBottom() + 2 }, "keyAuto" },
        { "DRUMS", r.drumsPill.getCentre(), "drumsIn" },
        { "CHORDS", r.chordsPill.getCentre(), "chords" },
        { "PLAY", r.playPill.getCentre(), "play" },
        { "ALL ON without picks", { r.allOnPill.getCentreX(), r.allOnPill.getBottom() }, nullptr },
        { "the panel's corner", r.modeRowArea.getTopLeft() + juce::Point<int> (2, 2), nullptr },
    };
    for (const auto& cs : cases)
    {
        SCOPED_TRACE (cs.what);
        // The tick brings the status up to date with the previous row's click. Values carry over
        // from row to row, so the value before the click is read anew and the expected one is its
        // opposite, 1 - before.
        tick();
        const float before = cs.toggled != nullptr ? plain (cs.toggled) : 0.0f;
        gestures.clear();
        clickContent (cs.point);
        EXPECT_EQ (gestures.totalBegins(), cs.toggled != nullptr ? 1 : 0);
        EXPECT_EQ (gestures.totalEnds(), gestures.totalBegins());
        if (cs.toggled != nullptr)
            EXPECT_EQ (plain (cs.toggled), 1.0f - before);
        EXPECT_EQ (c.getKeyPicker(), nullptr);
    }

    // ALL ON clears the picks while there are some (chords would hide them).
    setPlain (*processor, "chords", 0.0f);
    setPlain (*processor, "keyAuto", 0.0f);
    setPlain (*processor, "keyScale", 1.0f);
    // Bits 0 and 2 pick C and D. Without the tick that follows, the content's status would not
    // know of the picks yet.
    VaelUI::writeNotePicks (*processor, 0b101, 1);
    tick();
    ASSERT_TRUE (c.getStatus().picksSet);
    // The pill's bottom edge is clicked as in the table above, where the same point did nothing.
    // The picks alone make the difference, and clearing them sets picksFor to 0.
    clickContent ({ r.allOnPill.getCentreX(), r.allOnPill.getBottom() });
    EXPECT_EQ (plain ("picksFor"), 0.0f);

    // The key line's target is larger than its text area: 4 pixels left of it and 8 above, at
    // (598, 661), a click still opens the picker.
    clickContent (r.keyLineArea.getTopLeft() - juce::Point<int> (4, 8));
    ASSERT_NE (c.getKeyPicker(), nullptr);
    EXPECT_EQ (c.getKeyPicker()->getBounds(), c.getLocalBounds());

    // In the pedal view, the content takes no clicks of its own.
    c.showKeyPicker (false);
    c.togglePedalView();
    // The same point is clicked as for AUTO in the full view, so a rectangle left active after the
    // switch would change keyAuto here.
    const float autoBefore = plain ("keyAuto");
    clickContent (r.autoPill.getCentre());
    EXPECT_EQ (plain ("keyAuto"), autoBefore);
}

TEST_F (VaelContentTest, DropsTakeOneSoundFile)
{
    auto& c = makeContent();
    // The offer is judged by names alone, as these paths need not exist. It takes exactly one
    // file, upper or lower case does not matter, the last extension decides ("a.wav.txt" is
    // refused), and the dot is needed ("songwav" is refused).
    const std::pair<juce::StringArray, bool> offers[] = {
        { { "/x/Song.WAV" }, true },        { { "/x/a.flac" }, true },  { { "/x/a.mp3", "/x/b.wav" }, false },
        { { "/x/a.wav.txt" }, false },      { { "/x/songwav" }, false }, { {}, false },
    };
    for (const auto& [files, wanted] : offers)
        EXPECT_EQ (c.isInterestedInFileDrag (files), wanted) << files.joinIntoString (",");

    std::vector<float> tone (48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin (0.05f * (float) i);
    const auto song = folder.getChildFile ("Song.WAV");
    {
        // The writer lives only in this block: its destruction completes the WAV header and closes
        // the file, which must happen before the file is dropped. Once created, it owns the output
        // stream passed to it.
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> audio (1, (int) tone.size());
        audio.copyFrom (0, 0, tone.data(), (int) tone.size());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (song), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    // filesDropped keeps the one-file rule itself and does not rely on isInterestedInFileDrag
    // having been asked. Two files load nothing and open no box.
    c.filesDropped ({ song.getFullPathName(), song.getFullPathName() }, 0, 0);
    EXPECT_TRUE (processor->getWaveformOverview().peaks.empty());
    c.filesDropped ({ song.getFullPathName() }, 10, 10);
    EXPECT_FALSE (processor->getWaveformOverview().peaks.empty());
    EXPECT_TRUE (boxes.empty());

    const auto broken = folder.getChildFile ("Broken.wav");
    broken.replaceWithText ("not a sound");
    // A file with the right extension but unreadable content passes the name check and fails on
    // loading. The failure is reported in one box with a single button, and the sound loaded
    // before is kept.
    c.filesDropped ({ broken.getFullPathName() }, 0, 0);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "VELDORAN");
    EXPECT_TRUE (boxes[0].options.getMessage().isNotEmpty());
    EXPECT_EQ (boxes[0].options.getIconType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (boxes[0].options.getNumButtons(), 1);
    EXPECT_EQ (boxes[0].options.getButtonText (0), "OK");
    EXPECT_EQ (boxes[0].options.getAssociatedComponent(), nullptr);
    EXPECT_FALSE (processor->getWaveformOverview().peaks.empty()) << "the sound that was there stays";
}

TEST_F (VaelContentTest, TailMenu)
{
    makeContent();
    struct Item
    {
        int id;
        juce::String text;
        bool ticked;
    };
    std::vector<Item> items;
    // The menu has a heading and three choices, and the argument is the current choice counted
    // from 0. Choice 1 therefore ticks items[2].
    const auto menu = VaelContent::buildTailMenu (1);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "TAIL");
    EXPECT_EQ (items[2].text, "Normal (as BLOOM sets it)");
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[1].ticked || items[3].ticked);

    auto& tail = parameterOf (*processor, "tail");
    GestureCounter gestures (*processor);
    // Ids are the choice plus 1, since a menu returns 0 when it is dismissed: id 3 sets 2 and id 1
    // sets 0. The order of the rows matters: the second asks for the value already set and must
    // make no gesture, and 0 and -1 must leave it at 2.
    const std::tuple<int, float, int> answers[] = { { 3, 2.0f, 1 }, { 3, 2.0f, 0 }, { 0, 2.0f, 0 }, { -1, 2.0f, 0 }, { 1, 0.0f, 1 } };
    for (const auto& [id, expected, gestureCount] : answers)
    {
        gestures.clear();
        VaelContent::handleTailMenuResult (tail, id);
        EXPECT_EQ (plain ("tail"), expected) << id;
        EXPECT_EQ (gestures.totalBegins(), gestureCount) << id;
        EXPECT_EQ (gestures.totalEnds(), gestureCount) << id;
    }
}

TEST_F (VaelContentTest, MoonsHandOverToThePanelAndThePedalView)
{
    // Set before the content is made, as a choice kept from an earlier editor would be.
    processor->pedalMoon = 2;
    auto& c = makeContent();
    EXPECT_EQ (helpName (c.getMoonsPanel()), "Moons");
    EXPECT_TRUE (helpText (c.getMoonsPanel()).startsWith ("DEEP:")) << "the panel opens on the moon last chosen";

    const std::pair<int, const char*> moons[] = { { 0, "ECHO:" }, { 3, "GHOST:" }, { 1, "SHIMMER:" } };
    for (const auto& [moon, text] : moons)
    {
        // The hero's callback has to reach three places: the panel's selection, the panel's help
        // text and the processor's pedalMoon. The last is what lets the choice outlive the editor.
        c.getHero().onMoonSelected (moon); // as a click on a moon in the vael view
        EXPECT_EQ (c.getMoonsPanel().getSelectedMoon(), moon);
        EXPECT_EQ (processor->pedalMoon, moon);
        EXPECT_TRUE (helpText (c.getMoonsPanel()).startsWith (text)) << moon;
    }

    // With these moons switched off, the choice must still move: selecting a moon does not depend
    // on its being on.
    for (auto* id : { "echoOn", "shimmerOn", "deepOn" })
        setPlain (*processor, id, 0.0f);
    // The pedal's moons end at index 2, so 3 becomes 2 there, while 0 is passed on unchanged.
    c.heroMoonSelected (3);
    EXPECT_EQ (c.getPedalView().selectedMoon(), 2) << "the pedal shows the last moon it has";
    c.heroMoonSelected (0);
    EXPECT_EQ (c.getPedalView().selectedMoon(), 0);
}

TEST_F (VaelContentTest, HelpTexts)
{
    auto& c = makeContent();
    const char* const titles[] = { "Glitter", "Swirl", "Bloom", "Massive", "Mix", "Duck", "Tone" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (helpName (c.getKnob (i)), juce::String (titles[i]));
    // The first four help areas of the hero's bottom row belong to the moons, in the order of
    // their indexes, and area 4 belongs to freeze.
    EXPECT_EQ (helpText (c.getHero().bottomRowHelpAreas[0]), "Click to switch ECHO on or off. Its controls show bottom right.");
    EXPECT_EQ (helpText (c.getHero().bottomRowHelpAreas[3]), "Click to switch GHOST on or off. Its controls show bottom right.");
    EXPECT_EQ (helpName (c.getHero().bottomRowHelpAreas[4]), "Freeze");
    EXPECT_TRUE (helpText (c.getHeader().getPill()).contains ("your own presets bring back"));
    EXPECT_TRUE (helpText (c.getPedalPresetPill()).contains ("your own presets bring back"));

    // The mode row's help is found under the mouse though its targets take no clicks.
    const auto& r = c.getModeRowRects();
    // The Play point lies 40 pixels right of the pill's middle, at x 703 + 40 = 743, past the
    // pill's end at 728. The help target thus covers the MIDI lamp beside the pill as well.
    const std::pair<juce::Point<int>, const char*> targets[] = {
        { r.autoPill.getCentre(), "Auto" },     { r.drumsPill.getCentre(), "Drums" }, { r.chordsPill.getCentre(), "Chords" },
        { r.playPill.getCentre() + juce::Point<int> (40, 0), "Play" }, { r.keyLineArea.getCentre(), "Key" },
    };
    for (const auto& [point, name] : targets)
    {
        auto* target = tovu::findHelpTarget (c, point);
        ASSERT_NE (target, nullptr) << name;
        EXPECT_EQ (helpName (*target), juce::String (name));
    }
    // ALL ON explains itself only while there are picks to clear; else the key line's help shows there.
    const auto allOn = r.allOnPill.getCentre();
    EXPECT_EQ (helpName (*tovu::findHelpTarget (c, allOn)), "Key");
    setPlain (*processor, "keyAuto", 0.0f);
    setPlain (*processor, "keyScale", 1.0f);
    VaelUI::writeNotePicks (*processor, 0b101, 1);
    // The ALL ON target becomes visible when the status is refreshed, not when the picks are
    // written.
    tick();
    EXPECT_EQ (helpName (*tovu::findHelpTarget (c, allOn)), "All on");

    for (auto* target : c.getModeRowHelpTargets())
    {
        // Both flags start as true, so the check passes only if the call really sets them to
        // false. A target that took clicks would keep them from the content, which handles the
        // mode row itself.
        bool clicks = true, childClicks = true;
        target->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks);
    }
    EXPECT_EQ (c.getKnob (2).getSubtitle(), "tail: normal") << "set before the first paint";
}

TEST_F (VaelContentTest, SaveAndDeleteAsTheDialogsDoThem)
{
    auto& c = makeContent();
    c.saveTypedPreset (0, "Cancelled");
    c.saveTypedPreset (1, "???");
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].options.getTitle(), "Could Not Save");
    EXPECT_TRUE (VaelUI::listUserPresets().isEmpty());

    c.saveTypedPreset (1, "a");
    c.saveTypedPreset (1, "b");
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "a", "b" }));
    // Still only the earlier error box: new names are saved without a question.
    EXPECT_EQ (boxes.size(), 1u);

    // " a ?" is "a": someone else's name, so it asks; cancelled, nothing is written.
    setPlain (*processor, "glitter", 0.11f);
    c.saveTypedPreset (1, " a ?");
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_EQ (boxes[1].options.getIconType(), juce::MessageBoxIconType::QuestionIcon);
    // The captured callback is run twice, first as Cancel and then as the confirming button, so
    // one box covers both answers. Cancel leaves "b" active; 1 overwrites "a" and makes it the
    // active preset.
    boxes[1].callback (0);
    EXPECT_EQ (activePreset(), "b");
    boxes[1].callback (1);
    EXPECT_EQ (activePreset(), "a");
    // Moves the value away first, so the 0.11 read after loading can only have come from the
    // overwritten file.
    setPlain (*processor, "glitter", 0.5f);
    ASSERT_TRUE (VaelUI::loadUserPreset ("a", *processor));
    EXPECT_NEAR (plain ("glitter"), 0.11f, 1.0e-6f);

    c.showDeletePresetDialog (VaelUI::userPresetFile ("a"));
    ASSERT_EQ (boxes.size(), 3u);
    EXPECT_EQ (boxes[2].options.getTitle(), "Delete Preset");
    EXPECT_EQ (boxes[2].options.getMessage(), "Delete \"a\"? The sound you have now stays as it is.");
    boxes[2].callback (0);
    EXPECT_EQ (VaelUI::listUserPresets().size(), 2);
    // The deleted preset was the active one, so its name must be cleared as well, though the sound
    // stays.
    boxes[2].callback (1);
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "b" }));
    EXPECT_EQ (activePreset(), "");

    // An answer after the content closed does nothing.
    VaelUI::loadUserPreset ("b", *processor);
    c.showDeletePresetDialog (VaelUI::userPresetFile ("b"));
    // Destroys the content while its question is still open, so c must not be used from here on.
    // The late answer says yes, and "b" must still be there.
    content.reset();
    boxes.back().callback (1);
    EXPECT_EQ (VaelUI::listUserPresets(), juce::StringArray ({ "b" }));
}

// Covers both ends of the card's life: a second request while it is open adds no second card, and
// closing is put off until its own code has returned.
TEST_F (VaelContentTest, TheAboutCardOpensOnceAndClosesAfterTheKey)
{
    auto& c = makeContent();
    c.showAboutPanel (true);
    c.showAboutPanel (true);
    int cards = 0;
    for (auto* child : c.getChildren())
        cards += dynamic_cast<tovu::family::AboutPanel*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (cards, 1);
    ASSERT_NE (c.getAboutPanel(), nullptr);
    EXPECT_EQ (c.getAboutPanel()->getBounds(), c.getLocalBounds());

    // The key is handled by a method of the card itself, so deleting the card in there would
    // destroy the object whose code is running. The message loop removes it afterwards.
    EXPECT_TRUE (c.getAboutPanel()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (c.getAboutPanel(), nullptr) << "still there while its key handler runs";
    runMessageLoop (20);
    EXPECT_EQ (c.getAboutPanel(), nullptr);
}

TEST_F (VaelContentTest, ASteadyTickAllocatesNothing)
{
    // Chords, play, held notes and a playing root are all set so that the tick goes through the
    // chord and note names, the texts most likely to allocate if they were built anew each time.
    setPlain (*processor, "chords", 1.0f);
    setPlain (*processor, "play", 1.0f);
    processor->heldMask = 0b10010001;
    setSnapshot ([] (UiSnapshot& s) { s.playMode = true; s.playRoot = 64; });
    makeContent();
    tick();
    for (const bool pedal : { false, true })
    {
        if (pedal)
            content->togglePedalView();
        // The first tick after a view change may still set things up. It runs before counting
        // starts, so only the ten steady ticks are measured.
        tick();
        AllocationScope allocations;
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_EQ (allocations.count(), 0u) << (pedal ? "pedal view" : "full view");
    }
}

TEST_F (VaelContentTest, BothPillsShowTheActiveUserPresetAndItsMarkFromTheStart)
{
    ASSERT_TRUE (VaelUI::saveUserPreset ("Mine", *processor));
    // Changing a value after saving makes the sound differ from the preset, which the " *" marks.
    // No tick runs before the check, so both pills must be filled in while the content is made.
    setPlain (*processor, "glitter", 0.05f);
    auto& c = makeContent();
    for (auto* pill : { &c.getHeader().getPill(), &c.getPedalPresetPill() })
    {
        EXPECT_EQ (pill->getNameText(), "Mine *");
        EXPECT_EQ (pill->getCategoryText(), "Yours");
    }
}

TEST_F (VaelContentTest, TheViewsPaintTimesReachTheFrameValve)
{
    // JUCE skips the content's own paint under an opaque view, so the views report theirs.
    auto& c = makeContent();
    ASSERT_NE (c.getHero().onPainted, nullptr);
    ASSERT_NE (c.getPedalView().onPainted, nullptr);
    auto& valve = c.getFrameValve();
    // The two reports are in seconds and fall into one frame: 12 ms + 8 ms = 20 ms.
    c.getHero().onPainted ({ 0.012 });
    c.getPedalView().onPainted ({ 0.008 });
    {
        // The frame is closed when the scope ends, which is when the reported paint times enter
        // the average. A new frame weighs 0.05 and the average starts at 0, so 0.05 x 20 ms gives
        // 1 ms.
        const tovu::FrameValve::FrameScope frame (valve); // the fixed clock makes the tick itself cost nothing
    }
    EXPECT_NEAR (valve.getAverageMs(), 0.05 * 20.0, 1.0e-9);
}
