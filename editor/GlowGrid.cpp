// A floating-point light grid of soft splats, tone-mapped into an ARGB image where it changed.
#include "GlowGrid.h"

#include <algorithm>
#include <cmath>

namespace VaelUI
{
namespace
{
// Below this an accumulator is dark for good; clearing it keeps fading trails out of subnormal floats.
constexpr float kDarkLight = 1.0e-6f;
// The inside-disc mask fades to 0 over the disc's outer 7 %.
constexpr float kMaskFade = 0.07f;
// Splats never shrink below this many cells, so a tiny light still lands somewhere.
constexpr float kMinimumCells = 0.7f;
// Drawn parts are grown by this many cells so a bilinear stretch has clean edges.
constexpr int kDirtyMargin = 2;

} // namespace

// Returns false and keeps the collected light when area, scale and mask mode are unchanged and the
// image is valid. Otherwise every buffer is rebuilt for the new size and all light, spans and
// regions are lost, even if the cell counts come out the same.
bool GlowGrid::configure (juce::Rectangle<float> newArea, float newScale, int newMaskMode)
{
    if (newArea == area && newScale == scale && newMaskMode == maskMode && image.isValid())
        return false;

    area = newArea;
    scale = newScale;
    maskMode = newMaskMode;
    // Rounding up lets the last, partly covered cell count: an area 100.2 wide at scale 0.5 gives
    // 50.1 and so 51 cells. The minimum of 1 keeps an empty area from producing an image without
    // pixels.
    width = std::max (1, (int) std::ceil (area.getWidth() * scale));
    height = std::max (1, (int) std::ceil (area.getHeight() * scale));
    ++version;

    const auto cells = (size_t) width * (size_t) height;
    for (auto& plane : planes)
        plane.assign (cells, 0.0f);

    // A fixed per-cell hash against banding in the dark gradients.
    dither.resize (cells);
    // The products wrap in 32 bits and the top byte is kept. The hash depends on the cell position
    // alone, so the pattern stands still from frame to frame instead of flickering.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            dither[(size_t) (row * width + column)] = (uint8_t) (((uint32_t) column * 500282233u + (uint32_t) row * 1387841383u) >> 24);

    mask.clear();
    // The mask is filled in this mode only; splat takes an empty mask to mean that no masking is
    // needed.
    if (maskMode == insideDisc)
    {
        mask.resize (cells);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const auto m = std::hypot (cellX (column), cellY (row));
                // At 96.5 % of the disc radius t is 0.5 and the mask 0.5; from 93 % inwards it is
                // 1, and outside the disc the limit holds it at 0.
                const auto t = juce::jlimit (0.0f, 1.0f, (1.0f - m / kDiscRadius) / kMaskFade);
                mask[(size_t) (row * width + column)] = (3.0f - 2.0f * t) * t * t;
            }
    }
    // clear() keeps the capacity, so this asks for the memory back when the mask is no longer
    // used.
    mask.shrink_to_fit();

    image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    // The polar tables belong to the old cell layout. Emptying them makes polarDistance and
    // polarAngle build them again on the next request.
    distance.clear();
    angle.clear();
    shapeA.clear();
    shapeB.clear();
    shapeC.clear();
    shapeRadius = -1.0f;
    shapeVersion = -1;

    // Rounded up, so a partial tile at the right or bottom edge has its own entry. Spans are
    // stored per row and tile column, change flags per whole tile.
    tilesAcross = (width + kTileWidth - 1) / kTileWidth;
    tilesDown = (height + kTileHeight - 1) / kTileHeight;
    const auto spans = (size_t) height * (size_t) tilesAcross;
    spanMin.assign (spans, kNoSpanMin);
    spanMax.assign (spans, kNoSpanMax);
    spanMinBefore.assign (spans, kNoSpanMin);
    spanMaxBefore.assign (spans, kNoSpanMax);
    tileChanged.assign ((size_t) (tilesAcross * tilesDown), 0);
    regions.clear();
    // resolve adds at most one region per tile, so its push_back calls stay within this capacity
    // and never allocate.
    regions.reserve ((size_t) (tilesAcross * tilesDown));
    drawn = {};
    drawnBefore = {};
    changed = {};
    lit = false;
    return true;
}

// Widens the row's spans to take in the cells first to last, both inclusive, cutting the range at
// tile borders. With tiles of 32 cells, 20..40 would become 20..31 in tile 0 and 32..40 in tile 1.
// Two separate ranges in one tile merge into one span that includes the gap. The caller must pass
// a row and cells inside the grid, as nothing is checked here.
void GlowGrid::markSpan (int row, int first, int last) noexcept
{
    auto* lo = spanMin.data() + (size_t) (row * tilesAcross);
    auto* hi = spanMax.data() + (size_t) (row * tilesAcross);
    for (int tile = first / kTileWidth; tile <= last / kTileWidth; ++tile)
    {
        lo[tile] = std::min (lo[tile], std::max (first, tile * kTileWidth));
        hi[tile] = std::max (hi[tile], std::min (last, tile * kTileWidth + kTileWidth - 1));
    }
    drawn.x0 = std::min (drawn.x0, first);
    drawn.x1 = std::max (drawn.x1, last);
    drawn.y0 = std::min (drawn.y0, row);
    drawn.y1 = std::max (drawn.y1, row);
}

void GlowGrid::markAll() noexcept
{
    markDrawn (allCells());
}

void GlowGrid::markDrawn (juce::Rectangle<int> cells) noexcept
{
    cells = cells.getIntersection (allCells());
    // getRight() is one past the last cell, while markSpan expects the last cell itself.
    for (int row = cells.getY(); row < cells.getBottom(); ++row)
        markSpan (row, cells.getX(), cells.getRight() - 1);
}

// Adds light to the three planes with the weight (1 - d / h) squared, where d is a cell centre's
// distance from the splat: 1 in the middle, 0.25 halfway out, 0 at the rim. The image doesn't
// change until resolve runs.
void GlowGrid::splat (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.0005f || radius <= 0.0f || width == 0)
        return;

    const auto h = std::max (radius * scale, kMinimumCells);
    const auto cx = (x - area.getX()) * scale;
    const auto cy = (y - area.getY()) * scale;

    // Cell (column, row) has its centre at (column + 0.5, row + 0.5).
    const auto firstRow = std::max (0, (int) std::ceil (cy - h - 0.5f));
    // Only rows whose centres lie within the circle are visited: cy = 10 and h = 2 give rows 8 to
    // 11, with centres 8.5 to 11.5. For a splat wholly above or below the grid the limits cross,
    // and the check below leaves.
    const auto lastRow = std::min (height - 1, (int) std::floor (cy + h - 0.5f));
    if (firstRow > lastRow)
        return;

    // A channel of 255 at intensity 1 adds 1.0 at the splat's centre, which resolve tone-maps to
    // half brightness.
    const auto k = intensity / 255.0f;
    const auto kr = colour.r * k, kg = colour.g * k, kb = colour.b * k;
    const auto hh = h * h;
    const auto inverseH = 1.0f / h;

    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto dy = (float) row + 0.5f - cy;
        // The square of half the chord this row cuts through the circle. Leaving at 0 or below
        // also keeps the square root away from negative values.
        const auto rest = hh - dy * dy;
        if (rest <= 0.0f)
            continue;
        const auto halfWidth = std::sqrt (rest);
        const auto first = std::max (0, (int) std::ceil (cx - halfWidth - 0.5f));
        const auto last = std::min (width - 1, (int) std::floor (cx + halfWidth - 0.5f));
        if (first > last)
            continue;

        // resolve visits marked spans only, so cells that receive light must be marked or their
        // pixels would stay stale.
        markSpan (row, first, last);
        const auto offset = (size_t) (row * width);
        auto* r = planes[0].data() + offset;
        auto* g = planes[1].data() + offset;
        auto* b = planes[2].data() + offset;
        const auto dy2 = dy * dy;
        // Each dx is worked out from this start and the index, not by repeated adding, so no
        // rounding error builds up along a row.
        const auto x0 = (float) first + 0.5f - cx;

        // Cells on the rim fall to a weight of 0 rather than being skipped, which keeps the loop straight.
        if (mask.empty())
        {
            for (int i = 0; i <= last - first; ++i)
            {
                const auto dx = x0 + (float) i;
                const auto fall = std::max (0.0f, 1.0f - std::sqrt (dx * dx + dy2) * inverseH);
                const auto weight = fall * fall;
                r[first + i] += weight * kr;
                g[first + i] += weight * kg;
                b[first + i] += weight * kb;
            }
        }
        else
        {
            const auto* m = mask.data() + offset;
            for (int i = 0; i <= last - first; ++i)
            {
                const auto dx = x0 + (float) i;
                const auto fall = std::max (0.0f, 1.0f - std::sqrt (dx * dx + dy2) * inverseH);
                const auto weight = fall * fall * m[first + i];
                r[first + i] += weight * kr;
                g[first + i] += weight * kg;
                b[first + i] += weight * kb;
            }
        }
    }
}

// A coloured halo of half the radius at 90 % strength lies under a small white core at full
// strength. A radius of 20 gives 10 and 2.4. The core's own minimum of 0.8 is in view units,
// before splat applies the scale.
void GlowGrid::splatWithCore (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.002f)
        return;
    splat (x, y, radius * 0.5f, colour, 0.9f * intensity);
    splat (x, y, std::max (0.12f * radius, 0.8f), GlowColour::white(), intensity);
}

// Writes the light into the image, fades the planes and makes this frame's spans the previous
// ones. Run it once per frame, after that frame's splats. It covers the spans of both frames, so a
// cell lit last time and dark now is rewritten as transparent.
void GlowGrid::resolve() noexcept
{
    if (width == 0)
        return;

    // A persistent grid fades everywhere at once; once it is dark and nothing new came, it stays as it is.
    if (persistence > 0.0f && (lit || ! drawn.isEmpty()))
        markAll();

    Bounds rows;
    rows.y0 = std::min (drawn.y0, drawnBefore.y0);
    rows.y1 = std::max (drawn.y1, drawnBefore.y1);
    rows.x0 = std::min (drawn.x0, drawnBefore.x0);
    rows.x1 = std::max (drawn.x1, drawnBefore.x1);
    changed = rows.toRectangle();
    std::fill (tileChanged.begin(), tileChanged.end(), (uint8_t) 0);

    bool anyLit = false;
    if (! rows.isEmpty())
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto keep = persistence;

        for (int row = rows.y0; row <= rows.y1; ++row)
        {
            auto* out = reinterpret_cast<uint32_t*> (pixels.getLinePointer (row));
            const auto offset = (size_t) (row * width);
            auto* r = planes[0].data() + offset;
            auto* g = planes[1].data() + offset;
            auto* b = planes[2].data() + offset;
            const auto* q8 = dither.data() + offset;
            const auto spans = (size_t) (row * tilesAcross);

            for (int tile = 0; tile < tilesAcross; ++tile)
            {
                // A tile touched in neither frame yields first above last and is skipped, even
                // when it lies inside the overall bounds.
                const auto first = std::min (spanMin[spans + (size_t) tile], spanMinBefore[spans + (size_t) tile]);
                const auto last = std::max (spanMax[spans + (size_t) tile], spanMaxBefore[spans + (size_t) tile]);
                if (first > last)
                    continue;
                tileChanged[(size_t) ((row / kTileHeight) * tilesAcross + tile)] = 1;

                // Straight-line code, so that the compiler can do several cells at once.
                int litCells = 0;
                for (int i = first; i <= last; ++i)
                {
                    const auto cr = r[i], cg = g[i], cb = b[i];
                    // Maps 0 to 0, 1 to 0.5 and 3 to 0.75, so overlapping splats approach full
                    // brightness without a hard clip.
                    const auto tr = cr / (cr + 1.0f), tg = cg / (cg + 1.0f), tb = cb / (cb + 1.0f);
                    const auto brightest = std::max (tr, std::max (tg, tb));
                    // Spreads the hash byte over -0.6 to +0.6 of one 8-bit step.
                    const auto q = (float) q8[i] * (1.2f / 255.0f) - 0.6f;
                    // Each channel stays at or below alpha: same dither, same clamp, smaller value. A channel
                    // without light takes no dither.
                    const auto level = [q] (float t) { return t > 0.0f ? std::min (std::max (255.0f * t + q, 0.0f), 255.0f) : 0.0f; };
                    // Alpha comes from the brightest channel, which makes the pixel premultiplied.
                    // Light of 1, 0.25 and 0 has the levels 127.5, 51 and 0 before dither, with
                    // alpha at 127.5 as well.
                    const auto alpha = level (brightest), red = level (tr), green = level (tg), blue = level (tb);
                    out[i] = ((uint32_t) (int) (alpha + 0.5f) << 24) | ((uint32_t) (int) (red + 0.5f) << 16)
                             | ((uint32_t) (int) (green + 0.5f) << 8) | (uint32_t) (int) (blue + 0.5f);
                    litCells += brightest > 0.0f ? 1 : 0;

                    // The fade follows the pixel write, so the image shows the light at full
                    // strength once. With a persistence of 0 this clears the cells for the next
                    // frame.
                    const auto fr = cr * keep, fg = cg * keep, fb = cb * keep;
                    r[i] = fr < kDarkLight ? 0.0f : fr;
                    g[i] = fg < kDarkLight ? 0.0f : fg;
                    b[i] = fb < kDarkLight ? 0.0f : fb;
                }
                anyLit = anyLit || litCells > 0;
            }
        }
    }
    // Describes the pixels just written, not the faded planes. A persistent grid therefore gets
    // one more full pass after its light runs out, and that pass writes the dark image.
    lit = anyLit;

    // Runs of changed tiles, row of tiles by row of tiles.
    regions.clear();
    for (int tileRow = 0; tileRow < tilesDown; ++tileRow)
        for (int tile = 0; tile < tilesAcross; ++tile)
        {
            if (tileChanged[(size_t) (tileRow * tilesAcross + tile)] == 0)
                continue;
            const auto start = tile;
            // Changed tiles 2, 3 and 4 of one row become a single rectangle. Runs aren't joined
            // across tile rows, and the clip below trims tiles that reach past the grid.
            while (tile + 1 < tilesAcross && tileChanged[(size_t) (tileRow * tilesAcross + tile + 1)] != 0)
                ++tile;
            regions.push_back (juce::Rectangle<int>::leftTopRightBottom (start * kTileWidth, tileRow * kTileHeight,
                                                                         (tile + 1) * kTileWidth, (tileRow + 1) * kTileHeight)
                                   .getIntersection (allCells()));
        }

    // This frame's drawing becomes the previous frame's.
    std::swap (spanMin, spanMinBefore);
    std::swap (spanMax, spanMaxBefore);
    // After the swap these hold the spans of two frames ago and must be emptied before new marks
    // are merged in.
    std::fill (spanMin.begin(), spanMin.end(), kNoSpanMin);
    std::fill (spanMax.begin(), spanMax.end(), kNoSpanMax);
    drawnBefore = drawn;
    drawn = {};
}

// Gives the part of the image that may show light, and stays empty when there is none. It reads
// the state resolve leaves behind, so call it after resolve. A persistent grid can glow anywhere
// and returns all cells or nothing.
GlowGrid::DirtyImage GlowGrid::dirtyImage() const
{
    DirtyImage result;
    if (persistence > 0.0f)
    {
        if (lit)
            result.cells = allCells();
    }
    else if (! drawnBefore.isEmpty())
    {
        result.cells = drawnBefore.toRectangle().expanded (kDirtyMargin).getIntersection (allCells());
    }

    if (! result.cells.isEmpty())
    {
        // The copy refers to the same pixels, so a later resolve shows through it.
        result.image = image;
        result.area = viewArea (result.cells);
    }
    return result;
}

// Undoes the mapping used by splat and then adds the centre offset. Cell borders are converted,
// not cell centres, so no half cell is added: at scale 0.5 and origin 10, border 4 lands at 18
// plus the centre.
juce::Rectangle<float> GlowGrid::viewArea (juce::Rectangle<int> cellArea) const noexcept
{
    const auto toView = [this] (int cell, float origin, float centre) { return (float) cell / scale + origin + centre; };
    return juce::Rectangle<float>::leftTopRightBottom (toView (cellArea.getX(), area.getX(), kCentreX),
                                                       toView (cellArea.getY(), area.getY(), kCentreY),
                                                       toView (cellArea.getRight(), area.getX(), kCentreX),
                                                       toView (cellArea.getBottom(), area.getY(), kCentreY));
}

// Fills both tables in one go: the distance is 1 at the disc's rim, and the angle runs from 0 to
// kAngleSteps - 1 over a full turn.
void GlowGrid::buildPolar()
{
    const auto cells = (size_t) width * (size_t) height;
    distance.resize (cells);
    angle.resize (cells);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto x = cellX (column), y = cellY (row);
            const auto index = (size_t) (row * width + column);
            distance[index] = std::hypot (x, y) / kDiscRadius;
            const auto turn = (std::atan2 (y, x) + juce::MathConstants<float>::pi) / juce::MathConstants<float>::twoPi;
            // atan2 can return exactly pi, which makes turn 1 and the step kAngleSteps; the limit
            // keeps it at the last valid step.
            angle[index] = (uint16_t) std::min (kAngleSteps - 1, (int) std::floor (turn * (float) kAngleSteps));
        }
}

// Built on first use. The reference stays the same, but configure empties the table behind it.
const std::vector<float>& GlowGrid::polarDistance()
{
    if (distance.empty())
        buildPolar();
    return distance;
}

const std::vector<uint16_t>& GlowGrid::polarAngle()
{
    if (angle.empty())
        buildPolar();
    return angle;
}
} // namespace VaelUI
