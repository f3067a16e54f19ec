// The About card: its rectangle, clicks inside, outside and on the link, and Escape.
#include "family/AboutPanel.h"

#include "ComponentEvents.h"
#include "FamilyTestData.h"

#include <gtest/gtest.h>

namespace
{
using family_testing::productAboutInfo;

// Drives one About panel with made-up mouse and key events and checks how it answers. The fixture
// sizes the panel and hooks its two callbacks to a counter and a list, so a test sends an event
// and then reads closes and opened. The palette stands before the panel in the member order
// because the panel is built with its address. Tests that need other texts build a panel of their
// own, and may count into the same two members.
class AboutPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (1300, 830);
        panel.onClose = [this] { ++closes; };
        panel.openLink = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
    }

    void release (juce::Point<float> p) { panel.mouseUp (testing_support::mouseEventAt (panel, p)); }

    tovu::family::Palette palette;
    tovu::family::AboutPanel panel { &palette, productAboutInfo() };
    int closes = 0;
    juce::StringArray opened;
};
} // namespace

TEST_F (AboutPanelTest, CardIsCentredAndSizedByTheBody)
{
    // The compact card without body text is 520 by 230, so it starts at (1300 - 520) / 2 = 390 and
    // (830 - 230) / 2 = 300.
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<float> (390.0f, 300.0f, 520.0f, 230.0f));

    // Measures a fresh panel for each case. The palette is declared before the panel, so it
    // outlives the panel that was given its address.
    const auto cardFor = [] (bool compact, const juce::String& body)
    {
        auto info = productAboutInfo();
        info.compact = compact;
        info.bodyText = body;
        tovu::family::Palette p;
        tovu::family::AboutPanel about (&p, info);
        about.setSize (1300, 830);
        return about.getCardBounds();
    };
    EXPECT_EQ (cardFor (false, {}).getHeight(), 340.0f);
    EXPECT_EQ (cardFor (true, "One line.").getHeight(), 340.0f) << "the body takes at least 110";
    EXPECT_GT (cardFor (true, juce::String::repeatedString ("Many words to wrap. ", 60)).getHeight(), 340.0f);

    // A panel lower than the card still centres it; one narrower than the card (the pedal view, 460 wide)
    // narrows it to keep 16 on each side, so nothing of it is cut off.
    panel.setSize (400, 200);
    // The width is 400 - 2 * 16 = 368. The height is not reduced, so the top goes negative: (200 -
    // 230) / 2 = -15.
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<float> (16.0f, -15.0f, 368.0f, 230.0f));
    // The narrowest panel that still takes the card at full width: 552 - 2 * 16 = 520.
    panel.setSize (552, 400);
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<float> (16.0f, 85.0f, 520.0f, 230.0f));
}

TEST_F (AboutPanelTest, ClicksInsideDoNothingOutsideCloseAndTheLinkOpensTheReviewPage)
{
    release ({ 450.0f, 350.0f });
    EXPECT_EQ (closes, 0);

    release ({ 100.0f, 100.0f });
    EXPECT_EQ (closes, 1);

    const auto link = panel.getLinkBounds();
    // An assertion, because the click further down is aimed at the centre of this rectangle.
    ASSERT_FALSE (link.isEmpty());
    EXPECT_FLOAT_EQ (link.getRight(), 390.0f + 520.0f - 32.0f);
    EXPECT_FLOAT_EQ (link.getBottom(), 300.0f + 230.0f - 28.0f);
    release (link.getCentre());
    EXPECT_EQ (closes, 1) << "the card stays open";
    EXPECT_EQ (opened, juce::StringArray { "https://brenvik.com/plugins/veldoran/?review=1#reviews" });
}

TEST_F (AboutPanelTest, LinkHoverFollowsTheMouse)
{
    const auto link = panel.getLinkBounds();
    panel.mouseMove (testing_support::mouseEventAt (panel, link.getTopLeft()));
    EXPECT_TRUE (panel.isLinkHovered()) << "left and top edges are inside";
    panel.mouseMove (testing_support::mouseEventAt (panel, link.getBottomRight()));
    EXPECT_FALSE (panel.isLinkHovered()) << "right and bottom edges are outside";

    // Sets the hover again first, so that the exit has something to clear.
    panel.mouseMove (testing_support::mouseEventAt (panel, link.getCentre()));
    panel.mouseExit (testing_support::mouseEventAt (panel, { 0.0f, 0.0f }));
    EXPECT_FALSE (panel.isLinkHovered());
}

TEST_F (AboutPanelTest, WithoutReviewAddressThereIsNoLink)
{
    auto info = productAboutInfo();
    info.reviewUrl.clear();
    tovu::family::AboutPanel plain (&palette, info);
    plain.setSize (1300, 830);
    plain.openLink = [this] (const juce::URL& url) { opened.add (url.toString (true)); };
    plain.onClose = [this] { ++closes; };

    EXPECT_TRUE (plain.getLinkBounds().isEmpty());
    // Both panels have the same size and card, so the fixture's link centre is where this panel's
    // link would have been.
    plain.mouseUp (testing_support::mouseEventAt (plain, panel.getLinkBounds().getCentre()));
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (closes, 0) << "inside the card";
}

TEST_F (AboutPanelTest, EscapeClosesUnlessModifiedOrNobodyListens)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    // True means the key was used up; false lets JUCE offer it to the parent component.
    EXPECT_TRUE (panel.keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);

    for (const auto modifier : { ModifierKeys::ctrlModifier, ModifierKeys::shiftModifier, ModifierKeys::altModifier })
        EXPECT_FALSE (panel.keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys (modifier), 0)));
    EXPECT_FALSE (panel.keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_EQ (closes, 1);

    // With no callback there is nothing to close, so the panel must leave the key to others.
    panel.onClose = nullptr;
    EXPECT_FALSE (panel.keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
}
