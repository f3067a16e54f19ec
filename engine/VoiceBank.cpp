// Voice allocation, stealing, sustain and the envelope shared by play and sample voices.
#include "VoiceBank.h"

// Assigns notes to a fixed set of voices and carries each one from start through hold and fade to
// its end. startNote picks a voice and clears its fade flags; the release methods only set flags,
// which stepEnvelope acts on until the fade ends the voice. activeCount has to match the active
// flags, so it changes only where a voice turns on or off.
Grain* GrainVoice::freeGrain() noexcept
{
    for (auto& grain : grains)
        if (! grain.active)
            return &grain;
    return nullptr;
}

void GrainVoice::silenceGrains() noexcept
{
    for (auto& grain : grains)
        grain.active = false;
}

GrainVoice& VoiceBank::startNote (int note, int64_t& voiceStamp) noexcept
{
    GrainVoice* chosen = nullptr;
    for (auto& voice : voices)
        if (voice.active && voice.note == note)
        {
            chosen = &voice;
            break;
        }

    if (chosen == nullptr)
        for (auto& voice : voices)
            if (! voice.active)
            {
                chosen = &voice;
                ++activeCount;
                voice.silenceGrains();
                voice.envelope = 0.0f;
                break;
            }

    if (chosen == nullptr)
    {
        // A stolen voice is already counted and its envelope keeps its level, which avoids a jump
        // to silence. Of the stamps 7, 3 and 5, the voice with 3 is taken.
        chosen = &voices[0];
        for (auto& voice : voices)
            if (voice.stamp < chosen->stamp)
                chosen = &voice;
    }

    chosen->active = true;
    chosen->note = note;
    chosen->releasing = chosen->sustained = chosen->cut = false;
    // A restart also gets a new stamp, so a repeated note becomes the youngest.
    chosen->stamp = ++voiceStamp;
    return *chosen;
}

void VoiceBank::releaseNote (int note, bool sustainDown) noexcept
{
    for (auto& voice : voices)
        if (voice.active && voice.note == note && ! voice.releasing)
        {
            if (sustainDown)
                voice.sustained = true;
            else
                voice.releasing = true;
        }
}

void VoiceBank::liftSustain (const std::array<float, kNumKeys>& velocity) noexcept
{
    for (auto& voice : voices)
        if (voice.active && voice.sustained)
        {
            voice.sustained = false;
            // The range test comes first so that velocity is never indexed outside its 128 keys.
            if (voice.note < 0 || voice.note >= kNumKeys || velocity[(size_t) voice.note] <= 0.0f)
                voice.releasing = true;
        }
}

void VoiceBank::cutAll() noexcept
{
    for (auto& voice : voices)
        if (voice.active)
            voice.releasing = voice.cut = true;
}

void VoiceBank::releaseAll() noexcept
{
    for (auto& voice : voices)
    {
        if (voice.active)
        {
            voice.releasing = true;
            voice.sustained = false;
        }
    }
}

bool VoiceBank::stepEnvelope (GrainVoice& voice, float attackStep, float releaseStep, float cutStep) noexcept
{
    if (! voice.releasing)
    {
        voice.envelope += (1.0f - voice.envelope) * attackStep;
        return true;
    }

    // Each step removes a share of what is left, so the fade alone would not reach 0; kEndLevel
    // ends it.
    voice.envelope -= voice.envelope * (voice.cut ? cutStep : releaseStep);
    if (voice.envelope >= kEndLevel)
        return true;

    voice.active = false;
    voice.silenceGrains();
    --activeCount;
    return false;
}

void VoiceBank::silenceAll() noexcept
{
    for (auto& voice : voices)
    {
        voice.active = false;
        voice.silenceGrains();
    }
    activeCount = 0;
}
