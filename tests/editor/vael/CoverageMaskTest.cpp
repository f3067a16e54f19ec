// A shape scanned once into a mask on the frame's pixels and laid down in a colour looks as the
// framework's own fill of it does.
#include "editor/vael/CoverageMask.h"

#include <gtest/gtest.h>

namespace
{
// An RGB frame with a soft ramp in it, so that every blend has something to blend over.
juce::Image groundFrame()
{
    juce::Image frame (juce::Image::RGB, 96, 80, false, juce::SoftwareImageType());
    // The ramp peaks at 190 in red (x = 95), 237 in green (y = 79) and 214 in blue (40 + 95 + 79),
    // so the casts to eight bits do not wrap.
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            frame.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 2), (juce::uint8) (y * 3), (juce::uint8) (40 + x + y)));
    return frame;
}

// Returns the worst difference in a single colour channel over the whole frame, with alpha left
// out. The loops follow the size of a, so b has to be equally large.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    return largest;
}
} // namespace

TEST (CoverageMask, LaidDownLikeTheFrameworksFillAtAnyMappingAndColour)
{
    using Draw = std::function<void (juce::Graphics&)>;
    // The dashed ring's lambda captures this path by reference, so it is declared ahead of the
    // shapes table and outlives it.
    juce::Path dashed;
    {
        juce::Path ring;
        ring.addEllipse (20.5f, 14.0f, 17.0f, 17.0f);
        const float dashes[2] { 2.0f, 2.5f };
        // The lengths alternate between line and gap: 2 units drawn, 2.5 skipped. The ring is
        // about 53 units around, which gives roughly twelve dashes.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, ring, dashes, 2);
    }
    const struct
    {
        const char* shape;
        // The part of the shape's own space that is scanned. It leaves room around the shape for
        // soft edges: the disc spans 10 to 28, its area 9 to 29.
        juce::Rectangle<float> area;
        Draw draw;
    } shapes[] = {
        { "disc", { 9.0f, 9.0f, 20.0f, 20.0f }, [] (juce::Graphics& g) { g.fillEllipse (10.0f, 10.0f, 18.0f, 18.0f); } },
        { "tick", { 28.0f, 4.0f, 12.0f, 14.0f }, [] (juce::Graphics& g) { g.drawLine (30.3f, 6.0f, 37.1f, 15.2f, 1.4f); } },
        { "dashed ring", dashed.getBounds().expanded (1.0f), [&dashed] (juce::Graphics& g) { g.fillPath (dashed); } },
    };
    const struct
    {
        // A point p lands at p * scale + offset. At scale 1.6 and offset 0.25 the disc's left edge
        // goes from 10 to 16.25, inside a pixel, so partial coverage is compared too.
        float scale;
        juce::Point<float> offset;
    } mappings[] = { { 1.0f, {} }, { 0.9f, { 0.4f, 0.7f } }, { 1.6f, { 0.25f, 0.6f } }, { 2.0f, { 0.5f, 0.0f } } };
    const juce::Colour colours[] = { juce::Colour (0xffe0b070), juce::Colour (0x5a70c0ff), juce::Colour (0x14ffffff) };

    for (const auto& shape : shapes)
        for (const auto& mapping : mappings)
        {
            // One mask serves all three colours, since make is given none and fill brings it.
            VaelUI::CoverageMask mask;
            mask.make (shape.area, mapping.scale, mapping.offset, 1.0f, shape.draw);
            for (const auto colour : colours)
            {
                // Both start from fresh ground for each colour, as a translucent fill depends on
                // what lies below it.
                auto straight = groundFrame(), masked = groundFrame();
                {
                    juce::Graphics g (straight);
                    // Scaling comes before the shift, so the offset counts in frame pixels and is
                    // not scaled itself.
                    g.addTransform (juce::AffineTransform::scale (mapping.scale).translated (mapping.offset));
                    g.setColour (colour);
                    shape.draw (g);
                }
                mask.fill (masked, colour);
                EXPECT_LE (largestDifference (straight, masked), 1)
                    << shape.shape << " at scale " << mapping.scale << " in " << colour.toString();
                // Without this, a shape that neither way draws would pass the comparison above.
                EXPECT_GT (largestDifference (groundFrame(), masked), 8) << shape.shape; // it drew something
            }
        }
}

TEST (CoverageMask, HoldsOnlyTheMappingAndKeyItWasMadeFor)
{
    VaelUI::CoverageMask mask;
    EXPECT_FALSE (mask.holds (1.0f, {}, 0.0f));
    mask.make ({ 0.0f, 0.0f, 10.0f, 10.0f }, 0.9f, { 0.4f, 0.0f }, 1.2f, [] (juce::Graphics& g) { g.fillEllipse (1.0f, 1.0f, 8.0f, 8.0f); });
    // The key is the fourth argument of make and the third of holds. The lines below change scale,
    // offset and key one at a time, so each of them must be compared.
    EXPECT_TRUE (mask.holds (0.9f, { 0.4f, 0.0f }, 1.2f));
    EXPECT_FALSE (mask.holds (1.6f, { 0.4f, 0.0f }, 1.2f));
    EXPECT_FALSE (mask.holds (0.9f, { 0.5f, 0.0f }, 1.2f));
    EXPECT_FALSE (mask.holds (0.9f, { 0.4f, 0.0f }, 1.5f));

    // An area off the frame lays nothing and touches nothing.
    mask.make ({ 500.0f, 500.0f, 10.0f, 10.0f }, 1.0f, {}, 0.0f, [] (juce::Graphics& g) { g.fillRect (500, 500, 10, 10); });
    auto frame = groundFrame();
    mask.fill (frame, juce::Colours::white);
    EXPECT_EQ (largestDifference (groundFrame(), frame), 0);
}
