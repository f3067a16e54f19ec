// Saving the whole state into the host's project and restoring it, frozen span and sound included.
#include "VaelProcessor.h"

#include "StateChunk.h"

// Saving collects the parameters, the frozen span and the sound into one StateChunk, and restoring
// applies such a chunk in that same order, followed by the ghost switch. Each buffer is copied
// under its own mutex and encoded only after the lock is released, which keeps the locked time
// short. A chunk that cannot be read leaves the present state as it is.
void VaelProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    StateChunk chunk;
    if (const auto xml = parameters.copyState().createXml())
        chunk.parameterXml = xml->toString();

    // Play mode replays the frozen span, so it is worth keeping only while both are on.
    if (switches.play != nullptr && switches.play->get() && switches.freeze != nullptr && switches.freeze->get())
    {
        StoredFrozenSpan span;
        {
            auto& frozen = engine.frozenBuffer;
            const std::lock_guard<std::mutex> lock (frozen.mutex);
            // The buffer can be longer than the span it holds, since a restore pads it with zeros;
            // only count samples are saved. The clamp keeps the copy inside the vector.
            const auto count = (size_t) juce::jlimit (0, (int) frozen.samples.size(), frozen.count);
            span.samples.assign (frozen.samples.begin(), frozen.samples.begin() + (std::ptrdiff_t) count);
            span.rate = frozen.rate;
            span.root = frozen.root;
        }
        if (! span.samples.empty())
            chunk.frozen = std::move (span);
    }

    StoredSound sound;
    {
        auto& player = engine.samplePlayer;
        const std::lock_guard<std::mutex> lock (player.mutex);
        sound.samples = player.source;
        sound.rate = player.sourceRate;
        sound.root = player.sourceRoot;
    }
    if (! sound.samples.empty())
    {
        sound.name = waveformOverview.getName();
        chunk.sound = std::move (sound);
    }

    writeStateChunk (chunk, destination);
}

void VaelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    auto chunk = readStateChunk (data, (size_t) sizeInBytes);
    if (! chunk.has_value())
        return;

    // Gives the plain value, the same scale the tree's entries use, not the normalised one. An
    // unknown id gives 0.
    const auto currentValue = [this] (const juce::String& id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };
    const auto tree = parseParameterState (chunk->parameterXml, parameters.state.getType(), currentValue);
    // Refused XML costs only the parameters; the span and the sound below are still restored.
    if (tree.isValid())
        parameters.replaceState (tree);

    if (chunk->frozen.has_value())
    {
        auto& frozen = engine.frozenBuffer;
        auto& span = *chunk->frozen;
        // Taken before the move empties the vector and before the padding, so it counts real
        // samples only.
        const auto count = (int32_t) span.samples.size();
        // Three seconds plus 16 samples at the engine's rate: at 48000 Hz a span of 48000 samples
        // is padded to 144016, while count stays 48000.
        const auto minimumLength = (size_t) (3.0f * engine.getSampleRate()) + 16;
        const std::lock_guard<std::mutex> lock (frozen.mutex);
        frozen.samples = std::move (span.samples);
        if (frozen.samples.size() < minimumLength)
            frozen.samples.resize (minimumLength, 0.0f);
        frozen.count = count;
        frozen.rate = span.rate;
        frozen.root = span.root;
        // Raised while still locked, so the audio thread cannot capture over the restored span first.
        frozen.restorePending.exchange (true);
    }

    if (chunk->sound.has_value())
    {
        const auto& sound = *chunk->sound;
        engine.samplePlayer.load (sound.samples.data(), (int) sound.samples.size(), sound.rate, sound.root);
        setWaveformOverview (sound.samples.data(), sound.samples.size(), sound.rate, sound.root, sound.name);
    }
    else if (engine.samplePlayer.hasSample.load())
    {
        // A state saved without a sound removes the loaded one. A missing frozen span, by
        // contrast, leaves the frozen buffer alone.
        clearSample();
    }

    const bool ghostOn = ghostOnSwitch != nullptr && ghostOnSwitch->get();
    // Read after replaceState, so this is the restored switch. ghostApplied is the setting the
    // reported latency was last based on.
    if (ghostOn != ghostApplied)
    {
        ghostRequested.exchange (ghostOn);
        if (juce::MessageManager::existsAndIsCurrentThread())
            updateLatency();
        else
            triggerAsyncUpdate();
    }
}
