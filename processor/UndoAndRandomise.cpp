// The undo history of change gestures, and randomise.
#include "VaelProcessor.h"

#include "StateProperties.h"

namespace
{
// A snapshot of the parameters is taken as a gesture begins, before the edit changes them, and
// undo walks back from the newest until one differs from the present. It writes the old values
// through the same gesture calls as an edit, with applyingUndo raised so they leave no entries of
// their own. randomise goes through setParameterNormalised, so its changes enter the history too.
// The list has no lock: recording is confined to the message thread, and undo has to run there as
// well.
constexpr size_t kMaxUndoSnapshots = 50;
// Gestures this close together (a program change, a randomise, a quick run of edits) are one step.
constexpr double kGestureWindowMs = 200.0;
// Wider than kMinimumChange: a difference must exceed this to make an entry worth undoing, but
// once one is chosen, smaller differences are written back as well.
constexpr float kUndoDifference = 1.0e-5f;
constexpr float kMinimumChange = 1.0e-6f;

// Echo times a roll may pick: never "1/16" or "1 bar", "1/8 dotted" and "1/4" twice as likely.
constexpr int kEchoTimeChoices[] = { 1, 2, 2, 3, 3, 4, 5, 7 };

// Only tracked values are compared. An entry that differs in nothing but its program or user
// preset does not count as a step.
bool entryDiffers (const VaelProcessor& processor, const UndoSnapshot& entry, const UndoSnapshot& current)
{
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < entry.values.size() && i < current.values.size() && (int) i < parameters.size(); ++i)
        if (processor.isUndoTracked (parameters[(int) i]) && std::abs (entry.values[i] - current.values[i]) > kUndoDifference)
            return true;
    return false;
}
} // namespace

// Uses exactly one draw. nextFloat stays below 1, so the result starts at a and runs up towards b.
float randomBetween (juce::Random& random, float a, float b)
{
    const float span = b - a;
    return a + span * random.nextFloat();
}

// These switches are still stored in each snapshot, which keeps its indices aligned with the
// processor's parameter list, but undo neither compares nor restores them.
bool VaelProcessor::isUndoTracked (const juce::AudioProcessorParameter* parameter) const noexcept
{
    return parameter != switches.bypass && parameter != switches.freeze && parameter != switches.mixLock
           && parameter != ghostOnSwitch;
}

void VaelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // The framework calls this on the thread that began the gesture; the history lives on the message thread.
    if (applyingUndo || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    const auto& all = getParameters();
    if (! isUndoTracked (juce::isPositiveAndBelow (parameterIndex, all.size()) ? all[parameterIndex] : nullptr))
        return;

    const double now = undoClock();
    // The time runs from the previous gesture, not from the first of the group: gestures at 0, 150
    // and 300 ms make one entry, as each gap is 150 ms. An empty list always gets an entry,
    // however recent the last gesture.
    if (now - lastGestureMs > kGestureWindowMs || undoList.empty())
    {
        undoList.push_back (takeUndoSnapshot());
        // The 51st entry pushes out the oldest.
        if (undoList.size() > kMaxUndoSnapshots)
            undoList.erase (undoList.begin());
    }
    lastGestureMs = now;
}

UndoSnapshot VaelProcessor::takeUndoSnapshot() const
{
    UndoSnapshot snapshot;
    for (const auto* parameter : getParameters())
        snapshot.values.push_back (parameter->getValue());
    snapshot.programIndex = presetManager.getCurrentProgram();
    snapshot.userPreset = parameters.state.getProperty (StateProperties::userPreset).toString();
    return snapshot;
}

void VaelProcessor::undo()
{
    const auto current = takeUndoSnapshot();
    while (! undoList.empty())
    {
        const auto entry = std::move (undoList.back());
        undoList.pop_back();
        // Entries equal to the present are dropped for good, so one undo always makes an audible
        // or visible change if the list holds any.
        if (! entryDiffers (*this, entry, current))
            continue;

        // The gestures below call back into audioProcessorParameterChangeGestureBegin, which
        // returns early while this is set. The former value is put back at the end.
        const bool wasApplying = std::exchange (applyingUndo, true);
        const auto& all = getParameters();
        for (size_t i = 0; i < entry.values.size() && (int) i < all.size(); ++i)
        {
            auto* parameter = all[(int) i];
            if (isUndoTracked (parameter) && std::abs (parameter->getValue() - entry.values[i]) > kMinimumChange)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (entry.values[i]);
                parameter->endChangeGesture();
            }
        }
        // The values already are the snapshot's: the program and user preset are only named again.
        presetManager.storeCurrentProgram (juce::jlimit (0, presetManager.getLastProgram(), entry.programIndex));
        if (parameters.state.isValid())
            parameters.state.setProperty (StateProperties::userPreset, entry.userPreset, nullptr);
        applyingUndo = wasApplying;
        return;
    }
}

bool VaelProcessor::canUndo() const
{
    if (undoList.empty())
        return false;
    // The same test as in undo, but without removing anything, so a true result means undo will
    // find an entry to apply.
    const auto current = takeUndoSnapshot();
    return std::any_of (undoList.begin(), undoList.end(), [&] (const UndoSnapshot& entry) { return entryDiffers (*this, entry, current); });
}

// Takes a value already in 0..1 and clamps it. The gesture around the change is what makes it
// undoable; an unknown id is ignored.
void VaelProcessor::setParameterNormalised (const juce::String& id, float value)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
        parameter->endChangeGesture();
    }
}

float VaelProcessor::normalisedValueFor (const juce::String& id, int plainValue) const
{
    const auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    // Snapped first, then scaled: in a linear range of 0 to 4 with steps of 1, the plain value 3
    // becomes 0.75.
    return range.convertTo0to1 (range.snapToLegalValue ((float) plainValue));
}

void VaelProcessor::randomise (juce::Random& random)
{
    // The draws come in this fixed order, so one seed always rolls the same sound.
    setParameterNormalised ("glitter", randomBetween (random, 0.2f, 0.9f));
    setParameterNormalised ("swirl", randomBetween (random, 0.15f, 0.8f));
    setParameterNormalised ("bloom", randomBetween (random, 0.3f, 0.95f));
    // About 45 rolls in 100 set this to 0. Those skip the draw for the amount, so the number of
    // draws depends on the outcome.
    const bool noMassive = random.nextFloat() < 0.45f;
    setParameterNormalised ("massive", noMassive ? 0.0f : randomBetween (random, 0.15f, 0.8f));
    setParameterNormalised ("tone", randomBetween (random, 0.3f, 0.7f));
    const bool noDuck = random.nextFloat() < 0.5f;
    setParameterNormalised ("duck", noDuck ? 0.0f : randomBetween (random, 0.1f, 0.5f));
    // With the lock on, mix is left alone and no number is drawn for it, which shifts the draws
    // that follow.
    if (switches.mixLock == nullptr || ! switches.mixLock->get())
        setParameterNormalised ("mix", randomBetween (random, 0.25f, 0.55f));

    const float e = random.nextFloat();
    const float s = random.nextFloat();
    const float d = random.nextFloat();
    const bool echoOn = e < 0.6f;
    const bool shimmerOn = s < 0.45f;
    // The third moon is rarer when both others are on: 15 in 100 instead of 35.
    const bool deepOn = d < (echoOn && shimmerOn ? 0.15f : 0.35f);

    // More moons at once each get less, so the tail stays clear.
    const int moonsOn = (int) echoOn + (int) shimmerOn + (int) deepOn;
    // With e = 0.5, s = 0.3 and d = 0.1 all three are on, so each amount is drawn between 0.15 and
    // 0.35.
    const float cap = moonsOn == 3 ? 0.35f : (moonsOn == 2 ? 0.45f : 0.55f);

    setParameterNormalised ("echoOn", echoOn ? 1.0f : 0.0f);
    setParameterNormalised ("shimmerOn", shimmerOn ? 1.0f : 0.0f);
    setParameterNormalised ("deepOn", deepOn ? 1.0f : 0.0f);
    // A moon that is off keeps its former amount and setting and uses no further draws.
    if (echoOn)
    {
        setParameterNormalised ("echo", randomBetween (random, 0.15f, cap));
        // The 8 has to match the length of kEchoTimeChoices.
        setParameterNormalised ("echoTime", normalisedValueFor ("echoTime", kEchoTimeChoices[random.nextInt (8)]));
    }
    if (shimmerOn)
    {
        setParameterNormalised ("shimmer", randomBetween (random, 0.15f, cap));
        setParameterNormalised ("shimmerHeight", normalisedValueFor ("shimmerHeight", random.nextInt (3)));
    }
    if (deepOn)
    {
        setParameterNormalised ("deep", randomBetween (random, 0.15f, cap));
        setParameterNormalised ("deepTail", normalisedValueFor ("deepTail", random.nextInt (5)));
    }
}
