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

inline uint8_t toByte (float v) noexcept
{
    return (uint8_t) (int) (v + 0.5f);
}
} // namespace

bool GlowGrid::configure (juce::Rectangle<float> newArea, float newScale, int newMaskMode)
{
    if (newArea == area && newScale == scale && newMaskMode == maskMode && image.isValid())
        return false;

    area = newArea;
    scale = newScale;
    maskMode = newMaskMode;
    width = std::max (1, (int) std::ceil (area.getWidth() * scale));
    height = std::max (1, (int) std::ceil (area.getHeight() * scale));
    ++version;

    const auto cells = (size_t) width * (size_t) height;
    light.assign (cells * 3, 0.0f);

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
    shapeRadius = -1.0f;
    shapeVersion = -1;

    spanMin.assign ((size_t) height, kNoSpanMin);
    spanMax.assign ((size_t) height, kNoSpanMax);
    spanMinBefore.assign ((size_t) height, kNoSpanMin);
    spanMaxBefore.assign ((size_t) height, kNoSpanMax);
    drawn = {};
    drawnBefore = {};
    changed = {};
    lit = false;
    return true;
}

void GlowGrid::markSpan (int row, int first, int last) noexcept
{
    auto& lo = spanMin[(size_t) row];
    auto& hi = spanMax[(size_t) row];
    lo = std::min (lo, first);
    hi = std::max (hi, last);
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
    for (int row = cells.getY(); row < cells.getBottom(); ++row)
        markSpan (row, cells.getX(), cells.getRight() - 1);
}

void GlowGrid::splat (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.0005f || radius <= 0.0f || light.empty())
        return;

    const auto h = std::max (radius * scale, kMinimumCells);
    const auto cx = (x - area.getX()) * scale;
    const auto cy = (y - area.getY()) * scale;

    // Cell (column, row) has its centre at (column + 0.5, row + 0.5).
    const auto firstRow = std::max (0, (int) std::ceil (cy - h - 0.5f));
    const auto lastRow = std::min (height - 1, (int) std::floor (cy + h - 0.5f));
    if (firstRow > lastRow)
        return;

    const auto k = intensity / 255.0f;
    const auto kr = colour.r * k, kg = colour.g * k, kb = colour.b * k;
    const auto hh = h * h;
    const auto inverseH = 1.0f / h;

    for (int row = firstRow; row <= lastRow; ++row)
    {
        const auto dy = (float) row + 0.5f - cy;
        const auto rest = hh - dy * dy;
        if (rest <= 0.0f)
            continue;
        const auto halfWidth = std::sqrt (rest);
        const auto first = std::max (0, (int) std::ceil (cx - halfWidth - 0.5f));
        const auto last = std::min (width - 1, (int) std::floor (cx + halfWidth - 0.5f));
        if (first > last)
            continue;

        markSpan (row, first, last);
        auto* cell = light.data() + (size_t) (row * width + first) * 3;
        const auto* weightRow = mask.empty() ? nullptr : mask.data() + (size_t) (row * width);

        for (int column = first; column <= last; ++column, cell += 3)
        {
            const auto dx = (float) column + 0.5f - cx;
            const auto d2 = dx * dx + dy * dy;
            if (d2 >= hh)
                continue;
            const auto fall = 1.0f - std::sqrt (d2) * inverseH;
            const auto weight = fall * fall * (weightRow != nullptr ? weightRow[column] : 1.0f);
            cell[0] += weight * kr;
            cell[1] += weight * kg;
            cell[2] += weight * kb;
        }
    }
}

void GlowGrid::splatWithCore (float x, float y, float radius, GlowColour colour, float intensity) noexcept
{
    if (intensity <= 0.002f)
        return;
    splat (x, y, radius * 0.5f, colour, 0.9f * intensity);
    splat (x, y, std::max (0.12f * radius, 0.8f), GlowColour::white(), intensity);
}

void GlowGrid::resolve() noexcept
{
    if (light.empty())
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

    bool anyLit = false;
    if (! rows.isEmpty())
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto keep = persistence;

        for (int row = rows.y0; row <= rows.y1; ++row)
        {
            const auto first = std::min (spanMin[(size_t) row], spanMinBefore[(size_t) row]);
            const auto last = std::max (spanMax[(size_t) row], spanMaxBefore[(size_t) row]);
            if (first > last)
                continue;

            auto* out = reinterpret_cast<uint32_t*> (pixels.getLinePointer (row)) + first;
            auto* cell = light.data() + (size_t) (row * width + first) * 3;
            const auto rowHash = (uint32_t) row * 1387841383u;

            for (int column = first; column <= last; ++column, cell += 3, ++out)
            {
                const auto r = cell[0], g = cell[1], b = cell[2];
                if (r == 0.0f && g == 0.0f && b == 0.0f)
                {
                    *out = 0;
                    continue;
                }
                anyLit = true;

                // A fixed per-cell dither against banding in the dark gradients.
                const auto hash = ((uint32_t) column * 500282233u + rowHash) >> 24;
                const auto q = ((float) hash / 255.0f - 0.5f) * 1.2f;

                const auto tr = r / (r + 1.0f), tg = g / (g + 1.0f), tb = b / (b + 1.0f);
                const auto alpha = juce::jlimit (0.0f, 255.0f, 255.0f * std::max ({ tr, tg, tb }) + q);
                const auto channel = [alpha, q] (float t)
                { return t > 0.0f ? std::min (juce::jlimit (0.0f, 255.0f, 255.0f * t + q), alpha) : 0.0f; };

                *out = juce::PixelARGB (toByte (alpha), toByte (channel (tr)), toByte (channel (tg)), toByte (channel (tb)))
                           .getNativeARGB();

                const auto fr = r * keep, fg = g * keep, fb = b * keep;
                cell[0] = fr < kDarkLight ? 0.0f : fr;
                cell[1] = fg < kDarkLight ? 0.0f : fg;
                cell[2] = fb < kDarkLight ? 0.0f : fb;
            }
        }
    }
    lit = anyLit;

    // This frame's drawing becomes the previous frame's.
    std::swap (spanMin, spanMinBefore);
    std::swap (spanMax, spanMaxBefore);
    std::fill (spanMin.begin(), spanMin.end(), kNoSpanMin);
    std::fill (spanMax.begin(), spanMax.end(), kNoSpanMax);
    drawnBefore = drawn;
    drawn = {};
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
