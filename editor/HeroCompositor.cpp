// The one-pass compositor: integer pixel arithmetic that matches the framework's own image drawing.
#include "HeroCompositor.h"

#include <cmath>
#include <cstring>

namespace VaelUI
{
namespace
{
// A premultiplied pixel spread into four 16-bit lanes, so that weighted sums of two never overflow.
inline uint64_t spread (uint32_t p) noexcept
{
    // Each byte gets a lane of its own: 0x11223344 becomes 0x0011002200330044. Weights that add up
    // to 256 give at most 255 * 256 = 65280, which fits in 16 bits.
    return (uint64_t) (p & 0xffu) | ((uint64_t) (p & 0xff00u) << 8) | ((uint64_t) (p & 0xff0000u) << 16)
           | ((uint64_t) (p & 0xff000000u) << 24);
}

// Vertical step of the bilinear sample: the same rounding as the framework's four-pixel average.
inline uint32_t blendRows (uint64_t a, uint64_t b, uint32_t weight) noexcept
{
    // Even and odd lanes are handled apart, so each has 32 bits for its product. The inputs
    // already carry a factor of 256 from resampleRow, and the row weights add another, hence the
    // shift by 16 with half of 65536 added for rounding.
    constexpr uint64_t lanes = 0x0000ffff0000ffffull;
    constexpr uint64_t half = 0x0000800000008000ull;
    const uint64_t even = ((a & lanes) * (256u - weight) + (b & lanes) * weight + half) >> 16;
    const uint64_t odd = (((a >> 16) & lanes) * (256u - weight) + ((b >> 16) & lanes) * weight + half) >> 16;
    return (uint32_t) ((even & 0xff) | ((odd & 0xff) << 8) | (((even >> 32) & 0xff) << 16) | (((odd >> 32) & 0xff) << 24));
}

// Premultiplied source over destination, exactly as the framework's pixel blend.
inline void blendOver (uint32_t& destination, uint32_t source) noexcept
{
    // A shortcut only: with a source of 0 the sums below would give the destination back
    // unchanged.
    if (source == 0)
        return;
    // Ranges from 1 to 256. An opaque source leaves 1, and any destination byte times 1 shifted by
    // 8 is 0, so it replaces the pixel fully.
    const uint32_t alpha = 0x100u - (source >> 24);
    uint32_t rb = (source & 0x00ff00ffu) + ((((destination & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu);
    uint32_t ag = ((source >> 8) & 0x00ff00ffu) + (((((destination >> 8) & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu);
    // Limits each lane to 255 without a branch. A sum of 300 has bit 8 set, so 0x100 - 1 = 0xff is
    // ORed in and 255 remains; without the carry 0x100 is ORed in and masked away.
    rb = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    ag = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    destination = rb | (ag << 8);
}
} // namespace

// Sets the frame size and the mapping from design to frame coordinates, and returns true if either
// changed. Call it before begin and the add methods, since toFrame and the column tables use these
// values.
bool HeroCompositor::prepare (int frameWidth, int frameHeight, float newScale, juce::Point<float> newOffset)
{
    frameWidth = juce::jmax (1, frameWidth);
    frameHeight = juce::jmax (1, frameHeight);
    bool changed = false;
    if (! frame.isValid() || frame.getWidth() != frameWidth || frame.getHeight() != frameHeight)
    {
        // The context draws into the old image, so it has to go before the frame is replaced.
        graphics.reset();
        frame = juce::Image (juce::Image::ARGB, frameWidth, frameHeight, true, juce::SoftwareImageType());
        // Spans are clipped to the frame, so one entry per frame column is enough for any layer.
        // The add methods and resampleRow rely on this and don't resize.
        for (auto& layer : layers)
        {
            layer.rowBufferA.assign ((size_t) frameWidth, 0);
            layer.rowBufferB.assign ((size_t) frameWidth, 0);
            layer.columns.assign ((size_t) frameWidth, 0);
            layer.columnsNext.assign ((size_t) frameWidth, 0);
            layer.weights.assign ((size_t) frameWidth, 0);
        }
        changed = true;
    }
    if (newScale != scale || newOffset != offset)
    {
        scale = newScale;
        offset = newOffset;
        // getGraphics applies the transform once, when it creates the context, so a new mapping
        // needs a new context.
        graphics.reset();
        changed = true;
    }
    return changed;
}

// Scales, shifts and then grows outwards to whole pixels: 10.2 to 20.1 at scale 2 without offset
// is 20.4 to 40.2 and becomes 20 to 41.
juce::Rectangle<int> HeroCompositor::toFrame (juce::Rectangle<float> designArea) const noexcept
{
    return designArea.transformedBy (juce::AffineTransform::scale (scale).translated (offset)).getSmallestIntegerContainer();
}

// Creates the context on first use; the reference is valid until prepare drops it. compose
// overwrites the whole frame, so drawing made through this context must come after compose to
// remain visible.
juce::Graphics& HeroCompositor::getGraphics()
{
    if (graphics == nullptr)
    {
        graphics = std::make_unique<juce::Graphics> (frame);
        graphics->addTransform (juce::AffineTransform::scale (scale).translated (offset));
    }
    return *graphics;
}

// Starts a new layer list. Layers added afterwards are cut to this clip, but the base is copied
// over the full frame regardless of it.
void HeroCompositor::begin (const juce::Image& newBase, juce::Rectangle<float> designClip)
{
    base = newBase;
    clip = toFrame (designClip).getIntersection (frame.getBounds());
    // Lets go of the images of the last list, so that the layers don't keep their pixels alive.
    for (int i = 0; i < numLayers; ++i)
        layers[(size_t) i].image = {};
    numLayers = 0;
}

// Fills the next slot without counting it. The callers raise numLayers only once the span is known
// to be non-empty, so a rejected layer's slot is simply used again. Other formats than ARGB are
// refused because compose reads the pixels as 32-bit values.
HeroCompositor::Layer* HeroCompositor::nextLayer (Kind kind, const juce::Image& image)
{
    if (numLayers >= kMaxLayers || ! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return nullptr;
    auto& layer = layers[(size_t) numLayers];
    layer.kind = kind;
    layer.image = image;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The raw pointer outlives the BitmapData object. The image held in the layer keeps the pixels
    // referenced until compose has read them.
    layer.pixels = data.data;
    layer.lineStride = data.lineStride;
    layer.width = data.width;
    layer.height = data.height;
    // Marks both row buffers as unfilled; they may still hold rows of another image from an
    // earlier list.
    layer.rowA = layer.rowB = -1;
    return &layer;
}

// Prepares source = frame * step + start for both axes and looks up the columns in advance. The
// span must be set and the area non-empty, as its size is a divisor.
void HeroCompositor::prepareSampled (Layer& layer, juce::Rectangle<float> designArea, bool bilinear)
{
    layer.stepX = (double) layer.width / ((double) designArea.getWidth() * scale);
    layer.stepY = (double) layer.height / ((double) designArea.getHeight() * scale);
    // The source position of frame pixel 0. For an image 100 wide over a design width of 50 at x =
    // 10, with scale 4 and offset 20, the step is 0.5 and the start -30, so frame x = 60 meets
    // source 0.
    layer.startX = (-(double) offset.x / scale - designArea.getX()) * layer.width / designArea.getWidth();
    layer.startY = (-(double) offset.y / scale - designArea.getY()) * layer.height / designArea.getHeight();

    const int maxX = layer.width - 1;
    for (int x = layer.span.getX(); x < layer.span.getRight(); ++x)
    {
        const auto i = (size_t) (x - layer.span.getX());
        if (bilinear)
        {
            // The pixel centre in 1/256 source pixels, less half a pixel because source centres
            // lie at .5. With the step 0.5 and start -30, x = 61 gives 192 - 128 = 64: column 0
            // with a quarter of column 1.
            const int hi = (int) (((x + 0.5) * layer.stepX + layer.startX) * 256.0) - 128;
            const int x0 = hi >> 8;
            // Limiting both columns repeats the edge pixel. In the same example x = 60 gives -64,
            // so the columns -1 and 0 both become 0 and the weight no longer matters.
            layer.columns[i] = juce::jlimit (0, maxX, x0);
            layer.columnsNext[i] = juce::jlimit (0, maxX, x0 + 1);
            layer.weights[i] = hi & 255;
        }
        else
        {
            layer.columns[i] = juce::jlimit (0, maxX, (int) std::floor (x * layer.stepX + layer.startX));
        }
    }
}

void HeroCompositor::addNearest (const juce::Image& image, juce::Rectangle<float> designArea)
{
    addSampled (Kind::nearest, image, designArea);
}

void HeroCompositor::addBilinear (const juce::Image& image, juce::Rectangle<float> designArea)
{
    addSampled (Kind::bilinear, image, designArea);
}

// The empty area is turned away first because prepareSampled divides by its size. The layer is
// counted last, when its tables are complete.
void HeroCompositor::addSampled (Kind kind, const juce::Image& image, juce::Rectangle<float> designArea)
{
    if (designArea.isEmpty())
        return;
    if (auto* layer = nextLayer (kind, image))
    {
        layer->span = toFrame (designArea).getIntersection (clip);
        if (layer->span.isEmpty())
            return;
        prepareSampled (*layer, designArea, kind == Kind::bilinear);
        ++numLayers;
    }
}

// Adds an image pixel for pixel, without scaling; framePosition is where its top left pixel falls
// in the frame.
void HeroCompositor::addFrameImage (const juce::Image& image, juce::Point<int> framePosition, juce::Rectangle<int> usedArea)
{
    if (auto* layer = nextLayer (Kind::frameImage, image))
    {
        layer->position = framePosition;
        // The used area is cut to the image before it moves, so compose can't read past the
        // pixels. Columns 90 to 120 of an image 100 wide at position 30 become 120 to 130 in the
        // frame.
        layer->span = (usedArea.getIntersection (image.getBounds()) + framePosition).getIntersection (clip);
        if (! layer->span.isEmpty())
            ++numLayers;
    }
}

// The horizontal step of the bilinear sample. The sums stay multiplied by 256, so rounding happens
// once, in blendRows. Entry 0 belongs to the span's left edge, not to the frame's.
void HeroCompositor::resampleRow (Layer& layer, int sourceRow, std::vector<uint64_t>& buffer) const
{
    const auto* row = reinterpret_cast<const uint32_t*> (layer.pixels + (ptrdiff_t) sourceRow * layer.lineStride);
    const int count = layer.span.getWidth();
    const auto* columns = layer.columns.data();
    const auto* next = layer.columnsNext.data();
    const auto* weights = layer.weights.data();
    auto* out = buffer.data();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t a = row[columns[i]], b = row[next[i]];
        const auto w = (uint64_t) weights[i];
        out[i] = (a | b) == 0 ? 0 : spread (a) * (256u - w) + spread (b) * w;
    }
}

// Builds the frame row by row: the base or transparent black first, then the layers in the order
// they were added, so later ones lie on top.
void HeroCompositor::compose()
{
    const juce::Image::BitmapData destination (frame, juce::Image::BitmapData::readWrite);
    // The base is copied as whole rows without scaling, so one of another size is ignored and the
    // frame starts out transparent.
    const bool hasBase = base.isValid() && base.getWidth() == frame.getWidth() && base.getHeight() == frame.getHeight();
    const juce::Image::BitmapData* source = nullptr;
    // BitmapData needs some image to open. Without a base it opens the frame, but source stays
    // null and these bits aren't read.
    juce::Image::BitmapData baseBits (hasBase ? base : frame, juce::Image::BitmapData::readOnly);
    if (hasBase)
        source = &baseBits;

    const auto rowBytes = (size_t) frame.getWidth() * 4;
    for (int y = 0; y < frame.getHeight(); ++y)
    {
        auto* out = reinterpret_cast<uint32_t*> (destination.getLinePointer (y));
        if (source != nullptr)
            std::memcpy (out, source->getLinePointer (y), rowBytes);
        else
            std::memset (out, 0, rowBytes);

        for (int l = 0; l < numLayers; ++l)
        {
            auto& layer = layers[(size_t) l];
            if (y < layer.span.getY() || y >= layer.span.getBottom())
                continue;
            const int x0 = layer.span.getX();
            const int count = layer.span.getWidth();
            auto* target = out + x0;

            switch (layer.kind)
            {
                case Kind::frameImage:
                {
                    const auto* row = reinterpret_cast<const uint32_t*> (
                        layer.pixels + (ptrdiff_t) (y - layer.position.y) * layer.lineStride) + (x0 - layer.position.x);
                    for (int i = 0; i < count; ++i)
                        blendOver (target[i], row[i]);
                    break;
                }
                case Kind::nearest:
                {
                    const int sourceRow = juce::jlimit (0, layer.height - 1, (int) std::floor (y * layer.stepY + layer.startY));
                    const auto* row = reinterpret_cast<const uint32_t*> (layer.pixels + (ptrdiff_t) sourceRow * layer.lineStride);
                    const auto* columns = layer.columns.data();
                    for (int i = 0; i < count; ++i)
                        blendOver (target[i], row[columns[i]]);
                    break;
                }
                case Kind::bilinear:
                {
                    const int hi = (int) (((y + 0.5) * layer.stepY + layer.startY) * 256.0) - 128;
                    const int maxY = layer.height - 1;
                    const int r0 = juce::jlimit (0, maxY, hi >> 8);
                    const int r1 = juce::jlimit (0, maxY, (hi >> 8) + 1);
                    const auto weight = (uint32_t) (hi & 255);
                    if (layer.rowA != r0 || layer.rowB != r1)
                    {
                        // Going down, the old lower row often becomes the upper one: from rows 4
                        // and 5 to 5 and 6, the swap keeps row 5 and only row 6 is sampled. Buffer
                        // B then holds the outdated row, which is always replaced below. In an
                        // enlarged image many frame rows share one pair and skip all of this.
                        if (layer.rowB == r0 && layer.rowB >= 0)
                        {
                            std::swap (layer.rowBufferA, layer.rowBufferB);
                            layer.rowA = r0;
                        }
                        else if (layer.rowA != r0)
                        {
                            resampleRow (layer, r0, layer.rowBufferA);
                            layer.rowA = r0;
                        }
                        // At the top and bottom edges both rows are limited to the same one; equal
                        // buffers make blendRows repeat the edge row whatever the weight.
                        if (r1 == r0)
                        {
                            std::memcpy (layer.rowBufferB.data(), layer.rowBufferA.data(), (size_t) count * sizeof (uint64_t));
                        }
                        else
                        {
                            resampleRow (layer, r1, layer.rowBufferB);
                        }
                        layer.rowB = r1;
                    }
                    const auto* a = layer.rowBufferA.data();
                    const auto* b = layer.rowBufferB.data();
                    // Entries that are 0 in both rows come from fully transparent pixels and would
                    // leave the target as it is.
                    for (int i = 0; i < count; ++i)
                        if ((a[i] | b[i]) != 0)
                            blendOver (target[i], blendRows (a[i], b[i], weight));
                    break;
                }
            }
        }
    }
}
} // namespace VaelUI
