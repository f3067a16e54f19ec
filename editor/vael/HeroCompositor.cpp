// The one-pass compositor: integer pixel arithmetic that matches the framework's own image drawing.
#include "HeroCompositor.h"
#include "HeroCompositorLoops.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VaelUI
{
// Sets up the frame and the per-layer row buffers, and must run before begin. A size change
// rebuilds everything sized by the frame; a new scale or offset only drops the drawing context, as
// sampled layers notice a new placement through their columns key. Returns true when either
// changed, so the caller knows the old picture no longer fits.
bool HeroCompositor::prepare (int frameWidth, int frameHeight, float newScale, juce::Point<float> newOffset)
{
    frameWidth = juce::jmax (1, frameWidth);
    frameHeight = juce::jmax (1, frameHeight);
    bool changed = false;
    if (! frame.isValid() || frame.getWidth() != frameWidth || frame.getHeight() != frameHeight)
    {
        // The context was built on the old image and goes before that image is replaced;
        // getGraphics makes a new one on demand.
        graphics.reset();
        frame = juce::Image (juce::Image::RGB, frameWidth, frameHeight, true, juce::SoftwareImageType());
        rowPixels.assign ((size_t) frameWidth, 0);
        skyRow.assign ((size_t) frameWidth + 16, 0); // room for the stores that run past the end
        // The encoded runs hold only for a base with the frame's bounds, so forgetting which base
        // they came from makes the next begin check and encode it again.
        encodedBase = nullptr;
        for (auto& layer : layers)
        {
            layer.rowBufferA.assign ((size_t) frameWidth, 0);
            layer.rowBufferB.assign ((size_t) frameWidth, 0);
            layer.columns.assign ((size_t) frameWidth, 0);
            layer.columnsNext.assign ((size_t) frameWidth, 0);
            layer.spreadColumns.assign ((size_t) frameWidth, 0);
            layer.pairWeights.assign (2 * (size_t) frameWidth, 0);
            layer.leftWeights.assign ((size_t) frameWidth, 0);
            layer.rightWeights.assign ((size_t) frameWidth, 0);
            layer.windowCodes.assign ((size_t) frameWidth, 0);
            layer.bandStarts.reserve (512);
            layer.runs.reserve (4096);
            // The column tables were just zeroed, so a matching key must not let prepareSampled
            // keep them.
            layer.columnsValid = false;
        }
        changed = true;
    }
    if (newScale != scale || newOffset != offset)
    {
        scale = newScale;
        offset = newOffset;
        graphics.reset();
        changed = true;
    }
    return changed;
}

// Maps design units to whole frame pixels as design x scale + offset, rounded outwards so that
// partly covered pixels are included. With scale 1.5 and no offset, design columns 1 to 2 land on
// 1.5 to 3 and give pixels 1 to 3.
juce::Rectangle<int> HeroCompositor::toFrame (juce::Rectangle<float> designArea) const noexcept
{
    return designArea.transformedBy (juce::AffineTransform::scale (scale).translated (offset)).getSmallestIntegerContainer();
}

// The context is made at the first call and kept until prepare resets it for a new size, scale or
// offset. Its transform is the same mapping toFrame uses, so callers draw in design units.
juce::Graphics& HeroCompositor::getGraphics()
{
    if (graphics == nullptr)
    {
        graphics = std::make_unique<juce::Graphics> (frame);
        graphics->addTransform (juce::AffineTransform::scale (scale).translated (offset));
    }
    return *graphics;
}

// Starts a new stack: call it after prepare and before the add methods, which clip their layers to
// the area set here. The base is encoded only when its pixel data differs from last time, so a
// base redrawn in place under the same pixel data keeps its old runs.
void HeroCompositor::begin (const juce::Image& newBase, juce::Rectangle<float> designClip)
{
    // Compared while the last base is still held, so a new image cannot sit at its address.
    if (newBase.getPixelData() != encodedBase)
        encodeBase (newBase);
    base = newBase;
    clip = toFrame (designClip).getIntersection (frame.getBounds());
    // Layers hold a reference to their image so that the raw pixel pointer stays valid through
    // compose; it is released here for the slots used last time. The column tables stay, to be
    // reused if the same layout comes again.
    for (int i = 0; i < numLayers; ++i)
        layers[(size_t) i].image = {};
    numLayers = 0;
    skyPending = false;
}

// Turns the base into runs of equal colour: baseRunEnds has the column after each run,
// baseRunColours its pixel, baseRowRuns the index of each row's first run. A row A A B gives the
// ends 2, 3 and the colours A, B. Empty tables mean there are no runs, and compose then reads the
// base's pixels directly.
void HeroCompositor::encodeBase (const juce::Image& newBase)
{
    encodedBase = newBase.getPixelData();
    baseRowRuns.clear();
    baseRunEnds.clear();
    baseRunColours.clear();
    if (! newBase.isValid() || newBase.getFormat() != juce::Image::ARGB || newBase.getBounds() != frame.getBounds())
        return;
    // A base of smooth gradients, as ours is, holds long runs of one colour: read as runs, it costs a few
    // stores a row instead of a stream of every pixel from memory. A busier base is read as it is.
    const juce::Image::BitmapData pixels (newBase, juce::Image::BitmapData::readOnly);
    // At more than one run per sixteen pixels on the whole image, the encoding is given up. A base
    // of 1600 x 900 may have up to 90,000 runs; the count is tested after each row, so a busy base
    // stops early.
    const size_t most = (size_t) pixels.width * (size_t) pixels.height / 16;
    for (int y = 0; y < pixels.height; ++y)
    {
        baseRowRuns.push_back ((int32_t) baseRunEnds.size());
        const auto* row = reinterpret_cast<const uint32_t*> (pixels.getLinePointer (y));
        for (int x = 0; x < pixels.width; ++x)
        {
            // The test on x starts a new run at each row's first pixel even if the colour goes on
            // from the row above, so that a row can be decoded by itself.
            if (x > 0 && row[x] == baseRunColours.back())
                baseRunEnds.back() = x + 1;
            else
            {
                baseRunEnds.push_back (x + 1);
                baseRunColours.push_back (row[x]);
            }
        }
        if (baseRunEnds.size() > most)
        {
            baseRowRuns.clear();
            baseRunEnds.clear();
            baseRunColours.clear();
            return;
        }
    }
    // One closing entry, so that the last row also finds its end at y + 1.
    baseRowRuns.push_back ((int32_t) baseRunEnds.size());
}

// Needs a non-empty baseRowRuns. The output needs spare room past the row's width, which skyRow
// has.
void HeroCompositor::decodeBaseRow (int y, uint32_t* out) const noexcept
{
    decodeBaseRuns (baseRunEnds.data(), baseRunColours.data(), baseRowRuns[(size_t) y], baseRowRuns[(size_t) y + 1], out, wide);
}

// Fills the next free slot but does not count it: the caller raises numLayers once the layer has a
// non-empty span, and otherwise the slot is simply filled again by the next add. Returns null when
// the slots are used up or the image is not a valid ARGB one. Slots are reused from frame to
// frame, so what is tied to the old image is reset here.
HeroCompositor::Layer* HeroCompositor::nextLayer (Kind kind, const juce::Image& image)
{
    if (numLayers >= kMaxLayers || ! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return nullptr;
    auto& layer = layers[(size_t) numLayers];
    layer.kind = kind;
    layer.image = image;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    layer.pixels = data.data;
    layer.lineStride = data.lineStride;
    layer.width = data.width;
    layer.height = data.height;
    // No source row is in either buffer yet. Row -1 forces a resample, while the lit marks and
    // band -2 say that the contents are unknown, so the first resampleRow clears whatever it does
    // not overwrite.
    layer.rowA = layer.rowB = -1;
    layer.rowLitA = layer.rowLitB = true; // the buffers hold whatever the last layer left
    layer.litA = layer.litB = { 0, frame.getWidth() };
    layer.bandA = layer.bandB = -2;
    layer.bandHeight = 0;
    layer.litChunks = nullptr;
    // The edge pixels repeated, and room for the wide sampler's four-pixel windows past the end; grows
    // only for an image wider than any before.
    if (spreadPixels.size() < (size_t) data.width + 6)
        spreadPixels.resize ((size_t) data.width + 6);
    return &layer;
}

// Works out how frame pixels map to source pixels, then tabulates the horizontal part per span
// column. The vertical part is computed again on every call and is not in the key, since the
// column tables do not depend on it. The span must be set before this is called.
void HeroCompositor::prepareSampled (Layer& layer, juce::Rectangle<float> designArea, bool bilinear)
{
    // Steps are source pixels per frame pixel: an image 400 wide laid over 200 design units at
    // scale 4 covers 800 pixels and steps by 0.5.
    layer.stepX = (double) layer.width / ((double) designArea.getWidth() * scale);
    layer.stepY = (double) layer.height / ((double) designArea.getHeight() * scale);
    // The source position of the frame's left edge, often negative. With offset 10, scale 2, an
    // area starting at 5 and 400 pixels over 200 units: (-5 - 5) x 2 = -20.
    layer.startX = (-(double) offset.x / scale - designArea.getX()) * layer.width / designArea.getWidth();
    layer.startY = (-(double) offset.y / scale - designArea.getY()) * layer.height / designArea.getHeight();

    // A layer laid as in the frame before holds the same columns: they are worked out again only when
    // anything they follow from has changed.
    const std::array<double, 6> columnsKey { bilinear ? 1.0 : 0.0, layer.stepX, layer.startX, (double) layer.width,
                                             (double) layer.span.getX(), (double) layer.span.getWidth() };
    if (layer.columnsValid && layer.columnsKey == columnsKey)
        return;
    layer.columnsKey = columnsKey;
    layer.columnsValid = true;

    const int maxX = layer.width - 1;
    for (int x = layer.span.getX(); x < layer.span.getRight(); ++x)
    {
        const auto i = (size_t) (x - layer.span.getX());
        if (bilinear)
        {
            // Position in 1/256ths of a source pixel, taken at the centre of the frame pixel and
            // moved back by half a source pixel, because source pixels have their centres at .5
            // too. With step 0.5 and start 0, column 3 gives 448 - 128 = 320: left neighbour 1,
            // weight 64, so 192/256 of pixel 1 and 64/256 of pixel 2.
            const int hi = (int) (((x + 0.5) * layer.stepX + layer.startX) * 256.0) - 128;
            const int x0 = hi >> 8;
            layer.columns[i] = juce::jlimit (0, maxX, x0);
            layer.columnsNext[i] = juce::jlimit (0, maxX, x0 + 1);
            // Index into the spread row, where source pixel n sits at n + 1 and index 0 repeats
            // the left edge. Limiting to -1 rather than 0 lets a sample left of the image read the
            // edge pixel as both neighbours, at indices 0 and 1.
            layer.spreadColumns[i] = juce::jlimit (-1, maxX, x0) + 1;
            const auto w = (uint64_t) (hi & 255);
            // The multiplication copies the weight into four 16-bit lanes, one per channel. The
            // two weights add up to 256, so a blended channel is at most 255 x 256 = 65280 and
            // still fits its lane.
            layer.pairWeights[2 * i] = (256u - w) * 0x0001000100010001ull;
            layer.pairWeights[2 * i + 1] = w * 0x0001000100010001ull;
            layer.leftWeights[i] = layer.pairWeights[2 * i];
            layer.rightWeights[i] = layer.pairWeights[2 * i + 1];
        }
        else
        {
            layer.columns[i] = juce::jlimit (0, maxX, (int) std::floor (x * layer.stepX + layer.startX));
        }
    }

    // A layer stretched wide enough has the neighbours of every four consecutive samples within four
    // spread pixels: per column, where in that window its next three samples' left neighbours lie.
    layer.windowed = bilinear;
    // The last three columns of the span get no code, as a window needs four samples.
    const int count = layer.span.getWidth();
    for (int i = 0; bilinear && i + 4 <= count; ++i)
    {
        const auto* c = layer.spreadColumns.data() + i;
        // The fourth sample also reads its right neighbour, at c[3] + 1. That is inside a window
        // of four pixels starting at c[0] only while the distance is 2 or less; one window too
        // wide turns the method off for the whole layer.
        if (c[3] - c[0] > 2)
        {
            layer.windowed = false;
            break;
        }
        // Two bits per distance. Spread columns 5, 5, 6, 7 have the distances 0, 1, 2 and give 0 +
        // 4 + 32 = 36.
        layer.windowCodes[(size_t) i] = (uint8_t) ((c[1] - c[0]) | ((c[2] - c[0]) << 2) | ((c[3] - c[0]) << 4));
    }
}

// Adds an unfiltered layer. litChunks, if given, has one word per source row, in which bit n says
// that the chunk of chunkWidth pixels starting at n x chunkWidth holds light. Just the pointer is
// kept, so the words must stay in place until compose has run. Source columns from 64 x chunkWidth
// on belong to no chunk and are not drawn when chunks are used.
void HeroCompositor::addNearest (const juce::Image& image, juce::Rectangle<float> designArea, const uint64_t* litChunks,
                                 int chunkWidth)
{
    const int before = numLayers;
    addSampled (Kind::nearest, image, designArea, designArea);
    if (numLayers == before)
        return;
    auto& layer = layers[(size_t) before];
    layer.litChunks = litChunks;
    if (litChunks == nullptr || chunkWidth <= 0)
    {
        layer.litChunks = nullptr;
        return;
    }
    // The first span column that samples each chunk of the source.
    const int count = layer.span.getWidth();
    // Columns rise along the span, so one walk finds all 65 limits. With chunks of 16 and the
    // columns 14, 15, 16, 17 the starts are 0, 2, 4, 4 and so on: chunk 0 has span columns 0 and
    // 1, chunk 1 has 2 and 3, and the unsampled rest are empty.
    int i = 0;
    for (int chunk = 0; chunk <= 64; ++chunk)
    {
        while (i < count && layer.columns[(size_t) i] < chunk * chunkWidth)
            ++i;
        layer.chunkStarts[(size_t) chunk] = i;
    }
}

// Adds a smoothly scaled layer. drawnArea cuts down what is drawn without moving the image, whose
// placement follows from designArea. The optional regions are in source pixels; without them each
// row is scanned for light as it is resampled.
void HeroCompositor::addBilinear (const juce::Image& image, juce::Rectangle<float> designArea,
                                  juce::Rectangle<float> drawnArea, const std::vector<juce::Rectangle<int>>* lightRegions,
                                  int bandHeight, bool mostlyLit)
{
    const int before = numLayers;
    addSampled (Kind::bilinear, image, designArea, drawnArea);
    if (numLayers == before)
        return;
    layers[(size_t) before].mostlyLit = mostlyLit;
    if (lightRegions == nullptr || bandHeight <= 0)
        return;

    // Each region as the run of span columns that samples it (a column also reads its right neighbour).
    auto& layer = layers[(size_t) before];
    const int count = layer.span.getWidth();
    const auto* columns = layer.columns.data();
    // Both searches rely on the columns rising. For a region from 10 to 20 the run starts at the
    // first column whose left neighbour is 9 or more, as its right one may be 10, and ends before
    // the first whose left neighbour is 20 or more.
    setLightBands (layer, *lightRegions, bandHeight, [columns, count] (juce::Rectangle<int> region) {
        return juce::Range<int> ((int) (std::lower_bound (columns, columns + count, region.getX() - 1) - columns),
                                 (int) (std::lower_bound (columns, columns + count, region.getRight()) - columns));
    });
}

// Files the regions by bands of bandHeight source rows: the runs of band b lie from bandStarts[b]
// up to bandStarts[b + 1]. Regions have to come in band order and, within a band, from left to
// right. A region counts for the band of its top row alone, so light reaching into the next band
// needs a region there too.
template <typename ToColumns>
void HeroCompositor::setLightBands (Layer& layer, const std::vector<juce::Rectangle<int>>& lightRegions, int bandHeight,
                                    ToColumns&& toColumns)
{
    // Rounded up, so a short last band counts: 100 rows in bands of 32 make 4.
    const int bands = (layer.height + bandHeight - 1) / bandHeight;
    layer.bandHeight = bandHeight;
    layer.runs.clear();
    layer.bandStarts.assign ((size_t) bands + 1, 0);
    int band = -1;
    for (const auto& region : lightRegions)
    {
        const int regionBand = juce::jlimit (0, bands - 1, region.getY() / bandHeight);
        if (regionBand < band)
        {
            layer.bandHeight = 0; // not in band order: the whole span, as without regions
            return;
        }
        // Closes the bands up to this region's. Bands passed over get equal start and end, hence
        // no runs; starting from -1, the first pass also sets the start of band 0.
        for (; band < regionBand; ++band)
            layer.bandStarts[(size_t) band + 1] = (int) layer.runs.size();
        const auto columns = toColumns (region);
        if (columns.isEmpty())
            continue;
        // Touching or overlapping runs of one band become one, since a column in two runs would be
        // blended twice. The first half of the test keeps a run from being joined to one of the
        // band before.
        const bool joins = (int) layer.runs.size() > layer.bandStarts[(size_t) band]
                           && layer.runs.back().getEnd() >= columns.getStart();
        if (joins)
            layer.runs.back() = layer.runs.back().withEnd (juce::jmax (columns.getEnd(), layer.runs.back().getEnd()));
        else
            layer.runs.push_back (columns);
    }
    // Closes the last band met and leaves those after it empty, so that each band has an end to
    // read.
    for (; band < bands; ++band)
        layer.bandStarts[(size_t) band + 1] = (int) layer.runs.size();
}

// The shared part of both sampled kinds. The layer is counted as the last step, so that an empty
// area, a refused image or a span outside the clip leaves numLayers as it was; callers compare the
// count to see whether a layer was added.
void HeroCompositor::addSampled (Kind kind, const juce::Image& image, juce::Rectangle<float> designArea,
                                 juce::Rectangle<float> drawnArea)
{
    if (designArea.isEmpty() || drawnArea.isEmpty())
        return;
    if (auto* layer = nextLayer (kind, image))
    {
        layer->span = toFrame (drawnArea.getIntersection (designArea)).getIntersection (clip);
        if (layer->span.isEmpty())
            return;
        prepareSampled (*layer, designArea, kind == Kind::bilinear);
        ++numLayers;
    }
}

// Flattens two ARGB images of the same size into one, so that they can be used as a single layer.
// The result is reused when its size and format fit; a new one is not cleared, because each row is
// fully copied from the lower image before the upper is blended over it.
void HeroCompositor::stackImages (const juce::Image& lower, const juce::Image& upper, juce::Image& result)
{
    jassert (lower.getBounds() == upper.getBounds() && lower.getFormat() == juce::Image::ARGB
             && upper.getFormat() == juce::Image::ARGB);
    if (! result.isValid() || result.getBounds() != lower.getBounds() || result.getFormat() != juce::Image::ARGB)
        result = juce::Image (juce::Image::ARGB, lower.getWidth(), lower.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData under (lower, juce::Image::BitmapData::readOnly),
        over (upper, juce::Image::BitmapData::readOnly), out (result, juce::Image::BitmapData::writeOnly);
    const auto rowBytes = (size_t) lower.getWidth() * 4;
    const bool wideRows = useWideVectors();
    for (int y = 0; y < lower.getHeight(); ++y)
    {
        auto* target = reinterpret_cast<uint32_t*> (out.getLinePointer (y));
        std::memcpy (target, under.getLinePointer (y), rowBytes);
        blendRun (target, reinterpret_cast<const uint32_t*> (over.getLinePointer (y)), lower.getWidth(), wideRows);
    }
}

// Adds an image drawn pixel for pixel at a frame position. usedArea is in image pixels and is
// moved to the frame before clipping. The runs are kept by pointer, so they must outlive compose,
// and they must have been found on an image of the same height, since compose looks them up by
// image row.
void HeroCompositor::addFrameImage (const juce::Image& image, juce::Point<int> framePosition, juce::Rectangle<int> usedArea,
                                    const LitRuns* lit)
{
    if (auto* layer = nextLayer (Kind::frameImage, image))
    {
        layer->position = framePosition;
        layer->span = (usedArea.getIntersection (image.getBounds()) + framePosition).getIntersection (clip);
        if (layer->span.isEmpty())
            return;
        layer->litRuns = lit;
        ++numLayers;
    }
}

// Like the overload above, but with regions by band instead of exact runs. Unscaled, a region's
// own columns serve as its run, so these runs count image columns, where those of a bilinear layer
// count span columns.
void HeroCompositor::addFrameImage (const juce::Image& image, juce::Point<int> framePosition, juce::Rectangle<int> usedArea,
                                    const std::vector<juce::Rectangle<int>>& lightRegions, int bandHeight)
{
    const int before = numLayers;
    addFrameImage (image, framePosition, usedArea);
    if (numLayers == before || bandHeight <= 0)
        return;
    setLightBands (layers[(size_t) before], lightRegions, bandHeight,
                   [] (juce::Rectangle<int> region) { return region.getHorizontalRange(); });
}

// Interpolates span columns from up to to of one source row into 16-bit lanes, leaving the rest of
// out alone. The results are still multiplied by 256, as the weights of each pair add up to that.
// The ways through differ in how neighbours are fetched.
void HeroCompositor::resampleRun (const Layer& layer, const uint32_t* row, uint64_t* spreadRow, uint64_t* out, int from,
                                  int to, bool wide) noexcept
{
    if (from >= to)
        return;
    const auto* pairWeights = layer.pairWeights.data();
#if VAEL_COMPOSITOR_SSE2
    // The source pixels the run reads, spread into 16-bit lanes once, with the edge pixels repeated on
    // either side: each sample's two neighbours are then one load.
    const auto* spreadColumns = layer.spreadColumns.data();
    // The spread indices the run touches, last included: the final sample's right neighbour is one
    // past its left.
    const int first = spreadColumns[from], last = spreadColumns[to - 1] + 1;
    const int maxX = layer.width - 1;
 #if VAEL_WIDE_VECTORS
    // Every window of the run inside the source row (the edge pixels are not repeated in it): no spread row.
    if (wide && layer.windowed && to - from >= 4 && first >= 1 && spreadColumns[to - 1] + 2 <= maxX)
    {
        // Spread index s is source pixel s - 1, so the last sample's window covers source pixels s
        // - 1 to s + 2, which is why the test asks for s + 2 to be inside the row.
        sampleWindowsWide<true> (row, spreadColumns, layer.windowCodes.data(), layer.leftWeights.data(),
                                 layer.rightWeights.data(), out, from, to);
        return;
    }
 #endif
    // Here spreadRow[k] holds source pixel k - 1. Filling begins at the first index the run needs,
    // not at 0, so entries before it may be left from another row.
    int k = first;
    if (k == 0)
        spreadRow[k++] = spread (row[0]);
    const int interiorEnd = juce::jmin (last, maxX + 1);
    int i = from;
 #if VAEL_WIDE_VECTORS
    if (wide)
        k = spreadSourceRowWide (row, spreadRow, k, interiorEnd);
 #else
    juce::ignoreUnused (wide);
 #endif
    // Goes on from wherever the wide version stopped; k is passed from one to the other, and the
    // loop after it fills what is left up to last.
    k = spreadSourceRow (row, spreadRow, k, interiorEnd);
    // Repeats the right edge: in a row of 100 pixels index 101 would be pixel 100, and reads pixel
    // 99 instead.
    for (; k <= last; ++k)
        spreadRow[k] = spread (row[juce::jmin (k - 1, maxX)]);

 #if VAEL_WIDE_VECTORS
    if (wide && layer.windowed)
        i = sampleWindowsWide<false> (spreadRow, spreadColumns, layer.windowCodes.data(), layer.leftWeights.data(),
                                      layer.rightWeights.data(), out, i, to);
    else if (wide)
        i = samplePairsWide (spreadRow, spreadColumns, pairWeights, out, i, to);
 #endif
    // Does the samples the wide versions left over, or the whole run if none was used.
    samplePairs (spreadRow, spreadColumns, pairWeights, out, i, to);
#else
    juce::ignoreUnused (spreadRow, wide);
    const auto* columns = layer.columns.data();
    const auto* next = layer.columnsNext.data();
    // With the channel values 100 and 200 and weight 64: 100 x 192 + 200 x 64 = 32000, which is
    // 125 x 256.
    for (int i = from; i < to; ++i)
        out[i] = spread (row[columns[i]]) * (256u - (pairWeights[2 * i + 1] & 0xffffu))
                 + spread (row[next[i]]) * (pairWeights[2 * i + 1] & 0xffffu);
#endif
}

// Resamples one source row into a buffer and returns whether it may hold light. bufferLit,
// bufferBand and litColumns describe what the buffer held before, and the last two are updated for
// the new row. The rule kept is that the buffer is zero outside its band's runs, or outside
// litColumns when there are no bands; blendBilinearRow depends on it when it mixes two rows lit in
// different places.
bool HeroCompositor::resampleRow (Layer& layer, int sourceRow, std::vector<uint64_t>& buffer, bool bufferLit,
                                  int& bufferBand, juce::Range<int>& litColumns)
{
    const auto* row = reinterpret_cast<const uint32_t*> (layer.pixels + (ptrdiff_t) sourceRow * layer.lineStride);
    const int count = layer.span.getWidth();
    auto* out = buffer.data();

    if (layer.bandHeight > 0)
    {
        // Only the runs of this row's band hold light; the buffer is cleared where its last band's runs were.
        const int band = juce::jmin (sourceRow / layer.bandHeight, (int) layer.bandStarts.size() - 2);
        // The same band's runs overwrite what they left; only another band's runs need clearing.
        if (bufferLit && bufferBand != band)
        {
            // A known band needs just its own runs cleared; a negative one means unknown contents,
            // so the whole span is cleared.
            if (bufferBand >= 0)
                for (int r = layer.bandStarts[(size_t) bufferBand]; r < layer.bandStarts[(size_t) bufferBand + 1]; ++r)
                    std::fill (out + layer.runs[(size_t) r].getStart(), out + layer.runs[(size_t) r].getEnd(), uint64_t (0));
            else
                std::fill (out, out + count, uint64_t (0));
        }
        bufferBand = band;
        const int first = layer.bandStarts[(size_t) band], last = layer.bandStarts[(size_t) band + 1];
        for (int r = first; r < last; ++r)
            resampleRun (layer, row, spreadPixels.data(), out, layer.runs[(size_t) r].getStart(), layer.runs[(size_t) r].getEnd(),
                         wide);
        litColumns = first < last ? juce::Range<int> (layer.runs[(size_t) first].getStart(), layer.runs[(size_t) last - 1].getEnd())
                                  : juce::Range<int>();
        return first < last;
    }

    // Sparse layers have many dark rows, and dark ends on the others: a look at the source row is much
    // cheaper than resampling it. The buffer stays dark outside the columns it marks lit.
    bufferBand = -2;
    // The first and last source pixels that the span reads, so light outside the drawn part does
    // not count.
    const int first = layer.columns[0], last = layer.columnsNext[(size_t) count - 1];
    const int litFirst = firstLit (row, first, last + 1, wide);
    juce::Range<int> now;
    if (litFirst <= last)
    {
        const int litLast = lastLit (row, litFirst, last + 1, wide);
        const auto* columns = layer.columns.data();
        const auto* next = layer.columnsNext.data();
        // The first column whose right neighbour reaches the first lit pixel, up to the last whose
        // left neighbour is not past the last lit one. With light from 10 to 12, that is from the
        // column reading 9 and 10 through the one reading 12 and 13.
        now = { (int) (std::lower_bound (next, next + count, litFirst) - next),
                (int) (std::upper_bound (columns, columns + count, litLast) - columns) };
    }
    if (bufferLit)
    {
        // A new layer's mark is as wide as the frame, which may be more than the span, hence the
        // cut.
        const auto before = litColumns.getIntersectionWith ({ 0, count });
        if (now.isEmpty())
            std::fill (out + before.getStart(), out + before.getEnd(), uint64_t (0));
        else
        {
            // Clears what the old row lit and the new one will not overwrite. With 10 to 50 before
            // and 20 to 40 now, that is 10 to 20 here and 40 to 50 below; the limits also cover
            // old and new ranges that do not meet.
            if (before.getStart() < now.getStart())
                std::fill (out + before.getStart(), out + juce::jmin (now.getStart(), before.getEnd()), uint64_t (0));
            if (before.getEnd() > now.getEnd())
                std::fill (out + juce::jmax (now.getEnd(), before.getStart()), out + before.getEnd(), uint64_t (0));
        }
    }
    litColumns = now;
    if (now.isEmpty())
        return false;
    resampleRun (layer, row, spreadPixels.data(), out, now.getStart(), now.getEnd(), wide);
    return true;
}

// A cheap test that lets compose leave the base row alone where the sky has nothing to add. It
// picks the source row by the same formula as blendNearestRow, and the two must stay alike or lit
// rows would be skipped. A layer without chunk words counts as lit throughout its span.
bool HeroCompositor::nearestRowLit (const Layer& layer, int y) noexcept
{
    if (y < layer.span.getY() || y >= layer.span.getBottom())
        return false;
    const int sourceRow = juce::jlimit (0, layer.height - 1, (int) std::floor (y * layer.stepY + layer.startY));
    return layer.litChunks == nullptr || layer.litChunks[sourceRow] != 0;
}

// The target points at the span's first column, not at the start of the row, and y must lie within
// the span.
void HeroCompositor::blendNearestRow (const Layer& layer, int y, uint32_t* target) noexcept
{
    const int sourceRow = juce::jlimit (0, layer.height - 1, (int) std::floor (y * layer.stepY + layer.startY));
    const auto* row = reinterpret_cast<const uint32_t*> (layer.pixels + (ptrdiff_t) sourceRow * layer.lineStride);
    const auto* columns = layer.columns.data();
    if (layer.litChunks == nullptr)
    {
        blendNearestRun (target, row, columns, 0, layer.span.getWidth());
        return;
    }
    // Only the chunks of the source row that hold light.
    for (uint64_t lit = layer.litChunks[sourceRow]; lit != 0; lit &= lit - 1)
    {
        // The loop takes the lowest set bit and then clears it, so a word of binary 1010 draws
        // chunk 1 and then chunk 3.
        const int chunk = countTrailingZeros (lit);
        blendNearestRun (target, row, columns, layer.chunkStarts[(size_t) chunk], layer.chunkStarts[(size_t) chunk + 1]);
    }
}

// Call this right after begin, before any other layer. The layer goes into the usual list, but
// compose blends it into the row under the stack instead of into the finished row. Without an ARGB
// base of the frame's size nothing is added.
void HeroCompositor::addSky (const juce::Image& image, juce::Rectangle<float> designArea, const uint64_t* litChunks,
                             int chunkWidth)
{
    jassert (numLayers == 0); // the bottom of the stack
    if (! base.isValid() || base.getWidth() != frame.getWidth() || base.getHeight() != frame.getHeight()
        || base.getFormat() != juce::Image::ARGB)
        return;

    addNearest (image, designArea, litChunks, chunkWidth);
    // Either 0 or 1, as addNearest may have refused the image; compose starts the ordinary layers
    // after this count.
    skyLayers = numLayers;
    skyPending = true;
}

// Blends one frame row of a bilinear layer from two resampled source rows, which stay in the
// layer's buffers because neighbouring frame rows often use the same pair. With under null it
// blends into out in place; otherwise out holds nothing useful yet, and the whole row is written
// from under and the layer together.
void HeroCompositor::blendBilinearRow (Layer& layer, int y, uint32_t* out, const uint32_t* under)
{
    const int x0 = layer.span.getX();
    const int count = layer.span.getWidth();
    auto* target = out + x0;
    const int rowWidth = frame.getWidth();
    // From the row under the layer: what the layer leaves alone is copied, the rest blended from it.
    int copied = 0; // span columns done
    auto copyTo = [&] (int to) {
        if (under != nullptr && to > copied)
            std::memcpy (target + copied, under + x0 + copied, (size_t) (to - copied) * 4);
        copied = juce::jmax (copied, to);
    };
    // With a row under it, out is complete only after this: the rest of the span and both sides of
    // it are copied. Each way out of the method goes through here for that reason, even when the
    // layer is dark.
    auto finish = [&] {
        if (under == nullptr)
            return;
        copyTo (count);
        std::memcpy (out, under, (size_t) x0 * 4);
        std::memcpy (out + x0 + count, under + x0 + count, (size_t) (rowWidth - x0 - count) * 4);
    };
    // Spans must come from left to right without overlap, since the gap before each is copied up
    // to its start and copied marks how far the row is done.
    auto blendSpan = [&] (const uint64_t* a, const uint64_t* b, int from, int to, uint32_t weight, bool lit) {
        copyTo (from);
        const auto* below = under != nullptr ? under + x0 : target;
        // With a row under it each pixel of the span has to be written, as the target does not
        // hold it yet, so the variant that looks for dark pixels is kept for blending in place.
        if (lit || layer.mostlyLit || under != nullptr)
            blendBilinearRun<false> (target, below, a, b, from, to, weight, wide);
        else
            blendBilinearRun<true> (target, below, a, b, from, to, weight, wide);
        copied = to;
    };

    // The vertical twin of the column positions: source rows r0 and r1, with weight 256ths of r1.
    // Above the first row's centre and below the last one's, both are limited to the same row.
    const int hi = (int) (((y + 0.5) * layer.stepY + layer.startY) * 256.0) - 128;
    const int maxY = layer.height - 1;
    const int r0 = juce::jlimit (0, maxY, hi >> 8);
    const int r1 = juce::jlimit (0, maxY, (hi >> 8) + 1);
    const auto weight = (uint32_t) (hi & 255);
    if (layer.rowA != r0 || layer.rowB != r1)
    {
        // Going down the image, the lower row becomes the upper one: from rows 4 and 5 to 5 and 6,
        // the buffers are swapped and row 6 alone is resampled. The lit marks and bands describe a
        // buffer's contents and must move with it, or resampleRow would clear the wrong columns.
        if (layer.rowB == r0 && layer.rowB >= 0)
        {
            std::swap (layer.rowBufferA, layer.rowBufferB);
            std::swap (layer.rowLitA, layer.rowLitB);
            std::swap (layer.bandA, layer.bandB);
            std::swap (layer.litA, layer.litB);
            layer.rowA = r0;
        }
        else if (layer.rowA != r0)
        {
            layer.rowLitA = resampleRow (layer, r0, layer.rowBufferA, layer.rowLitA, layer.bandA, layer.litA);
            layer.rowA = r0;
        }
        if (r1 == r0)
        {
            // The whole span is copied, dark parts too, so that the copied marks are true of this
            // buffer as well.
            std::memcpy (layer.rowBufferB.data(), layer.rowBufferA.data(), (size_t) count * sizeof (uint64_t));
            layer.rowLitB = layer.rowLitA;
            layer.bandB = layer.bandA;
            layer.litB = layer.litA;
        }
        else
        {
            layer.rowLitB = resampleRow (layer, r1, layer.rowBufferB, layer.rowLitB, layer.bandB, layer.litB);
        }
        layer.rowB = r1;
    }
    if (! layer.rowLitA && ! layer.rowLitB)
        return finish();
    const auto* a = layer.rowBufferA.data();
    const auto* b = layer.rowBufferB.data();
    if (layer.bandHeight <= 0 || layer.bandA < 0 || layer.bandB < 0)
    {
        // Both rows dark outside their lit columns: only those are blended, without looking for dark pixels.
        const auto lit = ! layer.rowLitA ? layer.litB : ! layer.rowLitB ? layer.litA : layer.litA.getUnionWith (layer.litB);
        // The union also takes in a gap between two ranges that do not meet; both rows are zero
        // there.
        blendSpan (a, b, lit.getStart(), lit.getEnd(), weight, true);
        return finish();
    }
    // The union of the two bands' runs, each sorted and apart.
    const auto* runs = layer.runs.data();
    int p = layer.bandStarts[(size_t) layer.bandA], pEnd = layer.bandStarts[(size_t) layer.bandA + 1];
    int q = layer.bandStarts[(size_t) layer.bandB], qEnd = layer.bandStarts[(size_t) layer.bandB + 1];
    // Rows from one band have the same runs, so the second list is skipped.
    if (layer.bandA == layer.bandB)
        q = qEnd;
    // Merges the two sorted lists, holding one open span until a run starts beyond its end. Runs 0
    // to 10 and 30 to 40 with 5 to 20 give 0 to 20 and 30 to 40, so no column is blended twice.
    // Where just one band has a run, the other buffer is zero.
    int from = -1, to = -1;
    while (p < pEnd || q < qEnd)
    {
        const bool takeP = q >= qEnd || (p < pEnd && runs[p].getStart() <= runs[q].getStart());
        const auto run = takeP ? runs[p++] : runs[q++];
        if (from >= 0 && run.getStart() <= to)
        {
            to = juce::jmax (to, run.getEnd());
            continue;
        }
        if (from >= 0)
            blendSpan (a, b, from, to, weight, false);
        from = run.getStart();
        to = run.getEnd();
    }
    if (from >= 0)
        blendSpan (a, b, from, to, weight, false);
    finish();
}

// Builds the frame row by row in 32-bit pixels: base, sky, then layers in the order they were
// added, and stores each finished row once in the RGB frame. As every row is rewritten, anything
// drawn on the frame directly has to come afterwards.
void HeroCompositor::compose()
{
    wide = useWideVectors();
    const juce::Image::BitmapData destination (frame, juce::Image::BitmapData::readWrite);
    const bool hasBase = base.isValid() && base.getWidth() == frame.getWidth() && base.getHeight() == frame.getHeight();
    const juce::Image::BitmapData* source = nullptr;
    // The pixel access needs an image even without a base, so the frame stands in; source stays
    // null and it is not read through this.
    juce::Image::BitmapData baseBits (hasBase ? base : frame, juce::Image::BitmapData::readOnly);
    if (hasBase)
        source = &baseBits;
    const bool buildSky = skyPending && source != nullptr;
    const int firstLayer = skyPending ? skyLayers : 0;

    const auto width = (size_t) frame.getWidth();
    const auto rowBytes = width * 4;
    for (int y = 0; y < frame.getHeight(); ++y)
    {
        auto* out = rowPixels.data();
        const uint32_t* under = nullptr;
        if (source != nullptr && ! baseRowRuns.empty())
        {
            // The decoded row is written to skyRow, so the sky can be blended straight over it.
            decodeBaseRow (y, skyRow.data());
            under = skyRow.data();
        }
        else if (source != nullptr)
            under = reinterpret_cast<const uint32_t*> (source->getLinePointer (y));
        if (buildSky)
            for (int l = 0; l < skyLayers; ++l)
                if (nearestRowLit (layers[(size_t) l], y))
                {
                    // Stars in this row: the sky row laid from the base first.
                    auto* sky = skyRow.data();
                    // Stars go into a copy and not into the base, whose pixels serve later frames
                    // too. If the row was decoded, or an earlier sky layer copied it, it is
                    // already in skyRow.
                    if (under != sky)
                        std::memcpy (sky, under, rowBytes);
                    blendNearestRow (layers[(size_t) l], y, sky + layers[(size_t) l].span.getX());
                    under = sky;
                }

        int l = firstLayer;
        // A layer lit nearly everywhere at the bottom of the stack is blended from the row under it
        // rather than over a copy of it.
        if (under != nullptr && l < numLayers && layers[(size_t) l].kind == Kind::bilinear && layers[(size_t) l].mostlyLit
            && y >= layers[(size_t) l].span.getY() && y < layers[(size_t) l].span.getBottom())
            blendBilinearRow (layers[(size_t) l++], y, out, under);
        else if (under != nullptr)
            std::memcpy (out, under, rowBytes);
        else
            std::memset (out, 0, rowBytes);

        // If the bottom layer was blended from the row under it, l has already moved past it and
        // it is not drawn twice.
        for (; l < numLayers; ++l)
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
                    const int imageRow = y - layer.position.y;
                    const auto* row = reinterpret_cast<const uint32_t*> (layer.pixels + (ptrdiff_t) imageRow * layer.lineStride);
                    // The span in image columns, to cut the runs with. With position 100 and a
                    // span starting at 120, it starts at image column 20; a run from 15 to 30 is
                    // cut to 20 to 30 and lands on frame columns 120 to 130.
                    const juce::Range<int> spanColumns (x0 - layer.position.x, x0 - layer.position.x + count);
                    if (layer.bandHeight > 0)
                    {
                        // Only the runs of the row's band that may hold light.
                        const int band = imageRow / layer.bandHeight;
                        if (band + 1 >= (int) layer.bandStarts.size())
                            break;
                        for (int r = layer.bandStarts[(size_t) band]; r < layer.bandStarts[(size_t) band + 1]; ++r)
                        {
                            const auto run = layer.runs[(size_t) r].getIntersectionWith (spanColumns);
                            if (! run.isEmpty())
                                blendRun (out + run.getStart() + layer.position.x, row + run.getStart(), run.getLength(), wide);
                        }
                        break;
                    }
                    if (layer.litRuns == nullptr)
                    {
                        blendRun (target, row + spanColumns.getStart(), count, wide);
                        break;
                    }
                    // Only the runs of the row that hold light.
                    const auto& lit = *layer.litRuns;
                    for (int r = lit.rowStarts[(size_t) imageRow]; r < lit.rowStarts[(size_t) imageRow + 1]; ++r)
                    {
                        const auto run = lit.runs[(size_t) r].getIntersectionWith (spanColumns);
                        if (! run.isEmpty())
                            blendRun (out + run.getStart() + layer.position.x, row + run.getStart(), run.getLength(), wide);
                    }
                    break;
                }
                case Kind::nearest:
                    blendNearestRow (layer, y, target);
                    break;
                case Kind::bilinear:
                    blendBilinearRow (layer, y, out, nullptr);
                    break;
            }
        }
        storeRow (out, destination.getLinePointer (y), frame.getWidth(), wide);
    }
    // The sky counts for one compose; the next begin and addSky set it up again.
    skyPending = false;
}

// Lays one colour over part of the finished frame. Alpha is already multiplied into the colour, so
// its bytes can be added as they are, while inverse is the share of the frame kept, from 256 for a
// clear colour down to 1 for an opaque one.
void HeroCompositor::veil (juce::Rectangle<int> frameArea, juce::Colour colour)
{
    frameArea = frameArea.getIntersection (frame.getBounds());
    if (frameArea.isEmpty())
        return;
    const auto premultiplied = colour.getPixelARGB();
    const uint32_t inverse = 0x100u - premultiplied.getAlpha();
    // One value per byte of a frame pixel, in the order blue, green, red; the width is likewise
    // passed on in bytes.
    const uint8_t add[3] { premultiplied.getBlue(), premultiplied.getGreen(), premultiplied.getRed() };
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
    const int bytes = frameArea.getWidth() * 3;
    veilArea (pixels, frameArea, bytes, add, inverse);
}

// Draws a whole ARGB image onto the frame outside the stack, so it belongs after compose. The part
// that falls outside the frame is cut off, and images of other formats are ignored.
void HeroCompositor::blendOnto (const juce::Image& image, juce::Point<int> framePosition)
{
    const auto area = (image.getBounds() + framePosition).getIntersection (frame.getBounds());
    if (area.isEmpty() || image.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        blendRowOnto (reinterpret_cast<const uint32_t*> (source.getPixelPointer (area.getX() - framePosition.x, y - framePosition.y)),
                      pixels.getPixelPointer (area.getX(), y), area.getWidth());
}

// Lists the stretches of each row that hold light and stores their pixels ready for blending. The
// lists are emptied but keep their memory for the next call. For an unusable image rowStarts stays
// empty, which the blendOnto that takes runs recognises and refuses.
void HeroCompositor::findLitRuns (const juce::Image& image, LitRuns& lit)
{
    lit.rowStarts.clear();
    lit.runs.clear();
    lit.runBytes.clear();
    lit.colours.clear();
    lit.weights.clear();
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;
    constexpr int joinGap = 8; // a short dark gap costs less to blend than a new run
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        lit.rowStarts.push_back ((int32_t) lit.runs.size());
        const auto* row = reinterpret_cast<const uint32_t*> (pixels.getLinePointer (y));
        const auto rowFirst = lit.runs.size();
        for (int x = 0; x < pixels.width; ++x)
        {
            // Dark means all four bytes are zero: a black pixel with any alpha darkens what lies
            // below and must be kept.
            if (row[x] == 0)
                continue;
            // After a lit pixel 5 the run ends at 6. One at 13 leaves a gap of 7 and joins it; one
            // at 14 leaves 8 and starts a new run. The first test keeps runs within their row.
            if (lit.runs.size() > rowFirst && x - lit.runs.back().getEnd() < joinGap)
                lit.runs.back().setEnd (x + 1);
            else
                lit.runs.push_back ({ x, x + 1 });
        }
        for (auto r = rowFirst; r < lit.runs.size(); ++r)
        {
            // Where the run's bytes begin in colours and weights, which run in step with three
            // entries per pixel.
            lit.runBytes.push_back ((int32_t) lit.colours.size());
            for (int x = lit.runs[r].getStart(); x < lit.runs[r].getEnd(); ++x)
                for (int c = 0; c < 3; ++c)
                {
                    lit.colours.push_back ((uint8_t) (row[x] >> (8 * c)));
                    // The weight is repeated for each colour byte so that both lists can be walked
                    // together, and it needs 16 bits because a clear pixel gives 256. Dark pixels
                    // inside a joined run thus have colour 0 and weight 256, which leaves the
                    // frame as it is.
                    lit.weights.push_back ((uint16_t) (0x100u - (row[x] >> 24)));
                }
        }
    }
    // The closing entry, making image height + 1 in all, which is what blendOnto checks.
    lit.rowStarts.push_back ((int32_t) lit.runs.size());
}

// Blends from the lists made by findLitRuns; the image supplies just its size here, so the runs
// must have been found on this same image. Rows above firstRow are left out, and a negative value
// means from the top.
void HeroCompositor::blendOnto (const juce::Image& image, juce::Point<int> framePosition, const LitRuns& lit, int firstRow)
{
    const auto area = (image.getBounds().withTrimmedTop (juce::jmax (0, firstRow)) + framePosition).getIntersection (frame.getBounds());
    if (area.isEmpty() || (int) lit.rowStarts.size() != image.getHeight() + 1)
        return;
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readWrite);
    // The visible part in image columns, the measure that the runs use.
    const int left = area.getX() - framePosition.x, right = area.getRight() - framePosition.x;
    const bool wideRuns = useWideVectors();
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const int row = y - framePosition.y;
        for (int r = lit.rowStarts[(size_t) row]; r < lit.rowStarts[(size_t) row + 1]; ++r)
        {
            const auto run = lit.runs[(size_t) r];
            // A run cut on the left also starts further into its bytes, three per pixel dropped.
            // With weight 192 and colour 50, a frame byte of 100 becomes 50 + 75 = 125.
            const int from = juce::jmax (left, run.getStart()), to = juce::jmin (right, run.getEnd());
            if (from >= to)
                continue;
            // Each byte of the frame: colour + (byte x weight) / 256, as the framework's blend.
            const auto first = (size_t) (lit.runBytes[(size_t) r] + 3 * (from - run.getStart()));
            const auto* colour = lit.colours.data() + first;
            const auto* weight = lit.weights.data() + first;
            auto* out = pixels.getPixelPointer (from + framePosition.x, y);
            const int bytes = 3 * (to - from);
            blendLitBytes (out, colour, weight, bytes, wideRuns);
        }
    }
}

// Copies an area to the same place in another ARGB image, scaled by an opacity from 0 to 256,
// where 256 stands for full. Values outside that are limited, the area is cut to both images, and
// the target beyond it keeps its pixels.
void HeroCompositor::copyWithOpacity (const juce::Image& source, juce::Image& target, juce::Rectangle<int> area, int opacity)
{
    area = area.getIntersection (source.getBounds()).getIntersection (target.getBounds());
    if (area.isEmpty() || source.getFormat() != juce::Image::ARGB || target.getFormat() != juce::Image::ARGB)
        return;
    opacity = juce::jlimit (0, 256, opacity);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (target, juce::Image::BitmapData::writeOnly);
    // Bytes per row of the area, all four channels of each pixel.
    const int count = area.getWidth() * 4;
    copyAreaWithOpacity (in, out, area, count, opacity);
}
} // namespace VaelUI
