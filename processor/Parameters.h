// The parameter layout: every setting of the plug-in as a host parameter, in host order.
#pragma once

#include "Edition.h"
#include "SnappedBool.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace VaelParameters
{
constexpr int kVersionHint = 1;
constexpr int kNumPicks = 12;
constexpr int kNumParametersFull = 53;
constexpr int kNumParametersPedal = 40;

// The Pedal edition leaves out the twelve note picks and "picksFor".
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (vael::Edition edition = vael::buildEdition());

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::AudioParameterFloatAttributes& attributes);
std::unique_ptr<tovu::SnappedBool> makeSnappedBool (const juce::String& id,
                                                    const juce::String& name,
                                                    bool defaultValue,
                                                    const juce::AudioParameterBoolAttributes& attributes = {});
std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::String& id,
                                                                 const juce::String& name,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex);

// "C", "C♯", "D", "E♭", ... in pitch-class order; the choices of "keyRoot" and the editor's note names.
const juce::StringArray& noteNames();

// The scale table's names in index order; the choices of "keyScale" and the names the editor shows.
const juce::StringArray& scaleNames();

// "pick0" .. "pick11".
juce::String pickId (int index);
} // namespace VaelParameters
