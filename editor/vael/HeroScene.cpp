// The scene around the vael: the starfield bitmap, the moons, the note ring and the moon tooltip.
#include "Hero.h"

#include "CoverageMask.h"

#include "HeroPaintHelpers.h"
#include "editor/controls/Drawing.h"
#include "family/Fonts.h"
#include "processor/Parameters.h"
#include "processor/VaelProcessor.h"

#include <cmath>

namespace VaelUI
{
namespace
{
using namespace heroPaint;

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr const char* kMoonNames[4] { "ECHO", "SHIMMER", "DEEP", "GHOST" };
// How far each moon's colour moves from the body's colour toward its own, in the same order as
// kMoonNames and the colour list in moonColours.
constexpr float kMoonBlend[4] { 0.3f, 0.55f, 0.6f, 0.7f };


// Each channel moved toward white so that only the given share of its distance remains, truncated.
juce::Colour lightened (juce::Colour c, float keep)
{
    // With keep at 0.7692308 a channel of 100 gives 255 - 155 x 0.7692308 = 135.77, stored as 135.
    // A channel of 255 stays 255.
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}


// Zero for a point inside the rectangle or on its edge, otherwise the straight distance to the
// nearest edge or corner.
float distanceToRectangle (float x, float y, juce::Rectangle<float> r)
{
    // At most one of the two outer terms is positive, so the 0 in the middle wins while the point
    // lies within the rectangle's span on this axis.
    const float dx = juce::jmax (r.getX() - x, 0.0f, x - r.getRight());
    const float dy = juce::jmax (r.getY() - y, 0.0f, y - r.getBottom());
    return std::sqrt (dx * dx + dy * dy);
}

// Counts characters, not bytes, so a name with a non-ASCII accidental still counts as two.
int codePoints (const juce::String& s) { return s.length(); }
} // namespace

// Called for every lit pixel of the sky: inlined into its loops.
forcedinline void Hero::addLight (juce::Image::BitmapData& pixels, int col, int row, float coverage, juce::Colour colour)
{
    // Callers pass pixels past the image's edges, since halos, glints and discs are not clipped
    // beforehand. This test is what keeps the write inside the bitmap.
    if (col < 0 || row < 0 || col >= pixels.width || row >= pixels.height)
        return;
    // The pixel is handled as one 32-bit word with alpha in the top byte, so a word below
    // 0x01000000 has no alpha and has not been lit since the last clearing.
    auto* word = reinterpret_cast<juce::uint32*> (pixels.getPixelPointer (col, row));
    if (*word < 0x01000000u)
    {
        // Recorded on the first light only. Callers pass a coverage of at least 0.004, and 255 x
        // 0.004 rounds to 1, so alpha is non-zero afterwards and the pixel is not listed twice.
        touchedPixels.push_back (col + row * pixels.width);
        // Each row has 64 bits, one per chunk of columns, telling which stretches of the row hold
        // light.
        starChunks[(size_t) row] |= uint64_t (1) << starChunkOfColumn[(size_t) col];
    }

    // Additive light, each channel saturating at 255 so that overlapping stars never wrap.
    auto add = [coverage] (juce::uint32 current, float channel) {
        return (juce::uint32) juce::jmin (255, (int) current + juce::roundToInt (channel * coverage));
    };
    const auto p = *word;
    // Alpha grows by 255 x coverage and each colour channel by no more than that, so no channel
    // can exceed alpha. The premultiplied ARGB format needs this.
    const auto a = add (p >> 24, 255.0f);
    const auto r = add ((p >> 16) & 0xff, (float) colour.getRed());
    const auto gr = add ((p >> 8) & 0xff, (float) colour.getGreen());
    const auto b = add (p & 0xff, (float) colour.getBlue());
    *word = (a << 24) | (r << 16) | (gr << 8) | b;
}

// Brings starImage up to date for a view centre c and a scale s in pixels per view unit. Returns
// false when the scaled size rounds to nothing, true when there is an image to draw, including one
// kept from the previous paint.
bool Hero::updateStarImage (juce::Point<float> c, float s)
{
    const int w = juce::roundToInt ((float) getWidth() * s);
    const int h = juce::roundToInt ((float) getHeight() * s);
    if (w < 1 || h < 1)
        return false;

    if (! starImage.isValid() || starImage.getWidth() != w || starImage.getHeight() != h)
    {
        // The new image starts cleared. The old pixel list has to go with the old image, because
        // its indices were built from the old width.
        starImage = juce::Image (juce::Image::ARGB, w, h, true);
        touchedPixels.clear();
        touchedPixels.reserve ((size_t) (w * h) / 16);
        // Forces a fresh sky in this same call, whatever starsRedraw holds, so a blank image is
        // not shown after a resize.
        starImageValid = false;
        // Rounded up so that the chunk index stays within the 64 bits of a row: a width of 1000
        // gives chunks of 16 columns, and the last column, 999, falls in chunk 62.
        starChunkWidth = (w + 63) / 64;
        starChunks.assign ((size_t) h, 0);
        starChunkOfColumn.resize ((size_t) w);
        for (int col = 0; col < w; ++col)
            starChunkOfColumn[(size_t) col] = (uint8_t) (col / starChunkWidth);
    }

    // The sky is recomputed on every second paint only; the paint in between shows the last one.
    if (starImageValid && ! starsRedraw)
    {
        // The flag alternates: a paint that draws the sky clears it, the next one sets it here and
        // reuses the image, and the one after that draws again.
        starsRedraw = true;
        return true;
    }
    starsRedraw = false;
    starImageValid = true;

    // Only the pixels lit last time are set back to zero, which is far less work than clearing the
    // whole bitmap. When rows follow each other without padding, the stored index addresses the
    // pixel directly; otherwise it is split back into column and row.
    juce::Image::BitmapData pixels (starImage, juce::Image::BitmapData::readWrite);
    if (pixels.lineStride == 4 * w && pixels.pixelStride == 4)
        for (auto index : touchedPixels)
            reinterpret_cast<juce::uint32*> (pixels.data)[index] = 0;
    else
        for (auto index : touchedPixels)
            *reinterpret_cast<juce::uint32*> (pixels.getPixelPointer (index % w, index / w)) = 0;
    // Emptied only after the loop above has used it; addLight fills it again for this sky.
    touchedPixels.clear();
    std::fill (starChunks.begin(), starChunks.end(), 0); // set again as pixels light up

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto content = contentArea (width, height);
    // Areas, in view units, in which no star may shine. The third follows the right edge and the
    // fourth the bottom of the content area.
    const juce::Rectangle<float> clearances[4] { { 84.0f, 140.0f, 258.0f, 220.0f },
                                                 { 88.0f, 342.0f, 310.0f, 120.0f },
                                                 { width - 268.0f, 130.0f, 170.0f, 270.0f },
                                                 { 336.0f, content.getBottom() - 48.0f, 596.0f, 48.0f } };
    // Strength of the outward push. It is zero when swell is zero, and then the displacement below
    // is skipped.
    const float h0 = (0.6f * scopePeak + 0.7f) * swell;
    const auto time = (float) simulation.time;
    const auto body = lightened (bodyColour(), 0.7692308f);

    for (const auto& star : stars)
    {
        float x = c.x + std::cos (star.angle) * star.radius;
        float y = c.y + std::sin (star.angle) * star.radius;
        // The limit is 196 + 176.4, the radius at which a reaches 0, so pushed stars join the
        // unmoved ones without a jump.
        if (h0 > 0.001f && star.radius < 372.4f)
        {
            // The massive swell pushes the nearer stars outward in waves.
            const float a = 1.0f - (star.radius - 196.0f) / 176.4f;
            // The sine plus 1.2 stays between 0.2 and 2.2, so the push is never inward. At radius
            // 284.2 a is 0.5, and the push runs from 0.05 to 0.55 times h0.
            const float push = (std::sin (0.9f * time + 5.0f * star.angle + 0.1f * star.phase) + 1.2f) * a * a * h0;
            const float sway = 0.6f * h0 * a;
            x += std::cos (star.angle) * push + sway * std::sin (1.3f * time + 9.0f * star.angle);
            y += std::sin (star.angle) * push + sway * std::cos (1.1f * time + 7.0f * star.angle);
        }
        // Tested after the displacement, so a star pushed into the four-unit margin disappears as
        // well.
        if (x < 4.0f || x > width - 4.0f || y < 4.0f || y > height - 4.0f)
            continue;

        float clearance = 1.0f;
        // The distance is scaled to run from 0 at a rectangle to 1 at 40 units and beyond. The
        // factors multiply, so a star near two rectangles is dimmed by both.
        for (const auto& r : clearances)
            clearance *= smoothstep (juce::jlimit (0.0f, 1.0f, distanceToRectangle (x, y, r) / 40.0f));
        if (clearance <= 0.0f)
            continue;

        // A product of two sines running at different rates, mapped to 0 to 1, so the flicker does
        // not look like a plain pulse.
        const float tw = 0.5f + 0.5f * std::sin (star.phase) * std::sin (0.37f * star.phase + 1.3f);
        // The depth of the flicker: fixed and slight for the two lowest layers, and following
        // twinkle for the others.
        const float d = star.layer < 2 ? 0.2f : 0.35f * twinkle + 0.55f;
        // The first factor runs from 1 - d at tw 0 to 1 + d at tw 1, which is 0.8 to 1.2 for the
        // lowest layers.
        const float e = (2.0f * d * tw * tw + 1.0f - d) * (0.7f * activity + 0.7f) * star.brightness;
        const float alpha = clearance * juce::jlimit (0.0f, 0.9f, e);
        if (alpha < 0.01f)
            continue;

        // Near the body a star takes up to three quarters of the body's lightened colour. That
        // share holds out to radius 196, then decays, to about 0.28 at radius 303.8.
        auto colour = Colours::starCold.interpolatedWith (Colours::starWarm, 0.6f * star.random)
                          .interpolatedWith (body, 0.75f * std::exp (-juce::jmax (star.radius - 196.0f, 0.0f) / 107.8f));
        // The blue or gold tint is strongest when the star is dimmest: half at tw 0, none at tw 1.
        if (star.layer == 3)
            colour = colour.interpolatedWith (star.random > 0.5f ? Colours::starBlue : Colours::starGold, 0.5f * (1.0f - tw));

        splatStar (pixels, x, y, star.size, colour, alpha, s);

        const float sx = s * x, sy = s * y;
        if (star.layer >= 2)
        {
            // The halo's full radius in pixels, wider and stronger for layer 3 than for layer 2.
            const float k = (star.layer == 3 ? 7.0f : 3.0f) * s;
            const float share = star.layer == 3 ? 0.3f : 0.14f;
            // Only where the halo's light can reach 0.004, (1 - q)^3 x alpha x share >= 0.004, and a
            // little beyond, so that the test below still decides.
            const float reach = 1.0f - std::cbrt (0.004f / (alpha * share)) + 0.01f;
            // q is a squared distance over k squared, hence the root. With alpha 0.5, share 0.3
            // and k 7, reach is about 0.711 and extent about 5.9 pixels.
            const float extent = k * std::sqrt (juce::jlimit (0.0f, 1.0f, reach));
            // Half a pixel is taken off because light is measured at pixel centres. The other
            // bound keeps the rows within the halo's full radius.
            const int rowFrom = juce::jmax ((int) (sy - k), (int) std::floor (sy - 0.5f - extent));
            const int rowTo = juce::jmin ((int) (sy + k), (int) std::ceil (sy - 0.5f + extent));
            // When reach is not positive even the halo's centre is too faint, so the start is put
            // past the end and the loop does not run.
            for (int row = reach > 0.0f ? rowFrom : rowTo + 1; row <= rowTo; ++row)
            {
                const float dy = (float) row + 0.5f - sy;
                // Half the width of the halo at this row. Rows are rounded outward, so dy can
                // exceed extent, and the lower limit of 0 keeps the root valid.
                const float across = std::sqrt (juce::jmax (extent * extent - dy * dy, 0.0f));
                const int colFrom = juce::jmax ((int) (sx - k), (int) std::floor (sx - 0.5f - across));
                const int colTo = juce::jmin ((int) (sx + k), (int) std::ceil (sx - 0.5f + across));
                for (int col = colFrom; col <= colTo; ++col)
                {
                    const float dx = (float) col + 0.5f - sx;
                    const float q = (dx * dx + dy * dy) / (k * k);
                    if (q >= 1.0f)
                        continue;
                    const float light = (1.0f - q) * (1.0f - q) * (1.0f - q) * alpha * share;
                    if (light >= 0.004f)
                        addLight (pixels, col, row, light, colour);
                }
            }
        }
        if (star.layer == 3)
        {
            // Arm length of the star's cross, 5 to 10 view units, growing and shrinking with the
            // flicker.
            const float r = (5.0f * tw + 5.0f) * s;
            const int cx = (int) sx, cy = (int) sy;
            // Starts one pixel out, so the four arms do not pile their light onto the centre that
            // splatStar has lit.
            for (int m = 1; r >= 1.0f && (float) m <= r; ++m)
            {
                // Squared falloff: with r 7.5, the third pixel has fall 0.6 and gets 0.36 x 0.4 =
                // 0.144 of alpha.
                const float fall = 1.0f - (float) m / r;
                const float light = fall * fall * alpha * 0.4f;
                if (light < 0.004f)
                    continue;
                addLight (pixels, cx + m, cy, light, colour);
                addLight (pixels, cx - m, cy, light, colour);
                addLight (pixels, cx, cy + m, light, colour);
                addLight (pixels, cx, cy - m, light, colour);
            }
        }
    }

    return true;
}

void Hero::paintStarfield (juce::Graphics& g, juce::Point<float> centre, float scale)
{
    if (! updateStarImage (centre, scale))
        return;
    // The bitmap already has about one pixel per output pixel, so cheap resampling is enough for
    // the small stretch left by rounding its size.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (starImage,
                            juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                .getTransformToFit (starImage.getBounds().toFloat(), getLocalBounds().toFloat()));
    // The setting stays with the graphics context, so it is put at medium for whatever is drawn
    // next.
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
}

// Draws a star's core as a small soft disc. x, y and size are in view units; s turns them into
// pixels.
void Hero::splatStar (juce::Image::BitmapData& pixels, float x, float y, float size, juce::Colour colour, float alpha,
                      float s)
{
    const float cx = s * x, cy = s * y;
    const float e = 0.5f * size * s;
    // A star narrower than a pixel is drawn at half a pixel's radius and dimmed by its area
    // instead, so it does not drop out between pixel centres. Size 0.6 at scale 1 gives e 0.3, r
    // 0.5 and a strength of 0.36 x alpha.
    const float r = juce::jmax (e, 0.5f);
    const float strength = juce::jmin (4.0f * e * e, 1.0f) * alpha;
    // One pixel of margin covers the soft edge, which ends at r + 0.5.
    const int row0 = (int) std::floor (cy - r - 1.0f), row1 = (int) std::ceil (cy + r + 1.0f);
    const int col0 = (int) std::floor (cx - r - 1.0f), col1 = (int) std::ceil (cx + r + 1.0f);
    for (int row = row0; row <= row1; ++row)
        for (int col = col0; col <= col1; ++col)
        {
            const float dx = (float) col + 0.5f - cx, dy = (float) row + 0.5f - cy;
            const float distance = std::sqrt (dx * dx + dy * dy);
            // Full inside r - 0.5, falling in a straight line to nothing at r + 0.5.
            const float coverage = juce::jlimit (0.0f, 1.0f, r + 0.5f - distance) * strength;
            if (coverage >= 0.004f)
                addLight (pixels, col, row, coverage, colour);
        }
}

juce::Colour Hero::bodyColour() const
{
    // The casts neither round nor clamp, so the simulation has to keep its channels within 0 to
    // 255.
    return juce::Colour ((juce::uint8) simulation.bodyR, (juce::uint8) simulation.bodyG, (juce::uint8) simulation.bodyB);
}

// Each moon's own colour mixed into the current body colour, so the moons shift with the body. The
// first moon, at 0.3, keeps 70 percent of the body's colour.
std::array<juce::Colour, 4> Hero::moonColours() const
{
    const auto body = bodyColour();
    const juce::Colour own[4] { Colours::echo, Colours::shimmer, Colours::deep, Colours::ghost };
    std::array<juce::Colour, 4> colours;
    for (size_t i = 0; i < 4; ++i)
        colours[i] = body.interpolatedWith (own[i], kMoonBlend[i]);
    return colours;
}

// Paints the moons on one side of the body. A depth of exactly 0 counts as front, so calling this
// once with each value of front paints every moon once.
void Hero::paintMoons (juce::Graphics& g, juce::Point<float> c, bool front) const
{
    const auto colours = moonColours();
    for (int i = 0; i < 4; ++i)
    {
        // The depth, taken as -1 to 1, is passed on as 0 (farthest) to 1 (nearest).
        const auto moon = simulation.moonGeometry (i, 0.0f);
        if ((moon.depth >= 0.0f) == front)
            paintMoon (g, c + juce::Point<float> (moon.x, moon.y), moon.radius, moon.weight, 0.5f * moon.depth + 0.5f,
                       colours[(size_t) i]);
    }
}

void Hero::paintMoon (juce::Graphics& g, juce::Point<float> p, float m, float w, float d, juce::Colour k) const
{
    if (w < 0.005f)
        return;
    paintMoonShape (g, p, m, moonStrength (w, d), k);
}

float Hero::moonStrength (float w, float d) const
{
    // A far moon keeps 0.55 of a near one's light. At full weight and nearest this gives 1.1,
    // rising to 1.98 when massive is 1; results above 1 are fine, as alphaOf limits the final
    // alpha.
    return (0.45f * d + 0.55f) * 1.1f * w * (0.8f * massive * massive + 1.0f);
}

// Builds a moon from three radial gradients, painted in order: a wide halo, an inner glow and a
// small highlight up and to the left. m is the moon's radius and h scales every alpha.
void Hero::paintMoonShape (juce::Graphics& g, juce::Point<float> p, float m, float h, juce::Colour k)
{
    const auto lifted = k.interpolatedWith (Colours::white, 0.18f);
    const float o = 2.6f * m;

    // The outer colour is k itself at zero alpha, so the halo fades out without drifting toward
    // another hue.
    juce::ColourGradient halo (withAlphaOf (k, 0.1f * h), p, k.withAlpha ((juce::uint8) 0), p.translated (o, 0.0f), true);
    // Stops are given as multiples of m and divided by o, because a gradient counts from 0 to 1
    // over its own radius. The brightest one, 0.95 m, lands at about 0.365 and forms the moon's
    // rim.
    halo.addColour (0.5f * m / o, withAlphaOf (k, 0.12f * h));
    halo.addColour (0.78f * m / o, withAlphaOf (lifted, 0.2f * h));
    halo.addColour (0.95f * m / o, withAlphaOf (lifted, 0.24f * h));
    halo.addColour (1.15f * m / o, withAlphaOf (k, 0.12f * h));
    halo.addColour (1.5f * m / o, withAlphaOf (k, 0.05f * h));
    halo.addColour (2.0f * m / o, withAlphaOf (k, 0.015f * h));
    g.setGradientFill (halo);
    g.fillEllipse (p.x - o, p.y - o, 2.0f * o, 2.0f * o);

    const float b = 0.6f * m;
    g.setGradientFill (juce::ColourGradient (withAlphaOf (k.interpolatedWith (Colours::white, 0.3f), 0.18f * h), p,
                                             k.withAlpha ((juce::uint8) 0), p.translated (b, 0.0f), true));
    g.fillEllipse (p.x - b, p.y - b, 2.0f * b, 2.0f * b);

    const juce::Point<float> q (p.x - 0.4f * m, p.y - 0.45f * m);
    const float r = 0.26f * m;
    g.setGradientFill (juce::ColourGradient (withAlphaOf (Colours::white, 0.09f * h), q,
                                             Colours::white.withAlpha ((juce::uint8) 0), q.translated (r, 0.0f), true));
    g.fillEllipse (q.x - r, q.y - r, 2.0f * r, 2.0f * r);
}

void Hero::paintRingCircle (juce::Graphics& g, juce::Point<float> c)
{
    // The radius of 201 is also where the outer ends of the ticks in paintNoteRing lie.
    g.setColour (Colours::white.withAlpha ((juce::uint8) 18));
    g.drawEllipse (c.x - 201.0f, c.y - 201.0f, 402.0f, 402.0f, 1.0f);
}

// Paints ticks, cells and labels for the twelve pitch classes. Though const, it refreshes the
// caches in texts and ringMasks. Without direct, or with c away from the design centre, every
// shape goes through g.
void Hero::paintNoteRing (juce::Graphics& g, juce::Point<float> c, bool withCircle, HeroCompositor* direct) const
{
    if (withCircle)
        paintRingCircle (g, c);

    std::array<float, 12> glow {};
    for (int j = 0; j < snapshot.scaleNotes.count && j < 12; ++j)
    {
        // The glow is stored per scale degree and moved here to its pitch class. Adding 12 before
        // the second remainder keeps a negative sum in range: -3 becomes 9.
        auto& cell = glow[(size_t) ((snapshot.root + snapshot.scaleNotes.notes[(size_t) j]) % 12 + 12) % 12];
        // If two degrees fall on one cell, the stronger glow stays, capped at 1.
        cell = juce::jmax (cell, juce::jmin (snapshot.glow[(size_t) j], 1.0f));
    }

    const int r = keyState.root;
    if (r != texts.ringNamesRoot || keyState.scale != texts.ringNamesScale)
    {
        // The cells of the scale take its spelled names, the others their plain ones.
        const auto& noteNames = VaelParameters::noteNames();
        // All plain names go in first, so that the spelled ones below replace just the cells of
        // the scale.
        for (int k = 0; k < 12; ++k)
            texts.ringNames[(size_t) k] = noteNames[k];
        const auto spelled = scaleNoteNames (r, keyState.scale);
        const auto notes = ScaleTable::notes (keyState.scale);
        texts.ringInScale = 0;
        for (int j = 0; j < notes.count && j < spelled.size(); ++j)
        {
            // With root 9, a note 4 steps up gives 13 and wraps to cell 1.
            const int cell = (notes.notes[(size_t) j] + r) % 12;
            texts.ringNames[(size_t) cell] = spelled[j];
            texts.ringInScale |= 1 << cell;
        }
        texts.ringNamesRoot = r;
        texts.ringNamesScale = keyState.scale;
    }
    const int inScale = texts.ringInScale;

    // Which cells count as lit: the sounding chord comes first, then the user's picks, and with
    // neither the whole scale.
    int lit = inScale;
    if (snapshot.chords && snapshot.chordMask != 0)
        lit = snapshot.chordMask;
    else if (keyState.picks >= 1)
        lit = keyState.picks;

    // In these modes a cell is just its tick and label, without disc, outline or hover look.
    const bool labelsOnly = pedal || keyState.chords;

    // With the frame at hand, the cells' fixed shapes come from masks scanned once; only their colours
    // are new each paint.
    auto* frame = direct != nullptr && c == juce::Point<float> (kCentreX, kCentreY) ? &direct->getFrame() : nullptr;
    // The key stands for whatever changes the shape besides scale and offset, such as a line
    // width; shapes that do not vary pass 0. Anything new that alters what draw paints has to
    // enter the key, or the old mask stays in use.
    const auto fillShape = [&] (CoverageMask& mask, juce::Rectangle<float> area, float key, juce::Colour colour, auto&& draw)
    {
        if (frame == nullptr)
        {
            g.setColour (colour);
            draw (g);
            return;
        }
        if (! mask.holds (direct->getScale(), direct->getOffset(), key))
            mask.make (area, direct->getScale(), direct->getOffset(), key, draw);
        mask.fill (*frame, colour);
    };

    for (int k = 0; k < 12; ++k)
    {
        // Angles run clockwise from the top, as x uses the sine and y subtracts the cosine: cell 3
        // sits at the right.
        const float theta = kTwoPi * (float) k / 12.0f;
        const float sn = std::sin (theta), cs = std::cos (theta);
        const float item = glow[(size_t) k];
        const bool isLit = ((lit >> k) & 1) != 0;
        const bool isInScale = ((inScale >> k) & 1) != 0;
        // Colours follow the interval from the root. Adding 12 keeps the index from going negative
        // for a root of 0 to 11: cell 2 with root 9 gives 5.
        const auto pc = pitchClassColour ((k - r + 12) % 12);

        auto& masks = ringMasks[(size_t) k];
        const juce::Line<float> tick (c.x + 194.0f * sn, c.y - 194.0f * cs, c.x + 201.0f * sn, c.y - 201.0f * cs);
        const float tickWidth = item > 0.05f ? 1.4f : 1.0f;
        // Each of the two tick widths has its own mask, so a note starting or ending switches
        // between them without a new scan.
        fillShape (masks.ticks[item > 0.05f ? 1 : 0], juce::Rectangle<float> (tick.getStart(), tick.getEnd()).expanded (2.0f),
                   tickWidth, (isLit ? Colours::ringTickLit : Colours::ringTick).interpolatedWith (pc, item),
                   [tick, tickWidth] (juce::Graphics& target) { target.drawLine (tick, tickWidth); });

        const juce::Point<float> centre (c.x + kNoteCellRadius * sn, c.y - kNoteCellRadius * cs);
        juce::Colour labelColour;
        if (labelsOnly)
        {
            if (item > 0.05f)
                labelColour = Colours::ringLabelSounding.interpolatedWith (pc.interpolatedWith (Colours::white, 0.35f), item);
            else
                labelColour = isLit ? Colours::ringLabel : Colours::ringLabelDark;
        }
        else
        {
            const float hv = cellHoverEase[(size_t) k], ck = cellClickEase[(size_t) k], rh = ringHoverEase;
            const juce::Rectangle<float> circle (centre.x - 8.5f, centre.y - 8.5f, 17.0f, 17.0f);
            if (! isLit)
            {
                // A cell outside the scale has no outline at rest; it appears as the ring is
                // hovered and strengthens when the cell itself is.
                const auto outline = withAlphaOf (Colours::white, isInScale ? 0.16f : 0.08f * rh)
                                         .interpolatedWith (Colours::white.withAlpha ((juce::uint8) 0x73), hv);
                if (outline.getFloatAlpha() > 0.005f)
                {
                    // The stored paths lie around the design centre, so they are shifted by the
                    // distance to c, which is zero when c is that centre.
                    const auto place = juce::AffineTransform::translation (c - juce::Point<float> (kCentreX, kCentreY));
                    const auto& dashed = texts.dashedCells[(size_t) k];
                    fillShape (masks.dashed, dashed.getBoundsTransformed (place).expanded (1.0f), 0.0f, outline,
                               [&dashed, place] (juce::Graphics& target) { target.fillPath (dashed, place); });
                }
                labelColour = (isInScale ? Colours::ringLabel : Colours::ringLabelOutside).interpolatedWith (Colours::ringLabelHover, hv);
            }
            else
            {
                if (ck * hv > 0.01f)
                {
                    g.setGradientFill (juce::ColourGradient (withAlphaOf (pc, 0.35f * ck * hv), centre,
                                                             pc.withAlpha ((juce::uint8) 0), centre.translated (18.0f, 0.0f), true));
                    g.fillEllipse (centre.x - 18.0f, centre.y - 18.0f, 36.0f, 36.0f);
                }
                // Lit cells rest at 0.3 of their strength and reach all of it when the ring is
                // fully hovered. An idle disc thus has alpha 0.2 x 0.3 = 0.06.
                const float v = 0.7f * rh + 0.3f;
                const juce::Rectangle<float> disc (centre.x - 9.0f, centre.y - 9.0f, 18.0f, 18.0f);
                fillShape (masks.disc, disc.expanded (1.0f), 0.0f, withAlphaOf (pc, (0.08f * hv + 0.2f + 0.15f * item) * v),
                           [disc] (juce::Graphics& target) { target.fillEllipse (disc); });
                // The outline's path is kept while its width stays.
                const float width = 0.3f * hv + 1.2f;
                auto& outline = texts.litCells[(size_t) k];
                // The width changes only while the hover eases, so the exact comparison is enough;
                // the empty test covers the first paint. The mask below has the same width as its
                // key and is renewed along with the path.
                if (texts.litCellWidths[(size_t) k] != width || outline.isEmpty())
                {
                    // As the framework outlines a circle: the ring between two circles.
                    const auto home = noteCellCentre (k);
                    const juce::Rectangle<float> cell (home.x - 8.5f, home.y - 8.5f, 17.0f, 17.0f);
                    outline.clear();
                    // At width 1.2 the circles have radii 9.1 and 7.9, and the even-odd rule set
                    // below leaves the band between them.
                    outline.addEllipse (cell.expanded (width * 0.5f));
                    outline.addEllipse (cell.reduced (width * 0.5f));
                    outline.setUsingNonZeroWinding (false);
                    texts.litCellWidths[(size_t) k] = width;
                }
                const auto place = juce::AffineTransform::translation (c - juce::Point<float> (kCentreX, kCentreY));
                fillShape (masks.outline, outline.getBoundsTransformed (place).expanded (1.0f), width,
                           withAlphaOf (pc, (0.25f * juce::jmax (item, hv) + 0.75f) * v),
                           [&outline, place] (juce::Graphics& target) { target.fillPath (outline, place); });
                labelColour = Colours::ringLabelPicked
                                  .interpolatedWith (Colours::ringLabelPickedBright, rh)
                                  .interpolatedWith (Colours::white, juce::jmax (item, hv));
            }
        }

        // The label's glyph box is centred on the cell.
        const auto& name = texts.ringNames[(size_t) k];
        // Colour is set on g and is not part of the cached layout, so a label can fade without
        // being laid out again.
        g.setColour (labelColour);
        texts.ringLabels[(size_t) k].drawCentred (g, name, codePoints (name) >= 2 ? texts.ringTight : texts.ring, centre);
    }
}

// Paints a faint ring around the moon in use and a pill beside it with the moon's name and amount.
// Paints nothing when no moon is pressed or hovered, or when its weight is below 0.02.
void Hero::paintMoonTooltip (juce::Graphics& g, juce::Point<float> c) const
{
    // The pressed moon comes first, so the tooltip stays with it even if the pointer is over
    // another one.
    const int moon = pressedMoon >= 0 ? pressedMoon : hoveredMoon;
    if (moon < 0)
        return;
    const auto geometry = simulation.moonGeometry (moon, 0.0f);
    if (geometry.weight < 0.02f)
        return;

    const juce::Point<float> p (c.x + geometry.x, c.y + geometry.y);
    const float d = 1.25f * geometry.radius + 3.0f;
    const juce::Colour tooltipColours[4] { Colours::echo, Colours::shimmer, lightened (Colours::deep, 0.71428573f),
                                           Colours::ghost };
    const auto k = tooltipColours[moon];

    juce::ColourGradient ring (k.withAlpha ((juce::uint8) 0), p, k.withAlpha ((juce::uint8) 0), p.translated (d + 10.0f, 0.0f),
                               true);
    // Clear up to d - 6, strongest at d and gone at d + 10. A moon of radius 10 gives d 15.5, with
    // stops at about 0.373 and 0.608.
    ring.addColour ((d - 6.0f) / (d + 10.0f), k.withAlpha ((juce::uint8) 0));
    ring.addColour (d / (d + 10.0f), k.withAlpha ((juce::uint8) 0x21));
    g.setGradientFill (ring);
    g.fillEllipse (p.x - d - 10.0f, p.y - d - 10.0f, 2.0f * (d + 10.0f), 2.0f * (d + 10.0f));

    const auto& nameFont = texts.tooltipName;
    const auto& valueFont = texts.tooltipValue;
    static const juce::String names[4] { kMoonNames[0], kMoonNames[1], kMoonNames[2], kMoonNames[3] };
    const auto& name = names[moon];
    // Without a parameter the value stays empty and the pill shows the name alone.
    auto* amount = moonAmounts[(size_t) moon];
    const auto valueText = amount != nullptr ? amount->getCurrentValueAsText() : juce::String();
    // The 30 covers the inset of 11 on both sides, taken off again below, and a gap of 8 between
    // name and value.
    const float boxWidth = valueFont.getStringWidthFloat (valueText) + nameFont.getStringWidthFloat (name) + 30.0f;

    // Near the right edge the tooltip flips to the moon's left.
    const float x = (float) getWidth() - 70.0f > p.x + d + 12.0f + boxWidth ? p.x + d + 10.0f : p.x - d - 10.0f - boxWidth;
    const juce::Rectangle<float> box (x, p.y - 11.0f, boxWidth, 22.0f);
    g.setColour (Colours::tooltipFill);
    g.fillRoundedRectangle (box, 11.0f);
    g.setColour (k.withAlpha ((juce::uint8) 0x59));
    // Drawn half a unit inside, so the one-unit line does not spill over the edge of the fill.
    g.drawRoundedRectangle (box.reduced (0.5f), 11.0f, 1.0f);

    const auto inner = box.reduced (11.0f, 0.0f);
    g.setColour (k);
    // Name and value share one rectangle, aligned to opposite ends. Each has its own cached text,
    // as a shared one would be laid out twice in every paint.
    texts.tooltip[0].draw (g, name, nameFont, inner, juce::Justification::centredLeft);
    g.setColour (Colours::text);
    texts.tooltip[1].draw (g, valueText, valueFont, inner, juce::Justification::centredRight);
}
} // namespace VaelUI
