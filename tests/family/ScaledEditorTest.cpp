// The scaled editor: opening scale from the stored zoom, fitting, zoom writes, the size menu, design sizes.
#include "family/MakerSettings.h"
#include "family/Platform.h"
#include "family/ScaledEditor.h"

#include "SettingsHome.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Scale limits and default for all editors here. The numbers expected below follow from them, such
// as 1300 * 0.6 = 780 for the smallest width.
constexpr double kMin = 0.6, kMax = 1.6, kDefault = 0.9;

// The least an audio processor must implement. It offers no editor, because the tests build theirs
// directly and need it only as the constructor's argument.
class SilentProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "Silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

constexpr int kResizeCorner = 18;
const juce::Colour kContentColour { 0xff3060a0 }, kMarginColour { 0xff090b10 };

// A content that covers its whole design area in one colour, so that a picture shows where it is drawn.
struct SolidContent : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (kContentColour); }
};

// The content is built before the editor and destroyed after it, as the product's editor does.
struct ContentHolder
{
    explicit ContentHolder (int w, int h) { designed.setSize (w, h); }
    SolidContent designed;
};

class TestEditor : private ContentHolder, public tovu::ScaledEditor
{
public:
    TestEditor (juce::AudioProcessor& p, const juce::String& name, int w = 1300, int h = 830, double defaultScale = kDefault)
        : ContentHolder (w, h), tovu::ScaledEditor (p, designed, name, kMin, kMax, defaultScale)
    {
        setBackgroundColour (kMarginColour);
    }

    // Counts layouts after construction only: calls made while the ScaledEditor base is being
    // built do not reach this override.
    void resized() override
    {
        tovu::ScaledEditor::resized();
        ++layouts;
    }

    juce::Component& getContent() { return designed; }
    int layouts = 0;
};

// A host window that never gets smaller than the editor's first size (Ardour's plug-in window does so): it
// gives every smaller size the editor asks for back at that size, larger sizes as asked.
class NonShrinkingParent : public juce::Component
{
public:
    explicit NonShrinkingParent (juce::Component& editorToHost)
        : editor (editorToHost), smallest (editorToHost.getWidth(), editorToHost.getHeight())
    {
        setSize (smallest.x, smallest.y);
        addAndMakeVisible (editor);
    }

    void childBoundsChanged (juce::Component*) override
    {
        const auto kept = juce::Point<int> (juce::jmax (smallest.x, editor.getWidth()), juce::jmax (smallest.y, editor.getHeight()));
        setSize (kept.x, kept.y);
        if (editor.getWidth() != kept.x || editor.getHeight() != kept.y)
            editor.setBounds (0, 0, kept.x, kept.y);
    }

private:
    juce::Component& editor;
    juce::Point<int> smallest;
};

// Where the content's design corners land in the editor.
juce::Rectangle<int> drawnArea (juce::Component& content)
{
    const auto corners = content.getLocalBounds().toFloat().transformedBy (content.getTransform());
    return corners.getSmallestIntegerContainer();
}

// The action of the size menu's item with that text, empty when there is none.
std::function<void()> sizeMenuAction (tovu::ScaledEditor& editor, const juce::String& text)
{
    const auto menu = editor.createSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().action;
    return {};
}

// One counter serves all stems, so no two editors in a run share a zoom key and a zoom stored by
// one case cannot leak into another.
juce::String uniqueName (const char* stem)
{
    static std::atomic<int> counter { 0 };
    return juce::String (stem) + " " + juce::String (++counter);
}

// Reads the file afresh instead of asking tovu::windowSettings(), so a zoom held only in memory
// shows up as "missing" or as the old value.
juce::var storedOnDisk (const juce::String& editorName)
{
    juce::PropertiesFile file (tovu::detail::makerSettingsFile ("Window"), tovu::detail::makerSettingsOptions ("Window"));
    return file.getValue ("zoom." + editorName, "missing");
}

class ScaledEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing_support::useTemporarySettingsHome();
        useDisplay (juce::Rectangle<int> (0, 0, 1920, 1040));
    }

    void TearDown() override { tovu::platform::setDisplayQuery ({}); }

    // The area is captured by value, as the query is called after this function has returned. An
    // empty optional stands for no main display.
    static void useDisplay (std::optional<juce::Rectangle<int>> userArea)
    {
        tovu::platform::setDisplayQuery ([userArea] { return userArea; });
    }

    // An empty value removes the key, so that the editor finds no zoom at all.
    static void store (const juce::String& name, const juce::String& value)
    {
        if (value.isEmpty())
            tovu::windowSettings().removeValue ("zoom." + name);
        else
            tovu::windowSettings().setValue ("zoom." + name, value);
    }

    // A member of the fixture, so it outlives the editors that the test bodies create on it.
    SilentProcessor processor;
};
} // namespace

TEST_F (ScaledEditorTest, OpeningScaleFollowsStoredZoomAndDisplay)
{
    struct Case
    {
        const char* stored;
        juce::Rectangle<int> display;
        double expectedScale;
    };
    // Lowering does not look for the largest scale that fits: 1.25 on the first display drops to
    // 1.0, although 1.15 would be 954.5 high and fit into 960.
    const juce::Rectangle<int> desk (0, 0, 1920, 1040), huge (0, 0, 3840, 2160), small (0, 0, 800, 600);
    const Case cases[] {
        { "", desk, 0.9 },      // no zoom stored: the default
        { "1.25", desk, 1.0 },  // 1037.5 high does not fit 1040 - 80: lowered to 1.0
        { "2.0", huge, 1.6 },   // fits, then limited to the highest scale
        { "abc", desk, 0.6 },   // not a number reads as 0: the lowest scale
        { "nan", desk, 0.9 },   // not finite counts as missing
        { "inf", desk, 0.9 },
        { "-inf", desk, 0.9 },
        { "", small, 0.6 },     // even 0.6 does not fit: 0.6 all the same
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("stored \"") + c.stored + "\", display " + c.display.toString());
        // Display and stored zoom must be in place before the editor is built, since its opening
        // scale comes from them.
        useDisplay (c.display);
        const auto name = uniqueName ("Open");
        store (name, c.stored);

        TestEditor editor (processor, name);
        EXPECT_NEAR (editor.getScale(), c.expectedScale, 1e-9);
        EXPECT_EQ (editor.getWidth(), juce::roundToInt (1300 * c.expectedScale));
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (830 * c.expectedScale));
        // The content keeps its design size at each scale; only the editor's own size follows the
        // scale.
        EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 1300, 830));
        // A limited scale must not replace the user's choice: "2.0" opens at 1.6 and still reads
        // "2.0" afterwards.
        EXPECT_EQ (tovu::windowSettings().getValue ("zoom." + name), juce::String (c.stored)) << "opening wrote a zoom";
    }
}

TEST_F (ScaledEditorTest, WithoutMainDisplayTheStoredZoomIsUsedAsIs)
{
    useDisplay (std::nullopt);
    const auto name = uniqueName ("Headless");
    store (name, "1.25");

    TestEditor editor (processor, name);
    // The same zoom is lowered to 1.0 on a 1920 by 1040 display, so 1.25 shows that no fitting
    // took place.
    EXPECT_DOUBLE_EQ (editor.getScale(), 1.25);
}

TEST_F (ScaledEditorTest, UserScalesAreWrittenToTheFileAtOnce)
{
    const auto name = uniqueName ("Store");
    TestEditor editor (processor, name);

    editor.setScale (1.25);
    EXPECT_EQ (storedOnDisk (name).toString(), "1.25");

    // A drag of the resize corner (or a host resize) to 1183 wide.
    editor.setSize (1183, 755);
    EXPECT_EQ (storedOnDisk (name).toString(), "0.91");

    // Choosing the stored scale again writes nothing.
    tovu::windowSettings().setValue ("zoom." + name, 1.25);
    tovu::detail::makerSettingsFile ("Window").deleteFile();
    editor.setScale (1.25);
    EXPECT_FALSE (tovu::detail::makerSettingsFile ("Window").exists());
}

TEST_F (ScaledEditorTest, SizeMenuOffersPercentagesWithinLimitsAndTicksTheCurrentOne)
{
    const auto name = uniqueName ("Menu");
    TestEditor editor (processor, name);

    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts, ticked;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            texts.add (it.getItem().text);
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        }
        return std::make_pair (texts, ticked);
    };

    // The default 0.9 equals no percentage: it is offered in its place among them, ticked while it shows.
    const auto [texts, ticked] = itemsOf (editor.createSizeMenu());
    EXPECT_EQ (texts.joinIntoString (" "), "60% 75% 85% 90% 100% 115% 125% 150%");
    EXPECT_EQ (ticked.joinIntoString (" "), "90%");

    editor.setScale (1.0);
    EXPECT_EQ (itemsOf (editor.createSizeMenu()).second.joinIntoString (" "), "100%");

    // An item's action sets its scale; after the editor is gone it does nothing.
    const auto action125 = sizeMenuAction (editor, "125%");
    ASSERT_TRUE (action125 != nullptr);
    action125();
    EXPECT_NEAR (editor.getScale(), 1.25, 1e-9);
    EXPECT_EQ (storedOnDisk (name).toString(), "1.25");

    // Its item brings the editor back to the default.
    const auto action90 = sizeMenuAction (editor, "90%");
    ASSERT_TRUE (action90 != nullptr);
    action90();
    EXPECT_EQ (editor.getWidth(), 1170);
    EXPECT_EQ (storedOnDisk (name).toString(), "0.9");

    // A default that is one of the percentages is not offered twice.
    TestEditor atOne (processor, uniqueName ("MenuAtOne"), 1300, 830, 1.0);
    EXPECT_EQ (itemsOf (atOne.createSizeMenu()).first.joinIntoString (" "), "60% 75% 85% 100% 115% 125% 150%");

    std::function<void()> orphan;
    {
        TestEditor closed (processor, uniqueName ("Closed"));
        const auto closedMenu = closed.createSizeMenu();
        for (juce::PopupMenu::MenuItemIterator it (closedMenu); it.next();)
            orphan = it.getItem().action;
    }
    orphan();
}

TEST_F (ScaledEditorTest, ChangingTheDesignSizeKeepsTheStoredZoom)
{
    const auto name = uniqueName ("Views");
    TestEditor editor (processor, name);
    editor.setScale (1.15);
    ASSERT_EQ (storedOnDisk (name).toString(), "1.15");

    // 900 * 1.15 does not fit 960: the view opens lowered, but the zoom the user chose stays stored.
    editor.setBaseSize (460, 900);
    EXPECT_NEAR (editor.getScale(), 1.0, 1e-9);
    EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 460, 900));
    EXPECT_EQ (storedOnDisk (name).toString(), "1.15");
    // The fallback of -1 cannot be mistaken for a stored zoom.
    EXPECT_EQ (tovu::getZoom (name, -1.0), 1.15);

    // Back at the first size, 830 * 1.15 = 954.5 fits into 960 again, so the scale returns to the
    // stored 1.15 and does not stay at 1.0. The width is 1300 * 1.15 = 1495.
    editor.setBaseSize (1300, 830);
    EXPECT_NEAR (editor.getScale(), 1.15, 1e-9);
    EXPECT_EQ (editor.getWidth(), 1495);
}

TEST_F (ScaledEditorTest, ResizingKeepsTheAspectBetweenTheLowestAndHighestScale)
{
    TestEditor editor (processor, uniqueName ("Limits"));
    const auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    // The limits are the design size times 0.6 and 1.6: 780 by 498 up to 2080 by 1328.
    EXPECT_EQ (limits->getMinimumWidth(), 780);
    EXPECT_EQ (limits->getMinimumHeight(), 498);
    EXPECT_EQ (limits->getMaximumWidth(), 2080);
    EXPECT_EQ (limits->getMaximumHeight(), 1328);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1300.0 / 830.0);
    EXPECT_TRUE (editor.isResizable());

    // The limits must follow the new design size, 460 * 0.6 = 276 and 460 * 1.6 = 736; the old
    // ones would force a wrong shape on the next resize.
    editor.setBaseSize (460, 830);
    EXPECT_EQ (limits->getMinimumWidth(), 276);
    EXPECT_EQ (limits->getMaximumWidth(), 736);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 460.0 / 830.0);
}

TEST_F (ScaledEditorTest, SameDesignWidthStillLaysTheContentOut)
{
    TestEditor editor (processor, uniqueName ("Relayout"));
    const auto before = editor.layouts;
    // A component whose size stays the same gets no resized() call from JUCE, so setBaseSize() has
    // to bring about the layout in some other way.
    editor.setBaseSize (1300, 830);
    EXPECT_GT (editor.layouts, before);
}

TEST_F (ScaledEditorTest, EmptyContentNeverDividesByZero)
{
    const auto name = uniqueName ("Empty");
    // A design size of 0 by 0 would make both the fit and the scale worked out from the editor's
    // width a division by zero.
    TestEditor editor (processor, name, 0, 0);
    EXPECT_TRUE (std::isfinite (editor.getScale()));
    EXPECT_GE (editor.getWidth(), 1);
    EXPECT_GE (editor.getHeight(), 1);

    editor.setBaseSize (0, 0);
    EXPECT_TRUE (std::isfinite (editor.getScale()));
    // A scale that is not finite must not end up in the settings either; with nothing stored, this
    // reads the fallback of 1.
    EXPECT_TRUE (std::isfinite (tovu::getZoom (name, 1.0)));
}

TEST_F (ScaledEditorTest, ASizeOfAnotherAspectShowsTheWholeContentCentredAndStoresThatScale)
{
    const auto name = uniqueName ("Aspect");
    TestEditor editor (processor, name);

    struct Case
    {
        int width, height;
        double scale;
        juce::Rectangle<int> area;
    };
    const Case cases[] {
        { 1400, 747, 0.9, { 115, 0, 1170, 747 } },  // wider than the content: margins left and right
        { 1170, 900, 0.9, { 0, 76, 1170, 747 } },   // taller: margins above and below
        { 1300, 830, 1.0, { 0, 0, 1300, 830 } },    // the content's own aspect: no margin
        { 2000, 830, 1.0, { 350, 0, 1300, 830 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);
        EXPECT_NEAR (editor.getScale(), c.scale, 1e-9);
        EXPECT_EQ (editor.getContentArea(), c.area);
        EXPECT_EQ (drawnArea (editor.getContent()), c.area);
        EXPECT_DOUBLE_EQ ((double) storedOnDisk (name), c.scale);

        // The content covers its area and the rest is in the background colour, every pixel of it but the
        // framework's resize corner.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto corner = editor.getLocalBounds().removeFromBottom (kResizeCorner).removeFromRight (kResizeCorner);
        int wrong = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! corner.contains (x, y))
                    wrong += image.getPixelAt (x, y) != (c.area.contains (x, y) ? kContentColour : kMarginColour);
        EXPECT_EQ (wrong, 0);
    }
}

TEST_F (ScaledEditorTest, InAWindowThatNeverShrinksEveryViewAndSizeStaysWhole)
{
    const auto name = uniqueName ("Kept");
    auto editor = std::make_unique<TestEditor> (processor, name);
    ASSERT_EQ (editor->getWidth(), 1170);
    NonShrinkingParent host (*editor);

    const auto expectWholeAtTheKeptSize = [&] (const juce::Rectangle<int>& area)
    {
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1170, 747));
        EXPECT_NEAR (editor->getScale(), 0.9, 1e-9);
        EXPECT_EQ (drawnArea (editor->getContent()), area);
        EXPECT_EQ (storedOnDisk (name).toString(), "0.9");
    };
    const auto chooseSmallerSizes = [&]
    {
        for (const auto* item : { "85%", "75%", "60%" })
        {
            SCOPED_TRACE (item);
            const auto action = sizeMenuAction (*editor, item);
            ASSERT_TRUE (action != nullptr);
            action();
            expectWholeAtTheKeptSize (editor->getContentArea());
            EXPECT_TRUE (editor->getLocalBounds().contains (drawnArea (editor->getContent())));
        }
    };

    // To the pedal's design size: 414 x 747 asked, 1170 x 747 kept; the pedal at 0.9 in the middle, not at 2.54.
    editor->setBaseSize (460, 830);
    expectWholeAtTheKeptSize ({ 378, 0, 414, 747 });
    chooseSmallerSizes();

    editor->setBaseSize (1300, 830);
    expectWholeAtTheKeptSize ({ 0, 0, 1170, 747 });
    chooseSmallerSizes();

    // A larger size is granted; the smaller one after it is kept at the first size again.
    editor->setScale (1.15);
    EXPECT_EQ (editor->getWidth(), 1495);
    EXPECT_EQ (storedOnDisk (name).toString(), "1.15");
    editor->setScale (0.75);
    expectWholeAtTheKeptSize ({ 0, 0, 1170, 747 });

    // Closed in the pedal view and opened again: at the zoom that was showing.
    editor->setBaseSize (460, 830);
    editor.reset();
    TestEditor reopened (processor, name, 460, 830);
    EXPECT_EQ (reopened.getWidth(), 414);
    EXPECT_EQ (reopened.getHeight(), 747);
}
