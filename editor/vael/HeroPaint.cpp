// The vael view's picture: cached background, glow layers, backdrop and gloss, freeze wave, meters and the
// bypass veil, with the texts of HeroTexts.cpp, composed in one pass at device resolution.
#include "Hero.h"

#include "DevicePixelCache.h"

#include "HeroPaintHelpers.h"
#include "editor/controls/Drawing.h"

#include <cmath>

namespace VaelUI
{
namespace
{
using namespace heroPaint;

constexpr float kPi = juce::MathConstants<float>::pi;
// Design units, as the rest of the drawing here. Both paint paths place the backdrop and gloss
// images by this box, so what is drawn into them must stay inside it: the backdrop's ellipse runs
// from 430.16 to 837.84, just within 430 to 838.
const juce::Rectangle<float> kVaelBox { 430.0f, 58.0f, 408.0f, 408.0f };
const juce::Rectangle<float> kFloorBox { 536.0f, 365.0f, 196.0f, 85.0f };
constexpr float kSkyCentreY = 232.0f, kSkyCorner = 5.0f; // the sky's gradient centre, and its corners
const juce::Rectangle<float> kStatusBox { 94.0f, 146.0f, 238.0f, 208.0f }; // the status texts, with room for glyph edges

// Maps a linear level to a bar's fraction over a 60 dB range: 1.0 is 0 dB and gives 1, 0.1 is -20
// dB and gives 40 / 60 = 0.67, and 0.001 is -60 dB and gives 0.
float meterValue (float level)
{
    // The test keeps zero and negative levels away from the logarithm. The floor of -100 lies
    // below the range shown, so such levels end at 0 after the clamp.
    const float decibels = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
    return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
}

// Each axis gets its own factor, so an image whose size was rounded to whole pixels still fills
// the area exactly, where a plain division by the render scale would leave it a fraction off.
juce::AffineTransform stretch (const juce::Image& image, juce::Rectangle<float> area)
{
    return juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
        .getTransformToFit (image.getBounds().toFloat(), area);
}

// The backdrop and gloss caches cover the vael's box at the render scale.
juce::Image vaelBoxImage (float w)
{
    const int size = juce::roundToInt (kVaelBox.getWidth() * w);
    return juce::Image (juce::Image::ARGB, size, size, true);
}

// Takes design coordinates to pixels of such an image: the box's corner (430, 58) lands on pixel
// (0, 0), and a point 10 units to its right at scale 2 lands on pixel 20.
juce::AffineTransform vaelBoxTransform (float w)
{
    return juce::AffineTransform::scale (w).translated (-kVaelBox.getX() * w, -kVaelBox.getY() * w);
}

double millisecondsNow() { return juce::Time::getMillisecondCounterHiRes(); }

// A fixed noise per row, mixed well enough that a dither made of it shows no pattern.
uint32_t rowNoise (int y) noexcept
{
    // Unsigned arithmetic wraps, which the mixing relies on. The result depends on the row alone,
    // so a rebuilt background gets the same dither as the one before it.
    auto h = (uint32_t) y * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    return h ^ (h >> 15);
}
} // namespace

// Computes the radial gradient again and writes it over a fill that is already there. The area,
// corner, centre and radius are in design units, and scale takes them to pixels. The alpha byte is
// left alone, so the pixels inside must already be opaque, and centre, radius and colours must be
// those of the fill or a seam shows at the corners.
void heroPaint::ditherRadialGradient (juce::Image& image, float scale, juce::Rectangle<float> area, float corner,
                                     juce::Point<float> centre, float radius, juce::Colour from, juce::Colour to)
{
    // The dither moves each row's steps by its own amount, so the two colours of a step interleave row
    // by row while every row keeps its few long runs of one colour: the compositor reads such a base as
    // runs, at no cost per frame. The corners, drawn by the framework with their edges, stay as they are.
    const float start[3] { from.getFloatBlue(), from.getFloatGreen(), from.getFloatRed() };
    // Blue, green, red is the order of the first three bytes of a JUCE ARGB pixel in memory on
    // little-endian machines, which lets the inner loop index the pixel and these arrays alike.
    const float span[3] { to.getFloatBlue() - start[0], to.getFloatGreen() - start[1], to.getFloatRed() - start[2] };
    // Rows outside this rectangle cross the rounded corners, so they are dithered between its left
    // and right sides only. The other rows use the wider band, whose inset of 1.5 units keeps
    // clear of the outline one unit wide.
    const auto inner = (area.reduced (corner + 1.0f) * scale).toNearestInt();
    const auto band = (area.reduced (1.5f) * scale).toNearestInt();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = juce::jmax (0, band.getY()); y < juce::jmin (pixels.height, band.getBottom()); ++y)
    {
        const bool nearCorner = y < inner.getY() || y >= inner.getBottom();
        const int x0 = juce::jmax (0, nearCorner ? inner.getX() : band.getX());
        const int x1 = juce::jmin (pixels.width, nearCorner ? inner.getRight() : band.getRight());
        // Distances are measured from pixel centres, hence the half, and brought back to design
        // units so that they compare with centre and radius.
        const float dy = ((float) y + 0.5f) / scale - centre.y;
        // One offset per row, from -0.5 to 0.5 of an 8-bit step. A channel value of 10.3 becomes
        // 11 in rows whose offset is 0.2 or more, about three in ten, and 10 in the others, so the
        // average over rows stays near 10.3.
        const float q = (float) (rowNoise (y) >> 24) / 255.0f - 0.5f;
        auto* p = pixels.getPixelPointer (x0, y);
        for (int x = x0; x < x1; ++x, p += pixels.pixelStride)
        {
            const float dx = ((float) x + 0.5f) / scale - centre.x;
            // Past the radius the end colour simply continues, as it does in the framework's
            // gradient.
            const float t = juce::jmin (1.0f, std::sqrt (dx * dx + dy * dy) / radius);
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t) juce::jlimit (0.0f, 255.0f, std::floor ((start[c] + span[c] * t) * 255.0f + q + 0.5f));
        }
    }
}

// The cached pictures come at two scales. A display at 1.25 uses 1 and one at 1.5 uses 2, so above
// the threshold a picture is scaled down rather than blown up, until the display passes 2.
int Hero::renderScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.4f ? 2 : 1;
}

// The clip of the scene in whole design units, used by both paint paths and by the cached
// overlays. In a very small view its size falls to zero instead of going negative, and
// prepareCachedOverlay then reports that there is nothing to blend.
juce::Rectangle<int> Hero::sceneClip() const
{
    const auto content = contentArea ((float) getWidth(), (float) getHeight());
    return { 12, 40, juce::jmax (juce::roundToInt (content.getWidth()) - 4, 0),
             juce::jmax (juce::roundToInt (content.getHeight()) - 4, 0) };
}

void Hero::ensureBackground (float h)
{
    // This width is part of the cache's check and is rounded in the same way in paintComposited,
    // which compares it to decide on a rebuild. The two roundings must stay alike, or the caches
    // would be rebuilt on each frame.
    const int w = juce::roundToInt ((float) getWidth() * h);
    if (backgroundImage.isValid() && backgroundScale == h && backgroundImage.getWidth() == w)
        return;
    backgroundScale = h;
    // At least one pixel each way, since an image of no size is not valid and could not be drawn
    // into.
    backgroundImage = juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, juce::roundToInt ((float) getHeight() * h)), true);
    juce::Graphics g (backgroundImage);
    g.addTransform (juce::AffineTransform::scale (h));
    const auto bounds = getLocalBounds().toFloat();
    drawPanel (g, bounds, 6.0f);
    drawCapsLabel (g, "VAEL", { 14.0f, 9.0f, 200.0f, 20.0f }, juce::Justification::centredLeft);
    const auto content = contentArea (bounds.getWidth(), bounds.getHeight());
    // The two points also fix the gradient's radius, their distance. The same distance goes to the
    // dither below, so that its colours meet those of the fill.
    const juce::Point<float> skyCentre (kCentreX, kSkyCentreY), skyEdge (kCentreX + content.getWidth() * 0.5f, kCentreY);
    g.setGradientFill (juce::ColourGradient (Colours::heroSkyCentre, skyCentre, Colours::heroSkyEdge, skyEdge, true));
    g.fillRoundedRectangle (content, kSkyCorner);
    g.setColour (Colours::heroSkyOutline);
    g.drawRoundedRectangle (content.getX() + 0.5f, content.getY() + 0.5f, juce::jmax (0.0f, content.getWidth() - 1.0f),
                            juce::jmax (0.0f, content.getHeight() - 1.0f), kSkyCorner, 1.0f);
    // The gradient spans only a few 8-bit steps over hundreds of pixels, which would show as rings.
    ditherRadialGradient (backgroundImage, h, content, kSkyCorner, skyCentre, skyCentre.getDistanceFrom (skyEdge),
                          Colours::heroSkyCentre, Colours::heroSkyEdge);
}

// Draws a dark disc that dims what lies behind the vael. Its alpha is 0.24 in the middle, rises to
// 0.3 at 60 % of the radius, is 0.2 at 85 % and reaches 0 at the edge, so no outline shows.
void Hero::ensureBackdrop (float w)
{
    if (backdropImage.isValid() && backdropScale == w)
        return;
    backdropScale = w;
    backdropImage = vaelBoxImage (w);
    juce::Graphics g (backdropImage);
    g.addTransform (vaelBoxTransform (w));
    const auto dark = Colours::vaelBackdrop;
    juce::ColourGradient gradient (dark.withAlpha (0.24f), kCentreX, kCentreY, dark.withAlpha (0.0f), 837.84f, kCentreY, true);
    gradient.addColour (0.6, dark.withAlpha (0.3f));
    gradient.addColour (0.85, dark.withAlpha (0.2f));
    g.setGradientFill (gradient);
    g.fillEllipse (430.16f, 58.16f, 407.68f, 407.68f);
}

// Depends on nothing but the scale, so the picture survives changes of colour, level and preset.
void Hero::ensureGloss (float w)
{
    if (glossImage.isValid() && glossScale == w)
        return;
    glossScale = w;
    glossImage = vaelBoxImage (w);
    juce::Graphics g (glossImage);
    g.addTransform (vaelBoxTransform (w));
    // A faint arc along the upper left of the vael, then the specular spot.
    for (int j = 0; j <= 14; ++j)
    {
        // Fifteen overlapping spots from -2.75 to -1.7 radians, which is the upper left as y grows
        // downwards. Each is turned a quarter circle from its angle, so its long side follows the
        // arc, and the sine lets the strength rise from 0 to 0.011 in the middle and fall again.
        const float a = 1.05f * (float) j / 14.0f - 2.75f;
        drawHighlight (g, { kCentreX + 164.64f * std::cos (a), kCentreY + 164.64f * std::sin (a) }, 29.4f, 16.66f,
                       a + kPi * 0.5f, 0.011f * std::sin (kPi * (float) j / 14.0f));
    }
    drawHighlight (g, { 536.0f, 148.32f }, 8.0f, 6.5f, -0.7f, 0.16f);
}

// Draws a soft elliptical spot with half axes a and b, turned by theta, with alpha e at its
// middle. It is painted as a circle of radius a under a squashing transform, so the gradient is
// squashed with it. The half axis a must not be zero, as b is divided by it.
void Hero::drawHighlight (juce::Graphics& g, juce::Point<float> p, float a, float b, float theta, float e)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f, b / a).rotated (theta).translated (p));
    juce::ColourGradient gradient (withAlphaOf (Colours::white, e), 0.0f, 0.0f, Colours::white.withAlpha ((juce::uint8) 0), a,
                                   0.0f, true);
    gradient.addColour (0.35, withAlphaOf (Colours::white, 0.55f * e));
    gradient.addColour (0.7, withAlphaOf (Colours::white, 0.15f * e));
    g.setGradientFill (gradient);
    g.fillEllipse (-a, -a, 2.0f * a, 2.0f * a);
}

// Used by the layered path, where the framework stretches a grid's drawn part to its area in the
// view. An empty part or an empty clip ends it before an image is prepared.
void Hero::drawGlowImage (juce::Graphics& g, const GlowGrid::DirtyImage& part)
{
    if (part.isEmpty() || g.getClipBounds().isEmpty())
        return;
    const auto image = part.clippedImage();
    g.drawImageTransformed (image, stretch (image, part.area));
}

// Colour and alpha come from the same two functions that paintComposited uses for its cached floor
// layer, so the two paths agree.
void Hero::paintFloorGlow (juce::Graphics& g) const { paintFloorGlowShape (g, bodyColour(), floorGlowAlpha()); }

// A silent vael keeps a faint pool at 0.06. At a slowGlow of 1 the alpha is 0.22.
float Hero::floorGlowAlpha() const { return 0.16f * simulation.slowGlow + 0.06f; }

void Hero::paintFloorGlowShape (juce::Graphics& g, juce::Colour body, float alpha)
{
    // A flat pool of the vael's colour under it.
    juce::Graphics::ScopedSaveState state (g);
    // Flattens y to 42 % about the line y = 407.04, the centre of the gradient and the circle:
    // 0.42 * 407.04 + 236.08322 gives 407.04 again. The circle 196 units across thus becomes an
    // ellipse about 82 units high without moving.
    g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, 0.42f, 236.08322f));
    g.setGradientFill (juce::ColourGradient (withAlphaOf (body, alpha), kCentreX, 407.04f,
                                             body.withAlpha ((juce::uint8) 0), 732.0f, 407.04f, true));
    g.fillEllipse (536.0f, 309.04f, 196.0f, 196.0f);
}

// Draws the spreading wave, the icy rim and the sparkles while frozen. With a compositor and a
// finished wave the rim comes from caches.rim; otherwise it is painted as a gradient. The sparkles
// are drawn in both cases, since they go on twinkling.
void Hero::paintFreezeWave (juce::Graphics& g, HeroCompositor* direct) const
{
    if (! frozen)
        return;
    const float progress = juce::jlimit (0.0f, 1.0f, waveTime / 1.1f);
    // The wave starts fast and slows towards its full radius of 412 units: at half its time it has
    // already covered 1 - 0.5^2.2 = 0.78 of the way, about 322 units.
    const float z = (1.0f - std::pow (1.0f - progress, 2.2f)) * 412.0f;
    // Once the wave has run out the rim no longer changes: the compositor keeps it as an image.
    const bool settled = direct != nullptr && progress >= 1.0f && caches.rim.isValid();
    juce::Graphics::ScopedSaveState state (g);
    if (! settled)
    {
        // What is drawn lies inside the disc; the settled picture's sparkles lie well inside it anyway.
        juce::Path disc;
        disc.addEllipse (438.0f, 66.0f, 392.0f, 392.0f);
        g.reduceClipRegion (disc);
    }

    if (progress < 1.0f)
    {
        // A ring of light that runs out from the click point.
        const auto ice = Colours::freezeWave.withAlpha ((juce::uint8) 0);
        // At the first moment the wave has no radius yet. The minimum of 1 keeps the gradient's
        // two points apart, so that it has a direction and a length.
        juce::ColourGradient wave (ice, waveOrigin, ice, waveOrigin.translated (juce::jmax (z, 1.0f), 0.0f), true);
        wave.addColour (0.45, withAlphaOf (Colours::freezeWave, 0.05f));
        // The crest fades with the time left, so it is gone when this branch stops being taken and
        // nothing jumps.
        wave.addColour (0.78, withAlphaOf (Colours::freezeCrest, 0.18f * (1.0f - progress)));
        g.setGradientFill (wave);
        g.fillEllipse (waveOrigin.x - z, waveOrigin.y - z, 2.0f * z, 2.0f * z);
    }

    // The stored rim was painted at full opacity, which is also what smoothstep gives at the end
    // of the wave, so the change from gradient to image does not show.
    if (settled)
    {
        // Only the ring of the rim holds light.
        if (overlays.rimLitOf != caches.rim)
        {
            // The runs are found again when rebuildCompositorCaches has put a new image in place.
            // Comparing images compares the pixel data they share, and holding on to the image
            // here keeps that data alive, so a new rim cannot be mistaken for the old one.
            HeroCompositor::findLitRuns (caches.rim, overlays.rimLit);
            overlays.rimLitOf = caches.rim;
        }
        direct->blendOnto (caches.rim, caches.rimAt, overlays.rimLit);
    }
    else
        paintFreezeRim (g, smoothstep (progress));

    const auto time = (float) simulation.time;
    // Positions follow from the index alone, so the sparkles stay in place from frame to frame.
    // The step of about 2.4 radians, the golden angle, spreads them evenly round the disc without
    // visible spokes.
    for (int j = 0; j < 46; ++j)
    {
        const float angle = 2.39996f * (float) j;
        // Between 88 and 98 % of the disc's radius, so the sparkles lie in a narrow uneven band
        // near the rim.
        const float distance = (0.05f * std::sin (7.1f * (float) j) + 0.93f) * kDiscRadius;
        const juce::Point<float> p (kCentreX + distance * std::cos (angle), kCentreY + distance * std::sin (angle));
        // Five twinkling speeds, from 1 to 2.2 radians per unit of time, each shifted by the
        // index. The negative half of the sine is cut to zero, so a sparkle is dark for about half
        // its cycle.
        const float s = juce::jmax (std::sin ((0.3f * (float) (j % 5) + 1.0f) * time + (float) j), 0.0f);
        // A sparkle stays dark until the wave reaches it and then fades in over the next 40 units:
        // with the wave at 200 and the sparkle 180 from the click point, the factor is 0.5.
        const float f = juce::jlimit (0.0f, 1.0f, (z - p.getDistanceFrom (waveOrigin)) / 40.0f);
        const auto alpha = alphaOf (0.6f * s * s * f);
        if (alpha == 0)
            continue;
        g.setColour (Colours::freezeSparkle.withAlpha (alpha));
        g.fillEllipse (p.x - 1.1f, p.y - 1.1f, 2.2f, 2.2f);
    }
}

// Shared by the live wave, with a growing opacity, and by the cached rim, with opacity 1. The
// light begins at 75 % of the radius, peaks at 96 % and falls to zero at the edge.
void Hero::paintFreezeRim (juce::Graphics& g, float opacity)
{
    const auto rim = Colours::freezeRim.withAlpha ((juce::uint8) 0);
    juce::ColourGradient rimGradient (rim, kCentreX, kCentreY, rim, kCentreX + kDiscRadius, kCentreY, true);
    rimGradient.addColour (0.75, rim);
    rimGradient.addColour (0.96, Colours::freezeWave.withAlpha ((juce::uint8) 0x26).withMultipliedAlpha (opacity));
    g.setGradientFill (rimGradient);
    g.fillEllipse (438.0f, 66.0f, 392.0f, 392.0f);
}

// A wide faint bar under a narrow bright one. blendMeterBar relies on two numbers here: the corner
// radius of 3, below which the sides are straight, and the width of 8, which must fit its image 10
// units wide.
void Hero::paintMeterBar (juce::Graphics& g, float x, float top, float length)
{
    g.setColour (Colours::accent.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (x - 4.0f, top, 8.0f, length, 3.0f);
    g.setColour (Colours::accent);
    g.fillRoundedRectangle (x - 1.5f, top, 3.0f, length, 1.5f);
}

// Blends a bar in two parts, a freshly drawn top and the lower rows of a stored bar at full
// length. A result of false means that nothing was blended and the caller has to draw the bar
// itself.
bool Hero::blendMeterBar (HeroCompositor& compositor, int meter, float x, float top, float length) const
{
    // Below its rounded top a bar's rows are those of the bar at full length, which is kept as an
    // image; only the few rows of its top are drawn, into a small image of their own.
    auto& full = overlays.meterBars[(size_t) meter];
    // The view's width is the key because x is counted from the right edge. Each meter has its own
    // image, as its x may fall differently on the device pixels.
    if (! prepareCachedOverlay (compositor, full, { x - 5.0f, 139.0f, 10.0f, 212.0f }, { getWidth(), 0, 0, 0 },
                                [x] (juce::Graphics& overlay) { paintMeterBar (overlay, x, 140.0f, 210.0f); }))
        return false;
    const float scale = compositor.getScale();
    const float offsetY = compositor.getOffset().y;
    // The frame row in which the bar begins. The next value is the first row surely below its
    // rounded top: at scale 2 without offset a top of 200 gives rows 400 and 407, so seven rows
    // are drawn afresh.
    const int capTop = (int) std::floor (top * scale + offsetY);
    const int straight = (int) std::ceil ((top + 3.0f) * scale + offsetY) + 1;
    // The straight part must also end before the rounding at the bottom. At scale 1 a bar of 6
    // units from 344 would have its straight part start at 348 and end at 346, so it is drawn
    // whole.
    if (straight >= (int) std::floor ((top + length - 3.0f) * scale + offsetY) - 1 || capTop < full.at.y)
        return false; // too short to have a straight part: drawn whole

    auto& cap = overlays.meterCap;
    const int width = full.image.getWidth(), rows = straight - capTop;
    // The three meters share this image one after the other. It grows when needed, with 8 rows to
    // spare, and its Graphics is dropped first because it draws into the image being replaced.
    if (! cap.isValid() || cap.getWidth() < width || cap.getHeight() < rows)
    {
        overlays.meterCapGraphics.reset();
        cap = juce::Image (juce::Image::ARGB, width, rows + 8, true, juce::SoftwareImageType());
        overlays.meterCapGraphics = std::make_unique<juce::Graphics> (cap);
    }
    // The whole image is blended below, so rows left over from a taller top or from another meter
    // have to be wiped.
    cap.clear (cap.getBounds());
    auto& g = *overlays.meterCapGraphics;
    {
        juce::Graphics::ScopedSaveState state (g);
        // Nothing may be drawn from row straight downwards, because those rows come from the
        // stored bar as well, and translucent light blended twice would show as a brighter line.
        g.reduceClipRegion (0, 0, width, rows);
        // The frame's own mapping, moved by whole pixels so that the frame pixel at the image's
        // corner becomes (0, 0). The edges then fall on the same device pixels as in the stored
        // bar.
        g.addTransform (juce::AffineTransform::scale (scale).translated (compositor.getOffset()
                                                                          - juce::Point<float> ((float) full.at.x, (float) capTop)));
        paintMeterBar (g, x, top, length);
    }
    compositor.blendOnto (cap, { full.at.x, capTop });
    // Starts at the row where the top ended, counted from the stored image's own first row, so the
    // two parts meet without gap or overlap.
    compositor.blendOnto (full.image, full.at, full.lit, straight - full.at.y);
    return true;
}

// The parts mask separates what stays the same, tracks and labels, from what moves, bars and peak
// marks, so that the former can be cached. Drawing the levels also raises the peak holds, which is
// why that part must not be kept as an image.
void Hero::paintMeters (juce::Graphics& g, int parts, HeroCompositor* direct)
{
    float bloom = 1.0f;
    // Bloom is the strongest glow among the scale's notes, at most 12 of them and capped at 1.
    // While frozen it is shown as full.
    if (! frozen)
    {
        bloom = 0.0f;
        for (int j = 0; j < snapshot.scaleNotes.count && j < 12; ++j)
            bloom = juce::jmax (bloom, juce::jmin (snapshot.glow[(size_t) j], 1.0f));
    }
    const float values[3] { meterValue (inLevel), meterValue (outLevel), bloom };
    static const juce::String labels[3] { "IN", "OUT", "BLOOM" };
    const bool frames = (parts & meterFrames) != 0, levels = (parts & meterLevels) != 0;

    for (int j = 0; j < 3; ++j)
    {
        const float x = (float) getWidth() - 232.0f + 48.0f * (float) j;
        const float v = values[j];
        if (frames)
        {
            g.setColour (Colours::track);
            g.fillRoundedRectangle (x - 1.5f, 140.0f, 3.0f, 210.0f, 1.5f);
        }
        // Below this the bar would be less than half a unit high, as 0.002 * 210 is 0.42.
        if (levels && v > 0.002f)
        {
            // Bars grow upwards from y = 350: a value of 0.5 gives a top of 245 and a length of
            // 105.
            const float top = 140.0f + 210.0f * (1.0f - v);
            if (direct == nullptr || ! blendMeterBar (*direct, j, x, top, 210.0f * v))
                paintMeterBar (g, x, top, 210.0f * v);
        }
        // Bloom has no peak mark, so the first two meters alone have a hold. A value at or above
        // the hold replaces it and sets its age back to zero, so a steady level keeps its mark
        // young.
        if (levels && j < 2)
        {
            auto& hold = peakHold[(size_t) j];
            if (v >= hold.level)
            {
                hold.level = v;
                hold.age = 0.0f;
            }
            if (hold.level > 0.01f)
            {
                // The scale ends at 0 dB, so 0.995 stands for -0.3 dB: the clip colour appears
                // just before full scale.
                const auto colour = hold.level > 0.995f ? Colours::meterClip
                                                        : Colours::accent.interpolatedWith (Colours::white, 0.45f);
                g.setColour (colour.withAlpha ((juce::uint8) 0xd9));
                g.fillRect (x - 2.5f, 140.0f + 210.0f * (1.0f - hold.level), 5.0f, 1.2f);
            }
        }
        if (frames)
        {
            g.setColour (Colours::textSoft);
            texts.meterLabels[(size_t) j].draw (g, labels[j], texts.meterLabel, { x - 30.0f, 360.0f, 60.0f, 12.0f },
                                                juce::Justification::centred);
        }
    }
}

// If prepareCachedOverlay finds no visible area, nothing is blended and the older image is not
// shown in its place.
template <typename Paint>
void Hero::blendCachedOverlay (HeroCompositor& compositor, CachedOverlay& overlay, juce::Rectangle<float> designArea,
                               const std::array<int, 4>& key, Paint&& paint) const
{
    if (prepareCachedOverlay (compositor, overlay, designArea, key, paint))
        compositor.blendOnto (overlay.image, overlay.at, overlay.lit);
}

// Keeps an overlay's picture until its key, the scale or the offset changes, and returns false
// when the area lies outside the scene's clip. The callback's result must depend on nothing that
// the key leaves out, or a stale picture stays on screen.
template <typename Paint>
bool Hero::prepareCachedOverlay (HeroCompositor& compositor, CachedOverlay& overlay, juce::Rectangle<float> designArea,
                                 const std::array<int, 4>& key, Paint&& paint) const
{
    const float scale = compositor.getScale();
    const auto offset = compositor.getOffset();
    // The offset counts as well, because it is a fraction of a pixel: a shift of half a pixel
    // changes the edges of glyphs and curves.
    if (! overlay.valid || overlay.key != key || overlay.builtScale != scale || overlay.builtOffset != offset)
    {
        const auto area = compositor.toFrame (designArea.getIntersection (sceneClip().toFloat()));
        if (area.isEmpty())
            return false;
        // An image of the right size is wiped and used again, which saves an allocation when just
        // a text or the hover has changed.
        if (overlay.image.getWidth() != area.getWidth() || overlay.image.getHeight() != area.getHeight())
            overlay.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        else
            overlay.image.clear (overlay.image.getBounds());
        overlay.at = area.getPosition();
        {
            // The frame's own mapping moved by whole pixels: the texts land on the same device pixels.
            juce::Graphics g (overlay.image);
            g.addTransform (juce::AffineTransform::scale (scale).translated (offset - area.getPosition().toFloat()));
            paint (g);
        }
        // The inner scope has ended the Graphics by now, so the runs are read from the finished
        // picture.
        HeroCompositor::findLitRuns (overlay.image, overlay.lit);
        overlay.key = key;
        overlay.builtScale = scale;
        overlay.builtOffset = offset;
        overlay.valid = true;
    }
    return true;
}

// The same threshold as in paintVeil, below which no veil is laid. At full bypass the alpha is
// 0.6.
juce::Colour Hero::veilColour() const
{
    return bypassVeil > 0.01f ? withAlphaOf (Colours::veil, 0.6f * bypassVeil) : juce::Colours::transparentBlack;
}

void Hero::paintVeil (juce::Graphics& g, HeroCompositor* direct) const
{
    if (bypassVeil <= 0.01f)
        return;
    // Within the scene's clip the rounded content area covers every pixel: the compositor lays the
    // colour over its frame directly.
    const auto colour = veilColour();
    // The caller's clip to the scene must already be in force, as the compositor fills its whole
    // clip without regard to the rounded corners.
    if (direct != nullptr)
    {
        direct->veil (direct->getClip(), colour);
    }
    else
    {
        g.setColour (colour);
        g.fillRoundedRectangle (contentArea ((float) getWidth(), (float) getHeight()), 5.0f);
    }
    // Drawn after the veil, so that the word is not dimmed by it, and fading in step with it.
    g.setColour (withAlphaOf (Colours::warning, 0.85f * bypassVeil));
    drawText (g, "BYPASSED", 10.0f, 0.5f, { 534.0f, 255.0f, 200.0f, 14.0f }, juce::Justification::centred);
}

// Draws what lies over the glow. Without a compositor everything goes through g, front moons
// included. With one, the front moons are already part of the composed frame, and the parts that
// seldom change are blended from cached images. The order is the same in both cases and decides
// what covers what.
void Hero::paintOverlay (juce::Graphics& g, HeroCompositor* direct)
{
    const bool withFrontMoons = direct == nullptr;
    const juce::Point<float> centre (kCentreX, kCentreY);
    if (withFrontMoons)
        paintMoons (g, centre, true);
    if (direct == nullptr)
    {
        paintNoteRing (g, centre);
    }
    else
    {
        // The key is empty because the circle has no state of its own that could change it. A new
        // scale or offset still rebuilds the image.
        blendCachedOverlay (*direct, overlays.ringCircle, { kCentreX - 203.0f, kCentreY - 203.0f, 406.0f, 406.0f }, {},
                            [centre] (juce::Graphics& overlay) { paintRingCircle (overlay, centre); });
        paintNoteRing (g, centre, false, direct);
    }
    paintFreezeWave (g, direct);
    if (direct == nullptr)
    {
        paintStatus (g);
        paintMeters (g);
        paintBottomRow (g);
    }
    else
    {
        // What changes only with a preset, a parameter, the hover or freeze comes from images made
        // when it changes; the meters' bars move and are drawn.
        shownTexts(); // brings the texts and their version up to date
        blendCachedOverlay (*direct, overlays.status, kStatusBox, { texts.shownVersion, 0, 0, 0 },
                            [this] (juce::Graphics& overlay) { paintStatus (overlay); });
        // Wide enough for the labels, which reach from 262 to 106 units left of the view's right
        // edge, and high enough for the tracks from 140 and the labels down to 372.
        const juce::Rectangle<float> meters ((float) getWidth() - 266.0f, 136.0f, 164.0f, 240.0f);
        blendCachedOverlay (*direct, overlays.meterFrames, meters, { getWidth(), 0, 0, 0 },
                            [this] (juce::Graphics& overlay) { paintMeters (overlay, meterFrames); });
        // After the frames, since the bars lie on their tracks.
        paintMeters (g, meterLevels, direct);
        const auto row = juce::Rectangle<float> (kRowX, rowTop(), kRowCellWidth * kRowCells, kRowHeight).expanded (2.0f);
        // The key lists what the row's look follows: the texts, its switches, the cell under the
        // mouse and its height in the view. Something new drawn in the row needs a place in this
        // key.
        blendCachedOverlay (*direct, overlays.bottomRow, row,
                            { texts.shownVersion, rowSwitchesOn(), hoveredRowCell(), juce::roundToInt (rowTop()) },
                            [this] (juce::Graphics& overlay) { paintBottomRow (overlay); });
    }
    // Over the meters, which a moon near the right edge passes behind: a tooltip is read whole.
    paintMoonTooltip (g, centre);
    // Last, so that the veil dims the tooltip and the meters along with the rest.
    paintVeil (g, direct);
}

// Paints the scene through the framework alone, back to front, each layer straight onto g.
// paintComposited builds the same stack by its own means, so a layer moved here has to move there
// too.
void Hero::paintLayered (juce::Graphics& g)
{
    const auto w = (float) renderScaleOf (g);
    ensureBackground (w);
    // The background is one flat picture at or near the device's scale, so cheap resampling does
    // for it. The coarse glow images that follow are stretched and get the better quality.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (backgroundImage, stretch (backgroundImage, getLocalBounds().toFloat()));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    paintKeyLine (g, getLocalBounds());

    juce::Graphics::ScopedSaveState state (g);
    // Narrowed after the background and the key line, which belong to the whole view and would
    // lose their outer parts.
    g.reduceClipRegion (sceneClip());
    // Has to come before the first dirtyImage() below, so that the layers show this frame's light.
    simulation.render (w);
    const juce::Point<float> centre (kCentreX, kCentreY);
    paintStarfield (g, centre, w);
    drawGlowImage (g, simulation.grids[0].dirtyImage());
    drawGlowImage (g, simulation.grids[6].dirtyImage());
    paintMoons (g, centre, false);
    ensureBackdrop (w);
    g.drawImageTransformed (backdropImage, stretch (backdropImage, kVaelBox));
    for (size_t i : { 1u, 2u, 3u })
        drawGlowImage (g, simulation.grids[i].dirtyImage());
    paintFloorGlow (g);
    ensureGloss (w);
    g.drawImageTransformed (glossImage, stretch (glossImage, kVaelBox));
    drawGlowImage (g, simulation.grids[4].dirtyImage());
    drawGlowImage (g, simulation.grids[5].dirtyImage());
    paintOverlay (g, nullptr);
}

void Hero::splitFrameFromRim()
{
    // Per row, the one run of opaque base pixels (none where the opaque pixels are not one run). Rows
    // alike go into one band, which sends the run all its rows share: a row joins while that leaves at
    // most a pixel or two of it to the rim, and the band's rows before it lose few.
    constexpr int kRowSlack = 2, kBandWaste = 48;
    const auto& frame = caches.compositor.getFrame();
    const juce::Image::BitmapData base (caches.base, juce::Image::BitmapData::readOnly);
    const int width = base.width, height = base.height;
    // Trims the row from both ends and then looks for a hole between them. A row without an opaque
    // pixel and a row with a hole both give an empty range, and such rows are later sent from the
    // base.
    const auto opaqueRun = [&] (int y)
    {
        const auto* row = base.getLinePointer (y);
        const auto opaqueAt = [&] (int x) { return row[x * base.pixelStride + 3] == 255; };
        int first = 0, last = width;
        while (first < width && ! opaqueAt (first))
            ++first;
        while (last > first && ! opaqueAt (last - 1))
            --last;
        for (int x = first; x < last; ++x)
            if (! opaqueAt (x))
                return juce::Range<int>();
        return juce::Range<int> (first, last);
    };

    caches.framePieces.clear();
    caches.framePieceAt.clear();
    caches.rimPieces.clear();
    caches.rimPieceAt.clear();
    // A clipped image shares the pixels of its source, so a frame piece shows what each later
    // frame draws without being cut again. The pieces need renewal when the source's pixel data is
    // replaced, which paintComposited checks.
    const auto addPiece = [] (const juce::Image& image, juce::Rectangle<int> area, std::vector<juce::Image>& pieces,
                              std::vector<juce::Point<int>>& at)
    {
        if (area.isEmpty())
            return;
        pieces.push_back (image.getClippedImage (area));
        at.push_back (area.getPosition());
    };
    // Sends the run from the frame and what lies to its left and right from the base. For a band
    // without a run the base serves the full width. The pieces of a band do not overlap, so no
    // translucent rim pixel is drawn twice.
    const auto closeBand = [&] (int top, int bottom, juce::Range<int> run)
    {
        if (top >= bottom)
            return;
        addPiece (frame, { run.getStart(), top, run.getLength(), bottom - top }, caches.framePieces, caches.framePieceAt);
        if (run.isEmpty())
        {
            addPiece (caches.base, { 0, top, width, bottom - top }, caches.rimPieces, caches.rimPieceAt);
            return;
        }
        addPiece (caches.base, { 0, top, run.getStart(), bottom - top }, caches.rimPieces, caches.rimPieceAt);
        addPiece (caches.base, { run.getEnd(), top, width - run.getEnd(), bottom - top }, caches.rimPieces, caches.rimPieceAt);
    };

    int top = 0;
    juce::Range<int> band;
    for (int y = 0; y < height; ++y)
    {
        const auto run = opaqueRun (y);
        // False for row 0 alone, which has no band before it and opens the first one.
        if (y > top)
        {
            const auto joined = band.getIntersectionWith (run);
            const bool bothEmpty = band.isEmpty() && run.isEmpty();
            // Both losses are weighed. A row whose run is 4 pixels longer than the shared part
            // starts a new band, since 4 exceeds the slack of 2. Narrowing a band of 10 rows by 4
            // pixels wastes 40 and is accepted, while with 13 rows it would be 52, so the band is
            // closed.
            const bool joins = ! joined.isEmpty() && run.getLength() - joined.getLength() <= kRowSlack
                               && (y - top) * (band.getLength() - joined.getLength()) <= kBandWaste;
            if (bothEmpty || joins)
            {
                band = joined;
                continue;
            }
            closeBand (top, y, band);
        }
        top = y;
        band = run;
    }
    // The last band has no following row to close it. For an image without rows this does nothing.
    closeBand (top, height, band);
    caches.piecesBase = caches.base.getPixelData();
    caches.piecesFrame = frame.getPixelData();
}


// Redraws the pictures that depend on the frame's size, scale or offset and not on the simulation.
// The compositor must have been prepared first, since the frame's size is taken from it.
void Hero::rebuildCompositorCaches (float frameScale, juce::Point<float> offset, int renderScale)
{
    auto& compositor = caches.compositor;
    const auto frameTransform = juce::AffineTransform::scale (frameScale).translated (offset);
    const auto& frame = compositor.getFrame();

    // Drawn at scale 1 or 2 and resampled here once to the display's real scale, such as from 2 to
    // 1.5, so that the single frames need no resampling of it.
    ensureBackground ((float) renderScale);
    // Same size as the frame, so that the two match pixel for pixel. A new image also has new
    // pixel data, by which paintComposited notices that the pieces have to be cut again.
    caches.base = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (caches.base);
        g.addTransform (frameTransform);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (backgroundImage, stretch (backgroundImage, getLocalBounds().toFloat()));
    }

    // Redraws a picture of the vael's box at the frame's scale and notes the whole frame pixel
    // where it belongs. The mapping is moved by that pixel, so the fraction in the offset is
    // already contained in the picture.
    auto toFrameImage = [&] (const juce::Image& source, juce::Image& target, juce::Point<int>& at) {
        const auto area = compositor.toFrame (kVaelBox);
        at = area.getPosition();
        target = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true,
                              juce::SoftwareImageType());
        juce::Graphics g (target);
        g.addTransform (frameTransform.translated ((float) -at.x, (float) -at.y));
        g.drawImageTransformed (source, stretch (source, kVaelBox));
    };
    ensureBackdrop ((float) renderScale);
    toFrameImage (backdropImage, caches.backdrop, caches.backdropAt);
    ensureGloss ((float) renderScale);
    toFrameImage (glossImage, caches.gloss, caches.glossAt);
    // Found after both pictures are finished, as a change to the pixels would make the runs wrong.
    HeroCompositor::findLitRuns (caches.backdrop, caches.backdropLit);
    HeroCompositor::findLitRuns (caches.gloss, caches.glossLit);

    {
        const juce::Rectangle<float> disc (438.0f, 66.0f, 392.0f, 392.0f);
        const auto area = compositor.toFrame (disc);
        caches.rimAt = area.getPosition();
        caches.rim = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true,
                                  juce::SoftwareImageType());
        juce::Graphics g (caches.rim);
        g.addTransform (frameTransform.translated ((float) -area.getX(), (float) -area.getY()));
        juce::Path clip;
        clip.addEllipse (disc);
        // The same disc that clips the live wave, so the stored rim ends at the same edge.
        g.reduceClipRegion (clip);
        paintFreezeRim (g, 1.0f);
    }


    // These three values are compared in paintComposited on each frame and are set last, when the
    // caches match them.
    caches.builtScale = frameScale;
    caches.builtOffset = offset;
    caches.builtRenderScale = renderScale;
}

// Opens a layer's image for drawing in design coordinates, with the area's corner at pixel (0, 0).
// It returns null for an empty area. Otherwise the graphics state has been saved, and the caller
// must call restoreState() when done, or clips and transforms would pile up in the Graphics that
// is kept.
juce::Graphics* Hero::beginSoftLayer (SoftLayer& layer, juce::Rectangle<float> designArea, float scale)
{
    // Wiping the part used last time is enough, since the clip set below confines drawing to that
    // part.
    if (layer.image.isValid() && ! layer.usedPixels.isEmpty())
        layer.image.clear (layer.usedPixels);
    layer.drawn = false;
    layer.usedPixels = {};
    if (designArea.isEmpty())
        return nullptr;

    // Rounded up with a pixel to spare: a width of 50.3 units at scale 0.5 gives 26 + 1 = 27
    // pixels.
    const int w = (int) std::ceil (designArea.getWidth() * scale) + 1;
    const int h = (int) std::ceil (designArea.getHeight() * scale) + 1;
    if (! layer.image.isValid() || layer.image.getWidth() < w || layer.image.getHeight() < h)
    {
        // Room to spare, so that a growing moon does not reallocate on every frame.
        layer.graphics.reset();
        layer.image = juce::Image (juce::Image::ARGB, w + 16, h + 16, true, juce::SoftwareImageType());
    }
    if (layer.graphics == nullptr)
        layer.graphics = std::make_unique<juce::Graphics> (layer.image);

    layer.usedPixels = { 0, 0, w, h };
    // The area is widened to the whole pixels taken, 27 pixels at scale 0.5 being 54 units, so one
    // pixel stays exactly 1 / scale units and the picture is not stretched when it is laid on the
    // frame.
    layer.area = designArea.withSize ((float) w / scale, (float) h / scale);
    layer.scale = scale;
    layer.drawn = true;
    auto& g = *layer.graphics;
    g.saveState();
    g.reduceClipRegion (layer.usedPixels);
    g.addTransform (juce::AffineTransform::translation (-designArea.getX(), -designArea.getY()).scaled (scale));
    return &g;
}

// Keeps a painted picture, the master, over many frames and adapts it: small changes of size by
// stretching, small changes of alpha through the copy in shown, and movement by placing it
// elsewhere. The callback must paint with the alpha it is handed, which is the master's and not
// this frame's.
template <typename Paint>
void Hero::placeCachedLayer (CachedSoftLayer& layer, juce::Point<float> centre, float size, float alpha, juce::Colour colour,
                             juce::Rectangle<float> designArea, float scale, Paint&& paint)
{
    // Cleared first, so that each early return leaves the layer out of this frame while its master
    // is kept for later.
    layer.visible = false;
    if (designArea.isEmpty() || size <= 0.0f || alpha <= 0.0f)
        return;

    // Redrawn only when the look has moved further than the eye can tell: a colour channel by more than
    // 2 (the layer's light is faint, so that is well under one step of the picture), the size beyond what
    // stretching the drawn picture hides, the alpha beyond the master's room.
    auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    // valid is tested before the division, so a layer that has not been drawn yet never divides by
    // its size. The alpha may not exceed the master's, because the copy can dim but not brighten.
    const bool fits = layer.valid && layer.master.scale == scale && std::abs (size / layer.size - 1.0f) <= 0.04f
                      && alpha <= layer.alpha && alpha >= 0.7f * layer.alpha && near (colour, layer.colour);
    if (! fits)
    {
        // The master gets room above this alpha, so that it serves while the alpha rises or falls a little.
        layer.centre = centre;
        layer.size = size;
        // An alpha of 0.34 gives a master of 0.4, which then serves from 0.28 to 0.4.
        layer.alpha = alpha / 0.85f;
        layer.colour = colour;
        // No opacity is negative, so this forces a new copy even if the number happens to come out
        // the same as before.
        layer.shownOpacity = -1;
        layer.valid = false;
        // Has to happen before beginSoftLayer, which overwrites usedPixels. A smaller new picture
        // would otherwise leave the edge of the old one in the copy.
        if (layer.shown.isValid() && ! layer.master.usedPixels.isEmpty())
            layer.shown.clear (layer.master.usedPixels);
        if (auto* g = beginSoftLayer (layer.master, designArea, scale))
        {
            paint (*g, layer.alpha);
            g->restoreState();
            layer.valid = true;
        }
        if (! layer.valid)
            return;
        const auto& image = layer.master.image;
        // The copy follows when the master's image has grown, since both are addressed by the same
        // pixels.
        if (! layer.shown.isValid() || layer.shown.getBounds() != image.getBounds())
            layer.shown = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    }

    // In 256ths, so 256 is the master unchanged. Just after a redraw the ratio is 0.85 and this is
    // 218.
    const int opacity = juce::jlimit (0, 256, juce::roundToInt (alpha / layer.alpha * 256.0f));
    if (opacity != layer.shownOpacity)
    {
        HeroCompositor::copyWithOpacity (layer.master.image, layer.shown, layer.master.usedPixels, opacity);
        layer.shownOpacity = opacity;
    }

    // The drawn picture, moved to the centre and stretched to the size of this frame.
    const float stretchBy = size / layer.size;
    // Moves a rectangle with the layer's centre and scales its distance from it. With a master
    // drawn at centre 100 and size 10, a left edge at 80 goes to 104 - 20 * 1.02 = 83.6 once the
    // centre is 104 and the size 10.2.
    auto place = [&] (juce::Rectangle<float> r) {
        return juce::Rectangle<float> (centre.x + (r.getX() - layer.centre.x) * stretchBy,
                                       centre.y + (r.getY() - layer.centre.y) * stretchBy, r.getWidth() * stretchBy,
                                       r.getHeight() * stretchBy);
    };
    const auto& master = layer.master;
    layer.area = place (master.area);
    // The compositor gets the whole image with its spare pixels, so it needs the place of all of
    // it, while area limits the drawing to the part in use.
    layer.whole = place ({ master.area.getX(), master.area.getY(), (float) master.image.getWidth() / master.scale,
                           (float) master.image.getHeight() / master.scale });
    layer.visible = true;
}

void Hero::addCachedLayer (HeroCompositor& compositor, const CachedSoftLayer& layer)
{
    if (layer.visible)
        compositor.addBilinear (layer.shown, layer.whole, layer.area);
}

// The image may be larger than the part in use, so its full extent is worked out from the layer's
// scale and given along with the area.
void Hero::addSoftLayer (HeroCompositor& compositor, const SoftLayer& layer)
{
    if (! layer.drawn)
        return;
    const auto& image = layer.image;
    const juce::Rectangle<float> whole (layer.area.getX(), layer.area.getY(), (float) image.getWidth() / layer.scale,
                                        (float) image.getHeight() / layer.scale);
    compositor.addBilinear (image, whole, layer.area);
}

void Hero::paint (juce::Graphics& g)
{
    const double start = millisecondsNow();
    if (layeredPaint)
        paintLayered (g);
    else
        paintComposited (g);
    // Reports the time of the whole paint in seconds, whichever path was taken.
    if (onPainted != nullptr)
        onPainted ({ (millisecondsNow() - start) / 1000.0 });
}

// Builds the scene in an image of device pixels and sends it out in one go: caches, simulation,
// soft layers, the stack of glow, then rings and texts on top. The order is binding, as each stage
// reads what the one before has written.
void Hero::paintComposited (juce::Graphics& g)
{
    const double start = millisecondsNow();
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int renderScale = renderScaleOf (g);
    const auto origin = deviceOriginOf (*this, deviceScale);
    // Splits the view's device position into a whole pixel and a fraction: 100.4 becomes 100 and
    // 0.4. The frame is laid on the whole pixel and the drawing inside it is shifted by the
    // fraction, so shapes appear where they belong.
    const juce::Point<float> whole (std::floor (origin.x), std::floor (origin.y));
    const auto offset = origin - whole;

    auto& compositor = caches.compositor;
    // Rounded up with the fraction included, so the last partly covered pixel has a place: 900
    // units at 1.25 with an offset of 0.4 need 1126 pixels.
    const bool changed = compositor.prepare ((int) std::ceil ((float) getWidth() * deviceScale + offset.x),
                                             (int) std::ceil ((float) getHeight() * deviceScale + offset.y), deviceScale,
                                             offset);
    if (changed || caches.builtRenderScale != renderScale || caches.builtScale != deviceScale
        || caches.builtOffset != offset || backgroundImage.getWidth() != juce::roundToInt ((float) getWidth() * (float) renderScale))
        rebuildCompositorCaches (deviceScale, offset, renderScale);

    const double afterSetup = millisecondsNow();
    // The sharp grids are drawn straight onto the frame's pixels, so they need no resampling.
    simulation.renderOnFrame (deviceScale, offset);
    const double afterSimulation = millisecondsNow();

    const juce::Point<float> centre (kCentreX, kCentreY);
    const bool stars = updateStarImage (centre, (float) renderScale);

    // The moons and the floor glow sit between glow layers: soft layers at half the frame's resolution.
    const float softScale = 0.5f * deviceScale;
    const auto colours = moonColours();
    for (int i = 0; i < 4; ++i)
    {
        const auto moon = simulation.moonGeometry (i, 0.0f);
        const float reach = 2.6f * moon.radius + 1.0f;
        const juce::Point<float> p (kCentreX + moon.x, kCentreY + moon.y);
        // A moon of almost no weight gets an empty area, for which placeCachedLayer hides the
        // layer and draws nothing.
        const auto area = moon.weight >= 0.005f ? juce::Rectangle<float> (p.x - reach, p.y - reach, 2.0f * reach, 2.0f * reach)
                                                : juce::Rectangle<float>();
        caches.moonInFront[(size_t) i] = moon.depth >= 0.0f;
        const auto colour = colours[(size_t) i];
        // Moves the depth from a range of -1 to 1 to one of 0 to 1.
        const float strength = moon.weight >= 0.005f ? moonStrength (moon.weight, 0.5f * moon.depth + 0.5f) : 0.0f;
        placeCachedLayer (caches.moons[(size_t) i], p, moon.radius, strength, colour, area, softScale,
                          [&] (juce::Graphics& layer, float drawnStrength) {
                              paintMoonShape (layer, p, moon.radius, drawnStrength, colour);
                          });
    }
    const auto body = bodyColour();
    // Centre and size are constant, so colour and alpha are what can make this layer be drawn
    // anew.
    placeCachedLayer (caches.floor, { kCentreX, 407.04f }, 1.0f, floorGlowAlpha(), body, kFloorBox, softScale,
                      [body] (juce::Graphics& layer, float alpha) { paintFloorGlowShape (layer, body, alpha); });
    const double afterLayers = millisecondsNow();

    // From here to compose() the calls register layers from back to front, and their order is the
    // order of the picture.
    compositor.begin (caches.base, sceneClip().toFloat());
    compositor.addSky (stars ? starImage : juce::Image(), getLocalBounds().toFloat(), starChunks.data(), starChunkWidth);
    auto addGrid = [&compositor, this] (size_t index) {
        const auto part = simulation.grids[index].dirtyImage();
        if (part.isEmpty())
            return;
        // The whole image's place, from the drawn cells' place: the drawn part is sampled with its neighbours.
        const float cellWidth = part.area.getWidth() / (float) part.cells.getWidth();
        const float cellHeight = part.area.getHeight() / (float) part.cells.getHeight();
        // Twenty drawn cells over 40 units make a cell 2 units wide. If they begin at cell 5, the
        // whole image begins 10 units to the left of them.
        const juce::Rectangle<float> whole (part.area.getX() - (float) part.cells.getX() * cellWidth,
                                            part.area.getY() - (float) part.cells.getY() * cellHeight,
                                            (float) part.image.getWidth() * cellWidth,
                                            (float) part.image.getHeight() * cellHeight);
        // Grids cleared every frame are dark outside the tiles their last resolve rewrote.
        const auto& grid = simulation.grids[index];
        // The trail grid keeps its light from frame to frame, so it may be lit outside the tiles
        // changed last and is passed without them.
        const bool cleared = index != (size_t) VaelSimulation::trailGrid;
        // The halo lights nearly the whole view.
        compositor.addBilinear (part.image, whole, part.area, cleared ? &grid.changedRegions() : nullptr,
                                GlowGrid::kTileHeight, index == (size_t) VaelSimulation::haloGrid);
    };
    // For grids drawn on the frame's own pixels: they are placed at a whole position and not
    // stretched, unlike those of addGrid.
    auto addFrameGrid = [&compositor, this] (size_t index) {
        // Cleared every frame, so dark outside the tiles the last resolve rewrote.
        const auto& grid = simulation.grids[index];
        const auto part = grid.dirtyImage();
        if (! part.isEmpty())
            compositor.addFrameImage (part.image, simulation.framePosition ((int) index), part.cells, grid.changedRegions(),
                                      GlowGrid::kTileHeight);
    };
    auto addMoons = [&compositor, this] (bool front) {
        for (size_t i = 0; i < caches.moons.size(); ++i)
            if (caches.moonInFront[i] == front)
                addCachedLayer (compositor, caches.moons[i]);
    };
    addGrid (0);
    addFrameGrid (6);
    addMoons (false);
    compositor.addFrameImage (caches.backdrop, caches.backdropAt, caches.backdrop.getBounds(), &caches.backdropLit);
    {
        // Body and trails share their cells and follow each other in the stack: trails laid over the body
        // once per cell, and one image resampled in place of two.
        const auto body = simulation.grids[(size_t) VaelSimulation::bodyGrid].dirtyImage();
        const auto trails = simulation.grids[(size_t) VaelSimulation::trailGrid].dirtyImage();
        // Stacking works cell by cell and needs two images of equal size with something in both.
        // Otherwise the two grids are added one after the other, in the same order.
        if (body.isEmpty() || trails.isEmpty() || body.image.getBounds() != trails.image.getBounds())
        {
            addGrid ((size_t) VaelSimulation::bodyGrid);
            addGrid ((size_t) VaelSimulation::trailGrid);
        }
        else
        {
            // A grid that keeps its light is drawn whole, so the trails' part is the whole of both.
            HeroCompositor::stackImages (body.image, trails.image, caches.bodyTrails);
            compositor.addBilinear (caches.bodyTrails, trails.area, trails.area);
        }
    }
    addFrameGrid (3);
    addCachedLayer (compositor, caches.floor);
    compositor.addFrameImage (caches.gloss, caches.glossAt, caches.gloss.getBounds(), &caches.glossLit);
    addGrid (4);
    addFrameGrid (5);
    addMoons (true);
    // Must be done before anything is drawn through the frame's Graphics, since the rings, texts
    // and veil are laid over the composed pixels.
    compositor.compose();
    const double afterCompose = millisecondsNow();

    auto& frameGraphics = compositor.getGraphics();
    {
        juce::Graphics::ScopedSaveState state (frameGraphics);
        // Before the clip is narrowed to the scene, as the line is drawn for the bounds of the
        // whole view.
        paintKeyLine (frameGraphics, getLocalBounds());
        frameGraphics.reduceClipRegion (sceneClip());
        paintOverlay (frameGraphics, &compositor);
    }
    const double afterVector = millisecondsNow();

    // The frame goes out at a whole device pixel: a fraction would make the framework resample all of
    // it. Where the base is opaque the frame is copied; the rim with its rounded corners never changes
    // and comes from the base, which has alpha.
    if (caches.piecesBase != caches.base.getPixelData() || caches.piecesFrame != compositor.getFrame().getPixelData())
        splitFrameFromRim();
    // Puts the frame a 64th of a pixel past the whole position, 100.0156 instead of 100. A
    // rounding error in the transform could otherwise give 99.9999, which falls into the pixel
    // before.
    const float nudge = 1.0f / 64.0f;
    const auto placement = juce::AffineTransform::translation (whole.x - origin.x + nudge, whole.y - origin.y + nudge)
                               .scaled (1.0f / deviceScale);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // Each piece is moved by its position in frame pixels first and then scaled down by the
        // device scale with the rest, so one pixel of a piece covers one device pixel.
        const auto send = [&g, &placement] (const std::vector<juce::Image>& pieces, const std::vector<juce::Point<int>>& at)
        {
            for (size_t i = 0; i < pieces.size(); ++i)
                g.drawImageTransformed (pieces[i], juce::AffineTransform::translation (at[i].toFloat()).followedBy (placement));
        };
        send (caches.framePieces, caches.framePieceAt);
        send (caches.rimPieces, caches.rimPieceAt);
    }
    const double end = millisecondsNow();

    // In milliseconds. Compositing also takes in the setup at the start and the sending at the
    // end, so the four values add up to the whole time from start to end.
    paintTimes.simulation = afterSimulation - afterSetup;
    paintTimes.layers = afterLayers - afterSimulation;
    paintTimes.compositing = (afterCompose - afterLayers) + (end - afterVector) + (afterSetup - start);
    paintTimes.vector = afterVector - afterCompose;
}
} // namespace VaelUI
