// Blurred drop shadows of paths, drawn as juce::DropShadow draws them, with the blurred masks kept for reuse.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tovu
{
/** Keeps the blurred single-channel mask of every shadow it draws, keyed by the shape, its place on the
    graphics and the shadow's radius and offset, so that a shadow drawn again is only composited. */
class ShadowCache
{
public:
    struct Entry
    {
        juce::Image mask;
        std::uint64_t lastUse = 0;
    };

    /** The process's one cache: the one alive while anybody holds it, else a new, empty one. */
    static std::shared_ptr<ShadowCache> shared();

    /** Draws the shadow of the path into g, from the cache or newly rendered. */
    void draw (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);

    /** The 64-bit FNV-1a key of a shadow drawn over a given (already clipped) area; allocates nothing. */
    static std::uint64_t keyFor (juce::Rectangle<int> area, const juce::DropShadow& shadow, const juce::Path& path,
                                 int imageTypeId) noexcept;

    const std::unordered_map<std::uint64_t, Entry>& getEntries() const noexcept { return entries; }

    /** How many masks have been rendered (and blurred) since the cache was made. */
    int getRenderCount() const noexcept { return renders; }

    /** Above this many entries a miss first drops the older half. */
    static constexpr std::size_t kMaxEntriesBeforeEviction = 255;

private:
    void evictOlderHalf();

    std::unordered_map<std::uint64_t, Entry> entries;
    std::vector<std::uint64_t> stampScratch;
    // 64-bit: a 32-bit clock would wrap after 2^31 draws and make new entries look oldest.
    std::uint64_t useClock = 0;
    int renders = 0;
};

/** Draws one shadow through the shared cache, which it holds for the duration of the call. */
void drawShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);

namespace detail
{
/** The framework's drop-shadow blur of a single-channel image: a three-tap average, 2 × radius passes
    over every row, then over every column. Images 2 pixels or less across are left alone. */
void blurSingleChannel (juce::Image& image, int radius);
} // namespace detail
} // namespace tovu
