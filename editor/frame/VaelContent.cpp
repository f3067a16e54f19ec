// The editor content: construction of both views, the layout and the switch between the views.
#include "VaelContent.h"

#include "editor/controls/Drawing.h"

#include "family/InfoStrip.h"
#include "family/Platform.h"
#include "processor/Edition.h"
#include "processor/StateProperties.h"
#include "processor/VaelProcessor.h"

namespace
{
// Design pixels of the full view.
constexpr int kMargin = 16;
constexpr int kGap = 8;
constexpr int kHeaderHeight = 58;
constexpr int kHeroHeight = 540;
constexpr int kControlRowHeight = 160;
constexpr int kFooterHeight = 28;
// Both views leave this much free: two margins (32), the gap (8) and the button (92) make 132, so
// the view button ends exactly on the right margin. Change any of those widths and this sum has to
// follow.
constexpr int kFooterRightSpace = 132; // the view button's place beside the footer
constexpr int kViewButtonWidth = 92;
constexpr int kViewButtonHeight = 24;
constexpr int kRandomWidth = 92, kButtonHeight = 26;
constexpr int kOutputWidth = 168, kOutputHeight = 36;
constexpr int kUndoWidth = 78, kBypassWidth = 108, kClusterGap = 14;
constexpr int kMoonsPanelWidth = 330, kFreezeWidth = 130, kModeRowWidth = 226;
constexpr int kKnobHeight = 136;
// One knob counts as 1.4 ordinary ones when the row is shared out by weight, so six ordinary knobs
// and one large one divide the row by 7.4.
constexpr float kLargeKnobWeight = 1.4f;

// Design pixels of the pedal view.
constexpr int kPedalViewTop = -44, kPedalViewHeight = 774;
constexpr int kPedalPillY = 734, kPedalPillWidth = 400, kPedalPillHeight = 34;
constexpr int kPedalFooterY = 776, kPedalFooterHeight = 40;

// Fully transparent, so a rule drawn with it leaves nothing visible.
const juce::Colour kNoLine { 0x00000000 };

// Turns a knob's capitals label into a help title, for example "GLITTER" into "Glitter". An empty
// label stays empty.
juce::String helpTitle (const juce::String& label)
{
    return label.substring (0, 1) + label.substring (1).toLowerCase();
}

// A part of the given height from the top of what is left.
juce::Rectangle<int> takeTop (int& y, int& remaining, int height, int x, int width)
{
    // Clamped to what is left, so parts further down shrink to zero height instead of running past
    // the bottom. With 20 left and 28 asked for, the part is 20 high, remaining drops to 0 and
    // later parts are empty.
    const int taken = juce::jmin (remaining, height);
    juce::Rectangle<int> part (x, y, width, taken);
    y += taken;
    remaining -= taken;
    return part;
}
} // namespace

// The choice is stored as a property of the parameter state and counts as the full view when
// missing. saveUserPreset strips it from the copy it writes, so a preset does not carry the view
// along. The pedal edition does not depend on it: applyViewMode shows the pedal there whatever
// this returns.
bool isPedalView (VaelProcessor& processor)
{
    return (bool) processor.parameters.state.getProperty (StateProperties::pedalView, false);
}

// Two caches are equal only when every field listed here matches. A field added to the cache but
// not to this list would change without the comparison noticing.
bool VaelContent::StatusCache::operator== (const StatusCache& other) const
{
    return picksSet == other.picksSet && keyLineText == other.keyLineText && detailText == other.detailText
           && keyAutoOn == other.keyAutoOn && drumsOn == other.drumsOn && chordsOn == other.chordsOn
           && midiRecent == other.midiRecent && playOn == other.playOn;
}

tovu::family::Palette VaelContent::makePalette()
{
    namespace C = VaelUI::Colours;
    tovu::family::Palette p;
    p.background = C::background;
    p.panel = C::panel;
    p.line = C::line;
    p.text = C::text;
    p.textDim = C::textDim;
    p.accent = C::accent;
    p.control = C::control;
    p.controlHover = C::controlHover;
    p.cornerRadius = 4.0f;
    return p;
}

// Three lines through the origin, 60 degrees apart, give six arms, each with a V near its end. u
// points along the arm and v across it. For the first line u is (0, -1), so the upper V runs from
// (2.5, -9.5) to its tip at (0, -7) and out to (-2.5, -9.5), opening outwards. The path is centred
// on the origin with a radius of 10, and its user has to scale and place it.
juce::Path VaelContent::makeSnowflakePath()
{
    constexpr float kSpoke = 10.0f, kChevronTip = 7.0f, kChevronArm = 2.5f;
    juce::Path path;
    for (int i = 0; i < 3; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::pi / 3.0f;
        const juce::Point<float> u (std::sin (a), -std::cos (a));
        const juce::Point<float> v (std::cos (a), std::sin (a));
        path.startNewSubPath (u * -kSpoke);
        path.lineTo (u * kSpoke);
        for (const float k : { -1.0f, 1.0f })
        {
            const auto tip = u * (kChevronTip * k);
            const auto out = u * (kChevronArm * k);
            path.startNewSubPath (tip + out + v * kChevronArm);
            path.lineTo (tip);
            path.lineTo (tip + out - v * kChevronArm);
        }
    }
    return path;
}

// The header, the pill and the footer are handed the palette's address, and both preset models are
// handed this object while it is still being built. Members are initialised in the order the class
// declares them, not in the order written here, so palette has to be declared before the controls
// that receive it. The body then creates every child before the first layout, and starts the timer
// last.
VaelContent::VaelContent (VaelProcessor& p)
    : processor (p),
      pedalEdition (vael::buildEdition() == vael::Edition::pedal),
      palette (makePalette()),
      header (&palette, "VELDORAN", "In-key granular reverb", VaelUI::makePresetModel (p, *this)),
      hero (p),
      undoButton ("Undo"),
      randomButton ("Randomise"),
      footer (*this, &palette),
      pedalView (p),
      pedalPresetPill (&palette, VaelUI::makePresetModel (p, *this)),
      frameValve (*this, 10.0, 5.0)
{
    showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
    { boxes.show (options, std::move (callback)); };

    tovu::setHelp (pedalPresetPill, "Presets",
                   "The full VELDORAN's presets. They leave your KEY alone; your own presets bring back theirs.");
    // Added hidden, as pedalView is further down: applyViewMode, called at the end of the
    // constructor, decides which view's controls show.
    addChildComponent (pedalPresetPill);

    tovu::setHelp (header.getPill(), "Presets",
                   "Ready-made sounds. They leave your KEY alone; your own presets bring back theirs. "
                   "A * means you've changed something.");
    header.onInfo = [this] { showAboutPanel (true); };
    addAndMakeVisible (header);

    tovu::setHelp (hero, "The Vael", "Your sound blooms here. Click to freeze. Drop a sound file to play it from your keys.");
    hero.onMoonSelected = [this] (int moon) { heroMoonSelected (moon); };
    hero.onPainted = [this] (const tovu::compat::PaintRecord& record) { reportPaint (record); };
    const char* const moonNames[] = { "Echo", "Shimmer", "Deep", "Ghost" };
    // The first four help areas belong to the moons in this order, and the fifth, index 4, is
    // Freeze.
    for (int i = 0; i < 4; ++i)
        tovu::setHelp (hero.bottomRowHelpAreas[(size_t) i], moonNames[i],
                       "Click to switch " + juce::String (moonNames[i]).toUpperCase()
                           + " on or off. Its controls show bottom right.");
    tovu::setHelp (hero.bottomRowHelpAreas[4], "Freeze", "Click to hold the vael's sound as an endless pad, again to let go.");
    hero.getSampleStrip().onMessage = [this] (const juce::String& text) { showProductMessage (text); };
    addAndMakeVisible (hero);

    // The order of these calls is the left-to-right order of the row, and other code relies on the
    // positions: 2 is BLOOM here, and layoutFullView takes 4 as MIX and 5 as DUCK. Inserting or
    // moving a knob means updating those indices.
    addBigKnob ("glitter", "GLITTER", "sparkle and glints", "Sparkle: from a smooth glow to bright, high glints.");
    addBigKnob ("swirl", "SWIRL", "drift and movement", "Movement: from a gentle shimmer to a wide, swirling cloud.");
    addBigKnob ("bloom", "BLOOM", "size and tail", "How big it grows, and how long it rings on after you stop (2 to 18 s).");
    addBigKnob ("massive", "MASSIVE", "wide and deep",
                "Makes the vael and moons wider, deeper and heavier. Your own sound stays as it is.");
    addBigKnob ("mix", "MIX", "dry to all vael",
                "Your sound on its own, through to all vael. On an aux track, set it to 100% and lock it.");
    addBigKnob ("duck", "DUCK", "dips while you play", "The vael backs off while you play, and swells up in the gaps.");
    addBigKnob ("tone", "TONE", "dark to bright", "The vael's sound, darker or brighter. Double-click for neutral.");
    // back() is TONE only because it was added just before, so this line has to stay directly
    // after that call.
    knobs.back()->bipolar = true;
    knobs[2]->large = true;
    knobs[2]->onSubtitleClick = [this] { showTailMenu(); };

    lockButton = std::make_unique<VaelUI::LockButton> (processor.parameters, "mixLock");
    lockButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    lockButton->setRepaintsOnMouseActivity (true);
    tovu::setHelp (*lockButton, "Mix Lock", "Keeps MIX where it is while you try presets.");
    addAndMakeVisible (*lockButton);

    undoButton.onClick = [this] { undoClicked(); };
    tovu::setHelp (undoButton, "Undo", "Takes back your last change. Click again to go further back.");
    addAndMakeVisible (undoButton);

    randomButton.onClick = [this] { randomiseClicked(); };
    tovu::setHelp (randomButton, "Randomise", "Rolls a new sound. Your KEY, FREEZE, GHOST and OUTPUT stay as they are.");
    addAndMakeVisible (randomButton);

    bypassButton = std::make_unique<VaelUI::BypassButton> (processor.parameters, "bypass");
    bypassButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    bypassButton->setRepaintsOnMouseActivity (true);
    tovu::setHelp (*bypassButton, "Bypass", "Your sound passes through untouched.");
    addAndMakeVisible (*bypassButton);

    outputKnob = std::make_unique<VaelUI::OutputKnob> (processor.parameters, "output");
    outputKnob->setRepaintsOnMouseActivity (true);
    tovu::setHelp (*outputKnob, "Output", "VELDORAN's level out. Double-click for 0 dB.");
    addAndMakeVisible (*outputKnob);

    freezeSwitch = VaelUI::makeFreezeSwitch (processor.parameters, makeSnowflakePath());
    tovu::setHelp (*freezeSwitch, "Freeze", "Holds the vael's sound as an endless pad. Click again to let go.");
    addAndMakeVisible (*freezeSwitch);

    // Selected once before and once after the callback is set, so the panel's help is right from the start.
    moonsPanel = std::make_unique<VaelUI::MoonsPanel> (processor.parameters);
    moonsPanel->selectMoon (processor.pedalMoon);
    moonsPanel->onMoonSelected = [this] (int moon) { handleMoonSelected (moon); };
    moonsPanel->selectMoon (processor.pedalMoon);
    addAndMakeVisible (*moonsPanel);

    tovu::setHelp (keyHelp, "Key", "Which notes ring. Click to pick a key; ALL NOTES lets everything ring.");
    tovu::setHelp (autoHelp, "Auto", "Finds the key by listening (major or minor).");
    tovu::setHelp (drumsHelp, "Drums", "Off: drums don't ring the vael. On: they do (for a drum track).");
    tovu::setHelp (chordsHelp, "Chords", "Follows chords played on MIDI. In Logic, put VELDORAN on an instrument track.");
    tovu::setHelp (playHelp, "Play", "Plays your sound from MIDI (drop one in, or REC). With none in, plays a frozen vael.");
    tovu::setHelp (allOnHelp, "All on", "Lets all the key's notes bloom again, as the scale has them.");
    // These areas only carry help text. They take no clicks, so a click falls through to the
    // content, which paints the mode row itself. As children of keyHelp they are placed in its
    // coordinates, not in the content's.
    for (auto* target : { &autoHelp, &drumsHelp, &chordsHelp, &playHelp, &allOnHelp })
    {
        target->setInterceptsMouseClicks (false, false);
        keyHelp.addAndMakeVisible (*target);
    }
    keyHelp.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (keyHelp);

    viewButton.onClick = [this] { togglePedalView(); };
    setViewButtonHelp (false);
    addAndMakeVisible (viewButton);
    pedalView.onPainted = [this] (const tovu::compat::PaintRecord& record) { reportPaint (record); };
    addChildComponent (pedalView);

    footer.onSizeClick = [this] (juce::Component& sizeButton) { sizeClickedInFooter (sizeButton); };
    addAndMakeVisible (footer);

    // Has to come after every child is made: setSize runs resized, and the full layout
    // dereferences the lock, output, bypass, freeze and moons pointers and indexes into knobs.
    // applyViewMode then narrows the content if the pedal is to be shown.
    setSize (kFullWidth, kHeight);
    applyViewMode();
    lastTickMs = tovu::platform::millisecondCounter();
    refreshStatus();
    startTimer (kTickMs);
}

VaelContent::~VaelContent()
{
    // Stopped while the members are still alive, so that no tick can run once their destruction
    // has begun.
    stopTimer();
}

// Makes a knob bound to one parameter and appends it to the row. The vector owns the knobs through
// pointers, so a knob keeps its address when the vector grows or the pointer is moved into it, and
// the parent's reference to it stays valid.
void VaelContent::addBigKnob (const juce::String& parameterId, const juce::String& label, const juce::String& subtitle,
                              const juce::String& helpText)
{
    auto knob = std::make_unique<VaelUI::BigKnob> (processor.parameters, parameterId, label, subtitle);
    tovu::setHelp (*knob, helpTitle (label), helpText);
    addAndMakeVisible (*knob);
    knobs.push_back (std::move (knob));
}

// The hero and the pedal view both report their paint times here, and paint() times itself against
// the same valve, so one valve hears about the drawing of whichever view is shown.
void VaelContent::reportPaint (const tovu::compat::PaintRecord& record)
{
    frameValve.paintTimeReported (*this, record);
}

//==============================================================================
void VaelContent::togglePedalView()
{
    // The pedal edition has no other view, so its stored property is left alone. The null undo
    // manager keeps a change of view out of the undo history.
    if (! pedalEdition)
        processor.parameters.state.setProperty (StateProperties::pedalView, ! isPedalView (processor), nullptr);
    applyViewMode();
}

void VaelContent::applyViewMode()
{
    // The single place that brings the controls into line with the stored view, used by the
    // constructor and by togglePedalView. The order matters: pedalShown is set first because
    // resized and paint both read it, and the size comes after the visibility.
    const bool shown = pedalEdition || isPedalView (processor);
    pedalShown = shown;
    viewButton.pedalLabel = shown;
    setViewButtonHelp (shown);
    viewButton.repaint();

    // Everything that belongs to the full view only. A new control has to be listed here or it
    // stays visible over the pedal. The footer and the view button are left out because both views
    // use them.
    juce::Component* const fullViewControls[] = { &header,         &hero,        lockButton.get(),   freezeSwitch.get(),
                                                  moonsPanel.get(), &keyHelp,    &undoButton,        &randomButton,
                                                  bypassButton.get(), outputKnob.get() };
    for (auto* control : fullViewControls)
        control->setVisible (! shown);
    for (auto& knob : knobs)
        knob->setVisible (! shown);
    pedalView.setVisible (shown);
    pedalPresetPill.setVisible (shown);

    // The pedal view's strip has no rule above it.
    footer.getStrip().lineColour = shown ? kNoLine : palette.line;
    footer.getStrip().repaint();

    if (pedalEdition)
        viewButton.setVisible (false);

    showKeyPicker (false);

    // setSize does not call resized when the size stays the same, so the layout is then run
    // directly. That happens when the constructor has already set the full width and the full view
    // is wanted: without the direct call, nothing would be laid out again after the switch.
    const int width = shown ? kPedalWidth : kFullWidth;
    if (getWidth() == width)
        resized();
    else
        setSize (width, kHeight);

    // Told only after the content has its new size and layout. An owner can assign this callback
    // only once the constructor has returned, so it has to read the first size from the component
    // itself.
    if (onBaseSizeChange != nullptr)
        onBaseSizeChange (width, kHeight);
    if (shown)
        pedalView.update (0.0f);
    repaint();
}

void VaelContent::setViewButtonHelp (bool pedalLabel)
{
    // The help says what a click does: in the pedal view the button leads back.
    if (pedalLabel)
        tovu::setHelp (viewButton, "Full view", "Shows the whole of VELDORAN again: the vael, every knob and the moons. Same sound.");
    else
        tovu::setHelp (viewButton, "Pedal", "Shows VELDORAN as its pedal: six knobs, three switches. Same sound.");
}

void VaelContent::resized()
{
    header.style = 0;
    pedalPresetPill.style = 1;
    if (pedalShown)
        layoutPedalView();
    else
        layoutFullView();
    layoutOverlays();
}

void VaelContent::layoutPedalView()
{
    const int w = getWidth();
    // The view starts 44 pixels above the content, so that strip at its top is cut off, and it
    // ends at 730, just 4 above the preset pill. The pill ends at 768, 8 above the footer.
    pedalView.setBounds (0, kPedalViewTop, w, kPedalViewHeight);
    pedalPresetPill.setBounds (w / 2 - kPedalPillWidth / 2, kPedalPillY, kPedalPillWidth, kPedalPillHeight);
    // Without a view button in the pedal edition the footer runs from margin to margin. The button
    // still gets bounds below, but applyViewMode keeps it hidden there.
    const int footerWidth = pedalEdition ? w - 2 * kMargin : w - kFooterRightSpace;
    footer.setBounds (kMargin, kPedalFooterY, footerWidth, kPedalFooterHeight);
    viewButton.setBounds (footer.getRight() + kGap, footer.getY() + (footer.getHeight() - kViewButtonHeight) / 2,
                          kViewButtonWidth, kViewButtonHeight);
}

void VaelContent::layoutFullView()
{
    const int w = getWidth();
    const int cw = juce::jmax (w - 2 * kMargin, 0);
    int y = 0;
    // Height not yet given out. Header, hero, control row and footer with their three gaps need 58
    // + 8 + 540 + 8 + 160 + 8 + 28 = 810. With less than that the footer shrinks first, then the
    // parts above it.
    int remaining = juce::jmax (getHeight(), 0);
    const auto gap = [&] { takeTop (y, remaining, kGap, 0, 0); };

    header.setBounds (takeTop (y, remaining, kHeaderHeight, kMargin, cw));
    const auto pill = header.getPill().getBounds();
    // 104 is the button's width of 92 plus 12 of space before the pill, and 13 is half its height,
    // which centres it on the pill. The pill's bounds are relative to the header, so the header's
    // position is added.
    randomButton.setBounds (header.getX() + pill.getX() - 104, header.getY() + pill.getY() + pill.getHeight() / 2 - 13,
                            kRandomWidth, kButtonHeight);

    // Output, undo and bypass from the right end of the span between the pill and the About button.
    {
        const int left = pill.getRight() + 24;
        const int right = header.getInfoButton().getX() - 16;
        // When the pill and the About button leave no room, right falls below left. The span then
        // starts at the smaller of the two and has length 0, never a negative one.
        const int x0 = header.getX() + juce::jmin (left, right);
        int s = juce::jmax (right - left, 0);
        const int hy = header.getY(), hh = header.getHeight();
        // Each control takes a slot from the right end of the span, and keeps its full size
        // centred on that slot even when the slot is narrower. All three need 168 + 14 + 78 + 14 +
        // 108 = 382. With a span of 300, output and undo fit, and 26 is left for bypass, which
        // then sticks out 41 on either side. Bypass, placed last, is the first to lose its room.
        const int o = juce::jmin (s, kOutputWidth);
        outputKnob->setBounds (x0 + s - o + (o - kOutputWidth) / 2, hy + (hh - kOutputHeight) / 2, kOutputWidth, kOutputHeight);
        s -= o;
        s -= juce::jmin (s, kClusterGap);
        const int u = juce::jmin (s, kUndoWidth);
        undoButton.setBounds (x0 + s - u + (u - kUndoWidth) / 2, hy + (hh - kButtonHeight) / 2, kUndoWidth, kButtonHeight);
        s -= u;
        s -= juce::jmin (s, kClusterGap);
        const int b = juce::jmin (s, kBypassWidth);
        bypassButton->setBounds (x0 + s - b + (b - kBypassWidth) / 2, hy + (hh - kButtonHeight) / 2, kBypassWidth, kButtonHeight);
    }

    gap();
    hero.setBounds (takeTop (y, remaining, kHeroHeight, kMargin, cw));

    gap();
    const auto row = takeTop (y, remaining, kControlRowHeight, kMargin, cw);
    {
        // The row is handed out from the right, and the knobs get what is left. The three panels
        // and their gaps take 330 + 8 + 130 + 8 + 226 + 8 = 710, so a content width of 1400 leaves
        // the knobs 690.
        int rw = cw;
        const auto takeRight = [&] (int width)
        {
            const int taken = juce::jmin (rw, width);
            juce::Rectangle<int> part (kMargin + rw - taken, row.getY(), taken, row.getHeight());
            rw -= taken;
            return part;
        };
        const auto rowGap = [&] { rw -= juce::jmin (rw, kGap); };
        moonsPanel->setBounds (takeRight (kMoonsPanelWidth));
        rowGap();
        freezeSwitch->setBounds (takeRight (kFreezeWidth));
        rowGap();
        modeRowRects.modeRowArea = takeRight (kModeRowWidth);
        rowGap();
        modeRowRects.knobRowArea = { kMargin, row.getY(), rw, row.getHeight() };
    }
    keyHelp.setBounds (modeRowRects.modeRowArea);

    // The knobs share the row by weight; BLOOM, the large one, takes more.
    {
        const auto& area = modeRowRects.knobRowArea;
        const int ax = area.getX() + 6, aw = juce::jmax (area.getWidth() - 12, 0);
        const int ay = area.getY() + 12, ah = juce::jmax (area.getHeight() - 24, 0);
        float totalWeight = 0.0f;
        for (const auto& knob : knobs)
            totalWeight += knob->large ? kLargeKnobWeight : 1.0f;
        // The constructor has filled knobs before the first layout, so the weight is not zero.
        const float unit = (float) aw / totalWeight;
        int free = aw, slotX = ax;
        for (auto& knob : knobs)
        {
            // Rounding can make the widths add up to more than the row. With 678 to share, a unit
            // is 91.6, so six knobs want 92 and BLOOM 128, 680 in all. The last slot is cut to the
            // 90 still free, and its knob keeps its width of 92 but moves 1 to the left.
            const int want = juce::roundToInt ((knob->large ? kLargeKnobWeight : 1.0f) * unit);
            const int slot = juce::jmin (free, want);
            knob->setBounds (slotX + (slot - want) / 2, ay + (ah - kKnobHeight) / 2, want, kKnobHeight);
            slotX += slot;
            free -= slot;
        }
    }
    // Uses the knob bounds set just above, so it has to follow that loop. The lock sits to the
    // right of MIX's centre, and dividerX is the midpoint between MIX and DUCK.
    const auto mix = knobs[4]->getBounds();
    lockButton->setBounds (mix.getX() + mix.getWidth() / 2 + 26, mix.getY() + 2, 20, 20);
    dividerX = (mix.getRight() + knobs[5]->getX()) / 2;

    {
        // These rectangles are in the content's coordinates, because the content paints the row.
        // At the full width of 226, DRUMS spans 90 to 152 and AUTO 158 to 210, leaving 6 between
        // them.
        auto& r = modeRowRects;
        const int mx = r.modeRowArea.getX(), my = r.modeRowArea.getY(), mw = r.modeRowArea.getWidth();
        r.autoPill = { mx + mw - 68, my + 9, 52, 20 };
        r.drumsPill = { mx + mw - 136, my + 9, 62, 20 };
        r.keyLineArea = { mx + 20, my + 55, mw - 40, 26 };
        r.chordsPill = { mx + 20, my + 120, 70, 20 };
        r.playPill = { mx + 96, my + 120, 50, 20 };
        r.allOnPill = { r.keyLineArea.getRight() - 58, r.keyLineArea.getBottom() + 2, 58, 18 };

        // Moves a pill into keyHelp's coordinates and adds 3 on each side, so the help area is
        // slightly larger than the pill.
        const auto inRow = [&] (juce::Rectangle<int> pillArea) { return pillArea.translated (-mx, -my).expanded (3); };
        autoHelp.setBounds (inRow (r.autoPill));
        drumsHelp.setBounds (inRow (r.drumsPill));
        chordsHelp.setBounds (inRow (r.chordsPill));
        // Wider than its pill: at full width it runs from 96 to 214, which also covers the space
        // to the right of PLAY. It starts at the pill's own left edge, clear of the CHORDS area,
        // which ends at 93.
        playHelp.setBounds (juce::jmin (96, mw - 12), 117, juce::jmax (mw - 108, 0), 26);
        allOnHelp.setBounds (inRow (r.allOnPill));
    }

    gap();
    const auto footerArea = takeTop (y, remaining, kFooterHeight, kMargin, juce::jmax (w - kFooterRightSpace, 0));
    footer.setBounds (footerArea);
    viewButton.setBounds (footer.getRight() + kGap, footer.getY() + (footer.getHeight() - kViewButtonHeight) / 2,
                          kViewButtonWidth, kViewButtonHeight);
}

void VaelContent::layoutOverlays()
{
    // Both overlays exist only while needed, hence the null checks. They cover the whole content
    // in either view, so they are placed after the view's own layout.
    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());
    if (keyPicker != nullptr)
        keyPicker->setBounds (getLocalBounds());
}

void VaelContent::paint (juce::Graphics& g)
{
    // Declared first so that its scope spans all the drawing below.
    const tovu::compat::ScopedPaintTimer<tovu::FrameValve> timer (*this, frameValve);
    g.fillAll (palette.background);
    // The mode row has no component of its own, so it has to be skipped here in the pedal view.
    // Its rectangles are set only by layoutFullView.
    if (! pedalShown)
        paintModeRow (g);
}
