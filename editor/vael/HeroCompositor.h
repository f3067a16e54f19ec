// A one-pass image compositor: an opaque frame at device resolution built from a base and a stack of
// layers, resampled and blended row by row over their own areas only.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace VaelUI
{
class HeroCompositor
{
public:
    static constexpr int kMaxLayers = 16;

    /** Sets the frame's size and its mapping frame = design * scale + offset. Reallocates only when the
        size changes; returns true when anything changed, so that callers rebuild their frame-sized caches.
        The frame has no alpha: the framework copies such an image where it would blend one with alpha, so
        only the opaque part of the picture belongs in it. */
    bool prepare (int frameWidth, int frameHeight, float scale, juce::Point<float> offset);

    juce::Image& getFrame() noexcept { return frame; }
    float getScale() const noexcept { return scale; }
    juce::Point<float> getOffset() const noexcept { return offset; }

    /** The frame pixels a design rectangle covers (the smallest container). */
    juce::Rectangle<int> toFrame (juce::Rectangle<float> designArea) const noexcept;

    /** A graphics context that draws into the frame in design coordinates; made once per frame image. */
    juce::Graphics& getGraphics();

    /** Starts a new layer stack: the base is copied into the whole frame, the layers are clipped to the
        design rectangle. */
    void begin (const juce::Image& base, juce::Rectangle<float> designClip);

    /** An image stretched over a design rectangle, sampled at the nearest pixel. When litChunks is given,
        it holds one bit per chunkWidth source columns for each source row (64 chunks at most), set where
        the row holds any light: only those chunks are blended. */
    void addNearest (const juce::Image& image, juce::Rectangle<float> designArea, const uint64_t* litChunks = nullptr,
                     int chunkWidth = 0);

    /** The bottom layer, sampled as addNearest, with litChunks: laid over the base row by row, in the rows
        where it holds light, before the layers above it. Comes straight after begin. */
    void addSky (const juce::Image& image, juce::Rectangle<float> designArea, const uint64_t* litChunks, int chunkWidth);

    /** An image stretched over a design rectangle, sampled bilinearly (as the framework's medium quality),
        blended only where it meets the drawn area. When lightRegions is given, the image is dark outside
        those rectangles of source pixels, each within one band of bandHeight rows, in band order: only they
        are resampled and blended. A layer mostly lit is blended without looking for dark pixels first, and
        as the first layer over the sky, straight from the sky's rows. */
    void addBilinear (const juce::Image& image, juce::Rectangle<float> designArea, juce::Rectangle<float> drawnArea,
                      const std::vector<juce::Rectangle<int>>* lightRegions = nullptr, int bandHeight = 0,
                      bool mostlyLit = false);

    /** Two images of one size with alpha, the upper blended over the lower into result (made, or remade,
        only when its size is not theirs): consecutive layers on the same grid of pixels become one. */
    static void stackImages (const juce::Image& lower, const juce::Image& upper, juce::Image& result);

    struct LitRuns;
    /** An image already at frame resolution, with its top left at a frame pixel; only the given part of it
        is blended. With lit (found by findLitRuns when the image was made), only its lit runs; without, its
        dark pixels are stepped over as they come. */
    void addFrameImage (const juce::Image& image, juce::Point<int> framePosition, juce::Rectangle<int> usedArea,
                        const LitRuns* lit = nullptr);
    /** As addFrameImage, for an image dark outside the given rectangles of its pixels, each within one band
        of bandHeight rows, in band order: only they are blended. */
    void addFrameImage (const juce::Image& image, juce::Point<int> framePosition, juce::Rectangle<int> usedArea,
                        const std::vector<juce::Rectangle<int>>& lightRegions, int bandHeight);

    /** Blends every layer over the base, one row of the frame at a time. */
    void compose();

    /** Whether the base is read as runs of one colour (a smooth one) rather than pixel by pixel. */
    bool readsBaseAsRuns() const noexcept { return ! baseRowRuns.empty(); }

    /** The frame pixels the layers were clipped to. */
    juce::Rectangle<int> getClip() const noexcept { return clip; }

    /** Lays one colour over an area of the frame, as the framework's fill of a rectangle would. */
    void veil (juce::Rectangle<int> frameArea, juce::Colour colour);

    /** Blends an image with alpha, already at frame resolution, over the frame at a frame position. */
    void blendOnto (const juce::Image& image, juce::Point<int> framePosition);

    /** Where an image holds any light: per image row, the runs of columns with pixels that are not
        transparent (runs apart by less than a few pixels joined). */
    struct LitRuns
    {
        std::vector<int32_t> rowStarts; // per row its first run, and one more at the end
        std::vector<juce::Range<int>> runs;
        // Per run, from its first byte on: each pixel's colour in the frame's byte order, and for each of
        // those bytes the weight 256 - alpha that the frame's byte takes.
        std::vector<int32_t> runBytes;
        std::vector<uint8_t> colours;
        std::vector<uint16_t> weights;
    };
    static void findLitRuns (const juce::Image& image, LitRuns& lit);

    /** As blendOnto, over the image's lit runs only, from one of its rows on. */
    void blendOnto (const juce::Image& image, juce::Point<int> framePosition, const LitRuns& lit, int firstRow = 0);

    /** Copies an area of a premultiplied ARGB image into another of the same size, every channel scaled
        by opacity / 256 (0..256). */
    static void copyWithOpacity (const juce::Image& source, juce::Image& target, juce::Rectangle<int> area, int opacity);



private:
    enum class Kind
    {
        nearest,
        bilinear,
        frameImage
    };

    struct Layer
    {
        Kind kind = Kind::frameImage;
        juce::Image image; // holds the pixels alive while the layer lives
        const juce::uint8* pixels = nullptr;
        int lineStride = 0, width = 0, height = 0;
        juce::Rectangle<int> span; // frame pixels covered, within the clip
        // nearest and bilinear: source coordinate of a frame pixel = frame * step + start (in source pixels)
        double stepX = 1.0, stepY = 1.0, startX = 0.0, startY = 0.0;
        juce::Point<int> position; // frameImage
        const LitRuns* litRuns = nullptr; // frameImage: where its rows hold light, when known
        // bilinear: two source rows resampled across the span, and which rows they hold
        int rowA = -1, rowB = -1;
        bool rowLitA = false, rowLitB = false;
        juce::Range<int> litA, litB; // span columns outside which each row buffer is dark
        bool mostlyLit = false;
        const uint64_t* litChunks = nullptr;
        std::array<int, 65> chunkStarts {};
        std::vector<uint64_t> rowBufferA, rowBufferB;
        // bilinear with light regions: per band of source rows, runs of span columns to work on
        int bandHeight = 0;
        int bandA = -2, bandB = -2; // the band each row buffer holds (-2: anything)
        std::vector<int32_t> bandStarts; // per band its first run, and one more at the end
        std::vector<juce::Range<int>> runs;
        std::vector<int32_t> columns; // per span column: source column (nearest) or two columns and a weight
        std::vector<int32_t> columnsNext;
        std::vector<int32_t> spreadColumns; // per span column: its left neighbour in the spread source row
        std::vector<uint64_t> pairWeights; // per span column: its two neighbours' weights, each in four 16-bit lanes
        // per span column, apart: its left and right neighbours' weights, and (when windowed) where its
        // next three samples lie in a window of four spread pixels from its own left neighbour on
        std::vector<uint64_t> leftWeights, rightWeights;
        std::vector<uint8_t> windowCodes;
        bool windowed = false;
        std::array<double, 6> columnsKey {}; // what the columns above were worked out from
        bool columnsValid = false;
    };

    Layer* nextLayer (Kind kind, const juce::Image& image);
    // Per band of bandHeight source rows, the runs of columns (as toColumns gives them) to work on.
    template <typename ToColumns>
    static void setLightBands (Layer& layer, const std::vector<juce::Rectangle<int>>& lightRegions, int bandHeight,
                               ToColumns&& toColumns);
    void addSampled (Kind kind, const juce::Image& image, juce::Rectangle<float> designArea,
                     juce::Rectangle<float> drawnArea);
    void prepareSampled (Layer& layer, juce::Rectangle<float> designArea, bool bilinear);
    bool resampleRow (Layer& layer, int sourceRow, std::vector<uint64_t>& buffer, bool bufferLit, int& bufferBand,
                      juce::Range<int>& litColumns);
    static void blendNearestRow (const Layer& layer, int y, uint32_t* target) noexcept;
    static bool nearestRowLit (const Layer& layer, int y) noexcept;
    // Samples a source row across span columns from..to; spreadRow is room for the row in 16-bit lanes.
    static void resampleRun (const Layer& layer, const uint32_t* row, uint64_t* spreadRow, uint64_t* out, int from,
                             int to, bool wide) noexcept;
    // One frame row of a bilinear layer, over out in place, or from under (a whole row) into out.
    void blendBilinearRow (Layer& layer, int y, uint32_t* out, const uint32_t* under);

    juce::Image frame;
    std::vector<uint64_t> spreadPixels; // a source row in 16-bit lanes, with its edge pixels repeated
    std::vector<uint32_t> rowPixels; // one row, composed with alpha before it goes into the frame
    std::vector<uint32_t> skyRow; // one row of the base with the bottom layer over it
    bool wide = false; // this compose runs the 256-bit loops
    // The base as runs of one colour, row by row (empty when it has too many to pay): per row its first
    // run, and for each run its end column and colour.
    const juce::ImagePixelData* encodedBase = nullptr;
    std::vector<int32_t> baseRowRuns, baseRunEnds;
    std::vector<uint32_t> baseRunColours;
    void encodeBase (const juce::Image& newBase);
    void decodeBaseRow (int y, uint32_t* out) const noexcept;
    bool skyPending = false; // the first skyLayers layers are the sky's
    int skyLayers = 0;
    std::unique_ptr<juce::Graphics> graphics;
    float scale = 1.0f;
    juce::Point<float> offset;
    juce::Image base;
    juce::Rectangle<int> clip;
    std::array<Layer, kMaxLayers> layers;
    int numLayers = 0;
};
} // namespace VaelUI
