// The shadow cache: pixels equal to the framework's drop shadow, one render per shape, the clipped-away
// case, eviction around the median stamp, the key, allocation-free lookups and the shared instance.
#include "family/ShadowCache.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Opaque, and neither black nor white, so the black, white and coloured shadows below all change
// it when they are blended over it.
const juce::Colour kCanvas { 0xff303238 };

juce::DropShadow shadowOf (juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::DropShadow shadow;
    shadow.colour = colour;
    shadow.radius = radius;
    shadow.offset = offset;
    return shadow;
}

juce::Path star()
{
    juce::Path path;
    path.addStar ({ 60.0f, 50.0f }, 5, 14.0f, 34.0f, 0.3f);
    return path;
}

// The inner ellipse lies wholly inside the outer one, so the even-odd rule turns it into a hole.
// Both wind the same way, and a mask rendered with the non-zero rule would fill that hole and fail
// the pixel comparison.
juce::Path ringEvenOdd()
{
    juce::Path path;
    path.addEllipse (20.5f, 15.25f, 70.0f, 60.0f);
    path.addEllipse (40.0f, 30.0f, 30.0f, 30.0f);
    path.setUsingNonZeroWinding (false);
    return path;
}

juce::Path curves()
{
    juce::Path path;
    path.startNewSubPath (10.0f, 80.0f);
    path.quadraticTo (40.0f, -10.0f, 70.0f, 60.0f);
    path.cubicTo (90.0f, 100.0f, 110.0f, 20.0f, 100.0f, 10.0f);
    path.closeSubPath();
    return path;
}

// The temporary Graphics ends with its statement, so the fill has reached the image before it is
// returned. No image type is passed, so this is JUCE's native type, the one whose ID the key tests
// hand to keyFor.
juce::Image canvas (int width = 140, int height = 110)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (kCanvas);
    return image;
}

// Counts exact mismatches, with no tolerance. Only a's bounds are walked, so both images must have
// the same size: extra rows or columns in b would go unnoticed.
int pixelsDiffering (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// The entries come in the container's order, which says nothing about their age. Sorting the
// stamps puts them in order of use, so they can be compared with run().
std::vector<std::uint64_t> sortedStamps (const tovu::ShadowCache& cache)
{
    std::vector<std::uint64_t> stamps;
    for (const auto& [key, entry] : cache.getEntries())
        stamps.push_back (entry.lastUse);
    std::sort (stamps.begin(), stamps.end());
    return stamps;
}

// Both ends are included: run (129, 257) holds 129 stamps.
std::vector<std::uint64_t> run (std::uint64_t first, std::uint64_t last)
{
    std::vector<std::uint64_t> stamps;
    for (auto s = first; s <= last; ++s)
        stamps.push_back (s);
    return stamps;
}
} // namespace

// Paints the same two draws on two fresh canvases, once with juce::DropShadow and once with the
// cache, and compares the results. The second cached draw has to come from the stored mask, which
// the render count of 1 proves, and it is blended over the first, so an error in either draw
// shows.
TEST (ShadowCache, MatchesTheFrameworkDropShadowPixelForPixelAndRendersOnceForTwoDraws)
{
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::DropShadow shadow;
        float scale;
        juce::Rectangle<int> clip;
    };

    const juce::Rectangle<int> all (0, 0, 140, 110);
    // Each row stresses something else: colour with alpha, offsets in both directions, the winding
    // rule, a scaled context, a clip that cuts the star on all four sides, and the smallest
    // radius.
    const Case cases[] = {
        { "star, soft black", star(), shadowOf (juce::Colours::black.withAlpha (0.55f), 6, {}), 1.0f, all },
        { "star, offset down right", star(), shadowOf (juce::Colour (0xff9b7fe8), 3, { 4, 7 }), 1.0f, all },
        { "even-odd ring, wide blur", ringEvenOdd(), shadowOf (juce::Colour (0xc0ef5b5b), 12, { -3, 2 }), 1.0f, all },
        { "curves at scale 2", curves(), shadowOf (juce::Colours::black.withAlpha (0.8f), 5, { 1, 3 }), 2.0f, all },
        { "clipped to a band", star(), shadowOf (juce::Colours::white.withAlpha (0.7f), 4, {}), 1.0f, { 50, 30, 40, 30 } },
        { "radius 1", curves(), shadowOf (juce::Colours::black, 1, { 2, 0 }), 1.0f, all },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto paint = [&] (auto&& drawOnce)
        {
            auto image = canvas ((int) (140 * c.scale), (int) (110 * c.scale));
            juce::Graphics g (image);
            // The transform comes before the clip, so the clip is in the path's own units. At
            // scale 2 the 140 x 110 rectangle covers the whole 280 x 220 canvas; clipped first, it
            // would cover a quarter of it.
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.reduceClipRegion (c.clip);
            drawOnce (g);
            drawOnce (g);
            return image;
        };

        // A new cache for each case, so that the counts below start at zero.
        tovu::ShadowCache cache;
        const auto framework = paint ([&] (juce::Graphics& g) { c.shadow.drawForPath (g, c.path); });
        const auto cached = paint ([&] (juce::Graphics& g) { cache.draw (g, c.shadow, c.path); });

        EXPECT_EQ (cache.getRenderCount(), 1);
        EXPECT_EQ (cache.getEntries().size(), 1u);
        EXPECT_EQ (pixelsDiffering (framework, cached), 0);
        // Two untouched canvases would also be equal, so this makes sure that a shadow was really
        // drawn.
        EXPECT_GT (pixelsDiffering (canvas (framework.getWidth(), framework.getHeight()), cached), 100);
    }
}

TEST (ShadowCache, AClippedAreaTwoPixelsWideDrawsAndStoresNothing)
{
    // The rectangle's shadow area (radius 3, grown by 4) ends at x = 98; a clip from x grows back by 4.
    struct Case { int clipX; int expectedEntries; };
    // A clip from 100 grows back to 96 and leaves 96 to 98, two pixels, which is too narrow to
    // store. From 99 it leaves 95 to 98, three pixels, and one entry is made. From 101 a single
    // pixel is left.
    for (const auto c : { Case { 100, 0 }, Case { 99, 1 }, Case { 101, 0 } })
    {
        SCOPED_TRACE (c.clipX);
        juce::Path path;
        path.addRectangle (0.0f, 0.0f, 94.0f, 50.0f);

        auto image = canvas();
        tovu::ShadowCache cache;
        {
            // The block ends the Graphics before the image is read, so no drawing is still
            // pending.
            juce::Graphics g (image);
            g.reduceClipRegion (c.clipX, 0, 40, 60);
            cache.draw (g, shadowOf (juce::Colours::black, 3, {}), path);
        }

        EXPECT_EQ (cache.getEntries().size(), (size_t) c.expectedEntries);
        EXPECT_EQ (cache.getRenderCount(), c.expectedEntries);
        if (c.expectedEntries == 0)
            EXPECT_EQ (pixelsDiffering (image, canvas()), 0);
    }
}

TEST (ShadowCache, AMissAbove255EntriesDropsEveryEntryOlderThanTheMedianStamp)
{
    static_assert (sizeof (tovu::ShadowCache::Entry::lastUse) == 8, "the use clock must not wrap");

    tovu::ShadowCache cache;
    // Wide enough for every square: number 300 starts at x = 900. A square beyond the clip would
    // store no entry and upset the counts.
    auto image = canvas (1024, 16);
    juce::Graphics g (image);
    const auto shadow = shadowOf (juce::Colours::black, 1, {});
    const auto square = [] (int i)
    {
        juce::Path path;
        path.addRectangle ((float) (i * 3), 4.0f, 2.0f, 2.0f);
        return path;
    };

    // Every square has its own place and so its own key, which makes each draw a miss. The clock
    // gives the first draw stamp 1 and rises by one with each draw. The 256th miss still finds
    // only 255 entries and evicts nothing.
    for (int i = 0; i < 256; ++i)
        cache.draw (g, shadow, square (i));
    ASSERT_EQ (sortedStamps (cache), run (1, 256));

    // Hits do not evict, they only restamp.
    cache.draw (g, shadow, square (255));
    EXPECT_EQ (cache.getEntries().size(), 256u);
    EXPECT_EQ (cache.getRenderCount(), 256);

    // The hit above has restamped an entry of the first cache, so the eviction is tested on one
    // whose stamps are still plainly 1 to 256.
    tovu::ShadowCache fresh;
    for (int i = 0; i < 256; ++i)
        fresh.draw (g, shadow, square (i));
    fresh.draw (g, shadow, square (300));

    // The miss finds 256 entries, and the median of their stamps is 129. Stamps 1 to 128 go, 129
    // to 256 stay, and the new entry gets 257: 128 + 1 = 129 entries.
    EXPECT_EQ (fresh.getEntries().size(), 129u);
    EXPECT_EQ (sortedStamps (fresh), run (129, 257));
}

TEST (ShadowCache, TheKeyFollowsOffsetRadiusWindingElementKindAndPlace)
{
    const juce::Rectangle<int> area (10, 20, 30, 40);
    const auto shadow = shadowOf (juce::Colours::black, 4, { 1, 2 });
    const int type = juce::NativeImageType().getTypeID();

    // A line and a quadratic that leave the same six coordinate slots behind differ only in their kind.
    juce::Path line;
    line.startNewSubPath (1.0f, 2.0f);
    line.lineTo (5.0f, 5.0f);
    juce::Path quadratic;
    quadratic.startNewSubPath (1.0f, 2.0f);
    // The end point has to be 0, 0, the value that the slots a line never fills start with. Any
    // other end would change a coordinate as well and hide a key that leaves out the element kind.
    quadratic.quadraticTo (5.0f, 5.0f, 0.0f, 0.0f);

    auto evenOdd = line;
    evenOdd.setUsingNonZeroWinding (false);
    juce::Path moved;
    moved.startNewSubPath (1.0f, 2.0f);
    moved.lineTo (5.0f, 5.5f);

    const auto base = tovu::ShadowCache::keyFor (area, shadow, line, type);
    // A separate copy of the path must give the same key: it depends on the contents, not on which
    // object holds them.
    EXPECT_EQ (tovu::ShadowCache::keyFor (area, shadow, juce::Path (line), type), base);

    struct Variant { const char* name; std::uint64_t key; };
    // Each variant changes one input and keeps the rest, so a failure names the input that the key
    // ignores.
    const Variant variants[] = {
        { "offset x", tovu::ShadowCache::keyFor (area, shadowOf (juce::Colours::black, 4, { 2, 2 }), line, type) },
        { "offset y", tovu::ShadowCache::keyFor (area, shadowOf (juce::Colours::black, 4, { 1, 3 }), line, type) },
        { "radius", tovu::ShadowCache::keyFor (area, shadowOf (juce::Colours::black, 5, { 1, 2 }), line, type) },
        { "winding", tovu::ShadowCache::keyFor (area, shadow, evenOdd, type) },
        { "element kind", tovu::ShadowCache::keyFor (area, shadow, quadratic, type) },
        { "a coordinate", tovu::ShadowCache::keyFor (area, shadow, moved, type) },
        { "area", tovu::ShadowCache::keyFor (area.translated (1, 0), shadow, line, type) },
        { "image type", tovu::ShadowCache::keyFor (area, shadow, line, type + 1) },
    };

    for (const auto& v : variants)
        EXPECT_NE (v.key, base) << v.name;

    // The colour is applied when drawing: it is not part of the mask's key.
    EXPECT_EQ (tovu::ShadowCache::keyFor (area, shadowOf (juce::Colours::red, 4, { 1, 2 }), line, type), base);
}

TEST (ShadowCache, KeyingAndLookingUpAllocateNothing)
{
    tovu::ShadowCache cache;
    const auto path = curves();
    const auto shadow = shadowOf (juce::Colours::black, 4, {});
    auto image = canvas();
    {
        juce::Graphics g (image);
        cache.draw (g, shadow, path);
    }
    ASSERT_EQ (cache.getEntries().size(), 1u);
    const auto storedKey = cache.getEntries().begin()->first;
    // Rebuilds the area that draw() used for its key: the path's bounds and the clip, both grown
    // by radius + 1 = 5, then intersected. The bounds include the control point at y = -10, so the
    // top would be -15, but the grown clip stops it at -5. If draw() changes its growth, this must
    // follow, or the keys no longer match.
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (5)
                          .getIntersection (image.getBounds().expanded (5));
    const int type = juce::NativeImageType().getTypeID();

    // Everything that may allocate is built before this scope, and the count is read before the
    // expectations, whose own allocations would otherwise be counted too.
    testing_support::AllocationScope allocations;
    const auto key = tovu::ShadowCache::keyFor (area, shadow, path, type);
    const bool found = cache.getEntries().find (key) != cache.getEntries().end();
    const auto counted = allocations.count();

    EXPECT_EQ (key, storedKey);
    EXPECT_TRUE (found);
    EXPECT_EQ (counted, 0u);
}

TEST (ShadowCache, SharedIsOneCacheWhileHeldAndANewOneAfterEveryHolderLetGo)
{
    auto first = tovu::ShadowCache::shared();
    auto second = tovu::ShadowCache::shared();
    EXPECT_EQ (first, second);

    auto image = canvas();
    {
        juce::Graphics g (image);
        tovu::drawShadow (g, shadowOf (juce::Colours::black, 3, {}), star());
        tovu::drawShadow (g, shadowOf (juce::Colours::black, 3, {}), star());
    }
    // The free function was given no cache, so a count of 1 here shows that it draws through the
    // shared one.
    EXPECT_EQ (first->getRenderCount(), 1);
    EXPECT_EQ (first->getEntries().size(), 1u);

    // A weak pointer watches the cache without keeping it alive. The last check on it holds only
    // if nothing else in the test process still has the shared cache.
    std::weak_ptr<tovu::ShadowCache> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired());
    second.reset();
    EXPECT_TRUE (watch.expired());

    const auto renewed = tovu::ShadowCache::shared();
    EXPECT_TRUE (renewed->getEntries().empty());
    EXPECT_EQ (renewed->getRenderCount(), 0);
}
