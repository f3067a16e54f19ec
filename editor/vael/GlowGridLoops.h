// The glow grids' 128-bit and 256-bit loops: soft discs added along rows and small squares of cells, runs of
// cells tone-mapped into pixels, and the coarse grid's blend and stretch. Included by GlowGrid.cpp alone,
// whose members call them, so that they are inlined there as before.
#pragma once

#include "GlowGrid.h"
#include "WideVectors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <emmintrin.h>
#include <type_traits>
#if VAEL_WIDE_VECTORS
 #include <immintrin.h>
#endif

namespace VaelUI
{
namespace
{
// Below this an accumulator is dark for good; clearing it keeps fading trails out of subnormal floats.
constexpr float kDarkLight = 1.0e-6f;

// The cells whose centres a disc's square (centre cx, cy, radius h, in cells) holds, unclipped: first row,
// first column (ceilToInt of cy - h - 0.5 and cx - h - 0.5), last row, last column (floorToInt of
// cy + h - 0.5 and cx + h - 0.5), all four at once. The values must lie within int range.
inline std::array<int, 4> squareCells (float cx, float cy, float h) noexcept
{
    const auto v = _mm_sub_ps (_mm_add_ps (_mm_setr_ps (cy, cx, cy, cx), _mm_setr_ps (-h, -h, h, h)), _mm_set1_ps (0.5f));
    const auto whole = _mm_cvttps_epi32 (v);
    const auto back = _mm_cvtepi32_ps (whole);
    // Up by one where truncation fell below (the first two), down by one where it rose above (the last two).
    const auto up = _mm_and_si128 (_mm_castps_si128 (_mm_cmplt_ps (back, v)), _mm_setr_epi32 (-1, -1, 0, 0));
    const auto down = _mm_and_si128 (_mm_castps_si128 (_mm_cmpgt_ps (back, v)), _mm_setr_epi32 (0, 0, -1, -1));
    std::array<int, 4> cells;
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (cells.data()), _mm_add_epi32 (_mm_sub_epi32 (whole, up), down));
    return cells;
}

// The dither hash: cell (column, row) gets (column x kHashColumn + row x kHashRow) mod 2^32, top byte.
constexpr uint32_t kHashColumn = 500282233u, kHashRow = 1387841383u;
constexpr float kDitherScale = 1.2f / 255.0f, kDitherOffset = 0.6f;
// The dither stops just short of half a level, so that a channel without light rounds to 0 with it: no
// test for light is needed. It changes the dither of one cell in twelve by a tenth of a level at most.
constexpr float kDitherTop = 0.49f;

// One soft disc of a splat, for the row loops below: 1 / its radius in cells, its radius squared, and its
// colour times the intensity / 255, each in all four lanes.
struct DiscLanes
{
    __m128 inverseH, hh, r, g, b;
};

// A disc's lanes from its five values: 1 / its radius in cells, its radius squared and its colour.
inline DiscLanes discLanes (const float* k) noexcept
{
    return { _mm_set1_ps (k[0]), _mm_set1_ps (k[1]), _mm_set1_ps (k[2]), _mm_set1_ps (k[3]), _mm_set1_ps (k[4]) };
}

// The first n lanes of a group of four, for the last group of a row.
inline __m128 firstLanes (int n) noexcept
{
    return _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (n)));
}

// Adds the light of one or two discs with the same centre along one row of cells: weight (1 - d)^2 times
// the mask, d the distance over the disc's radius; cells beyond a radius get 0.
// dx0: the first cell's centre minus the splat's, in cells; room: the cells of the row from the first on.
// Whole groups of four run on past count while the row has room, the cells past count getting nothing,
// so only the grid's right edge needs the one-by-one loop.
// The distance is d2 / sqrt (d2) from the fast reciprocal square root: 12 bits are more than an 8-bit
// picture needs, and it is several times quicker than a full square root. Since it may come out a trace
// short, bounded rows (a small splat's whole square) also test d2 against the radius squared, so that no
// light lands beyond the radius, where it could sit outside every dirty span.
// The centres' offsets of a group's four cells from the splat's, in cells, for a row's first group.
inline __m128 firstGroupDx (float dx0) noexcept { return _mm_add_ps (_mm_set1_ps (dx0), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f)); }

// addRow from cell i on, dx that group's offsets (each group's are the last one's plus 4).
template <int discs, bool masked, bool bounded>
forcedinline void addRowFrom (float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict mask,
                              int count, int room, float dx0, float dy2, const DiscLanes* lanes, const float* scalar,
                              int i, __m128 dx) noexcept
{
    const auto one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), tiny = _mm_set1_ps (1.0e-30f);
    const auto vdy2 = _mm_set1_ps (dy2);
    const auto step = _mm_set1_ps (4.0f);

    const auto group = [&] (int i, __m128 keep, auto partial)
    {
        const auto d2 = _mm_max_ps (_mm_add_ps (_mm_mul_ps (dx, dx), vdy2), tiny);
        const auto d = _mm_mul_ps (d2, _mm_rsqrt_ps (d2));
        const auto weigh = [&] (const DiscLanes& disc)
        {
            const auto fall = _mm_max_ps (_mm_sub_ps (one, _mm_mul_ps (d, disc.inverseH)), zero);
            auto w = _mm_mul_ps (fall, fall);
            if constexpr (bounded)
                w = _mm_and_ps (w, _mm_cmplt_ps (d2, disc.hh));
            if constexpr (decltype (partial)::value)
                w = _mm_and_ps (w, keep);
            return w;
        };
        auto w0 = weigh (lanes[0]);
        __m128 w1 = zero;
        if constexpr (discs == 2)
            w1 = weigh (lanes[1]);
        if constexpr (masked)
        {
            const auto m = _mm_loadu_ps (mask + i);
            w0 = _mm_mul_ps (w0, m);
            if constexpr (discs == 2)
                w1 = _mm_mul_ps (w1, m);
        }
        const auto addTo = [&] (float* plane, __m128 k0, __m128 k1)
        {
            auto sum = _mm_mul_ps (w0, k0);
            if constexpr (discs == 2)
                sum = _mm_add_ps (sum, _mm_mul_ps (w1, k1));
            else
                juce::ignoreUnused (k1);
            _mm_storeu_ps (plane + i, _mm_add_ps (_mm_loadu_ps (plane + i), sum));
        };
        const auto& second = lanes[discs - 1];
        addTo (r, lanes[0].r, second.r);
        addTo (g, lanes[0].g, second.g);
        addTo (b, lanes[0].b, second.b);
    };

    for (; i + 4 <= count; i += 4, dx = _mm_add_ps (dx, step))
        group (i, zero, std::false_type {});
    if (i >= count)
        return;
    if (i + 4 <= room)
    {
        group (i, firstLanes (count - i), std::true_type {});
        return;
    }
    // At the grid's right edge: one by one, with the exact distance. scalar: per disc 1 / h, h^2, r, g, b.
    for (; i < count; ++i)
    {
        const auto dx1 = dx0 + (float) i;
        const auto d2 = dx1 * dx1 + dy2;
        const auto d = std::sqrt (d2);
        const auto m = masked ? mask[i] : 1.0f;
        for (int disc = 0; disc < discs; ++disc)
        {
            const auto* k = scalar + disc * 5;
            if (bounded && ! (d2 < k[1]))
                continue;
            const auto fall = std::max (1.0f - d * k[0], 0.0f);
            const auto weight = fall * fall * m;
            r[i] += weight * k[2];
            g[i] += weight * k[3];
            b[i] += weight * k[4];
        }
    }
}

template <int discs, bool masked, bool bounded>
forcedinline void addRow (float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict mask,
                          int count, int room, float dx0, float dy2, const DiscLanes* lanes, const float* scalar) noexcept
{
    addRowFrom<discs, masked, bounded> (r, g, b, mask, count, room, dx0, dy2, lanes, scalar, 0, firstGroupDx (dx0));
}

// Adds one or two discs over a small square of rows whose cells are the same few columns, 1 to 4, with
// room for a group of four from the first: one group a row, its offsets and their squares set up once.
// Each cell is weighed as addRow's bounded group weighs it.
// stride: from a row's cells to the next row's, in the light and in the mask.
template <int discs, bool masked>
forcedinline void addSquare (float* r, float* g, float* b, int stride, const float* mask, int maskStride, int firstRow,
                             int lastRow, float cy, int count, float dx0, const DiscLanes* lanes) noexcept
{
    const auto one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), tiny = _mm_set1_ps (1.0e-30f);
    const auto dx = firstGroupDx (dx0);
    const auto dx2 = _mm_mul_ps (dx, dx);
    const auto keep = firstLanes (count);
    for (int row = firstRow; row <= lastRow; ++row, r += stride, g += stride, b += stride, mask += masked ? maskStride : 0)
    {
        const auto dy = (float) row + 0.5f - cy;
        const auto d2 = _mm_max_ps (_mm_add_ps (dx2, _mm_set1_ps (dy * dy)), tiny);
        const auto d = _mm_mul_ps (d2, _mm_rsqrt_ps (d2));
        const auto weigh = [&] (const DiscLanes& disc)
        {
            const auto fall = _mm_max_ps (_mm_sub_ps (one, _mm_mul_ps (d, disc.inverseH)), zero);
            auto w = _mm_and_ps (_mm_and_ps (_mm_mul_ps (fall, fall), _mm_cmplt_ps (d2, disc.hh)), keep);
            if constexpr (masked)
                w = _mm_mul_ps (w, _mm_loadu_ps (mask));
            return w;
        };
        const auto w0 = weigh (lanes[0]);
        const auto w1 = discs == 2 ? weigh (lanes[1]) : zero;
        const auto addTo = [&] (float* plane, __m128 k0, __m128 k1)
        {
            auto sum = _mm_mul_ps (w0, k0);
            if constexpr (discs == 2)
                sum = _mm_add_ps (sum, _mm_mul_ps (w1, k1));
            else
                juce::ignoreUnused (k1);
            _mm_storeu_ps (plane, _mm_add_ps (_mm_loadu_ps (plane), sum));
        };
        const auto& second = lanes[discs - 1];
        addTo (r, lanes[0].r, second.r);
        addTo (g, lanes[0].g, second.g);
        addTo (b, lanes[0].b, second.b);
    }
}

// Adds one or two discs over a tiny splat's square, two rows at a time: cells (column, row), (column + 1, row),
// (column, row + 1), (column + 1, row + 1) as the four lanes, each weighed exactly as a row's group would
// weigh it. cells: the square's first cell, rows stride and channels plane apart; mask: that cell's weight,
// rows maskStride apart, or null. Rows firstRow .. lastRow of a splat centred on row cy; dx0 as for addRow.
inline void addTinySquare (float* cells, int stride, int plane, const float* mask, int maskStride, int firstRow, int lastRow,
                           float cy, float dx0, bool twoColumns, const DiscLanes& lanes0, const DiscLanes& lanes1, bool two) noexcept
{
    const auto one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), tiny = _mm_set1_ps (1.0e-30f);
    const auto dx = _mm_add_ps (_mm_set1_ps (dx0), _mm_setr_ps (0.0f, 1.0f, 0.0f, 1.0f));
    const auto dx2 = _mm_mul_ps (dx, dx);
    for (int row = firstRow; row <= lastRow; row += 2)
    {
        const auto twoRows = row < lastRow;
        const auto dy0 = (float) row + 0.5f - cy, dy1 = (float) (row + 1) + 0.5f - cy;
        const auto d2 = _mm_max_ps (_mm_add_ps (dx2, _mm_setr_ps (dy0 * dy0, dy0 * dy0, dy1 * dy1, dy1 * dy1)), tiny);
        const auto d = _mm_mul_ps (d2, _mm_rsqrt_ps (d2));
        const auto keep = _mm_castsi128_ps (
            _mm_setr_epi32 (-1, twoColumns ? -1 : 0, twoRows ? -1 : 0, twoColumns && twoRows ? -1 : 0));
        __m128 m = one;
        if (mask != nullptr)
        {
            const auto* w = mask + (size_t) ((row - firstRow) * maskStride);
            m = _mm_setr_ps (w[0], twoColumns ? w[1] : 0.0f, twoRows ? w[maskStride] : 0.0f,
                             twoColumns && twoRows ? w[maskStride + 1] : 0.0f);
        }
        const auto weigh = [&] (const DiscLanes& disc)
        {
            const auto fall = _mm_max_ps (_mm_sub_ps (one, _mm_mul_ps (d, disc.inverseH)), zero);
            const auto w = _mm_and_ps (_mm_and_ps (_mm_mul_ps (fall, fall), _mm_cmplt_ps (d2, disc.hh)), keep);
            return mask == nullptr ? w : _mm_mul_ps (w, m);
        };
        const auto w0 = weigh (lanes0);
        const auto w1 = two ? weigh (lanes1) : zero;
        auto* const cell = cells + (row - firstRow) * stride;
        const auto addTo = [&] (float* r, __m128 k0, __m128 k1)
        {
            auto sum = _mm_mul_ps (w0, k0);
            if (two)
                sum = _mm_add_ps (sum, _mm_mul_ps (w1, k1));
            // Two cells a row; a lane the square leaves out adds 0, as a row's last group does.
            auto* const row0 = reinterpret_cast<__m64*> (r);
            _mm_storel_pi (row0, _mm_add_ps (_mm_loadl_pi (zero, row0), sum));
            if (twoRows)
            {
                auto* const row1 = reinterpret_cast<__m64*> (r + stride);
                _mm_storel_pi (row1, _mm_add_ps (_mm_loadl_pi (zero, row1), _mm_movehl_ps (sum, sum)));
            }
        };
        addTo (cell, lanes0.r, lanes1.r);
        addTo (cell + plane, lanes0.g, lanes1.g);
        addTo (cell + 2 * plane, lanes0.b, lanes1.b);
    }
}

#if VAEL_WIDE_VECTORS
// Runs body (std::true_type) compiled for 256-bit vectors, everything it calls inlined into it.
template <typename Body>
VAEL_WIDE __attribute__ ((flatten)) void runWide (Body&& body)
{
    body (std::true_type {});
}

// A disc's values in all eight lanes.
struct WideDiscLanes
{
    __m256 inverseH, hh, r, g, b;
};

constexpr __m256 WideDiscLanes::*kWideColour[3] = { &WideDiscLanes::r, &WideDiscLanes::g, &WideDiscLanes::b };

VAEL_WIDE inline WideDiscLanes wideDiscLanes (const float* k) noexcept
{
    return { _mm256_set1_ps (k[0]), _mm256_set1_ps (k[1]), _mm256_set1_ps (k[2]), _mm256_set1_ps (k[3]), _mm256_set1_ps (k[4]) };
}

// One group of eight cells as two of addRow's groups of four side by side, each lane weighed and added
// exactly as there. keep: the lanes that count, when partial.
template <int discs, bool masked, bool bounded, bool partial>
VAEL_WIDE inline void addWideGroup (float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict mask,
                                    __m256 dx, __m256 dy2, const WideDiscLanes* lanes, __m256 keep) noexcept
{
    const auto one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), tiny = _mm256_set1_ps (1.0e-30f);
    const auto d2 = _mm256_max_ps (_mm256_add_ps (_mm256_mul_ps (dx, dx), dy2), tiny);
    const auto d = _mm256_mul_ps (d2, _mm256_rsqrt_ps (d2));
    __m256 w[2];
    for (int i = 0; i < discs; ++i)
    {
        const auto fall = _mm256_max_ps (_mm256_sub_ps (one, _mm256_mul_ps (d, lanes[i].inverseH)), zero);
        w[i] = _mm256_mul_ps (fall, fall);
        if constexpr (bounded)
            w[i] = _mm256_and_ps (w[i], _mm256_cmp_ps (d2, lanes[i].hh, _CMP_LT_OS));
        if constexpr (partial)
            w[i] = _mm256_and_ps (w[i], keep);
    }
    if constexpr (masked)
    {
        const auto m = _mm256_loadu_ps (mask);
        for (int i = 0; i < discs; ++i)
            w[i] = _mm256_mul_ps (w[i], m);
    }
    float* const planes[3] = { r, g, b };
    for (int channel = 0; channel < 3; ++channel)
    {
        const auto colour = kWideColour[channel];
        auto sum = _mm256_mul_ps (w[0], lanes[0].*colour);
        if constexpr (discs == 2)
            sum = _mm256_add_ps (sum, _mm256_mul_ps (w[1], lanes[1].*colour));
        _mm256_storeu_ps (planes[channel], _mm256_add_ps (_mm256_loadu_ps (planes[channel]), sum));
    }
}

// addRow eight cells at a time. Each group's offsets follow addRow's groups of four (the last one's plus
// 4), so every lane is weighed as there; the last cells go through addRow's own tail.
template <int discs, bool masked, bool bounded>
VAEL_WIDE inline void addRowWide (float* __restrict r, float* __restrict g, float* __restrict b, const float* __restrict mask,
                                  int count, int room, float dx0, float dy2, const DiscLanes* lanes, const float* scalar) noexcept
{
    auto dx = firstGroupDx (dx0);
    int i = 0;
    if (count > 4 && room >= 8)
    {
        WideDiscLanes wide[2];
        for (int k = 0; k < discs; ++k)
            wide[k] = wideDiscLanes (scalar + 5 * k);
        const auto step = _mm_set1_ps (4.0f);
        const auto vdy2 = _mm256_set1_ps (dy2);
        const auto upperStep = _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 4.0f);
        auto dxw = _mm256_set_m128 (_mm_add_ps (dx, step), dx);
        const auto at = [&] (int cell) { return masked ? mask + cell : nullptr; };
        for (; i + 8 <= count; i += 8)
        {
            addWideGroup<discs, masked, bounded, false> (r + i, g + i, b + i, at (i), dxw, vdy2, wide, dxw);
            const auto upper = _mm256_permute2f128_ps (dxw, dxw, 0x11);
            dxw = _mm256_add_ps (_mm256_add_ps (upper, _mm256_set1_ps (4.0f)), upperStep);
        }
        const auto rest = count - i;
        if (rest == 0)
            return;
        if (rest > 4 && i + 8 <= room)
        {
            const auto keep = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (rest), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)));
            addWideGroup<discs, masked, bounded, true> (r + i, g + i, b + i, at (i), dxw, vdy2, wide, keep);
            return;
        }
        dx = _mm256_castps256_ps128 (dxw);
    }
    addRowFrom<discs, masked, bounded> (r, g, b, mask, count, room, dx0, dy2, lanes, scalar, i, dx);
}

// addSquare two rows to a group of eight, the last row alone as there; a square 5 to 8 cells wide (with
// room for eight from the first) one group of eight a row, each lane as addRow's two groups weigh it.
template <int discs, bool masked>
VAEL_WIDE inline void addSquareWide (float* r, float* g, float* b, int stride, const float* mask, int maskStride, int firstRow,
                                     int lastRow, float cy, int count, float dx0, const DiscLanes* lanes, const float* scalar) noexcept
{
    const auto dx = firstGroupDx (dx0);
    if (count > 4)
    {
        WideDiscLanes wide[2];
        for (int k = 0; k < discs; ++k)
            wide[k] = wideDiscLanes (scalar + 5 * k);
        const auto dxw = _mm256_set_m128 (_mm_add_ps (dx, _mm_set1_ps (4.0f)), dx);
        const auto keep = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)));
        for (int row = firstRow; row <= lastRow; ++row, r += stride, g += stride, b += stride, mask += masked ? maskStride : 0)
        {
            const auto dy = (float) row + 0.5f - cy;
            addWideGroup<discs, masked, true, true> (r, g, b, mask, dxw, _mm256_set1_ps (dy * dy), wide, keep);
        }
        return;
    }
    const auto one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), tiny = _mm256_set1_ps (1.0e-30f);
    const auto dx2 = _mm256_set_m128 (_mm_mul_ps (dx, dx), _mm_mul_ps (dx, dx));
    const auto keep4 = firstLanes (count);
    const auto keep = _mm256_set_m128 (keep4, keep4);
    WideDiscLanes wide[2];
    for (int k = 0; k < discs; ++k)
        wide[k] = wideDiscLanes (scalar + 5 * k);
    int row = firstRow;
    for (; row < lastRow; row += 2, r += 2 * stride, g += 2 * stride, b += 2 * stride, mask += masked ? 2 * maskStride : 0)
    {
        const auto dy0 = (float) row + 0.5f - cy, dy1 = (float) (row + 1) + 0.5f - cy;
        const auto d2 = _mm256_max_ps (_mm256_add_ps (dx2, _mm256_set_m128 (_mm_set1_ps (dy1 * dy1), _mm_set1_ps (dy0 * dy0))), tiny);
        const auto d = _mm256_mul_ps (d2, _mm256_rsqrt_ps (d2));
        __m256 w[2];
        for (int i = 0; i < discs; ++i)
        {
            const auto fall = _mm256_max_ps (_mm256_sub_ps (one, _mm256_mul_ps (d, wide[i].inverseH)), zero);
            w[i] = _mm256_and_ps (_mm256_and_ps (_mm256_mul_ps (fall, fall), _mm256_cmp_ps (d2, wide[i].hh, _CMP_LT_OS)), keep);
            if constexpr (masked)
                w[i] = _mm256_mul_ps (w[i], _mm256_loadu2_m128 (mask + maskStride, mask));
        }
        float* const planes[3] = { r, g, b };
        for (int channel = 0; channel < 3; ++channel)
        {
            const auto colour = kWideColour[channel];
            auto sum = _mm256_mul_ps (w[0], wide[0].*colour);
            if constexpr (discs == 2)
                sum = _mm256_add_ps (sum, _mm256_mul_ps (w[1], wide[1].*colour));
            auto* const p = planes[channel];
            _mm256_storeu2_m128 (p + stride, p, _mm256_add_ps (_mm256_loadu2_m128 (p + stride, p), sum));
        }
    }
    if (row == lastRow)
        addSquare<discs, masked> (r, g, b, stride, mask, maskStride, row, row, cy, count, dx0, lanes);
}
#else
template <typename Body>
void runWide (Body&& body)
{
    body (std::false_type {});
}

template <int discs, bool masked, bool bounded>
forcedinline void addRowWide (float* r, float* g, float* b, const float* mask, int count, int room, float dx0, float dy2,
                              const DiscLanes* lanes, const float* scalar) noexcept
{
    addRow<discs, masked, bounded> (r, g, b, mask, count, room, dx0, dy2, lanes, scalar);
}

template <int discs, bool masked>
forcedinline void addSquareWide (float* r, float* g, float* b, int stride, const float* mask, int maskStride, int firstRow,
                                 int lastRow, float cy, int count, float dx0, const DiscLanes* lanes, const float*) noexcept
{
    addSquare<discs, masked> (r, g, b, stride, mask, maskStride, firstRow, lastRow, cy, count, dx0, lanes);
}
#endif

// Adding light: 1 with the 128-bit loops, 2 with the 256-bit ones (0 only marks the cells).
using NarrowAdd = std::integral_constant<int, 1>;
using WideAdd = std::integral_constant<int, 2>;

template <int adding, int discs, bool masked, bool bounded>
forcedinline void addRowAs (float* r, float* g, float* b, const float* mask, int count, int room, float dx0, float dy2,
                            const DiscLanes* lanes, const float* scalar) noexcept
{
    if constexpr (adding == WideAdd::value)
        addRowWide<discs, masked, bounded> (r, g, b, mask, count, room, dx0, dy2, lanes, scalar);
    else
        addRow<discs, masked, bounded> (r, g, b, mask, count, room, dx0, dy2, lanes, scalar);
}

// Whether a square count cells wide, with room cells from its first, goes through addSquareAs.
template <int adding>
constexpr bool squareFits (int count, int room) noexcept
{
    return count <= 4 ? room >= 4 : adding == WideAdd::value && count <= 8 && room >= 8;
}

template <int adding, int discs, bool masked>
forcedinline void addSquareAs (float* r, float* g, float* b, int stride, const float* mask, int maskStride, int firstRow,
                               int lastRow, float cy, int count, float dx0, const DiscLanes* lanes, const float* scalar) noexcept
{
    if constexpr (adding == WideAdd::value)
        addSquareWide<discs, masked> (r, g, b, stride, mask, maskStride, firstRow, lastRow, cy, count, dx0, lanes, scalar);
    else
        addSquare<discs, masked> (r, g, b, stride, mask, maskStride, firstRow, lastRow, cy, count, dx0, lanes);
}

// Tone-maps one run of cells into premultiplied pixels (c / (c + 1) per channel, alpha the brightest,
// a channel without light takes no dither), then fades the light by keep, clearing what is dark for good.
// Returns whether any cell had light.
// room as for addRow: cells outside every dirty span hold no light and show none, so running on over them
// rewrites them as they are.
// fading: keep is above 0 (a grid cleared every frame just zeroes its light).
// base: the grid's base light, its arrays from the run's first cell on (a grid with one is cleared every frame).
template <bool fading, bool withBase = false>
bool resolveRun (float* __restrict r, float* __restrict g, float* __restrict b, uint32_t* __restrict out, int count,
                 int room, uint32_t firstHash, float keep, const GlowGrid::BaseLight* base = nullptr) noexcept
{
    static_assert (! (fading && withBase));
    count = std::min ((count + 3) & ~3, room);
    int i = 0;
    const auto one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps(), full = _mm_set1_ps (255.0f);
    const auto ditherScale = _mm_set1_ps (kDitherScale), ditherOffset = _mm_set1_ps (kDitherOffset);
    const auto vkeep = _mm_set1_ps (keep), dark = _mm_set1_ps (kDarkLight);
    __m128 baseGain = zero, baseRed = zero, baseGreen = zero, baseBlue = zero, secondGain = zero;
    __m128 bandRed = zero, bandGreen = zero, bandBlue = zero;
    const float* __restrict baseWeight = nullptr;
    const float* __restrict secondWeight = nullptr;
    const float* __restrict baseBand = nullptr;
    const float* __restrict baseTable = nullptr;
    const uint16_t* __restrict baseAngle = nullptr;
    if constexpr (withBase)
    {
        baseWeight = base->weight;
        baseBand = base->band;
        baseTable = base->bandTable;
        baseAngle = base->angle;
        baseGain = _mm_set1_ps (base->gain);
        baseRed = _mm_set1_ps (base->colour.r);
        baseGreen = _mm_set1_ps (base->colour.g);
        baseBlue = _mm_set1_ps (base->colour.b);
        secondWeight = base->secondWeight;
        secondGain = _mm_set1_ps (base->secondGain);
        bandRed = _mm_set1_ps (base->bandColour.r);
        bandGreen = _mm_set1_ps (base->bandColour.g);
        bandBlue = _mm_set1_ps (base->bandColour.b);
    }
    auto hash = _mm_add_epi32 (_mm_set1_epi32 ((int) firstHash),
                               _mm_setr_epi32 (0, (int) kHashColumn, (int) (2u * kHashColumn), (int) (3u * kHashColumn)));
    const auto hashStep = _mm_set1_epi32 ((int) (4u * kHashColumn));
    auto litMask = 0;

    // 255 c / (c + 1) through the fast reciprocal: its 12 bits put a level off by a tenth at most.
    const auto toneMap = [&] (__m128 c) { return _mm_mul_ps (_mm_mul_ps (c, full), _mm_rcp_ps (_mm_add_ps (c, one))); };
    // The dithered level, rounded to whole numbers (clamped to 0..255 when packed).
    const auto level = [&] (__m128 t, __m128 q) { return _mm_cvtps_epi32 (_mm_add_ps (t, q)); };
    const auto ditherTop = _mm_set1_ps (kDitherTop);
    const auto fade = [&] (float* p, __m128 c)
    {
        if constexpr (fading)
        {
            const auto f = _mm_mul_ps (c, vkeep);
            _mm_storeu_ps (p, _mm_and_ps (_mm_cmpge_ps (f, dark), f));
        }
        else
        {
            juce::ignoreUnused (c);
            _mm_storeu_ps (p, zero);
        }
    };

    for (; i + 4 <= count; i += 4, hash = _mm_add_epi32 (hash, hashStep))
    {
        auto cr = _mm_loadu_ps (r + i), cg = _mm_loadu_ps (g + i), cb = _mm_loadu_ps (b + i);
        auto cellsLit = _mm_movemask_ps (_mm_cmpneq_ps (_mm_or_ps (_mm_or_ps (cr, cg), cb), zero));
        const auto cellsDark = cellsLit == 0;
        if constexpr (withBase)
        {
            auto w = _mm_mul_ps (_mm_loadu_ps (baseWeight + i), baseGain);
            if (secondWeight != nullptr)
                w = _mm_add_ps (w, _mm_mul_ps (_mm_loadu_ps (secondWeight + i), secondGain));
            cr = _mm_add_ps (cr, _mm_mul_ps (w, baseRed));
            cg = _mm_add_ps (cg, _mm_mul_ps (w, baseGreen));
            cb = _mm_add_ps (cb, _mm_mul_ps (w, baseBlue));
            if (baseBand != nullptr)
            {
                const auto* a = baseAngle + i;
                const auto e = _mm_mul_ps (_mm_loadu_ps (baseBand + i), _mm_setr_ps (baseTable[a[0]], baseTable[a[1]],
                                                                                    baseTable[a[2]], baseTable[a[3]]));
                cr = _mm_add_ps (cr, _mm_mul_ps (e, bandRed));
                cg = _mm_add_ps (cg, _mm_mul_ps (e, bandGreen));
                cb = _mm_add_ps (cb, _mm_mul_ps (e, bandBlue));
            }
            cellsLit = _mm_movemask_ps (_mm_cmpneq_ps (_mm_or_ps (_mm_or_ps (cr, cg), cb), zero));
        }
        // Four dark cells show nothing and fade to nothing.
        if (cellsLit == 0)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_setzero_si128());
            continue;
        }
        const auto tr = toneMap (cr), tg = toneMap (cg), tb = toneMap (cb);
        const auto brightest = _mm_max_ps (tr, _mm_max_ps (tg, tb));
        const auto q = _mm_min_ps (_mm_sub_ps (_mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (hash, 24)), ditherScale), ditherOffset),
                                   ditherTop);
        // Saturating packs clamp the levels; then the four planes of bytes (blue, red, green, alpha) are
        // interleaved into four pixels.
        const auto bytes = _mm_packus_epi16 (_mm_packs_epi32 (level (tb, q), level (tr, q)),
                                             _mm_packs_epi32 (level (tg, q), level (brightest, q)));
        const auto blueGreen = _mm_unpacklo_epi8 (bytes, _mm_srli_si128 (bytes, 8));
        const auto pixel = _mm_unpacklo_epi16 (blueGreen, _mm_srli_si128 (blueGreen, 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), pixel);
        litMask |= _mm_movemask_ps (_mm_cmpgt_ps (brightest, zero));
        // Under a base light, cells that held no light of their own need no clearing.
        if (withBase && cellsDark)
            continue;
        fade (r + i, cr);
        fade (g + i, cg);
        fade (b + i, cb);
    }

    auto lit = litMask != 0;
    for (; i < count; ++i)
    {
        auto cr = r[i], cg = g[i], cb = b[i];
        if constexpr (withBase)
        {
            const auto w = base->weight[i] * base->gain + (base->secondWeight != nullptr ? base->secondWeight[i] * base->secondGain : 0.0f);
            const auto e = base->band != nullptr ? base->band[i] * base->bandTable[base->angle[i]] : 0.0f;
            cr += w * base->colour.r + e * base->bandColour.r;
            cg += w * base->colour.g + e * base->bandColour.g;
            cb += w * base->colour.b + e * base->bandColour.b;
        }
        const auto tr = cr / (cr + 1.0f), tg = cg / (cg + 1.0f), tb = cb / (cb + 1.0f);
        const auto brightest = std::max (tr, std::max (tg, tb));
        const auto hashHere = (firstHash + (uint32_t) i * kHashColumn) >> 24;
        const auto q = std::min ((float) (int) hashHere * kDitherScale - kDitherOffset, kDitherTop);
        const auto scalarLevel = [q] (float t)
        { return (uint32_t) (int) ((t > 0.0f ? std::min (std::max (t * 255.0f + q, 0.0f), 255.0f) : 0.0f) + 0.5f); };
        out[i] = (scalarLevel (brightest) << 24) | (scalarLevel (tr) << 16) | (scalarLevel (tg) << 8) | scalarLevel (tb);
        lit = lit || brightest > 0.0f;
        const auto fr = cr * keep, fg = cg * keep, fb = cb * keep;
        r[i] = fr >= kDarkLight ? fr : 0.0f;
        g[i] = fg >= kDarkLight ? fg : 0.0f;
        b[i] = fb >= kDarkLight ? fb : 0.0f;
    }
    return lit;
}

#if VAEL_WIDE_VECTORS
// resolveRun eight cells at a time: per cell the same operations in the same order, so the same pixels
// and the same light left behind. A run's last group of four and its cells past that go through the
// narrow loop, as they would there. second and band: whether the base light has those shapes.
template <bool fading, bool withBase, bool second, bool band>
VAEL_WIDE forcedinline bool resolveRunWide (float* __restrict r, float* __restrict g, float* __restrict b, uint32_t* __restrict out, int count,
                               int room, uint32_t firstHash, float keep, const GlowGrid::BaseLight* base, int bandFrom = 0,
                               int bandTo = 0) noexcept
{
    count = std::min ((count + 3) & ~3, room);
    const auto one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), full = _mm256_set1_ps (255.0f);
    const auto ditherScale = _mm256_set1_ps (kDitherScale), ditherOffset = _mm256_set1_ps (kDitherOffset);
    const auto ditherTop = _mm256_set1_ps (kDitherTop);
    const auto vkeep = _mm256_set1_ps (keep), dark = _mm256_set1_ps (kDarkLight);
    __m256 baseGain = zero, baseRed = zero, baseGreen = zero, baseBlue = zero, secondGain = zero;
    __m256 bandRed = zero, bandGreen = zero, bandBlue = zero;
    const float* __restrict baseWeight = nullptr;
    const float* __restrict secondWeight = nullptr;
    const float* __restrict baseBand = nullptr;
    const float* __restrict baseTable = nullptr;
    const uint16_t* __restrict baseAngle = nullptr;
    if constexpr (withBase)
    {
        baseWeight = base->weight;
        baseGain = _mm256_set1_ps (base->gain);
        baseRed = _mm256_set1_ps (base->colour.r);
        baseGreen = _mm256_set1_ps (base->colour.g);
        baseBlue = _mm256_set1_ps (base->colour.b);
        if constexpr (second)
        {
            secondWeight = base->secondWeight;
            secondGain = _mm256_set1_ps (base->secondGain);
        }
        if constexpr (band)
        {
            baseBand = base->band;
            baseTable = base->bandTable;
            baseAngle = base->angle;
            bandRed = _mm256_set1_ps (base->bandColour.r);
            bandGreen = _mm256_set1_ps (base->bandColour.g);
            bandBlue = _mm256_set1_ps (base->bandColour.b);
        }
    }
    auto hash = _mm256_add_epi32 (_mm256_set1_epi32 ((int) firstHash),
                                  _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 ((int) kHashColumn)));
    const auto hashStep = _mm256_set1_epi32 ((int) (8u * kHashColumn));
    // Within each half the blue, red, green and alpha bytes of four cells into four pixels.
    const auto interleave = _mm256_setr_epi8 (0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15,
                                              0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15);
    // The brightest tone-mapped level of the run so far: any above 0 means a cell was lit.
    auto brightestOfAll = zero;

    const auto toneMap = [&] (__m256 c) VAEL_WIDE { return _mm256_mul_ps (_mm256_mul_ps (c, full), _mm256_rcp_ps (_mm256_add_ps (c, one))); };
    const auto level = [&] (__m256 t, __m256 q) VAEL_WIDE { return _mm256_cvtps_epi32 (_mm256_add_ps (t, q)); };
    // Eight cells without light: every bit of theirs is 0 (light is never -0, which would go the lit way
    // and still show and leave nothing).
    const auto allDark = [&] (__m256 cr, __m256 cg, __m256 cb) VAEL_WIDE
    {
        const auto bits = _mm256_castps_si256 (_mm256_or_ps (_mm256_or_ps (cr, cg), cb));
        return _mm256_testz_si256 (bits, bits) != 0;
    };
    const auto fade = [&] (float* p, __m256 c) VAEL_WIDE
    {
        if constexpr (fading)
        {
            const auto f = _mm256_mul_ps (c, vkeep);
            _mm256_storeu_ps (p, _mm256_and_ps (_mm256_cmp_ps (f, dark, _CMP_GE_OS), f));
        }
        else
        {
            juce::ignoreUnused (c);
            _mm256_storeu_ps (p, zero);
        }
    };

    int i = 0;
    // Groups of eight while i + 8 <= end and i < stop, with the band's light or without it.
    const auto groups = [&] (int end, int stop, auto banded) VAEL_WIDE
    {
        for (; i + 8 <= end && i < stop; i += 8, hash = _mm256_add_epi32 (hash, hashStep))
        {
            auto cr = _mm256_loadu_ps (r + i), cg = _mm256_loadu_ps (g + i), cb = _mm256_loadu_ps (b + i);
            const auto cellsDark = allDark (cr, cg, cb);
            auto nothingToShow = cellsDark;
            if constexpr (withBase)
            {
                auto w = _mm256_mul_ps (_mm256_loadu_ps (baseWeight + i), baseGain);
                if constexpr (second)
                    w = _mm256_add_ps (w, _mm256_mul_ps (_mm256_loadu_ps (secondWeight + i), secondGain));
                cr = _mm256_add_ps (cr, _mm256_mul_ps (w, baseRed));
                cg = _mm256_add_ps (cg, _mm256_mul_ps (w, baseGreen));
                cb = _mm256_add_ps (cb, _mm256_mul_ps (w, baseBlue));
                if constexpr (decltype (banded)::value)
                {
                    const auto angles = _mm256_cvtepu16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (baseAngle + i)));
                    const auto e = _mm256_mul_ps (_mm256_loadu_ps (baseBand + i), _mm256_i32gather_ps (baseTable, angles, 4));
                    cr = _mm256_add_ps (cr, _mm256_mul_ps (e, bandRed));
                    cg = _mm256_add_ps (cg, _mm256_mul_ps (e, bandGreen));
                    cb = _mm256_add_ps (cb, _mm256_mul_ps (e, bandBlue));
                }
                nothingToShow = allDark (cr, cg, cb);
            }
            if (nothingToShow)
            {
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_setzero_si256());
                continue;
            }
            const auto tr = toneMap (cr), tg = toneMap (cg), tb = toneMap (cb);
            const auto brightest = _mm256_max_ps (tr, _mm256_max_ps (tg, tb));
            const auto q = _mm256_min_ps (
                _mm256_sub_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (hash, 24)), ditherScale), ditherOffset), ditherTop);
            // The packs work within each half, which keeps cells 0-3 in the low half and 4-7 in the high one.
            const auto bytes = _mm256_packus_epi16 (_mm256_packs_epi32 (level (tb, q), level (tr, q)),
                                                    _mm256_packs_epi32 (level (tg, q), level (brightest, q)));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_shuffle_epi8 (bytes, interleave));
            brightestOfAll = _mm256_max_ps (brightest, brightestOfAll);
            if (withBase && cellsDark)
                continue;
            fade (r + i, cr);
            fade (g + i, cg);
            fade (b + i, cb);
        }
    };
    if constexpr (band)
    {
        // The band is 0 before bandFrom and from bandTo on: the groups wholly outside skip it.
        groups (std::min (count, bandFrom), count, std::false_type {});
        groups (count, bandTo, std::true_type {});
    }
    groups (count, count, std::false_type {});
    const auto lit = _mm256_movemask_ps (_mm256_cmp_ps (brightestOfAll, zero, _CMP_GT_OS)) != 0;
    if (i >= count)
        return lit;

    const GlowGrid::BaseLight* rest = nullptr;
    GlowGrid::BaseLight restBase;
    if constexpr (withBase)
    {
        restBase = *base;
        restBase.weight += i;
        if constexpr (second)
            restBase.secondWeight += i;
        if constexpr (band)
        {
            restBase.band += i;
            restBase.angle += i;
        }
        rest = &restBase;
    }
    const auto restLit = resolveRun<fading, withBase> (r + i, g + i, b + i, out + i, count - i, room - i,
                                                       firstHash + (uint32_t) i * kHashColumn, keep, rest);
    return restLit || lit;
}

#endif

// GlowGrid::blendCoarseRows four coarse columns at a time from column i on, the last group through to.
inline void blendCoarseRowsNarrow (const float* nearRow, const float* farRow, float* blended, int i, int to) noexcept
{
    const auto near = _mm_set1_ps (0.75f), far = _mm_set1_ps (0.25f);
    for (; i <= to; i += 4)
        _mm_storeu_ps (blended + i, _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (nearRow + i), near),
                                                _mm_mul_ps (_mm_loadu_ps (farRow + i), far)));
}

// GlowGrid::stretchCells eight cells at a time from an even cell x while the group ends by limit (the cells
// of a group outside the light get 0); returns the cell its loop goes on from. coarse: the blended rows, at
// the coarse column of cell 0.
inline int stretchCellsNarrow (const float* coarse, int coarseStride, float* const* out, const float* weights, int x0, int x,
                               int last, int limit) noexcept
{
    const auto near = _mm_set1_ps (0.75f), far = _mm_set1_ps (0.25f), one = _mm_set1_ps (1.0f);
    for (; x + 8 <= limit && x <= last; x += 8)
    {
        const auto i = x / 2;
        const auto local = (size_t) (x - x0);
        const auto m0 = weights != nullptr ? _mm_loadu_ps (weights + local) : one;
        const auto m1 = weights != nullptr ? _mm_loadu_ps (weights + local + 4) : one;
        for (int channel = 0; channel < 3; ++channel)
        {
            const auto* v = coarse + channel * coarseStride + i;
            const auto centre = _mm_mul_ps (_mm_loadu_ps (v), near);
            const auto even = _mm_add_ps (centre, _mm_mul_ps (_mm_loadu_ps (v - 1), far));
            const auto odd = _mm_add_ps (centre, _mm_mul_ps (_mm_loadu_ps (v + 1), far));
            auto lo = _mm_unpacklo_ps (even, odd), hi = _mm_unpackhi_ps (even, odd);
            if (weights != nullptr)
            {
                lo = _mm_mul_ps (lo, m0);
                hi = _mm_mul_ps (hi, m1);
            }
            auto* cells = out[channel] + local;
            _mm_storeu_ps (cells, _mm_add_ps (_mm_loadu_ps (cells), lo));
            _mm_storeu_ps (cells + 4, _mm_add_ps (_mm_loadu_ps (cells + 4), hi));
        }
    }
    return x;
}

#if VAEL_WIDE_VECTORS
// blendCoarseRowsNarrow eight coarse columns at a time, over the same columns as its groups of four;
// returns the column its groups of four go on from.
VAEL_WIDE int blendCoarseRowsWide (const float* nearRow, const float* farRow, float* blended, int from, int to) noexcept
{
    const auto near = _mm256_set1_ps (0.75f), far = _mm256_set1_ps (0.25f);
    auto i = from;
    for (; i + 4 <= to; i += 8)
        _mm256_storeu_ps (blended + i, _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (nearRow + i), near),
                                                      _mm256_mul_ps (_mm256_loadu_ps (farRow + i), far)));
    return i;
}

// stretchCellsNarrow sixteen cells at a time, where it would take two groups of eight, the same
// way per cell; returns the cell its loop goes on from. coarse: the blended rows, at the coarse column of cell 0.
VAEL_WIDE int stretchCellsWide (const float* coarse, int coarseStride, float* const* out, const float* weights, int x0, int x,
                                int last, int limit) noexcept
{
    const auto near = _mm256_set1_ps (0.75f), far = _mm256_set1_ps (0.25f), one = _mm256_set1_ps (1.0f);
    for (; x + 16 <= limit && x + 8 <= last; x += 16)
    {
        const auto i = x / 2;
        const auto local = (size_t) (x - x0);
        const auto m0 = weights != nullptr ? _mm256_loadu_ps (weights + local) : one;
        const auto m1 = weights != nullptr ? _mm256_loadu_ps (weights + local + 8) : one;
        for (int channel = 0; channel < 3; ++channel)
        {
            const auto* v = coarse + channel * coarseStride + i;
            const auto centre = _mm256_mul_ps (_mm256_loadu_ps (v), near);
            const auto even = _mm256_add_ps (centre, _mm256_mul_ps (_mm256_loadu_ps (v - 1), far));
            const auto odd = _mm256_add_ps (centre, _mm256_mul_ps (_mm256_loadu_ps (v + 1), far));
            // The pairs interleave within each half: the halves are put back in order.
            const auto lo = _mm256_unpacklo_ps (even, odd), hi = _mm256_unpackhi_ps (even, odd);
            auto firstEight = _mm256_permute2f128_ps (lo, hi, 0x20), nextEight = _mm256_permute2f128_ps (lo, hi, 0x31);
            if (weights != nullptr)
            {
                firstEight = _mm256_mul_ps (firstEight, m0);
                nextEight = _mm256_mul_ps (nextEight, m1);
            }
            auto* cells = out[channel] + local;
            _mm256_storeu_ps (cells, _mm256_add_ps (_mm256_loadu_ps (cells), firstEight));
            _mm256_storeu_ps (cells + 8, _mm256_add_ps (_mm256_loadu_ps (cells + 8), nextEight));
        }
    }
    return x;
}
#endif

} // namespace
} // namespace VaelUI
