// A floating-point light grid of soft splats, tone-mapped into an ARGB image where it changed.
#include "GlowGrid.h"
#include "GlowGridLoops.h"
#include "WideVectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace VaelUI
{
namespace
{
// The inside-disc mask fades to 0 over the disc's outer 7 %.
constexpr float kMaskFade = 0.07f;
// Splats never shrink below this many cells, so a tiny light still lands somewhere.
constexpr float kMinimumCells = 0.7f;
// A column's span tile is column >> kTileShift.
constexpr int kTileShift = 6;
static_assert (GlowGrid::kTileWidth == 1 << kTileShift, "span tiles are found by a shift");
// A splat this many columns wide or less counts as small.
constexpr int kSmallSplatColumns = 8;
// A disc this many cells in radius or more is drawn at half the resolution: its light changes by well
// under a percent from one cell to the next. Only its peak comes out lower, by about 1.2 peak / radius,
// so a disc whose peak over its radius is above kCoarsePeak (two levels) stays at full resolution.
constexpr float kCoarseCells = 12.0f, kCoarsePeak = 0.004f;
// Drawn parts are grown by this many cells so a bilinear stretch has clean edges.
constexpr int kDirtyMargin = 2;
// Whole-cell bounds of a splat, cheaper than the library's rounding (which also serves huge values).
inline int floorToInt (float x) noexcept
{
    const auto i = (int) x;
    return i - ((float) i > x ? 1 : 0);
}

inline int ceilToInt (float x) noexcept
{
    const auto i = (int) x;
    return i + ((float) i < x ? 1 : 0);
}

// Narrows first .. last to the cells of a row that a disc covers: cx its centre's column, dy the row's
// distance from it, hh its radius squared (cell centres at + 0.5). False when none is left.
inline bool discRowSpan (float cx, float dy, float hh, int& first, int& last) noexcept
{
    const auto rest = hh - dy * dy;
    if (rest <= 0.0f)
        return false;
    const auto halfWidth = std::sqrt (rest);
    first = std::max (first, ceilToInt (cx - halfWidth - 0.5f));
    last = std::min (last, floorToInt (cx + halfWidth - 0.5f));
    return first <= last;
}

} // namespace

bool GlowGrid::configure (juce::Rectangle<float> newArea, float newScale, int newMaskMode)
{
    // Configured at the start of every frame: the frame's splats take the width found here.
    wideLoops = useWideVectors();
    if (newArea == area && newScale == scale && newMaskMode == maskMode && image.isValid())
        return false;

    area = newArea;
    scale = newScale;
    maskMode = newMaskMode;
    width = std::max (1, (int) std::ceil (area.getWidth() * scale));
    height = std::max (1, (int) std::ceil (area.getHeight() * scale));
    ++version;

    const auto cells = (size_t) width * (size_t) height;

    mask.clear();
    if (maskMode == insideDisc)
    {
        mask.resize (cells);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const auto m = std::hypot (cellX (column), cellY (row));
                const auto t = juce::jlimit (0.0f, 1.0f, (1.0f - m / kDiscRadius) / kMaskFade);
                mask[(size_t) (row * width + column)] = (3.0f - 2.0f * t) * t * t;
            }
    }
    mask.shrink_to_fit();

    image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    distance.clear();
    angle.clear();
    shapeA.clear();
    shapeB.clear();
    shapeC.clear();
    shapeColumns.clear();
    shapeRadius = -1.0f;
    shapeVersion = -1;

    tilesAcross = (width + kTileWidth - 1) / kTileWidth;
    tilesDown = (height + kTileHeight - 1) / kTileHeight;
    const auto spans = (size_t) height * (size_t) tilesAcross;
    spanMin.assign (spans, kNoSpanMin);
    spanMax.assign (spans, kNoSpanMax);
    spanMinBefore.assign (spans, kNoSpanMin);
    spanMaxBefore.assign (spans, kNoSpanMax);
    tileChanged.assign ((size_t) (tilesAcross * tilesDown), 0);
    regions.clear();
    regions.reserve ((size_t) (tilesAcross * tilesDown));
    allocateLight();
    drawn = {};
    drawnBefore = {};
    changed = {};
    lit = false;
    for (auto& plane : coarse)
        plane.clear();
    coarseFirstRow = kNoSpanMin;
    coarseLastRow = kNoSpanMax;
    return true;
}

void GlowGrid::drawByTiles (bool byTiles, bool wholeRows)
{
    wholeRows = wholeRows && byTiles;
    if (byTiles == tiled && wholeRows == tileRows)
        return;
    // The trail grid's fading needs its light kept from frame to frame.
    jassert (! byTiles || persistence <= 0.0f);
    tiled = byTiles;
    tileRows = wholeRows;
    if (width > 0)
        allocateLight();
}

void GlowGrid::allocateLight()
{
    const auto cells = tiled ? (size_t) 0 : (size_t) width * (size_t) height;
    for (auto& plane : planes)
    {
        plane.assign (cells, 0.0f);
        plane.shrink_to_fit();
    }
    tileSplats.clear();
    if (tiled)
    {
        // Room for a busy frame's splats; a busier one grows the list once.
        tileSplats.reserve (2048);
        // Whole groups of four may run past a tile's last cell.
        tileWidth = tileRows ? tilesAcross * kTileWidth : kTileWidth;
        tileShift = tileRows ? 30 : kTileShift; // a whole-rows tile holds every column below 2^30
        tileStride = tileWidth + 4;
        tilePlane = tileStride * kTileHeight;
        lightTilesAcross = (width + tileWidth - 1) / tileWidth;
        tileLight.assign ((size_t) (3 * tilePlane), 0.0f);
        tileCount.assign ((size_t) (lightTilesAcross * tilesDown), 0);
        tileStart.assign ((size_t) (lightTilesAcross * tilesDown + 1), 0);
        stretchBandStart.assign ((size_t) (tilesDown + 1), 0);
        tileSplatOrder.reserve (4096);
        stretchRuns.reserve ((size_t) height * 2);
    }
}

void GlowGrid::addToDrawn (const Bounds& cells) noexcept
{
    drawn.x0 = std::min (drawn.x0, cells.x0);
    drawn.x1 = std::max (drawn.x1, cells.x1);
    drawn.y0 = std::min (drawn.y0, cells.y0);
    drawn.y1 = std::max (drawn.y1, cells.y1);
}

void GlowGrid::markAll() noexcept
{
    markDrawn (allCells());
}

void GlowGrid::markDrawn (juce::Rectangle<int> cells) noexcept
{
    cells = cells.getIntersection (allCells());
    if (cells.isEmpty())
        return;
    for (int row = cells.getY(); row < cells.getBottom(); ++row)
        markSpan (row, cells.getX(), cells.getRight() - 1);
    addToDrawn ({ cells.getX(), cells.getY(), cells.getRight() - 1, cells.getBottom() - 1 });
}

forcedinline void GlowGrid::markSpan (int row, int first, int last) noexcept
{
    auto* lo = spanMin.data() + (size_t) (row * tilesAcross);
    auto* hi = spanMax.data() + (size_t) (row * tilesAcross);
    // Spans lie on the grid, so a shift finds their tiles.
    for (int tile = first >> kTileShift; tile <= last >> kTileShift; ++tile)
    {
        lo[tile] = std::min (lo[tile], std::max (first, tile * kTileWidth));
        hi[tile] = std::max (hi[tile], std::min (last, tile * kTileWidth + kTileWidth - 1));
    }
}

forcedinline void GlowGrid::markSpan (int row, int first, int last, Bounds& bounds) noexcept
{
    markSpan (row, first, last);
    bounds.x0 = std::min (bounds.x0, first);
    bounds.x1 = std::max (bounds.x1, last);
    bounds.y0 = std::min (bounds.y0, row);
    bounds.y1 = std::max (bounds.y1, row);
}

void GlowGrid::splat (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.0005f || radius <= 0.0f || width == 0)
        return;
    const SplatDisc disc { std::max (radius * scale, kMinimumCells), colour, intensity };
    addDiscs (x, y, &disc, 1);
}

void GlowGrid::splatWithCore (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.002f || width == 0)
        return;
    // Both discs share the centre, so one pass over the cells adds them together.
    const SplatDisc discs[2] = { { std::max (radius * 0.5f * scale, kMinimumCells), colour, 0.9f * intensity },
                                 { std::max (std::max (0.12f * radius, 0.8f) * scale, kMinimumCells), GlowColour::white(),
                                   intensity } };
    if (radius > 0.0f)
        addDiscs (x, y, discs, 2);
    else
        addDiscs (x, y, discs + 1, 1);
}

forcedinline void GlowGrid::recordSplat (const TileSplat& splat) noexcept
{
    tileSplats.push_back (splat);
    if (splat.tile >= 0)
    {
        ++tileCount[(size_t) splat.tile];
        return;
    }
    for (int tileRow = splat.firstRow / kTileHeight; tileRow <= splat.lastRow / kTileHeight; ++tileRow)
        for (int tile = splat.firstColumn >> tileShift; tile <= splat.lastColumn >> tileShift; ++tile)
            ++tileCount[(size_t) (tileRow * lightTilesAcross + tile)];
}

void GlowGrid::addDiscs (float x, float y, const SplatDisc* discs, int count) noexcept
{
    // A grid drawn by tiles only records its splats here.
    if (wideLoops && ! tiled)
        runWide ([&] (auto) { addDiscsAs<WideAdd::value> (x, y, discs, count); });
    else
        addDiscsAs<NarrowAdd::value> (x, y, discs, count);
}

template <int addWidth>
forcedinline void GlowGrid::addDiscsAs (float x, float y, const SplatDisc* discs, int count) noexcept
{
    auto h = discs[0].cells;
    for (int i = 1; i < count; ++i)
        h = std::max (h, discs[i].cells);
    const auto cx = (x - area.getX()) * scale;
    const auto cy = (y - area.getY()) * scale;
    // Off the grid (or not a number) draws nothing; this also keeps the bounds within int range.
    if (! (cx + h >= 0.0f && cx - h < (float) width && cy + h >= 0.0f && cy - h < (float) height))
        return;
    if (coarseAllowed && count == 1 && h >= kCoarseCells
        && discs[0].intensity / 255.0f * std::max ({ discs[0].colour.r, discs[0].colour.g, discs[0].colour.b }) <= kCoarsePeak * h)
    {
        addCoarseDisc (cx, cy, discs[0]);
        return;
    }

    // Cell (column, row) has its centre at (column + 0.5, row + 0.5).
    const auto square = squareCells (cx, cy, h);
    const auto firstRow = std::max (0, square[0]);
    const auto lastRow = std::min (height - 1, square[2]);
    const auto firstColumn = std::max (0, square[1]);
    const auto lastColumn = std::min (width - 1, square[3]);
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;

    DiscLanes lanes[2];
    float scalar[10] = {}; // copied whole into a tile's record
    for (int i = 0; i < std::min (count, 2); ++i)
    {
        const auto k = discs[i].intensity / 255.0f;
        const auto inverseH = 1.0f / discs[i].cells;
        // A hair inside the radius, so that rounding never puts light on a cell the radius only touches.
        const auto hh = discs[i].cells * discs[i].cells * 0.99999f;
        const auto& c = discs[i].colour;
        const float values[5] = { inverseH, hh, c.r * k, c.g * k, c.b * k };
        std::copy (values, values + 5, scalar + i * 5);
        if (! tiled)
            lanes[i] = discLanes (values);
    }

    // A small splat runs over its whole square: a few cells a row, where working out each row's span
    // would cost more than the cells it saves.
    const auto small = lastColumn - firstColumn < kSmallSplatColumns;

    auto* const red = planes[0].data();
    auto* const green = planes[1].data();
    auto* const blue = planes[2].data();
    const auto* const weights = mask.empty() ? nullptr : mask.data();

    // Marks each row's cells as drawn and, unless the grid is drawn by tiles, adds their light
    // (addTag: NarrowAdd, WideAdd, or 0 to mark only).
    const auto rows = [&] (auto discsTag, auto maskedTag, auto smallTag, auto addTag) __attribute__ ((always_inline))
    {
        constexpr int numDiscs = decltype (discsTag)::value;
        constexpr bool masked = decltype (maskedTag)::value, bounded = decltype (smallTag)::value;
        constexpr int adding = decltype (addTag)::value;
        const auto hh = h * h;
        // A square one group wide (of four, or of eight with the wide loops) takes one group a row, set up once.
        const auto square = adding != 0 && bounded && squareFits<adding> (lastColumn - firstColumn + 1, width - firstColumn);
        Bounds drawnHere;
        for (int row = firstRow; row <= lastRow; ++row)
        {
            const auto dy = (float) row + 0.5f - cy;
            auto first = firstColumn, last = lastColumn;
            if (! bounded && ! discRowSpan (cx, dy, hh, first, last))
                continue;
            markSpan (row, first, last, drawnHere);
            if constexpr (adding != 0)
            {
                if (square)
                    continue;
                const auto offset = (size_t) (row * width + first);
                addRowAs<adding, numDiscs, masked, bounded> (red + offset, green + offset, blue + offset,
                                                             masked ? weights + offset : nullptr, last - first + 1,
                                                             width - first, (float) first + 0.5f - cx, dy * dy, lanes, scalar);
            }
        }
        addToDrawn (drawnHere);
        if constexpr (adding != 0)
            if (square)
            {
                const auto offset = (size_t) (firstRow * width + firstColumn);
                addSquareAs<adding, numDiscs, masked> (red + offset, green + offset, blue + offset, width,
                                                       masked ? weights + offset : nullptr, width, firstRow, lastRow, cy,
                                                       lastColumn - firstColumn + 1, (float) firstColumn + 0.5f - cx, lanes, scalar);
            }
    };
    using yes = std::true_type;
    using no = std::false_type;
    using markOnly = std::integral_constant<int, 0>;
    if (tiled)
    {
        // The cells it will light count as drawn now; the light comes at resolve.
        const auto spanTile = firstColumn >> kTileShift;
        if (small && lastColumn >> kTileShift == spanTile)
        {
            // Within one span tile every row's span is the square's.
            const auto at = (size_t) (firstRow * tilesAcross + spanTile);
            auto* lo = spanMin.data() + at;
            auto* hi = spanMax.data() + at;
            for (int row = firstRow; row <= lastRow; ++row, lo += tilesAcross, hi += tilesAcross)
            {
                *lo = std::min (*lo, firstColumn);
                *hi = std::max (*hi, lastColumn);
            }
            addToDrawn ({ firstColumn, firstRow, lastColumn, lastRow });
        }
        else
        {
            small ? rows (std::integral_constant<int, 1> {}, no {}, yes {}, markOnly {})
                  : rows (std::integral_constant<int, 1> {}, no {}, no {}, markOnly {});
        }
        TileSplat record { cx, cy, h, firstRow, lastRow, firstColumn, lastColumn, count, small, false, -1, {} };
        const auto tileRow = firstRow / kTileHeight, tile = firstColumn >> tileShift;
        if (tileRow == lastRow / kTileHeight && tile == lastColumn >> tileShift)
        {
            record.tile = tileRow * lightTilesAcross + tile;
            // Its group of four must fit on the grid, or a row's last cells go one by one.
            record.tiny = lastColumn - firstColumn <= 1 && firstColumn + 4 <= width;
        }
        std::copy (scalar, scalar + 10, record.disc);
        recordSplat (record);
        return;
    }

    const auto withDiscs = [&] (auto discsTag, auto addTag) __attribute__ ((always_inline))
    {
        if (weights != nullptr)
            small ? rows (discsTag, yes {}, yes {}, addTag) : rows (discsTag, yes {}, no {}, addTag);
        else
            small ? rows (discsTag, no {}, yes {}, addTag) : rows (discsTag, no {}, no {}, addTag);
    };
    if (count == 2)
        withDiscs (std::integral_constant<int, 2> {}, std::integral_constant<int, addWidth> {});
    else
        withDiscs (std::integral_constant<int, 1> {}, std::integral_constant<int, addWidth> {});
}

void GlowGrid::addCoarseDisc (float cx, float cy, const SplatDisc& disc) noexcept
{
    if (coarse[0].empty())
    {
        // Columns -1 .. width / 2 + 1 and rows -1 .. height / 2 + 1 reach every cell's neighbours; the
        // padding leaves room for whole groups of four and the stretch's neighbours on both sides.
        coarseWidth = width / 2 + 3;
        coarseRows = height / 2 + 3;
        coarseStride = coarseWidth + 2 * kCoarsePad + 4;
        for (auto& plane : coarse)
            plane.assign ((size_t) (coarseStride * coarseRows), 0.0f);
        coarseRow.assign ((size_t) (3 * coarseStride), 0.0f);
        coarseTiles = (coarseWidth + kCoarseTile - 1) / kCoarseTile;
        coarseMin.assign ((size_t) (coarseRows * coarseTiles), kNoSpanMin);
        coarseMax.assign ((size_t) (coarseRows * coarseTiles), kNoSpanMax);
    }
    if (wideLoops)
        runWide ([&] (auto) { addCoarseRows<WideAdd::value> (cx, cy, disc); });
    else
        addCoarseRows<NarrowAdd::value> (cx, cy, disc);
}

template <int addWidth>
forcedinline void GlowGrid::addCoarseRows (float cx, float cy, const SplatDisc& disc) noexcept
{
    // In coarse cells, whose centres lie on whole numbers.
    const auto ccx = (cx - 1.0f) * 0.5f, ccy = (cy - 1.0f) * 0.5f, h = disc.cells * 0.5f;
    const auto firstRow = std::max (-1, ceilToInt (ccy - h));
    const auto lastRow = std::min (coarseRows - 2, floorToInt (ccy + h));
    const auto k = disc.intensity / 255.0f;
    const auto inverseH = 1.0f / h;
    const float scalar[5] = { inverseH, h * h, disc.colour.r * k, disc.colour.g * k, disc.colour.b * k };
    const DiscLanes lanes[1] = { discLanes (scalar) };
    const auto hh = h * h;
    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto dy = (float) row - ccy;
        const auto rest = hh - dy * dy;
        if (rest <= 0.0f)
            continue;
        const auto halfWidth = std::sqrt (rest);
        const auto first = std::max (-1, ceilToInt (ccx - halfWidth));
        const auto last = std::min (coarseWidth - 2, floorToInt (ccx + halfWidth));
        if (first > last)
            continue;
        const auto stored = (size_t) (row + 1);
        auto* lo = coarseMin.data() + stored * (size_t) coarseTiles;
        auto* hi = coarseMax.data() + stored * (size_t) coarseTiles;
        for (int tile = (first + 1) / kCoarseTile; tile <= (last + 1) / kCoarseTile; ++tile)
        {
            lo[tile] = std::min (lo[tile], std::max (first, tile * kCoarseTile - 1));
            hi[tile] = std::max (hi[tile], std::min (last, tile * kCoarseTile + kCoarseTile - 2));
        }
        const auto offset = stored * (size_t) coarseStride + (size_t) (first + kCoarsePad);
        addRowAs<addWidth, 1, false, false> (coarse[0].data() + offset, coarse[1].data() + offset, coarse[2].data() + offset,
                                             nullptr, last - first + 1, coarseStride - (first + kCoarsePad), (float) first - ccx,
                                             dy * dy, lanes, scalar);
        coarseFirstRow = std::min (coarseFirstRow, row);
        coarseLastRow = std::max (coarseLastRow, row);
    }
}

void GlowGrid::blendCoarseRows (size_t baseRow, size_t partnerRow, int from, int to) noexcept
{
    for (int channel = 0; channel < 3; ++channel)
    {
        const auto* nearRow = coarse[(size_t) channel].data() + baseRow;
        const auto* farRow = coarse[(size_t) channel].data() + partnerRow;
        auto* blended = coarseRow.data() + channel * coarseStride;
        auto i = from;
#if VAEL_WIDE_VECTORS
        if (wideLoops)
            i = blendCoarseRowsWide (nearRow, farRow, blended, from, to);
#endif
        blendCoarseRowsNarrow (nearRow, farRow, blended, i, to);
    }
}

void GlowGrid::stretchCells (float* const* out, const float* weights, int x0, int first, int last, int limit) noexcept
{
    // Cell 2 i takes 3/4 of coarse column i and 1/4 of i - 1, cell 2 i + 1 of i + 1.
    int x = first & ~1;
#if VAEL_WIDE_VECTORS
    if (wideLoops)
        x = stretchCellsWide (coarseRow.data() + kCoarsePad, coarseStride, out, weights, x0, x, last, limit);
#endif
    x = stretchCellsNarrow (coarseRow.data() + kCoarsePad, coarseStride, out, weights, x0, x, last, limit);
    for (; x <= last; ++x)
    {
        const auto i = x / 2 + kCoarsePad, partnerColumn = (x & 1) != 0 ? i + 1 : i - 1;
        const auto local = (size_t) (x - x0);
        const auto m = weights != nullptr ? weights[local] : 1.0f;
        for (int channel = 0; channel < 3; ++channel)
        {
            const auto* v = coarseRow.data() + channel * coarseStride;
            out[channel][local] += m * (0.75f * v[i] + 0.25f * v[partnerColumn]);
        }
    }
}

#if VAEL_WIDE_VECTORS
VAEL_WIDE __attribute__ ((flatten)) void GlowGrid::stretchRowWide (size_t baseRow, size_t partnerRow, int from, int to,
                                                                    float* const* out, const float* weights, int x0, int first,
                                                                    int last, int limit) noexcept
{
    blendCoarseRows (baseRow, partnerRow, from, to);
    stretchCells (out, weights, x0, first, last, limit);
}
#endif

void GlowGrid::stretchRow (size_t baseRow, size_t partnerRow, int from, int to, float* const* out, const float* weights, int x0,
                           int first, int last, int limit) noexcept
{
#if VAEL_WIDE_VECTORS
    if (wideLoops)
        return stretchRowWide (baseRow, partnerRow, from, to, out, weights, x0, first, last, limit);
#endif
    blendCoarseRows (baseRow, partnerRow, from, to);
    stretchCells (out, weights, x0, first, last, limit);
}

template <typename Run>
void GlowGrid::forEachCoarseRun (Run&& run) noexcept
{
    // Cell row y lies a quarter of a coarse row from coarse row y / 2 (rounded down), toward its partner,
    // the row above for an even y, the row below for an odd one; columns alike. Weights 3/4 and 1/4.
    Bounds drawnHere;
    // A run's cells, counted as drawn.
    const auto runCells = [&] (int y, size_t baseRow, size_t partnerRow, int a, int b)
    {
        const auto first = std::max (0, 2 * a - 1), last = std::min (width - 1, 2 * b + 2);
        if (first > last)
            return;
        markSpan (y, first, last, drawnHere);
        run (y, baseRow, partnerRow, a, b, first, last);
    };
    // An odd row and the even row after it blend the same two coarse rows (each the other's partner), so
    // the second takes the first's runs as they were found, when they were few enough to keep.
    std::array<std::pair<int, int>, 64> pairRuns;
    int pairCount = -1; // runs kept, -1 for none
    const auto firstY = std::max (0, 2 * coarseFirstRow - 1), lastY = std::min (height - 1, 2 * coarseLastRow + 2);
    for (int y = firstY; y <= lastY; ++y)
    {
        const auto base = (size_t) ((y >> 1) + 1), partner = (y & 1) != 0 ? base + 1 : base - 1;
        const auto baseRow = base * (size_t) coarseStride, partnerRow = partner * (size_t) coarseStride;
        if ((y & 1) == 0 && pairCount >= 0)
        {
            for (int k = 0; k < pairCount; ++k)
                runCells (y, baseRow, partnerRow, pairRuns[(size_t) k].first, pairRuns[(size_t) k].second);
            pairCount = -1;
            continue;
        }
        pairCount = (y & 1) != 0 ? 0 : -1;
        const auto found = [&] (int a, int b)
        {
            if (pairCount >= (int) pairRuns.size())
                pairCount = -1;
            else if (pairCount >= 0)
                pairRuns[(size_t) pairCount++] = { a, b };
            runCells (y, baseRow, partnerRow, a, b);
        };
        const auto* baseMin = coarseMin.data() + base * (size_t) coarseTiles;
        const auto* baseMax = coarseMax.data() + base * (size_t) coarseTiles;
        const auto* partnerMin = coarseMin.data() + partner * (size_t) coarseTiles;
        const auto* partnerMax = coarseMax.data() + partner * (size_t) coarseTiles;
        // Spans closer than eight coarse columns join into one run, so that no run's groups reach into
        // the next run's light.
        int runFirst = 0, runLast = kNoSpanMax - 8;
        for (int tile = 0; tile < coarseTiles; ++tile)
        {
            const auto a = std::min (baseMin[tile], partnerMin[tile]), b = std::max (baseMax[tile], partnerMax[tile]);
            if (a > b)
                continue;
            if (a <= runLast + 8)
            {
                runLast = std::max (runLast, b);
                continue;
            }
            if (runLast >= runFirst)
                found (runFirst, runLast);
            runFirst = a;
            runLast = b;
        }
        if (runLast >= runFirst)
            found (runFirst, runLast);
    }
    addToDrawn (drawnHere);
}

void GlowGrid::stretchCoarse() noexcept
{
    const auto* const weights = mask.empty() ? nullptr : mask.data();
    forEachCoarseRun ([&] (int y, size_t baseRow, size_t partnerRow, int a, int b, int first, int last) {
        // The two rows blended over coarse columns a - 2 .. b + 5: all that the groups of eight cells
        // read, dark outside a .. b.
        const auto offset = (size_t) (y * width);
        float* const out[3] = { planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset };
        stretchRow (baseRow, partnerRow, a - 2 + kCoarsePad, b + 5 + kCoarsePad, out, weights != nullptr ? weights + offset : nullptr,
                    0, first, last, width);
    });
    clearCoarse();
}

void GlowGrid::clearCoarse() noexcept
{
    for (int row = coarseFirstRow; row <= coarseLastRow; ++row)
    {
        const auto stored = (size_t) (row + 1);
        auto* lo = coarseMin.data() + stored * (size_t) coarseTiles;
        auto* hi = coarseMax.data() + stored * (size_t) coarseTiles;
        for (int tile = 0; tile < coarseTiles; ++tile)
        {
            if (lo[tile] <= hi[tile])
                for (auto& plane : coarse)
                {
                    // The whole groups a row's splats ran over, with room to spare.
                    auto* p = plane.data() + stored * (size_t) coarseStride;
                    std::fill (p + std::max (0, lo[tile] + kCoarsePad - 4), p + std::min (coarseStride, hi[tile] + kCoarsePad + 8),
                               0.0f);
                }
            lo[tile] = kNoSpanMin;
            hi[tile] = kNoSpanMax;
        }
    }
    coarseFirstRow = kNoSpanMin;
    coarseLastRow = kNoSpanMax;
}

void GlowGrid::addTinySplat (const TileSplat& splat, int tileX, int tileY) noexcept
{
    const auto column = splat.firstColumn;
    const auto two = splat.discs == 2;
    const auto lanes0 = discLanes (splat.disc), lanes1 = two ? discLanes (splat.disc + 5) : lanes0;
    const auto* const weights = mask.empty() ? nullptr : mask.data() + (size_t) (splat.firstRow * width + column);
    addTinySquare (tileLight.data() + (splat.firstRow - tileY) * tileStride + (column - tileX), tileStride, tilePlane, weights, width,
                   splat.firstRow, splat.lastRow, splat.cy, (float) column + 0.5f - splat.cx, splat.lastColumn > column, lanes0,
                   lanes1, two);
}

void GlowGrid::addTileSplat (const TileSplat& splat, int tileX, int tileY, int columns, int rows) noexcept
{
    if (splat.tiny)
        addTinySplat (splat, tileX, tileY);
    else if (wideLoops)
        runWide ([&] (auto) { addTileSplatAs<WideAdd::value> (splat, tileX, tileY, columns, rows); });
    else
        addTileSplatAs<NarrowAdd::value> (splat, tileX, tileY, columns, rows);
}

template <int addWidth>
forcedinline void GlowGrid::addTileSplatAs (const TileSplat& splat, int tileX, int tileY, int columns, int rows) noexcept
{
    const auto firstRow = std::max (splat.firstRow, tileY), lastRow = std::min (splat.lastRow, tileY + rows - 1);
    const auto firstColumn = std::max (splat.firstColumn, tileX), lastColumn = std::min (splat.lastColumn, tileX + columns - 1);
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;

    DiscLanes lanes[2];
    for (int i = 0; i < splat.discs; ++i)
        lanes[i] = discLanes (splat.disc + 5 * i);
    // Whole groups may run past the tile into the spare room, never past the grid's edge.
    const auto room = std::min (tileStride, width - tileX);
    auto* const red = tileLight.data();
    const auto* const weights = mask.empty() ? nullptr : mask.data();
    const auto cx = splat.cx, cy = splat.cy;

    const auto rowsOf = [&] (auto discsTag, auto maskedTag, auto smallTag, auto addTag) __attribute__ ((always_inline))
    {
        constexpr int numDiscs = decltype (discsTag)::value;
        constexpr bool masked = decltype (maskedTag)::value, bounded = decltype (smallTag)::value;
        constexpr int adding = decltype (addTag)::value;
        if constexpr (bounded)
        {
            // A square one group wide (of four, or of eight with the wide loops) takes one group a row, set up once.
            const auto local = firstColumn - tileX;
            if (squareFits<adding> (lastColumn - firstColumn + 1, room - local))
            {
                auto* r = red + (firstRow - tileY) * tileStride + local;
                addSquareAs<adding, numDiscs, masked> (r, r + tilePlane, r + 2 * tilePlane, tileStride,
                                                       masked ? weights + (size_t) (firstRow * width + firstColumn) : nullptr,
                                                       width, firstRow, lastRow, cy, lastColumn - firstColumn + 1,
                                                       (float) firstColumn + 0.5f - cx, lanes, splat.disc);
                return;
            }
        }
        const auto hh = splat.h * splat.h;
        for (int row = firstRow; row <= lastRow; ++row)
        {
            const auto dy = (float) row + 0.5f - cy;
            auto first = firstColumn, last = lastColumn;
            if (! bounded && ! discRowSpan (cx, dy, hh, first, last))
                continue;
            const auto local = first - tileX;
            auto* r = red + (row - tileY) * tileStride + local;
            addRowAs<adding, numDiscs, masked, bounded> (r, r + tilePlane, r + 2 * tilePlane,
                                                         masked ? weights + (size_t) (row * width + first) : nullptr,
                                                         last - first + 1, room - local, (float) first + 0.5f - cx, dy * dy,
                                                         lanes, splat.disc);
        }
    };
    const auto withDiscs = [&] (auto discsTag, auto addTag) __attribute__ ((always_inline))
    {
        using yes = std::true_type;
        using no = std::false_type;
        if (weights != nullptr)
            splat.small ? rowsOf (discsTag, yes {}, yes {}, addTag) : rowsOf (discsTag, yes {}, no {}, addTag);
        else
            splat.small ? rowsOf (discsTag, no {}, yes {}, addTag) : rowsOf (discsTag, no {}, no {}, addTag);
    };
    if (splat.discs == 2)
        withDiscs (std::integral_constant<int, 2> {}, std::integral_constant<int, addWidth> {});
    else
        withDiscs (std::integral_constant<int, 1> {}, std::integral_constant<int, addWidth> {});
}

void GlowGrid::addTileStretch (const StretchRun& run, int tileX, int tileY, int columns) noexcept
{
    const auto first = std::max (run.first, tileX), last = std::min (run.last, tileX + columns - 1);
    if (first > last)
        return;
    const auto y = run.y;
    const auto base = (size_t) ((y >> 1) + 1), partner = (y & 1) != 0 ? base + 1 : base - 1;
    auto* r = tileLight.data() + (y - tileY) * tileStride;
    float* const out[3] = { r, r + tilePlane, r + 2 * tilePlane };
    stretchRow (base * (size_t) coarseStride, partner * (size_t) coarseStride, (first >> 1) - 2 + kCoarsePad, (last >> 1) + 5 + kCoarsePad,
                out, mask.empty() ? nullptr : mask.data() + (size_t) (y * width + tileX), tileX, first, last, tileX + columns);
}

void GlowGrid::collectStretchRuns() noexcept
{
    stretchRuns.clear();
    if (coarseFirstRow <= coarseLastRow)
        forEachCoarseRun ([this] (int y, size_t, size_t, int, int, int first, int last) { stretchRuns.push_back ({ y, first, last }); });
    // The runs come row by row: where each row of tiles begins.
    size_t run = 0;
    for (int tileRow = 0; tileRow <= tilesDown; ++tileRow)
    {
        while (run < stretchRuns.size() && stretchRuns[run].y < tileRow * kTileHeight)
            ++run;
        stretchBandStart[(size_t) tileRow] = (int) run;
    }
}

bool GlowGrid::resolveTiles (const Bounds& rows) noexcept
{
    // The splats of each tile, in the order they came (a counting sort, so each cell sums as before).
    const auto numTiles = tileCount.size();
    tileStart[0] = 0;
    for (size_t t = 0; t < numTiles; ++t)
    {
        tileStart[t + 1] = tileStart[t] + tileCount[t];
        tileCount[t] = tileStart[t];
    }
    tileSplatOrder.resize ((size_t) tileStart[numTiles]);
    for (size_t i = 0; i < tileSplats.size(); ++i)
    {
        const auto& splat = tileSplats[i];
        if (splat.tile >= 0)
        {
            tileSplatOrder[(size_t) tileCount[(size_t) splat.tile]++] = (uint32_t) i;
            continue;
        }
        for (int tileRow = splat.firstRow / kTileHeight; tileRow <= splat.lastRow / kTileHeight; ++tileRow)
            for (int tile = splat.firstColumn >> tileShift; tile <= splat.lastColumn >> tileShift; ++tile)
                tileSplatOrder[(size_t) tileCount[(size_t) (tileRow * lightTilesAcross + tile)]++] = (uint32_t) i;
    }

    bool anyLit = false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    auto* const red = tileLight.data();
    const auto spanTiles = tileWidth / kTileWidth; // span tiles (of kTileWidth columns) per tile
    for (int tileRow = rows.y0 / kTileHeight; tileRow <= rows.y1 / kTileHeight; ++tileRow)
    {
        const auto tileY = tileRow * kTileHeight;
        const auto tileRowCount = std::min (kTileHeight, height - tileY);
        const auto rowFrom = std::max (tileY, rows.y0), rowTo = std::min (tileY + tileRowCount - 1, rows.y1);
        for (int tile = 0; tile < lightTilesAcross; ++tile)
        {
            const auto spanFrom = tile * spanTiles, spanTo = std::min (tilesAcross, spanFrom + spanTiles);
            // Span tiles with cells drawn this frame or the last; a tile without any is skipped.
            // A span is drawn when its last cell is (no span's is -1): so when one of the two is not negative.
            const auto any = [&, hi = spanMax.data(), hiBefore = spanMaxBefore.data()]
            {
                for (int row = rowFrom; row <= rowTo; ++row)
                    for (int t = spanFrom; t < spanTo; ++t)
                    {
                        const auto at = (size_t) (row * tilesAcross + t);
                        if ((hi[at] & hiBefore[at]) >= 0)
                            return true;
                    }
                return false;
            };
            if (! any())
                continue;
            const auto index = (size_t) (tileRow * lightTilesAcross + tile);
            const auto tileX = tile * tileWidth;
            const auto columns = std::min (tileWidth, width - tileX);

            for (auto k = tileStart[index]; k < tileStart[index + 1]; ++k)
                addTileSplat (tileSplats[tileSplatOrder[(size_t) k]], tileX, tileY, columns, tileRowCount);
            for (auto k = stretchBandStart[(size_t) tileRow]; k < stretchBandStart[(size_t) tileRow + 1]; ++k)
            {
                const auto& run = stretchRuns[(size_t) k];
                if (run.last >= tileX && run.first < tileX + columns)
                    addTileStretch (run, tileX, tileY, columns);
            }

            // Runs past the tile's last group into the next tile (still to come, left to right) write
            // what the tile holds there, nothing, unless that tile has light there and writes it again.
            const auto room = std::min (tileStride, width - tileX);
            auto* const r = red + (rowFrom - tileY) * tileStride;
            anyLit = resolveRows (rowFrom, rowTo, spanFrom, spanTo, r, r + tilePlane, r + 2 * tilePlane, tileStride, tileX, room,
                                  pixels.data, pixels.lineStride)
                     || anyLit;
        }
    }
    return anyLit;
}

template <typename Cells>
forcedinline bool GlowGrid::forEachRowRun (int row, int spanFrom, int spanTo, Cells&& cells) noexcept
{
    bool anyLit = false;
    const auto spans = (size_t) (row * tilesAcross);
    const auto* const lo = spanMin.data() + spans;
    const auto* const hi = spanMax.data() + spans;
    const auto* const loBefore = spanMinBefore.data() + spans;
    const auto* const hiBefore = spanMaxBefore.data() + spans;
    auto* const changedTiles = tileChanged.data() + (size_t) ((row / kTileHeight) * tilesAcross);
    // Runs of cells, joining spans less than a group of four apart, so that no run's last group reaches
    // into the next run.
    int runFirst = 0, runLast = -1;
    for (int tile = spanFrom; tile < spanTo; ++tile)
    {
        const auto first = std::min (lo[tile], loBefore[tile]);
        const auto last = std::max (hi[tile], hiBefore[tile]);
        if (first > last)
            continue;
        changedTiles[tile] = 1;
        if (first <= runLast + 4)
        {
            runLast = last;
            continue;
        }
        if (runLast >= runFirst)
            anyLit = cells (runFirst, runLast) || anyLit;
        runFirst = first;
        runLast = last;
    }
    if (runLast >= runFirst)
        anyLit = cells (runFirst, runLast) || anyLit;
    return anyLit;
}

bool GlowGrid::resolveRow (int row, int spanFrom, int spanTo, float* r, float* g, float* b, int x0, int room,
                           uint32_t* out) noexcept
{
    return forEachRowRun (row, spanFrom, spanTo,
                          [&] (int first, int last) { return resolveCells (row, first, last, r, g, b, x0, room, out); });
}

GlowGrid::BaseLight GlowGrid::baseFrom (size_t cell) const noexcept
{
    BaseLight here = base;
    here.weight += cell;
    if (here.secondWeight != nullptr)
        here.secondWeight += cell;
    if (here.band != nullptr)
    {
        here.band += cell;
        here.angle += cell;
    }
    return here;
}

bool GlowGrid::resolveCells (int row, int first, int last, float* r, float* g, float* b, int x0, int room, uint32_t* out) noexcept
{
    const auto local = first - x0, count = last - first + 1;
    const auto hash = (uint32_t) row * kHashRow + (uint32_t) first * kHashColumn;
    r += local;
    g += local;
    b += local;
    out += first;
    room -= local;
    if (hasBase && persistence <= 0.0f)
    {
        const auto here = baseFrom ((size_t) (row * width + first));
        return resolveRun<false, true> (r, g, b, out, count, room, hash, 0.0f, &here);
    }
    return persistence > 0.0f ? resolveRun<true> (r, g, b, out, count, room, hash, persistence)
                              : resolveRun<false> (r, g, b, out, count, room, hash, 0.0f);
}

#if VAEL_WIDE_VECTORS
template <bool fading, bool withBase, bool second, bool band>
VAEL_WIDE __attribute__ ((flatten)) bool GlowGrid::resolveRowsWide (int from, int to, int spanFrom, int spanTo, float* r, float* g,
                                                                     float* b, int lightStride, int x0, int room, uint8_t* pixels,
                                                                     int lineStride) noexcept
{
    bool anyLit = false;
    for (int row = from; row <= to; ++row, r += lightStride, g += lightStride, b += lightStride)
    {
        auto* const out = reinterpret_cast<uint32_t*> (pixels + (ptrdiff_t) row * lineStride);
        anyLit = forEachRowRun (row, spanFrom, spanTo, [&] (int first, int last) VAEL_WIDE {
                     const auto local = first - x0, count = last - first + 1;
                     const auto hash = (uint32_t) row * kHashRow + (uint32_t) first * kHashColumn;
                     if constexpr (withBase)
                     {
                         const auto here = baseFrom ((size_t) (row * width + first));
                         const auto* const columns = base.bandColumns != nullptr ? base.bandColumns + 2 * row : nullptr;
                         return resolveRunWide<false, true, second, band> (
                             r + local, g + local, b + local, out + first, count, room - local, hash, 0.0f, &here,
                             columns != nullptr ? columns[0] - first : 0, columns != nullptr ? columns[1] - first : count);
                     }
                     else
                     {
                         return resolveRunWide<fading, false, false, false> (r + local, g + local, b + local, out + first, count,
                                                                             room - local, hash, fading ? persistence : 0.0f, nullptr);
                     }
                 })
                 || anyLit;
    }
    return anyLit;
}
#endif

bool GlowGrid::resolveRows (int from, int to, int spanFrom, int spanTo, float* r, float* g, float* b, int lightStride, int x0,
                            int room, uint8_t* pixels, int lineStride) noexcept
{
#if VAEL_WIDE_VECTORS
    if (wideLoops)
    {
        // The form of the tone map chosen once for all the rows.
        auto rows = &GlowGrid::resolveRowsWide<false, false, false, false>;
        if (hasBase && persistence <= 0.0f)
        {
            const auto second = base.secondWeight != nullptr;
            if (base.band != nullptr)
                rows = second ? &GlowGrid::resolveRowsWide<false, true, true, true> : &GlowGrid::resolveRowsWide<false, true, false, true>;
            else
                rows = second ? &GlowGrid::resolveRowsWide<false, true, true, false> : &GlowGrid::resolveRowsWide<false, true, false, false>;
        }
        else if (persistence > 0.0f)
        {
            rows = &GlowGrid::resolveRowsWide<true, false, false, false>;
        }
        return (this->*rows) (from, to, spanFrom, spanTo, r, g, b, lightStride, x0, room, pixels, lineStride);
    }
#endif
    bool anyLit = false;
    for (int row = from; row <= to; ++row, r += lightStride, g += lightStride, b += lightStride)
        anyLit = resolveRow (row, spanFrom, spanTo, r, g, b, x0, room, reinterpret_cast<uint32_t*> (pixels + (ptrdiff_t) row * lineStride))
                 || anyLit;
    return anyLit;
}

void GlowGrid::resolve() noexcept
{
    if (width == 0)
        return;
    wideLoops = useWideVectors();

    if (tiled)
        collectStretchRuns();
    else if (coarseFirstRow <= coarseLastRow)
        stretchCoarse();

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
    if (tiled)
    {
        if (! rows.isEmpty())
            anyLit = resolveTiles (rows);
        clearCoarse();
        tileSplats.clear();
        std::fill (tileCount.begin(), tileCount.end(), 0);
    }
    else if (! rows.isEmpty())
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto offset = (size_t) (rows.y0 * width);
        anyLit = resolveRows (rows.y0, rows.y1, 0, tilesAcross, planes[0].data() + offset, planes[1].data() + offset,
                              planes[2].data() + offset, width, 0, width, pixels.data, pixels.lineStride);
    }
    lit = anyLit;

    // Runs of changed tiles, row of tiles by row of tiles.
    regions.clear();
    for (int tileRow = 0; tileRow < tilesDown; ++tileRow)
        for (int tile = 0; tile < tilesAcross; ++tile)
        {
            if (tileChanged[(size_t) (tileRow * tilesAcross + tile)] == 0)
                continue;
            const auto start = tile;
            while (tile + 1 < tilesAcross && tileChanged[(size_t) (tileRow * tilesAcross + tile + 1)] != 0)
                ++tile;
            regions.push_back (juce::Rectangle<int>::leftTopRightBottom (start * kTileWidth, tileRow * kTileHeight,
                                                                         (tile + 1) * kTileWidth, (tileRow + 1) * kTileHeight)
                                   .getIntersection (allCells()));
        }

    // This frame's drawing becomes the previous frame's.
    std::swap (spanMin, spanMinBefore);
    std::swap (spanMax, spanMaxBefore);
    std::fill (spanMin.begin(), spanMin.end(), kNoSpanMin);
    std::fill (spanMax.begin(), spanMax.end(), kNoSpanMax);
    drawnBefore = drawn;
    drawn = {};
    hasBase = false;
}

void GlowGrid::setBaseLight (const BaseLight& light, juce::Rectangle<int> region) noexcept
{
    if (width == 0 || light.weight == nullptr)
        return;
    base = light;
    hasBase = true;
    markDrawn (region.isEmpty() ? allCells() : region);
}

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
        result.image = image;
        result.area = viewArea (result.cells);
    }
    return result;
}

juce::Rectangle<float> GlowGrid::viewArea (juce::Rectangle<int> cellArea) const noexcept
{
    const auto toView = [this] (int cell, float origin, float centre) { return (float) cell / scale + origin + centre; };
    return juce::Rectangle<float>::leftTopRightBottom (toView (cellArea.getX(), area.getX(), kCentreX),
                                                       toView (cellArea.getY(), area.getY(), kCentreY),
                                                       toView (cellArea.getRight(), area.getX(), kCentreX),
                                                       toView (cellArea.getBottom(), area.getY(), kCentreY));
}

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
            angle[index] = (uint16_t) std::min (kAngleSteps - 1, (int) std::floor (turn * (float) kAngleSteps));
        }
}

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
