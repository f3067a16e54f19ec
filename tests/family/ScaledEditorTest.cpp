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

// The content is built before the editor and destroyed after it, as the product's editor does.
struct ContentHolder
{
    explicit ContentHolder (int w, int h) { designed.setSize (w, h); }
    juce::Component designed;
};

// Bases are constructed in the order listed, so ContentHolder must stay first; swapped,
// ScaledEditor would be given a component that does not exist yet.
class TestEditor : private ContentHolder, public tovu::ScaledEditor
{
public:
    TestEditor (juce::AudioProcessor& p, const juce::String& name, int w = 1300, int h = 830)
        : ContentHolder (w, h), tovu::ScaledEditor (p, designed, name, kMin, kMax, kDefault)
    {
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

    // Collects the item texts in menu order, and separately those that are ticked.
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

    // At the default 0.9 there is no item to tick.
    const auto [texts, ticked] = itemsOf (editor.createSizeMenu());
    EXPECT_EQ (texts.joinIntoString (" "), "60% 75% 85% 100% 115% 125% 150%");
    EXPECT_TRUE (ticked.isEmpty());

    editor.setScale (1.0);
    // The menu is built again because the tick is set when the menu is created.
    EXPECT_EQ (itemsOf (editor.createSizeMenu()).second.joinIntoString (" "), "100%");

    // An item's action sets its scale; after the editor is gone it does nothing.
    std::function<void()> action125;
    const auto menu = editor.createSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "125%")
            action125 = it.getItem().action;
    ASSERT_TRUE (action125 != nullptr);
    action125();
    EXPECT_NEAR (editor.getScale(), 1.25, 1e-9);
    EXPECT_EQ (storedOnDisk (name).toString(), "1.25");

    std::function<void()> orphan;
    {
        TestEditor closed (processor, uniqueName ("Closed"));
        const auto closedMenu = closed.createSizeMenu();
        // Each round overwrites the last, leaving the final item's action. The copy outlives both
        // menu and editor, which end with this block.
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
