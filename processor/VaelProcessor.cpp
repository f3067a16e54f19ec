// The processor around the engine: buses, prepare, reset and the block road.
#include "VaelProcessor.h"

#include "Edition.h"

VaelProcessor::VaelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      engine (std::make_unique<VaelEngine>())
{
}

VaelProcessor::~VaelProcessor() = default;

const juce::String VaelProcessor::getName() const
{
    return vael::buildEdition() == vael::Edition::pedal ? "VELDORAN Pedal" : "VELDORAN";
}

void VaelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine->prepare ((float) sampleRate);
    monoScratch.setSize (1, juce::jmax (1, maximumExpectedSamplesPerBlock));
}

void VaelProcessor::reset()
{
    engine->reset();
}

bool VaelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    if (out != mono && out != stereo)
        return false;
    if (in != mono && in != stereo)
        return false;
    return ! (in == stereo && out == mono);
}

void VaelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear();

    const int numSamples = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    for (int channel = inputs; channel < outputs; ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);

    if (numSamples > monoScratch.getNumSamples())
        return; // a host that breaks its promised block size gets silence-free pass-through

    float* left = buffer.getWritePointer (0);
    float* right = outputs > 1 ? buffer.getWritePointer (1) : monoScratch.getWritePointer (0);
    if (outputs < 2)
        monoScratch.copyFrom (0, 0, buffer, 0, 0, numSamples);

    const BlockParameters parameters;
    engine->process (left, right, numSamples, &parameters);

    if (outputs < 2)
        for (int i = 0; i < numSamples; ++i)
            left[i] = 0.5f * (left[i] + right[i]);
}

juce::AudioProcessorEditor* VaelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
