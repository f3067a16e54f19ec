// Boxes drawn inside their owner: the answers their buttons and keys give, the menu look's width limit, and
// boxes that outlive nothing.
#include "ProcessorFixture.h"

#include "family/InlineBoxes.h"
#include "family/MenuLookAndFeel.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The boxes are declared last and so destroyed first, while the component they sit in and the
// palette they point to still exist. Keep that order.
struct Owner
{
    tovu::family::Palette palette;
    juce::Component component;
    std::unique_ptr<tovu::family::InlineBoxes> boxes;

    Owner()
    {
        component.setSize (600, 400);
        boxes = std::make_unique<tovu::family::InlineBoxes> (component, &palette);
    }
};

// The order of the buttons matters, because it decides the result each one gives.
juce::MessageBoxOptions optionsWith (juce::StringArray buttons)
{
    auto options = juce::MessageBoxOptions().withTitle ("Title").withMessage ("A message.");
    for (const auto& button : buttons)
        options = options.withButton (button);
    return options;
}
} // namespace

// The last button answers 0 and those before it count from 1: Yes 1, No 2, Cancel 0. A lone button
// is the last one, so OK gives 0. Return answers as the first button does, and Escape gives 0.
TEST (InlineBoxes, ButtonsAndKeysAnswerAsTheFrameworksBoxesDo)
{
    struct Case
    {
        juce::StringArray buttons;
        juce::String pressed; // a button's text, or "Return" / "Escape"
        int expected;
    };
    const Case cases[] = {
        { { "OK" }, "OK", 0 },           { { "OK" }, "Return", 0 },          { { "OK" }, "Escape", 0 },
        { { "Delete", "Cancel" }, "Delete", 1 }, { { "Delete", "Cancel" }, "Cancel", 0 },
        { { "Delete", "Cancel" }, "Return", 1 }, { { "Delete", "Cancel" }, "Escape", 0 },
        { { "Yes", "No", "Cancel" }, "No", 2 },  { { "Yes", "No", "Cancel" }, "Escape", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.buttons.joinIntoString (",") + " " + c.pressed);
        Owner owner;
        // -1 is not among the expected results, so it shows that no answer came. The separate
        // count catches a callback that runs twice.
        int answer = -1, answers = 0;
        owner.boxes->show (optionsWith (c.buttons), [&] (int result) { answer = result; ++answers; });
        auto open = owner.boxes->getOpenBoxes();
        ASSERT_EQ (open.size(), 1u);
        auto* box = open.front();
        EXPECT_EQ (box->getParentComponent(), &owner.component);
        EXPECT_TRUE (box->isCurrentlyModal());

        // Keys go straight to the box, so no keyboard focus or real window is needed. The true
        // result means the key was used up.
        if (c.pressed == "Return" || c.pressed == "Escape")
            EXPECT_TRUE (box->keyPressed (juce::KeyPress (c.pressed == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey)));
        else
            box->getButton (c.pressed)->triggerClick();
        // triggerClick only posts a message, so the click happens, and the answer arrives, once
        // the loop has run.
        runMessageLoop (30);
        EXPECT_EQ (answer, c.expected);
        EXPECT_EQ (answers, 1);
        EXPECT_TRUE (owner.boxes->getOpenBoxes().empty()) << "an answered box goes";
        EXPECT_EQ (owner.component.getNumChildComponents(), 0);
    }
}

// Two boxes are open at once, to show that closing covers more than the front one.
TEST (InlineBoxes, BoxesStillOpenCloseWithTheirOwnerWithoutAnswering)
{
    int answers = 0;
    {
        Owner owner;
        owner.boxes->show (optionsWith ({ "OK" }), [&answers] (int) { ++answers; });
        owner.boxes->show (optionsWith ({ "Delete", "Cancel" }), [&answers] (int) { ++answers; });
        EXPECT_EQ (owner.boxes->getOpenBoxes().size(), 2u);
        // Done by hand while the component is alive, so that its children can still be counted
        // afterwards.
        owner.boxes.reset();
        EXPECT_EQ (owner.component.getNumChildComponents(), 0);
    }
    // Gives a late callback the chance to run. Without this the count would be 0 simply because no
    // message had been handled yet.
    runMessageLoop (50);
    EXPECT_EQ (answers, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "nothing left blocking input";
}

TEST (InlineBoxes, ALongMessageWrapsInsideACardThatFitsItsOwner)
{
    tovu::family::Palette palette;
    // From a roomy owner to a narrow one, where the card has to shrink with its owner to stay
    // inside.
    for (const int ownerWidth : { 1300, 460, 300 })
    {
        SCOPED_TRACE (ownerWidth);
        // Thirty repeats of 15 characters make a message of 450, too long for one line at these
        // widths.
        tovu::family::InlineBox box (&palette, "Could Not Save", juce::String::repeatedString ("a long message ", 30),
                                     juce::MessageBoxIconType::InfoIcon);
        box.addButton ("OK", 0);
        // The button is added before the size is set, and the bounds are read only after it, since
        // the layout depends on the owner's size.
        box.setSize (ownerWidth, 830);
        const auto card = box.getCardBounds();
        EXPECT_LE (card.getWidth(), tovu::family::InlineBox::kMaxCardWidth);
        EXPECT_TRUE (box.getLocalBounds().contains (card)) << card.toString();
        EXPECT_TRUE (card.contains (box.getButton ("OK")->getBounds()));
        EXPECT_GT (card.getHeight(), 120) << "the message takes several lines";
    }
}

TEST (MenuLook, NoItemGrowsWiderThanTheLookAllows)
{
    tovu::family::Palette palette;
    tovu::family::MenuLookAndFeel look (&palette);
    int width = 0, height = 0;
    // The -1 asks for no particular height, so the look's own item height is expected.
    look.getIdealPopupMenuItemSize ("Pad", false, -1, width, height);
    EXPECT_LT (width, 150);
    EXPECT_EQ (height, tovu::family::MenuLookAndFeel::kMenuItemHeight);
    // Two hundred wide letters would need far more than the limit, so the width must come out as
    // exactly the maximum, while the short name above stays near its text's width.
    look.getIdealPopupMenuItemSize (juce::String::repeatedString ("w", 200), false, -1, width, height);
    EXPECT_EQ (width, tovu::family::MenuLookAndFeel::kMaxMenuItemWidth);
    // Only the start of the name is compared, as on Windows the name of an embedded face also
    // carries its style.
    EXPECT_TRUE (look.getPopupMenuFont().getTypefaceName().startsWith ("Inter")) << look.getPopupMenuFont().getTypefaceName();
}
