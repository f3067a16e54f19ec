// What differs per deliverable: the edition and identity it is built with, and the factory the wrappers call.
#include "processor/Edition.h"
#include "processor/VaelProcessor.h"

#if ! defined (VAEL_PEDAL_EDITION) || ! defined (VAEL_PRODUCT_NAME) || ! defined (VAEL_PLUGIN_CODE)
 #error "The build must define the edition and its identity"
#endif

vael::Edition vael::buildEdition() noexcept
{
    return VAEL_PEDAL_EDITION ? Edition::pedal : Edition::full;
}

const vael::PluginIdentity& vael::buildIdentity() noexcept
{
    static constexpr PluginIdentity identity { VAEL_PRODUCT_NAME, VAEL_MAKER, VAEL_MANUFACTURER_CODE, VAEL_PLUGIN_CODE,
                                               VAEL_VERSION, VAEL_VERSION_NUMBER, VAEL_AAX_IDENTIFIER, VAEL_VST3_SUBCATEGORIES };
    return identity;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VaelProcessor();
}
