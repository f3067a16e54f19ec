// The mode row's key line and advice: every name shows whole, the advice keeps clear of the ALL ON pill,
// and pictures of both for a person to look at.
#include "Artifacts.h"
#include "ContentFixture.h"

#include "editor/controls/KeyNaming.h"

using namespace testing_support;

namespace
{
class ModeRowTest : public ContentFixture
{
protected:
    void setKey (int root, int scale, int picks = -1)
    {
        setPlain (*processor, "keyAuto", 0.0f);
        setPlain (*processor, "keyRoot", (float) root);
        setPlain (*processor, "keyScale", (float) scale);
        VaelUI::writeNotePicks (*processor, picks, scale);
        tick();
    }

    // The key line as the framework lays it out when drawn: whole, or with glyphs left off at the end.
    void expectKeyLineWhole (const juce::String& what)
    {
        const auto& status = content->getStatus();
        const auto& line = content->getModeRowRects().keyLineArea;
        const auto font = content->getKeyLineFont();
        juce::GlyphArrangement laidOut;
        laidOut.addCurtailedLineOfText (font, status.keyLineText, 0.0f, 0.0f, (float) line.getWidth(), false);
        EXPECT_EQ (laidOut.getNumGlyphs(), status.keyLineText.length()) << what << ": " << status.keyLineText;

        // 17 where the name fits; else as large as fits, and the picks dot after it stays on the line.
        const float room = (float) line.getWidth() - (status.picksSet ? 12.0f : 0.0f);
        const float width = font.getStringWidthFloat (status.keyLineText);
        EXPECT_LE (width, room) << what;
        if (font.getHeight() < 17.0f)
            EXPECT_GT (font.withHeight (font.getHeight() + 0.25f).getStringWidthFloat (status.keyLineText), room) << what;
        else
            EXPECT_EQ (font.getHeight(), 17.0f) << what;
        EXPECT_GE (font.getHeight(), 10.0f) << what << ": still readable";
    }

    juce::Image modeRow (float scale)
    {
        const auto area = content->getModeRowRects().modeRowArea;
        return content->createComponentSnapshot (area, true, scale);
    }
};
} // namespace

TEST_F (ModeRowTest, EveryKeyNameOfEveryRootAndScaleShowsWhole)
{
    makeContent();
    int shrunk = 0;
    for (int root = 0; root < 12; ++root)
        for (int scale = 0; scale < 9; ++scale)
            for (const int picks : { -1, 0b101 })
            {
                setKey (root, scale, picks);
                ASSERT_EQ (content->getStatus().keyLineText, VaelUI::keyName (root, scale));
                ASSERT_EQ (content->getStatus().picksSet, picks > 0);
                expectKeyLineWhole (VaelUI::keyName (root, scale) + (picks > 0 ? " with picks" : ""));
                shrunk += content->getKeyLineFont().getHeight() < 17.0f ? 1 : 0;
            }
    EXPECT_GT (shrunk, 0); // the long names are there, and were made to fit

    // The names of chords played on MIDI take the same line.
    setKey (0, 1);
    setPlain (*processor, "chords", 1.0f);
    for (const auto& [mask, bass] : { std::pair<int, int> { 0b10010001, 4 }, { 0b100100010010, 1 }, { 0b11111, 3 } })
    {
        processor->heldMask = mask;
        processor->lowestHeldPitchClass = bass;
        tick();
        expectKeyLineWhole ("chord");
    }
}

TEST_F (ModeRowTest, TheAdviceNeverRunsUnderTheAllOnPill)
{
    // With picks the pill shows under the key line's end; whatever advice goes with them, the pill's
    // pixels are those of the pill alone (drawn beside the shortest advice).
    makeContent();
    const auto& r = content->getModeRowRects();
    const auto& pill = r.allOnPill;
    setKey (9, 1, 0b10010001);
    ASSERT_TRUE (content->getStatus().picksSet);
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto alone = modeRow (scale);
        // The pill's columns and two more on its left, over the rows the advice takes.
        const auto under = ((pill.withLeft (pill.getX() - 2) - r.modeRowArea.getPosition()).toFloat() * scale)
                               .getSmallestIntegerContainer();
        struct Case
        {
            const char* what;
            std::function<void()> set;
        };
        const Case cases[] = {
            { "your sound", [this] { setPlain (*processor, "play", 1.0f); setSnapshot ([] (UiSnapshot& s) { s.sampleLoaded = true; }); } },
            { "the frozen vael", [this] { setSnapshot ([] (UiSnapshot& s) { s.sampleLoaded = false; s.playMode = true; s.playRoot = 57; }); } },
            { "freeze first", [this] { setSnapshot ([] (UiSnapshot& s) { s.playMode = false; }); } },
        };
        for (const auto& c : cases)
        {
            c.set();
            tick();
            ASSERT_TRUE (content->getStatus().picksSet) << c.what;
            ASSERT_GT (content->getStatus().detailText.length(), 30) << c.what;
            const auto shown = modeRow (scale);
            int changed = 0, advice = 0;
            const auto adviceRows = ((content->getAdviceArea() - r.modeRowArea.getPosition().toFloat()) * scale)
                                        .getSmallestIntegerContainer();
            for (int y = adviceRows.getY(); y < adviceRows.getBottom(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                {
                    const bool differs = shown.getPixelAt (x, y) != alone.getPixelAt (x, y);
                    changed += differs && under.contains (x, y) ? 1 : 0;
                    advice += differs ? 1 : 0;
                }
            EXPECT_EQ (changed, 0) << c.what << " at scale " << scale;
            EXPECT_GT (advice, 20) << c.what << ": the advice is drawn";
        }
        setPlain (*processor, "play", 0.0f);
        tick();
    }
}

TEST_F (ModeRowTest, PicturesOfTheLongestNameAndOfTheAllOnPill)
{
    makeContent();
    setKey (3, 7); // E flat minor pentatonic
    ASSERT_EQ (content->getStatus().keyLineText, juce::CharPointer_UTF8 ("E\xe2\x99\xad MINOR PENTATONIC"));
    saveArtifact (modeRow (2.0f), "mode-row-eb-minor-pentatonic-x2.png");
    saveArtifact (modeRow (1.0f), "mode-row-eb-minor-pentatonic-x1.png");

    setKey (3, 7, 0b10000101);
    setPlain (*processor, "play", 1.0f);
    setSnapshot ([] (UiSnapshot& s) { s.sampleLoaded = true; });
    tick();
    ASSERT_TRUE (content->getStatus().picksSet);
    saveArtifact (modeRow (2.0f), "mode-row-all-on-x2.png");
    saveArtifact (modeRow (1.0f), "mode-row-all-on-x1.png");
}
