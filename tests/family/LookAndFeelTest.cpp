// The kit's two looks: the heat ramp, the shaded look's plain buttons drawn exactly as the flat look's,
// knob origins, and the shaded knob drawing its shadow and glow through the shared cache.
#include "family/FlatLookAndFeel.h"
#include "family/ShadedLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Paints the component straight into an image of its own size, with no window needed. The
// background goes in first, so translucent parts are compared as they blend over a known colour.
juce::Image snapshotOf (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

// Exact comparison without tolerance, stopping at the first difference. Sizes are compared first,
// so the loops read both images only within their bounds.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A 96 by 96 knob tied to a look. The look must outlive it, so tests declare the look first.
struct KnobOnLook
{
    explicit KnobOnLook (juce::LookAndFeel& look, double value, double minimum = -1.0, double maximum = 1.0)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Range before value, since the value is clamped to the range in force when it is set.
        knob.setRange (minimum, maximum);
        knob.setValue (value, juce::dontSendNotification);
        knob.setLookAndFeel (&look);
        knob.setBounds (0, 0, 96, 96);
    }
    // Lets go of the look before the test destroys it.
    ~KnobOnLook() { knob.setLookAndFeel (nullptr); }

    juce::Slider knob;
};
} // namespace

TEST (LookAndFeel, HeatRampRunsFromColdThroughTheAccentToHotAndClampsOutside)
{
    // The quarter points are midway between their neighbours in each channel: at 0.25 red is (0x5b
    // + 0x9b) / 2 = 0x7b. At 0.75 red is 193.5, expected as 0xc1, so a change in rounding would
    // fail here.
    struct Case { float position; juce::uint32 argb; };
    const Case cases[] = { { -1.0f, 0xff5b4bc4 }, { 0.0f, 0xff5b4bc4 }, { 0.25f, 0xff7b65d6 }, { 0.5f, 0xff9b7fe8 },
                           { 0.75f, 0xffc175e0 }, { 1.0f, 0xffe86bd8 }, { 2.0f, 0xffe86bd8 } };

    for (const auto c : cases)
        EXPECT_EQ (tovu::heatColour (c.position).getARGB(), c.argb) << c.position;
}

TEST (LookAndFeel, ShadedButtonWithoutVoiceStylePaintsExactlyTheFlatLooksPixels)
{
    tovu::FlatLookAndFeel flat;
    tovu::ShadedLookAndFeel shaded;

    struct Case { const char* name; bool toggled; bool warning; juce::Button::ButtonState state; };
    const Case cases[] = {
        { "plain", false, false, juce::Button::buttonNormal },
        { "plain, over", false, false, juce::Button::buttonOver },
        { "plain, down", false, false, juce::Button::buttonDown },
        { "toggled", true, false, juce::Button::buttonNormal },
        { "toggled, over", true, false, juce::Button::buttonOver },
        { "warning, down", false, true, juce::Button::buttonDown },
        { "warning over toggled", true, true, juce::Button::buttonNormal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Builds a new button for each picture, so no state carries over and two pictures of one
        // case differ only by look and voice style.
        const auto paintOn = [&] (juce::LookAndFeel& look, const juce::var& voiceStyle)
        {
            juce::TextButton button ("FREEZE");
            button.setLookAndFeel (&look);
            button.setBounds (0, 0, 110, 30);
            button.setToggleState (c.toggled, juce::dontSendNotification);
            button.getProperties().set ("tovuWarning", c.warning);
            // A void value leaves the property unset, which is not the same as setting it to
            // something the look ignores.
            if (! voiceStyle.isVoid())
                button.getProperties().set ("voiceStyle", voiceStyle);
            button.setState (c.state);
            auto image = snapshotOf (button, tovu::lookColours::darkSurface);
            button.setLookAndFeel (nullptr);
            return image;
        };

        const auto flatPixels = paintOn (flat, {});
        EXPECT_TRUE (samePixels (paintOn (shaded, {}), flatPixels));
        EXPECT_TRUE (samePixels (paintOn (shaded, ""), flatPixels));
        // These two show that the style does reach the shaded look; without them, a look that
        // ignored the property would pass the equal cases.
        EXPECT_FALSE (samePixels (paintOn (shaded, "screen"), flatPixels));
        EXPECT_FALSE (samePixels (paintOn (shaded, "segment"), flatPixels));
    }
}

TEST (LookAndFeel, FlatKnobArcStartsAtTheOriginWhichTakesPrecedenceOverBipolar)
{
    tovu::FlatLookAndFeel flat;
    // A void argument leaves its property unset. The value stays at 0.6 in the range -1 to 1, so
    // only the start of the arc can change the picture.
    const auto paint = [&] (const juce::var& bipolar, const juce::var& origin)
    {
        KnobOnLook on (flat, 0.6);
        if (! bipolar.isVoid())
            on.knob.getProperties().set ("tovuBipolar", bipolar);
        if (! origin.isVoid())
            on.knob.getProperties().set ("tovuOrigin", origin);
        return snapshotOf (on.knob, tovu::lookColours::darkSurface);
    };

    const auto fromMinimum = paint ({}, {});
    const auto fromZero = paint (true, {});
    const auto fromOrigin = paint ({}, 0.3);

    // The starts at -1, 0 and 0.3 have to look different first, or the equalities below would
    // prove nothing about which property wins.
    EXPECT_FALSE (samePixels (fromZero, fromMinimum));
    EXPECT_FALSE (samePixels (fromOrigin, fromZero));
    // With both set, the picture is that of the origin alone. An origin at the minimum, and a
    // bipolar property set to false, both give the plain arc.
    EXPECT_TRUE (samePixels (paint (true, 0.3), fromOrigin));
    EXPECT_TRUE (samePixels (paint ({}, -1.0), fromMinimum));
    EXPECT_TRUE (samePixels (paint (false, {}), fromMinimum));
}

TEST (LookAndFeel, ShadedKnobBlursItsShadowAndGlowOnceThroughTheSharedCache)
{
    // The masks are the blurred pictures expected after one paint. A value of -1 is the knob's
    // minimum and so leaves the arc empty, yet it needs as many masks as a filled one.
    struct Case { const char* name; double glow; double value; int masks; };
    const Case cases[] = {
        { "no glow: the drop shadow", 0.0, 0.4, 1 },
        { "glowing arc: shadow and two glows", 0.9, 0.4, 3 },
        { "glowing empty arc: a glowing dot", 0.9, -1.0, 3 },
        { "glow at the threshold is none", 0.01, 0.4, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The look holds the process's cache for its life; nobody else does, so each case starts empty.
        tovu::ShadedLookAndFeel shaded;
        const auto& cache = shaded.getShadowCache();
        EXPECT_EQ (&cache, tovu::ShadowCache::shared().get());
        EXPECT_EQ (cache.getRenderCount(), 0);

        // Declared after the look, so it is destroyed first in each round and the look goes with
        // nothing attached to it.
        KnobOnLook on (shaded, c.value);
        on.knob.getProperties().set ("tovuGlow", c.glow);

        juce::Image image (juce::Image::ARGB, 96, 96, true);
        juce::Graphics g (image);
        on.knob.paintEntireComponent (g, true);
        EXPECT_EQ (cache.getRenderCount(), c.masks);
        // As many entries as renders means that no mask was rendered twice or dropped during the
        // first paint.
        EXPECT_EQ (cache.getEntries().size(), (size_t) c.masks);
        // The second paint of the same knob must find its masks in the cache, so the count stays
        // where it was.
        on.knob.paintEntireComponent (g, true);
        EXPECT_EQ (cache.getRenderCount(), c.masks);
    }
}
