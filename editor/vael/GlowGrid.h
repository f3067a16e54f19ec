// A floating-point light grid of soft splats, tone-mapped into an ARGB image where it changed.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace VaelUI
{
// A colour as three 0..255 floats, the unit the glow layers add light in.
struct GlowColour
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    static GlowColour from (juce::Colour c) noexcept { return { (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue() }; }
    static constexpr GlowColour white() noexcept { return { 255.0f, 255.0f, 255.0f }; }

    GlowColour toward (GlowColour other, float k) const noexcept
    {
        return { r + (other.r - r) * k, g + (other.g - g) * k, b + (other.b - b) * k };
    }
    GlowColour towardWhite (float k) const noexcept { return toward (white(), k); }
};

class GlowGrid
{
public:
    enum MaskMode
    {
        noMask = 0,
        insideDisc = 1
    };

    // The drawn part of the image after resolve: the cells, and where they lie in view coordinates.
    struct DirtyImage
    {
        juce::Image image; // the grid's whole image (shared, not copied)
        juce::Rectangle<int> cells;
        juce::Rectangle<float> area;

        bool isEmpty() const noexcept { return cells.isEmpty(); }
        // The drawn cells as an image of their own (shares the pixels; allocates a small holder).
        juce::Image clippedImage() const { return isEmpty() ? juce::Image() : image.getClippedImage (cells); }
    };

    static constexpr float kDiscRadius = 196.0f;
    static constexpr float kCentreX = 634.0f, kCentreY = 262.0f; // the vael centre in view coordinates
    static constexpr int kAngleSteps = 512;

    GlowGrid() = default;
    GlowGrid (const GlowGrid&) = delete;
    GlowGrid& operator= (const GlowGrid&) = delete;

    // area is relative to the vael centre, scale in cells per design unit. Changing any of the three
    // clears the light, rebuilds the mask and makes a new image; returns whether that happened.
    bool configure (juce::Rectangle<float> area, float scale, int maskMode);
    void setPersistence (float keptPerFrame) noexcept { persistence = keptPerFrame; }
    // Large faint splats may go through a half-resolution copy of the grid, stretched into it at resolve:
    // a saving where many of them overlap (rings, spirals), a loss for a few apart. Off at first.
    void allowCoarseSplats (bool allowed) noexcept { coarseAllowed = allowed; }
    // Splats kept as a list and added tile by tile at resolve, into one tile's light that stays in the
    // cache, instead of into planes over the whole grid that a frame's splats and resolve walk from memory.
    // The same sums in the same order. For a grid cleared every frame: such a grid keeps no light planes
    // (lightPlane gives nothing). A tile is kTileWidth x kTileHeight cells, or with wholeRows the grid's
    // width: a grid lit nearly everywhere then walks its rows, its base light and its image end to end,
    // as the memory likes it. Off at first.
    void drawByTiles (bool byTiles, bool wholeRows = false);

    void splat (float x, float y, float radius, GlowColour colour, float intensity) noexcept;
    void splatWithCore (float x, float y, float radius, GlowColour colour, float intensity) noexcept;

    // For the large shaded layers that add light to every cell of a region themselves: one plane per
    // channel (0 red, 1 green, 2 blue; row after row), and the region to count as drawn this frame.
    // Null for a grid drawn by tiles.
    float* lightPlane (int channel) noexcept { return tiled ? nullptr : planes[(size_t) channel].data(); }
    const float* lightPlane (int channel) const noexcept { return tiled ? nullptr : planes[(size_t) channel].data(); }
    void markDrawn (juce::Rectangle<int> cells) noexcept;

    // Light over a grid in fixed shapes, added while resolving rather than into the cells first (a pass
    // over the grid saved): per cell (weight x gain + second weight x second gain) times the colour, plus
    // band x bandTable[angle] times the band colour, when there is a band (colours 0..1 per channel). For a
    // grid cleared every frame; holds for the next resolve only, and the arrays must live until then. The
    // region (all cells when empty) counts as drawn; the shapes must be dark outside it.
    struct BaseLight
    {
        const float* weight = nullptr;
        float gain = 0.0f;
        const float* secondWeight = nullptr;
        float secondGain = 0.0f;
        GlowColour colour;
        const float* band = nullptr;
        const uint16_t* angle = nullptr;
        const float* bandTable = nullptr;
        GlowColour bandColour;
        // Optional, per row: the band's first column that may be lit and one past its last (two a row). The
        // band must be 0 outside them; the wide loops then skip it there.
        const int* bandColumns = nullptr;
    };
    void setBaseLight (const BaseLight& light, juce::Rectangle<int> region = {}) noexcept;

    // Writes this frame's light into the image and starts the next frame.
    void resolve() noexcept;
    DirtyImage dirtyImage() const;

    // What the last resolve rewrote (cells drawn this frame or the frame before), for a compositor that
    // keeps its own resampled copy of the image: the bounds, and the same as a few rectangles of whole
    // tiles (kTileWidth x kTileHeight cells, clipped to the grid) that leave the dark gaps out.
    static constexpr int kTileWidth = 64, kTileHeight = 16;
    juce::Rectangle<int> changedCells() const noexcept { return changed; }
    const std::vector<juce::Rectangle<int>>& changedRegions() const noexcept { return regions; }
    // A cell rectangle in view coordinates.
    juce::Rectangle<float> viewArea (juce::Rectangle<int> cellArea) const noexcept;

    const juce::Image& getImage() const noexcept { return image; }
    juce::Rectangle<float> getArea() const noexcept { return area; }
    float getScale() const noexcept { return scale; }
    int getMaskMode() const noexcept { return maskMode; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    juce::Rectangle<int> allCells() const noexcept { return { 0, 0, width, height }; }

    float maskAt (int column, int row) const noexcept { return mask.empty() ? 1.0f : mask[(size_t) (row * width + column)]; }

    // The centre of a cell relative to the vael centre.
    float cellX (int column) const noexcept { return ((float) column + 0.5f) / scale + area.getX(); }
    float cellY (int row) const noexcept { return ((float) row + 0.5f) / scale + area.getY(); }

    // Per-cell distance from the centre in disc radii and angle index 0..511, built on first use.
    const std::vector<float>& polarDistance();
    const std::vector<uint16_t>& polarAngle();

    // Shape layers that a renderer computes once per grid size (or per halo radius) and keeps here; the
    // version moves on every configure, so an owner can tell its layers are stale.
    std::vector<float> shapeA, shapeB, shapeC;
    std::vector<int> shapeColumns; // per row, the first and one past the last column where a band is lit
    float shapeRadius = -1.0f;
    int shapeVersion = -1;
    int getVersion() const noexcept { return version; }

private:
    static constexpr int kNoSpanMin = 1 << 30, kNoSpanMax = -1;

    juce::Rectangle<float> area;
    float scale = 0.0f;
    float persistence = 0.0f;
    int maskMode = -1;
    int width = 0, height = 0;
    int version = 0;

    std::array<std::vector<float>, 3> planes; // red, green, blue light per cell
    std::vector<float> mask; // empty without a mask: every cell weighs 1
    juce::Image image;

    std::vector<float> distance;
    std::vector<uint16_t> angle;

    // Inclusive cell bounds; empty while the minimum is above the maximum.
    struct Bounds
    {
        int x0 = kNoSpanMin, y0 = kNoSpanMin, x1 = kNoSpanMax, y1 = kNoSpanMax;
        bool isEmpty() const noexcept { return x0 > x1 || y0 > y1; }
        juce::Rectangle<int> toRectangle() const noexcept
        {
            return isEmpty() ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
        }
    };

    // This frame's drawn cells, and what the previous frame drew, as bounds and as spans per row within
    // each tile column, so that lights far apart on one row do not make the dark between them dirty.
    Bounds drawn, drawnBefore;
    int tilesAcross = 0, tilesDown = 0;
    std::vector<int> spanMin, spanMax, spanMinBefore, spanMaxBefore; // [row * tilesAcross + tile column]
    std::vector<uint8_t> tileChanged;
    std::vector<juce::Rectangle<int>> regions;
    juce::Rectangle<int> changed;
    bool lit = false; // the last resolve wrote at least one pixel with light
    BaseLight base;
    bool hasBase = false;
    bool wideLoops = false; // this frame's splat loops (from configure) and resolve's run 256 bits wide

    // One disc of a splat: its radius in cells, colour and intensity.
    struct SplatDisc
    {
        float cells;
        GlowColour colour;
        float intensity;
    };
    // Adds one disc, or two with the same centre, in one pass over the cells.
    void addDiscs (float x, float y, const SplatDisc* discs, int count) noexcept;
    template <int addWidth> // with the 128-bit loops (1) or the 256-bit ones (2)
    void addDiscsAs (float x, float y, const SplatDisc* discs, int count) noexcept;

    // Large discs are so soft that half the resolution holds them: they go into a coarse copy of the grid
    // (one cell per two by two, built on first use), which resolve stretches bilinearly into the light.
    // Coarse cell (i, j) lies at cell (2 i + 1, 2 j + 1); indices run from -1, stored kCoarsePad on.
    static constexpr int kCoarsePad = 4, kCoarseTile = 32;
    std::array<std::vector<float>, 3> coarse;
    std::vector<float> coarseRow; // one blended row per channel, for resolve
    int coarseWidth = 0, coarseRows = 0, coarseStride = 0, coarseTiles = 0;
    // Per coarse row and tile of kCoarseTile columns (from column -1 on): its lit coarse columns.
    std::vector<int> coarseMin, coarseMax;
    int coarseFirstRow = kNoSpanMin, coarseLastRow = kNoSpanMax;
    bool coarseAllowed = false;
    void addCoarseDisc (float cx, float cy, const SplatDisc& disc) noexcept;
    template <int addWidth>
    void addCoarseRows (float cx, float cy, const SplatDisc& disc) noexcept;
    // Calls run (y, base row, partner row, first coarse column, last, first cell, last cell) for every run
    // of lit coarse columns that the stretch blends into cell row y, and counts its cells as drawn.
    template <typename Run>
    void forEachCoarseRun (Run&& run) noexcept;
    // Blends coarse rows base and partner (3/4 and 1/4) over coarse columns from .. to (in groups of four)
    // into coarseRow; adds its stretch to cells first .. last of a row whose cell x0 is out[channel][0].
    void blendCoarseRows (size_t baseRow, size_t partnerRow, int from, int to) noexcept;
    void stretchCells (float* const* out, const float* weights, int x0, int first, int last, int limit) noexcept;
    // blendCoarseRows, then stretchCells, in one call.
    void stretchRow (size_t baseRow, size_t partnerRow, int from, int to, float* const* out, const float* weights, int x0, int first,
                     int last, int limit) noexcept;
    void stretchRowWide (size_t baseRow, size_t partnerRow, int from, int to, float* const* out, const float* weights, int x0,
                         int first, int last, int limit) noexcept;
    void stretchCoarse() noexcept;
    void clearCoarse() noexcept;

    // Drawing by tiles: each splat as it came (centre and largest radius in cells, its cells on the grid,
    // per disc 1 / radius, radius squared and colour x intensity / 255), the splats of each tile in the
    // order they came, the runs of the coarse stretch by row, and one tile's light with room for a group
    // of four past its right edge. Most splats are a few cells in one tile: they carry that tile (else -1),
    // and those two cells wide or less are tiny, added two rows to a group of four.
    struct TileSplat
    {
        float cx, cy, h;
        int firstRow, lastRow, firstColumn, lastColumn;
        int discs;
        bool small, tiny;
        int tile;
        float disc[10];
    };
    struct StretchRun
    {
        int y, first, last;
    };
    bool tiled = false, tileRows = false;
    int tileWidth = 0, tileShift = 0, tileStride = 0, tilePlane = 0, lightTilesAcross = 0; // a column's tile: column >> tileShift
    std::vector<TileSplat> tileSplats;
    std::vector<int> tileCount, tileStart;
    std::vector<uint32_t> tileSplatOrder;
    std::vector<StretchRun> stretchRuns;
    std::vector<int> stretchBandStart; // per row of tiles, its first run
    std::vector<float> tileLight;
    void recordSplat (const TileSplat& splat) noexcept;
    void collectStretchRuns() noexcept;
    bool resolveTiles (const Bounds& rows) noexcept;
    // Tone-maps one row's cells drawn this frame or the last, in span tiles spanFrom .. spanTo - 1, from
    // its light (cell x0 at r, g, b); room: the cells from x0 on that may be written. Whether any was lit.
    bool resolveRow (int row, int spanFrom, int spanTo, float* r, float* g, float* b, int x0, int room, uint32_t* out) noexcept;
    // Tone-maps one run of that row, cells first .. last. Whether any was lit.
    bool resolveCells (int row, int first, int last, float* r, float* g, float* b, int x0, int room, uint32_t* out) noexcept;
    // resolveRow for rows from .. to: the light of row from at r, g, b, a row's lightStride on; pixel rows
    // lineStride bytes apart from pixels (row 0). The wide loops take all the rows in one call.
    bool resolveRows (int from, int to, int spanFrom, int spanTo, float* r, float* g, float* b, int lightStride, int x0, int room,
                      uint8_t* pixels, int lineStride) noexcept;
    template <bool fading, bool withBase, bool second, bool band>
    bool resolveRowsWide (int from, int to, int spanFrom, int spanTo, float* r, float* g, float* b, int lightStride, int x0, int room,
                          uint8_t* pixels, int lineStride) noexcept;
    // Calls cells (first, last) for each run of a row's cells drawn this frame or the last, marking its tiles
    // changed; whether any call returned true.
    template <typename Cells>
    bool forEachRowRun (int row, int spanFrom, int spanTo, Cells&& cells) noexcept;
    BaseLight baseFrom (size_t cell) const noexcept; // the base light from one cell on
    void addTileSplat (const TileSplat& splat, int tileX, int tileY, int columns, int rows) noexcept;
    template <int addWidth>
    void addTileSplatAs (const TileSplat& splat, int tileX, int tileY, int columns, int rows) noexcept;
    void addTinySplat (const TileSplat& splat, int tileX, int tileY) noexcept;
    void addTileStretch (const StretchRun& run, int tileX, int tileY, int columns) noexcept;
    void allocateLight();
    void markSpan (int row, int first, int last) noexcept;
    void markSpan (int row, int first, int last, Bounds& bounds) noexcept; // and widens the bounds
    void addToDrawn (const Bounds& cells) noexcept;
    void markAll() noexcept;
    void buildPolar();
};
} // namespace VaelUI
