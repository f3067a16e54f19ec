/*
 * Prepares a stereo processor at 48000 Hz, sends one silent block through it, and expects exact
 * silence and the right name back.
 */
#include "processor/VaelProcessor.h"

#include <gtest/gtest.h>

TEST (VaelProcessorSmoke, PreparesAndProcessesAStereoBlock)
{
    VaelProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (processor.getName(), juce::String ("VELDORAN"));
}
