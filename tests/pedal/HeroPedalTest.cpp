// The vael view in the Pedal edition: no note cells to hover, click or label for help.
#include "tests/editor/vael/HeroTest.h"

#include <gtest/gtest.h>

using namespace hero_testing;

TEST (HeroPedal, NoteCellsAreNeitherHitNorHelped)
{
    auto processor = makeProcessor();
    VaelUI::Hero hero (*processor);
    GestureCounter gestures (*processor);
    hero.update (0.03f);

    for (int k = 0; k < 12; ++k)
    {
        const auto cell = VaelUI::Hero::noteCellCentre (k);
        EXPECT_EQ (hero.noteCellAt (cell), -1) << "cell " << k;
        EXPECT_EQ (hero.noteHelpAreas[(size_t) k].getParentComponent(), nullptr);

        hero.mouseMove (mouseAt (hero, cell));
        EXPECT_EQ (hero.getHoveredCell(), -1);
        hero.mouseDown (mouseAt (hero, cell));
        hero.mouseUp (mouseAt (hero, cell));
    }
    for (int i = 0; i < processor->getParameters().size(); ++i)
        EXPECT_EQ (gestures.begins[(size_t) i], 0) << processor->getParameters()[i]->getName (30);

    // The bottom row works as in the full edition.
    const float before = plainOf (*processor, "deepOn");
    hero.mouseDown (mouseAt (hero, { 344.0f + 2 * 116.0f + 20.0f, 500.0f }));
    hero.mouseUp (mouseAt (hero, { 344.0f + 2 * 116.0f + 20.0f, 500.0f }));
    EXPECT_EQ (plainOf (*processor, "deepOn"), 1.0f - before);
}

TEST (HeroPedal, NoteCellsNeverShowACircle)
{
    EXPECT_EQ (ringPixelsChangedByChords(), 0);
}
