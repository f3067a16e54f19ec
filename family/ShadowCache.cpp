// Blurred drop shadows of paths with their masks kept for reuse.
#include "ShadowCache.h"

#include "SharedInstance.h"

#include <algorithm>
#include <cstring>

namespace tovu
{
namespace
{
// The standard 64-bit FNV offset basis and prime.
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint64_t kMixMultiplier = 0x9ffaac085635bc91ull;

struct Fnv1a
{
    std::uint64_t hash = kFnvOffsetBasis;

    void add (std::uint32_t value) noexcept
    {
        // Takes the bytes from lowest to highest by shifting, so the hash does not depend on the
        // machine's byte order.
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (value >> (8 * byte)) & 0xffu;
            hash *= kFnvPrime;
        }
    }

    void add (int value) noexcept { add ((std::uint32_t) value); }

    // Hashes the bit pattern rather than the number, so 0.0f and -0.0f give different keys, at
    // worst a second mask for the same shape.
    void add (float value) noexcept
    {
        std::uint32_t bits;
        static_assert (sizeof (bits) == sizeof (value));
        std::memcpy (&bits, &value, sizeof (bits));
        add (bits);
    }

    // Folds in a small value with a single multiplication instead of the four rounds that add
    // needs.
    void mix (std::uint64_t small) noexcept
    {
        hash ^= small;
        hash *= kMixMultiplier;
    }
};

std::uint64_t elementKind (juce::Path::Iterator::PathElementType type) noexcept
{
    switch (type)
    {
        case juce::Path::Iterator::startNewSubPath: return 0;
        case juce::Path::Iterator::lineTo:          return 1;
        case juce::Path::Iterator::quadraticTo:     return 2;
        case juce::Path::Iterator::cubicTo:         return 3;
        case juce::Path::Iterator::closePath:       return 4;
    }
    return 4;
}

// Averages in place, with last holding the left neighbour's value from before it was overwritten.
// The ends also divide by 3, as if a zero lay outside, so 0, 90, 0 becomes 30, 30, 30. Needs at
// least two pixels.
void blurTriplets (juce::uint8* d, int num, int delta) noexcept
{
    juce::uint32 last = d[0];
    d[0] = (juce::uint8) ((d[0] + d[delta] + 1) / 3);
    d += delta;

    for (num -= 2; num > 0; --num)
    {
        const juce::uint32 next = d[0];
        d[0] = (juce::uint8) ((last + d[0] + d[delta] + 1) / 3);
        d += delta;
        last = next;
    }

    d[0] = (juce::uint8) ((last + d[0] + 1) / 3);
}

int nativeImageTypeId() noexcept
{
    static const int id = juce::NativeImageType().getTypeID();
    return id;
}
} // namespace

namespace detail
{
// Handles one byte per pixel, so the image must be single-channel. The same routine serves both
// directions: rows step by the pixel stride, columns by the line stride.
void blurSingleChannel (juce::Image& image, int radius)
{
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);

    if (bitmap.width <= 2 || bitmap.height <= 2)
        return;

    const int passes = 2 * radius;

    for (int y = 0; y < bitmap.height; ++y)
        for (int i = 0; i < passes; ++i)
            blurTriplets (bitmap.data + bitmap.lineStride * y, bitmap.width, bitmap.pixelStride);

    for (int x = 0; x < bitmap.width; ++x)
        for (int i = 0; i < passes; ++i)
            blurTriplets (bitmap.data + bitmap.pixelStride * x, bitmap.height, bitmap.lineStride);
}
} // namespace detail

std::shared_ptr<ShadowCache> ShadowCache::shared()
{
    return detail::sharedInstance<ShadowCache>();
}

// The colour is left out on purpose: the mask holds coverage alone and is tinted when drawn. The
// area is included because the mask is cut to it, so a different clip or position gives another
// key.
std::uint64_t ShadowCache::keyFor (juce::Rectangle<int> area, const juce::DropShadow& shadow, const juce::Path& path,
                                   int imageTypeId) noexcept
{
    Fnv1a key;
    key.add (area.getX());
    key.add (area.getY());
    key.add (area.getWidth());
    key.add (area.getHeight());
    key.add (shadow.radius);
    key.add (shadow.offset.x);
    key.add (shadow.offset.y);
    key.add (imageTypeId);

    key.mix (path.isUsingNonZeroWinding() ? 1u : 0u);

    // Slots an element leaves unused keep their previous values, as the iterator's own fields do.
    float slots[6] = {};

    for (juce::Path::Iterator it (path); it.next();)
    {
        // The element's kind goes in ahead of its points, so that a line and a move to the same
        // point hash differently.
        key.mix (elementKind (it.elementType));

        switch (it.elementType)
        {
            case juce::Path::Iterator::cubicTo:
                slots[4] = it.x3;
                slots[5] = it.y3;
                [[fallthrough]];
            case juce::Path::Iterator::quadraticTo:
                slots[2] = it.x2;
                slots[3] = it.y2;
                [[fallthrough]];
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                slots[0] = it.x1;
                slots[1] = it.y1;
                break;
            case juce::Path::Iterator::closePath:
                break;
        }

        for (const auto slot : slots)
            key.add (slot);
    }

    return key.hash;
}

void ShadowCache::draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    // The area reaches radius + 1 beyond the shape for the blur to fade out. The clip is expanded
    // as well, because parts of the shape just outside it still blur into view.
    const int grow = shadow.radius + 1;
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (grow)
                          .getIntersection (g.getClipBounds().expanded (grow));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    // A hit is decided by the key alone, so whatever changes the mask's pixels must be part of
    // keyFor.
    const auto key = keyFor (area, shadow, path, nativeImageTypeId());
    ++useClock;

    auto found = entries.find (key);

    if (found == entries.end())
    {
        juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::NativeImageType());

        {
            // The inner scope ends the Graphics object before the blur accesses the pixels
            // directly.
            juce::Graphics maskGraphics (mask);
            maskGraphics.setColour (juce::Colours::white);
            // Moves the path into the mask's coordinates: with radius 10 and no offset, a shape
            // starting at x = 100 has an unclipped area starting at 89 and is drawn at 11.
            maskGraphics.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                             (float) (shadow.offset.y - area.getY())));
        }

        detail::blurSingleChannel (mask, shadow.radius);
        ++renders;

        // Evicting before the insertion protects the new entry, whose stamp is still 0. With 256
        // entries a miss drops 128 and then adds its own, leaving 129.
        if (entries.size() > kMaxEntriesBeforeEviction)
            evictOlderHalf();

        found = entries.emplace (key, Entry { std::move (mask), 0 }).first;
    }

    found->second.lastUse = useClock;

    g.setColour (shadow.colour);
    // The final true fills the mask's alpha with the colour set above.
    g.drawImageAt (found->second.mask, area.getX(), area.getY(), true);
}

// Takes the median stamp and erases the entries below it. Each draw stamps one entry with a new
// clock value, so the stamps are distinct and exactly half, rounded down, go. The map must not be
// empty, as the median is dereferenced; the scratch vector is a member so that its memory is
// reused.
void ShadowCache::evictOlderHalf()
{
    stampScratch.clear();
    stampScratch.reserve (entries.size());

    for (const auto& [key, entry] : entries)
        stampScratch.push_back (entry.lastUse);

    const auto middle = stampScratch.begin() + (std::ptrdiff_t) (stampScratch.size() / 2);
    std::nth_element (stampScratch.begin(), middle, stampScratch.end());
    const auto median = *middle;

    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.lastUse < median ? entries.erase (it) : std::next (it);
}

// The masks are reused between calls as long as someone else holds the shared cache; otherwise it
// ends with this call.
void drawShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    ShadowCache::shared()->draw (g, shadow, path);
}
} // namespace tovu
