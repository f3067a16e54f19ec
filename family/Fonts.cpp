// Each embedded typeface is made once per process, on first use; the Inter and Michroma faces
// take their sharp and flat signs from JetBrains Mono.
#include "Fonts.h"

#include "Compat.h"
#include "NoteGlyphTypeface.h"

#include <VaelBinaryData.h>

namespace tovu
{
namespace
{
// The code has two layers: typeface functions that hold shared faces in function-local statics,
// and font functions that wrap one of those faces at the caller's height. Asking for a font again
// therefore reuses the face that is already loaded. The faces with borrowed note signs reach the
// mono face through monoTypeface(), so the first call to uiTypeface() or displayFont() also loads
// the mono faces.
constexpr float kLabelKerning = 0.12f;

juce::Typeface::Ptr embedded (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Typeface::Ptr monoTypeface (bool bold)
{
    // Both weights are loaded on the first call, whichever one is asked for.
    static const auto regular = embedded (VaelBinaryData::JetBrainsMonoRegular_ttf,
                                          VaelBinaryData::JetBrainsMonoRegular_ttfSize);
    static const auto boldFace = embedded (VaelBinaryData::JetBrainsMonoBold_ttf,
                                           VaelBinaryData::JetBrainsMonoBold_ttfSize);
    return bold ? boldFace : regular;
}

juce::Typeface::Ptr withNoteSigns (juce::Typeface::Ptr face, bool boldSigns)
{
    return new detail::NoteGlyphTypeface (std::move (face), monoTypeface (boldSigns));
}
} // namespace

juce::Typeface::Ptr uiTypeface (int weight)
{
    // The order is the weight number, so a new face must keep its place in it. The two lighter
    // weights borrow regular signs and the two heavier ones bold signs.
    static const juce::Typeface::Ptr faces[] {
        withNoteSigns (embedded (VaelBinaryData::InterRegular_otf, VaelBinaryData::InterRegular_otfSize), false),
        withNoteSigns (embedded (VaelBinaryData::InterMedium_otf, VaelBinaryData::InterMedium_otfSize), false),
        withNoteSigns (embedded (VaelBinaryData::InterSemiBold_otf, VaelBinaryData::InterSemiBold_otfSize), true),
        withNoteSigns (embedded (VaelBinaryData::InterBold_otf, VaelBinaryData::InterBold_otfSize), true),
    };
    // Weight 3 picks the last face; 4 or -1 fails the range test and falls back to index 0.
    return faces[juce::isPositiveAndBelow (weight, (int) std::size (faces)) ? weight : 0];
}

juce::Font uiFont (float height, int weight)
{
    return compat::fontFromTypeface (uiTypeface (weight), height);
}

juce::Font monoFont (float height, bool bold)
{
    return compat::fontFromTypeface (monoTypeface (bold), height);
}

juce::Font displayFont (float height)
{
    static const auto face = withNoteSigns (embedded (VaelBinaryData::MichromaRegular_ttf,
                                                      VaelBinaryData::MichromaRegular_ttfSize), false);
    return compat::fontFromTypeface (face, height);
}

juce::Font labelFont (float height)
{
    // The factor is a share of the font height: at height 10 it adds 1.2 units after each
    // character.
    return uiFont (height, 2).withExtraKerningFactor (kLabelKerning);
}
} // namespace tovu
