// The compositor's pixel loops: premultiplied blends, lit-run searches, stores and resampling, each in
// plain, 128-bit and 256-bit forms with the same integer steps. Included by HeroCompositor.cpp alone,
// whose members call them, so that they are inlined there as before.
#pragma once

#include "HeroCompositor.h"
#include "WideVectors.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif
#if VAEL_WIDE_VECTORS
 #include <immintrin.h>
#endif

namespace VaelUI
{
namespace
{
// A premultiplied pixel spread into four 16-bit lanes, so that weighted sums of two never overflow.
// v is never 0 here.
inline int countTrailingZeros (uint64_t v) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll (v);
#else
    int n = 0;
    for (; (v & 1u) == 0; v >>= 1)
        ++n;
    return n;
#endif
}

inline uint64_t spread (uint32_t p) noexcept
{
    return (uint64_t) (p & 0xffu) | ((uint64_t) (p & 0xff00u) << 8) | ((uint64_t) (p & 0xff0000u) << 16)
           | ((uint64_t) (p & 0xff000000u) << 24);
}

// Vertical step of the bilinear sample, each lane's two products truncated to 8 fractional bits before
// they are summed and rounded, as the four-pixel steps do it.
inline uint32_t blendRows (uint64_t a, uint64_t b, uint32_t weight) noexcept
{
    const uint32_t weightA = juce::jmin (65535u, (256u - weight) << 8), weightB = weight << 8;
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto x = (uint32_t) (a >> (16 * lane)) & 0xffffu, y = (uint32_t) (b >> (16 * lane)) & 0xffffu;
        out |= ((((x * weightA) >> 16) + ((y * weightB) >> 16) + 128u) >> 8) << (8 * lane);
    }
    return out;
}

// Premultiplied source over destination, exactly as the framework's pixel blend.
inline void blendOver (uint32_t& destination, uint32_t source) noexcept
{
    if (source == 0)
        return;
    const uint32_t alpha = 0x100u - (source >> 24);
    uint32_t rb = (source & 0x00ff00ffu) + ((((destination & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu);
    uint32_t ag = ((source >> 8) & 0x00ff00ffu) + (((((destination >> 8) & 0x00ff00ffu) * alpha) >> 8) & 0x00ff00ffu);
    rb = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    ag = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
    destination = rb | (ag << 8);
}
#if defined(__SSE2__) || defined(_M_X64)
 #define VAEL_COMPOSITOR_SSE2 1
// Four premultiplied pixels over four, with the same integer steps as blendOver: each destination
// channel scaled by 256 - source alpha and shifted, then a saturating add of the source.
inline __m128i blendOver4 (__m128i destination, __m128i source) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i inverse = _mm_sub_epi32 (_mm_set1_epi32 (256), _mm_srli_epi32 (source, 24));
    // Each pixel's weight over its four 16-bit lanes.
    const __m128i weights = _mm_or_si128 (inverse, _mm_slli_epi32 (inverse, 16));
    // Each destination byte in the top of a 16-bit lane: the high half of its product is (byte x weight) >> 8.
    const __m128i lo = _mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, destination), _mm_unpacklo_epi32 (weights, weights));
    const __m128i hi = _mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, destination), _mm_unpackhi_epi32 (weights, weights));
    return _mm_adds_epu8 (_mm_packus_epi16 (lo, hi), source);
}

// The same for a source of two pixels in each of two registers, a channel in each 16-bit lane.
inline __m128i blendOver4 (__m128i destination, __m128i sourceLo, __m128i sourceHi) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16 (256);
    const __m128i weightsLo = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceLo, 0xff), 0xff));
    const __m128i weightsHi = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceHi, 0xff), 0xff));
    const __m128i lo = _mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, destination), weightsLo);
    const __m128i hi = _mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, destination), weightsHi);
    return _mm_packus_epi16 (_mm_add_epi16 (lo, sourceLo), _mm_add_epi16 (hi, sourceHi));
}

inline bool allZero (__m128i v) noexcept
{
    return _mm_movemask_epi8 (_mm_cmpeq_epi8 (v, _mm_setzero_si128())) == 0xffff;
}

// Sixteen bytes of the frame under a lit run: colour + (byte x weight) / 256, as the framework's blend.
inline __m128i litBytes16 (const uint8_t* out, const uint8_t* colour, const uint16_t* weight) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (out));
    const __m128i wLo = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (weight));
    const __m128i wHi = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (weight + 8));
    const __m128i lo = _mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, v), wLo);
    const __m128i hi = _mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, v), wHi);
    const __m128i add = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colour));
    return _mm_adds_epu8 (_mm_packus_epi16 (lo, hi), add);
}
#endif

#if VAEL_WIDE_VECTORS
// The 256-bit forms of the loops below: eight pixels a step where the narrow ones take four, with the
// same integer steps for every pixel, so that both give the same bytes. Each stops where fewer than a
// whole step are left and returns there; the narrow loop finishes the run.

VAEL_WIDE inline bool allZero8 (__m256i v) noexcept
{
    return _mm256_testz_si256 (v, v) != 0;
}

// Eight premultiplied pixels over eight, as blendOver4 in each 128-bit half.
VAEL_WIDE inline __m256i blendOver8 (__m256i destination, __m256i source) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16 (256);
    // Each pixel's alpha into its four 16-bit lanes, for the low two and the high two pixels of a half.
    const __m256i alphaLo = _mm256_setr_epi8 (3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                              3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphaHi = _mm256_setr_epi8 (11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                                              -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i lo = _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (zero, destination),
                                           _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (source, alphaLo)));
    const __m256i hi = _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (zero, destination),
                                           _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (source, alphaHi)));
    return _mm256_adds_epu8 (_mm256_packus_epi16 (lo, hi), source);
}

// The same for a source of two pixels in each 128-bit half of two registers, a channel in each 16-bit
// lane: the destination's low two pixels of each half meet sourceLo, its high two sourceHi.
VAEL_WIDE inline __m256i blendOver8 (__m256i destination, __m256i sourceLo, __m256i sourceHi) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16 (256);
    const __m256i alpha = _mm256_setr_epi8 (6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6, 7,
                                            14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i lo = _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (zero, destination),
                                           _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (sourceLo, alpha)));
    const __m256i hi = _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (zero, destination),
                                           _mm256_sub_epi16 (full, _mm256_shuffle_epi8 (sourceHi, alpha)));
    return _mm256_packus_epi16 (_mm256_add_epi16 (lo, sourceLo), _mm256_add_epi16 (hi, sourceHi));
}

VAEL_WIDE int firstLitWide (const uint32_t* row, int i, int to) noexcept
{
    for (; i + 8 <= to; i += 8)
        if (! allZero8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (row + i))))
            break;
    return i;
}

VAEL_WIDE int lastLitWide (const uint32_t* row, int from, int i) noexcept
{
    for (; i - 8 >= from; i -= 8)
        if (! allZero8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (row + i - 8))))
            break;
    return i;
}

// A run of eight or more whole: its last eight are blended first, from the pixels as they were, and
// stored last, over whatever the steps before wrote where they meet them. Each pixel's blend depends on
// that pixel alone, so where the steps overlap they agree.
VAEL_WIDE int blendRunWide (uint32_t* destination, const uint32_t* source, int count) noexcept
{
    if (count < 8)
        return 0;
    const int last = count - 8;
    const __m256i lastSource = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + last));
    auto* lastAt = reinterpret_cast<__m256i*> (destination + last);
    const __m256i lastBlend = blendOver8 (_mm256_loadu_si256 (lastAt), lastSource);
    for (int i = 0; i < last; i += 8)
    {
        const __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + i));
        if (allZero8 (s))
            continue;
        auto* d = reinterpret_cast<__m256i*> (destination + i);
        _mm256_storeu_si256 (d, blendOver8 (_mm256_loadu_si256 (d), s));
    }
    if (! allZero8 (lastSource))
        _mm256_storeu_si256 (lastAt, lastBlend);
    return count;
}

// Eight pixels to 24 bytes: each half's four packed into its low twelve bytes, the upper twelve moved
// down beside the lower; the 32-byte store runs eight bytes past, which the next store (or the narrow
// loop) writes over.
VAEL_WIDE inline void storeEight (const uint32_t* in, uint8_t* out) noexcept
{
    const __m256i pack = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                           12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32 (0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i p = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out), _mm256_permutevar8x32_epi32 (_mm256_shuffle_epi8 (p, pack), join));
}

VAEL_WIDE int storeRowWide (const uint32_t* in, uint8_t* out, int count) noexcept
{
    int i = 0;
    for (; i + 19 <= count; i += 16, out += 48)
    {
        storeEight (in + i, out);
        storeEight (in + i + 8, out + 24);
    }
    if (i + 11 <= count)
    {
        storeEight (in + i, out);
        i += 8;
    }
    return i;
}

// The source pixels row[k - 1] spread into spreadRow[k], eight at a time.
VAEL_WIDE int spreadSourceRowWide (const uint32_t* row, uint64_t* spreadRow, int k, int interiorEnd) noexcept
{
    for (; k + 8 <= interiorEnd + 1; k += 8)
    {
        const auto* p = reinterpret_cast<const __m128i*> (row + k - 1);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (spreadRow + k), _mm256_cvtepu8_epi16 (_mm_loadu_si128 (p)));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (spreadRow + k + 4), _mm256_cvtepu8_epi16 (_mm_loadu_si128 (p + 1)));
    }
    return k;
}

// The two neighbours of the samples at and at + 1, one sample in each 128-bit half.
VAEL_WIDE inline __m256i neighbourPairs (const uint64_t* spreadRow, const int32_t* spreadColumns, int at) noexcept
{
    return _mm256_inserti128_si256 (
        _mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (spreadRow + spreadColumns[at]))),
        _mm_loadu_si128 (reinterpret_cast<const __m128i*> (spreadRow + spreadColumns[at + 1])), 1);
}

// Four samples: the two neighbours of two samples in each register, their weighted halves summed, and
// the sums put back in order.
VAEL_WIDE inline void samplePairs4 (const uint64_t* spreadRow, const int32_t* spreadColumns, const uint64_t* pairWeights,
                                    uint64_t* out, int i) noexcept
{
    const __m256i m01 = _mm256_mullo_epi16 (neighbourPairs (spreadRow, spreadColumns, i),
                                            _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairWeights + 2 * i)));
    const __m256i m23 = _mm256_mullo_epi16 (neighbourPairs (spreadRow, spreadColumns, i + 2),
                                            _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairWeights + 2 * i + 4)));
    const __m256i sums = _mm256_add_epi16 (_mm256_unpacklo_epi64 (m01, m23), _mm256_unpackhi_epi64 (m01, m23));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_permute4x64_epi64 (sums, 0xd8));
}

// Four samples a step; a run of four or more ends with a step over its last four, which may sample
// again some that the step before it did, to the same values.
VAEL_WIDE int samplePairsWide (const uint64_t* spreadRow, const int32_t* spreadColumns, const uint64_t* pairWeights,
                               uint64_t* out, int i, int to) noexcept
{
    if (to - i < 4)
        return i;
    const int last = to - 4;
    for (; i + 4 < last; i += 8)
    {
        samplePairs4 (spreadRow, spreadColumns, pairWeights, out, i);
        samplePairs4 (spreadRow, spreadColumns, pairWeights, out, i + 4);
    }
    if (i < last)
        samplePairs4 (spreadRow, spreadColumns, pairWeights, out, i);
    samplePairs4 (spreadRow, spreadColumns, pairWeights, out, last);
    return to;
}

VAEL_WIDE inline bool darkSamples8 (const uint64_t* a, const uint64_t* b) noexcept
{
    const auto* va = reinterpret_cast<const __m256i*> (a);
    const auto* vb = reinterpret_cast<const __m256i*> (b);
    return allZero8 (_mm256_or_si256 (_mm256_or_si256 (_mm256_loadu_si256 (va), _mm256_loadu_si256 (va + 1)),
                                      _mm256_or_si256 (_mm256_loadu_si256 (vb), _mm256_loadu_si256 (vb + 1))));
}

// Eight pixels of the layer sampled between rows a and b, over the eight pixels under them.
VAEL_WIDE inline __m256i bilinearOver8 (const uint32_t* under, const uint64_t* a, const uint64_t* b, __m256i weightA,
                                        __m256i weightB) noexcept
{
    const __m256i rounding = _mm256_set1_epi16 (128);
    const auto* va = reinterpret_cast<const __m256i*> (a);
    const auto* vb = reinterpret_cast<const __m256i*> (b);
    const __m256i v0 = _mm256_srli_epi16 (_mm256_adds_epu16 (_mm256_adds_epu16 (_mm256_mulhi_epu16 (_mm256_loadu_si256 (va), weightA),
                                                                                _mm256_mulhi_epu16 (_mm256_loadu_si256 (vb), weightB)),
                                                             rounding),
                                          8);
    const __m256i v1 = _mm256_srli_epi16 (_mm256_adds_epu16 (_mm256_adds_epu16 (_mm256_mulhi_epu16 (_mm256_loadu_si256 (va + 1), weightA),
                                                                                _mm256_mulhi_epu16 (_mm256_loadu_si256 (vb + 1), weightB)),
                                                             rounding),
                                          8);
    // v0 holds pixels 0-3, v1 pixels 4-7: the pixels under are reordered in pairs to meet them, and the
    // blend put back in order.
    const __m256i d = _mm256_permute4x64_epi64 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (under)), 0xd8);
    return _mm256_permute4x64_epi64 (blendOver8 (d, v0, v1), 0xd8);
}

// A run of eight or more whole, its last eight blended first and stored last, as in blendRunWide.
// For each window code, the 32-bit lanes of a four-pixel window that hold each of four samples' left
// neighbours (the right ones lie one pixel on).
struct WindowLanes
{
    alignas (32) int32_t lanes[64][8];
};

constexpr WindowLanes makeWindowLanes()
{
    WindowLanes table {};
    for (int code = 0; code < 64; ++code)
        for (int k = 0; k < 4; ++k)
        {
            const int at = k == 0 ? 0 : (code >> (2 * (k - 1))) & 3;
            table.lanes[code][2 * k] = 2 * at;
            table.lanes[code][2 * k + 1] = 2 * at + 1;
        }
    return table;
}

constexpr WindowLanes windowLanes = makeWindowLanes();

// Four samples whose neighbours all lie in the four spread pixels from their first one's left
// neighbour on: both neighbours picked out of one window, loaded from the spread row or, for a window
// inside the source row, spread from it straight.
template <bool fromRow>
VAEL_WIDE inline void sampleWindow4 (const void* source, const int32_t* spreadColumns, const uint8_t* codes,
                                     const uint64_t* leftWeights, const uint64_t* rightWeights, uint64_t* out, int i) noexcept
{
    const __m256i window =
        fromRow ? _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (static_cast<const uint32_t*> (source)
                                                                                           + spreadColumns[i] - 1)))
                : _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (static_cast<const uint64_t*> (source) + spreadColumns[i]));
    const __m256i left = _mm256_load_si256 (reinterpret_cast<const __m256i*> (windowLanes.lanes[codes[i]]));
    const __m256i right = _mm256_add_epi32 (left, _mm256_set1_epi32 (2));
    const __m256i l = _mm256_mullo_epi16 (_mm256_permutevar8x32_epi32 (window, left),
                                          _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (leftWeights + i)));
    const __m256i r = _mm256_mullo_epi16 (_mm256_permutevar8x32_epi32 (window, right),
                                          _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rightWeights + i)));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_add_epi16 (l, r));
}

// As samplePairsWide, for a layer whose samples all fit their windows: from the spread row, or from
// the source row when every window of the run lies inside it.
template <bool fromRow>
VAEL_WIDE int sampleWindowsWide (const void* source, const int32_t* spreadColumns, const uint8_t* codes,
                                 const uint64_t* leftWeights, const uint64_t* rightWeights, uint64_t* out, int i, int to) noexcept
{
    if (to - i < 4)
        return i;
    const int last = to - 4;
    for (; i + 4 < last; i += 8)
    {
        sampleWindow4<fromRow> (source, spreadColumns, codes, leftWeights, rightWeights, out, i);
        sampleWindow4<fromRow> (source, spreadColumns, codes, leftWeights, rightWeights, out, i + 4);
    }
    if (i < last)
        sampleWindow4<fromRow> (source, spreadColumns, codes, leftWeights, rightWeights, out, i);
    sampleWindow4<fromRow> (source, spreadColumns, codes, leftWeights, rightWeights, out, last);
    return to;
}

template <bool skipDark>
VAEL_WIDE int blendBilinearWide (uint32_t* target, const uint32_t* under, const uint64_t* a, const uint64_t* b, int i,
                                 int to, uint32_t weight) noexcept
{
    if (to - i < 8)
        return i;
    const __m256i weightA = _mm256_set1_epi16 ((short) (uint16_t) juce::jmin (65535u, (256u - weight) << 8));
    const __m256i weightB = _mm256_set1_epi16 ((short) (uint16_t) (weight << 8));
    const int last = to - 8;
    // A dark group blends to what was there; looking for one pays only where many are.
    const bool lastDark = skipDark && darkSamples8 (a + last, b + last);
    const __m256i lastBlend = lastDark ? _mm256_setzero_si256() : bilinearOver8 (under + last, a + last, b + last, weightA, weightB);
    // Two steps a turn.
    for (; i + 8 < last; i += 16)
        for (int k = i; k < i + 16; k += 8)
            if (! (skipDark && darkSamples8 (a + k, b + k)))
                _mm256_storeu_si256 (reinterpret_cast<__m256i*> (target + k), bilinearOver8 (under + k, a + k, b + k, weightA, weightB));
    if (i < last && ! (skipDark && darkSamples8 (a + i, b + i)))
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (target + i), bilinearOver8 (under + i, a + i, b + i, weightA, weightB));
    if (! lastDark)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (target + last), lastBlend);
    return to;
}

// Bytes of the frame under a lit run: colour + (byte x weight) / 256, 32 a step. The bytes are reordered
// in quarters so that each 16-bit half meets its weights in order, and put back. A run of 16 bytes or
// more is done whole, its last 16 or 32 first and stored last, as in blendRunWide.
VAEL_WIDE inline __m256i litBytes32 (const uint8_t* out, const uint8_t* colour, const uint16_t* weight) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v = _mm256_permute4x64_epi64 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (out)), 0xd8);
    const __m256i lo = _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (zero, v), _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (weight)));
    const __m256i hi = _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (zero, v),
                                           _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (weight + 16)));
    const __m256i add = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (colour));
    return _mm256_adds_epu8 (_mm256_permute4x64_epi64 (_mm256_packus_epi16 (lo, hi), 0xd8), add);
}

VAEL_WIDE int blendLitBytesWide (uint8_t* out, const uint8_t* colour, const uint16_t* weight, int bytes) noexcept
{
    if (bytes < 16)
        return 0;
    if (bytes < 32)
    {
        const int last = bytes - 16;
        const __m128i lastBlend = litBytes16 (out + last, colour + last, weight + last);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), litBytes16 (out, colour, weight));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + last), lastBlend);
        return bytes;
    }
    const int last = bytes - 32;
    const __m256i lastBlend = litBytes32 (out + last, colour + last, weight + last);
    for (int i = 0; i < last; i += 32)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), litBytes32 (out + i, colour + i, weight + i));
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + last), lastBlend);
    return bytes;
}

// Every byte scaled alike and the colour added, 96 bytes (a whole number of pixels) a step.
VAEL_WIDE int veilRowWide (uint8_t* p, int bytes, const uint8_t* pattern, uint32_t inverse) noexcept
{
    const __m256i scale = _mm256_set1_epi16 ((short) inverse);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 96 <= bytes; i += 96)
        for (int k = 0; k < 3; ++k)
        {
            auto* at = reinterpret_cast<__m256i*> (p + i + 32 * k);
            const __m256i v = _mm256_loadu_si256 (at);
            const __m256i lo = _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (zero, v), scale);
            const __m256i hi = _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (zero, v), scale);
            const __m256i add = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pattern + 32 * k));
            _mm256_storeu_si256 (at, _mm256_adds_epu8 (_mm256_packus_epi16 (lo, hi), add));
        }
    return i;
}

VAEL_WIDE int copyWithOpacityWide (const uint8_t* from, uint8_t* to, int count, int opacity) noexcept
{
    const __m256i scaleBy = _mm256_set1_epi16 ((short) opacity);
    const __m256i half = _mm256_set1_epi16 (128);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        const __m256i v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from + i));
        const __m256i lo = _mm256_srli_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (v, zero), scaleBy), half), 8);
        const __m256i hi = _mm256_srli_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (v, zero), scaleBy), half), 8);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (to + i), _mm256_packus_epi16 (lo, hi));
    }
    return i;
}

// A base row's runs of one colour, eight pixels a store, past each run's end into what the next run
// (or the row's slack) takes. Most runs are short: their first sixteen pixels are stored without a test.
VAEL_WIDE void decodeRunsWide (const int32_t* ends, const uint32_t* colours, int first, int last, uint32_t* out) noexcept
{
    int x = 0;
    for (int r = first; r < last; ++r)
    {
        const int end = ends[r];
        const __m256i colour = _mm256_set1_epi32 ((int) colours[r]);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), colour);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x + 8), colour);
        for (x += 16; x < end; x += 8)
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), colour);
        x = end;
    }
}
#endif

// The first pixel of a run that is not transparent (to when there is none).
inline int firstLit (const uint32_t* row, int from, int to, bool wide) noexcept
{
    int i = from;
#if VAEL_WIDE_VECTORS
    if (wide)
        i = firstLitWide (row, i, to);
#endif
#if VAEL_COMPOSITOR_SSE2
    for (; i + 4 <= to; i += 4)
        if (! allZero (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + i))))
            break;
#endif
    for (; i < to && row[i] == 0; ++i) {}
    return i;
}

// The last pixel of a run that is not transparent, for a run that holds one.
inline int lastLit (const uint32_t* row, int from, int to, bool wide) noexcept
{
    int i = to;
#if VAEL_WIDE_VECTORS
    if (wide)
        i = lastLitWide (row, from, i);
#endif
#if VAEL_COMPOSITOR_SSE2
    for (; i - 4 >= from; i -= 4)
        if (! allZero (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + i - 4))))
            break;
#endif
    for (; i > from && row[i - 1] == 0; --i) {}
    return i - 1;
}

// Blends a run of source pixels over a run of destination pixels, skipping transparent ones.
inline void blendRun (uint32_t* destination, const uint32_t* source, int count, bool wide) noexcept
{
    int i = 0;
#if VAEL_WIDE_VECTORS
    if (wide)
        i = blendRunWide (destination, source, count);
#endif
#if VAEL_COMPOSITOR_SSE2
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        if (allZero (s))
            continue;
        auto* d = reinterpret_cast<__m128i*> (destination + i);
        _mm_storeu_si128 (d, blendOver4 (_mm_loadu_si128 (d), s));
    }
#endif
    for (; i < count; ++i)
        blendOver (destination[i], source[i]);
}
// Nearest samples of a source row over a run of destination pixels, four at a time.
inline void blendNearestRun (uint32_t* target, const uint32_t* row, const int32_t* columns, int from, int to) noexcept
{
    int i = from;
#if VAEL_COMPOSITOR_SSE2
    for (; i + 4 <= to; i += 4)
    {
        const uint32_t p0 = row[columns[i]], p1 = row[columns[i + 1]], p2 = row[columns[i + 2]], p3 = row[columns[i + 3]];
        if ((p0 | p1 | p2 | p3) == 0)
            continue;
        auto* d = reinterpret_cast<__m128i*> (target + i);
        _mm_storeu_si128 (d, blendOver4 (_mm_loadu_si128 (d), _mm_set_epi32 ((int) p3, (int) p2, (int) p1, (int) p0)));
    }
#endif
    for (; i < to; ++i)
        blendOver (target[i], row[columns[i]]);
}

// A composed row into the frame: three bytes a pixel, blue first, as the framework lays out pixels
// without alpha.
inline void storeRow (const uint32_t* in, uint8_t* out, int count, bool wide = false) noexcept
{
    int i = 0;
#if VAEL_WIDE_VECTORS
    if (wide)
    {
        i = storeRowWide (in, out, count);
        out += 3 * i;
    }
#endif
#if VAEL_COMPOSITOR_SSE2
    // Two pixels to six bytes in each 64-bit lane, the upper lane's six moved down beside the lower's;
    // each 16-byte store runs four bytes past its twelve, which the next store (or the scalar tail)
    // writes over.
    const __m128i lowThree = _mm_set1_epi64x (0xffffff);
    const __m128i nextThree = _mm_set1_epi64x (0xffffff000000ll);
    const __m128i lowLane = _mm_set_epi64x (0, -1);
    for (; i + 6 <= count; i += 4, out += 12)
    {
        const __m128i p = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
        const __m128i six = _mm_or_si128 (_mm_and_si128 (p, lowThree), _mm_and_si128 (_mm_srli_epi64 (p, 8), nextThree));
        const __m128i packed = _mm_or_si128 (_mm_and_si128 (six, lowLane), _mm_srli_si128 (_mm_andnot_si128 (lowLane, six), 2));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), packed);
    }
#endif
    for (; i + 4 <= count; i += 4, out += 12)
    {
        const uint32_t p0 = in[i], p1 = in[i + 1], p2 = in[i + 2], p3 = in[i + 3];
        const uint32_t words[3] { (p0 & 0xffffffu) | (p1 << 24), ((p1 >> 8) & 0xffffu) | (p2 << 16),
                                  ((p2 >> 16) & 0xffu) | (p3 << 8) };
        std::memcpy (out, words, 12);
    }
    for (; i < count; ++i, out += 3)
    {
        out[0] = (uint8_t) in[i];
        out[1] = (uint8_t) (in[i] >> 8);
        out[2] = (uint8_t) (in[i] >> 16);
    }
}

// Premultiplied pixels over a row of the three-byte frame, as the framework's blend: each channel
// scaled by 256 - alpha and shifted, then a saturating add of the source. Transparent groups of four
// are stepped over.
inline void blendRowOnto (const uint32_t* in, uint8_t* out, int count) noexcept
{
    int x = 0;
#if VAEL_COMPOSITOR_SSE2
    for (; x + 4 <= count; x += 4, out += 12)
    {
        const __m128i source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + x));
        if (allZero (source))
            continue;
        uint32_t words[3];
        std::memcpy (words, out, 12);
        const __m128i destination = _mm_set_epi32 ((int) (words[2] >> 8), (int) ((words[1] >> 16) | ((words[2] & 0xffu) << 16)),
                                                   (int) ((words[0] >> 24) | ((words[1] & 0xffffu) << 8)),
                                                   (int) (words[0] & 0xffffffu));
        uint32_t blended[4];
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (blended), blendOver4 (destination, source));
        storeRow (blended, out, 4);
    }
#endif
    for (; x < count; ++x, out += 3)
    {
        const uint32_t p = in[x];
        if (p == 0)
            continue;
        const uint32_t inverse = 0x100u - (p >> 24);
        for (int c = 0; c < 3; ++c)
            out[c] = (uint8_t) juce::jmin (255u, ((p >> (8 * c)) & 0xffu) + ((out[c] * inverse) >> 8));
    }
}

#if VAEL_COMPOSITOR_SSE2
// The source pixels row[k - 1] spread into spreadRow[k], four at a time while a whole group of four of
// them reaches interiorEnd; returns the k its loop goes on from.
inline int spreadSourceRow (const uint32_t* row, uint64_t* spreadRow, int k, int interiorEnd) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= interiorEnd + 1; k += 4)
    {
        const __m128i p = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + k - 1));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (spreadRow + k), _mm_unpacklo_epi8 (p, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (spreadRow + k + 2), _mm_unpackhi_epi8 (p, zero));
    }
    return k;
}

// Samples i .. to - 1 of a run, two a step: each sample's two neighbours in the spread row weighed by its
// pair of weights and summed.
inline void samplePairs (const uint64_t* spreadRow, const int32_t* spreadColumns, const uint64_t* pairWeights, uint64_t* out,
                         int i, int to) noexcept
{
    for (; i + 2 <= to; i += 2)
    {
        const __m128i p0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (spreadRow + spreadColumns[i]));
        const __m128i p1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (spreadRow + spreadColumns[i + 1]));
        const __m128i m0 = _mm_mullo_epi16 (p0, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairWeights + 2 * i)));
        const __m128i m1 = _mm_mullo_epi16 (p1, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairWeights + 2 * i + 2)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i),
                          _mm_add_epi16 (_mm_unpacklo_epi64 (m0, m1), _mm_unpackhi_epi64 (m0, m1)));
    }
    if (i < to)
    {
        const __m128i m = _mm_mullo_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (spreadRow + spreadColumns[i])),
                                           _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairWeights + 2 * i)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i), _mm_add_epi16 (m, _mm_unpackhi_epi64 (m, m)));
    }
}
#endif

// A base row's runs of one colour, first .. last - 1 of ends and colours, into out.
inline void decodeBaseRuns (const int32_t* ends, const uint32_t* colours, int first, int last, uint32_t* out, bool wide) noexcept
{
#if VAEL_WIDE_VECTORS
    if (wide)
        return decodeRunsWide (ends, colours, first, last, out);
#else
    juce::ignoreUnused (wide);
#endif
    int x = 0;
    for (int r = first; r < last; ++r)
    {
        const int end = ends[r];
#if VAEL_COMPOSITOR_SSE2
        // Four at a time, past the run's end into what the next run (or the row's slack) takes.
        const __m128i colour = _mm_set1_epi32 ((int) colours[r]);
        for (; x < end; x += 4)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), colour);
        x = end;
#else
        for (; x < end; ++x)
            out[x] = colours[r];
#endif
    }
}

// The layer sampled between rows a and b (weight of b out of 256) over the pixels under it (under may
// be target itself), into target, from .. to - 1.
template <bool skipDark>
void blendBilinearRun (uint32_t* target, const uint32_t* under, const uint64_t* a, const uint64_t* b, int from, int to,
                       uint32_t weight, bool wide) noexcept
{
    int i = from;
#if VAEL_WIDE_VECTORS
    if (wide)
        i = blendBilinearWide<skipDark> (target, under, a, b, i, to, weight);
#else
    juce::ignoreUnused (wide);
#endif
#if VAEL_COMPOSITOR_SSE2
    // (a (256 - w) + b w) / 256 per 16-bit lane, then back to bytes with rounding.
    const __m128i weightA = _mm_set1_epi16 ((short) (uint16_t) juce::jmin (65535u, (256u - weight) << 8));
    const __m128i weightB = _mm_set1_epi16 ((short) (uint16_t) (weight << 8));
    const __m128i rounding = _mm_set1_epi16 (128);
    for (; i + 4 <= to; i += 4)
    {
        const __m128i a0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + i));
        const __m128i a1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (a + i + 2));
        const __m128i b0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + i));
        const __m128i b1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b + i + 2));
        // A dark group blends to what was there; looking for one pays only where many are.
        if (skipDark && allZero (_mm_or_si128 (_mm_or_si128 (a0, a1), _mm_or_si128 (b0, b1))))
            continue;
        const __m128i v0 = _mm_srli_epi16 (
            _mm_adds_epu16 (_mm_adds_epu16 (_mm_mulhi_epu16 (a0, weightA), _mm_mulhi_epu16 (b0, weightB)), rounding), 8);
        const __m128i v1 = _mm_srli_epi16 (
            _mm_adds_epu16 (_mm_adds_epu16 (_mm_mulhi_epu16 (a1, weightA), _mm_mulhi_epu16 (b1, weightB)), rounding), 8);
        const __m128i d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (under + i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (target + i), blendOver4 (d, v0, v1));
    }
#endif
    for (; i < to; ++i)
    {
        auto pixel = under[i];
        if ((a[i] | b[i]) != 0)
            blendOver (pixel, blendRows (a[i], b[i], weight));
        target[i] = pixel;
    }
}

// Bytes of the frame under a lit run: colour + (byte x weight) / 256, as the framework's blend.
inline void blendLitBytes (uint8_t* out, const uint8_t* colour, const uint16_t* weight, int bytes, bool wide) noexcept
{
    int i = 0;
#if VAEL_WIDE_VECTORS
    if (wide)
        i = blendLitBytesWide (out, colour, weight, bytes);
#else
    juce::ignoreUnused (wide);
#endif
#if VAEL_COMPOSITOR_SSE2
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), litBytes16 (out + i, colour + i, weight + i));
#endif
    for (; i < bytes; ++i)
        out[i] = (uint8_t) juce::jmin (255u, colour[i] + ((out[i] * (uint32_t) weight[i]) >> 8));
}

// Every byte of the frame's area scaled by inverse / 256 and its channel of add added (saturating), bytes
// to a row.
inline void veilArea (const juce::Image::BitmapData& pixels, juce::Rectangle<int> area, int bytes, const uint8_t* add,
                      uint32_t inverse) noexcept
{
#if VAEL_WIDE_VECTORS
    const bool wideRows = useWideVectors();
    uint8_t widePattern[96];
    for (int i = 0; i < 96; ++i)
        widePattern[i] = add[i % 3];
#endif
#if VAEL_COMPOSITOR_SSE2
    // Every channel is scaled alike; only the added colour follows the three-byte pixels, so 48 bytes
    // (three registers) hold a whole number of pixels.
    alignas (16) uint8_t pattern[48];
    for (int i = 0; i < 48; ++i)
        pattern[i] = add[i % 3];
    const __m128i adds[3] { _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern)),
                            _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 16)),
                            _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 32)) };
    const __m128i scale = _mm_set1_epi16 ((short) inverse);
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* p = pixels.getPixelPointer (area.getX(), y);
        int i = 0;
#if VAEL_WIDE_VECTORS
        if (wideRows)
            i = veilRowWide (p, bytes, widePattern, inverse);
#endif
#if VAEL_COMPOSITOR_SSE2
        for (; i + 48 <= bytes; i += 48)
            for (int k = 0; k < 3; ++k)
            {
                auto* at = reinterpret_cast<__m128i*> (p + i + 16 * k);
                const __m128i v = _mm_loadu_si128 (at);
                // Each byte in the top of a 16-bit lane: the high half of its product is (byte x scale) >> 8.
                const __m128i lo = _mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, v), scale);
                const __m128i hi = _mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, v), scale);
                _mm_storeu_si128 (at, _mm_adds_epu8 (_mm_packus_epi16 (lo, hi), adds[k]));
            }
#endif
        for (; i < bytes; ++i)
            p[i] = (uint8_t) juce::jmin (255u, add[i % 3] + ((p[i] * inverse) >> 8));
    }
}

// Each byte of the area from in to out times opacity / 256, rounded; count bytes to a row.
inline void copyAreaWithOpacity (const juce::Image::BitmapData& in, const juce::Image::BitmapData& out, juce::Rectangle<int> area,
                                 int count, int opacity) noexcept
{
#if VAEL_WIDE_VECTORS
    const bool wideRows = useWideVectors();
#endif
#if VAEL_COMPOSITOR_SSE2
    const __m128i scaleBy = _mm_set1_epi16 ((short) opacity);
    const __m128i half = _mm_set1_epi16 (128);
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* from = in.getPixelPointer (area.getX(), y);
        auto* to = out.getPixelPointer (area.getX(), y);
        int i = 0;
#if VAEL_WIDE_VECTORS
        if (wideRows)
            i = copyWithOpacityWide (from, to, count, opacity);
#endif
#if VAEL_COMPOSITOR_SSE2
        for (; i + 16 <= count; i += 16)
        {
            const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + i));
            const __m128i lo = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (v, zero), scaleBy), half), 8);
            const __m128i hi = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (v, zero), scaleBy), half), 8);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (to + i), _mm_packus_epi16 (lo, hi));
        }
#endif
        for (; i < count; ++i)
            to[i] = (uint8_t) ((from[i] * opacity + 128) >> 8);
    }
}
} // namespace
} // namespace VaelUI
