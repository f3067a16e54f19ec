// Shared helpers for processor tests: a prepared processor, parameter setting, blocks and the message loop.
#pragma once

#include "processor/VaelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace testing_support
{
// The processor holds the whole engine by value: keep it on the heap.
inline std::unique_ptr<VaelProcessor> makePreparedProcessor (double sampleRate = 48000.0, int blockSize = 512,
                                                             int inputs = 2, int outputs = 2)
{
    auto processor = std::make_unique<VaelProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (outputs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (! processor->setBusesLayout (layout))
        throw std::runtime_error ("layout refused");
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

inline juce::RangedAudioParameter& parameterOf (VaelProcessor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

// Sets a plain value as the editor would (notifying the host and our own listener).
inline void setPlain (VaelProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameterOf (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

// Sets a plain value as host automation may, without any notification.
inline void setPlainQuietly (VaelProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameterOf (processor, id);
    p.setValue (p.convertTo0to1 (plainValue));
}

// Lets async updates and other posted messages run.
inline void runMessageLoop (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline void processSilence (VaelProcessor& processor, int numSamples, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace testing_support
