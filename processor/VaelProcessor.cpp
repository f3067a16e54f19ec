// The processor frame: construction, host callbacks, programs, the ghost latency and the async update.
#include "VaelProcessor.h"

#include "Edition.h"
#include "Parameters.h"
#include "StateProperties.h"
#include "editor/frame/VaelEditor.h"

namespace
{
// Connects the host to the engine, the parameters and the preset manager. Parameter handles are
// looked up once at construction and then read directly. Work that belongs to the message thread,
// such as a program change or a new latency, is done at once when the call arrives there;
// otherwise the request is left in an atomic and handleAsyncUpdate carries it out later. For the
// ghost, ghostRequested holds what the switch asks for and ghostApplied what the latency was last
// set from.
constexpr double kTailSeconds = 28.0;
constexpr double kEndlessTailSeconds = 40.0;
// One second at 48000 Hz, reported while the host has not given a rate yet.
constexpr int kUnknownRateLatency = 48000;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

} // namespace

VaelProcessor::VaelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VAEL", VaelParameters::createParameterLayout()),
      presetManager (&parameters, buildFactoryPresets())
{
    presetManager.setSkipIds (presetSkipIds());
    // The lambda reads switches.mixLock when it is called, not here, so it can be installed before
    // resolveHandles fills that pointer in.
    presetManager.setSkipFilter ([this] (const juce::String& id) { return mixLockFilter (id, switches.mixLock); });
    addListener (this);
    resolveHandles();
    parameters.state.addListener (&programMirror);
    // The mirror only hears later changes, so the starting program is copied once by hand.
    refreshCurrentProgram();
    triggerAsyncUpdate();
}

// Both registrations point into this object, so they are undone before its members are destroyed.
VaelProcessor::~VaelProcessor()
{
    parameters.state.removeListener (&programMirror);
    removeListener (this);
}

// A misspelt id, or a switch that is not a SnappedBool, gives a null pointer rather than an error;
// code that uses these handles has to allow for null. The strings must match the ids of the
// parameter layout.
void VaelProcessor::resolveHandles()
{
    const auto switchFor = [this] (const char* id) { return dynamic_cast<tovu::SnappedBool*> (parameters.getParameter (id)); };
    // These atomics hold plain values, not normalised ones.
    const auto valueFor = [this] (const juce::String& id) { return parameters.getRawParameterValue (id); };

    switches.bypass = switchFor ("bypass");
    switches.freeze = switchFor ("freeze");
    switches.keyAuto = switchFor ("keyAuto");
    switches.echoOn = switchFor ("echoOn");
    switches.shimmerOn = switchFor ("shimmerOn");
    switches.deepOn = switchFor ("deepOn");
    switches.drumsIn = switchFor ("drumsIn");

    values.glitter = valueFor ("glitter");
    values.swirl = valueFor ("swirl");
    values.bloom = valueFor ("bloom");
    values.tail = valueFor ("tail");
    values.mix = valueFor ("mix");
    values.massive = valueFor ("massive");
    values.keyRoot = valueFor ("keyRoot");
    values.keyScale = valueFor ("keyScale");
    for (int i = 0; i < VaelParameters::kNumPicks; ++i)
        values.picks[(size_t) i] = valueFor (VaelParameters::pickId (i));
    values.picksFor = valueFor ("picksFor");
    values.echo = valueFor ("echo");
    values.echoTime = valueFor ("echoTime");
    values.shimmer = valueFor ("shimmer");
    values.shimmerHeight = valueFor ("shimmerHeight");
    values.deep = valueFor ("deep");
    values.deepTail = valueFor ("deepTail");
    values.duck = valueFor ("duck");
    values.tone = valueFor ("tone");
    values.output = valueFor ("output");

    switches.mixLock = switchFor ("mixLock");
    switches.chords = switchFor ("chords");
    switches.play = switchFor ("play");
    switches.glide = switchFor ("glide");

    values.position = valueFor ("position");
    values.grainSize = valueFor ("grainSize");
    values.grainShape = valueFor ("grainShape");
    values.grainReverse = valueFor ("grainReverse");
    values.grainColour = valueFor ("grainColour");
    values.grainDrift = valueFor ("grainDrift");
    values.glideSpeed = valueFor ("glideSpeed");
    values.noteAttack = valueFor ("noteAttack");
    values.noteRelease = valueFor ("noteRelease");

    ghostOnSwitch = switchFor ("ghostOn");
    ghostValue = valueFor ("ghost");
    ghostSwellValue = valueFor ("ghostSwell");
}

const juce::String VaelProcessor::getName() const
{
    return vael::buildIdentity().productName;
}

double VaelProcessor::getTailLengthSeconds() const
{
    if (values.tail == nullptr)
        return kTailSeconds;
    // The choice is stored as a float, so 1.5 separates index 1 from index 2: 1 gives 28 seconds,
    // 2 gives 40.
    return values.tail->load() > 1.5f ? kEndlessTailSeconds : kTailSeconds;
}

juce::AudioProcessorEditor* VaelProcessor::createEditor()
{
    // Ownership passes to the caller.
    return new VaelEditor (*this);
}

juce::AudioProcessorParameter* VaelProcessor::getBypassParameter() const
{
    return switches.bypass;
}

//==============================================================================
int VaelProcessor::getNumPrograms()
{
    return presetManager.getNumPrograms();
}

int VaelProcessor::getCurrentProgram()
{
    // Reads the mirrored copy, so a host may ask from another thread without touching the preset
    // manager or the tree.
    return currentProgram.load();
}

const juce::String VaelProcessor::getProgramName (int index)
{
    return presetManager.getProgramName (index);
}

void VaelProcessor::setCurrentProgram (int index)
{
    if (onMessageThread())
    {
        presetManager.setCurrentProgram (index);
        // Choosing a factory program ends the active user preset.
        parameters.state.setProperty (StateProperties::userPreset, juce::String(), nullptr);
    }
    else
    {
        // One slot only: if several requests arrive before the update runs, the last one wins.
        pendingProgram.exchange (index);
        triggerAsyncUpdate();
    }
}

void VaelProcessor::refreshCurrentProgram()
{
    currentProgram.store (presetManager.getCurrentProgram());
}

void VaelProcessor::ProgramMirror::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears about the child trees, one per parameter, so the tree is compared
    // with the root first.
    if (tree == owner.parameters.state && (property == StateProperties::preset || property == StateProperties::presetName))
        owner.refreshCurrentProgram();
}

//==============================================================================
void VaelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare ((float) sampleRate);

    const int blockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);
    // Setting the size can allocate, so it is skipped when the shape is unchanged. A negative
    // block size counts as 0.
    if (scratch.getNumChannels() != 1 || scratch.getNumSamples() != blockSize)
        scratch.setSize (1, blockSize);

    ghostRequested.exchange (ghostOnSwitch != nullptr && ghostOnSwitch->get());
    ghostApplied = ghostRequested.load();
    // Uses the rate passed in: with the ghost on, 44100 Hz gives a latency of 44100 samples, one
    // second.
    setLatencySamples (ghostApplied ? (int) sampleRate : 0);
}

void VaelProcessor::reset()
{
    engine.reset();
    for (auto& ring : engine.dryRings)
        ring.clear();
    engine.dryRingsCleared = false;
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
    // Leaves mono to mono, mono to stereo and stereo to stereo.
    return ! (in == stereo && out == mono);
}

//==============================================================================
void VaelProcessor::updateLatency()
{
    // Copied before the latency is set, so a later comparison with ghostRequested finds nothing
    // left to do.
    ghostApplied = ghostRequested.load();
    const double rate = getSampleRate();
    const int oneSecond = rate > 0.0 ? (int) rate : kUnknownRateLatency;
    setLatencySamples (ghostApplied ? oneSecond : 0);
}

// Can run on whichever thread changed the parameter. The snapped bool is read instead of the float
// argument, and a repeat of the state already requested ends here.
void VaelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    if (ghostOnSwitch == nullptr || parameterIndex != ghostOnSwitch->getParameterIndex())
        return;
    const bool on = ghostOnSwitch->get();
    if (on == ghostRequested.load())
        return;
    ghostRequested.exchange (on);
    if (onMessageThread())
        updateLatency();
    else
        triggerAsyncUpdate();
}

void VaelProcessor::handleAsyncUpdate()
{
    if (engine.recordState.load() == 2)
        finishRecording();

    // Taking the request and resetting it to -1 is one atomic step, so a program asked for
    // meanwhile is not lost. setCurrentProgram is now on the message thread and applies it
    // directly.
    const int program = pendingProgram.exchange (-1);
    if (program >= 0)
        setCurrentProgram (program);

    if (ghostRequested.load() != ghostApplied)
    {
        updateLatency();
        return;
    }
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}
