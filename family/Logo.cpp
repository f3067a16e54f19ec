// The logo: the boxed wordmark placed by the plain wordmark's lettering and recoloured.
#include "Logo.h"

#include <VaelBinaryData.h>

namespace tovu::family
{
namespace
{
// The lettering's height as a share of the area's height.
constexpr float kLetteringShare = 0.83435893f;
// How far the lettering sits lower in the boxed wordmark than in the plain one.
constexpr float kBoxedLetteringDrop = 18.72f;

std::unique_ptr<juce::Drawable> parseSvg (const char* data, int size)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

struct Wordmarks
{
    Wordmarks()
        : plain (parseSvg (VaelBinaryData::wordmark_svg, VaelBinaryData::wordmark_svgSize)),
          boxed (parseSvg (VaelBinaryData::wordmarkboxed_svg, VaelBinaryData::wordmarkboxed_svgSize))
    {
    }

    bool isValid() const { return plain != nullptr && boxed != nullptr; }

    std::unique_ptr<juce::Drawable> plain, boxed;
};

const Wordmarks& wordmarks()
{
    static const Wordmarks marks;
    return marks;
}

juce::Rectangle<float> boundsOf (const juce::Drawable& d)
{
    return d.getDrawableBounds().transformedBy (d.getTransform());
}
} // namespace

void drawLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto& marks = wordmarks();

    if (! marks.isValid())
        return;

    const auto plain = boundsOf (*marks.plain);
    const auto boxed = boundsOf (*marks.boxed);

    if (plain.getHeight() <= 0.0f)
        return;

    const auto t = area.getHeight() / plain.getHeight() * kLetteringShare;
    const auto top = area.getY() + area.getHeight() * 0.5f - plain.getHeight() * t * 0.5f
                   - (plain.getY() + kBoxedLetteringDrop - boxed.getY()) * t;

    // SVG currentColor comes out opaque black in JUCE 7: that is what gets replaced.
    auto copy = marks.boxed->createCopy();
    copy->replaceColour (juce::Colours::black, colour);
    copy->drawWithin (g, { area.getX(), top, boxed.getWidth() * t, boxed.getHeight() * t },
                      juce::RectanglePlacement::stretchToFit, 1.0f);
}
} // namespace tovu::family
