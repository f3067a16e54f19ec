// What differs per deliverable: the edition it is built as, and the plug-in factory the wrappers call.
#include "processor/Edition.h"
#include "processor/VaelProcessor.h"

#ifndef VAEL_PEDAL_EDITION
 #error "VAEL_PEDAL_EDITION must be 0 or 1"
#endif

vael::Edition vael::buildEdition() noexcept
{
    return VAEL_PEDAL_EDITION ? Edition::pedal : Edition::full;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VaelProcessor();
}
